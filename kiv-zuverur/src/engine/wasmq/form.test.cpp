/*
 * Pins the value tests, version tables, shape test and saturating arithmetic of form.hpp to
 * concrete inputs and answers. Values are mostly parsed from JSON text, because the spelling of a
 * number decides how the library stores it and each stored kind must give the same answer. The
 * cases sit in pairs on both sides of a limit, so moving a limit by one breaks a test.
 */
#include "engine/wasmq/form.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq {
namespace {

TEST(WasmqCount, EverySpellingOfAWholeNumberUpTo2To53Less1) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  };
  // 2^53 is refused both as an integer and as a double, so neither stored kind may skip the limit.
  // The number 18446744073709551615 fills an unsigned 64-bit integer and must not be taken for a
  // negative value on the way.
  const Case cases[] = {
      {"4", 4},
      {"4.0", 4},
      {"4e0", 4},
      {"0", 0},
      {"-0.0", 0},
      {"9007199254740991", 9007199254740991ULL},
      {"9007199254740991.0", 9007199254740991ULL},
      {"9007199254740992", std::nullopt},
      {"9007199254740992.0", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"1e300", std::nullopt},
      {"\"3\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(count(Json::parse(c.text)), c.want) << c.text;
}

TEST(WasmqForm, WholeNumbersDigestsAndBitStrings) {
  EXPECT_TRUE(whole(Json::parse("-3")));
  EXPECT_TRUE(whole(Json::parse("-9007199254740991")));
  EXPECT_TRUE(whole(Json::parse("2.0")));
  EXPECT_FALSE(whole(Json::parse("-9007199254740992")));
  EXPECT_FALSE(whole(Json::parse("0.5")));
  EXPECT_FALSE(whole(Json("1")));

  const std::string hex64(64, 'a');
  EXPECT_TRUE(digest(Json(hex64)));
  EXPECT_FALSE(digest(Json(std::string(64, 'A'))));
  EXPECT_FALSE(digest(Json(std::string(63, 'a'))));
  EXPECT_FALSE(digest(Json(std::string(63, 'a') + "g")));

  EXPECT_TRUE(bit_string(Json("0110")));
  EXPECT_TRUE(bit_string(Json("")));
  EXPECT_FALSE(bit_string(Json("012")));
  EXPECT_FALSE(bit_string(Json(1)));
}

TEST(WasmqForm, PinnedPartsOfAContract) {
  const std::string d(64, '0');
  // The part carries a `name` even where a program is tested: program_pinned looks at the pinned
  // members and leaves undefined ones to `members`.
  auto part = [&](const Json& bytes) { return Json{{"name", "m"}, {"blake3", d}, {"bytes", bytes}}; };
  // No byte is no program and no module, but a prior may be empty.
  EXPECT_FALSE(program_pinned(part(0)));
  EXPECT_FALSE(module_pinned(part(0)));
  EXPECT_TRUE(prior_pinned(part(0)));
  EXPECT_TRUE(program_pinned(part(1048576)));
  EXPECT_FALSE(program_pinned(part(1048577)));
  EXPECT_TRUE(module_pinned(part(Json::parse("1.0"))));
  // A module has no upper limit of its own here; the same size is far past what a program may
  // have.
  EXPECT_TRUE(module_pinned(part(9007199254740991ULL)));
  EXPECT_FALSE(module_pinned(Json{{"name", 1}, {"blake3", d}, {"bytes", 1}}));
  EXPECT_FALSE(prior_pinned(Json{{"name", "p"}, {"blake3", std::string(64, 'F')}, {"bytes", 1}}));

  EXPECT_TRUE(inputs_whole(Json::object()));
  EXPECT_TRUE(inputs_whole(Json{{"a", -3}}));
  EXPECT_FALSE(inputs_whole(Json{{"a", 0.5}}));
  EXPECT_FALSE(inputs_whole(Json::array()));
}

TEST(WasmqForm, TheTwoVersions) {
  EXPECT_EQ(profile(Version::two), "kiv.zuverur.wasmq/2");
  EXPECT_EQ(result_format(Version::one), "kiv.zuverur.wasmq.result/1");
  EXPECT_FALSE(method_allowed(Version::one, "exact"));
  EXPECT_TRUE(method_allowed(Version::two, "exact"));
  EXPECT_FALSE(method_allowed(Version::two, "dense"));
  // Version 1 answers without looking at the method, so it gives an accuracy even for a method it
  // does not allow.
  EXPECT_EQ(accuracy(Version::one, "exact"), (Json{{"class", "exact"}}));
  EXPECT_EQ(accuracy(Version::two, "exact"), (Json{{"class", "bit-exact"}}));
  EXPECT_EQ(accuracy(Version::two, "stabilizer"), (Json{{"class", "exact"}}));
  EXPECT_EQ(accuracy(Version::two, "dense"), std::nullopt);
  EXPECT_EQ(most_qubits(Version::two, "exact"), 26u);
  EXPECT_EQ(most_qubits(Version::two, "stabilizer"), 32768u);
  EXPECT_EQ(most_qubits(Version::one, "exact"), 32768u);
  EXPECT_EQ(unmetered_energy().dump(),
            R"({"unmetered":"the runner reads no energy meter; fuel is the profile's measure of work"})");
}

TEST(WasmqForm, MembersOfAnObject) {
  std::vector<std::string> problems;
  // One sentence, not one more for each of the five contract members the number 5 lacks.
  members(3, Json(5), "it", kContractMembers, {}, problems);
  // `budget` is optional and draws no sentence. The missing members come in the order of
  // kFaultMembers, before the undefined `extra`, although `extra` stands in the middle of the
  // value.
  members(18, Json{{"budget", "run"}, {"shot", 0}, {"extra", 1}, {"reason", "unreachable"}}, "the fault", kFaultMembers,
          kFaultOptional, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "rule 3: it is not an object",
                          "rule 18: the fault has no `phase`",
                          "rule 18: the fault has no `module`",
                          "rule 18: the fault has no `fuel`",
                          "rule 18: the fault holds `extra`, which the text does not define",
                      }));
}

TEST(WasmqForm, SumsAndProductsStopAtTheLargestValue) {
  const Wide two64 = Wide{1} << 64;
  // The first sum would pass the limit by 4, the second lands on it, and the third stays one below
  // and must come out unchanged.
  EXPECT_EQ(add(kMostWide - 1, 5), kMostWide);
  EXPECT_EQ(add(kMostWide - 5, 5), kMostWide);
  EXPECT_EQ(add(kMostWide - 6, 5), kMostWide - 1);
  // 2^64 times 2^64 is 2^128, one past the largest value; the next product, 2^128 - 2^64, still
  // fits and must be exact.
  EXPECT_EQ(times(two64, two64), kMostWide);
  EXPECT_EQ(times(two64, two64 - 1), (two64 - 1) << 64);
  EXPECT_EQ(times(0, kMostWide), 0u);
  EXPECT_EQ(decimal(kMostWide), "340282366920938463463374607431768211455");
  EXPECT_EQ(decimal(0), "0");
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq
