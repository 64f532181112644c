/*
 * Prices a compiled program on a device from the figures the target lists for its gates. native_of
 * picks one of four gate families by the names the target holds and records which target gate each
 * native gate counts as; the pricing methods then work from that record. cost looks up the
 * figures, error_of turns them into one error, and reach_error and log_expected_success combine
 * such errors over a route and over a whole program. A family is carried as a number from 0 to 3
 * that indexes several tables, so these must all keep the same order.
 */
#include "engine/targets/layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::targets::layout {

namespace {

namespace nat = zuverur_toolchain::native;

using Names = std::vector<std::string_view>;

// Name lists are written as words joined by single blanks, as the notes and
// messages show them.
constexpr std::array<std::string_view, 4> kFamilyGates = {"rz sx x cz", "prx cz", "gpi gpi2 zz", "prx rz xx"};

// Which of the target's gates a native gate counts as: the first held.
struct Candidates {
  std::string_view gate;
  std::string_view names;
};
// Within a row the order is the preference: on a target that lists ecr and cx but no cz, the row
// of cz yields cx, because it comes earlier.
constexpr std::array<Candidates, 10> kCandidates = {{
    {"x", "x rx prx r u u3 gpi sx"},
    {"rz", "rz p u1"},
    {"sx", "sx rx prx r u2 u u3 gpi2"},
    {"cz", "cz cx cnot ecr ms zz rzz"},
    {"zz", "zz ms rzz cz cx cnot ecr"},
    {"xx", "xx rxx"},
    {"prx", "prx r rx u u3 sx"},
    {"gpi", "gpi prx r rx x"},
    {"gpi2", "gpi2 prx r rx sx"},
    {"move", "move"},
}};

// The words are views into the text, which must outlive them. A double blank would yield an empty
// word, and an empty text gives an empty list.
Names words(std::string_view text) {
  Names out;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    out.push_back(text.substr(0, blank));
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  return out;
}

// Wider than what costing handles: swap and fsim count as two-qubit names for is_two_qubit, though
// no row of kCandidates uses them.
constexpr std::array<std::string_view, 23> kTwoQubitNames = {
    "cz",  "cx",  "ms",  "zz",  "xx",   "yy",   "cp",   "cy",   "ch",    "ecr",    "rzz",       "rxx",
    "ryy", "crx", "cry", "crz", "cnot", "swap", "fsim", "move", "iswap", "cphase", "sqrt_iswap"};

bool holds(const Names& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool holds_any(const Names& names, std::initializer_list<std::string_view> wanted) {
  return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view w) { return holds(names, w); });
}

using text::joined;

// The basis indexes the table directly, so it must be 0 to 3, as choose_family gives it.
Names family_gates(std::uint8_t basis) { return words(kFamilyGates[basis]); }

struct Family {
  std::uint8_t basis = 0;
  bool exact = false;
};

// Whole families are tried first, in a fixed order, so a target holding both rz sx x cz and prx cz
// gets the former. Otherwise the one-qubit gates decide: gpi, gpi2 and cx give family 2, whose zz
// then counts as cx. Success here does not settle the matter: x and cx alone pass as family 0, and
// native_of then refuses them because nothing can stand for sx.
Result<Family> choose_family(const Target& target, const Names& names) {
  if (holds(names, "rz") && holds(names, "sx") && holds(names, "x") && holds(names, "cz")) return Family{0, true};
  if (holds(names, "prx") && holds(names, "cz")) return Family{1, true};
  if (holds(names, "gpi") && holds(names, "gpi2") && holds(names, "zz")) return Family{2, true};
  // Either spelling of both gates will do, and rz is not asked for, since native_of accepts a
  // target that lists none.
  if (holds_any(names, {"prx", "r"}) && holds_any(names, {"xx", "rxx"})) return Family{3, true};

  const std::string no_rotation =
      "the target's gates (" + joined(names, " ") +
      ") hold no one-qubit rotation the compiler can cost (sx, x, rx, prx, r, u, gpi, gpi2)";
  // xx and rxx do not count here: a target reaches the xx family only whole.
  if (!holds_any(names, {"cz", "cx", "cnot", "ecr", "ms", "zz", "rzz"}) && !target.coupling.empty()) {
    return Error{"the target's gates (" + joined(names, " ") +
                 ") hold no two-qubit gate the compiler can cost: cz, xx, or one equal to cz up to one-qubit gates "
                 "(cx, ecr, ms, zz, rzz)"};
  }
  if (names.empty()) return Error{no_rotation};
  if (holds_any(names, {"prx", "r"})) return Family{1, false};
  if (holds(names, "gpi") && holds(names, "gpi2")) return Family{2, false};
  if (holds_any(names, {"sx", "x", "rx", "u", "u2", "u3"})) return Family{0, false};
  return Error{no_rotation};
}

