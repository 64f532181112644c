#include "engine/formats/mod.hpp"

#include <algorithm>

#include "engine/formats/jeff_write.hpp"
#include "engine/formats/qir_write.hpp"
#include "engine/registry/mod.hpp"
#include "engine/rewrite/render.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats {

namespace {

// The length of a white-space character (Unicode's White_Space property)
// starting at `i`, or 0 when none starts there.
std::size_t space_at(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (left >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (left >= 3 && c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
  if (left >= 3 && c == 0xE2 && b(1) == 0x80 &&
      (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))  // U+2000..200A, 2028, 2029, 202F
    return 3;
  if (left >= 3 && c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (left >= 3 && c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

}  // namespace

std::optional<Format> parse_format(std::string_view name) {
  std::size_t begin = 0;
  std::size_t end = name.size();
  while (begin < end) {
    const std::size_t len = space_at(name, begin);
    if (len == 0) break;
    begin += len;
  }
  for (bool trimmed = true; trimmed && end > begin;) {
    trimmed = false;
    for (std::size_t len = 1; len <= 3 && len <= end - begin; ++len) {
      if (space_at(name, end - len) == len) {
        end -= len;
        trimmed = true;
        break;
      }
    }
  }
  std::string lowered(name.substr(begin, end - begin));
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view q : {"qasm", "qasm2", "qasm3", "openqasm", "openqasm2", "openqasm3"}) {
    if (lowered == q) return Format::Qasm;
  }
  if (lowered == "qir" || lowered == "ll") return Format::Qir;
  if (lowered == "jeff") return Format::Jeff;
  return std::nullopt;
}

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Qasm: return "qasm";
    case Format::Qir: return "qir";
    case Format::Jeff: return "jeff";
  }
  return "qasm";
}

Result<Exported, qasm::diag::Diagnostic> write(Format format, const qasm::Program& program,
                                               std::optional<qir::Profile> profile) {
  const bool whole =
      std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); });
  if (whole) {
    auto lowered = program.lowered_lines();
    if (!lowered) return std::move(lowered).error();
    return write(format, lowered->first, profile);
  }
  Exported exported;
  exported.info["format"] = std::string(format_name(format));
  switch (format) {
    case Format::Jeff: {
      if (profile) return qasm::diag::Diagnostic("a profile is QIR's; jeff takes none", "Q720");
      auto written = jeff::write(program);
      if (!written) return std::move(written).error();
      exported.bytes = std::move(written->bytes);
      exported.notes = std::move(written->notes);
      exported.info["version"] = "0." + std::to_string(jeff::kWrittenMinor) + "." + std::to_string(jeff::kWrittenPatch);
      break;
    }
    case Format::Qir: {
      auto written = qir::write(program, profile);
      if (!written) return std::move(written).error();
      exported.bytes = std::move(written->text);
      exported.notes = std::move(written->notes);
      exported.info["version"] = "2.0";
      // The profile the module itself declares, whatever was asked.
      const bool adaptive = exported.bytes.find(R"("qir_profiles"="adaptive_profile")") != std::string::npos;
      exported.info["profile"] = adaptive ? "adaptive" : "base";
      break;
    }
    case Format::Qasm: {
      if (program.steps) {
        return qasm::diag::Diagnostic(
            "a program that branches is written as OpenQASM from its own text, not from its steps", "Q720");
      }
      exported.bytes = rewrite::render(program.ops, program.qubit_count, program.pairs, program.bit_count);
      break;
    }
  }
  return exported;
}

Result<Imported, qasm::diag::Diagnostic> read_fe(const registry::FrontEnd& front_end,
                                                 std::span<const std::uint8_t> bytes) {
  return reads_as_openqasm(front_end, front_end.read(bytes));
}

Result<Imported, qasm::diag::Diagnostic> reads_as_openqasm(const registry::FrontEnd& front_end,
                                                           Result<Imported, qasm::diag::Diagnostic> imported) {
  if (!imported) return imported;
  auto reading = qasm::read_with(imported->qasm, {});
  if (!reading) {
    return qasm::diag::Diagnostic("the program read from " + front_end.name() +
                                      " does not read as OpenQASM: " + reading.error().message(),
                                  reading.error().code());
  }
  return imported;
}

std::string names(std::span<const registry::FrontEnd* const> front_ends) {
  std::string out;
  for (const registry::FrontEnd* front_end : front_ends) {
    if (!out.empty()) out += ", ";
    out += front_end->name();
  }
  return out;
}

nlohmann::ordered_json notes_json(std::span<const qasm::diag::Diagnostic> notes) {
  auto out = nlohmann::ordered_json::array();
  for (const qasm::diag::Diagnostic& note : notes) out.push_back(note.to_json());
  return out;
}

}  // namespace kiv_zuverur::engine::formats
