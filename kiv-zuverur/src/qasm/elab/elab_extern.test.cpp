#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/elab/elab_fixture.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_fixture::Fixture;
using testing_fixture::outcome;


// Externs taking one argument of each kind, and one returning two bits.
struct Externs : Fixture {
  explicit Externs(std::string src) : Fixture(std::move(src)) {
    el.externs_on = true;
    el.externs.push_back(ExternDecl{"i4", {{2, 4}}, std::nullopt});
    el.externs.push_back(ExternDecl{"u4", {{1, 4}}, std::nullopt});
    el.externs.push_back(ExternDecl{"a2", {{3, 2}}, std::nullopt});
    el.externs.push_back(ExternDecl{"a40", {{3, 40}}, std::nullopt});
    el.externs.push_back(ExternDecl{"b2", {{0, 2}}, std::nullopt});
    el.externs.push_back(ExternDecl{"f", {{0, 2}}, 2});
    var("quarter", value::float_val(kPi / 2), Ty{Ty::Float{}});
    var("third", value::float_val(kPi / 3), Ty{Ty::Float{}});
    var("half", value::float_val(kPi), Ty{Ty::Float{}});
    var("zero", value::float_val(0.0), Ty{Ty::Float{}});
    var("wide", Val{value::v::Angle{3, 2, kPi / 2}}, Ty{Ty::Angle{3}});
    var("odd", Val{value::v::Angle{3, 1, kPi / 4}}, Ty{Ty::Angle{3}});
    var("flag", value::bool_val(true), Ty{Ty::Bool{}});
    var("known", Val{value::v::Bits{{1, 0}}}, Ty{Ty::Bit{2}});
    bits("c", {0, 1});
    bits("d", {2, 3, 4});
    qubits("q", {0, 1});
  }
  // Runs the call of statement 0 (`name(args);`) into `target`.
  std::string call(Numbers target = nullptr) {
    const auto& e = std::get<ast::S::Eval>(text.stmt(0).kind).expr;
    const auto& c = std::get<ast::E::Call>(e.kind);
    return outcome(el.callout(c.name.text, c.args, std::move(target), e.loc));
  }
  std::string operands() const {
    std::string out;
    for (const auto& [tag, value] : el.callouts.back().operands) {
      out += tag == 1 ? std::to_string(value) : "b" + std::to_string(value);
    }
    return out;
  }
};

TEST(ElabExtern, ArgumentsBecomeBits) {
  struct Case {
    std::string call;
    std::string result;  // the operand entries, bit 0 first: 0/1 known, bN a run-time bit
  };
  const Case cases[] = {
      {"i4(-8);", "0001"},
      {"i4(7);", "1110"},
      {"i4(8);", "8 does not fit the 4 bits i4 takes here [Q110]"},
      {"i4(-9);", "-9 does not fit the 4 bits i4 takes here [Q110]"},
      {"u4(15);", "1111"},
      {"u4(16);", "16 does not fit the 4 bits u4 takes here [Q110]"},
      {"u4(-1);", "-1 does not fit the 4 bits u4 takes here [Q110]"},
      {"b2(2);", "01"},
      {"a2(quarter);", "10"},
      {"a2(zero);", "00"},
      {"a2(half);", "01"},
      {"a2(third);", "a2 takes an angle[2] here, and 1.0471975511965976 radians is not a whole number of 2^-2 turns [Q110]"},
      {"a2(wide);", "10"},
      {"a2(odd);", "a2 takes an angle[2] here, and 0.7853981633974483 radians is not a whole number of 2^-2 turns [Q110]"},
      {"a40(half);", std::string(39, '0') + "1"},
      {"a40(wide);", std::string(38, '0') + "10"},
      {"a2(1);",
       "a2 takes an angle here, not an integer: write it as an angle (`pi / 4`), or pass a register's bits [Q110]"},
      {"u4(quarter);", "u4 takes bits, or an integer or an angle known on reading [Q125]"},
      {"u4(flag);", "u4 takes bits, or an integer or an angle known on reading [Q125]"},
      {"b2(q);", "b2 takes bits, or an integer or an angle known on reading [Q125]"},
      {"b2(known);", "10"},
      {"u4(known);", "u4 takes 4 bits here, not 2 [Q110]"},
      {"b2(d);", "b2 takes 2 bits here, not 3 [Q110]"},
      {"nothing(1);", "nothing has no signature the reader can call [Q125]"},
      {"u4(1, 2);", "u4 takes 1 arguments, not 2 [Q104]"},
      {"f(c);", "what f returns goes into bits: `bit[n] c = f(...);` [Q125]"},
  };
  for (const Case& c : cases) {
    Externs f(c.call);
    std::string got = f.call();
    if (got == "(ok)") got = f.operands();
    EXPECT_EQ(got, c.result) << c.call;
  }
}

TEST(ElabExtern, RegisterBitsPassAsWrittenOrKnown) {
  Externs f("b2(c);");
  f.el.written.insert(1);
  f.el.ones.insert(0);
  EXPECT_EQ(f.call(), "(ok)");
  EXPECT_EQ(f.operands(), "1b1");
}

TEST(ElabExtern, ResultsAreWrittenAtRunTime) {
  Externs f("f(c);");
  f.el.ones.insert(3);
  f.el.steps.emplace_back(instr::Measure{0, 0});
  EXPECT_EQ(f.call(numbers({3, 4})), "(ok)");
  EXPECT_TRUE(f.el.needs_steps);
  EXPECT_FALSE(f.el.ones.contains(3));
  EXPECT_TRUE(f.el.written.contains(3) && f.el.written.contains(4));
  ASSERT_EQ(f.el.steps.size(), 2u);
  EXPECT_EQ(f.el.steps[1], Instr(instr::Jump{2}));
  const Callout& record = f.el.callouts.back();
  EXPECT_EQ(record.step, 1u);
  EXPECT_EQ(record.decl, 5u);
  EXPECT_EQ(record.results, (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(f.el.extern_bits, 4u);
}

TEST(ElabExtern, ResultRefusals) {
  {
    Externs f("u4(1);");
    EXPECT_EQ(f.call(numbers({3})), "u4 returns nothing [Q110]");
  }
  {
    Externs f("f(c);");
    EXPECT_EQ(f.call(numbers({3})), "f returns 2 bits, into 1 [Q110]");
  }
  {
    Externs f("f(c);");
    f.el.ones.insert(4);
    f.el.cond_depth = 1;
    EXPECT_EQ(f.call(numbers({3, 4})),
              "a bit set to 1 on reading is written here only under a condition on measured bits: the runs that skip "
              "the call would read it as 0 [Q319]");
  }
  {
    Externs f("f(c);");
    f.el.extern_bit_limit = 3;
    EXPECT_EQ(f.call(numbers({3, 4})),
              "the calls of externs take and give more than the 3 bits the program is held to [Q323]");
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