std::optional<std::string> costed_as(std::string_view gate, const Names& names) {
  for (const Candidates& c : kCandidates) {
    if (c.gate != gate) continue;
    for (std::string_view name : words(c.names)) {
      if (holds(names, name)) return std::string(name);
    }
  }
  return std::nullopt;
}

// target.gates must be sorted by name and then by qubits, or the binary search misses entries. The
// pointer leads into that list and lasts no longer than it does; null means no entry for these
// qubits in this order.
const GateAt* entry_at(const Target& target, std::string_view name, std::span<const std::uint16_t> qubits) {
  const auto less = [](const GateAt& entry, std::pair<std::string_view, std::span<const std::uint16_t>> key) {
    if (entry.gate != key.first) return std::string_view(entry.gate) < key.first;
    return std::lexicographical_compare(entry.qubits.begin(), entry.qubits.end(), key.second.begin(), key.second.end());
  };
  const auto at = std::lower_bound(target.gates.begin(), target.gates.end(), std::pair{name, qubits}, less);
  // lower_bound gives the first entry not below the key, which may be a different one, so equality
  // is checked here.
  if (at == target.gates.end() || at->gate != name ||
      !std::equal(at->qubits.begin(), at->qubits.end(), qubits.begin(), qubits.end())) {
    return nullptr;
  }
  return &*at;
}

// Makes an entry without a reported error lose to one that has it. The pointer must not be null.
double error_or_infinity(const GateAt* entry) {
  return entry->error ? *entry->error : std::numeric_limits<double>::infinity();
}

// The time a qubit keeps its state, in nanoseconds, when the target gives one.
std::optional<double> lifetime_ns(const std::optional<double>& us) {
  if (us && *us > 0.0) return *us * 1000.0;
  return std::nullopt;
}

// How much of one qubit's state survives d nanoseconds of amplitude damping
// and dephasing, as an average fidelity factor.
double relaxation_factor(const Target& target, std::uint16_t q, double d) {
  // No elapsed time, or a place the target does not describe, counts as no loss.
  if (d <= 0.0 || q >= target.qubits.size()) return 1.0;
  const std::optional<double> t1 = lifetime_ns(target.qubits[q].t1_us);
  const std::optional<double> t2 = lifetime_ns(target.qubits[q].t2_us);
  const double p_amp = t1 ? 1.0 - repro::exp(-d / *t1) : 0.0;
  double gamma = 0.0;
  if (t1 && t2) {
    // Amplitude damping alone already costs coherence at the rate 1 / (2 T1); gamma is what T2
    // adds beyond that. T2 is held to at most 2 T1, so the difference does not go negative.
    gamma = std::max(0.0, 1.0 / std::min(2.0 * *t1, *t2) - 1.0 / (2.0 * *t1));
  } else if (t2) {
    gamma = 1.0 / *t2;
  }
  const double p_phi = (1.0 - repro::exp(-d * gamma)) * 0.5;
  const double s = std::sqrt(1.0 - p_amp);
  // Weighs the cases with and without a phase flip by their squared trace overlap with the
  // identity, which gives the process fidelity; error_of converts it to an average one. With T1 =
  // T2 = 50 µs and d = 500 ns, p_amp is about 0.00995, p_phi 0.00249 and s 0.99501, so the factor
  // is about 0.9925.
  return (p_phi * ((1.0 - s) * (1.0 - s)) + (1.0 - p_phi) * ((1.0 + s) * (1.0 + s))) * 0.25;
}


}  // namespace

// Native::cost compares these names with its entries, so they must match the spellings in
// kFamilyGates. A one-qubit gate has 0 as its second place, which a count of 1 keeps out of
// qubits().
GateOn gate_on(const nat::NativeGate& gate) {
  return std::visit(
      [](const auto& g) -> GateOn {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, nat::Rz>) return {"rz", {g.q, 0}, 1};
        if constexpr (std::is_same_v<G, nat::Sx>) return {"sx", {g.q, 0}, 1};
        if constexpr (std::is_same_v<G, nat::X>) return {"x", {g.q, 0}, 1};
        if constexpr (std::is_same_v<G, nat::Prx>) return {"prx", {g.q, 0}, 1};
        if constexpr (std::is_same_v<G, nat::Gpi>) return {"gpi", {g.q, 0}, 1};
        if constexpr (std::is_same_v<G, nat::Gpi2>) return {"gpi2", {g.q, 0}, 1};
        if constexpr (std::is_same_v<G, nat::Cz>) return {"cz", {g.a, g.b}, 2};
        if constexpr (std::is_same_v<G, nat::Zz>) return {"zz", {g.a, g.b}, 2};
        if constexpr (std::is_same_v<G, nat::Xx>) return {"xx", {g.a, g.b}, 2};
        if constexpr (std::is_same_v<G, nat::Move>) return {"move", {g.q, g.r}, 2};
      },
      gate);
}

