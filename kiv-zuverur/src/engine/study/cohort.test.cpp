/*
 * Checks the cohort analysis from its arithmetic up to the whole answer document. The numeric
 * tests call the bootstrap, the percentile positions, the comparison and alpha directly with
 * hand-made values. The record tests build a Study, seal records through it with keys already
 * sorted by assigned condition, and pass them to cohort through analysed. Several expectations
 * compare dumped JSON text, so the order of members and the form of the numbers count as well as
 * the values.
 */
#include "engine/study/cohort.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/receipt.hpp"
#include "engine/study/protocol.hpp"
#include "engine/study/record.hpp"
#include "engine/study/study.test.hpp"
#include "json.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::study {
namespace {

using fixtures::did_of_key;
using fixtures::key_of;

// The fixture's study (A the control, B the other) with ownership as its
// primary measure and the fewest resamples.
struct Study {
  // Declared before opened, which the constructor builds from it: members are initialised in
  // declaration order.
  Json sealed;
  Opened opened;
  // Participants' keys by their assigned condition.
  std::vector<sig::SigningKey> in_a;
  std::vector<sig::SigningKey> in_b;

  // The condition follows from the protocol's digest and the participant's DID, so it can't be
  // chosen. Keys are tried from fill 1 upward until both conditions have at least three; one side
  // may end with more.
  Study() : sealed(make_sealed()), opened(open_protocol(sealed).value()) {
    for (std::uint8_t fill = 1; in_a.size() < 3 || in_b.size() < 3; ++fill) {
      const sig::SigningKey key = key_of(fill);
      const Json condition = assign(opened.protocol, opened.digest, did_of_key(key))["condition"];
      (condition == "A" ? in_a : in_b).push_back(key);
    }
  }

  static Json make_sealed() {
    Json document = fixtures::protocol_document();
    document["primary"] = "ownership";
    document["analysis"]["resamples"] = 100;
    return fixtures::sealed_protocol(document, key_of(200));
  }

