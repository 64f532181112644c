/*
 * Checks how saved landscape answers are read and recomputed. The early tests give small JSON
 * texts to the readers of operations, parities, temperatures, states, seeds and digests. The later
 * ones take an answer that agrees with its request, change one thing and look at which of "energy"
 * and "plan" turns false, or whether the result is null. The programs and well-formed answers come
 * from the shared test helpers.
 */
#include "engine/landscape/landscape.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/landscape/landscape.test.hpp"
#include "engine/landscape/command.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::landscape {
namespace {

using testing::kSampling;
using testing::kSettling;

Json doc(std::string_view text) { return json::parse(text).value(); }

// Null or wrongly typed members still count as present, and the first two rows and the third show
// which member wins when two are there. An array is no result, even one that holds the text
// "lines".
TEST(LandscapeStatement, TheOperationIsDecidedByWhichMembersArePresent) {
  const struct {
    const char* result;
    std::optional<std::string_view> op;
  } cases[] = {
      {R"({"rows":[],"lines":null})", "replay"}, {R"({"rows":1,"target":null})", "compare"},
      {R"({"rows":1,"state":"+"})", "sweep"},   {R"({"state":7})", "run"},
      {R"({})", std::nullopt},                   {R"(["lines"])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(op_of(doc(c.result)), c.op) << c.result;
  EXPECT_EQ(statement(Json::object(), Json::object(), {}),
            doc(R"({"op":null,"member":null,"parities":[],"problems":[],"recomputed":null})"));
}

TEST(LandscapeStatement, StatedParitiesOfOneKernelOrOfAList) {
  EXPECT_EQ(stated(doc(R"({"parity":"reference"})"), true), (std::vector<Pair>{{"", "reference"}}));
  EXPECT_TRUE(stated(doc(R"({"kernel":"k","parity":3})"), true).empty());
  // Of the four entries two remain: the number is no object, and "b" has no parity. The last has
  // no kernel name and is kept with an empty one.
  EXPECT_EQ(stated(doc(R"({"kernels":[1,{"kernel":"a","parity":"bit-exact"},{"kernel":"b"},{"parity":"x"}]})"), false),
            (std::vector<Pair>{{"a", "bit-exact"}, {"", "x"}}));
  // With `single` false the member's own kernel and parity are not read, and without a "kernels"
  // list nothing is stated.
  EXPECT_TRUE(stated(doc(R"({"kernel":"a","parity":"x"})"), false).empty());
  const Json made = statement(Json::object(), doc(R"({"state":"+","member":{"id":"gpu:a","kernel":"k","parity":"p"}})"),
                              {"rule 5: x"});
  EXPECT_EQ(made, doc(R"({"op":"run","member":"gpu:a","parities":[{"kernel":"k","parity":"p"}],
                          "problems":["rule 5: x"],"recomputed":null})"));
}

TEST(LandscapeStatement, TemperaturesStatesSeedsAndDigestsReadInTheirForms) {
  // An empty `want` means the value is refused. The strings show that a decimal needs digits on
  // both sides of its point and takes no sign or exponent; the long row is refused for its length,
  // although its value would be 1.
  const struct {
    const char* value;
    std::optional<double> want;
  } temperatures[] = {
      {R"("0.5")", 0.5},  {"0", 0.0},       {"-0.0", -0.0},          {"0.000001", 0.000001}, {"3", 3.0},
      {R"("1.")", {}},    {R"(".5")", {}},  {R"("-1")", {}},         {R"("1e-3")", {}},      {"0.0000005", {}},
      {"-1", {}},         {"null", {}},     {R"("00000000000000000000000000000000000000001")", {}},
  };
  for (const auto& c : temperatures) EXPECT_EQ(temperature_value(doc(c.value)), c.want) << c.value;

  EXPECT_EQ(cells(Json("+-0")), (std::vector<std::int8_t>{1, -1, 0}));
  EXPECT_EQ(cells(Json(std::string(4096, '+')))->size(), 4096U);
  // One character too many, none, a foreign character, and a value that is not a string.
  for (const Json& bad : {Json(std::string(4097, '+')), Json(""), Json("+1"), Json(3)}) EXPECT_FALSE(cells(bad));

  // The greatest 64-bit seed is good as a string but refused as a number, because as a double it
  // rounds up to 2^64. Strings may have leading zeros, but no sign or blank.
  const struct {
    const char* value;
    bool good;
    std::uint64_t seed;
  } seeds[] = {
      {R"("18446744073709551615")", true, UINT64_MAX}, {R"("007")", true, 7}, {"5.0", true, 5},
      {R"("18446744073709551616")", false, 0},         {R"("")", false, 0},   {R"("+1")", false, 0},
      {R"(" 1")", false, 0},                           {R"("-1")", false, 0}, {"18446744073709551615", false, 0},
      {"-1", false, 0},                                {"2.5", false, 0},     {"null", false, 0},
  };
  for (const auto& c : seeds) {
    const Seed read = seed_value(doc(c.value));
    EXPECT_EQ(read.good, c.good) << c.value;
    // The value is compared only for a good seed, as it means nothing otherwise.
    if (c.good) {
      EXPECT_EQ(read.value, c.seed) << c.value;
    }
  }
  const std::string hex(64, 'a');
  EXPECT_EQ(hex_of(Json(hex)), hex);
  EXPECT_FALSE(hex_of(Json(std::string(63, 'a'))));
  EXPECT_FALSE(hex_of(Json(std::string(63, 'a') + "A")));
}

Json settling_request() { return Json{{"program", kSettling}}; }

TEST(LandscapeStatement, ARunIsRecomputedFromItsRequest) {
  const Json request = settling_request();
  const Json answer = testing::run_answer(request, 1, "+++");
  const Json holds = doc(R"({"energy":true,"plan":true})");
  EXPECT_EQ(statement(request, answer, {})["recomputed"], holds);
  // Any problem handed in stops the recomputation.
  EXPECT_TRUE(statement(request, answer, {"rule 1: the receipt's canon is not rfc8785"})["recomputed"].is_null());

  Json floating = answer;
  // The energy is compared as a double, so -2.0 agrees with the whole number -2.
  floating["energy"] = -2.0;
  EXPECT_EQ(recomputed(request, floating), holds);
  Json wrong = answer;
  wrong["energy"] = -1;
  EXPECT_EQ(recomputed(request, wrong), doc(R"({"energy":false,"plan":true})"));
  Json shorter = answer;
  // Two cells for three variables is a state that reads but does not fit, hence false and not
  // null. The plan does not depend on the state and still holds.
  shorter["state"] = "++";
  EXPECT_EQ(recomputed(request, shorter), doc(R"({"energy":false,"plan":true})"));
  // Each of the four members that state the plan is changed alone, so the loop fails if one of
  // them is no longer compared. The energy holds throughout.
  for (const char* member : {"mode", "restarts", "sweeps", "temperature"}) {
    Json changed = answer;
    changed[member] = member == std::string("mode") ? Json("quench") : Json(2);
    EXPECT_EQ(recomputed(request, changed), doc(R"({"energy":true,"plan":false})")) << member;
  }
  // Unlike the shorter state above, these texts are not states at all, so nothing is recomputed.
  for (const char* state : {"", "+1+"}) {
    Json unread = answer;
    unread["state"] = state;
    EXPECT_TRUE(recomputed(request, unread).is_null()) << state;
  }
  EXPECT_TRUE(recomputed(Json{{"program", "vars x"}}, answer).is_null());
  EXPECT_TRUE(recomputed(request, testing::replay_answer(request, 1, {"+++"})).is_object());
  Json sweep = answer;
  // "rows" is looked for before "state", so adding it turns the same run into a sweep, which is
  // not recomputed.
  sweep["rows"] = Json::array();
  EXPECT_TRUE(recomputed(request, sweep).is_null());
}

TEST(LandscapeStatement, TheRequestsTemperatureGivesThePlan) {
  // The temperature is given as text and stated in the answer as the number 0.5; the two must
  // still agree.
  Json request = Json{{"program", kSampling}, {"temperature", "0.5"}};
  const Json answer = testing::run_answer(request, 1, "---");
  EXPECT_EQ(answer["temperature"], 0.5);
  EXPECT_EQ(recomputed(request, answer), doc(R"({"energy":true,"plan":true})"));
  request["temperature"] = 0.25;
  // The energy follows from the program and the state alone, so another temperature changes the
  // plan and not the energy.
  EXPECT_EQ(recomputed(request, answer), doc(R"({"energy":true,"plan":false})"));
  // Each of these is given but does not read as a temperature, so the result is null and not a
  // failed plan.
  for (const Json& unread : {Json("1."), Json(".5"), Json("-1"), Json("1e-3"), Json(0.0000005)}) {
    request["temperature"] = unread;
    EXPECT_TRUE(recomputed(request, answer).is_null()) << unread;
  }
  // Null is no temperature: the program's own 2 is not the answer's 0.5.
  request["temperature"] = nullptr;
  EXPECT_EQ(recomputed(request, answer), doc(R"({"energy":true,"plan":false})"));
}

TEST(LandscapeStatement, AReplayIsRecomputedLineByLine) {
  const Json request = Json{{"program", kSampling}, {"seeds", 3}};
  const Json answer = testing::replay_answer(request, 1, {"+++", "---", "+0+"});
  const std::string lines = answer["lines"];
  // The request passed on has no "seeds", although the answer was made for three: the
  // recomputation goes by the lines it finds.
  const auto with_lines = [&answer](const std::string& text) {
    Json changed = answer;
    changed["lines"] = text;
    return recomputed(Json{{"program", kSampling}}, changed);
  };
  const Json holds = doc(R"({"energy":true,"plan":true})");
  EXPECT_EQ(with_lines(lines), holds);
  // The text without its final line feed has the same three lines.
  EXPECT_EQ(with_lines(lines.substr(0, lines.size() - 1)), holds);
  std::string crlf = lines;
  // The inserted "\r" moves the line feed to at + 1, so the search goes on at at + 2; from at + 1
  // it would find the same feed again without end.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  EXPECT_EQ(with_lines(crlf), holds);

  const std::size_t second = lines.find('\n') + 1;
  // The extra line feed makes an empty line, which has one field instead of seven, so the whole
  // replay does not read.
  EXPECT_TRUE(with_lines(lines.substr(0, second) + "\n" + lines.substr(second)).is_null());
  // The second line's energy -2 made -3: the energy fails, the plan stands.
  std::string energy = lines;
  const std::size_t field4 = energy.find(" -2 ", second);
  ASSERT_NE(field4, std::string::npos);
  // The match begins at the blank, with the minus one further and the digit at + 2.
  energy[field4 + 2] = '3';
  EXPECT_EQ(with_lines(energy), doc(R"({"energy":false,"plan":true})"));
  // The seventh field one digit short, or one long.
  const std::size_t end = lines.find('\n');
  EXPECT_EQ(with_lines(lines.substr(0, end - 1) + lines.substr(end)), doc(R"({"energy":true,"plan":false})"));
  EXPECT_EQ(with_lines(lines.substr(0, end) + "0" + lines.substr(end)), doc(R"({"energy":true,"plan":false})"));
  // Another seed gives another digest; a seed that does not read is passed over.
  EXPECT_EQ(with_lines("2" + lines.substr(1)), doc(R"({"energy":true,"plan":false})"));
  // The seed "x" gives no digest to compare, so the changed line does not count against the plan.
  EXPECT_EQ(with_lines("x" + lines.substr(1)), holds);
  // A replay line's seed may carry a plus sign, which `seed_value` refuses in a request.
  EXPECT_TRUE(with_lines("+" + lines).is_object());
  // Six fields instead of seven.
  EXPECT_TRUE(with_lines("1 2 +++ -2 x y").is_null());
  // The energy is 2^63, one more than a signed 64-bit number holds, so the line does not read even
  // with its seven fields.
  EXPECT_TRUE(with_lines("1 2 +++ 9223372036854775808 x y z").is_null());
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape
