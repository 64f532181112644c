/*
 * Turns a pulse schedule and a device into the tables a simulation runs on, and returns an Error
 * at the first condition it refuses. The qubits in use are collected, sorted and made unique
 * first, because plays, parameters and matrix digits are all indexed by position in that list.
 * Size and parameters are checked before plays are translated. Plays are then sorted and tested
 * for clashes, and the digit table is filled before the diagonal, the jumps and the damping, which
 * read it through level(). Sweep later walks the sorted plays to tell which ones sound at a
 * sample.
 */
#include "zuverur_pulse/model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "text.hpp"

namespace kiv_zuverur::zuverur_pulse {

namespace {

using qasm::pulse::Op;
using qasm::pulse::PortKind;

// The rotating-wave model holds for tones within this distance of their qubit.
constexpr double kMostDetuningHz = 1e9;

std::string q(std::uint32_t qubit) { return std::to_string(qubit); }

const char* const kBackAction = ": a capture ends its qubit's schedule here, since the readout's back-action is not modelled";

std::string two_tones(double earlier, double later, std::uint32_t qubit, std::uint64_t start) {
  return "two frames at " + text::display(earlier) + " Hz and " + text::display(later) + " Hz drive qubit " +
         q(qubit) + " at once (from sample " + std::to_string(start) +
         "): the simulator takes one tone on a qubit at a time";
}

// Both lookups use at(), so a frame or port index out of range throws instead of coming back as an
// Error.
const qasm::pulse::Port& port_of(const qasm::pulse::Schedule& schedule, const qasm::pulse::Instruction& ins) {
  return schedule.ports.at(schedule.frames.at(ins.frame).port);
}

}  // namespace

// A Rabi rate of 5e7 Hz becomes about 0.314 radians per nanosecond.
double rate_of(double hz) { return (hz * kTwoPi) * 1e-9; }

std::size_t Model::stride(std::size_t j) const {
  std::size_t s = 1;
  for (std::size_t i = 0; i < j; ++i) s *= levels;
  return s;
}

Result<Model> model(const qasm::pulse::Schedule& schedule, const Device& device) {
  Model m;
  if (device.levels != 2 && device.levels != 3) {
    return Error{std::to_string(device.levels) + " levels; the simulator keeps 2 or 3"};
  }
  m.levels = device.levels;

  // A drive port brings in its qubit with any instruction, even a delay, but an acquire port only
  // with a capture. Qubits that merely have ports declared do not enlarge the space.
  for (const auto& ins : schedule.instructions) {
    const auto& port = port_of(schedule, ins);
    if (port.kind == PortKind::Drive || (port.kind == PortKind::Acquire && ins.op == Op::Capture)) {
      m.qubits.push_back(port.qubit);
    }
  }
  std::sort(m.qubits.begin(), m.qubits.end());
  m.qubits.erase(std::unique(m.qubits.begin(), m.qubits.end()), m.qubits.end());
  const std::size_t n = m.qubits.size();

  std::uint64_t dim = 1;
  for (std::size_t j = 0; j < n; ++j) {
    dim *= m.levels;  // at most 16 × 3 before the test below stops it
    if (dim > kMostDimension) {
      std::uint64_t space = 1;
      // The size in the message multiplies at most eight factors, so it cannot overflow: five
      // qubits at 2 levels report 32, but ten report 256.
      for (std::size_t i = 0; i < std::min<std::size_t>(n, 8); ++i) space *= m.levels;
      return Error{std::to_string(n) + " qubits at " + std::to_string(m.levels) + " levels is a space of " +
                   std::to_string(space) + "; the simulator holds at most " + std::to_string(kMostDimension)};
    }
  }
  m.dim = static_cast<std::size_t>(dim);

  // The pointers refer into the caller's device and are used only during this call; params[j]
  // belongs to m.qubits[j].
  std::vector<const Qubit*> params;
  for (std::uint32_t physical : m.qubits) {
    const auto found = device.qubits.find(physical);
    if (found == device.qubits.end()) return Error{"qubit " + q(physical) + " has no parameters in the device"};
    params.push_back(&found->second);
  }
  for (std::size_t j = 0; j < n; ++j) {
    const Qubit& p = *params[j];
    // The tests are written as negated conditions so that NaN fails them too. A Rabi frequency of
    // zero is accepted.
    if (!(p.frequency_hz > 0.0 && std::isfinite(p.frequency_hz)) || !(std::isfinite(p.rabi_hz) && p.rabi_hz >= 0.0) ||
        !std::isfinite(p.anharmonicity_hz)) {
      return Error{"qubit " + q(m.qubits[j]) +
                   ": its frequency is positive and its Rabi frequency and anharmonicity finite"};
    }
    for (const auto& [time, name] : {std::pair{p.t1_ns, "T1"}, std::pair{p.t2_ns, "T2"}}) {
      if (time && !(*time > 0.0 && std::isfinite(*time))) {
        return Error{"qubit " + q(m.qubits[j]) + ": " + name + " is a positive time"};
      }
    }
    // Equality passes: with T1 = 100 ns, a T2 of 200 ns is accepted and 200.5 ns is not. Beyond
    // the limit the dephasing rate derived below would be negative.
    if (p.t1_ns && p.t2_ns && *p.t2_ns > *p.t1_ns + *p.t1_ns) {
      return Error{"qubit " + q(m.qubits[j]) + ": T2 (" + text::display(*p.t2_ns) + " ns) is at most 2·T1 (" +
                   text::display(*p.t1_ns + *p.t1_ns) + " ns)"};
    }
  }

  // The binary search relies on m.qubits being sorted. An empty result means the qubit is not
  // simulated.
  const auto position = [&](std::uint32_t physical) -> std::optional<std::size_t> {
    const auto at = std::lower_bound(m.qubits.begin(), m.qubits.end(), physical);
    if (at == m.qubits.end() || *at != physical) return std::nullopt;
    return static_cast<std::size_t>(at - m.qubits.begin());
  };

  m.plays.assign(n, {});
  const double dt_s = schedule.dt_ns * 1e-9;
  for (std::size_t i = 0; i < schedule.instructions.size(); ++i) {
    const auto& ins = schedule.instructions[i];
    const auto& port = port_of(schedule, ins);
    const std::optional<std::size_t> j = position(port.qubit);
    if (!j) continue;
    if (ins.op == Op::Play && port.kind == PortKind::Drive) {
      const double qubit_hz = params[*j]->frequency_hz;
      const double delta = ins.frequency_hz - qubit_hz;
      if (!(std::fabs(delta) <= kMostDetuningHz)) {
        return Error{schedule.frames.at(ins.frame).name + " plays at " + text::display(ins.frequency_hz) + " Hz, " +
                     text::display(delta / 1000000) + " MHz from qubit " + q(port.qubit) + " at " +
                     text::display(qubit_hz) + " Hz: the rotating-wave model holds within 1000 MHz"};
      }
      // c counts the cycles the qubit's own frame has turned by the start sample, and only its
      // fraction matters. With a carrier of 0.25 and c = 10.5, p is -0.25, and subtracting its
      // floor wraps the offset to 0.75.
      const double c = static_cast<double>(ins.start) * (qubit_hz * dt_s);
      const double p = ins.carrier - (c - std::floor(c));
      Play play;
      play.start = ins.start;
      play.end = ins.start + schedule.waveforms.at(ins.waveform).samples.size();
      play.waveform = ins.waveform;
      play.phase = ins.phase;
      play.offset = p - std::floor(p);
      // A tone 10 MHz above its qubit with dt = 1 ns advances 0.01 cycles per sample, which is
      // about 0.0628 radians per nanosecond.
      play.advance = delta * dt_s;
      play.detuning = (delta * kTwoPi) * 1e-9;
      play.frequency = ins.frequency_hz;
      m.plays[*j].push_back(play);
    } else if (ins.op == Op::Capture && port.kind == PortKind::Acquire) {
      // Captures are compared in schedule order, so a second one on the same qubit is refused
      // whatever its start sample.
      for (const CaptureMark& earlier : m.captures) {
        if (earlier.qubit == port.qubit) {
          return Error{"a second capture of qubit " + q(port.qubit) + " (at sample " + std::to_string(ins.start) +
                       ", after one at " + std::to_string(earlier.start) + ")" + kBackAction};
        }
      }
      m.captures.push_back(CaptureMark{i, port.qubit, ins.start});
    }
  }

  for (std::size_t j = 0; j < n; ++j) {
    auto& plays = m.plays[j];
    // Sweep stops at the first play that has not started, so starts must ascend. Stability keeps
    // equal plays in schedule order.
    std::stable_sort(plays.begin(), plays.end(), [](const Play& a, const Play& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    // The comparison is strict: a play may begin at the very sample where the previous one ends,
    // even on another frequency.
    for (std::size_t i = 1; i < plays.size(); ++i) {
      if (plays[i].start < plays[i - 1].end && !(plays[i].frequency == plays[i - 1].frequency)) {
        return Error{two_tones(plays[i - 1].frequency, plays[i].frequency, m.qubits[j], plays[i].start)};
      }
    }
    // Neighbours alone miss a long play that outlasts a shorter one after it, so this pass
    // remembers the furthest end so far and its frequency. With plays over 0–4 and 1–3 on one
    // tone, another tone from 3 clears its neighbour but still meets latest = 4.
    if (!plays.empty()) {
      std::uint64_t latest = plays[0].end;
      double kept = plays[0].frequency;
      for (std::size_t i = 1; i < plays.size(); ++i) {
        if (plays[i].start < latest && !(plays[i].frequency == kept)) {
          return Error{two_tones(kept, plays[i].frequency, m.qubits[j], plays[i].start)};
        }
        if (plays[i].end > latest) {
          latest = plays[i].end;
          kept = plays[i].frequency;
        }
      }
    }
    for (const CaptureMark& capture : m.captures) {
      if (capture.qubit != m.qubits[j]) continue;
      for (const Play& play : plays) {
        // A play may end exactly where the capture starts.
        if (play.end > capture.start) {
          return Error{"a play on qubit " + q(m.qubits[j]) + " that ends at sample " + std::to_string(play.end) +
                       ", after its capture at " + std::to_string(capture.start) + kBackAction};
        }
      }
    }
  }

  m.digits.assign(m.dim * n, 0);
  // The state index is read as a number in base levels with qubit 0 as the lowest digit: at 3
  // levels, state 5 = 2 + 1 × 3 has qubit 0 at level 2 and qubit 1 at level 1.
  for (std::size_t k = 0; k < m.dim; ++k) {
    std::size_t rest = k;
    for (std::size_t j = 0; j < n; ++j) {
      m.digits[k * n + j] = static_cast<std::uint32_t>(rest % m.levels);
      rest /= m.levels;
    }
  }
  for (const Qubit* p : params) m.rabi.push_back(rate_of(p->rabi_hz));

  m.diagonal.assign(m.dim, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const double alpha = rate_of(params[j]->anharmonicity_hz);
    if (m.levels == 3 && alpha != 0.0) {
      for (std::size_t k = 0; k < m.dim; ++k) {
        const double level = m.level(k, j);
        // The factor level × (level − 1) / 2 is 0 for levels 0 and 1 and 1 for level 2, so
        // anharmonicity shifts only level 2 and is skipped in two-level models.
        m.diagonal[k] = ((level + (-1.0)) * ((alpha * 0.5) * level)) + m.diagonal[k];
      }
      m.static_norm += std::fabs(alpha);
    }
  }

  const double top = static_cast<double>(m.levels - 1);
  for (const Coupling& c : device.couplings) {
    // This runs before the positions are looked up, so an infinite strength is refused even
    // between qubits that are not simulated.
    if (!std::isfinite(c.strength_hz)) {
      return Error{"the coupling of " + q(c.lower) + " and " + q(c.higher) + " is a finite rate"};
    }
    const std::optional<std::size_t> a = position(c.lower);
    const std::optional<std::size_t> b = position(c.higher);
    if (a && c.lower == c.higher) return Error{"a coupling of qubit " + q(c.lower) + " with itself"};
    if (!a || !b) continue;
    const double zeta = rate_of(c.strength_hz);
    for (std::size_t k = 0; k < m.dim; ++k) {
      // The shift is zeta times the product of both levels, so at 3 levels it peaks at 4 × zeta,
      // which is what static_norm adds. Repeated couplings of a pair add up.
      m.diagonal[k] = static_cast<double>(m.level(k, *a) * m.level(k, *b)) * zeta + m.diagonal[k];
    }
    m.static_norm += ((std::fabs(zeta) * top) * top);
  }

  m.damping.assign(m.dim * m.dim, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const Qubit& p = *params[j];
    const double gamma1 = p.t1_ns ? 1.0 / *p.t1_ns : 0.0;
    double gamma_phi = 0.0;
    if (p.t2_ns) {
      const double h = p.t1_ns ? 0.5 / *p.t1_ns : 0.0;
      // Relaxation already accounts for 1/(2·T1) of the 1/T2 rate; the rest, doubled, is pure
      // dephasing. T2 = 50 ns without T1 gives 0.04 per ns. At T2 = 2·T1 the rest is zero, and a
      // rounding residue below zero is dropped.
      const double r = 1.0 / *p.t2_ns - h;
      if (r > 0.0) gamma_phi = r + r;
    }
    if (gamma1 > 0.0) {
      std::vector<Entry> jump;
      const std::size_t s = m.stride(j);
      for (std::size_t k = 0; k < m.dim; ++k) {
        const std::uint32_t level = m.level(k, j);
        // Each entry takes state k to the state with qubit j one level lower, which is one stride
        // down. The squared value grows with the level, so level 2 decays twice as fast as level
        // 1.
        if (level > 0) jump.push_back(Entry{k - s, k, std::sqrt(level * gamma1)});
      }
      m.jumps.push_back(std::move(jump));
      m.decay_norm += gamma1 * top;
    }
    for (std::size_t r = 0; r < m.dim; ++r) {
      for (std::size_t c = 0; c < m.dim; ++c) {
        const double mr = m.level(r, j);
        const double mc = m.level(c, j);
        const double d = mr - mc;
        double& at = m.damping[r * m.dim + c];
        // Relaxation damps by the sum of the two levels and dephasing by the square of their
        // difference, so dephasing leaves the diagonal alone. Contributions of all qubits
        // accumulate in the same element.
        at = (((mr + mc) * (gamma1 * (-0.5))) - (((gamma_phi * 0.5) * d) * d)) + at;
      }
    }
    m.decay_norm += ((gamma_phi * top) * top);
  }
  return m;
}

// Ended plays are dropped before new ones are added, and next_ never moves back, so going to an
// earlier sample would miss plays. A play that began and ended between two visits is passed over
// without being listed.
void Sweep::at(const Model& model, std::uint64_t sample) {
  for (std::size_t j = 0; j < sounding_.size(); ++j) {
    const auto& plays = model.plays[j];
    auto& sounding = sounding_[j];
    std::erase_if(sounding, [&](std::size_t i) { return plays[i].end <= sample; });
    while (next_[j] < plays.size() && plays[next_[j]].start <= sample) {
      if (sample < plays[next_[j]].end) sounding.push_back(next_[j]);
      ++next_[j];
    }
  }
}

}  // namespace kiv_zuverur::zuverur_pulse
