/*
 * Checks the threshold sweep from the outside in: how request members are read into settings,
 * which requests are refused and with what words, and what the result object holds at circuit
 * level and at code capacity. The settings tests call `sweep::read_settings` and sample nothing;
 * the sweep tests go through `threshold`, which reads, samples and decodes. The draw tests call
 * the `capacity` functions directly and pin the integer arithmetic behind the random flips.
 * Sampling is seeded, so failure counts repeat from run to run and the chosen shots and rates give
 * the same outcome each time. Messages and notes are compared as whole strings, so rewording one
 * means changing it here too.
 */
#include "engine/qec/threshold.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/qec/capacity.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

// Keys come out in insertion order because `Json` is the ordered variant. Comparing this list
// therefore pins the order of a result's members as well as their names.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// The sweep's result for a request text; a refusal fails the test.
Json swept(const char* request) {
  // The function returns a value, so the `ASSERT_` macros, which return nothing, cannot be used.
  // `ADD_FAILURE` records the refusal and carries on, and the caller then gets a null value in
  // place of a result.
  const Result<Json> result = threshold(Json::parse(request));
  if (!result) ADD_FAILURE() << request << ": " << result.error().message;
  return result ? *result : Json();
}

// A null or an array carries no members, so it reads as an empty request and leaves no notes. In
// the third case the three members of the wrong type or sign each leave a note, in the order
// family, shots, seed, and the settings still equal the defaults.
TEST(QecThresholdSettings, ARequestThatIsNotAnObjectTakesEveryDefault) {
  const struct {
    const char* request;
    std::vector<std::string> notes;
  } cases[] = {
      {"null", {}},
      {"[1, 2]", {}},
      // Members of another type take their defaults, and say so.
      {R"({"family": 7, "shots": "5", "seed": -2})",
       {"family 7 is not a string: surface used", R"(shots "5" is not a number: 10000 used)",
        "seed -2 is below 0: 1 used"}},
  };
  for (const auto& [request, notes] : cases) {
    const Result<sweep::Settings> settings = sweep::read_settings(Json::parse(request));
    // The streamed message is evaluated on failure alone, so `error()` is not touched when the
    // settings were read.
    ASSERT_TRUE(settings.ok()) << request << ": " << settings.error().message;
    EXPECT_EQ(settings->notes, notes) << request;
    EXPECT_EQ(settings->family, "surface") << request;
    EXPECT_TRUE(settings->circuit_level) << request;
    EXPECT_EQ(settings->distances, (std::vector<std::uint64_t>{3, 5, 7})) << request;
    EXPECT_EQ(settings->rates, (std::vector<double>{0.002, 0.004, 0.006})) << request;
    EXPECT_EQ(settings->shots, 10000u) << request;
    EXPECT_EQ(settings->seed, 1u) << request;
    // Three distances by three rates make the 9 points that the shot limit in the next test is
    // counted against.
    EXPECT_EQ(settings->distances.size() * settings->rates.size(), 9u);
  }
  // A null "p" counts as absent, and the default rates then follow the family: the toric code gets
  // the higher code-capacity rates and not 0.002 to 0.006.
  const Result<sweep::Settings> toric = sweep::read_settings(Json::parse(R"({"family": "toric", "p": null})"));
  ASSERT_TRUE(toric.ok());
  EXPECT_FALSE(toric->circuit_level);
  EXPECT_EQ(toric->rates, (std::vector<double>{0.02, 0.05, 0.08}));
}

