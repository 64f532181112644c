/*
 * Turns circuit text into a flat Circuit: a list of simple operations, with detectors and
 * observables as lists of absolute measurement indices. parse reads the text into nested items,
 * and the lowering walks them in order, unrolling REPEAT blocks and appending to one Circuit. The
 * running measurement count and coordinate shift carry over from item to item, so order matters
 * throughout. A LowerState meters the work, so that a large repeat count is refused before it is
 * unrolled. Correlated errors are first written against a placeholder carrier qubit, which parse
 * replaces once the named qubits are known; pack_qubits relies on that having happened.
 */
#include "zuverur_frame/zuverur_frame.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <unordered_map>

#include "saturating.hpp"
#include "text.hpp"
#include "zuverur_frame/error_model.hpp"

namespace kiv_zuverur::zuverur_frame {

using zuverur_qec_text::Instruction;
using zuverur_qec_text::Item;
using zuverur_qec_text::Repeat;
using zuverur_qec_text::Target;

namespace {

// The instructions this lowering knows, by what they do.
enum class Does : std::uint8_t {
  Pauli,  // I, X, Y, Z: nothing
  H,
  S,
  SqrtX,
  CXyz,  // S then H
  CZyx,  // H then S
  Cx,
  Cz,
  Swap,
  ResetZ,
  ResetX,
  Measure,  // M, MZ, MX, MR, MRZ, MRX
  Error,    // X_ERROR, Y_ERROR, Z_ERROR
  Depolarize1,
  Depolarize2,
  PauliChannel1,
  Correlated,  // E, CORRELATED_ERROR
  Detector,
  Observable,
  ShiftCoords,
  Ignored,  // QUBIT_COORDS, TICK
};

// Aliases share one kind. S_DAG maps to S and SQRT_X_DAG to SqrtX because each pair differs only
// by a Pauli, and fixed Paulis emit nothing here. The keys are views of string literals, so they
// outlive every lookup.
const std::unordered_map<std::string_view, Does>& known() {
  static const std::unordered_map<std::string_view, Does> table = {
      {"I", Does::Pauli},
      {"X", Does::Pauli},
      {"Y", Does::Pauli},
      {"Z", Does::Pauli},
      {"H", Does::H},
      {"S", Does::S},
      {"S_DAG", Does::S},
      {"SQRT_X", Does::SqrtX},
      {"SQRT_X_DAG", Does::SqrtX},
      {"C_XYZ", Does::CXyz},
      {"C_ZYX", Does::CZyx},
      {"CX", Does::Cx},
      {"CNOT", Does::Cx},
      {"ZCX", Does::Cx},
      {"CZ", Does::Cz},
      {"ZCZ", Does::Cz},
      {"SWAP", Does::Swap},
      {"R", Does::ResetZ},
      {"RZ", Does::ResetZ},
      {"RX", Does::ResetX},
      {"M", Does::Measure},
      {"MZ", Does::Measure},
      {"MX", Does::Measure},
      {"MR", Does::Measure},
      {"MRZ", Does::Measure},
      {"MRX", Does::Measure},
      {"X_ERROR", Does::Error},
      {"Y_ERROR", Does::Error},
      {"Z_ERROR", Does::Error},
      {"DEPOLARIZE1", Does::Depolarize1},
      {"DEPOLARIZE2", Does::Depolarize2},
      {"PAULI_CHANNEL_1", Does::PauliChannel1},
      {"E", Does::Correlated},
      {"CORRELATED_ERROR", Does::Correlated},
      {"DETECTOR", Does::Detector},
      {"OBSERVABLE_INCLUDE", Does::Observable},
      {"SHIFT_COORDS", Does::ShiftCoords},
      {"QUBIT_COORDS", Does::Ignored},
      {"TICK", Does::Ignored},
  };
  return table;
}

// Leaves a few rounding steps above 1, so that probabilities meant to sum to exactly 1 are not
// refused for floating-point error.
constexpr double kSumBound = 1.0000000000000018;  // 1 + 2^-49

// NaN fails both comparisons and so is refused.
bool is_probability(double p) { return p >= 0.0 && p <= 1.0; }

// The tag's 1-based place in the circuit's tags (appended when new), or 0.
std::uint32_t tag_place(Circuit& c, const std::optional<std::string>& tag) {
  if (!tag) return 0;
  const auto found = std::find(c.tags.begin(), c.tags.end(), *tag);
  if (found == c.tags.end()) {
    c.tags.push_back(*tag);
    return static_cast<std::uint32_t>(c.tags.size());
  }
  return static_cast<std::uint32_t>(found - c.tags.begin() + 1);
}

void raise_qubits(Circuit& c, std::uint32_t q) { c.qubits = std::max(c.qubits, q + 1); }

// The targets as plain qubits; a measurement takes (and ignores) the
// inversion mark.
FrameResult<std::vector<std::uint32_t>> qubit_targets(const Instruction& in, bool measurement) {
  std::vector<std::uint32_t> out;
  out.reserve(in.targets.size());
  for (const Target& t : in.targets) {
    const auto* q = std::get_if<Target::Qubit>(&t.target);
    if (q == nullptr || (q->inverted && !measurement)) {
      return FrameError::at("'" + in.name + "' takes qubit targets", in.line);
    }
    out.push_back(q->index);
  }
  return out;
}

// The first argument as a probability in [0, 1].
FrameResult<double> probability_argument(const Instruction& in) {
  if (in.args.empty()) return FrameError::at("missing probability", in.line);
  const double p = in.args[0].value;
  if (!is_probability(p)) return FrameError::probability(p);
  return p;
}

// The measurement index rec[-k] names, with m measurements made so far.
FrameResult<std::uint32_t> record_index(const Circuit& c, const Target::Record& r, std::uint64_t line) {
  // Turns a look-back into an absolute index that later measurements do not move: with 7 made,
  // rec[-6] is index 1. The upper check also keeps the unsigned subtraction from wrapping when the
  // look-back reaches before the first measurement.
  if (r.offset < 1 || r.offset > c.measurements) return FrameError::record_out_of_range(line);
  return c.measurements - r.offset;
}

}  // namespace

// Each of these makers fills only the fields that display() reads for its kind; the others keep
// their defaults.
FrameError FrameError::at(std::string message, std::uint64_t line) {
  FrameError e;
  e.kind = Kind::At;
  e.message = std::move(message);
  e.line = line;
  return e;
}
FrameError FrameError::record_out_of_range(std::uint64_t line) {
  FrameError e;
  e.kind = Kind::RecordOutOfRange;
  e.line = line;
  return e;
}
FrameError FrameError::not_deterministic(std::uint64_t op) {
  FrameError e;
  e.kind = Kind::NotDeterministic;
  e.op = op;
  return e;
}
FrameError FrameError::probability(double value) {
  FrameError e;
  e.kind = Kind::Probability;
  e.value = value;
  return e;
}

FrameError FrameError::held(std::uint64_t bytes) {
  FrameError e;
  e.kind = Kind::Held;
  e.bytes = bytes;
  return e;
}

std::string FrameError::display() const {
  switch (kind) {
    case Kind::At:
      return "line " + std::to_string(line) + ": " + message;
    case Kind::RecordOutOfRange:
      return "line " + std::to_string(line) + ": measurement record out of range";
    case Kind::NotDeterministic:
      return "a detector or observable is not deterministic (it anticommutes with op " + std::to_string(op) + ")";
    case Kind::Probability:
      return "probability " + text::display(value) + " is out of range";
    case Kind::Held:
      return "the error model takes more than the " + std::to_string(bytes) + " bytes it may hold";
  }
  internal_fault("a frame error of no known kind");
}

// Finds independent X, Y and Z flip chances that act like the exclusive outcomes px, py, pz, or
// nothing when there are none. With u = 1 - 2x, v = 1 - 2y and w = 1 - 2z, the two agree when u *
// v = a, v * w = b and u * w = c. For 0.1 each, a = b = c = 0.6, so u = v = w is about 0.7746 and
// each rate about 0.1127. With at most one outcome possible, the chances already are the rates.
std::optional<Rates> pauli_channel_rates(double px, double py, double pz) {
  if ((px > 0) + (py > 0) + (pz > 0) < 2) return Rates{px, py, pz};
  auto doubled = [](double s) { return s + s; };
  const double a = 1 - doubled(px + py), b = 1 - doubled(py + pz), c = 1 - doubled(px + pz);
  double u = 0, v = 0, w = 0;
  // The divisions below need nonzero values, so zeros are solved by hand. One zero factor makes
  // two of the products zero, so exactly one zero product has no solution. For (0.2, 0.3, 0.2), a
  // and b are 0 and c is about 0.2: v = 0, u = c and w = 1 give the rates 0.4, 0.5 and 0.
  if (a == 0 || b == 0 || c == 0) {
    if (a == 0 && b == 0 && c == 0) {
      // (0, 0, 0)
    } else if (a == 0 && b == 0) {
      u = c, v = 0, w = 1;
    } else if (a == 0 && c == 0) {
      u = 0, v = 1, w = b;
    } else if (b == 0 && c == 0) {
      u = a, v = 1, w = 0;
    } else {
      return std::nullopt;
    }
  } else {
    // a * b * c is the square of u * v * w, so an odd number of negative products has no real
    // solution.
    if (((a < 0) != (b < 0)) != (c < 0)) return std::nullopt;
    // Each square comes from two products over the third: a * c / b = (u * v)(u * w) / (v * w). A
    // square above 1 would need a rate outside [0, 1]. X and Y at 0.1 without Z give a = 0.6, b =
    // c = 0.8 and w squared near 1.07: independent X and Y flips would sometimes both happen and
    // make a Z.
    const double big_u = a * c / b, big_v = a * b / c, big_w = c * b / a;
    if (big_u > kSumBound || big_v > kSumBound || big_w > kSumBound) return std::nullopt;
    // With v taken as positive, u has the sign of a = u * v and w that of b = v * w; the parity
    // check above makes c agree.
    u = std::copysign(std::sqrt(std::min(big_u, 1.0)), a);
    v = std::sqrt(std::min(big_v, 1.0));
    w = std::copysign(std::sqrt(std::min(big_w, 1.0)), b);
    // Negating all three leaves the products unchanged, so both solutions describe the same
    // channel. The one with the larger sum has the smaller total rate.
    if (u + v + w < 0) u = -u, v = -v, w = -w;
  }
  auto rate = [](double t) { return std::clamp((1 - t) * 0.5, 0.0, 1.0); };
  return Rates{rate(u), rate(v), rate(w)};
}

namespace {

std::optional<Does> does_of(const std::string& name) {
  const auto found = known().find(name);
  if (found == known().end()) return std::nullopt;
  return found->second;
}

FrameError unsupported(const Instruction& in) {
  return FrameError::at("unsupported instruction '" + in.name + "'", in.line);
}

// One instruction whose name is known to do `does`.
FrameResult<Unit> lower_known(const Instruction& in, Does does, Circuit& c, std::vector<double>& shift) {
  // Returns before tag_place, so a tag on a TICK or QUBIT_COORDS does not enter the circuit's
  // tags.
  if (does == Does::Ignored) return Unit{};
  const std::uint32_t tag = tag_place(c, in.tag);
  auto emit = [&](Op op) {
    c.ops.push_back(op);
    // op_tags runs parallel to ops, so operations are appended only through here.
    c.op_tags.push_back(tag);
  };
  const std::uint64_t line = in.line;

  switch (does) {
    case Does::Correlated: {
      std::vector<Target::Pauli> factors;
      for (const Target& t : in.targets) {
        const auto* p = std::get_if<Target::Pauli>(&t.target);
        if (p == nullptr || p->inverted) return FrameError::at(in.name + " takes Pauli targets, like X1 Y2 Z3", line);
        factors.push_back(*p);
        raise_qubits(c, p->qubit);
      }
      if (in.args.size() != 1) return FrameError::at(in.name + " takes one probability", line);
      const double p = in.args[0].value;
      if (!is_probability(p)) return FrameError::probability(p);
      // One flip of the carrier applies the whole product; the reset clears
      // it for the next correlated error.
      emit(Op::PauliError{0, kCarrier, p});
      for (const Target::Pauli& f : factors) {
        // Y is X times Z up to a phase, so it takes both gates: X1 Y2 becomes Cx to 1, Cx to 2 and
        // Cz to 2, all from the carrier.
        if (f.basis == 'X' || f.basis == 'Y') emit(Op::Cx{kCarrier, f.qubit});
        if (f.basis == 'Z' || f.basis == 'Y') emit(Op::Cz{kCarrier, f.qubit});
      }
      emit(Op::Reset{kCarrier, true});
      return Unit{};
    }
    case Does::Detector: {
      std::vector<std::uint32_t> indices;
      for (const Target& t : in.targets) {
        const auto* r = std::get_if<Target::Record>(&t.target);
        if (r == nullptr) return FrameError::at("DETECTOR takes rec[-k] targets", line);
        auto index = record_index(c, *r, line);
        if (!index) return std::move(index).error();
        indices.push_back(*index);
      }
      std::vector<double> coords;
      coords.reserve(in.args.size());
      // Missing shift components count as 0, and the detector keeps as many coordinates as it
      // wrote: under a shift of (0, 0, 2), DETECTOR(2, 0, 0) lands at (2, 0, 2) and DETECTOR(2) at
      // (2).
      for (std::size_t i = 0; i < in.args.size(); ++i)
        coords.push_back(in.args[i].value + (i < shift.size() ? shift[i] : 0.0));
      c.detectors.push_back(std::move(indices));
      c.coords.push_back(std::move(coords));
      return Unit{};
    }
    case Does::Observable: {
      if (in.args.empty()) return FrameError::at("missing observable index", line);
      const double k = in.args[0].value;
      // Written as a negated condition so that NaN is refused too, and placed before the cast,
      // which is undefined for values out of range.
      if (!(k >= 0 && k <= 63 && k == std::floor(k))) return FrameError::at("observable index must be 0..=63", line);
      const auto observable = static_cast<std::uint32_t>(k);
      // Indices skipped over get empty lists, and a later OBSERVABLE_INCLUDE with the same index
      // adds to the list already there.
      if (c.observables.size() <= observable) c.observables.resize(observable + 1);
      for (const Target& t : in.targets) {
        if (const auto* r = std::get_if<Target::Record>(&t.target)) {
          auto index = record_index(c, *r, line);
          if (!index) return std::move(index).error();
          c.observables[observable].push_back(*index);
        } else if (const auto* p = std::get_if<Target::Pauli>(&t.target)) {
          // These codes run from 1 for X to 3 for Z, unlike those of PauliError, where X is 0, Y
          // is 1, Z is 2 and 3 stands for depolarizing.
          const std::uint8_t code = p->basis == 'X' ? 1 : p->basis == 'Y' ? 2 : 3;
          raise_qubits(c, p->qubit);
          emit(Op::ObservablePauli{code, observable, p->qubit});
        } else {
          return FrameError::at("OBSERVABLE_INCLUDE takes rec[-k] and Pauli targets", line);
        }
      }
      return Unit{};
    }
    case Does::ShiftCoords:
      if (shift.size() < in.args.size()) shift.resize(in.args.size(), 0.0);
      // The shift adds up and is shared by the passes of a block: three passes over
      // SHIFT_COORDS(0, 0, 1) move later detectors by 3 in the third coordinate.
      for (std::size_t i = 0; i < in.args.size(); ++i) shift[i] += in.args[i].value;
      return Unit{};
    default:
      break;
  }

  // The rest take plain qubits.
  auto converted = qubit_targets(in, does == Does::Measure);
  if (!converted) return std::move(converted).error();
  const std::vector<std::uint32_t>& qs = *converted;
  for (const std::uint32_t q : qs) raise_qubits(c, q);
  const bool pairs = does == Does::Cx || does == Does::Cz || does == Does::Swap || does == Does::Depolarize2;
  if (pairs) {
    if (qs.size() % 2 != 0) return FrameError::at("two-qubit gate needs an even number of targets", line);
    for (std::size_t i = 0; i < qs.size(); i += 2) {
      if (qs[i] == qs[i + 1]) return FrameError::at("two-qubit gate on one qubit", line);
    }
  }
  switch (does) {
    case Does::Pauli:
      // No operation is needed, but the targets have been checked and counted among the circuit's
      // qubits above.
      break;
    case Does::H:
      for (const std::uint32_t q : qs) emit(Op::H{q});
      break;
    case Does::S:
      for (const std::uint32_t q : qs) emit(Op::S{q});
      break;
    case Does::SqrtX:
      for (const std::uint32_t q : qs) emit(Op::SqrtX{q});
      break;
    case Does::CXyz:
    case Does::CZyx:
      if (!in.args.empty()) return FrameError::at(in.name + " takes no arguments", line);
      for (const std::uint32_t q : qs) {
        if (does == Does::CXyz) {
          // Up to sign, S then H takes X to Y, Y to Z and Z to X; the other order below runs the
          // cycle backwards.
          emit(Op::S{q});
          emit(Op::H{q});
        } else {
          emit(Op::H{q});
          emit(Op::S{q});
        }
      }
      break;
    case Does::Cx:
      for (std::size_t i = 0; i < qs.size(); i += 2) emit(Op::Cx{qs[i], qs[i + 1]});
      break;
    case Does::Cz:
      for (std::size_t i = 0; i < qs.size(); i += 2) emit(Op::Cz{qs[i], qs[i + 1]});
      break;
    case Does::Swap:
      for (std::size_t i = 0; i < qs.size(); i += 2) emit(Op::Swap{qs[i], qs[i + 1]});
      break;
    case Does::ResetZ:
    case Does::ResetX:
      for (const std::uint32_t q : qs) emit(Op::Reset{q, does == Does::ResetZ});
      break;
    case Does::Measure: {
      const double flip = in.args.empty() ? 0.0 : in.args[0].value;
      if (!is_probability(flip)) return FrameError::probability(flip);
      const bool z_basis = !in.name.ends_with('X');
      const bool reset = in.name.starts_with("MR");
      // Records are numbered in target order: after 7 measurements, MR 2 7 12 takes 7, 8 and 9.
      // Detectors count back from this number, so it must go up once for each target.
      for (const std::uint32_t q : qs) emit(Op::Measure{q, z_basis, reset, c.measurements++, flip});
      break;
    }
    case Does::Error: {
      auto p = probability_argument(in);
      if (!p) return std::move(p).error();
      const std::uint8_t pauli = in.name[0] == 'X' ? 0 : in.name[0] == 'Y' ? 1 : 2;
      for (const std::uint32_t q : qs) emit(Op::PauliError{pauli, q, *p});
      break;
    }
    case Does::Depolarize1: {
      auto p = probability_argument(in);
      if (!p) return std::move(p).error();
      // At 0.75 the identity and the three Paulis are equally likely, which is the most that
      // independent flips can reach. For pairs the same point is 15/16 = 0.9375, with sixteen
      // equal outcomes.
      if (*p > 0.75) return FrameError::probability(*p);
      for (const std::uint32_t q : qs) emit(Op::PauliError{3, q, *p});
      break;
    }
    case Does::Depolarize2: {
      auto p = probability_argument(in);
      if (!p) return std::move(p).error();
      if (*p > 0.9375) return FrameError::probability(*p);
      for (std::size_t i = 0; i < qs.size(); i += 2) emit(Op::Depolarize2{qs[i], qs[i + 1], *p});
      break;
    }
    case Does::PauliChannel1: {
      if (in.args.size() != 3) {
        return FrameError::at("PAULI_CHANNEL_1 takes three probabilities: of X, of Y and of Z", line);
      }
      for (const auto& a : in.args) {
        if (!is_probability(a.value)) return FrameError::probability(a.value);
      }
      const double sum = in.args[0].value + in.args[1].value + in.args[2].value;
      if (sum > kSumBound) return FrameError::probability(sum);
      const std::optional<Rates> rates = pauli_channel_rates(in.args[0].value, in.args[1].value, in.args[2].value);
      if (!rates) {
        return FrameError::at("PAULI_CHANNEL_1(" + in.args[0].text + ", " + in.args[1].text + ", " + in.args[2].text +
                                  "): its exclusive outcomes have no form as independent X, Y and Z flips, which this "
                                  "simulator and a detector error model both need",
                              line);
      }
      for (const std::uint32_t q : qs) {
        // The flips are separate operations, and two of them may happen together; the rates were
        // solved with that in mind.
        if (rates->x > 0) emit(Op::PauliError{0, q, rates->x});
        if (rates->y > 0) emit(Op::PauliError{1, q, rates->y});
        if (rates->z > 0) emit(Op::PauliError{2, q, rates->z});
      }
      break;
    }
    default:
      // Kinds handled by the first switch have returned by now, so arriving here means a kind has
      // no case in either.
      internal_fault("an instruction kind lowered twice");
  }
  return Unit{};
}

// What each instruction of a list does (nothing for a block), looked up once
// for all the passes through the list.
std::vector<std::optional<Does>> kinds_of(const std::vector<Item>& items) {
  std::vector<std::optional<Does>> kinds;
  kinds.reserve(items.size());
  for (const Item& item : items) {
    const auto* in = std::get_if<Instruction>(&item.item);
    // An unknown name also gives nothing here. lower_list reports it only on reaching the item, so
    // an earlier error in the list is reported first.
    kinds.push_back(in == nullptr ? std::nullopt : does_of(in->name));
  }
  return kinds;
}

FrameResult<Unit> lower_list(const std::vector<Item>& items, const std::vector<std::optional<Does>>& kinds, Circuit& c,
                             std::vector<double>& shift, LowerState& state);

// What the lowering has taken so far towards its bound.
std::uint64_t work_so_far(const Circuit& c, const LowerState& state) {
  // While a REPEAT 0 body is checked, c is the scratch circuit and scratch_base stands for the
  // operations already held by the real one. Entries cover detector and observable lists, which
  // take room without being operations.
  return state.passes + state.scratch_base + c.ops.size() + state.entries;
}

FrameError past_the_bound(const LowerState& state, std::uint64_t line) {
  std::string message = "the circuit unrolls to more than " + std::to_string(state.most_work) +
                        " operations and passes through its blocks";
  if (state.most_work < kMostWork) {
    message += ", which take more than the " + std::to_string(state.memory_bytes) + " bytes it may hold";
  }
  return FrameError::at(std::move(message), line);
}

}  // namespace

FrameResult<Unit> lower_items(const std::vector<Item>& items, Circuit& c, std::vector<double>& shift,
                              LowerState& state) {
  return lower_list(items, kinds_of(items), c, shift, state);
}

namespace {

FrameResult<Unit> lower_list(const std::vector<Item>& items, const std::vector<std::optional<Does>>& kinds, Circuit& c,
                             std::vector<double>& shift, LowerState& state) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (const auto* in = std::get_if<Instruction>(&item.item)) {
      if (!kinds[i]) return unsupported(*in);
      auto lowered = lower_known(*in, *kinds[i], c, shift);
      if (!lowered) return std::move(lowered).error();
      if (*kinds[i] == Does::Detector) {
        // A detector holds its list and its coordinates even with no targets.
        state.entries += std::max<std::size_t>(in->targets.size(), 1);
      } else if (*kinds[i] == Does::Observable) {
        state.entries += in->targets.size();
      }
      continue;
    }
    const Repeat& block = std::get<Repeat>(item.item);
    ++state.depth;
    if (block.count == 0 && !state.checking) {
      // Checked but contributing nothing: lowered once into a scratch copy
      // that keeps what the checks read (the counts) but not the lists.
      Circuit scratch;
      // The body may look back past its own start, so rec[-k] has to be checked against the
      // measurements made before the block.
      scratch.qubits = c.qubits;
      scratch.measurements = c.measurements;
      std::vector<double> scratch_shift = shift;
      const std::uint64_t entries = state.entries;
      state.checking = true;
      state.scratch_base = c.ops.size();
      auto checked = lower_list(block.body, kinds_of(block.body), scratch, scratch_shift, state);
      state.checking = false;
      state.scratch_base = 0;
      // The scratch lists are dropped, so their entries no longer count; the passes made while
      // checking stay counted.
      state.entries = entries;
      if (!checked) return std::move(checked).error();
    } else {
      // Checking needs one pass however large the count, and this also takes a nested REPEAT 0
      // through its body once.
      const std::uint64_t passes = state.checking ? 1 : block.count;
      const std::vector<std::optional<Does>> body_kinds = kinds_of(block.body);
      const auto unrolled_past = [&] { return past_the_bound(state, block.line); };
      for (std::uint64_t pass = 0; pass < passes; ++pass) {
        // Read before the pass is counted, so per_pass is at least 1 even for an empty body and
        // the division below has no zero divisor.
        const std::uint64_t work_before = work_so_far(c, state);
        ++state.passes;
        const std::size_t ops_before = c.ops.size(), detectors_before = c.detectors.size();
        auto lowered = lower_list(block.body, body_kinds, c, shift, state);
        if (!lowered) return std::move(lowered).error();
        if (work_so_far(c, state) > state.most_work) return unrolled_past();
        if (pass == 0 && passes > 1) {
          // Every pass costs as much as the first: the block is priced whole
          // here, before the other passes are made, and refused at once when
          // they would take it past the bound.
          const std::uint64_t more = passes - 1;
          const std::uint64_t per_pass = work_so_far(c, state) - work_before;
          // Dividing avoids the overflow that more * per_pass could meet, and the check above
          // keeps the subtraction from wrapping. With a bound of 100 and a first pass costing 10
          // from 0, nine more fit: a count of 10 goes through and 11 is refused.
          if (more > (state.most_work - work_so_far(c, state)) / per_pass) return unrolled_past();
          // Within the bound: room for all of them at once rather than by
          // repeated growth.
          const std::uint64_t ops = c.ops.size() + (c.ops.size() - ops_before) * more;
          const std::uint64_t detectors = c.detectors.size() + (c.detectors.size() - detectors_before) * more;
          c.ops.reserve(ops);
          c.op_tags.reserve(ops);
          c.detectors.reserve(detectors);
          c.coords.reserve(detectors);
        }
      }
    }
    --state.depth;
  }
  return Unit{};
}

}  // namespace

