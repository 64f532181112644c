// Gate calls and measurements played through their calibrations: the
// matching defcal, its body run on the frames it names, a measurement's bit
// attached to its capture, and the call recorded.
#include <algorithm>
#include <cmath>

#include "qasm/pulse/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace gate_calls {

// A called parameter matches a calibration's fixed one within this share of
// its size (or of 1 for a small one).
constexpr double kSameParameterShare = 1e-12;

// The slack grows with the called value but never drops below that of 1. A fixed 0 still matches a
// call of 1e-13, and near pi / 2 the values may differ by about 1.57e-12.
bool same_value(double fixed, double called) {
  return std::fabs(called - fixed) <= std::max(std::fabs(called), 1.0) * kSameParameterShare;
}

// Whether the defcal's fixed parameters equal the call's values; with
// `all_fixed`, named parameters do not match at all.
bool matches(const Defcal& d, const std::vector<double>& params, bool all_fixed) {
  // The loop indexes the calibration by the call's count, so the caller must compare both sizes
  // first, as call_gate does just before it calls this.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (!d.params[i].fixed) {
      if (all_fixed) return false;
      continue;
    }
    if (!same_value(*d.params[i].fixed, params[i])) return false;
  }
  return true;
}

std::string qubit_list(const std::vector<std::uint32_t>& qubits) {
  std::string out;
  for (std::size_t i = 0; i < qubits.size(); ++i) out += (i ? ", $" : "$") + std::to_string(qubits[i]);
  return out;
}

}  // namespace gate_calls

diag::Result<Unit> Lower::call_gate(const std::string& name, const std::vector<std::uint32_t>& qubits,
                                    const std::vector<double>& params, std::optional<std::size_t> bit,
                                    const ast::Loc& loc) {
  namespace G = gate_calls;
  if (schedule_.calls.size() >= kMostCalls) {
    return fail("Q458", loc, "more than " + std::to_string(kMostCalls) + " gate calls");
  }
  const Defcal* chosen = nullptr;
  // The first pass takes only calibrations whose parameters are all fixed, the second takes named
  // ones too, so `rz(pi / 2)` beats an earlier `rz(angle theta)`. Within a pass the first declared
  // match wins.
  for (const bool all_fixed : {true, false}) {
    for (const Defcal& d : defcals_) {
      if (d.name == name && d.qubits == qubits && d.params.size() == params.size() && G::matches(d, params, all_fixed)) {
        chosen = &d;
        break;
      }
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) {
    const std::string written = G::qubit_list(qubits);
    std::string calibrated;
    for (const Defcal& d : defcals_) {
      if (d.name != name) continue;
      // The first entry opens the sentence and later ones only add a separator, as in "; rx is
      // calibrated on $0; $0, $1".
      calibrated += (calibrated.empty() ? "; " + name + " is calibrated on " : "; ") + G::qubit_list(d.qubits);
    }
    return fail("Q459", loc,
                "no `defcal` calibrates " + name + " on " + written + " with " + std::to_string(params.size()) +
                    " parameter" + (params.size() == 1 ? "" : "s") +
                    ": a pulse run plays each gate's calibration, so add `defcal " + name + " " + written +
                    " { … }` before the call" + calibrated);
  }

  Locals locals;
  // Only named parameters become locals of the body; a fixed one has already done its work in the
  // match.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (!chosen->params[i].fixed) locals.push_back(Named{chosen->params[i].name, V::number(params[i])});
  }
  std::vector<std::uint32_t> frames;
  for (const std::string& frame_name : chosen->frame_names) {
    // The search stops at the latest global of that name even when it is not a frame, and such a
    // name then adds nothing to the list.
    for (auto it = globals_.rbegin(); it != globals_.rend(); ++it) {
      if (it->name != frame_name) continue;
      if (it->value.is(V::Kind::Frame)) frames.push_back(static_cast<std::uint32_t>(*it->value.index));
      break;
    }
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());

  // The call starts at the latest clock among its frames and qubits, and a qubit without a clock
  // counts as 0. With $0 at 2 and $1 still at 0, a `cx $0, $1` starts at 2.
  std::uint64_t start = 0;
  for (const std::uint32_t f : frames) start = std::max(start, clocks_[f].time);
  for (const std::uint32_t q : qubits) {
    if (const auto it = qubit_clocks_.find(q); it != qubit_clocks_.end()) start = std::max(start, it->second);
  }
  // Lagging frames are moved up before the body runs, otherwise their first instructions would be
  // placed before the call's start.
  for (const std::uint32_t f : frames) clocks_[f].time = start;

  // Marks where this call's instructions begin, so the capture search below does not pick up one
  // from an earlier call.
  const std::size_t before = schedule_.instructions.size();
  // The body may add defcals' records but never defcals, so `chosen` stays.
  KIV_TRY(const std::optional<V> returned, exec(chosen->body, locals, false, frames));

  // What the body returns or captures is checked only when a target bit waits for it.
  if (bit) {
    std::size_t capture = 0;
    if (returned) {
      if (!returned->is(V::Kind::Bit)) {
        return fail("Q461", loc,
                    "the calibration of " + name + " returns " + std::string(phrase(returned->kind)) +
                        ", not a captured bit");
      }
      // A returned bit holds the index of its capture instruction; one that was declared but never
      // written holds none.
      if (!returned->index) return fail("Q461", loc, "the calibration of " + name + " returns a bit no capture wrote");
      capture = *returned->index;
    } else {
      std::size_t count = 0;
      for (std::size_t i = before; i < schedule_.instructions.size(); ++i) {
        if (schedule_.instructions[i].op != Op::Capture) continue;
        ++count;
        capture = i;
      }
      // With nothing returned, only a single capture leaves no doubt about which one gets the bit,
      // so none or several are refused.
      if (count != 1) {
        return fail("Q461", loc,
                    "the calibration of " + name + " makes " + std::to_string(count) +
                        " captures and returns none: end it with `return capture_v2(a0, …);`");
      }
    }
    schedule_.instructions[capture].bit = static_cast<std::uint32_t>(*bit);
  }

  // The end is the latest frame clock after the body, or the start itself when there are no
  // frames. Each named qubit takes it, even one whose own frames finished earlier.
  std::uint64_t end = start;
  for (const std::uint32_t f : frames) end = std::max(end, clocks_[f].time);
  for (const std::uint32_t q : qubits) qubit_clocks_[q] = end;
  schedule_.calls.push_back(Call{name, qubits, params, start, end, static_cast<std::uint32_t>(loc.line)});
  return Unit{};
}

}  // namespace kiv_zuverur::qasm::pulse