// Both limits are tested on either side of the edge. With the 9 default points, 222222 shots make
// 1999998 in all and pass, while 222223 make 2000007 and are refused. The 18446744073709551615
// case times 9 does not fit in 64 bits, yet it must be refused with the count printed whole.
TEST(QecThresholdSettings, LimitsAreCheckedInOrder) {
  std::string forty_one = R"({"distances": [3], "p": [)";
  // The first rate is written without a comma, so the list holds 41 equal rates. Repeated rates
  // count as separate points, which is why equal values are enough to reach the limit.
  for (int i = 0; i < 41; ++i) forty_one += i == 0 ? "0.001" : ", 0.001";
  forty_one += "]}";
  std::string forty = forty_one;
  // The first "0.001, " is the start of the list. Erasing its 7 characters, separator included,
  // leaves valid JSON with 40 rates.
  forty.replace(forty.find("0.001, "), 7, "");
  struct Case {
    std::string request;
    const char* message;  // empty when accepted
  };
  const Case cases[] = {
      {forty_one, "41 points; a threshold measures 1 to 40 [J009]"},
      {forty, ""},
      {R"({"distances": []})", "0 points; a threshold measures 1 to 40 [J009]"},
      {R"({"shots": 222223})", "222223 shots at each of 9 points; at most 2000000 in all [J009]"},
      {R"({"shots": 222222})", ""},
      {R"({"shots": 0})", "0 shots at each of 9 points; at most 2000000 in all [J009]"},
      {R"({"shots": 18446744073709551615})",
       "18446744073709551615 shots at each of 9 points; at most 2000000 in all [J009]"},
      {R"({"family": "colour"})",
       "threshold family colour: surface (circuit level), or color, toric or surface_capacity (code capacity) [J009]"},
      {R"({"family": "Surface"})",
       "threshold family Surface: surface (circuit level), or color, toric or surface_capacity (code capacity) [J009]"},
      {R"({"distances": 5})", R"("distances" is a list [J009])"},
      {R"({"distances": [3, 5.5]})", R"("distances" holds whole numbers [J009])"},
      {R"({"distances": [-3]})", R"("distances" holds whole numbers [J009])"},
      {R"({"p": 0.1})", R"("p" is a list [J009])"},
      {R"({"p": [0.51]})", R"("p" holds rates from 0 to 0.5 [J009])"},
      {R"({"p": ["0.1"]})", R"("p" holds rates from 0 to 0.5 [J009])"},
      {R"({"p": [-0.0001]})", R"("p" holds rates from 0 to 0.5 [J009])"},
      {R"({"p": [0.5, 0]})", ""},
      // The family is checked last: a bad list is named first.
      {R"({"family": "colour", "p": 1})", R"("p" is a list [J009])"},
  };
  for (const Case& c : cases) {
    const Result<sweep::Settings> settings = sweep::read_settings(Json::parse(c.request));
    // An empty message marks a request that has to be accepted. `ASSERT_FALSE` in the other branch
    // stops the test before `error()` is read from settings that hold none.
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(settings.ok()) << c.request << ": " << settings.error().message;
    } else {
      ASSERT_FALSE(settings.ok()) << c.request;
      EXPECT_EQ(settings.error().message, c.message) << c.request;
    }
  }
}

// This note closes the list in each sweep of a single distance, after whatever the reading of the
// request had to say.
const char* const kOneDistance = "fit: null, since the sweep measures one distance and the model compares two or more";