// Searches in text order, going into each block where it stands, whatever its count.
std::optional<std::uint64_t> first_line(const std::vector<Item>& items, std::initializer_list<std::string_view> names) {
  for (const Item& item : items) {
    if (const auto* in = std::get_if<Instruction>(&item.item)) {
      if (std::find(names.begin(), names.end(), in->name) != names.end()) return in->line;
    } else if (const auto inner = first_line(std::get<Repeat>(item.item).body, names)) {
      return inner;
    }
  }
  return std::nullopt;
}

namespace {

// Calls `visit` on every qubit field of the operation.
template <class Visit>
void each_qubit(Op& op, const Visit& visit) {
  // The fields are passed by reference, so `visit` may rewrite them. A new operation with two
  // qubits has to be added to the branches here.
  std::visit(
      [&](auto& o) {
        using O = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<O, Op::Cx>) {
          visit(o.control);
          visit(o.target);
        } else if constexpr (std::is_same_v<O, Op::Cz> || std::is_same_v<O, Op::Swap> ||
                             std::is_same_v<O, Op::Depolarize2>) {
          visit(o.a);
          visit(o.b);
        } else {
          visit(o.qubit);
        }
      },
      op.op);
}

}  // namespace

void pack_qubits(Circuit& c) {
  // One bit per qubit index, then the number of used qubits before each word.
  std::vector<std::uint64_t> used((std::size_t{c.qubits} + 63) / 64, 0);
  for (Op& op : c.ops) each_qubit(op, [&](std::uint32_t& q) { used[q / 64] |= std::uint64_t{1} << (q % 64); });
  std::vector<std::uint32_t> before(used.size(), 0);
  std::uint32_t count = 0;
  for (std::size_t w = 0; w < used.size(); ++w) {
    before[w] = count;
    count += static_cast<std::uint32_t>(std::popcount(used[w]));
  }
  for (Op& op : c.ops) {
    each_qubit(op, [&](std::uint32_t& q) {
      const std::uint64_t below = used[q / 64] & ((std::uint64_t{1} << (q % 64)) - 1);
      q = before[q / 64] + static_cast<std::uint32_t>(std::popcount(below));
    });
  }
  c.qubits = count;
}

