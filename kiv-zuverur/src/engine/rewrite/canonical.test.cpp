#include "engine/rewrite/canonical.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/rewrite/fixture.test.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using fixture::gates_of;
using fixture::lines_of;

TEST(CanonicalOrder, OrdersByFirstQubitAmongReadyGatesOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"h q[1]; h q[0];", "h q[0]; h q[1];"},
      {"h q[0]; h q[1];", "h q[0]; h q[1];"},
      // The two gates share qubit 0, although h sorts before x.
      {"x q[0]; h q[0];", "x q[0]; h q[0];"},
      {"h q[1]; cx q[0], q[2];", "cx q[0], q[2]; h q[1];"},
      {"h q[2]; cx q[1], q[0];", "cx q[1], q[0]; h q[2];"},
      // The cx becomes ready only after the x.
      {"x q[3]; h q[0]; cx q[3], q[1];", "h q[0]; x q[3]; cx q[3], q[1];"},
      {"h q[1]; x q[0]; cx q[0], q[1];", "x q[0]; h q[1]; cx q[0], q[1];"},
      {"t q[2]; h q[2]; s q[2]; x q[2];", "t q[2]; h q[2]; s q[2]; x q[2];"},
      {"cx q[0], q[3]; h q[0]; cz q[2], q[0]; x q[0];", "cx q[0], q[3]; h q[0]; cz q[2], q[0]; x q[0];"},
      // Parameters take no part in the order of gates that have qubits.
      {"rz(0.5) q[1]; rz(-0.5) q[0];", "rz(-0.5) q[0]; rz(0.5) q[1];"},
      // A gate reached through two shared qubits waits for both.
      {"cx q[2], q[3]; h q[1]; cx q[3], q[2]; h q[0];", "h q[0]; h q[1]; cx q[2], q[3]; cx q[3], q[2];"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::vector<qasm::Op> in = gates_of(c.in);
    EXPECT_EQ(lines_of(canonical(in)), lines_of(gates_of(c.out)));
    // A list already in canonical order stays as it is.
    EXPECT_EQ(canonical(canonical(in)), canonical(in));
  }
}

TEST(CanonicalOrder, SameFormComparesGateForGateUpToOrderOnDisjointQubits) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"h q[1]; x q[0];", "x q[0]; h q[1];", true},
      {"x q[0]; h q[0];", "h q[0]; x q[0];", false},
      {"rz(0.5) q[0];", "rz(0.5000000001) q[0];", true},
      {"rz(0.5) q[0];", "rz(0.50001) q[0];", false},
      {"rz(0.5) q[0];", "p(0.5) q[0];", false},
      {"cx q[0], q[1];", "cx q[1], q[0];", false},
      {"h q[0];", "h q[0]; h q[1];", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_form(gates_of(c.a), gates_of(c.b)), c.same) << c.a << " | " << c.b;
  }
  // Gates the reader never writes: a parameter count that differs, or NaN.
  const qasm::Op one{qasm::Kind::U, {0}, {0.1, 0.2, 0.3}};
  const qasm::Op fewer{qasm::Kind::U, {0}, {0.1, 0.2}};
  const qasm::Op nan{qasm::Kind::Rz, {0}, {std::nan("")}};
  EXPECT_FALSE(same_form(std::vector{one}, std::vector{fewer}));
  EXPECT_FALSE(same_form(std::vector{nan}, std::vector{nan}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
