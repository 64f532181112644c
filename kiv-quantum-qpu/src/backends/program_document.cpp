/*
 * Turns a compiled program into a JSON document and reads such a document back with checks. On the
 * way out, parts_of breaks a gate into name, qubits and turns, and program_json lays these out; on
 * the way in, read_gate checks the same three pieces and gate_of rebuilds the gate from them. The
 * recorded form builds on the protocol form in both directions, adding the layout, the swap count
 * and the residual. Readers stop at the first thing they refuse, so the order of the checks
 * decides which message a caller sees.
 */
#include "program_document.hpp"

#include <limits>
#include <map>
#include <set>

#include "base/overloaded.hpp"
#include "json.hpp"
#include "open_provider.hpp"

namespace kiv_zuverur_qpu::open_provider {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using kiv_zuverur::Error;
using kiv_zuverur::Result;

namespace {

// Bounds k so that the shifts and products on turns stay inside 64 bits: with m < 2^32, even 4·m
// is below 2^34.
constexpr unsigned kMostTurnExponent = 32;
constexpr std::uint64_t kMostBits = 64;

Json turn_json(native::Dyadic turn) { return Json::array({turn.m, turn.k}); }

// A gate as its name, its qubits and its turns.
struct GateParts {
  std::string_view name;
  std::vector<native::Place> qubits;
  std::vector<native::Dyadic> turns;
};

// The visitor has no catch-all, so a gate kind added to NativeGate stops this from compiling until
// it is given a name here. The operand order is a contract with gate_of, which takes qubits and
// turns by position: move lists q before r, and prx lists theta before phi.
GateParts parts_of(const native::NativeGate& gate) {
  return std::visit(Overloaded{
                        [](const native::Rz& g) { return GateParts{"rz", {g.q}, {g.theta}}; },
                        [](const native::Sx& g) { return GateParts{"sx", {g.q}, {}}; },
                        [](const native::X& g) { return GateParts{"x", {g.q}, {}}; },
                        [](const native::Prx& g) { return GateParts{"prx", {g.q}, {g.theta, g.phi}}; },
                        [](const native::Cz& g) { return GateParts{"cz", {g.a, g.b}, {}}; },
                        [](const native::Gpi& g) { return GateParts{"gpi", {g.q}, {g.phi}}; },
                        [](const native::Gpi2& g) { return GateParts{"gpi2", {g.q}, {g.phi}}; },
                        [](const native::Zz& g) { return GateParts{"zz", {g.a, g.b}, {g.theta}}; },
                        [](const native::Xx& g) { return GateParts{"xx", {g.a, g.b}, {g.theta}}; },
                        [](const native::Move& g) { return GateParts{"move", {g.q, g.r}, {}}; },
                    },
                    gate);
}

// The gate of that name from its operands, when their numbers fit it.
std::optional<native::NativeGate> gate_of(std::string_view name, const std::vector<native::Place>& q,
                                          const std::vector<native::Dyadic>& t) {
  const auto shape = [&](std::size_t qubits, std::size_t turns) { return q.size() == qubits && t.size() == turns; };
  // The size test comes first so that q[0] and q[1] are not read from a shorter list. A two-qubit
  // gate on one qubit, such as cz on [1, 1], is not a pair and falls through to nullopt.
  const bool pair = q.size() == 2 && q[0] != q[1];
  if (name == "rz" && shape(1, 1)) return native::Rz{q[0], t[0]};
  if (name == "sx" && shape(1, 0)) return native::Sx{q[0]};
  if (name == "x" && shape(1, 0)) return native::X{q[0]};
  if (name == "prx" && shape(1, 2)) return native::Prx{q[0], t[0], t[1]};
  if (name == "cz" && shape(2, 0) && pair) return native::Cz{q[0], q[1]};
  if (name == "gpi" && shape(1, 1)) return native::Gpi{q[0], t[0]};
  if (name == "gpi2" && shape(1, 1)) return native::Gpi2{q[0], t[0]};
  if (name == "zz" && shape(2, 1) && pair) return native::Zz{q[0], q[1], t[0]};
  if (name == "xx" && shape(2, 1) && pair) return native::Xx{q[0], q[1], t[0]};
  if (name == "move" && shape(2, 0) && pair) return native::Move{q[0], q[1]};
  return std::nullopt;
}

// Looks the name up in a fixed table. std::map::at throws for a basis without a row, so a new
// basis needs its row here before documents can use it.
bool basis_has(std::uint8_t basis, std::string_view name) {
  static const std::map<std::uint8_t, std::set<std::string_view>> gates = {
      {native::kRzSxXCz, {"rz", "sx", "x", "cz", "move"}},
      {native::kPrxCz, {"prx", "cz", "move"}},
      {native::kGpiZz, {"gpi", "gpi2", "zz"}},
      {native::kPrxRzXx, {"prx", "rz", "xx"}},
  };
  return gates.at(basis).contains(name);
}

// A JSON non-negative integer (3.0 and 3e0 are not).
std::optional<std::uint64_t> whole(const Json& value) {
  // The unsigned case goes first because it also covers values above the int64 maximum. The signed
  // case below is for numbers built in code from a plain int, which are stored as signed even when
  // they are not negative.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::optional<native::Place> qubit_of(const Json& value) {
  const auto n = whole(value);
  // The range is checked before the cast: Place ends at 65535, and 65536 would otherwise wrap
  // round to qubit 0.
  if (!n || *n > std::numeric_limits<native::Place>::max()) return std::nullopt;
  return static_cast<native::Place>(*n);
}

Error not_a_qubit(const Json& value) { return Error{kiv_zuverur::json::dump(value) + " is not a qubit"}; }

// Reads a gate's turn strictly: exactly two whole numbers, and less than one whole turn.
Result<native::Dyadic> gate_turn(const Json& value) {
  if (!value.is_array() || value.size() != 2) {
    return Error{kiv_zuverur::json::dump(value) + " is not a turn [m, k]"};
  }
  const auto m = whole(value[0]);
  if (!m) return Error{"a turn's numerator is a whole number"};
  const auto k = whole(value[1]);
  if (!k) return Error{"a turn's exponent is a whole number"};
  // k is tested first, since shifting a 64-bit value by 64 or more is undefined. [8, 3] is refused
  // because 8 is not below 2^3; with k = 0 the one numerator that passes is 0.
  if (*k > kMostTurnExponent || *m >= (std::uint64_t{1} << *k)) {
    return Error{"[" + std::to_string(*m) + ", " + std::to_string(*k) + "] is not m/2^k of a turn with m < 2^k, k ≤ " +
                 std::to_string(kMostTurnExponent)};
  }
  // The turn comes out in lowest terms, so [2, 3] becomes 1/2^2. The cast keeps the value because
  // k is at most 32 by now.
  return native::Dyadic::of(*m, static_cast<std::uint8_t>(*k));
}

// Checks the name, the basis, the qubits and the turns in that order, then the number of operands,
// and last the ranges that depend on the gate and the basis.
Result<native::NativeGate> read_gate(const Json& object, std::uint8_t basis) {
  const Json& name_value = kiv_zuverur::json::member_or_null(object, "gate");
  if (!name_value.is_string()) return Error{"a gate has a name"};
  const std::string& name = name_value.get_ref<const std::string&>();
  const std::string_view basis_name = native::kFamilyNames[basis];
  if (!basis_has(basis, name)) return Error{name + " is not a gate of the basis " + std::string(basis_name)};

  const Json& qubits_value = kiv_zuverur::json::member_or_null(object, "qubits");
  if (!qubits_value.is_array()) return Error{"a gate names its qubits"};
  std::vector<native::Place> qubits;
  for (const Json& e : qubits_value) {
    const auto q = qubit_of(e);
    if (!q) return not_a_qubit(e);
    qubits.push_back(*q);
  }
  const Json& turns_value = kiv_zuverur::json::member_or_null(object, "turns");
  std::vector<native::Dyadic> turns;
  // An absent or null "turns" counts as an empty list, which is how gates like cz are written. A
  // prx without turns gets past this point and is refused by gate_of.
  if (!turns_value.is_null()) {
    if (!turns_value.is_array()) return Error{"a gate's turns are a list"};
    for (const Json& e : turns_value) {
      KIV_TRY(const native::Dyadic turn, gate_turn(e));
      turns.push_back(turn);
    }
  }
  const std::string shown = kiv_zuverur::json::dump(object);
  const auto gate = gate_of(name, qubits, turns);
  if (!gate) return Error{shown + ": the wrong qubits or turns for " + name};
  // Tests whether a turn is at most 1/times of a whole turn, without division or rounding. For
  // times = 4, [1, 2] gives 4 ≤ 4 and passes, while [3, 3] gives 12 ≤ 8 and fails.
  const auto at_most = [](native::Dyadic turn, std::uint64_t times) {
    // times·m/2^k ≤ 1, exactly: k ≤ 32 keeps the product in range.
    return times * turn.m <= (std::uint64_t{1} << turn.k);
  };
  // turns[0] exists in both tests because gate_of has already matched the turn count for xx and
  // prx. These limits must therefore stay below that call.
  if (name == "xx" && !at_most(turns[0], 4)) return Error{shown + ": xx takes 0 to a quarter turn, [1, 2]"};
  // The limit on prx belongs to this basis alone: [3, 2], three quarters of a turn, is refused
  // here but reads under prxcz.
  if (name == "prx" && basis == native::kPrxRzXx && !at_most(turns[0], 2)) {
    return Error{shown + ": in prxrzxx, prx turns 0 to half a turn, [1, 1]"};
  }
  return *gate;
}

// A list of qubits recorded under `name`.
Result<std::vector<native::Place>> recorded_qubits(const Json& document, std::string_view name) {
  const Json& value = kiv_zuverur::json::member_or_null(document, name);
  if (!value.is_array()) return Error{"a recorded program's " + std::string(name) + " is a list"};
  std::vector<native::Place> qubits;
  for (const Json& e : value) {
    const auto q = qubit_of(e);
    if (!q) return Error{"a recorded program's " + std::string(name) + " holds qubits"};
    qubits.push_back(*q);
  }
  return qubits;
}

// Reads the entries in the order they stand; one bad entry refuses the whole list.
Result<std::vector<native::Owed>> recorded_residual(const Json& document) {
  const Json& value = kiv_zuverur::json::member_or_null(document, "residual");
  if (!value.is_array()) return Error{"a recorded program's residual is a list"};
  std::vector<native::Owed> residual;
  for (const Json& entry : value) {
    const auto q = qubit_of(kiv_zuverur::json::member_or_null(entry, "qubit"));
    if (!q) return Error{"a residual names its qubit"};
    const Json& turns = kiv_zuverur::json::member_or_null(entry, "turns");
    // Looser than gate_turn: entries after the second are ignored, and m may reach or pass 2^k,
    // since Dyadic::of takes off whole turns. [8, 3] is one whole turn and reads as zero. The
    // array test guards the indexing.
    const auto m = turns.is_array() && turns.size() >= 2 ? whole(turns[0]) : std::nullopt;
    const auto k = turns.is_array() && turns.size() >= 2 ? whole(turns[1]) : std::nullopt;
    if (!m || !k || *k > kMostTurnExponent) return Error{"a residual's turns are [m, k]"};
    residual.push_back(native::Owed{*q, native::Dyadic::of(*m, static_cast<std::uint8_t>(*k))});
  }
  return residual;
}

}  // namespace

Json program_json(const NativeProgram& program) {
  // Members keep the order in which they are added here, and that order shows in the dumped text,
  // so moving an assignment changes the document's bytes.
  Json document = Json::object();
  document["format"] = kNativeFormat;
  document["basis"] = native::family_name(program.basis).value_or("");
  document["bits"] = program.qubits;
  Json gates = Json::array();
  for (const auto& gate : program.gates) {
    const GateParts parts = parts_of(gate);
    Json object = Json::object();
    object["gate"] = parts.name;
    object["qubits"] = parts.qubits;
    // Gates without turns get no "turns" member at all, rather than an empty list; read_gate
    // accepts that.
    if (!parts.turns.empty()) {
      Json turns = Json::array();
      for (const native::Dyadic turn : parts.turns) turns.push_back(turn_json(turn));
      object["turns"] = std::move(turns);
    }
    gates.push_back(std::move(object));
  }
  document["gates"] = std::move(gates);
  Json measure = Json::array();
  // The bit number is the index into the final layout: {5, 3} writes qubit 5 for bit 0 and qubit 3
  // for bit 1.
  for (std::size_t bit = 0; bit < program.final_layout.size(); ++bit) {
    measure.push_back(Json{{"qubit", program.final_layout[bit]}, {"bit", bit}});
  }
  document["measure"] = std::move(measure);
  document["qasm3"] = program.qasm3();
  return document;
}

// Appends to the protocol form, so a record begins with the same members, in the same order, as
// program_json gives for that program.
Json recorded_program_json(const NativeProgram& program) {
  Json document = program_json(program);
  document["layout"] = program.layout;
  document["swaps"] = program.swaps;
  Json residual = Json::array();
  for (const native::Owed& owed : program.owed) {
    residual.push_back(Json{{"qubit", owed.place}, {"turns", turn_json(owed.theta)}});
  }
  document["residual"] = std::move(residual);
  return document;
}

// Checks the header members first, then the gates, then the measurements. "qasm3" is not looked at
// here; recorded_program_from_json compares it.
Result<NativeProgram> program_from_json(const Json& document) {
  using kiv_zuverur::json::member_or_null;
  const Json& format = member_or_null(document, "format");
  // get_ref throws on a value of another type, so the string test has to come first.
  if (!format.is_string() || format.get_ref<const std::string&>() != kNativeFormat) {
    return Error{"a program's format is " + std::string(kNativeFormat)};
  }
  const Json& basis_value = member_or_null(document, "basis");
  const auto basis = basis_value.is_string() ? basis_named(basis_value.get_ref<const std::string&>()) : std::nullopt;
  if (!basis) return Error{"a program's basis is rzsxxcz, prxcz, gpizz or prxrzxx"};
  const auto bits = whole(member_or_null(document, "bits"));
  // The range is settled before the count is narrowed to eight bits and before it sizes the table
  // of measurements.
  if (!bits || *bits < 1 || *bits > kMostBits) return Error{"a program's bits count its classical bits, 1 to 64"};
  const Json& gates = member_or_null(document, "gates");
  if (!gates.is_array()) return Error{"a program's gates are a list"};

  NativeProgram program;
  program.basis = *basis;
  program.qubits = static_cast<std::uint8_t>(*bits);
  for (const Json& object : gates) {
    KIV_TRY(native::NativeGate gate, read_gate(object, *basis));
    program.gates.push_back(gate);
  }

  const Json& measure = member_or_null(document, "measure");
  if (!measure.is_array()) return Error{"a program's measurements are a list"};
  // One slot per classical bit. Entries may stand in any order in the document, and the final
  // layout still comes out bit by bit.
  std::vector<std::optional<native::Place>> measured(*bits);
  for (const Json& object : measure) {
    const Json& qubit_value = member_or_null(object, "qubit");
    const auto qubit = qubit_of(qubit_value);
    if (!qubit) return not_a_qubit(qubit_value);
    const auto bit = whole(member_or_null(object, "bit"));
    if (!bit || *bit >= *bits) {
      return Error{kiv_zuverur::json::dump(object) + ": a measurement's bit is one of the program's"};
    }
    // A filled slot is refused rather than overwritten, so a repeated bit cannot silently replace
    // an earlier measurement.
    if (measured[*bit]) return Error{"bit " + std::to_string(*bit) + " is measured twice"};
    measured[*bit] = *qubit;
  }
  std::set<native::Place> seen;
  // All gaps are found before the next loop starts, which lets that loop dereference every slot
  // without a test.
  for (std::size_t bit = 0; bit < measured.size(); ++bit) {
    if (!measured[bit]) return Error{"bit " + std::to_string(bit) + " measures no qubit"};
  }
  for (const auto& qubit : measured) {
    // insert reports false when the qubit is already in the set, which means an earlier bit
    // measures it too.
    if (!seen.insert(*qubit).second) return Error{"a qubit is measured into two bits"};
    program.final_layout.push_back(*qubit);
  }
  return program;
}

// Starts from the checked core members and fills in the rest; a failure at any step returns that
// step's error and no program.
Result<NativeProgram> recorded_program_from_json(const Json& document) {
  KIV_TRY(NativeProgram program, program_from_json(document));
  KIV_TRY(program.owed, recorded_residual(document));
  KIV_TRY(program.layout, recorded_qubits(document, "layout"));
  const auto swaps = whole(kiv_zuverur::json::member_or_null(document, "swaps"));
  if (!swaps) return Error{"a recorded program counts its swaps"};
  program.swaps = *swaps;
  const Json& qasm3 = kiv_zuverur::json::member_or_null(document, "qasm3");
  // Compared last, when all the other members are in place, so the text is written from the
  // finished program. A gate altered in the record shows up here when it changes that text.
  if (!qasm3.is_string() || qasm3.get_ref<const std::string&>() != program.qasm3()) {
    return Error{"the recorded program does not read back as the program that was sent"};
  }
  return program;
}

}  // namespace kiv_zuverur_qpu::open_provider
