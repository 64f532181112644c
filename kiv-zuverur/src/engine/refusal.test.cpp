/*
 * Pins how refusals are tagged, read back and turned into records. The cases follow an error
 * through its life: tag appends a code to both the text and the code list, codes_in keeps the
 * carried codes that a table knows, from_text recovers codes from bare text, and refusal_json lets
 * the last known code decide the record. Whole errors are often compared, so the text and the
 * codes are checked separately from each other. The last test guards the J table itself, which the
 * lookups in the other tests rely on.
 */
#include "engine/refusal.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::refusal {
namespace {

using Json = nlohmann::ordered_json;

// An error carrying exactly the codes given, whatever its text writes.
Error made(std::string message, std::vector<std::string> codes) { return Error{std::move(message), std::move(codes)}; }

// Error equality covers the message and the code list, so a tag that changed only one of them
// fails here.
TEST(Refusal, TagAppendsTheCodeOnce) {
  EXPECT_EQ(tag("the request is a set", "J007"), made("the request is a set [J007]", {"J007"}));
  std::string owned = "`x`: too large";
  EXPECT_EQ(tag(std::move(owned), "J005"), made("`x`: too large [J005]", {"J005"}));
  // Already tagged with that code: unchanged; another code is still added.
  EXPECT_EQ(tag(tag("too large", "J005"), "J005"), made("too large [J005]", {"J005"}));
  EXPECT_EQ(tag(tag("too large", "J005"), "J010"), made("too large [J005] [J010]", {"J005", "J010"}));
  // An empty message still gets the separating space, so the result starts with a blank.
  EXPECT_EQ(tag("", "Q114"), made(" [Q114]", {"Q114"}));
  EXPECT_EQ(tag("bad", "J072").code(), "J072");
}

// Only an exact "[J011]" as the last characters stops a second one from being written; a full stop
// after it is enough to have it appended again. The carried codes end up as J011 alone in each
// case, even where the text already holds the tag or shows [Q103], because tag does not read codes
// out of the text.
TEST(Refusal, TagLooksOnlyAtTheVeryEnd) {
  struct Case {
    const char* message;
    const char* tagged;
  };
  const Case cases[] = {
      {"no [J011]", "no [J011]"},
      {"no[J011]", "no[J011]"},
      {"[J011]", "[J011]"},
      {"no [J011].", "no [J011]. [J011]"},
      {"no [J011] x", "no [J011] x [J011]"},
      {"no [Q103]", "no [Q103] [J011]"},
      {"J011]", "J011] [J011]"},
  };
  for (const Case& c : cases) {
    const Error tagged = tag(c.message, "J011");
    EXPECT_EQ(tagged.message, c.tagged) << c.message;
    EXPECT_EQ(tagged.codes, std::vector<std::string>{"J011"}) << c.message;
  }
}

// A code given deep inside must survive both the wrapping prefix and the outer tag. The order is
// innermost first, Q103 and then J020, which makes the outer code the deciding one in a record.
TEST(Refusal, TaggingKeepsTheCodesOfTheErrorTagged) {
  const Error inner = qasm::diag::Diagnostic("unknown gate hx", "Q103", qasm::diag::Location{2, 1, 2}).to_error();
  const Error outer = tag(Error::wrapped("the reference: ", inner), "J020");
  EXPECT_EQ(outer.message, "the reference: line 2: unknown gate hx [Q103] [J020]");
  EXPECT_EQ(outer.codes, (std::vector<std::string>{"Q103", "J020"}));
  EXPECT_EQ(codes_in(outer), (std::vector<std::string>{"Q103", "J020"}));
}

TEST(Refusal, CodesInKeepsTheKnownCodesOfAnErrorInOrder) {
  struct Case {
    std::vector<std::string> carried;
    std::vector<std::string> known;
  };
  const Case cases[] = {
      {{}, {}},
      {{"J010"}, {"J010"}},
      {{"Q103", "J011"}, {"Q103", "J011"}},
      {{"J011", "J011", "J011"}, {"J011", "J011", "J011"}},
      {{"Q999", "QE07", "J014", "J063"}, {"J063"}},
      {{"J063", "QE07"}, {"J063"}},
  };
  // The text names J001, a real code, in every case; it must not turn up in the result, since only
  // the carried list counts.
  for (const Case& c : cases) EXPECT_EQ(codes_in(made("whatever it says [J001]", c.carried)), c.known);
}

// Near misses are passed over: wrong case, three or five characters, a letter for a digit, round
// brackets, an unclosed bracket. [Q999] has the right shape but stands in no table.
TEST(Refusal, FromTextReadsTheKnownBracketedCodesInOrder) {
  struct Case {
    const char* message;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"", {}},
      {"[J01]", {}},
      {"[J010]", {"J010"}},
      {"x [Q103] [J011]", {"Q103", "J011"}},
      {"[J011][J011] and [J011]", {"J011", "J011", "J011"}},
      {"[Q999] [j010] [J01] [J0100] [J01a] (J010) [X010]", {}},
      {"[[J010]]", {"J010"}},
      {"[Q999][J063]", {"J063"}},
      {"tail [J010", {}},
  };
  for (const Case& c : cases) {
    const Error read = from_text(c.message);
    EXPECT_EQ(read.message, c.message);
    EXPECT_EQ(read.codes, c.codes) << c.message;
  }
}