// Presence is what counts: an entry with neither an error nor a duration still answers true.
bool offers(const Target& target, std::string_view name, Place a, Place b) {
  const std::array<std::uint16_t, 2> ab = {a, b};
  const std::array<std::uint16_t, 2> ba = {b, a};
  return entry_at(target, name, ab) != nullptr || entry_at(target, name, ba) != nullptr;
}

std::string_view reference_gate(std::uint8_t basis) {
  constexpr std::array<std::string_view, 4> kReference = {"sx", "prx", "gpi2", "prx"};
  // The mask keeps the index within the table, so a basis of 5 would be read as 1.
  return kReference[basis & 3];
}

std::string_view two_qubit_gate(std::uint8_t basis) {
  constexpr std::array<std::string_view, 4> kTwoQubit = {"cz", "cz", "zz", "xx"};
  return kTwoQubit[basis & 3];
}

Result<Native> native_of(const Target& target) {
  const Names names = Target::gate_names(target.gates);
  KIV_TRY(const Family family, choose_family(target, names));
  Names gates = family_gates(family.basis);

  const bool resonator =
      std::any_of(target.qubits.begin(), target.qubits.end(), [](const Qubit& q) { return q.resonator; });
  if (resonator) {
    if (!nat::family_uses_resonators(family.basis)) {
      return Error{"the target has a computational resonator, and its gates (" + joined(names, " ") +
                   ") are compiled to " + joined(gates, " ") +
                   ": only programs in rz sx x cz or prx cz go through a resonator, whose gates are move and cz"};
    }
    // No other gate can stand for move, as its row in kCandidates names only itself.
    if (!holds(names, "move")) return Error{"the target has a computational resonator but lists no move into it"};
    gates.push_back("move");
  }

  Native native;
  native.basis = family.basis;
  native.exact = family.exact;
  for (std::string_view gate : gates) {
    std::optional<std::string> as = costed_as(gate, names);
    // A two-qubit gate may lack a counterpart only where nothing is coupled. Its entry, like that
    // of an unlisted rz, then keeps an empty costed_as, which cost takes as error 0 and time 0.
    const bool free_two_qubit = (gate == "cz" || gate == "zz" || gate == "xx") && target.coupling.empty();
    if (!as && gate != "rz" && !free_two_qubit) {
      return Error{"the target lists no gate to cost the compiler's " + std::string(gate) + " as"};
    }
    native.entries.push_back(NativeEntry{std::string(gate), std::move(as)});
  }

  const auto rz =
      std::find_if(native.entries.begin(), native.entries.end(), [](const NativeEntry& e) { return e.gate == "rz"; });
  if (native.basis == nat::kRzSxXCz && rz != native.entries.end() && !rz->costed_as) {
    native.notes.push_back(
        "Z rotations are taken as changes of frame: no error and no time, as the target lists no rz");
  }
  if (!native.exact) {
    std::string renamed;
    // For a target of rz, rx and cx this gives: sx as rx, x as rx, cz as cx. Free gates and those
    // that keep their own name are left out.
    for (const NativeEntry& e : native.entries) {
      if (!e.costed_as || *e.costed_as == e.gate) continue;
      if (!renamed.empty()) renamed += ", ";
      renamed += e.gate + " as " + *e.costed_as;
    }
    native.notes.push_back("the target's gates do not hold one of the compiler's sets, so the program is compiled to " +
                           std::string(kFamilyGates[native.basis]) + " and each gate costed as the target's (" +
                           renamed +
                           "): the same up to one-qubit gates, which are not counted; a simulation of the device, "
                           "not a program it runs as it is");
  }
  if (resonator) {
    native.notes.push_back(
        "a cz between a qubit that moves into a computational resonator and a qubit coupled to it is move, cz on the "
        "resonator, move: costed as two moves and that cz");
  }
  return native;
}

