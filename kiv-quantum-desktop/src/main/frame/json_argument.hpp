// Arguments that carry a JSON document as text (a repair's options, a
// conversion request, an edit, novelty's arguments) are read here, to a
// bounded depth, so that no argument can nest deep enough to exhaust the
// stack of the thread that reads it or of anything that walks the value.
// The dispatcher reads them, once, before a body runs: a body takes the
// value read, and a text that does not read is answered in its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "json.hpp"
#include "main/frame/at_once.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// The deepest nesting of arrays and objects an argument may have.
inline constexpr std::size_t kArgumentNesting = 128;

// The value of one JSON text (white space around it allowed, nothing else),
// each whole number held as the integer it writes however it is written
// (`json::read_as_written`: 1e3 and 1000.0 are the count 1000, as a page's
// own JSON sends them); the error is the reader's own description of the
// fault.
kiv_zuverur::Result<kiv_zuverur::json::Json> json_argument(std::string_view text);

// The failure answer of a command whose document argument does not read:
// `what` ("the arguments are not JSON: " and the like), the reader's
// description, and the code of a request that is not one ([J001]), as the
// job commands answer it.
std::string not_json_answer(std::string_view what, std::string_view cause);

// Whether a reading of `json_argument` failed on a member written twice (a
// refusal coded J003, naming it), not on text that is no JSON: the refusal is
// then answered as it is.
bool written_twice(const kiv_zuverur::Error& reading);

// `not_json_answer` for a text that does not read, the refusal itself for a
// member written twice.
std::string not_read_answer(std::string_view what, const kiv_zuverur::Error& cause);

// One argument text read into the value a body takes, or the command's
// answer to a text that does not read.
template <class T>
using ArgumentReading = kiv_zuverur::Result<T, Refused>;

// The document `text` holds, read nested at most `most` deep; else refused
// with `not_json_answer(what, cause)`.
ArgumentReading<kiv_zuverur::json::Json> document_or_not_json(std::string_view what, std::string_view text,
                                                              std::size_t most);

// A document argument as the dispatcher read it. Bodies take this, never the
// text; the wrapper keeps each body apart from its form that takes the text.
struct JsonDocument {
  const kiv_zuverur::json::Json& value;
};

// What a call whose argument text gave `reading` answers: the refusal, or
// `body` run on the value read (a document handed over as a JsonDocument).
// The forms of the commands that take the text are made of their reading
// and their body this way, as the dispatcher makes a call.
template <class T, class Body>
std::string answer_of_reading(const ArgumentReading<T>& reading, Body body) {
  if (!reading.ok()) return reading.error().answer;
  if constexpr (std::is_same_v<T, kiv_zuverur::json::Json>) {
    return body(JsonDocument{reading.value()});
  } else {
    return body(reading.value());
  }
}

}  // namespace kiv_zuverur_desktop
