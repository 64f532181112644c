/*
 * Turns an estimate's JSON request into checked settings, a clock and one computation, or into a
 * refusal coded QE08. Two field tables drive it: each row pairs a member's name with a reader,
 * which either uses the value at once or stores a pointer to it for a later step. `read_draft`
 * checks the member names, sets the default qubit, runs the readers, then settles the clock and
 * compares it with the qubit; `computation_given` picks the one road. The stored pointers lead
 * into the request, so it must stay alive and unchanged until the reading ends.
 */
#include "engine/estimate/options.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/fields.hpp"
#include "engine/members.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::estimate {

namespace {

using json::Json;
using zuverur_resource::InstructionSet;
using zuverur_resource::QubitParams;

// The bound is inclusive, and the refusal in `read_max_slowdown` spells 4096 out, so the two
// change together.
constexpr std::uint64_t kMostSlowdown = 4096;
constexpr double kMostDurationNs = 1e12;
constexpr double kMostReactionUs = 1e9;

struct ReferenceQubit {
  std::string_view name;
  QubitParams params;
};

// Each row gives gate time, measurement time, Clifford error and T error, in that order: ns-e4 is
// 50 ns, 100 ns, 0.0001 and 0.0001. Row order matters twice: `read_draft` takes index 3 as the
// default, and `read_qubit` lists the names in this order when it refuses.
const std::array<ReferenceQubit, 6>& reference_qubits() {
  static const std::array<ReferenceQubit, 6> qubits{{
      {"us-e3", {"(us, 1e-3)", 100000.0, 100000.0, 0.001, 0.000001, InstructionSet::gate}},
      {"us-e4", {"(us, 1e-4)", 100000.0, 100000.0, 0.0001, 0.000001, InstructionSet::gate}},
      {"ns-e3", {"(ns, 1e-3)", 50.0, 100.0, 0.001, 0.001, InstructionSet::gate}},
      {"ns-e4", {"(ns, 1e-4)", 50.0, 100.0, 0.0001, 0.0001, InstructionSet::gate}},
      {"meas-e4", {"(ns, 1e-4)*", 100.0, 100.0, 0.0001, 0.05, InstructionSet::measurement}},
      {"meas-e6", {"(ns, 1e-6)*", 100.0, 100.0, 0.000001, 0.01, InstructionSet::measurement}},
  }};
  return qubits;
}

Error refused(std::string message) { return Error::coded(message, "QE08"); }

// The member of an estimate's request that holds its clock, read where the
// request arrives and by `clock_of`.
constexpr std::string_view kClock = "clock";

// A qubit's description as it is read: each member held until all are, so
// that they are judged in the order their faults are reported.
struct QubitDraft {
  // Null means the member was not held; otherwise it points into the request, which owns the
  // value.
  const Json* name = nullptr;
  const Json* instruction_set = nullptr;
  std::array<const Json*, 4> numbers{};
};

Status hold_name(const Json& value, QubitDraft& into) {
  into.name = &value;
  return success();
}

Status hold_instruction_set(const Json& value, QubitDraft& into) {
  into.instruction_set = &value;
  return success();
}

template <std::size_t Number>
Status hold_number(const Json& value, QubitDraft& into) {
  into.numbers[Number] = &value;
  return success();
}

// A qubit's description: its members, the numbers from the third on, each
// with its bound, in this order.
constexpr std::size_t kFirstNumber = 2;
// Positions are used as indices: 0 and 1 build the paths of the notes, and a number's row is
// `kFirstNumber` plus its slot, so "t_error" at 5 fills `numbers[3]`. Moving a row means moving
// its partners in `kQubitNumbers` and `hold_number`.
constexpr fields::Field<QubitDraft> kQubitFields[] = {
    {{"name"}, hold_name},         {{"instruction_set"}, hold_instruction_set}, {{"gate_ns"}, hold_number<0>},
    {{"meas_ns"}, hold_number<1>}, {{"clifford_error"}, hold_number<2>},        {{"t_error"}, hold_number<3>},
};
constexpr struct {
  double most;
  double QubitParams::*field;
} kQubitNumbers[] = {
    {kMostDurationNs, &QubitParams::gate_ns},
    {kMostDurationNs, &QubitParams::meas_ns},
    {1.0, &QubitParams::clifford_error},
    {1.0, &QubitParams::t_error},
};
constexpr auto kQubitMembers = fields::members_of(kQubitFields);
constexpr members::Table kQubitDescription{"a qubit's description", kQubitMembers};

// A qubit number strictly between 0 and `most`.
Result<double> qubit_number(const Json* value, std::string_view key, double most) {
  // A missing member, a wrong type and a number out of range get the same refusal. Whole numbers
  // pass, 20 becoming 20.0, and both bounds are excluded: a "t_error" of 1 fails since 1 < 1 is
  // false.
  if (value != nullptr && value->is_number()) {
    const double number = value->get<double>();
    if (number > 0.0 && number < most) return number;
  }
  return refused("the qubit's \"" + std::string(key) + "\" is a number between 0 and " + text::display(most) +
                 " (exclusive)");
}

// A text member of a qubit's description that holds no text runs as its
// default: said, since the answer's options would otherwise contradict it.
void note_not_text(const Json* value, std::string_view path, std::string_view instead,
                   std::vector<std::string>& notes) {
  if (value != nullptr && !value->is_string()) {
    notes.push_back(members::passed_over_note(path, *value, "is not a string", instead));
  }
}

// Points at the string inside the JSON value, without a copy. An empty string is still a text, so
// a qubit named "" keeps that name instead of becoming custom.
const std::string* text_of(const Json* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// An estimate's request as it is read: its settings, and the members held
// until the others are read (its computation, its clock).
struct Draft {
  Settings settings;
  std::array<const Json*, 3> roads{};  // by `Computation::Road`
  const Json* clock = nullptr;
};

// Holds the members first, then judges the instruction set before the numbers, whatever order the
// request wrote them in. The options are assigned at the end, once the four numbers have passed.
Status read_described_qubit(const Json& qubit, Draft& into) {
  QubitDraft draft;
  KIV_CHECK(fields::read<QubitDraft>(qubit, kQubitFields, draft));
  std::vector<std::string>& notes = into.settings.passed_over;
  InstructionSet instruction_set = InstructionSet::gate;
  // An unknown text is refused, while a value of another type falls back to gate with a note:
  // "pulse" fails, 5 runs as gate.
  if (const std::string* set = text_of(draft.instruction_set)) {
    if (*set == "measurement") {
      instruction_set = InstructionSet::measurement;
    } else if (*set != "gate") {
      return refused("\"instruction_set\" is gate or measurement, not " + text::excerpt(*set));
    }
  }
  const auto path = [](std::size_t field) { return "qubit." + std::string(kQubitFields[field].member.name); };
  note_not_text(draft.instruction_set, path(1), "gate used", notes);
  note_not_text(draft.name, path(0), "custom used", notes);
  const std::string* given_name = text_of(draft.name);
  const std::string name = given_name != nullptr ? *given_name : std::string("custom");
  QubitParams params{name, 0.0, 0.0, 0.0, 0.0, instruction_set};
  // The first bad number returns from here. For i = 1 the value is `numbers[1]`, its name comes
  // from row 3, "meas_ns", and the result lands in `params.meas_ns`.
  for (std::size_t i = 0; i < std::size(kQubitNumbers); ++i) {
    KIV_TRY(params.*kQubitNumbers[i].field,
            qubit_number(draft.numbers[i], kQubitFields[kFirstNumber + i].member.name, kQubitNumbers[i].most));
  }
  into.settings.options.qubit_name = name;
  into.settings.options.qubit = std::move(params);
  return success();
}

Status read_qubit(const Json& value, Draft& into) {
  if (value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    std::string names;
    // The names gathered for the refusal are complete only when no row matched, because a match
    // returns early. The comparison is exact, so case counts.
    for (const ReferenceQubit& reference : reference_qubits()) {
      if (reference.name == name) {
        into.settings.options.qubit_name = name;
        into.settings.options.qubit = reference.params;
        return success();
      }
      if (!names.empty()) names += ", ";
      names += reference.name;
    }
    return refused("\"qubit\": no reference qubit " + text::excerpt(name) + "; they are " + names +
                   " (or give one as an object)");
  }
  if (value.is_object()) return read_described_qubit(value, into);
  return refused("\"qubit\" is a reference qubit's name or an object");
}

// The enum's value is the slot in `roads` and also the row in `kEstimateFields`, so qasm, counts
// and routine must keep the same order in all three.
template <Computation::Road Road>
Status hold_road(const Json& value, Draft& into) {
  into.roads[static_cast<std::size_t>(Road)] = &value;
  return success();
}

Status read_budget(const Json& value, Draft& into) {
  if (value.is_number()) {
    const double budget = value.get<double>();
    if (budget > 0.0 && budget < 1.0) {
      into.settings.options.budget = budget;
      return success();
    }
  }
  return refused("\"budget\" is the probability the run may fail, between 0 and 1 (exclusive)");
}

Status read_calibration(const Json& value, Draft& into) {
  if (value.is_string()) {
    if (auto named = calibration::Calibration::named(value.get_ref<const std::string&>())) {
      into.settings.options.calibration = *named;
      return success();
    }
  }
  return refused("\"calibration\" is exact_matching (the default), union_find or assumed");
}

Status read_max_slowdown(const Json& value, Draft& into) {
  std::optional<std::uint64_t> slowdown;
  // The JSON library keeps a parsed 8 as unsigned but a value built from a C++ int as signed,
  // hence two branches. A floating-point value such as 2.0 and a negative number leave `slowdown`
  // empty.
  if (value.is_number_unsigned()) {
    slowdown = value.get<std::uint64_t>();
  } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    slowdown = static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  // The test for emptiness must come first: the other two dereference `slowdown`.
  if (!slowdown || *slowdown < 1 || *slowdown > kMostSlowdown) {
    return refused("\"max_slowdown\" is a whole number from 1 to 4096");
  }
  into.settings.options.max_slowdown = *slowdown;
  return success();
}

// Kept for `read_draft` to judge, so a bad "export" is reported before a bad "clock" although its
// row comes later.
Status hold_clock(const Json& value, Draft& into) {
  into.clock = &value;
  return success();
}

// `Export::none` has no spelling: it stays the default when the member is absent, and the text
// "none" is refused.
Status read_export(const Json& value, Draft& into) {
  if (value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    if (name == "counts") {
      into.settings.options.exported = Export::counts;
      return success();
    }
    if (name == "routine") {
      into.settings.options.exported = Export::routine;
      return success();
    }
  }
  return refused("\"export\" is counts (the logical-counts document) or routine (the routine document)");
}

// The routine export's name: one that holds no text names it "program".
Status read_name(const Json& value, Draft& into) {
  note_not_text(&value, "name", "program used", into.settings.passed_over);
  if (const std::string* name = text_of(&value)) into.settings.name = *name;
  return success();
}

// Every member an estimate's request holds, at every depth, each with its
// reading, in the order their faults are reported (the clock after the
// others, the computation after the settings); the documents under
// "counts" and "routine" and the clock are checked by their own readers.
constexpr fields::Field<Draft> kEstimateFields[] = {
    {{"qasm"}, hold_road<Computation::Road::qasm>},
    {{"counts"}, hold_road<Computation::Road::counts>},
    {{"routine"}, hold_road<Computation::Road::routine>},
    {{"budget"}, read_budget},
    {{"qubit", {&kQubitDescription}}, read_qubit},
    {{"calibration"}, read_calibration},
    {{"max_slowdown"}, read_max_slowdown},
    {{kClock}, hold_clock},
    {{"export"}, read_export},
    {{"name"}, read_name},
};
constexpr auto kEstimateMembers = fields::members_of(kEstimateFields);
constexpr members::Table kEstimateRequest{"an estimate's request", kEstimateMembers};

// The clock a request's "clock" value gives (none: the steps clock), and its
// reaction time as written.
Result<std::pair<Clock, std::optional<double>>> clock_given(const Json* value) {
  if (value == nullptr) return std::pair{Clock{}, std::optional<double>()};
  if (value->is_string() && value->get_ref<const std::string&>() == "steps") {
    return std::pair{Clock{}, std::optional<double>()};
  }
  // Exactly one member is allowed, so a stray key beside "reaction_us" is refused instead of
  // ignored.
  if (value->is_object() && value->size() == 1) {
    const Json* reaction = json::member(*value, "reaction_us");
    if (reaction != nullptr && reaction->is_number()) {
      const double us = reaction->get<double>();
      // The clock runs in ns, and the pair also keeps the µs as written: 0.1 gives 100 ns and 0.1.
      if (us > 0.0 && us < kMostReactionUs) return std::pair{Clock{us * 1000.0}, std::optional<double>(us)};
    }
  }
  return refused(
      "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a "
      "tick of the reaction time, t µs, above 0 and below 1e9");
}

Result<Draft> read_draft(const Json& request) {
  if (!request.is_object()) {
    return refused(
        "an estimate's request is an object: {\"qasm\" | \"counts\" | \"routine\", \"budget\", \"qubit\", "
        "\"calibration\", \"max_slowdown\", \"clock\", \"export\"}");
  }
  // A misspelt member ("max_slowdwn") would estimate with its default.
  KIV_CHECK(members::check(request, {&kEstimateRequest}, "QE08"));
  Draft draft;
  Settings& settings = draft.settings;
  // Defaults go in before the readers run, so a request without "qubit" keeps ns-e4, the row at
  // index 3.
  const ReferenceQubit& standard = reference_qubits()[3];
  settings.options.qubit_name = std::string(standard.name);
  settings.options.qubit = standard.params;
  KIV_CHECK(fields::read<Draft>(request, kEstimateFields, draft));

  KIV_TRY(const auto clock, clock_given(draft.clock));
  settings.clock = clock.first;
  settings.reaction_us = clock.second;
  const Options& options = settings.options;
  // The steps clock has no reaction time and skips this. On the default qubit, measured in 100 ns,
  // 0.05 µs is 50 ns and refused, while 0.1 µs is equal and passes.
  if (settings.clock.reaction_ns && *settings.clock.reaction_ns < options.qubit.meas_ns) {
    return refused("a reaction time of " + text::display(*settings.clock.reaction_ns / 1000.0) +
                   " µs is shorter than a measurement on this qubit, " + text::display(options.qubit.meas_ns / 1000.0) +
                   " µs, and a reaction includes the measurement it reacts to");
  }
  return draft;
}

// The computation of the roads a request gives.
Result<Computation> computation_given(const std::array<const Json*, 3>& roads) {
  // Slots are collected rather than counted so that the refusal can name them: qasm and routine
  // together give "not qasm and routine".
  std::vector<std::size_t> given;
  for (std::size_t road = 0; road < roads.size(); ++road) {
    if (roads[road] != nullptr) given.push_back(road);
  }
  if (given.empty()) {
    return refused(
        "give \"qasm\" (the program), \"counts\" (a logical-counts document) or \"routine\" (a routine document)");
  }
  if (given.size() > 1) {
    std::string names;
    for (const std::size_t road : given) {
      names += (names.empty() ? "" : " and ") + std::string(kEstimateFields[road].member.name);
    }
    return refused("give one of \"qasm\", \"counts\" and \"routine\", not " + names);
  }
  const auto road = static_cast<Computation::Road>(given.front());
  const Json& value = *roads[given.front()];
  // Only the program's type is judged here; a counts or routine value passes in whatever shape it
  // has. The value is then copied, so the computation no longer depends on the request.
  if (road == Computation::Road::qasm && !value.is_string()) return refused("\"qasm\" is the program's text");
  return Computation{road, value};
}

}  // namespace

// Looks at the clock alone: the reaction time is not compared with the qubit's measurement, so
// 0.05 µs gives a clock of 50 ns here. A null "clock" is turned into an absent one by hand, since
// this lookup does not pass through the field readers.
Result<Clock> clock_of(const Json& request) {
  const Json* value = request.is_object() ? json::member(request, kClock) : nullptr;
  KIV_TRY(const auto clock, clock_given(value == nullptr || value->is_null() ? nullptr : value));
  return clock.first;
}

// Does not ask for a computation: a request with settings and no road still reads.
Result<Settings> read_settings(const Json& request) {
  KIV_TRY(Draft draft, read_draft(request));
  return std::move(draft.settings);
}

// Member names and settings are not checked here. A request that is not an object leaves the roads
// empty and gets the refusal for giving none.
Result<Computation> computation_of(const Json& request) {
  Draft draft;
  if (request.is_object()) {
    // The roads alone: the first fields of the request's.
    KIV_CHECK(fields::read<Draft>(request, std::span(kEstimateFields).first(3), draft));
  }
  return computation_given(draft.roads);
}

// Settings are judged first, so {"budget": 2} is refused for its budget and not for its missing
// computation.
Result<Request> read_request(const Json& request) {
  KIV_TRY(Draft draft, read_draft(request));
  KIV_TRY(Computation computation, computation_given(draft.roads));
  return Request{std::move(draft.settings), std::move(computation)};
}

}  // namespace kiv_zuverur::engine::estimate
