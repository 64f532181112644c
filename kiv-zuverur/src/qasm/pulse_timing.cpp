// Frames and time: the physical qubits of a call, the frames of qubits,
// alignment, appending instructions and advancing frame clocks.
#include <algorithm>

#include "qasm/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {

diag::Result<std::vector<std::uint32_t>> Lower::physical(const std::vector<ast::Expr>& operands) const {
  std::vector<std::uint32_t> qubits;
  for (const ast::Expr& operand : operands) {
    const auto* name = std::get_if<ast::E::Ident>(&operand.kind);
    const std::optional<std::uint32_t> qubit = name ? is_physical(name->text) : std::nullopt;
    if (!qubit) return fail("Q460", operand.loc, "a pulse program acts on physical qubits ($0, $1, …)");
    if (std::find(qubits.begin(), qubits.end(), *qubit) != qubits.end()) {
      return fail("Q109", operand.loc, name->text + " is named twice");
    }
    qubits.push_back(*qubit);
  }
  return qubits;
}

std::vector<std::uint32_t> Lower::frames_of(const std::vector<std::uint32_t>& qubits) const {
  std::vector<std::uint32_t> frames;
  for (std::size_t f = 0; f < schedule_.frames.size(); ++f) {
    const std::uint32_t qubit = schedule_.ports[schedule_.frames[f].port].qubit;
    if (std::find(qubits.begin(), qubits.end(), qubit) != qubits.end()) frames.push_back(static_cast<std::uint32_t>(f));
  }
  return frames;
}

void Lower::align(const std::vector<std::uint32_t>& frames, std::uint32_t line, bool record) {
  if (frames.empty()) return;
  std::uint64_t t = 0;
  for (const std::uint32_t f : frames) t = std::max(t, clocks_[f].time);
  for (const std::uint32_t f : frames) clocks_[f].time = t;
  if (!record) return;
  for (const std::uint32_t f : frames) {
    // Past the instruction limit the frames still align; the barrier is
    // only not recorded.
    if (schedule_.instructions.size() >= kMostInstructions) break;
    Instruction barrier;
    barrier.op = Op::Barrier;
    barrier.frame = f;
    barrier.start = t;
    barrier.line = line;
    schedule_.instructions.push_back(barrier);
  }
}

std::uint64_t Lower::align_qubits(const std::vector<std::uint32_t>& qubits, std::uint32_t line, bool record) {
  const std::vector<std::uint32_t> frames = frames_of(qubits);
  std::uint64_t t = 0;
  for (const std::uint32_t f : frames) t = std::max(t, clocks_[f].time);
  for (const std::uint32_t q : qubits) {
    const auto it = qubit_clocks_.find(q);
    if (it != qubit_clocks_.end()) t = std::max(t, it->second);
  }
  for (const std::uint32_t f : frames) clocks_[f].time = t;
  align(frames, line, record);
  for (const std::uint32_t q : qubits) qubit_clocks_[q] = t;
  return t;
}

diag::Result<std::size_t> Lower::push(std::uint32_t frame, Instruction instruction, const ast::Loc& loc) {
  if (schedule_.instructions.size() >= kMostInstructions) {
    return fail("Q458", loc, "the schedule holds more than " + std::to_string(kMostInstructions) + " instructions");
  }
  instruction.frame = frame;
  instruction.start = clocks_[frame].time;
  instruction.line = static_cast<std::uint32_t>(loc.line);
  schedule_.instructions.push_back(instruction);
  return schedule_.instructions.size() - 1;
}

diag::Result<Unit> Lower::advance(std::uint32_t frame, std::uint64_t samples, const ast::Loc& loc) {
  const std::uint64_t now = clocks_[frame].time;
  const std::uint64_t later = now > UINT64_MAX - samples ? UINT64_MAX : now + samples;
  if (later > kMostSamplesPerFrame) {
    return fail("Q458", loc,
                "the schedule runs past " + std::to_string(kMostSamplesPerFrame) + " samples on " +
                    schedule_.frames[frame].name);
  }
  clocks_[frame].time = later;
  return Unit{};
}

diag::Result<std::optional<V>> Lower::exec(const std::vector<CStmt>& body, Locals&, bool,
                                           const std::vector<std::uint32_t>&) {
  if (body.empty()) return std::optional<V>{};
  // least form: running calibration statements on frames is not built yet;
  // a body that holds any is refused rather than read as doing nothing.
  return fail("Q455", body.front().loc,
              "running calibration statements (ports, frames, plays, delays, phase and frequency changes, captures) "
              "is not built yet, so this calibration was not read");
}

}  // namespace kiv_zuverur::qasm::pulse
