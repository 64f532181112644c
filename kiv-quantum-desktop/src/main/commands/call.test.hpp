// Calling one command of the table as the page does, for the tests of the
// commands' bodies.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "main/commands/commands.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop::testing {

// A state with a fixed key and a budget of one GiB.
inline Velmora test_state() {
  return Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{11}), 1ull << 30);
}

// The answer of the call `name` with the argument object `arguments` (JSON
// text), background bodies run in place; none when the shell failed the call.
inline std::optional<std::string> answer_of(const Velmora& state, std::string_view name, std::string_view arguments) {
  std::optional<std::string> answer;
  call_command(command_table(), state, name, std::string(arguments),
               Reply{[&](std::string text) { answer = std::move(text); },
                     [&](std::string message) { ADD_FAILURE() << name << " failed as a call: " << message; }},
               [](std::function<void()> task) { task(); });
  return answer;
}

}  // namespace kiv_zuverur_desktop::testing
