#include "engine/landscape/command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::landscape_command {
namespace {

TEST(LandscapeCommand, ReadsTheRequestThenAsksOnlyForTheFourRunningOperations) {
  const sig::SigningKey key = testing::key_of(7);
  for (const char* op : {"run", "examples"}) {
    const auto unread = answer(op, "{", key);
    ASSERT_FALSE(unread.ok());
    EXPECT_TRUE(unread.error().message.starts_with("the job is not JSON: ")) << unread.error().message;
  }
  EXPECT_EQ(answer("examples", "{}", key).error().message,
            "examples is not an operation here: run, sweep, compare and replay are");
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
  ASSERT_EQ(answered.size(), 2U);
  EXPECT_EQ(answered.begin().key(), "request");
  EXPECT_EQ(answered["request"], testing::doc(request));
  json::Json result = answered["result"];
  EXPECT_EQ(result["protocol"], "kiv.zuverur.landscape/1");
  EXPECT_EQ(result["schema"], "kiv.zuverur.landscape/1");
  EXPECT_EQ(result["engine"]["name"], "kiv-quantum");
  EXPECT_EQ(result["state"], "+0");
  const json::Json sealed = result["receipt"];
  result.erase("receipt");
  EXPECT_TRUE(receipt::verify(answered["request"], result, sealed));
  EXPECT_EQ(sealed["key"], hash::hex(key.public_key()));
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape_command
