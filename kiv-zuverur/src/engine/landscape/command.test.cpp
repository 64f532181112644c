/*
 * Checks the desktop's landscape answers from request text to sealed result. The first test fixes
 * the refusals, their wording and which fault is reported first. The others run small two-variable
 * programs and verify the receipt over the request and the result with its "receipt" taken out.
 * One fixed test key signs throughout.
 */
#include "engine/landscape/command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/landscape/landscape.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::landscape_command {
namespace {

TEST(LandscapeCommand, ReadsTheRequestThenAsksOnlyForTheFourRunningOperations) {
  const sig::SigningKey key = testing::key_of(7);
  // The unclosed brace is reported for a known and an unknown operation alike, which pins the
  // reading of the text ahead of the check of the name.
  for (const char* op : {"run", "examples"}) {
    const auto unread = answer(op, "{", key);
    ASSERT_FALSE(unread.ok());
    EXPECT_TRUE(unread.error().message.starts_with("the job is not JSON: ")) << unread.error().message;
  }
  EXPECT_EQ(answer("examples", "{}", key).error().message,
            "examples is not an operation here: run, sweep, compare and replay are");
  // Operation names are matched with their case, so "Run" is not "run".
  EXPECT_EQ(answer("Run", "{}", key).error().message, "Run is not an operation here: run, sweep, compare and replay are");
  // The job's own refusals come back as their plain text.
  EXPECT_EQ(answer("run", R"({"protocol":"other"})", key).error().message,
            "This reads kiv.zuverur.landscape/1, not \"other\".");
  EXPECT_EQ(answer("sweep", R"({"program":7})", key).error().message,
            "A job gives its program as text, under `program`.");
  // A member written twice is refused naming it, as the request's reader does.
  EXPECT_EQ(answer("run", R"({"program":"vars 2\nfield 0 1\nminimize\n","seed":3,"seed":4})", key).error().message,
            json::written_twice("seed") + " [J003]");
  // A member the job does not read, a misspelt one among them, once ran as
  // its default.
  EXPECT_EQ(answer("run", R"({"program":"vars 2\nfield 0 1\nminimize\n","sed":3})", key).error().message,
            "`sed` is no member of a landscape request; its members are protocol, program, parity, seed, "
            "temperature, seeds, temperatures [J003]");
}

TEST(LandscapeCommand, AnswersTheRequestAndTheStampedResultSealedWithTheKey) {
  const sig::SigningKey key = testing::key_of(7);
  const std::string request = R"({"program":"vars 2\nfield 0 1\nminimize\n","seed":3})";
  const json::Json answered = answer("run", request, key).value();
  // Exactly two members, with the request first; the order is part of what is tested, as the JSON
  // type keeps it.
  ASSERT_EQ(answered.size(), 2U);
  EXPECT_EQ(answered.begin().key(), "request");
  EXPECT_EQ(answered["request"], testing::doc(request));
  json::Json result = answered["result"];
  EXPECT_EQ(result["protocol"], "kiv.zuverur.landscape/1");
  EXPECT_EQ(result["schema"], "kiv.zuverur.landscape/1");
  EXPECT_EQ(result["engine"]["name"], "kiv-quantum");
  // The program has two variables, so the state has two characters.
  EXPECT_EQ(result["state"], "+0");
  const json::Json sealed = result["receipt"];
  // The receipt is copied out and then erased, because `verify` takes the result as it was before
  // the receipt was added.
  result.erase("receipt");
  EXPECT_TRUE(receipt::verify(answered["request"], result, sealed));
  EXPECT_EQ(sealed["key"], hash::hex(key.public_key()));
}

// A member the operation does not read is passed over and said in the
// sealed result's notes, which the answer's own checks still accept.
TEST(LandscapeCommand, AMemberTheOperationDoesNotReadIsNoted) {
  const sig::SigningKey key = testing::key_of(7);
  const std::string program = R"("program":"vars 2\nfield 0 1\nminimize\n")";
  // Each case appends `rest` to the same program, so it begins with a comma. `notes` holds the
  // expected sentences in order, and an empty list means that no "notes" member is expected.
  const struct {
    const char* op;
    std::string rest;
    std::vector<std::string> notes;
  } cases[] = {
      {"run",
       R"(,"seeds":5,"temperatures":[0.5])",
       {"seeds: a run takes one seed; passed over", "temperatures: only a sweep reads them; passed over"}},
      {"compare", R"(,"seeds":2,"temperatures":[0.5])", {"temperatures: only a sweep reads them; passed over"}},
      {"replay", R"(,"seeds":2,"temperatures":null)", {}},
      {"sweep",
       R"(,"seeds":2,"temperature":0.5,"temperatures":[0.5,1])",
       {"temperature: a sweep runs at its own temperatures; passed over"}},
      {"run", R"(,"seed":3)", {}},
  };
  for (const auto& c : cases) {
    const std::string request = "{" + program + c.rest + "}";
    const auto answered = answer(c.op, request, key);
    ASSERT_TRUE(answered.ok()) << c.op << " " << answered.error().message;
    json::Json result = answered->at("result");
    // A result without "notes" reads as an empty array here, so one comparison serves the cases
    // with notes and those without.
    EXPECT_EQ(result.value("notes", json::Json::array()), json::Json(c.notes)) << c.op << c.rest;
    // The rules are given the result with its receipt still in place, so this must come before the
    // erase below.
    EXPECT_EQ(landscape::answer_problems(answered->at("request"), result), std::vector<std::string>{}) << c.op;
    const json::Json sealed = result["receipt"];
    result.erase("receipt");
    // Verifying after the notes were compared shows that they are under the seal and not added to
    // a finished answer.
    EXPECT_TRUE(receipt::verify(answered->at("request"), result, sealed)) << c.op;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape_command
