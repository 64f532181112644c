#include "engine/landscape_command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/sealed.test.hpp"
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
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape_command
