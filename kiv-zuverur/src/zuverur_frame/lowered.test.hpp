// Detector circuits for the tests, read from text; a text that does not read
// fails the test that gave it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "zuverur_frame/zuverur_frame.hpp"

namespace kiv_zuverur::zuverur_frame::testing_circuits {

using U32s = std::vector<std::uint32_t>;

inline Circuit lowered(std::string_view text) {
  auto c = parse(text);
  if (!c) ADD_FAILURE() << text << ": " << c.error().display();
  return c.ok() ? std::move(c).value() : Circuit{};
}

}  // namespace kiv_zuverur::zuverur_frame::testing_circuits