  // A record of `key`'s participant in `condition`, with one ownership answer
  // of five equal items.
  Json record(const sig::SigningKey& key, const Json& condition, double ownership) const {
    // A null condition leaves the member out altogether, which is how the refusal test gets a
    // record that states no condition.
    Json record = Json{{"protocol", opened.digest}};
    if (!condition.is_null()) record["condition"] = condition;
    record["ownership"] = Json::array({Json{{"items", Json::array({ownership, ownership, ownership, ownership, ownership})}}});
    return seal_record(record, key).value();
  }
};

// A failed analysis is reported with its message and yields a null document, because EXPECT_TRUE
// doesn't end the test.
Json analysed(const Json& sealed, const Json& records) {
  Result<Json> answer = cohort(sealed, records);
  EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
  return answer.ok() ? std::move(answer).value() : Json();
}

TEST(StudyCohort, ResamplesDrawPositionsFromTheFullOutputModuloTheGroupSize) {
  // From seed 0: e220a839…, 6e789e6a…, 06c45d18…, f88bb8a8…, 1b39896a….
  splitmix::SplitMix64 outputs(0);
  // Only the upper 32 bits of the first five outputs are compared; five is what one resample of
  // groups of three and two consumes.
  const std::vector<std::uint64_t> tops = {0xe220a839, 0x6e789e6a, 0x06c45d18, 0xf88bb8a8, 0x1b39896a};
  for (const std::uint64_t top : tops) EXPECT_EQ(outputs.next() >> 32, top);
  // The control's positions 1, 0, 1 and the condition's 0, 1: the one
  // resample's difference is (1000 + 10000) ÷ 2 − (10 + 1 + 10) ÷ 3.
  const Interval one = bootstrap({1, 10, 100}, {1000, 10000}, 1, 0, 0.95);
  // With one resample both percentiles fall on position 0, so the ends coincide at 5493. The
  // observed difference is 5500 − 111 ÷ 3 = 5463, so the interval needn't contain it.
  EXPECT_EQ(one.low, 5500.0 - 7.0);
  EXPECT_EQ(one.high, one.low);
  EXPECT_EQ(one.difference, 5500.0 - 37.0);
}

TEST(StudyCohort, PercentilePositionsRoundHalfAwayFromZero) {
  struct Case {
    double level;
    std::uint64_t resamples;
    std::size_t low;
    std::size_t high;
  };
  // For level 0.95 and 10,000 resamples, 0.025 × 9999 = 249.975 gives 250 and 0.975 × 9999 =
  // 9749.025 gives 9749. The last case holds the halves: 0.005 × 100 = 0.5 goes to 1 and 0.995 ×
  // 100 = 99.5 goes to 100.
  for (const Case& c : std::vector<Case>{
           {0.95, 10000, 250, 9749}, {0.95, 100, 2, 97}, {0.9, 1000, 50, 949}, {0.5, 1, 0, 0}, {0.99, 101, 1, 100}}) {
    EXPECT_EQ(percentile_positions(c.level, c.resamples), std::make_pair(c.low, c.high)) << c.level << " " << c.resamples;
  }
}

TEST(StudyCohort, AnIntervalExcludesZeroByItsUnroundedEnds) {
  struct Case {
    std::vector<double> control;
    std::vector<double> condition;
    const char* comparison;
  };
  // Groups of one value give the same difference in every resample, so low, high and difference
  // agree. In the first case 0.0004 is shown as 0.0 and still excludes zero. In the fourth the
  // condition's resampled mean is 0, 0.25 or 0.5, and a low end of exactly 0 doesn't exclude zero.
  for (const Case& c : std::vector<Case>{
           {{0}, {0.0004}, R"({"difference":0.0,"low":0.0,"high":0.0,"excludes_zero":true})"},
           {{0}, {0.001}, R"({"difference":0.001,"low":0.001,"high":0.001,"excludes_zero":true})"},
           {{1}, {0.25}, R"({"difference":-0.75,"low":-0.75,"high":-0.75,"excludes_zero":true})"},
           {{0}, {0, 0.5}, R"({"difference":0.25,"low":0.0,"high":0.5,"excludes_zero":false})"},
           {{}, {1}, R"({"difference":null,"low":null,"high":null,"why":"a group has no participant with this measure"})"},
           {{1}, {}, R"({"difference":null,"low":null,"high":null,"why":"a group has no participant with this measure"})"},
       }) {
    EXPECT_EQ(json::dump(primary_comparison(c.control, c.condition, 100, 7, 0.95)), c.comparison);
  }
}

TEST(StudyCohort, AlphaNeedsTwoRowsAndTotalsThatDiffer) {
  // The totals are 31, 15, 25 and 10. Their squared deviations sum to 270.75 and those of the five
  // items to 62.25, so alpha is 5/4 × (1 − 62.25 ÷ 270.75) ≈ 0.9626.
  EXPECT_NEAR(*cronbach_alpha({{7, 6, 7, 5, 6}, {3, 2, 4, 3, 3}, {5, 5, 4, 6, 5}, {2, 3, 2, 1, 2}}),
              0.9626038781163435, 1e-12);
  EXPECT_FALSE(cronbach_alpha({{7, 6, 7, 5, 6}}));
  // Both rows total 15, so the variance alpha divides by would be zero.
  EXPECT_FALSE(cronbach_alpha({{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}));
}

// An empty cohort is a valid answer: both conditions stay listed with null means, and only B,
// which isn't the control, has a "primary" member.
TEST(StudyCohort, NoRecordsGivesEveryConditionEmpty) {
  const Study study;
  const Json answer = analysed(study.sealed, Json::array());
  const std::string nulls = R"("means":{"authorship":null,"calibration_off":null,"calibration_slope":null,)"
                            R"("convergence":null,"diversity":null,"novelty":null,"ownership":null,"quality":null,)"
                            R"("quality_trend":null,"selection":null,"unassisted":null},"final_designs_vendi":null)";
  EXPECT_EQ(json::dump(answer),
            R"({"study":"diagrams","protocol":")" + study.opened.digest +
                R"(","hypotheses":["critique helps"],"primary":"ownership","control":"A",)"
                R"("analysis":{"resamples":100,"seed":7,"level":0.95,)"
                R"("method":"the difference of means, each group's participants resampled with replacement"},)"
                R"("records":0,"included":0,"refused":[],"conditions":[)"
                R"({"condition":"A","participants":0,)" +
                nulls + R"(},{"condition":"B","participants":0,)" + nulls +
                R"(,"primary":{"difference":null,"low":null,"high":null,)"
                R"("why":"a group has no participant with this measure"}}],)"
                R"("ownership_alpha":null,"ownership_answers":0})");
}

TEST(StudyCohort, RefusesARecordByTheFirstCheckItFails) {
  const Study study;
  const sig::SigningKey& a = study.in_a[0];
  const sig::SigningKey& b = study.in_b[0];
  Json changed = study.record(a, "A", 5);
  // Edited after sealing, so the content no longer matches its seal.
  changed["record"]["ownership"][0]["items"][0] = 7;
  // Sealed over its participant's request, but with another person's key.
  Json foreign = study.record(a, "A", 5);
  foreign["seal"] = receipt::seal(b, record_request(study.opened.digest, did_of_key(a)), foreign["record"]);
  Json unsealed = study.record(a, "A", 5);
  unsealed.erase("seal");
  Json unmeasured = study.record(b, "B", 5);
  unmeasured["record"]["inputs"] = Json{{"n", 2.5}};
  // Sealed again after the edit; with the old seal it would be refused for the seal and never
  // reach the reading of its inputs.
  unmeasured = seal_record(unmeasured["record"], b).value();
  struct Case {
    Json record;
    std::string why;
  };
  // The cases follow the order of the checks. The record made for study "x" also states no
  // condition, yet the study is what gets reported, so an earlier check hides a later one.
  const std::vector<Case> cases = {
      {"a record", "a sealed record is {record, seal}"},
      {Json{{"seal", 1}}, "a sealed record is {record, seal}"},
      {unsealed, "the record is not sealed"},
      {Json{{"record", 5}, {"seal", 1}}, "the record names no participant"},
      {seal_record(Json{{"protocol", "x"}}, a).value(), "it was made for another study"},
      {changed, "its seal does not verify: it changed after it was sealed"},
      {foreign, "it is sealed by a key other than its participant's"},
      {study.record(a, "B", 5), R"(its condition is "B", and the participant is assigned "A")"},
      {study.record(a, nullptr, 5), R"(its condition is null, and the participant is assigned "A")"},
  };
  Json records = Json::array();
  for (const Case& c : cases) records.push_back(c.record);
  records.push_back(unmeasured);
  const Json answer = analysed(study.sealed, records);
  ASSERT_EQ(answer["refused"].size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // "record" is the position in the submitted array, counted from 0.
    EXPECT_EQ(answer["refused"][i]["record"], i);
    EXPECT_EQ(answer["refused"][i]["why"], cases[i].why) << i;
  }
  EXPECT_TRUE(answer["refused"][cases.size()]["why"].get<std::string>().starts_with("inputs: "));
  EXPECT_EQ(answer["records"], cases.size() + 1);
  EXPECT_EQ(answer["included"], 0);
}

