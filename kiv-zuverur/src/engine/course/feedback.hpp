// What went wrong with a learner's program, told from its verdict: one item
// each for a program that does not read, one that was not run, and every
// intent check that does not hold, in the learner's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv_zuverur::engine::course {

using Json = nlohmann::ordered_json;

// One what-went-wrong item.
struct Wrong {
  std::string kind;  // "refused", "not_run", "unchecked", "distribution", "equivalent", "prepares",
                     // "sampled", "constraint" or "note"
  std::string text;
  std::string pointer;               // the next step that goes with it
  std::vector<std::int64_t> lines;   // program lines it points at
  std::optional<std::string> engine; // the engine's own words
  std::optional<std::size_t> case_index;  // 0-based, when it belongs to one case

  static Wrong of(std::string kind, std::string text, std::string pointer) {
    Wrong item;
    item.kind = std::move(kind);
    item.text = std::move(text);
    item.pointer = std::move(pointer);
    return item;
  }
};

// The items of a verdict ("kiv.zuverur.verdict/1") on the learner's program,
// each carrying `case_index`; `inputs` are that case's inputs (null when the
// exercise has no cases), named where the program did not read at them.
std::vector<Wrong> verdict_wrongs(const Json& verdict, std::optional<std::size_t> case_index, std::string_view locale,
                                  const Json& inputs);

// Inputs as a learner reads them: "err = 0, n = 3".
std::string inputs_text(const Json& inputs);

}  // namespace kiv_zuverur::engine::course
