#include "qasm/diag.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace kiv_zuverur::qasm::diag {
namespace {

TEST(Diagnostic, LocatedAndUnlocatedForms) {
  const Diagnostic located("unexpected character '.'", "Q001", Location{3, 7, 1});
  EXPECT_EQ(located.to_string(), "line 3: unexpected character '.' [Q001]");
  EXPECT_EQ(located.to_json().dump(),
            R"({"code":"Q001","outcome":"refused","message":"unexpected character '.'","line":3,"column":7,"length":1})");

  const Diagnostic unlocated("unexpected character '.'", "Q001");
  EXPECT_EQ(unlocated.to_string(), "unexpected character '.' [Q001]");
  EXPECT_EQ(unlocated.to_json().dump(), R"({"code":"Q001","outcome":"refused","message":"unexpected character '.'"})");
}

TEST(Diagnostic, LongWordsAreCutToExcerpts) {
  const std::string long_name(200, 'n');
  const std::string cut = std::string(80, 'n') + "\xE2\x80\xA6 (200 characters)";
  struct Case {
    std::string message, kept;
  };
  const std::vector<Case> cases = {
      {"`" + long_name + "` is not defined", "`" + cut + "` is not defined"},
      {"`q` and `" + long_name + "`, then `r`", "`q` and `" + cut + "`, then `r`"},
      {"unknown gate " + long_name, "unknown gate " + cut},
      {"(\"" + long_name + "\"):\n" + long_name, "(\"" + cut + "\"):\n" + cut},
      // An excerpt made already, and words up to an excerpt's length, stay.
      {"`" + cut + "` is not read", "`" + cut + "` is not read"},
      {"`" + std::string(120, 'e') + "` " + std::string(120, 'f'), "`" + std::string(120, 'e') + "` " + std::string(120, 'f')},
  };
  for (const Case& c : cases) {
    const Diagnostic d(c.message, "Q101", Location{2, 5, 200});
    EXPECT_EQ(d.message(), c.kept);
    EXPECT_EQ(d.location(), (Location{2, 5, 200}));
    EXPECT_EQ(d.code(), "Q101");
  }
}

TEST(Diagnostic, OutcomeWordsComeFromTheTable) {
  const std::map<std::string, std::string> cases = {
      {"Q013", "warned"}, {"Q450", "preserved"}, {"Q401", "carried"}, {"Q012", "lowered"}, {"Q999", "refused"}};
  for (const auto& [code, word] : cases) {
    EXPECT_EQ(Diagnostic("m", code).to_json()["outcome"], word) << code;
  }
}

TEST(Diagnostic, EqualityComparesEveryField) {
  const Diagnostic a("m", "Q001", Location{1, 2, 3});
  EXPECT_NE(a, Diagnostic("m", "Q001", Location{1, 3, 3}));
  EXPECT_NE(Diagnostic("m", "Q001"), a);
  EXPECT_EQ(a, Diagnostic("m", "Q001", Location{1, 2, 3}));
  EXPECT_FALSE(contains({}, a));
  EXPECT_TRUE(contains({Diagnostic("x", "Q002"), a}, a));
}

Result<int> half(int n) {
  if (n % 2 != 0) return Diagnostic("an odd number", "Q002", Location{1, 1, 1});
  return n / 2;
}

Result<int> quarter(int n) {
  KIV_TRY(int h, half(n));
  return half(h);
}

TEST(DiagnosticResult, CarriesTheValueOrTheRefusalThroughKivTry) {
  EXPECT_EQ(quarter(8).value(), 2);
  const Result<int> odd = quarter(6);
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error(), Diagnostic("an odd number", "Q002", Location{1, 1, 1}));
}

TEST(CodeTable, HoldsEveryCodeInOrderWithItsOutcome) {
  const auto rows = q_codes();
  ASSERT_EQ(rows.size(), 126u);
  EXPECT_EQ(rows.front().code, "Q001");
  EXPECT_EQ(rows.back().code, "Q721");
  std::map<Outcome, int> counts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(rows[i - 1].code, rows[i].code);
    }
    ++counts[rows[i].outcome];
  }
  EXPECT_EQ(counts[Outcome::Refused], 85);
  EXPECT_EQ(counts[Outcome::Lowered], 18);
  EXPECT_EQ(counts[Outcome::Carried], 6);
  EXPECT_EQ(counts[Outcome::Preserved], 3);
  EXPECT_EQ(counts[Outcome::Warned], 14);
  EXPECT_EQ(find_code("Q500")->explanation,
            "An angle that is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32): the bit-exact method refuses it, never "
            "rounds it; the methods in double precision take it.");
}

TEST(CodeTable, EveryExplanationIsAParagraphOfSentences) {
  for (const CodeRow& row : q_codes()) {
    const std::string_view e = row.explanation;
    ASSERT_FALSE(e.empty()) << row.code;
    // Begins with a capital (or a construct in backticks) and ends with a full stop.
    EXPECT_TRUE((e.front() >= 'A' && e.front() <= 'Z') || e.front() == '`') << row.code << ": " << e;
    EXPECT_EQ(e.back(), '.') << row.code;
    EXPECT_EQ(e.find('\n'), std::string_view::npos) << row.code;
    EXPECT_EQ(std::count(e.begin(), e.end(), '`') % 2, 0) << row.code << ": unbalanced backticks";
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm::diag