// These requests are well formed and within the point and shot limits, and are refused for the
// code or decoder they ask for. The limit on distance depends on the level: circuit level stops
// the surface code at 11, code capacity at 15. One bad distance refuses the whole sweep, as 13
// does beside the valid 3.
TEST(QecThreshold, RefusalsOfTheCodesAndCircuits) {
  const struct {
    const char* request;
    const char* message;
  } cases[] = {
      {R"({"distances": [2]})", "surface: an odd distance from 3 to 11 [J009]"},
      {R"({"distances": [3, 13]})", "surface: an odd distance from 3 to 11 [J009]"},
      {R"({"family": "surface_capacity", "distances": [17]})",
       "surface:17: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
      {R"({"family": "toric", "distances": [13]})", "toric:13: the toric code takes a size from 2 to 12 [J009]"},
      {R"({"distances": [3], "decoder": "nearest"})",
       "decoder nearest: at circuit level the decoders are matching, correlated, union_find, bp_osd and window "
       "[J009]"},
  };
  for (const auto& c : cases) {
    const Result<Json> result = threshold(Json::parse(c.request));
    ASSERT_FALSE(result.ok()) << c.request;
    EXPECT_EQ(result.error().message, c.message) << c.request;
  }
}

TEST(QecThreshold, CircuitLevelPointsAndTheirMembers) {
  const Json result = swept(R"({"distances": [3], "p": [0, 0.02], "shots": 300, "seed": 4})");
  EXPECT_EQ(member_names(result), (std::vector<std::string>{"family", "decoder", "noise", "seed", "points", "fit",
                                                            "below_threshold", "reading", "notes"}));
  EXPECT_EQ(result["family"], "surface");
  EXPECT_EQ(result["decoder"], "matching");
  EXPECT_EQ(result["seed"], 4);
  ASSERT_EQ(result["points"].size(), 2u);
  // Points follow the order of "p" within a distance, so the first is the one at rate 0. Without
  // noise nothing can fail, which makes its zeros exact and not a matter of luck.
  const Json& quiet = result["points"][0];
  EXPECT_EQ(member_names(quiet), (std::vector<std::string>{"distance", "p", "rounds", "shots", "failures", "rate",
                                                           "stderr", "per_round"}));
  // No "rounds" was given, so the distance, 3, is used.
  EXPECT_EQ(quiet["rounds"], 3);
  EXPECT_EQ(quiet["failures"], 0);
  EXPECT_EQ(quiet["rate"], 0.0);
  EXPECT_EQ(quiet["stderr"], 0.0);
  const Json& noisy = result["points"][1];
  EXPECT_GT(noisy["failures"].get<std::uint64_t>(), 0u) << noisy.dump();
  EXPECT_GT(noisy["per_round"].get<double>(), 0.0);
  // A shot's failure rate covers all three rounds, so the share of one round has to be smaller.
  // Equal values would mean the rounds were left out of the conversion.
  EXPECT_LT(noisy["per_round"].get<double>(), noisy["rate"].get<double>());
  // One distance gives no fit, and the notes say why.
  EXPECT_TRUE(result["fit"].is_null());
  EXPECT_EQ(result["notes"], Json::array({kOneDistance}));
  // With one distance there is no pair to compare, so nothing contradicts the claim and
  // `distance_helps` is true at both rates, even at 0.02.
  EXPECT_EQ(result["below_threshold"], Json::parse(R"([{"p": 0, "distance_helps": true},
                                                       {"p": 0.02, "distance_helps": true}])"));
  // The same request gives the same sweep.
  EXPECT_EQ(swept(R"({"distances": [3], "p": [0, 0.02], "shots": 300, "seed": 4})"), result);
}

// Every number runs as written, or what ran instead is said in "notes".
TEST(QecThreshold, NumbersRunAsWrittenOrAreSaid) {
  // Each row gives the members to set, the member to look at, the value that must have run and the
  // notes expected. A number written as 4.0 or 5e0 is whole and passes without a note, while 1.5
  // falls back to the default. The commit of 4294967297 is 2^32 + 1, which would become 1 if
  // simply cut to 32 bits; it has to stop at 4294967295 and say so.
  const struct {
    const char* request;
    const char* member;  // of the result, or of its first point
    Json ran;
    std::vector<std::string> notes;
  } cases[] = {
      {R"({"rounds": 0})", "rounds", 1, {"rounds 0 is below 1: 1 used"}},
      {R"({"rounds": 100})", "rounds", 50, {"rounds 100 is past 50: 50 used"}},
      {R"({"rounds": 1.5})", "rounds", 3, {"rounds 1.5 is not a whole number: the distance used"}},
      {R"({"rounds": 4.0})", "rounds", 4, {}},
      {R"({"rounds": 5e0})", "rounds", 5, {}},
      {R"({"seed": -1})", "seed", 1, {"seed -1 is below 0: 1 used"}},
      {R"({"seed": 1e1})", "seed", 10, {}},
      {R"({"shots": 1.5, "p": [0]})", "shots", 10000, {"shots 1.5 is not a whole number: 10000 used"}},
      {R"({"shots": 3e0})", "shots", 3, {}},
      {R"({"family": 7})", "family", "surface", {"family 7 is not a string: surface used"}},
      {R"({"decoder": 5})", "decoder", "matching", {"decoder 5 is not a string: matching used"}},
      {R"({"decoder": "window", "window": {"commit": 4294967297, "buffer": 1.5, "budget_ns": -1}})",
       "decoder",
       "window",
       {"window.commit 4294967297 is past 4294967295: 4294967295 used",
        "window.buffer 1.5 is not a whole number: 3 used", "window.budget_ns -1 is below 0: 1000 used"}},
      {R"({"decoder": "window", "window": 4})",
       "decoder",
       "window",
       {"window 4 is not an object: commit 2, buffer 3 and budget_ns 1000 used"}},
  };
  for (const auto& c : cases) {
    // The base request keeps the sweep to one point of 2 shots. `update` replaces whole top-level
    // members, so a row can override any of the three, as the "shots" rows do.
    Json request = Json::parse(R"({"distances": [3], "p": [0.001], "shots": 2})");
    request.update(Json::parse(c.request));
    const Result<Json> result = threshold(request);
    ASSERT_TRUE(result.ok()) << c.request << ": " << result.error().message;
    const Json& point = (*result)["points"][0];
    // "rounds" and "shots" are members of a point, while "seed", "family" and "decoder" belong to
    // the result. The point is asked first and the result serves as the fallback.
    EXPECT_EQ(point.contains(c.member) ? point[c.member] : (*result)[c.member], c.ran) << c.request;
    // One distance, so no fit, and that is said after what the reading said.
    std::vector<std::string> notes = c.notes;
    notes.push_back(kOneDistance);
    // The default turns a missing "notes" into an empty list, so its absence shows up as an
    // ordinary mismatch.
    EXPECT_EQ(result->value("notes", Json::array()), Json(notes)) << c.request;
  }
}

// A null fit says why, and what would give one.
TEST(QecThreshold, ANullFitSaysWhy) {
  // Two distances are not enough by themselves. At rate 0 neither fails, and the note has to give
  // that reason, not the one about a single distance.
  const Json quiet = swept(R"({"distances": [3, 5], "p": [0], "shots": 20})");
  EXPECT_TRUE(quiet["fit"].is_null());
  EXPECT_EQ(quiet["notes"], Json::array({"fit: null, since no point failed and the model is fitted to failures at "
                                         "two distances or more; more shots or higher rates give them"}));
  // These 20 shots fail twice at distance 3 and never at 5.
  const Json one = swept(R"({"distances": [3, 5], "p": [0.006], "shots": 20})");
  // These two lines check the premise before the note is tested: failures at distance 3 and none
  // at 5. If a change to the sampling or decoding alters the counts, the test stops here, and the
  // request needs other shots or rates to reach the same case.
  ASSERT_EQ(one["points"][1]["failures"], 0) << one.dump();
  ASSERT_GT(one["points"][0]["failures"].get<std::uint64_t>(), 0u) << one.dump();
  EXPECT_TRUE(one["fit"].is_null());
  EXPECT_EQ(one["notes"], Json::array({"fit: null, since only distance 3 failed at any rate and the model is fitted to "
                                       "failures at two distances or more; more shots or higher rates give them"}));
}

TEST(QecThreshold, TwoDistancesWithFailuresGiveAFit) {
  const Json result = swept(R"({"distances": [3, 5], "p": [0.015], "shots": 150})");
  ASSERT_TRUE(result["fit"].is_object()) << result.dump();
  EXPECT_EQ(member_names(result["fit"]),
            (std::vector<std::string>{"model", "prefactor", "threshold", "between", "least_squares", "note"}));
  // The exponent is 2 at distance 3 and 3 at distance 5, so the model's rates at those distances
  // differ by the factor p/p*. Below p* the larger distance fails less, above it more. With two
  // unknowns, a and p*, one distance at one rate could not settle both.
  EXPECT_EQ(result["fit"]["model"], "P(d) = a·(p/p*)^((d+1)/2) per round");
  // One rate, where distance does not help: the points place no threshold
  // inside the rates, and the least-squares fit is kept beside them.
  EXPECT_EQ(result["below_threshold"], Json::parse(R"([{"p": 0.015, "distance_helps": false}])"));
  // The three members stay in the object as null, so a reader of the result finds the same keys
  // whether or not a threshold was placed.
  EXPECT_TRUE(result["fit"]["threshold"].is_null());
  EXPECT_TRUE(result["fit"]["prefactor"].is_null());
  EXPECT_TRUE(result["fit"]["between"].is_null());
  EXPECT_GT(result["fit"]["least_squares"]["threshold"].get<double>(), 0.0);
  EXPECT_GT(result["fit"]["least_squares"]["prefactor"].get<double>(), 0.0);
  EXPECT_EQ(result["fit"]["note"],
            "distance does not help at the sampled rate (0.015), so the curves cross below 0.015 if anywhere: no "
            "threshold is given");
}

// Above this decoder's threshold at every rate, distance helps at none of
// them, while the least-squares line through the points crosses inside
// them: the sweep gives no threshold and says where the points place it.
TEST(QecThreshold, ASweepAboveThresholdEverywhereGivesNoThreshold) {
  // Three rates give the least-squares line a slope in p as well as in distance, so it can yield a
  // crossing even though the points themselves show none.
  const Json result = swept(R"({"distances": [3, 5], "p": [0.01, 0.015, 0.02], "shots": 300})");
  for (const Json& entry : result["below_threshold"]) EXPECT_FALSE(entry["distance_helps"].get<bool>()) << entry;
  const Json& fit = result["fit"];
  EXPECT_TRUE(fit["threshold"].is_null()) << fit.dump();
  EXPECT_TRUE(fit["prefactor"].is_null()) << fit.dump();
  // The estimate lies under the highest sampled rate, and still "threshold" stays null: the
  // comparison at the sampled rates decides, not the line.
  EXPECT_LT(fit["least_squares"]["threshold"].get<double>(), 0.02) << fit.dump();
  EXPECT_EQ(fit["note"],
            "distance helps at none of the sampled rates (0.01 to 0.02), so the curves cross below 0.01 if anywhere: "
            "no threshold is given");
}

// Where distance helps at the lower rates and not at the higher, the
// threshold lies between them, where the curves cross, and the prefactor is
// the model's with the threshold held there.
TEST(QecThreshold, TheThresholdIsWhereThePointsCross) {
  const Json result = swept(R"({"distances": [3, 5], "p": [0.001, 0.03], "shots": 400})");
  // Everything below rests on this pattern, helping at the low rate and not at the high one. The
  // assertion prints the whole result if the counts no longer give it.
  ASSERT_EQ(result["below_threshold"], Json::parse(R"([{"p": 0.001, "distance_helps": true},
                                                       {"p": 0.03, "distance_helps": false}])"))
      << result.dump();
  const Json& fit = result["fit"];
  EXPECT_EQ(fit["between"], Json::parse("[0.001, 0.03]"));
  // The lower end is included and the upper is not: the crossing may fall on the last rate where
  // distance helps, but not on the first where it does not.
  EXPECT_GE(fit["threshold"].get<double>(), 0.001) << fit.dump();
  EXPECT_LT(fit["threshold"].get<double>(), 0.03) << fit.dump();
  EXPECT_GT(fit["prefactor"].get<double>(), 0.0) << fit.dump();
  EXPECT_EQ(fit["note"],
            "where the curves cross, between 0.001, where every larger distance fails less often, and 0.03, where a "
            "larger one fails more often");
}

// Code capacity has perfect syndromes and so no rounds, which is why its points lack "rounds" and
// "per_round". Both sizes are sampled at a noisy rate here, and "fit" is null all the same.
TEST(QecThreshold, CodeCapacitySweeps) {
  const Json toric = swept(R"({"family": "toric", "distances": [3, 6], "p": [0, 0.05], "shots": 600})");
  EXPECT_EQ(toric["decoder"], "union_find");
  EXPECT_EQ(toric["noise"], "code capacity: independent X flips on the data at p, perfect syndromes");
  EXPECT_TRUE(toric["fit"].is_null());
  ASSERT_EQ(toric["points"].size(), 4u);
  EXPECT_EQ(member_names(toric["points"][0]),
            (std::vector<std::string>{"distance", "p", "shots", "failures", "rate", "stderr"}));
  EXPECT_EQ(toric["points"][0]["failures"], 0);
  // The rates run inside the distances, so with two of each the index is 2 × distance index + rate
  // index: 1 is size 3 at 0.05 and 3 is size 6 at 0.05.
  const double small = toric["points"][1]["rate"].get<double>();
  const double large = toric["points"][3]["rate"].get<double>();
  EXPECT_GT(small, large) << toric.dump();
  EXPECT_EQ(toric["below_threshold"], Json::parse(R"([{"p": 0, "distance_helps": true},
                                                      {"p": 0.05, "distance_helps": true}])"));
  // Distances in falling order ask the same: whether the larger code fails
  // less often.
  const Json falling = swept(R"({"family": "toric", "distances": [6, 3], "p": [0, 0.05], "shots": 600})");
  EXPECT_EQ(falling["below_threshold"], toric["below_threshold"]);

  const Json colour = swept(R"({"family": "color", "distances": [3], "p": [0.05], "shots": 300})");
  EXPECT_EQ(colour["decoder"], "color");
  EXPECT_GT(colour["points"][0]["failures"].get<std::uint64_t>(), 0u);
  // Distance 15 is past the circuit-level limit of 11 and has to be accepted at code capacity.
  const Json surface = swept(R"({"family": "surface_capacity", "distances": [15], "p": [0.01], "shots": 20})");
  EXPECT_EQ(surface["points"][0]["distance"], 15);
}

TEST(QecCapacityDraw, EveryRateIsDrawnAtThirtyTwoBits) {
  EXPECT_EQ(capacity::flip_threshold(0.0), 0u);
  EXPECT_EQ(capacity::flip_threshold(-1.0), 0u);
  EXPECT_EQ(capacity::flip_threshold(0.5), std::uint64_t{1} << 31);
  EXPECT_EQ(capacity::flip_threshold(0.05), 214748364u);

  // p = 0.0001 is below 1/4096 and must still flip about one qubit in 10^4.
  const std::uint64_t threshold = capacity::flip_threshold(0.0001);
  // A thousand shots of 1000 qubits make a million draws at 1 in 10^4, so about 100 flips are
  // expected with a standard deviation near 10. The bounds of 60 and 140 lie four deviations out.
  std::vector<std::uint8_t> flips(1000);
  std::uint64_t flipped = 0;
  for (std::uint64_t shot = 0; shot < 1000; ++shot) {
    // The seed stays the same through the loop and the shot number alone separates the draws.
    // Passing a constant shot would count one pattern a thousand times.
    capacity::shot_flips(sweep::point_seed(0.0001, 4, 1), shot, threshold, flips);
    for (std::uint8_t f : flips) flipped += f;
  }
  EXPECT_GT(flipped, 60u);
  EXPECT_LT(flipped, 140u);
}

TEST(QecCapacityDraw, PointSeedsAndShotsDrawApart) {
  // 0.002 gives 2000, distance 3 gives 3000 and the seed adds 1, making 5001. In the next line the
  // largest 64-bit seed acts as -1 when the sum wraps: 500000 + 12000 - 1 = 511999.
  EXPECT_EQ(sweep::point_seed(0.002, 3, 1), 5001u);
  EXPECT_EQ(sweep::point_seed(0.5, 12, 18446744073709551615u), 511999u);
  std::vector<std::uint8_t> first(256), again(256), next(256);
  const std::uint64_t threshold = capacity::flip_threshold(0.25);
  // The same seed and shot must refill the buffer identically, and the next shot must differ. Over
  // 256 qubits at rate 1/4 two independent patterns practically cannot coincide, so the last check
  // does not hang on chance.
  capacity::shot_flips(77, 0, threshold, first);
  capacity::shot_flips(77, 0, threshold, again);
  capacity::shot_flips(77, 1, threshold, next);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, next);
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
