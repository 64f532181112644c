// The answer layer's dispatcher: the one entry through which the desktop's
// answer command reaches the operations on an assistant's answer text.
#pragma once

#include <cstdint>
#include <string_view>

#include "json.hpp"
#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::answer::eval {

// What an evaluation may spend and seal with: the memory budget of one job in
// bytes and the person's signing key, both the caller's own copies.
struct Context {
  std::uint64_t memory_bytes = 0;
  sig::SigningKey key;
};

// Runs the operation `name` ("parse", "snapshot", "value", "evaluate",
// "verify", "marker" or "prompt") on its argument document. Keeps no state
// between calls.
Result<json::Json> call(std::string_view name, const json::Json& arguments, const Context& context);

}  // namespace kiv_zuverur::engine::answer::eval
