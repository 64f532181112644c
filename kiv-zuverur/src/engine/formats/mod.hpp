// The interchange formats a program is read from and written to (OpenQASM 3,
// QIR as LLVM text, jeff), and the two records that carry a program through
// a front end.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/format_names.hpp"
#include "engine/formats/qir.hpp"
#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::registry {
class Registry;
class FrontEnd;
}

namespace kiv_zuverur::engine::formats {

// A program read through a front end: its OpenQASM 3 text, what the reader
// noted without refusing, and an object describing the source.
struct Imported {
  std::string qasm;
  std::vector<qasm::diag::Diagnostic> notes;
  nlohmann::ordered_json info;
};

// A program written through a front end: its bytes (UTF-8 text for OpenQASM
// and QIR), what the writer noted, and an object with its form.
struct Exported {
  std::string bytes;
  std::vector<qasm::diag::Diagnostic> notes;
  nlohmann::ordered_json info;
};

// Writes a program in one format, under a QIR profile where one is given.
// A gate held whole with extra controls is written in standard gates first.
// OpenQASM is refused (Q720) for a program with steps, jeff for a profile,
// and a QIR or jeff module larger than its own reader takes (Q700, 16 MiB);
// the writers' own refusals pass through. `info` holds "format", then
// "version" and "profile" where the format has them; the QIR profile is the
// one the written text declares.
Result<Exported, qasm::diag::Diagnostic> write(Format format, const qasm::Program& program,
                                               std::optional<qir::Profile> profile);

// The most ops `program`, read in standard gates, reads back as once written
// in any format and read again: each gate as the writers lower it (a controlled Hadamard is eleven
// QIR calls, a controlled U up to seventeen) and as the readers make it
// portable (ryy, eleven gates).
std::uint64_t read_back_ops(const qasm::Program& program);

// Reads bytes through a front end and makes sure the OpenQASM text it gives
// reads; a text that does not is refused with the reader's code, naming the
// front end.
Result<Imported, qasm::diag::Diagnostic> read_fe(const registry::FrontEnd& front_end,
                                                 std::span<const std::uint8_t> bytes);
// The check `read_fe` makes, on what `front_end` read some other way.
Result<Imported, qasm::diag::Diagnostic> reads_as_openqasm(const registry::FrontEnd& front_end,
                                                           Result<Imported, qasm::diag::Diagnostic> imported);

// The front ends' names in the order given, joined by ", ".
std::string names(std::span<const registry::FrontEnd* const> front_ends);

// Each diagnostic's JSON form, in order.
nlohmann::ordered_json notes_json(std::span<const qasm::diag::Diagnostic> notes);

// The conversion request: an object with "to", "program" (text) or
// "program_base64" (bytes, for jeff), "from", "profile" and "check", read
// and carried out with the registry's front ends (see `convert`). The record
// stamped "kiv.zuverur.convert/1", or a refusal: tagged J003 for the request,
// J064 when a text front end writes bytes that are not UTF-8, and the
// conversion's own diagnostics in their text form (a written program that
// reads back as a different one among them, Q720). A `stop` seen set between
// its readings and writings, or while the written program is checked, ends
// the conversion with "cancelled".
Result<nlohmann::ordered_json> convert_json_in(const registry::Registry& registry,
                                               const nlohmann::ordered_json& request,
                                               const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::formats
