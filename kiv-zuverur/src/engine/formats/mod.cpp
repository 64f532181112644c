#include "engine/formats/mod.hpp"

#include <algorithm>

#include "engine/formats/jeff.hpp"
#include "engine/formats/jeff_write.hpp"
#include "engine/formats/qir_write.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/rewrite/render.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats {

namespace {

// A module is written only when its own reader takes it: one larger than
// the reader's bound for files would be refused on its way back in.
std::optional<qasm::diag::Diagnostic> larger_than_read(Format format, std::size_t bytes, std::size_t most) {
  if (bytes <= most) return std::nullopt;
  return qasm::diag::Diagnostic("the " + std::string(format_name(format)) + " module written is " +
                                    std::to_string(bytes) + " bytes, larger than the " + std::to_string(most) +
                                    " (16 MiB) its reader takes",
                                "Q700");
}

// The most ops one op of a kind reads back as, over the formats and the
// angles: a phase by a multiple of π/4 is written as up to three of z, s and
// t, any other as one rz.
std::uint64_t most_read_back(qasm::Kind kind) {
  const qasm::GateRecord& record = qasm::gate_record(kind);
  // A two-qubit Pauli rotation reads back at most as cx, rz, cx between the
  // changes of basis on both qubits (h … h for X, sdg h … h s for Y).
  if (record.adds_angles && record.arity == 2 && record.controls == 0) {
    const std::uint64_t change = record.axes[0] == qasm::Axis::X ? 2 : record.axes[0] == qasm::Axis::Y ? 4 : 0;
    return 3 + 2 * change;
  }
  // Otherwise the QIR form is the longest: its P and U steps read back as
  // three ops each (z, s, t or rz; rz, ry, rz).
  std::uint64_t count = 0;
  for (const qasm::GateStep& step : record.qir_steps) {
    // A step QIR does not name is P or U, in the writer's own form.
    count += qasm::gate_record(step.kind).qir_name.empty() ? 3 : 1;
  }
  return count == 0 ? 1 : count;
}

}  // namespace

std::uint64_t read_back_ops(const qasm::Program& program) {
  std::uint64_t ops = 0;
  for (const qasm::Op& op : program.ops) ops += most_read_back(op.kind);
  return ops;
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
      if (auto over = larger_than_read(format, written->bytes.size(), jeff::kMostModuleBytes)) return std::move(*over);
      exported.bytes = std::move(written->bytes);
      exported.notes = std::move(written->notes);
      exported.info["version"] = "0." + std::to_string(jeff::kWrittenMinor) + "." + std::to_string(jeff::kWrittenPatch);
      break;
    }
    case Format::Qir: {
      auto written = qir::write(program, profile);
      if (!written) return std::move(written).error();
      if (auto over = larger_than_read(format, written->text.size(), qir::kMostModuleBytes)) return std::move(*over);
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