TEST(StudyCohort, AdmitsOneRecordPerParticipantTheFirstValidOne) {
  const Study study;
  const sig::SigningKey& a = study.in_a[0];
  // The participant's earliest record has a broken seal. Being refused, it doesn't use up the
  // participant's one place, so the record answering 2 is admitted and the one answering 3 is the
  // duplicate.
  Json changed = study.record(a, "A", 1);
  changed["record"]["ownership"] = Json::array();
  const Json records = Json::array({changed, study.record(a, "A", 2), study.record(a, "A", 3)});
  const Json answer = analysed(study.sealed, records);
  EXPECT_EQ(answer["included"], 1);
  ASSERT_EQ(answer["refused"].size(), 2u);
  EXPECT_EQ(answer["refused"][1]["record"], 2);
  EXPECT_EQ(answer["refused"][1]["why"], "a second record from " + did_of_key(a) + ": one record per participant");
  // A mean of 2.0 shows that the middle record was the one counted.
  EXPECT_EQ(answer["conditions"][0]["means"]["ownership"], 2.0);
}

TEST(StudyCohort, ComparesEachConditionWithTheControlAndRepeatsItself) {
  const Study study;
  Json records = Json::array();
  const std::vector<double> in_a = {3, 4, 5};
  const std::vector<double> in_b = {6, 6.5, 7};
  // The conditions alternate in the array, so the analysis has to sort the records into their
  // groups itself.
  for (std::size_t i = 0; i < 3; ++i) {
    records.push_back(study.record(study.in_a[i], "A", in_a[i]));
    records.push_back(study.record(study.in_b[i], "B", in_b[i]));
  }
  const Json answer = analysed(study.sealed, records);
  EXPECT_EQ(answer["included"], 6);
  EXPECT_TRUE(answer["refused"].empty());
  const Json& control = answer["conditions"][0];
  EXPECT_EQ(control["participants"], 3);
  EXPECT_EQ(control["means"]["ownership"], 4.0);
  EXPECT_EQ(control["means"]["selection"], nullptr);
  EXPECT_FALSE(control.contains("primary"));
  const Json& other = answer["conditions"][1];
  EXPECT_EQ(other["means"]["ownership"], 6.5);
  // The bootstrap draws by position, so this equality also relies on each group's values staying
  // in record order.
  EXPECT_EQ(json::dump(other["primary"]),
            json::dump(primary_comparison(in_a, in_b, 100, 7, 0.95)));
  EXPECT_EQ(other["primary"]["difference"], 2.5);
  // Holds whatever is drawn: the lowest resampled mean of B is 6 and the highest of A is 5, so no
  // difference is below 1.
  EXPECT_EQ(other["primary"]["excludes_zero"], true);
  // Every answer's five items are equal: the totals vary, the items with them.
  EXPECT_EQ(answer["ownership_answers"], 6);
  // With five equal items the variance of the totals is 25 times that of one item, so alpha is 5/4
  // × (1 − 5 ÷ 25) = 1.
  EXPECT_EQ(answer["ownership_alpha"], 1.0);
  EXPECT_EQ(analysed(study.sealed, records), answer);
}

TEST(StudyCohort, RefusesMoreThanAThousandRecordsBeforeOpeningTheProtocol) {
  const Json many(kMostRecords + 1, Json("a record"));
  // Both arguments are unacceptable here, so the message tells which check ran first.
  EXPECT_EQ(cohort(Json("not a protocol"), many).error().message, "a cohort is at most 1000 records; this one has 1001");
  EXPECT_EQ(cohort(Json("not a protocol"), Json::array()).error().message, "a sealed protocol is {protocol, seal}");
  const Study study;
  // Exactly the limit is accepted; the strings are then refused one by one inside the answer.
  const Json most(kMostRecords, Json("a record"));
  EXPECT_EQ(analysed(study.sealed, most)["refused"].size(), kMostRecords);
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
