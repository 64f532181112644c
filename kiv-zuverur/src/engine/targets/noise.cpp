/*
 * Turns a placed native program and a target's calibration figures into the operations and noise
 * channels of a simulation. derive() runs one Deriver, which numbers the touched qubits densely,
 * starts each gate as soon as its qubits are free, and closes with the wait until the last gate
 * ends. Channel group g holds what acts just before operation g, so a gate's idling goes into its
 * own group and its error and relaxation into the next. The per-qubit finish times tie the gates
 * together, so they must be handled in program order. Notes and summary are written last, from
 * tallies gathered on the way.
 */
#include "engine/targets/noise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/repro.hpp"
#include "result.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::engine::targets::noise {

namespace {

namespace nat = zuverur_toolchain::native;
using linalg::C;

constexpr std::string_view kModelSentence =
    "a model of the device from its calibration snapshot: each gate's reported error as depolarising noise beside the "
    "amplitude damping and dephasing its T1, T2 and duration give, idling relaxed the same way, and each qubit's "
    "readout by its assignment errors; Markovian and gate-local, so crosstalk, leakage, coherent over-rotation and "
    "drift are not modelled";

// gpi2's two amplitudes differ in their last bit: the rounded 1/√2 on the
// diagonal, the one below it off the diagonal.
constexpr double kGpi2Diagonal = 0.7071067811865476;
constexpr double kGpi2OffDiagonal = 0.7071067811865475;

// The angle is m / 2^k of a full turn: m = 1 with k = 2 is a quarter turn, about 1.5708. The
// division is by a power of two, so it adds no rounding of its own in the normal range.
double radians_of(nat::Dyadic a) {
  return (static_cast<double>(a.m) * 6.283185307179586) / std::ldexp(1.0, a.k);
}

// e^{iθ} as a complex number from the pair (sin θ, cos θ).
C unit_of(std::pair<double, double> sc) { return C{sc.second, sc.first}; }

// diag(e^{−iθ/2}, e^{iθ/2}): the Z rotation's two phases.
std::array<C, 2> z_phases_of(double theta) {
  return {unit_of(repro::trig::sin_cos(theta * (-0.5))), unit_of(repro::trig::sin_cos(theta * 0.5))};
}

// The off-diagonal entries are zero, so the rotation changes phases only and moves no population
// between 0 and 1.
gates::Gate rz_dense(std::uint32_t q, double theta) {
  const auto [minus, plus] = z_phases_of(theta);
  return gates::one(q, gates::M2{minus, C{}, C{}, plus});
}


// The dense matrix of a native gate on simulated qubits `at` (one or two).
gates::Gate dense_of(const nat::NativeGate& gate, std::span<const std::uint32_t> at) {
  // Matrices are row-major, with the two-qubit ones 4 by 4 over at[0] and at[1]. Each branch
  // yields one operation, which keeps operation numbers equal to gate numbers in the schedule.
  return std::visit(
      [&](const auto& g) -> gates::Gate {
        using G = std::decay_t<decltype(g)>;
        const C one{1.0, 0.0};
        const C zero{};
        if constexpr (std::is_same_v<G, nat::Rz>) {
          return rz_dense(at[0], radians_of(g.theta));
        } else if constexpr (std::is_same_v<G, nat::Sx>) {
          // The square root of X with entries (1 ± i)/2. Its square is exactly X with no phase
          // left over: p·p + m·m = 0.5i − 0.5i = 0 and 2·p·m = 1.
          const C p{0.5, 0.5};
          const C m{0.5, -0.5};
          return gates::one(at[0], gates::M2{p, m, m, p});
        } else if constexpr (std::is_same_v<G, nat::X>) {
          return gates::one(at[0], gates::M2{zero, one, one, zero});
        } else if constexpr (std::is_same_v<G, nat::Prx>) {
          // An X rotation by theta about an axis turned by phi in the equator: the plain rotation
          // is built first, and phased() then turns the axis.
          const auto [s, c] = repro::trig::sin_cos(radians_of(g.theta) * 0.5);
          const std::array<C, 4> rx = {C{c, 0.0}, C{0.0, -s}, C{0.0, -s}, C{c, 0.0}};
          return phased(at[0], rx, radians_of(g.phi));
        } else if constexpr (std::is_same_v<G, nat::Cz>) {
          gates::Gate cz{{at[0], at[1]}, std::vector<C>(16)};
          // A step of 5 walks the diagonal of a 4 by 4 matrix: 0, 5, 10, and then 15, which takes
          // the sign.
          for (std::size_t i = 0; i < 3; ++i) cz.matrix[i * 5] = one;
          cz.matrix[15] = C{-1.0, 0.0};
          return cz;
        } else if constexpr (std::is_same_v<G, nat::Gpi>) {
          const std::array<C, 4> x = {zero, one, one, zero};
          return phased(at[0], x, radians_of(g.phi));
        } else if constexpr (std::is_same_v<G, nat::Gpi2>) {
          const C h{kGpi2Diagonal, 0.0};
          const C off{0.0, -kGpi2OffDiagonal};
          const std::array<C, 4> half = {h, off, off, h};
          return phased(at[0], half, radians_of(g.phi));
        } else if constexpr (std::is_same_v<G, nat::Zz>) {
          const auto [minus, plus] = z_phases_of(radians_of(g.theta));
          gates::Gate zz{{at[0], at[1]}, std::vector<C>(16)};
          // The sign follows parity: 00 and 11, entries 0 and 15, get e^{−iθ/2}, while 01 and 10
          // get e^{iθ/2}.
          zz.matrix[0] = minus;
          zz.matrix[5] = plus;
          zz.matrix[10] = plus;
          zz.matrix[15] = minus;
          return zz;
        } else if constexpr (std::is_same_v<G, nat::Xx>) {
          const auto [s, c] = repro::trig::sin_cos(radians_of(g.theta) * 0.5);
          gates::Gate xx{{at[0], at[1]}, std::vector<C>(16)};
          for (std::size_t i = 0; i < 4; ++i) {
            xx.matrix[i * 5] = C{c, 0.0};
            // Walks the other diagonal, entries 3, 6, 9 and 12, which flips both qubits at once
            // with amplitude −i·sin(θ/2).
            xx.matrix[i * 4 + (3 - i)] = C{0.0, -s};
          }
          return xx;
        } else {
          // A gate type added to the variant without a branch here stops the build instead of
          // being treated as a move.
          static_assert(std::is_same_v<G, nat::Move>);
          // The move is simulated as a full swap: entries 6 and 9 exchange 01 and 10, while 00 and
          // 11 stay put without a phase.
          gates::Gate swap{{at[0], at[1]}, std::vector<C>(16)};
          swap.matrix[0] = one;
          swap.matrix[6] = one;
          swap.matrix[9] = one;
          swap.matrix[15] = one;
          return swap;
        }
      },
      gate);
}

// What a qubit's T1 and T2 do to it over one stretch of time.
struct Relaxation {
  double gamma = 0.0;     // amplitude-damping probability
  double dephase = 0.0;   // phase-flip probability
  double fidelity = 1.0;  // process fidelity of the two together
};

// One derivation's working state.
class Deriver {
 public:
  // Holds references to the target and the program, so both must outlive it; the entries are
  // copied into the costing.
  Deriver(const Target& target, std::span<const layout::NativeEntry> entries, const nat::NativeProgram& program)
      : target_(target), program_(program) {
    costing_.entries.assign(entries.begin(), entries.end());
  }

  // Can be called once, since it moves the result out. The qubits must be gathered first, because
  // position() searches that list and the finish times are sized by it.
  DeviceNoise run() {
    gather_qubits();
    free_.assign(out_.qubits.size(), 0.0);
    const std::size_t gate_count = program_.gates.size();
    // One group more than there are gates, made before scheduling, because gate g writes to groups
    // g and g + 1 and holds a reference into the list meanwhile.
    out_.channels.resize(gate_count + 1);

    for (std::size_t g = 0; g < gate_count; ++g) schedule(g);
    close();
    for (const nat::Owed& owed : program_.owed) {
      // Z rotations still owed at the end are applied as exact operations after the final wait;
      // they take no time and bring no noise.
      out_.ops.push_back(rz_dense(position(owed.place), radians_of(owed.theta)));
    }
    // The owed rotations lengthened the operation list, so empty groups are added to keep one more
    // group than operations: 3 gates and 2 rotations go from 4 groups to 6.
    out_.channels.resize(out_.ops.size() + 1);
    for (const auto& group : out_.channels) out_.channel_count += group.size();

    readout_and_map();
    write_notes();
    write_summary();
    return std::move(out_);
  }

 private:
  // The place in this sorted list without repeats is the simulated index: physical qubits 7, 3, 3,
  // 5 become [3, 5, 7], and qubit 5 is simulated as 1.
  void gather_qubits() {
    std::vector<std::uint16_t>& qubits = out_.qubits;
    qubits.insert(qubits.end(), program_.final_layout.begin(), program_.final_layout.end());
    qubits.insert(qubits.end(), program_.layout.begin(), program_.layout.end());
    for (const nat::NativeGate& gate : program_.gates) {
      const layout::GateOn on = layout::gate_on(gate);
      for (std::uint16_t q : on.qubits()) qubits.push_back(q);
    }
    std::sort(qubits.begin(), qubits.end());
    qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    // Called for its range check alone; when the largest index lies within the target, the smaller
    // ones do too.
    if (!qubits.empty()) record(qubits.back());
  }

  std::uint32_t position(std::uint16_t physical) const {
    const auto at = std::lower_bound(out_.qubits.begin(), out_.qubits.end(), physical);
    if (at == out_.qubits.end() || *at != physical) internal_fault("every touched qubit is simulated");
    return static_cast<std::uint32_t>(at - out_.qubits.begin());
  }

  const Qubit& record(std::uint16_t physical) const {
    if (physical >= target_.qubits.size()) {
      internal_fault("a placed qubit lies beyond the target's qubit list");
    }
    return target_.qubits[physical];
  }

  // The relaxation of a physical qubit over t > 0 ns; a T2 past 2·T1 is
  // taken as 2·T1 and the qubit remembered for the note.
  Relaxation relax(std::uint16_t physical, double t) {
    const Qubit& q = record(physical);
    std::optional<double> t1_ns;
    std::optional<double> t2_ns;
    // Microseconds become nanoseconds. A lifetime of 0 is treated as not reported, which also
    // avoids dividing by it.
    if (q.t1_us && *q.t1_us > 0.0) t1_ns = *q.t1_us * 1000.0;
    if (q.t2_us && *q.t2_us > 0.0) t2_ns = *q.t2_us * 1000.0;
    if (t1_ns && t2_ns && *t2_ns > *t1_ns + *t1_ns) {
      t2_ns = *t1_ns + *t1_ns;
      if (std::find(cut_.begin(), cut_.end(), physical) == cut_.end()) cut_.push_back(physical);
    }
    Relaxation r;
    if (t1_ns) r.gamma = 1.0 - repro::exp((-t) / *t1_ns);
    double rate = 0.0;
    if (t1_ns && t2_ns) {
      // T2 already includes the part T1 causes, so only the remainder is pure dephasing. With T1 =
      // 100 µs and T2 = 80 µs the rate is 1/80000 − 1/200000 = 7.5e-6 per ns. The lower bound of 0
      // catches rounding when T2 equals 2·T1.
      rate = std::max(0.0, 1.0 / *t2_ns - 1.0 / (2.0 * *t1_ns));
    } else if (t2_ns) {
      rate = 1.0 / *t2_ns;
    }
    r.dephase = (1.0 - repro::exp((-t) * rate)) * 0.5;
    const double s = std::sqrt(1.0 - r.gamma);
    const double p = r.dephase;
    // The sum of squared traces of the Kraus operators over 4. With s = √(1 − γ), the undamped
    // operator has trace 1 + s, or 1 − s when a phase flip joins it, and the decay operator has
    // trace 0. No decay and no flip gives 1.
    r.fidelity = ((p * (1.0 - s)) * (1.0 - s) + ((1.0 - p) * (1.0 + s)) * (1.0 + s)) * 0.25;
    return r;
  }

