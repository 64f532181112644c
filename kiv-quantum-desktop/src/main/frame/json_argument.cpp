/*
 * Reads JSON argument texts to a bounded depth and turns a failed reading into the answer the
 * command gives. The reader's error decides the form of that answer: one that already has a code
 * is passed on as it is, any other is prefixed and tagged J001.
 */
#include "main/frame/json_argument.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/refusal.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {

kiv_zuverur::Result<kiv_zuverur::json::Json> json_argument(std::string_view text) {
  KIV_TRY(kiv_zuverur::json::Reading read, kiv_zuverur::json::read_as_written(text, kArgumentNesting));
  return std::move(read.value);
}

std::string not_json_answer(std::string_view what, std::string_view cause) {
  return error_json(kiv_zuverur::engine::refusal::tag(std::string(what) + std::string(cause), "J001").message);
}

std::string not_read_answer(std::string_view what, const kiv_zuverur::Error& cause) {
  if (written_twice(cause)) return error_json(cause.message);
  return not_json_answer(what, cause.message);
}

// This relies on the reader putting a code on a repeated member and on no other fault.
bool written_twice(const kiv_zuverur::Error& reading) { return !reading.codes.empty(); }

ArgumentReading<kiv_zuverur::json::Json> document_or_not_json(std::string_view what, std::string_view text,
                                                              std::size_t most) {
  auto read = kiv_zuverur::json::read_as_written(text, most);
  if (!read.ok()) return Refused{not_read_answer(what, read.error())};
  return std::move(read).value().value;
}

}  // namespace kiv_zuverur_desktop
