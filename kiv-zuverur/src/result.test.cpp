#include "result.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur {
namespace {

Result<int> halve(int n) {
  if (n % 2 != 0) return Error::coded("odd number " + std::to_string(n), "Q999");
  return n / 2;
}

Result<int> quarter(int n) {
  KIV_TRY(int half, halve(n));
  KIV_TRY(int q, halve(half));
  return q;
}

TEST(Result, CarriesValueOrErrorAndPropagates) {
  EXPECT_EQ(quarter(8).value(), 2);
  auto r = quarter(6);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "odd number 3 [Q999]");
  EXPECT_EQ(r.error().code(), "Q999");
  EXPECT_EQ(r.value_or(-1), -1);
}

TEST(Error, CodeIsTheLastCodeItWasMadeWith) {
  struct Case {
    Error error;
    const char* message;
    const char* code;
  };
  const Case cases[] = {
      {Error{"no code here"}, "no code here", ""},
      {Error::coded("line 3: bad", "Q001"), "line 3: bad [Q001]", "Q001"},
      {Error::coded(Error::wrapped("wrapped ", Error::coded("x", "Q001"), ": then"), "J009"),
       "wrapped x [Q001]: then [J009]", "J009"},
      {Error::coded("estimate failed", "QE07"), "estimate failed [QE07]", "QE07"},
      // Brackets in the text are the text's, never a code.
      {Error::coded("a list [1, 2] then", "Q210"), "a list [1, 2] then [Q210]", "Q210"},
      {Error{"a register q[Q311] written out"}, "a register q[Q311] written out", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message, c.message);
    EXPECT_EQ(c.error.code(), c.code) << c.message;
  }
}

TEST(Error, RewordingTheMessageKeepsTheCode) {
  Error refused = Error::coded("too many qubits", "J011");
  refused.message = "more qubits than this method holds [J011], and then some words [J005]";
  EXPECT_EQ(refused.code(), "J011");
  EXPECT_EQ(refused.codes, std::vector<std::string>{"J011"});
}

TEST(Error, WrappingKeepsTheInnerCodesAndKind) {
  const Error inner = Error::coded(Error::coded("no gate hx", "Q103"), "J020");
  const Error outer = Error::wrapped("the reference: ", inner, "; fix it first");
  EXPECT_EQ(outer.message, "the reference: no gate hx [Q103] [J020]; fix it first");
  EXPECT_EQ(outer.codes, (std::vector<std::string>{"Q103", "J020"}));
  EXPECT_EQ(outer.code(), "J020");
  EXPECT_EQ(Error::coded(outer, "J011").codes, (std::vector<std::string>{"Q103", "J020", "J011"}));
  EXPECT_TRUE(Error::wrapped("while planning: ", Error::internal("lost")).is_internal());
  EXPECT_FALSE(outer.is_internal());
}

TEST(Error, JoinedKeepsEveryPartsCodesInOrder) {
  const Error joined = Error::joined({Error::coded("a", "J011"), Error{"b"}, Error::coded("c", "Q103")}, "; ");
  EXPECT_EQ(joined.message, "a [J011]; b; c [Q103]");
  EXPECT_EQ(joined.codes, (std::vector<std::string>{"J011", "Q103"}));
  EXPECT_EQ(Error::joined({}, "; "), Error{});
}

TEST(Error, InternalFaultsAreMarked) {
  EXPECT_EQ(Error::internal("lost").message, "internal: lost");
  EXPECT_TRUE(Error::internal("lost").is_internal());
  EXPECT_FALSE(Error{"refused"}.is_internal());
  // The kind is the maker's, not the wording's.
  EXPECT_FALSE(Error{"internal: written by hand"}.is_internal());
}

TEST(Result, CarriesAnyErrorType) {
  struct Located {
    std::string what;
    int line;
  };
  Result<int, Located> bad = Located{"no", 3};
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().line, 3);
  Result<int, Located> good = 4;
  EXPECT_EQ(*good, 4);
}

TEST(ResultDeathTest, TakingTheValueOfAFailureStopsTheProgram) {
  Result<int> r = Error{"nope"};
  EXPECT_DEATH((void)r.value(), "internal: value taken from a failed result: nope");
}

}  // namespace
}  // namespace kiv_zuverur