  // Channels of zero strength are left out, so the channel count covers only those that act.
  static void append(std::vector<Channel>& group, std::uint32_t at, const Relaxation& r) {
    if (r.gamma > 0.0) group.push_back(Channel{Channel::AmplitudeDamping{at, r.gamma}});
    if (r.dephase > 0.0) group.push_back(Channel{Channel::Dephasing{at, r.dephase}});
  }

  static void remember(std::vector<std::string>& names, std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  }

  void schedule(std::size_t g) {
    const nat::NativeGate& gate = program_.gates[g];
    const layout::GateOn on = layout::gate_on(gate);
    const std::span<const std::uint16_t> physical = on.qubits();
    std::array<std::uint32_t, 2> at{};
    for (std::size_t i = 0; i < on.count; ++i) at[i] = position(physical[i]);
    const std::span<const std::uint32_t> positions = std::span(at).first(on.count);
    // Pushed once per gate and before any channel, so this operation has index g and its idling,
    // stored in group g, comes ahead of it.
    out_.ops.push_back(dense_of(gate, positions));

    const layout::GateCost cost = costing_.cost(target_, on.name, physical);
    // An entry without costed_as is exempt from the notes on missing figures and, if it acts on
    // one qubit, from depolarising noise and its mean.
    const bool free = !cost.costed_as;
    double tau = 0.0;
    if (cost.duration_ns) {
      tau = *cost.duration_ns;
    } else if (!free) {
      remember(without_duration_, on.name);
    }

    double start = 0.0;
    for (std::uint32_t p : positions) {
      if (!std::isnan(free_[p]) && free_[p] > start) start = free_[p];
    }
    for (std::size_t i = 0; i < on.count; ++i) {
      // The gate starts when its later qubit is ready. If the two were free at 20 and 50 ns, it
      // starts at 50 and the first relaxes for 30 ns beforehand.
      const double idle = start - free_[positions[i]];
      if (idle > 0.0) {
        idle_ns_ += idle;
        append(out_.channels[g], positions[i], relax(physical[i], idle));
      }
    }

    std::vector<Channel>& after = out_.channels[g + 1];
    if (cost.error) {
      const double e = *cost.error;
      const double d = on.count == 2 ? 4.0 : 2.0;
      double fidelity = 1.0;
      for (std::uint16_t q : physical) fidelity = fidelity * (tau > 0.0 ? relax(q, tau).fidelity : 1.0);
      // Converts process fidelity to average gate error, (1 − F)·d/(d + 1), the scale on which the
      // reported error is compared; d is 2 or 4.
      const double r = ((1.0 - fidelity) * d) / (d + 1.0);
      double p = 0.0;
      if (e <= r) {
        // An error equal to what relaxation gives is fully explained by it, so only a strictly
        // smaller one is counted for the note.
        if (e < r) ++below_relaxation_;
      } else {
        const double den = (1.0 - r) * d - 1.0;
        // Solves for the mixing weight that, on top of relaxation, brings the average error up to
        // e. Without relaxation, a two-qubit error of 0.01 gives 0.04/3 ≈ 0.01333. When relaxation
        // alone already reaches the fully mixed level, the denominator is not positive and the
        // weight is 1.
        const double lambda = den > 0.0 ? std::clamp(((e - r) * d) / den, 0.0, 1.0) : 1.0;
        // From the mixing weight to the chance of a non-identity Pauli, since the identity takes
        // 1/d² of the mixture: 0.01333 · 15/16 = 0.0125 in the same example.
        p = ((d * d - 1.0) * lambda) / (d * d);
      }
      if (on.count == 1) {
        if (!free) {
          if (p > 0.0) after.push_back(Channel{Channel::Depolarizing1q{positions[0], p}});
          // Added and counted even when p is 0, so the mean covers the costed gates with a
          // reported error and not just the noisy ones.
          one_sum_ += p;
          ++one_count_;
        }
      } else {
        if (p > 0.0) after.push_back(Channel{Channel::Depolarizing2q{positions[0], positions[1], p}});
        two_sum_ += p;
        ++two_count_;
      }
    } else if (!free) {
      remember(without_error_, on.name);
    }

    for (std::size_t i = 0; i < on.count; ++i) {
      if (tau > 0.0) append(after, positions[i], relax(physical[i], tau));
      // Both qubits are released together, after the depolarising and relaxation channels of this
      // gate are in the group.
      free_[positions[i]] = start + tau;
    }
  }

