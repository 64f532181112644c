// Converting a program between formats: the request read member by member,
// the source detected when it is not named, the program read through the
// source's front end and written through the target's, and the written
// program read back and compared with the one read. The request's entry,
// `convert_json_in`, is declared with the formats in `mod.hpp`.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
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

// A conversion request read, its program not yet: the program's bytes, the
// front ends it is read from and written through, the profile and whether
// the written program is read back and compared.
struct Request {
  std::string bytes;
  const registry::FrontEnd* source = nullptr;
  const registry::FrontEnd* target = nullptr;
  std::optional<std::string> profile;
  bool check = true;
};

// The request's members read in the order `convert_json_in` reads them, with
// its refusals: the source detected when "from" names none.
Result<Request> read_request(const registry::Registry& registry, const json::Json& request);

// Converts as a request read asks, answering as `convert_json_in` does: what
// it converts no longer depends on the request's text.
Result<json::Json> convert_read(const registry::Registry& registry, Request read,
                                const std::atomic<bool>* stop = nullptr);

// What one step of a program (a gate as many times as it reads back as, a
// measurement) costs a conversion, in the units of `held_work`: read to be
// priced, read from its source, read again as OpenQASM, written, and read
// back twice, up to 8 µs in all; what
// a byte of a QIR source costs to read; and what a jeff module read back
// costs for each measurement and each bit of the program (every measurement
// is stored into the one bit register, which its reader copies).
inline constexpr std::uint64_t kConversionStepWork = 8'000;
inline constexpr std::uint64_t kQirByteWork = 100;
inline constexpr std::uint64_t kJeffBitWork = 150;

// What converting as `request` asks costs at most, in the units of
// `held_work`: every step of its program read, written and read back (a gate
// as many times as the ops it reads back as, `read_back_ops`), a QIR
// source's bytes read, and with the check the jeff module's bits read back
// and `held_work` at the program's `read_back_ops`. The program is read to
// be priced, an OpenQASM text held to `most_steps` steps (and ten units of
// reading work a step): none when it takes more, when the source is jeff
// (its loops unroll as it is read, so its bytes do not bound its work), or
// when a front end was registered from outside (whose work is not known
// here). A program that does not read costs nothing more than its reading:
// its failure is answered from there.
std::optional<std::uint64_t> request_work(const registry::Registry& registry, const Request& request,
                                          std::uint64_t most_steps);

// The front end the value of the request's member `member` ("from" or
// "to") names; none when it is null; a refusal [J003] for a name no front
// end has or a value that is no text.
Result<const registry::FrontEnd*> format_field(const registry::Registry& registry, const json::Json& value,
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
// check "unchecked", saying why. A `stop` seen set between its readings and
// writings, or during the check, refuses the conversion with "cancelled".
Result<Converted, qasm::diag::Diagnostic> convert_fe(const registry::Registry& registry,
                                                     const registry::FrontEnd& source, const registry::FrontEnd& target,
                                                     std::string_view bytes, std::optional<std::string> profile,
                                                     bool check, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::formats
