#include "engine/debug/call.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/debug/branches.hpp"
#include "engine/debug/debugger.hpp"
#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

constexpr std::uint32_t kDefaultTop = 64;

// The names of a debugger request's members, each written once: the tables
// below and this file's readers take them; the program's ("qasm", "inputs",
// "noise", "method") are read by `prepare` and "outcomes" by
// `read_outcome_member`, as a job request's are.
struct Names {
  static constexpr std::string_view qasm = "qasm";
  static constexpr std::string_view inputs = "inputs";
  static constexpr std::string_view noise = "noise";
  static constexpr std::string_view method = "method";
  static constexpr std::string_view outcomes = "outcomes";
  static constexpr std::string_view probe = "probe";
  static constexpr std::string_view length = "length";
  static constexpr std::string_view outline = "outline";
  static constexpr std::string_view to = "to";
  static constexpr std::string_view line = "line";
  static constexpr std::string_view top = "top";
  static constexpr std::string_view qubits = "qubits";
  static constexpr std::string_view cut = "cut";
};

// A probe's member as a note names it: "probe.top".
std::string in_probe(std::string_view name) { return std::string(Names::probe) + "." + std::string(name); }

// Every member a debugger request holds, whichever call reads it: a page
// asks both calls with the same arguments, so "branches" takes the members
// of "step" too. "inputs" and "noise" are read by their own readers.
constexpr members::Member kProbeMembers[] = {{Names::top}, {Names::qubits}, {Names::cut}};
constexpr members::Table kProbe{"a probe", kProbeMembers};
constexpr members::Member kDebugMembers[] = {
    {Names::qasm},   {Names::inputs},  {Names::noise}, {Names::method}, {Names::outcomes}, {Names::probe, {&kProbe}},
    {Names::length}, {Names::outline}, {Names::to},    {Names::line}};
constexpr members::Table kDebugRequest{"a debugger request", kDebugMembers};
// What "branches" reads of them: the tree is the whole program's, so the
// members that walk or probe one path are passed over, and said.
constexpr std::string_view kStepOnly = "only a step reads it";
constexpr members::Member kBranchesMembers[] = {{Names::qasm},
                                                {Names::inputs},
                                                {Names::noise},
                                                {Names::method},
                                                {Names::outcomes, {}, members::Fate::PassedOver, kStepOnly},
                                                {Names::probe, {}, members::Fate::PassedOver, kStepOnly},
                                                {Names::length, {}, members::Fate::PassedOver, kStepOnly},
                                                {Names::outline, {}, members::Fate::PassedOver, kStepOnly},
                                                {Names::to, {}, members::Fate::PassedOver, kStepOnly},
                                                {Names::line, {}, members::Fate::PassedOver, kStepOnly}};
constexpr members::Table kBranchesRequest{"a debugger request", kBranchesMembers};

// The most entries listed; one of another type, or past the range, is
// noted with what is listed instead.
std::uint32_t top_of(const Json& probe, std::vector<std::string>& notes) {
  const Json& given = json::member_or_null(probe, Names::top);
  const auto top = whole_count(given);
  if (!top) {
    if (!given.is_null()) {
      notes.push_back(catalog::passed_over_note(in_probe(Names::top), given, catalog::not_whole(given),
                                                std::to_string(kDefaultTop) + " used"));
    }
    return kDefaultTop;
  }
  const auto held = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*top, 1, kMostTop));
  if (held != *top) {
    const std::string why = *top < 1 ? "is below 1" : "is above " + std::to_string(kMostTop);
    notes.push_back(catalog::passed_over_note(in_probe(Names::top), given, why, std::to_string(held) + " used"));
  }
  return held;
}

// A flag is set by true alone; another value than true or false is noted.
bool flag_of(const Json& args, std::string_view name, std::vector<std::string>& notes) {
  const Json& given = json::member_or_null(args, name);
  if (!given.is_null() && !given.is_boolean()) {
    notes.push_back(catalog::passed_over_note(name, given, "is not true or false", "false used"));
  }
  return given == true;
}

