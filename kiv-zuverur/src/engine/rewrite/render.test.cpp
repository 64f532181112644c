/*
 * Pins the exact text written for hand-made circuits, then closes the loop by reading a rendered
 * program of each gate kind back and comparing it with what went in.
 */
#include "engine/rewrite/render.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using K = qasm::Kind;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST(Render, DeclarationsAndMeasurements) {
  const std::vector<qasm::Op> h = {qasm::Op{K::H, {0}, {}}};
  EXPECT_EQ(render(h, 1, Pairs{{0, 0}}, 1),
            "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n");
  EXPECT_EQ(render({}, 2, {}, 0), "OPENQASM 3.0;\nqubit[2] q;\n");
  // The register is declared from the bit count alone, even when nothing is measured into it.
  EXPECT_EQ(render({}, 2, {}, 3), "OPENQASM 3.0;\nqubit[2] q;\nbit[3] c;\n");
  // The bit comes first; pairs stay in the order given, a bit named twice too.
  EXPECT_EQ(render({}, 2, Pairs{{0, 1}, {1, 1}, {0, 0}}, 2),
            "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[1] = measure q[0];\nc[1] = measure q[1];\n"
            "c[0] = measure q[0];\n");
}

TEST(Render, GatesWithTheirParametersAndQubits) {
  // The angles sit on both sides of the points where the number form changes: 1e-4 is written out
  // but 9e-5 takes an exponent, and so do 1e15 and 1e16. The p gate carries three values, NaN and
  // both infinities, to show that neither the count nor the values are checked.
  const std::vector<qasm::Op> ops = {
      qasm::Op{K::Ccx, {2, 0, 1}, {}},
      qasm::Op{K::U, {2}, {1.5707963267948966, 0.0, 3.141592653589793}},
      qasm::Op{K::Rz, {0}, {0.5}},
      qasm::Op{K::Sxdg, {1}, {}},
      qasm::Op{K::Cu, {0, 1}, {1.0, -0.0, 2.5e-7, 1e-4}},
      qasm::Op{K::Rx, {0}, {9e-5}},
      qasm::Op{K::Ry, {0}, {1e15}},
      qasm::Op{K::Rzz, {0, 1}, {1e16}},
      qasm::Op{K::P, {0},
               {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity()}},
      qasm::Op{K::Iswap, {1, 0}, {}},
  };
  EXPECT_EQ(render(ops, 3, {}, 0),
            "OPENQASM 3.0;\nqubit[3] q;\n"
            "ccx q[2], q[0], q[1];\n"
            "u(1.5707963267948966, 0.0, 3.141592653589793) q[2];\n"
            "rz(0.5) q[0];\n"
            "sxdg q[1];\n"
            "cu(1.0, -0.0, 2.5e-7, 0.0001) q[0], q[1];\n"
            "rx(9e-5) q[0];\n"
            "ry(1000000000000000.0) q[0];\n"
            "rzz(1e16) q[0], q[1];\n"
            "p(NaN, inf, -inf) q[0];\n"
            "iswap q[1], q[0];\n");
}

TEST(Render, EveryKindIsReadBackAsItself) {
  // Every name written is built into the reader, so no include line is needed.
  for (std::uint8_t value = 0; value < qasm::kKindCount; ++value) {
    // Dereferenced unchecked, which relies on the values below `kKindCount` each naming a kind.
    const K kind = *qasm::kind_from_value(value);
    // 0.25 is exact in binary, so the parameters can be compared for equality after the trip
    // through text.
    qasm::Op op{kind, {}, std::vector<double>(qasm::kind_param_count(kind), 0.25)};
    for (std::uint32_t q = 0; q < qasm::kind_arity(kind); ++q) op.qubits.push_back(q);
    const std::vector<qasm::Op> ops = {op};
    // Three qubits give room for the widest gates. The pair has unequal numbers, so writing qubit
    // and bit the wrong way round would not go unnoticed.
    const std::string text = render(ops, 3, Pairs{{2, 0}}, 1);
    const auto reading = qasm::read_whole(text);
    ASSERT_TRUE(reading.ok()) << text << reading.error().to_string();
    ASSERT_EQ(reading->program.ops.size(), 1u) << text;
    EXPECT_EQ(reading->program.ops[0].kind, kind) << text;
    EXPECT_EQ(reading->program.ops[0].qubits, op.qubits) << text;
    EXPECT_EQ(reading->program.ops[0].params, op.params) << text;
    EXPECT_EQ(reading->program.pairs, (Pairs{{2, 0}})) << text;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
