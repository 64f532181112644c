// The resolver: turns the statements a stream read into a resolved answer.
// Every view and engine call is checked against its signature; every
// statement becomes ready, pending (a snapshot waiting on a name not yet
// written) or dropped; the root's layout gives the order of drawing; and
// every fault is a diagnostic, never a refusal of the whole answer.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer/signatures.hpp"
#include "engine/answer/stream.hpp"

namespace kiv_zuverur::engine::answer {

enum class Status : std::uint8_t { Ready, Pending, Dropped };
std::string_view status_word(Status status);  // "ready", "pending", "dropped"

// One resolved statement: the statement as read and what the resolver found.
struct Checked : Stmt {
  std::vector<std::string> deps;  // the names it uses, then those it lists
  std::optional<std::string> view;
  std::optional<std::string> call;
  Status status = Status::Ready;
  Kind kind = Kind::Value;
};

struct Answer {
  std::vector<Checked> statements;  // in line order
  std::vector<std::string> order;   // the names to draw
  std::optional<std::string> root;
  std::vector<Diag> diagnostics;  // by line
  bool complete = false;
  std::string text;
  std::optional<std::string> receipt;  // the receipt marker's JSON object, as text

  const Checked* find(std::string_view name) const;

  // The answer document "kiv.zuverur.answer/1".
  nlohmann::ordered_json to_json() const;
  // BLAKE3 of the bytes as 64 lower-case hexadecimal digits: applied to
  // `text`, the lines before the first marker.
  static std::string digest(std::string_view bytes);
};

// Never fails: every fault becomes a diagnostic. `complete` tells a whole
// answer from a snapshot of one still arriving.
Answer resolve(const Stream& stream, bool complete);

// A whole answer's text read, ended and resolved.
Answer parse(std::string_view text);
// The text received so far; its unfinished last line waits unread.
Answer snapshot(std::string_view text);

}  // namespace kiv_zuverur::engine::answer