// Where "to" or "line" asks a step to move; neither leaves it at the start.
// A "to" given as null is no position.
Result<Move> read_move(const Json& args) {
  const Json* to = json::member(args, Names::to);
  const Json* line = json::member(args, Names::line);
  if (to != nullptr && line != nullptr) return refusal::tag("give \"to\" (a position) or \"line\", not both", "J003");
  if (to != nullptr) {
    if (to->is_string() && to->get_ref<const std::string&>() == "end") return Move{Move::Kind::end, 0};
    const auto target = whole_count(*to);
    if (!target) return named_call::not_a_whole_number(R"("to" is a position (a number of steps) or "end")", *to);
    return Move{Move::Kind::position, *target};
  }
  if (line != nullptr) {
    const auto wanted = whole_count(*line);
    if (!wanted) return named_call::not_a_whole_number(R"("line" is a line number)", *line);
    return Move{Move::Kind::line, *wanted};
  }
  return Move{};
}

// How far a step's request may walk, as its members say it before they are
// read whole: the walk's length is priced on this before the program is
// prepared.
Reach reach_of(const Json& args) {
  const Json& to = json::member_or_null(args, Names::to);
  Reach reach;
  reach.to_end = to.is_string() && to.get_ref<const std::string&>() == "end";
  reach.position = whole_count(to);
  reach.length = json::member_or_null(args, Names::length) == true;
  if (json::member(args, Names::to) == nullptr) reach.line = whole_count(json::member_or_null(args, Names::line));
  return reach;
}

// Moves the debugger as the step asks.
Status move_as_asked(Debugger& debugger, const Move& move) {
  switch (move.kind) {
    case Move::Kind::start: return success();
    case Move::Kind::end:
      for (;;) {
        KIV_TRY(const bool ran, debugger.step());
        if (!ran) return success();
      }
    case Move::Kind::position:
      KIV_CHECK(debugger.go_to(move.at));
      if (debugger.position < move.at) {
        return Error{"this path ends at position " + std::to_string(debugger.position) + ", before " +
                     std::to_string(move.at)};
      }
      return success();
    case Move::Kind::line: {
      const std::string text = std::to_string(move.at);
      if (!debugger.step_lines().contains(move.at)) return Error{"no step of the program is on line " + text};
      if (debugger.next_line() == move.at) return success();
      KIV_TRY(const bool ended, debugger.run_to(move.at));
      if (ended) return Error{"this path ends before it reaches line " + text};
      return success();
    }
  }
  return success();
}

// The steps a walk from the start takes to reach `line` on a program without
// steps of its own: the first gate step whose operation stands on it (none
// when it is the first step), or none when no gate does.
std::optional<std::size_t> steps_to(const Reading& reading, std::uint64_t line) {
  for (std::size_t k = 0; k < reading.program.ops.size() && k < reading.op_lines.size(); ++k) {
    if (reading.op_lines[k] == line) return k;
  }
  return std::nullopt;
}

// A program without steps of its own walks every gate and then every final
// measurement, so its path's length is known once it is read: a walk to the
// end, to a position or to a line past the limit is refused here, before
// the program's per-operation data is built and the steps up to the limit
// are run for nothing.
Status walk_within_limit(const Reading& reading, const Reach& reach) {
  const qasm::Program& program = reading.program;
  if (program.steps) return success();
  const std::size_t length = program.ops.size() + program.pairs.size();
  if (length <= kMostPathSteps) return success();
  bool past = reach.to_end || (reach.position && *reach.position > kMostPathSteps) || reach.length;
  if (reach.line) {
    const auto steps = steps_to(reading, *reach.line);
    past = past || (steps && *steps > kMostPathSteps);
  }
  if (past) return Error{path_too_long()};
  return success();
}

// The program a call prepares: for a step, its walk priced first.
Result<Prepared> prepared_for(bool branches, const Json& args) {
  const catalog::JobRequest request(args);
  KIV_TRY(Reading reading, read_program(request));
  if (!branches) KIV_CHECK(walk_within_limit(reading, reach_of(args)));
  return prepare(request, std::move(reading));
}

