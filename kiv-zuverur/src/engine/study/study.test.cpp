#include "engine/study/study.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/study/study.test.hpp"

namespace kiv_zuverur::engine::study {
namespace {

TEST(StudyCall, RefusesAnUnknownNameAndEveryKnownOneStill) {
  const sig::SigningKey key = fixtures::key_of(3);
  Result<Json> unknown = call("seal", Json::object(), key);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "seal: no such call on the study");
  Result<Json> known = call("seal_protocol", Json{{"protocol", fixtures::protocol_document()}}, key);
  ASSERT_FALSE(known.ok());
  EXPECT_EQ(known.error().message, "seal_protocol: the study protocol is not built into this engine yet");
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
