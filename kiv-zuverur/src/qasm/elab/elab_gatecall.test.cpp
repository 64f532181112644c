#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab_bench.test.hpp"
#include "qasm/elab/elab_prims.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_prims::gate;
using testing_prims::phase;

using testing_bench::Bench;
using testing_bench::said;
using Qubits = std::vector<std::uint32_t>;

const ast::Loc kCallAt{3, 1, 0, 0};



TEST(ElabGateCall, BroadcastOverRegisters) {
  Bench b("");
  struct Case {
    std::vector<Qubits> operands;
    std::vector<Qubits> applications;  // empty with `refused`
    bool refused = false;
  };
  const std::vector<Case> cases = {
      {{{0, 1, 2}, {3, 4, 5}}, {{0, 3}, {1, 4}, {2, 5}}},
      {{{0, 1, 2}, {3}}, {{0, 3}, {1, 3}, {2, 3}}},
      {{{3}, {0, 1}}, {{3, 0}, {3, 1}}},
      {{{0, 1, 2, 3}}, {{0}, {1}, {2}, {3}}},
      {{{}}, {}},
      {{}, {{}}},
      {{{0, 1, 2}, {3, 4}}, {}, true},
      {{{}, {1}}, {}, true},
  };
  for (const Case& c : cases) {
    R<std::size_t> width = broadcast(*b.el, c.operands, kCallAt);
    if (c.refused) {
      EXPECT_EQ(said(width), "line 3: registers of different lengths in one gate call [Q108]");
      continue;
    }
    ASSERT_TRUE(width.ok()) << said(width);
    std::vector<Qubits> got;
    for (std::size_t i = 0; i < *width; ++i) got.push_back(at_position(c.operands, i));
    EXPECT_EQ(got, c.applications);
  }
}

TEST(ElabGateCall, StepsWithoutControls) {
  Bench b("");
  b.el->grow(4);
  b.el->line = 12;
  ASSERT_TRUE(b.el->emit(gate(Kind::Rz, {2}, {0.5}), kCallAt).ok());
  ASSERT_TRUE(b.el->emit(phase(0.5), kCallAt).ok());
  ASSERT_TRUE(b.el->emit(Prim{{}, std::nullopt, G{G::Barrier{{3, 1}}}}, kCallAt).ok());
  ASSERT_TRUE(b.el->emit(gate(Kind::Cx, {1, 0}), kCallAt).ok());
  EXPECT_EQ(b.el->ops, (std::vector<Op>{{Kind::Rz, {2}, {0.5}}, {Kind::Cx, {1, 0}, {}}}));
  EXPECT_EQ(b.el->lines, (std::vector<std::size_t>{12, 12}));
  EXPECT_EQ(b.el->extra.timing, (std::vector<Timing>{{{3, 1}, std::nullopt, 1, Timing::Kind::Barrier}}));
  EXPECT_TRUE(b.el->extra.natives.empty());
  EXPECT_EQ(said(b.el->emit(gate(Kind::Cx, {1, 1}), kCallAt)), "line 3: qubit 1 named twice in one gate [Q109]");
}

TEST(ElabGateCall, NegativeControlsAreWrittenBetweenXGates) {
  Bench b("");
  b.el->grow(3);
  ASSERT_TRUE(b.el->emit(gate(Kind::X, {1}, {}, {{0, false}}), kCallAt).ok());
  ASSERT_GE(b.el->ops.size(), 3u);
  EXPECT_EQ(b.el->ops.front(), (Op{Kind::X, {0}, {}}));
  EXPECT_EQ(b.el->ops.back(), (Op{Kind::X, {0}, {}}));
  EXPECT_EQ(std::vector<Op>(b.el->ops.begin() + 1, b.el->ops.end() - 1), (std::vector<Op>{{Kind::Cx, {0, 1}, {}}}));

  Bench mixed("");
  mixed.el->grow(3);
  ASSERT_TRUE(mixed.el->emit(gate(Kind::X, {2}, {}, {{0, true}, {1, false}}), kCallAt).ok());
  EXPECT_EQ(mixed.el->ops,
            (std::vector<Op>{{Kind::X, {1}, {}}, {Kind::Ccx, {0, 1, 2}, {}}, {Kind::X, {1}, {}}}));
}