GateCost Native::cost(const Target& target, std::string_view gate, std::span<const std::uint16_t> qubits) const {
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const NativeEntry& e) { return e.gate == gate; });
  // Three answers must be told apart. A free gate, or one outside the entries, costs 0 in both
  // figures; a gate whose counterpart is not listed on these qubits has empty figures but a name;
  // otherwise the listed figures are passed on, and either may be empty.
  if (entry == entries.end() || !entry->costed_as) return GateCost{0.0, 0.0, std::nullopt};
  const std::string& name = *entry->costed_as;

  const GateAt* found = nullptr;
  if (qubits.size() == 2) {
    const std::array<std::uint16_t, 2> ab = {qubits[0], qubits[1]};
    const std::array<std::uint16_t, 2> ba = {qubits[1], qubits[0]};
    const GateAt* forward = entry_at(target, name, ab);
    const GateAt* backward = entry_at(target, name, ba);
    found = forward;
    // With 0.012 on (a, b) and 0.009 on (b, a) the second is taken, together with its duration.
    // When neither reports an error, infinity is not less than infinity and (a, b) stays.
    if (!forward || (backward && error_or_infinity(backward) < error_or_infinity(forward))) found = backward;
  } else if (!qubits.empty()) {
    found = entry_at(target, name, qubits.first(1));
  }
  if (!found) return GateCost{std::nullopt, std::nullopt, name};
  return GateCost{found->error, found->duration_ns, name};
}

double Native::error_of(const Target& target, std::string_view gate, std::span<const std::uint16_t> qubits) const {
  const GateCost c = cost(target, gate, qubits);
  if (c.error) return *c.error;
  // With neither figure the answer is 0, so 0 can also mean that nothing is known.
  if (!c.duration_ns) return 0.0;
  const double d = *c.duration_ns;
  double fidelity = 1.0;
  for (std::uint16_t q : qubits) fidelity *= relaxation_factor(target, q, d);
  const double dimension = std::ldexp(1.0, static_cast<int>(qubits.size()));
  // Turns process infidelity into average gate infidelity, with a dimension of 2 or 4. Two qubits
  // with a factor of 0.99 each give (1 - 0.9801) * 4 / 5 = 0.01592.
  return (1.0 - fidelity) * dimension / (dimension + 1.0);
}

double Native::reach_error(const Target& target, const Coupling& coupling, Place a, Place b) const {
  if (coupling.joined(a, b)) {
    const std::array<std::uint16_t, 2> pair = {a, b};
    return error_of(target, two_qubit_gate(basis), pair);
  }
  std::optional<double> best;
  for (const nat::ResonatorLinks& r : coupling.resonators) {
    // Either of the two may be the one that moves, so both ways are tried. The list of movers must
    // be sorted for the binary search.
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
      if (!std::binary_search(r.movers.begin(), r.movers.end(), x) || !coupling.joined(y, r.resonator_place)) continue;
      const std::array<std::uint16_t, 2> move = {x, r.resonator_place};
      const std::array<std::uint16_t, 2> cz = {y, r.resonator_place};
      const double e_move = error_of(target, "move", move);
      const double e_cz = error_of(target, "cz", cz);
      // The move is made twice, in and back, so its error enters twice: e_move = 0.005 and e_cz =
      // 0.01 give 1 - 0.99 * 0.995 * 0.995, about 0.0199.
      const double route = 1.0 - ((1.0 - e_cz) * (1.0 - e_move)) * (1.0 - e_move);
      // A NaN kept as the first best would never be replaced, because a comparison with NaN is
      // false.
      if (std::isnan(route)) continue;
      if (!best || route < *best) best = route;
    }
  }
  // A pair with no route also gets 0, so a caller that must tell this from a free interaction has
  // to consult the coupling.
  return best.value_or(0.0);
}

double log_expected_success(const Target& target, const Native& native, const NativeProgram& program,
                            std::span<const std::uint32_t> measured) {
  // Adding logarithms keeps a long program's success from underflowing to 0. Two gates of error
  // 0.01 and one measured qubit with p01 = 0.02 and p10 = 0.04 give 2 ln 0.99 + ln 0.97, about
  // -0.0506, which is a success of about 0.951.
  double sum = 0.0;
  for (const nat::NativeGate& gate : program.gates) {
    const GateOn on = gate_on(gate);
    sum += ln1m(native.error_of(target, on.name, on.qubits()));
  }
  for (std::uint32_t q : measured) {
    if (q >= program.final_layout.size()) continue;
    // Readout figures belong to physical places, so the logical qubit is followed to where it
    // ends, not where it began. A place without figures adds ln 1 = 0.
    const Place p = program.final_layout[q];
    const std::optional<Readout> readout = p < target.qubits.size() ? target.qubits[p].readout : std::nullopt;
    sum += readout ? ln1m((readout->p01 + readout->p10) * 0.5) : ln1m(0.0);
  }
  return sum;
}

bool is_two_qubit(std::string_view name) {
  return std::find(kTwoQubitNames.begin(), kTwoQubitNames.end(), name) != kTwoQubitNames.end();
}

}  // namespace kiv_zuverur::engine::targets::layout
