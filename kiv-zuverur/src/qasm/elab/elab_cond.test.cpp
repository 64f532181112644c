#include <gtest/gtest.h>

#include "qasm/elab/elab_steps.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_steps::Steps;
using testing_steps::steps_text;

std::string tree_text(const Ct& t) {
  if (const auto* c = std::get_if<Ct::Const>(&t.v)) return c->value ? "true" : "false";
  if (const auto* c = std::get_if<Ct::Compare>(&t.v)) {
    std::string out = "[";
    for (std::size_t i = 0; i < c->bits.size(); ++i) out += (i ? "," : "") + std::to_string(c->bits[i]);
    return out + "]" + (c->equal ? "==" : "!=") + std::to_string(c->value);
  }
  if (const auto* n = std::get_if<Ct::Not>(&t.v)) return "not(" + tree_text(*n->tree) + ")";
  const auto& list = std::holds_alternative<Ct::All>(t.v) ? std::get<Ct::All>(t.v).trees : std::get<Ct::Any>(t.v).trees;
  std::string out = std::holds_alternative<Ct::All>(t.v) ? "all(" : "any(";
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? " " : "") + tree_text(list[i]);
  return out + ")";
}

// A 2-bit register c (bits 0, 1), 1-bit registers d (2) and e (3), all
// written by measurements, a 65-bit register w, qubits q, and a variable u
// not known on reading.
struct Conditions : Steps {
  explicit Conditions(std::string src) : Steps(std::move(src)) {
    qubits("q", 2);
    bits("c", 2);
    bits("d", 1);
    bits("e", 1);
    bits("w", 65);
    for (std::uint32_t b = 0; b < 4; ++b) el->written.insert(b);
    el->bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`u` is not known on reading", 0}});
  }
};

// The tree of the condition of the `if` that is the text's one statement.
std::string condition(const std::string& cond) {
  Conditions t("if (" + cond + ") { }");
  R<Ct> r = t.el->cond_here(t.kind<ast::S::If>(0).branches.front().first);
  if (!r.ok()) return r.error().to_string();
  return tree_text(*r);
}

TEST(ElabCond, ConditionsReadIntoTrees) {
  struct Case {
    std::string cond;
    std::string tree;
  };
  const Case cases[] = {
      {"c == 3", "[0,1]==3"},
      {"c != 1", "[0,1]!=1"},
      {"c == 4", "line 1: 4 does not fit in 2 bits [Q304]"},
      {"c == -1", "line 1: -1 does not fit in 2 bits [Q304]"},
      {"c < 0", "false"},
      {"c < 4", "true"},
      {"c <= 3", "true"},
      {"c > 3", "false"},
      {"c >= 0", "true"},
      {"c < 3", "any([1]==0 [0,1]==2)"},
      {"3 > c", "any([1]==0 [0,1]==2)"},
      {"c >= 2", "not([1]==0)"},
      {"c <= 1", "[1]==0"},
      {"2 <= c", "not([1]==0)"},
      {"c", "line 1: compare the register `c` with a number, as `c == 3` [Q303]"},
      {"d", "[2]==1"},
      {"!d", "not([2]==1)"},
      {"!c == 1", "line 1: write `c != v` rather than negating a comparison [Q305]"},
      {"!c[0] == 1", "line 1: write `c != v` rather than negating a comparison [Q305]"},
      {"d || e", "any([2]==1 [3]==1)"},
      {"d && e && c == 2", "all([2]==1 [3]==1 [0,1]==2)"},
      {"false && c == 1", "false"},
      {"false && nothing == 1", "false"},
      {"c == 1 && true", "[0,1]==1"},
      {"d || true", "true"},
      {"1 < 2", "true"},
      {"2.5", "true"},
      {"nothing", "line 1: `nothing` is not a bit register; a condition reads measured bits [Q302]"},
      {"q == 1", "line 1: `q` is not a bit register; a condition reads measured bits [Q302]"},
      {"1 == q", "line 1: `q` is not a bit register; a condition reads measured bits [Q302]"},
      {"q", "line 1: `q` is not a bit register; a condition reads measured bits [Q302]"},
      {"c == 1.5", "line 1: `c` is compared with a number, not a float [Q110]"},
      {"c == d", "line 1: `c` is compared with other measured bits; compare measured bits with a number [Q306]"},
      {"u == 1", "line 1: `u` is not known on reading [Q116]"},
      {"q == u", "line 1: `u` is not known on reading [Q116]"},
      {"w == 1", "line 1: a condition reads at most 64 bits [Q307]"},
      {"1.5im", "line 1: a condition is true or false, not a complex number [Q110]"},
  };
  for (const Case& c : cases) EXPECT_EQ(condition(c.cond), c.tree) << c.cond;
}