TEST(ElabGateCall, AControlledPhaseLeavesANativeEntry) {
  Bench b("");
  b.el->grow(2);
  ASSERT_TRUE(b.el->emit(phase(0.5, {{0, true}}), kCallAt).ok());
  EXPECT_EQ(b.el->ops, (std::vector<Op>{{Kind::P, {0}, {0.5}}}));
  EXPECT_EQ(b.el->extra.natives, (std::vector<Native>{{{}, 0, 1, 0.5, 0, Native::Base::Phase}}));

  Bench two("");
  two.el->grow(3);
  ASSERT_TRUE(two.el->emit(phase(0.25, {{2, true}, {0, false}}), kCallAt).ok());
  ASSERT_EQ(two.el->extra.natives.size(), 1u);
  const Native& n = two.el->extra.natives[0];
  EXPECT_EQ(n.controls, (Qubits{2}));
  EXPECT_EQ(n.target, 0u);
  EXPECT_EQ(n.base, Native::Base::Phase);
  // Between the X gates of the negative control.
  EXPECT_EQ(n.first_op, 1u);
  EXPECT_EQ(n.end_op, two.el->ops.size() - 1);
  EXPECT_EQ(two.el->ops.front(), (Op{Kind::X, {0}, {}}));
}

TEST(ElabGateCall, AGateUnderManyControlsIsLoweredOrKeptWhole) {
  const std::vector<std::pair<std::uint32_t, bool>> controls = {{0, true}, {1, true}, {2, true}, {3, true}};
  Bench lowered("");
  lowered.el->grow(5);
  ASSERT_TRUE(lowered.el->emit(gate(Kind::X, {4}, {}, controls), kCallAt).ok());
  EXPECT_GT(lowered.el->ops.size(), 3u);
  for (const Op& op : lowered.el->ops) EXPECT_FALSE(op.is_whole());
  ASSERT_EQ(lowered.el->extra.natives.size(), 1u);
  EXPECT_EQ(lowered.el->extra.natives[0],
            (Native{{0, 1, 2, 3}, 0, lowered.el->ops.size(), lowered.el->extra.natives[0].angle, 4, Native::Base::X}));

  Bench whole("", 2, true);
  whole.el->grow(5);
  ASSERT_TRUE(whole.el->emit(gate(Kind::X, {4}, {}, controls), kCallAt).ok());
  EXPECT_EQ(whole.el->ops, (std::vector<Op>{{Kind::X, {0, 1, 2, 3, 4}, {}}}));
  EXPECT_EQ(whole.el->whole_qubits, 5u);
}

TEST(ElabGateCall, TangentsOfStepsWithAndWithoutControls) {
  Tan tan;
  tan.seeds = 1;
  Bench b("", 2, false, tan);
  b.el->grow(2);
  Prim tracked = gate(Kind::Rx, {1}, {0.5});
  tracked.param_tangents = std::vector<std::vector<double>>{{2.0}};
  ASSERT_TRUE(b.el->emit(tracked, kCallAt).ok());
  Prim zero = gate(Kind::Rx, {1}, {0.5}, {{0, true}});
  zero.param_tangents = std::vector<std::vector<double>>{{0.0}};
  ASSERT_TRUE(b.el->emit(zero, kCallAt).ok());
  ASSERT_EQ(b.el->tangents->table.size(), b.el->ops.size());
  EXPECT_EQ(b.el->tangents->table[0], (std::vector<std::vector<double>>{{2.0}}));
  for (std::size_t i = 1; i < b.el->ops.size(); ++i) {
    for (const auto& row : b.el->tangents->table[i]) EXPECT_EQ(row, (std::vector<double>{0.0}));
  }

  Prim moving = gate(Kind::Rx, {1}, {0.5}, {{0, true}});
  moving.param_tangents = std::vector<std::vector<double>>{{std::nan("")}};
  const std::size_t before = b.el->ops.size();
  EXPECT_EQ(said(b.el->emit(moving, kCallAt)),
            "line 3: a gate that depends on a parameter is under a control the reader lowers to other gates; write "
            "the controlled gate itself (`crx`, `cry`, `crz`, `cp`, `cu`) [Q129]");
  EXPECT_EQ(b.el->ops.size(), before);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