TEST(Refusal, RecordOfAnErrorWithCodes) {
  const Json record = refusal_json(tag(Error::coded("x", "Q103"), "J011"));
  ASSERT_EQ(record.size(), 5u);
  std::vector<std::string> keys;
  // The keys are gathered by iteration because their order is part of the contract, and a lookup
  // by name would not notice a change.
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"message", "code", "codes", "outcome", "meaning"}));
  EXPECT_EQ(record["message"], "x [Q103] [J011]");
  EXPECT_EQ(record["code"], "J011");
  EXPECT_EQ(record["codes"], Json::array({"Q103", "J011"}));
  EXPECT_EQ(record["outcome"], "refused");
  EXPECT_EQ(record["meaning"], std::string(find_code("J011")->explanation));
  EXPECT_TRUE(record["meaning"].get<std::string>().starts_with("The method named cannot take this job"));
}

TEST(Refusal, RecordFollowsTheCodesNotTheText) {
  // Text that looks like a code is not one; a code carried is one wherever
  // the text writes it.
  const Json reworded = refusal_json(made("the register `c[J010]` is too wide", {"J003"}));
  EXPECT_EQ(reworded["code"], "J003");
  EXPECT_EQ(reworded["codes"], Json::array({"J003"}));
  EXPECT_EQ(reworded["message"], "the register `c[J010]` is too wide");
}

// Unknown codes count as no code at all: they are left out of "codes" as well, and do not only
// fail to decide the outcome.
TEST(Refusal, RecordWithoutAKnownCodeFailed) {
  for (const Error& error : {made("", {}), made("[Q999]", {"Q999"}), made("budget [QE07]", {"QE07"}), made("[J01]", {}),
                             made("plain words", {})}) {
    const Json record = refusal_json(error);
    EXPECT_EQ(record["message"], error.message);
    EXPECT_TRUE(record["code"].is_null()) << error.message;
    EXPECT_EQ(record["codes"], Json::array()) << error.message;
    EXPECT_EQ(record["outcome"], "failed") << error.message;
    EXPECT_EQ(record["meaning"], "") << error.message;
  }
}

// J010 comes first in the mixed cases and must lose to the Q code after it. "lowered" is not among
// the J outcomes, so the word has to come from the Q table.
TEST(Refusal, OutcomeWordComesFromTheTableOfTheLastCode) {
  struct Case {
    std::vector<std::string> codes;
    const char* outcome;
  };
  const Case cases[] = {
      {{"J030"}, "retry"},  {{"J107"}, "defaulted"},       {{"J100"}, "dropped"},
      {{"J110"}, "warned"}, {{"J010", "Q012"}, "lowered"}, {{"J010", "Q010"}, "warned"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_json(made("m", c.codes))["outcome"], c.outcome) << c.codes.back();
  EXPECT_EQ(refusal_json(made("m", {"J010", "Q010"}))["meaning"],
            std::string(qasm::diag::find_code("Q010")->explanation));
}

TEST(Refusal, CodeTableIsWellFormed) {
  const auto rows = j_codes();
  // Stops the test here on a wrong size, since front and back of an empty span are undefined.
  ASSERT_EQ(rows.size(), 57u);
  EXPECT_EQ(rows.front().code, "J001");
  EXPECT_EQ(rows.back().code, "J112");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CodeRow& row = rows[i];
    ASSERT_EQ(row.code.size(), 4u);
    EXPECT_EQ(row.code[0], 'J');
    EXPECT_FALSE(row.explanation.empty()) << row.code;
    EXPECT_TRUE(row.explanation.ends_with(".")) << row.code;
    if (i > 0) {
      // Strictly less, so a duplicate code fails as well as a misplaced one.
      EXPECT_LT(rows[i - 1].code, row.code);
    }
    // Compares addresses: the lookup must return the row in the table, not a copy.
    EXPECT_EQ(find_code(row.code), &row);
  }
  EXPECT_EQ(find_code("J063")->explanation.substr(0, 43), "A component the registry does not take: a n");
  EXPECT_EQ(find_code("J032")->outcome, Outcome::Retry);
  EXPECT_EQ(find_code("J105")->outcome, Outcome::Warned);
  // J014 falls between the first and last codes but has no row, so the numbering has gaps; J01
  // shows that a prefix does not match.
  EXPECT_EQ(find_code("J014"), nullptr);
  EXPECT_EQ(find_code("J01"), nullptr);
}

}  // namespace
}  // namespace kiv_zuverur::engine::refusal