FrameResult<Circuit> parse(std::string_view text, std::uint64_t memory_bytes) {
  // Within a memory, the text, its numbered lines and its items are held
  // while it is lowered: they are counted, and the lowering has what they
  // leave.
  zuverur_qec_text::ReadBudget budget;
  // A memory of 0 means no memory limit: the reader gets no budget and the state keeps its default
  // bound.
  if (memory_bytes > 0) {
    const std::uint64_t read = saturating_add(text.size(), zuverur_qec_text::lines_bytes(text));
    // Stops at 0 when the text alone takes up the memory, since the unsigned difference would
    // wrap.
    budget.most_bytes = memory_bytes > read ? memory_bytes - read : 0;
  }
  const std::vector<zuverur_qec_text::Line> numbered = zuverur_qec_text::lines(text);
  std::size_t position = 0;
  auto items = zuverur_qec_text::circuit_block(numbered, position, false, 0, 0, memory_bytes > 0 ? &budget : nullptr);
  if (!items) return FrameError::at(items.error().message, items.error().line);
  Circuit c;
  std::vector<double> shift;
  LowerState state;
  if (memory_bytes > 0) {
    const std::uint64_t left = budget.most_bytes - budget.held_bytes;
    state.most_work = std::min(kMostWork, left / kBytesPerWork);
    state.memory_bytes = left;
  }
  auto lowered = lower_items(*items, c, shift, state);
  if (!lowered) return std::move(lowered).error();
  // Operations outside blocks are bounded by the text's own length; within a
  // memory they count too.
  if (work_so_far(c, state) > state.most_work) {
    return past_the_bound(state, numbered.empty() ? 1 : numbered.back().number);
  }
  // The correlated errors' carrier is the next qubit after all named ones.
  bool carried = false;
  auto carry = [&](std::uint32_t& q) {
    if (q != kCarrier) return;
    q = c.qubits;
    carried = true;
  };
  for (Op& op : c.ops) {
    std::visit(
        [&](auto& o) {
          using O = std::decay_t<decltype(o)>;
          // These are the places where lower_known puts the carrier; an operation that held it
          // elsewhere would keep the placeholder.
          if constexpr (std::is_same_v<O, Op::Reset> || std::is_same_v<O, Op::PauliError>) carry(o.qubit);
          if constexpr (std::is_same_v<O, Op::Cx>) carry(o.control);
          if constexpr (std::is_same_v<O, Op::Cz>) carry(o.a);
        },
        op.op);
  }
  if (carried) {
    // Counted in 64 bits so that adding one cannot wrap. With qubits 0 to 4 named, the carrier is
    // 5 and the total 6. One carrier serves all correlated errors, because each resets it after
    // use.
    const std::uint64_t total = std::uint64_t{c.qubits} + 1;
    if (total > zuverur_qec_text::kIndexLimit) {
      return FrameError::at(std::to_string(total) + " qubits with the correlated errors' carrier, past the " +
                                std::to_string(zuverur_qec_text::kIndexLimit) + " a circuit here holds",
                            first_line(*items, {"E", "CORRELATED_ERROR"}).value_or(0));
    }
    c.qubits = static_cast<std::uint32_t>(total);
  }
  return c;
}

}  // namespace kiv_zuverur::zuverur_frame