  // The qubits that end the program wait, relaxing, until the last finishes.
  void close() {
    double end = 0.0;
    for (double t : free_) {
      if (!std::isnan(t) && t > end) end = t;
    }
    out_.duration_ns = end;
    // The group after the last gate and before any owed rotation. Only qubits of the final layout
    // wait here; others that were touched get no closing relaxation.
    std::vector<Channel>& group = out_.channels[program_.gates.size()];
    for (std::uint16_t physical : program_.final_layout) {
      const std::uint32_t at = position(physical);
      const double idle = end - free_[at];
      if (idle > 0.0) {
        idle_ns_ += idle;
        append(group, at, relax(physical, idle));
      }
    }
  }

  // Qubits outside the final layout, or without readout figures, keep errors of 0. The map goes
  // from logical index to simulated index, and the summary looks its readout up through it.
  void readout_and_map() {
    out_.readout.assign(out_.qubits.size(), {0.0, 0.0});
    for (std::uint16_t physical : program_.final_layout) {
      const std::uint32_t at = position(physical);
      if (const auto& ro = record(physical).readout) out_.readout[at] = {ro->p01, ro->p10};
      out_.map.push_back(at);
    }
  }

  static std::string joined_names(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
      if (!text.empty()) text += ", ";
      text += name;
    }
    return text;
  }

  // Reads tallies that are complete only after scheduling and closing, and must run before the
  // summary, which copies the notes.
  void write_notes() {
    std::vector<std::string>& notes = out_.notes;
    if (!cut_.empty()) {
      std::string list = "[";
      for (std::size_t i = 0; i < cut_.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(cut_[i]);
      }
      list += "]";
      notes.push_back("qubits " + list + " report a T2 past 2·T1, which no qubit can have; it is taken as 2·T1");
    }
    if (below_relaxation_ > 0) {
      notes.push_back(std::to_string(below_relaxation_) +
                      " gates report an error below what relaxation over their duration gives; relaxation alone is "
                      "applied to them");
    }
    if (!without_error_.empty()) {
      notes.push_back("the target reports no error for " + joined_names(without_error_) +
                      ": relaxation alone is applied to them");
    }
    if (!without_duration_.empty()) {
      notes.push_back("the target reports no duration for " + joined_names(without_duration_) +
                      ": no relaxation is counted while they run");
    }
    const bool any_lifetime = std::any_of(target_.qubits.begin(), target_.qubits.end(),
                                          [](const Qubit& q) { return q.t1_us.has_value() || q.t2_us.has_value(); });
    if (!any_lifetime) notes.push_back("the target reports no T1 or T2: no relaxation is modelled");
  }

  static Json number_or_null(double value) {
    // JSON has no NaN or infinity, so a sum that overflowed is written as null.
    if (!std::isfinite(value)) return nullptr;
    return value;
  }