TEST(ElabCond, BitsKnownOnReadingAreDecidedByFolding) {
  Steps t("if (c == 1) { }");
  t.bits("c", 2);
  t.el->ones.insert(0);
  R<Ct> r = t.el->cond_here(t.kind<ast::S::If>(0).branches.front().first);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(tree_text(*r), "true");
  // Bit 1 written by a measurement stays in the tree; bit 0 agrees already.
  t.el->written.insert(1);
  r = t.el->compare_bits({0, 1}, "==", 1, t.stmt(0).loc);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(tree_text(*r), "[1]==0");
}

TEST(ElabCond, OrderingsOfSixtyFourBits) {
  Steps t("");
  std::vector<std::uint32_t> bits;
  for (std::uint32_t b = 0; b < 64; ++b) {
    bits.push_back(b);
    t.el->written.insert(b);
  }
  const ast::Loc at;
  const i128 top = i128{1} << 64;
  auto tree = [&](std::string_view op, i128 n) {
    R<Ct> r = t.el->compare_bits(bits, op, n, at);
    return r.ok() ? tree_text(*r) : r.error().to_string();
  };
  EXPECT_EQ(tree(">", top - 1), "false");
  EXPECT_EQ(tree("<=", top - 1), "true");
  EXPECT_EQ(tree("<", static_cast<i128>(~value::u128{0} >> 1)), "true");
  EXPECT_EQ(tree("==", top), "line 1: 18446744073709551616 does not fit in 64 bits [Q304]");
  R<Ct> last = t.el->compare_bits(bits, "==", top - 1, at);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(std::get<Ct::Compare>(last->v).value, ~std::uint64_t{0});
}

// The steps of the `if` that is the text's one statement.
std::string if_steps(const std::string& src) {
  Conditions t(src);
  R<Flow> f = t.el->exec(t.stmt(0));
  if (!f.ok()) return f.error().to_string();
  return steps_text(t.el->steps) + (t.el->needs_steps ? "" : " (no steps kept)");
}

TEST(ElabCond, TestsOfMeasuredBitsBecomeBranches) {
  struct Case {
    std::string src;
    std::string steps;
  };
  const Case cases[] = {
      {"if (c == 3) { }", "b[0,1]==3>1"},
      {"if (c >= 2) { }", "b[1]!=0>1"},
      {"if (!d) { }", "b[2]!=1>1"},
      {"if (d || e) { }", "b[2]!=1>2 b[3]==1>2"},
      {"if (d && e) { }", "b[2]==1>2 b[3]==1>2"},
      {"if (!(d && e)) { }", "b[2]==1>2 b[3]!=1>2"},
      {"if (!(d || e)) { }", "b[2]!=1>2 b[3]!=1>2"},
      {"if (c < 3) { }", "b[1]!=0>2 b[0,1]==2>2"},
      {"if (d) { if (e) { } }", "b[2]==1>2 b[3]==1>2"},
      {"if (c < 0) { }", " (no steps kept)"},
  };
  for (const Case& c : cases) EXPECT_EQ(if_steps(c.src), c.steps) << c.src;
}

TEST(ElabCond, JumpsOfDecidedTrees) {
  Steps t("");
  std::vector<std::size_t> pending;
  ASSERT_TRUE(t.el->jump_false(Ct{Ct::Const{true}}, pending).ok());
  ASSERT_TRUE(t.el->jump_true(Ct{Ct::Const{false}}, pending).ok());
  EXPECT_TRUE(t.el->steps.empty());
  ASSERT_TRUE(t.el->jump_false(Ct{Ct::Const{false}}, pending).ok());
  ASSERT_TRUE(t.el->jump_true(Ct{Ct::Const{true}}, pending).ok());
  EXPECT_EQ(steps_text(t.el->steps), "j>? j>?");
  EXPECT_EQ(pending, (std::vector<std::size_t>{0, 1}));
  t.el->patch(pending, 7);
  EXPECT_EQ(steps_text(t.el->steps), "j>7 j>7");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
