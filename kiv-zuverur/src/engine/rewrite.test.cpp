/*
 * Tests that prove answers with a proof object when the first program followed by the second's
 * inverse cancels completely, and with nothing otherwise. Programs are written as OpenQASM text,
 * parsed by a shared helper and handed to prove in pairs. One test covers pairs that must be
 * proved, the other pairs that must not, along with both sides of the gate limit.
 */
#include "engine/rewrite.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "qasm/program.hpp"
#include "qasm/read.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

qasm::Program proof_program(const std::string& text) {
  auto read = qasm::parse("OPENQASM 3.0;\n" + text);
  // ADD_FAILURE records the failure without stopping the test, so a text that does not parse goes
  // on as an empty program.
  if (!read) ADD_FAILURE() << text << ": " << read.error().message;
  return read ? std::move(*read) : qasm::Program{};
}

std::string repeated_line(int count, const std::string& line) {
  std::string out;
  for (int k = 0; k < count; ++k) out += line;
  return out;
}

TEST(Prove, RewritingToNothingIsAProofAtAnyWidth) {
  const qasm::Program ht = proof_program("qubit[1] q; h q[0]; t q[0];");
  // Against itself the list becomes h, t, tdg, h: the inner pair cancels first, which brings the
  // two h gates together. That gives the 2 steps expected below.
  const std::optional<nlohmann::ordered_json> proof = prove(ht, ht);
  ASSERT_TRUE(proof.has_value());
  // Comparing the dumped text also fixes the order of the members, which ordered_json keeps as
  // inserted.
  EXPECT_EQ(proof->dump(),
            R"({"verdict":"equivalent","how":"rewrites","why":"the first followed by the second's inverse rewrites )"
            R"(to nothing in 2 steps, each checked on the qubits it touches: the same unitary up to a global phase, )"
            R"(at any number of qubits","steps":2})");

  // In the first pair the second program's inverse starts with its two x gates, so they must
  // cancel before tdg can meet t.
  const struct {
    const char* first;
    const char* second;
  } provable[] = {
      {"qubit[1] q; h q[0]; t q[0];", "qubit[1] q; h q[0]; t q[0]; x q[0]; x q[0];"},
      // Inverses of every kind with a twin or its angles negated.
      {"qubit[3] q; s q[0]; sx q[1]; rz(0.3) q[2]; u(0.1, 0.2, 0.3) q[0]; cp(0.4) q[0], q[1];",
       "qubit[3] q; s q[0]; sx q[1]; rz(0.3) q[2]; u(0.1, 0.2, 0.3) q[0]; cp(0.4) q[0], q[1];"},
      // Thirty qubits: far wider than a dense check, each step on two.
      {"qubit[30] q; h q[0]; cx q[0], q[29]; t q[29]; ccx q[3], q[17], q[29];",
       "qubit[30] q; h q[0]; cx q[0], q[29]; rz(pi/4) q[29]; ccx q[3], q[17], q[29];"},
      {"qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; c[1] = measure q[1];",
       "qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; c[1] = measure q[1];"},
  };
  for (const auto& c : provable) {
    const std::optional<nlohmann::ordered_json> answer = prove(proof_program(c.first), proof_program(c.second));
    // An assertion rather than an expectation, because the next line dereferences the answer.
    ASSERT_TRUE(answer.has_value()) << c.first;
    EXPECT_EQ((*answer)["verdict"], "equivalent") << c.first;
  }
}

TEST(Prove, NothingWhenTheListDoesNotRewriteOrTheProgramsDoNotQualify) {
  // The last case holds 4096 + 4097 = 8193 gates, one past the limit, though its x gates alone
  // would cancel.
  const struct {
    const char* name;
    std::string first;
    std::string second;
  } cases[] = {
      {"x against z", "qubit[1] q; x q[0];", "qubit[1] q; z q[0];"},
      {"different qubit counts", "qubit[1] q; x q[0];", "qubit[2] q; x q[0];"},
      {"different readouts", "qubit[2] q; bit[1] c; c[0] = measure q[0];", "qubit[2] q; bit[1] c; c[0] = measure q[1];"},
      {"a measurement midway", "qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0];",
       "qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0];"},
      // Four iswap gates make nothing, but no rule takes two of them.
      {"iswap", "qubit[2] q; iswap q[0], q[1];", "qubit[2] q; iswap q[0], q[1];"},
      {"8193 gates in all", "qubit[1] q;" + repeated_line(4096, "x q[0];"),
       "qubit[1] q;" + repeated_line(4096, "x q[0];") + "id q[0];"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(prove(proof_program(c.first), proof_program(c.second)).has_value()) << c.name;
  }
  // 8192 gates are still tried.
  const qasm::Program half = proof_program("qubit[1] q;" + repeated_line(4096, "x q[0];"));
  // 4096 + 4096 is exactly the limit, which is inclusive.
  EXPECT_TRUE(prove(half, half).has_value());
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