  static Json depolarizing(std::uint64_t count, double sum) {
    Json kind = Json::object();
    kind["gates"] = count;
    // With no gates the mean is given as 0, avoiding 0/0.
    kind["mean"] = count == 0 ? Json(0.0) : number_or_null(sum / static_cast<double>(count));
    return kind;
  }

  void write_summary() {
    Json summary = Json::object();
    summary["model"] = kModelSentence;
    summary["simulated_qubits"] = out_.qubits;
    summary["duration_ns"] = number_or_null(out_.duration_ns);
    summary["idle_ns"] = number_or_null(idle_ns_);
    summary["channels"] = out_.channel_count;
    summary["one_qubit_depolarizing"] = depolarizing(one_count_, one_sum_);
    summary["two_qubit_depolarizing"] = depolarizing(two_count_, two_sum_);
    Json readout = Json::array();
    for (std::size_t k = 0; k < program_.final_layout.size(); ++k) {
      // Goes through the map because the readout list is ordered by simulated qubit, while the
      // entries are listed by logical qubit.
      const auto& [p01, p10] = out_.readout[out_.map[k]];
      Json entry = Json::object();
      entry["logical"] = k;
      entry["physical"] = program_.final_layout[k];
      entry["p01"] = number_or_null(p01);
      entry["p10"] = number_or_null(p10);
      readout.push_back(std::move(entry));
    }
    summary["readout"] = std::move(readout);
    summary["notes"] = out_.notes;
    out_.summary = std::move(summary);
  }

  const Target& target_;
  const nat::NativeProgram& program_;
  layout::Native costing_;
  DeviceNoise out_;
  std::vector<double> free_;  // per simulated qubit: when its last gate finished, in ns
  double idle_ns_ = 0.0;
  double one_sum_ = 0.0;
  std::uint64_t one_count_ = 0;
  double two_sum_ = 0.0;
  std::uint64_t two_count_ = 0;
  std::uint64_t below_relaxation_ = 0;
  std::vector<std::uint16_t> cut_;  // physical qubits whose T2 was cut, in order of first cut
  std::vector<std::string> without_error_;
  std::vector<std::string> without_duration_;
};

}  // namespace

// Both operands are row-major with exactly four entries. The brackets in the sums fix the order of
// the additions; regrouping them can change the last bits of a matrix.
gates::M2 mul2(std::span<const C> a, std::span<const C> b) {
  if (a.size() != 4 || b.size() != 4) internal_fault("a 2×2 product of a matrix without four entries");
  gates::M2 out{};
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t c = 0; c < 2; ++c) {
      double re = 0.0;
      double im = 0.0;
      for (std::size_t k = 0; k < 2; ++k) {
        const C x = a[r * 2 + k];
        const C y = b[k * 2 + c];
        re = (re + x.re * y.re) - x.im * y.im;
        im = (im + x.re * y.im) + x.im * y.re;
      }
      out[r * 2 + c] = C{re, im};
    }
  }
  return out;
}

// Computes Z(φ)·m·Z(−φ). The diagonal keeps its value up to rounding, the upper right entry gains
// e^{−iφ} and the lower left e^{iφ}. For m = X and φ = π/2 the result is Y, with −i above and i
// below.
gates::Gate phased(std::uint32_t qubit, std::span<const C> m, double phi) {
  const C first = unit_of(repro::trig::sin_cos(-0.5 * phi));
  const C second = unit_of(repro::trig::sin_cos(0.5 * phi));
  const std::array<C, 4> z_plus = {first, C{}, C{}, second};
  const std::array<C, 4> z_minus = {second, C{}, C{}, first};
  const gates::M2 right = mul2(m, z_minus);
  return gates::one(qubit, mul2(z_plus, right));
}

DeviceNoise derive(const Target& target, std::span<const layout::NativeEntry> entries,
                   const layout::Placement& placement) {
  // The Deriver lives only for this expression, so its references to the caller's target and
  // placement stay valid throughout.
  return Deriver(target, entries, placement.program).run();
}

}  // namespace kiv_zuverur::engine::targets::noise
