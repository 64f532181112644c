// Converting a program between formats: the request read member by member,
// the source detected when it is not named, the program read through the
// source's front end and written through the target's, and the written
// program read back and compared with the one read. The request's entry,
// `convert_json_in`, is declared with the formats in `mod.hpp`.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/mod.hpp"
#include "json.hpp"
#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::registry {
class Registry;
class FrontEnd;
}  // namespace kiv_zuverur::engine::registry

namespace kiv_zuverur::engine::formats {

// What a conversion gives back before its record is built.
struct Converted {
  std::string bytes;                          // the written program
  std::string qasm;                           // the program read, as OpenQASM 3
  std::vector<qasm::diag::Diagnostic> notes;  // the reader's, then the writer's
  json::Json read;                            // the source's info
  json::Json written;                         // the target's info, {"format": "qasm"} for OpenQASM
  json::Json check;                           // {"what", "verdict"}, or null when no check ran
};

// The front end the request's member `member` ("from" or "to") names; none
// when it is absent or null (or the request is not an object); a refusal
// [J003] for a name no front end has or a value that is no text.
Result<const registry::FrontEnd*> format_field(const registry::Registry& registry, const json::Json& request,
                                               std::string_view member);

// The front end of the format the bytes look like: QIR for UTF-8 text with
// QIR's function prefix beside a "define " or "declare ", jeff for bytes
// that are not UTF-8 or hold a zero byte, OpenQASM otherwise.
const registry::FrontEnd& detected(const registry::Registry& registry, std::string_view bytes);

// Reads `bytes` through `source`, writes them through `target` under
// `profile`, and with `check` reads the written program back with the
// target's own reader and compares. A written program that does not read
// back, or reads back as a different program, refuses the conversion; one
// whose comparison costs more than a conversion spends is returned with its
// check "unchecked", saying why.
Result<Converted, qasm::diag::Diagnostic> convert_fe(const registry::Registry& registry,
                                                     const registry::FrontEnd& source,
                                                     const registry::FrontEnd& target, std::string_view bytes,
                                                     std::optional<std::string> profile, bool check);

}  // namespace kiv_zuverur::engine::formats
