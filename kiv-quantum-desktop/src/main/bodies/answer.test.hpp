// Reading a command's answer in tests: every answer is one JSON text.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "json.hpp"

namespace kiv_zuverur_desktop::testing {

// The answer's value; a text that does not read fails the test and gives null.
inline kiv_zuverur::json::Json answer_json(std::string_view answer) {
  auto read = kiv_zuverur::json::read(answer);
  EXPECT_TRUE(read.ok()) << answer;
  return read.ok() ? *read : kiv_zuverur::json::Json();
}

}  // namespace kiv_zuverur_desktop::testing