Result<Json> step(Asked asked, const std::atomic<bool>* stop) {
  KIV_TRY(std::vector<std::uint8_t> outcomes, std::move(asked.outcomes));
  KIV_TRY(Debugger debugger, Debugger::start(std::move(asked.prepared), std::move(outcomes)));
  debugger.stop = stop;
  KIV_TRY(const Probe probe, std::move(asked.probe));
  KIV_TRY(const Move move, std::move(asked.move));
  KIV_CHECK(move_as_asked(debugger, move));
  KIV_TRY(Json answer, debugger.probe(probe));
  if (!probe.notes.empty() && answer.is_object()) answer["notes"] = probe.notes;
  return answer;
}

}  // namespace

Result<Asked> read_call(std::string_view name, const Json& args) {
  // A line, a step or an input past 2^53 − 1 is not read alike by every
  // JSON reader: refused where it stands, as a job's request would be.
  KIV_CHECK(receipt::exact_request(args));
  // A misspelt member ("methd", "probe.qubit") would step as its default.
  KIV_CHECK(members::check(args, {&kDebugRequest}, "J003"));
  if (name != "branches" && name != "step") {
    return Error{"no debugger call " + text::excerpt(name) + "; the calls are step and branches"};
  }
  const bool branches = name == "branches";
  KIV_TRY(std::vector<std::string> notes, branches ? members::check(args, {&kBranchesRequest}, "J003")
                                                   : Result<std::vector<std::string>>(std::vector<std::string>{}));
  // A method that is no name steps as auto: said, since the answer names the method that ran.
  if (const Json& method = json::member_or_null(args, Names::method); !method.is_null() && !method.is_string()) {
    notes.push_back(catalog::passed_over_note(Names::method, method, "is not a method's name", "auto used"));
  }
  KIV_TRY(Prepared prepared, prepared_for(branches, args));
  if (branches) {
    return Asked{true, std::move(notes), std::move(prepared), std::vector<std::uint8_t>{}, Probe{}, Move{}};
  }
  return Asked{false,          std::move(notes), std::move(prepared), read_outcome_member(args), read_probe(args),
               read_move(args)};
}

Result<Json> run(Asked asked, const std::atomic<bool>* stop) {
  std::vector<std::string> notes = std::move(asked.notes);
  KIV_TRY(Json answer, asked.branches ? branches(asked.prepared, stop) : step(std::move(asked), stop));
  if (notes.empty() || !answer.is_object()) return answer;
  for (const Json& note : answer.value("notes", Json::array())) notes.push_back(note.get<std::string>());
  answer["notes"] = std::move(notes);
  return answer;
}

Result<Json> call(std::string_view name, const Json& args, const std::atomic<bool>* stop) {
  KIV_TRY(Asked asked, read_call(name, args));
  return run(std::move(asked), stop);
}

Result<std::optional<std::vector<std::uint32_t>>> Probe::read(const Json& probe, std::string_view name) {
  const Json& member = json::member_or_null(probe, name);
  if (member.is_null()) return std::optional<std::vector<std::uint32_t>>{};
  const Error refused{in_probe(name) + ": a list of qubit numbers"};
  if (!member.is_array()) return refused;
  std::vector<std::uint32_t> qubits;
  qubits.reserve(member.size());
  for (const Json& entry : member) {
    const auto qubit = whole_count(entry);
    if (!qubit || *qubit > std::numeric_limits<std::uint32_t>::max()) return refused;
    qubits.push_back(static_cast<std::uint32_t>(*qubit));
  }
  return std::optional(std::move(qubits));
}

Result<Probe> read_probe(const Json& args) {
  const Json& member = json::member_or_null(args, Names::probe);
  const Json& object = member.is_object() ? member : Json::object();
  Probe probe;
  if (!member.is_null() && !member.is_object()) {
    probe.notes.push_back(catalog::passed_over_note(Names::probe, member, "is not an object", "every default used"));
  }
  probe.top = top_of(object, probe.notes);
  KIV_TRY(probe.qubits, Probe::read(object, Names::qubits));
  KIV_TRY(probe.cut, Probe::read(object, Names::cut));
  probe.length = flag_of(args, Names::length, probe.notes);
  probe.outline = flag_of(args, Names::outline, probe.notes);
  return probe;
}

}  // namespace kiv_zuverur::engine::debug
