/*
 * Judges a proposed edit of a program, change by change, against ranges marked in the base text
 * and rules given as JSON. check() finds the held ranges, places each change in both texts, and
 * lets the text tests and then the gate tests add breaches to it; a change left with none is
 * allowed. The same rules can be put into sentences, and the held ranges can be listed for one
 * source. call() picks among these three by name. Lines count from 1 and ranges include both ends,
 * while changes and program operations are numbered from 0.
 */
#include "engine/versions/locks.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/checks/critique.hpp"
#include "engine/editor/lex.hpp"
#include "engine/named_call.hpp"
#include "engine/versions/lines.hpp"
#include "typed_json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::locks {

namespace {

using Json = nlohmann::ordered_json;
using typed_json::Value;

// Both markers are compared with the start of the trimmed line, so a line may be indented and may
// carry a note after the marker. The messages quote them too.
constexpr std::string_view kLock = "// @lock";
constexpr std::string_view kUnlock = "// @unlock";

Result<std::vector<std::string>> texts(const Value& value) {
  return typed_json::sequence<std::string>(value, typed_json::string);
}

// Checks the shape only: two unsigned numbers. Whether they make a sensible region is decided in
// Locks::from_json.
Result<std::pair<std::uint64_t, std::uint64_t>> line_pair(const Value& value) {
  KIV_TRY(const std::vector<std::uint64_t> numbers, typed_json::sequence<std::uint64_t>(value, typed_json::u64));
  if (numbers.size() != 2) {
    return Error{"invalid length " + std::to_string(numbers.size()) + ", expected a pair of line numbers"};
  }
  return std::make_pair(numbers[0], numbers[1]);
}

Result<Locks> read_locks(const Value& value) {
  // The locks are a map only: a sequence of values is no locks document.
  if (!value.is_object()) return typed_json::invalid_type(value, "struct Locks");
  Locks locks;
  KIV_CHECK(typed_json::record(
      value, "struct Locks",
      {{"gates", false,
        [&](const Value& v) -> Status {
          // A null leaves the list unset, which means no limit on gates. An empty list is
          // something else: it is set, and gate_tests then finds every added gate outside it.
          if (v.is_null()) return success();
          KIV_TRY(locks.gates, texts(v));
          return success();
        }},
       {"qubits", false,
        [&](const Value& v) -> Status {
          KIV_TRY(locks.qubits, typed_json::boolean(v));
          return success();
        }},
       {"avoid_gates", false,
        [&](const Value& v) -> Status {
          KIV_TRY(locks.avoid_gates, texts(v));
          return success();
        }},
       {"avoid_text", false,
        [&](const Value& v) -> Status {
          KIV_TRY(locks.avoid_text, texts(v));
          return success();
        }},
       {"region", false, [&](const Value& v) -> Status {
          // As with the gates, null means that no region was asked for.
          if (v.is_null()) return success();
          KIV_TRY(locks.region, line_pair(v));
          return success();
        }}}));
  return locks;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Changes the 26 ASCII letters only, so bytes of multi-byte characters pass through unaltered
    // and the locale plays no part.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

using text::joined;

Json breach(std::string_view rule, std::string why) { return Json{{"rule", rule}, {"why", std::move(why)}}; }

// The first held range a change touches: with removed lines, the range
// holding the first of them that is held; with none, the range the added
// lines go strictly inside (right before the lock or after the unlock is free).
const Range* held_range_hit(const std::vector<Range>& ranges, std::size_t line, std::size_t removed) {
  for (const Range& range : ranges) {
    const bool hit = removed > 0 ? (range.first <= line + removed - 1 && line <= range.last)
                                 : (range.first < line && line <= range.last);
    // Points into the caller's vector, so the result is good only while that vector lives
    // unchanged.
    if (hit) return &range;
  }
  return nullptr;
}

// Unlike a held range, a region takes additions at both of its edges. For region 4 to 6, lines
// added before 4 or before 7 are inside and before 8 outside; removing 6 and 7 is outside because
// 7 > 6.
bool outside_region(const std::pair<std::uint64_t, std::uint64_t>& region, std::size_t line, std::size_t removed) {
  const auto [first, last] = region;
  if (line < first) return true;
  if (removed > 0) return line + removed - 1 > last;
  return line > last + 1;
}

bool declares_qubits(std::string_view line) {
  const std::string_view trimmed = editor::lex::trim_white_space(line);
  // Returns before the pointer arithmetic below, which needs a trimmed view that lies within
  // `line`.
  if (trimmed.empty()) return false;
  // Drops the leading white space but keeps the trailing one, so a line that ends right after
  // "qubit " still matches. The space or bracket in each prefix keeps longer words such as
  // "qubits" from matching.
  const std::string_view from_first = line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
  return from_first.starts_with("qubit[") || from_first.starts_with("qubit ") || from_first.starts_with("qreg ");
}

// One change with where its added lines stand in the proposal (from 1).
struct Judged {
  versions::Change change;
  std::size_t proposal_first = 0;  // the added lines are proposal_first .. + added - 1
  Json breaches = Json::array();

  void add(Json found) {
    // A breach with the same rule and the same reason is kept once, so a change that adds one
    // avoided gate on ten lines reports it once.
    if (std::find(breaches.begin(), breaches.end(), found) == breaches.end()) breaches.push_back(std::move(found));
  }
};

std::vector<Judged> judged_changes(std::string_view base, std::string_view proposed) {
  std::vector<Judged> out;
  // Between two changes base and proposal lines match one to one, so each
  // change's added lines are shifted from its base line by what the earlier
  // changes added less what they removed.
  std::ptrdiff_t shift = 0;
  for (versions::Change& change : versions::changes(base, proposed)) {
    Judged judged;
    judged.proposal_first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(change.line) + shift);
    // Signed, because a change that removes more than it adds makes the shift negative. The sizes
    // are read here, before the change is moved away.
    shift += static_cast<std::ptrdiff_t>(change.added.size()) - static_cast<std::ptrdiff_t>(change.removed.size());
    judged.change = std::move(change);
    out.push_back(std::move(judged));
  }
  return out;
}

void text_tests(Judged& judged, const Locks& locks, const std::vector<Range>& ranges) {
  const versions::Change& change = judged.change;
  const std::size_t removed = change.removed.size();
  // Ranges and change.line both count base lines, so they can be compared directly.
  if (const Range* range = held_range_hit(ranges, change.line, removed)) {
    judged.add(breach("held", "lines " + std::to_string(range->first) + " to " + std::to_string(range->last) +
                                  " are held (" + std::string(kLock) + " \xE2\x80\xA6 " + std::string(kUnlock) + ")"));
  }
  if (locks.region && outside_region(*locks.region, change.line, removed)) {
    judged.add(breach("region", "it changes the program outside lines " + std::to_string(locks.region->first) +
                                    " to " + std::to_string(locks.region->second) + ", the region asked for"));
  }
  // Looks at both sides, so removing, adding or rewriting a declaration each breach the rule, and
  // a rewrite is reported once.
  if (locks.qubits && (std::any_of(change.removed.begin(), change.removed.end(), declares_qubits) ||
                       std::any_of(change.added.begin(), change.added.end(), declares_qubits))) {
    judged.add(breach("qubits", "the qubit declarations are held"));
  }
  for (const std::string& entry : locks.avoid_text) {
    // Entry and line go through the same collapsing, so a difference in spacing alone does not
    // hide a match. The search is for a substring, not for whole words.
    const std::string wanted = editor::lex::collapse_white_space(entry);
    // An empty string is found in every line and would forbid all additions.
    if (wanted.empty()) continue;
    for (const std::string& line : change.added) {
      if (editor::lex::collapse_white_space(line).find(wanted) != std::string::npos) {
        judged.add(breach("avoid", "it adds `" + wanted + "`, which is to be avoided"));
        break;
      }
    }
  }
}

// The gates each change adds, judged against the allowed and avoided names;
// the proposal's reading failure when it does not read.
std::optional<std::string> gate_tests(std::vector<Judged>& judged, std::string_view proposed, const Locks& locks,
                                      const qasm::Inputs& inputs) {
  const std::set<std::string> avoided = names(locks.avoid_gates);
  // With no gate rule the proposal is not parsed at all, so one that cannot be read gets no breach
  // for it here.
  if (!locks.gates && avoided.empty()) return std::nullopt;
  const auto reading = qasm::parse_lines_with(proposed, inputs);
  if (!reading.ok()) {
    const std::string& message = reading.error().message;
    // Without a reading no gate can be assigned to a change, so every change is marked and none
    // ends up allowed.
    for (Judged& j : judged) {
      j.add(breach("reads", "the proposal does not read, so its gates cannot be checked: " + message));
    }
    return message;
  }
  const std::optional<std::set<std::string>> allowed =
      locks.gates ? std::optional<std::set<std::string>>(names(*locks.gates)) : std::nullopt;
  const auto& [program, lines] = *reading;
  for (std::size_t k = 0; k < program.ops.size(); ++k) {
    const std::size_t line = lines[k];
    // The added lines form a half-open range: three lines from 6 cover 6, 7 and 8. A change that
    // only removes has an empty range and holds no operation.
    const auto holder = std::find_if(judged.begin(), judged.end(), [line](const Judged& j) {
      return j.proposal_first <= line && line < j.proposal_first + j.change.added.size();
    });
    // The operation stands on a line the proposal did not add, so no gate rule applies to it.
    if (holder == judged.end()) continue;
    const std::string name = critique::gate_name(program.ops[k].kind);
    // Avoidance is tested first: a gate on both lists is reported as avoided, and one breach is
    // enough.
    if (avoided.contains(name)) {
      holder->add(breach("avoid", "it adds `" + name + "`, which is to be avoided"));
    } else if (allowed && !allowed->contains(name)) {
      holder->add(breach("gates", "it adds `" + name + "`, and only " + joined(*allowed, ", ") + " may be used"));
    }
  }
  return std::nullopt;
}

Result<Locks> locks_member(const Json& args) {
  // One arm is a temporary, so the conditional yields a value of its own, which the reference
  // keeps alive until the function returns.
  const Json& given = args.is_object() && args.contains("locks") ? args["locks"] : Json();
  if (given.is_null()) return Locks{};
  return Locks::from_json(given);
}

Json held_answer(std::string_view source, const qasm::Inputs& given) {
  const std::vector<Range> ranges = held(source);
  // Stays null when the source does not read, which sets that case apart from an empty array,
  // where it reads but no operation is held. The ranges need no parsing and are answered either
  // way.
  Json ops = nullptr;
  const auto reading = qasm::parse_lines_with(source, given);
  if (reading.ok()) {
    ops = Json::array();
    const std::vector<std::size_t>& lines = reading->second;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::size_t line = lines[k];
      if (std::any_of(ranges.begin(), ranges.end(),
                      [line](const Range& r) { return r.first <= line && line <= r.last; })) {
        // Adds the operation's index in the program, not its line.
        ops.push_back(k);
      }
    }
  }
  return Json{{"held", ranges_json(ranges)}, {"ops", std::move(ops)}};
}

Json brief_answer(const Locks& locks, std::string_view base) {
  Json rules = Json::array();
  const std::vector<Range> ranges = held(base);
  if (!ranges.empty()) {
    std::string lines;
    for (const Range& range : ranges) {
      if (!lines.empty()) lines += ", ";
      lines += std::to_string(range.first) + " to " + std::to_string(range.last);
    }
    // The ranges printed include the marker lines themselves.
    rules.push_back("Leave the lines between `" + std::string(kLock) + "` and `" + std::string(kUnlock) +
                    "` exactly as they are, the comments included (lines " + lines + ").");
  }
  if (locks.region) {
    rules.push_back("Change only lines " + std::to_string(locks.region->first) + " to " +
                    std::to_string(locks.region->second) + "; every other line stays as it is.");
  }
  // names() gives a sorted set, so the gates are listed in lower case and without repeats,
  // whatever order they were given in.
  if (locks.gates) rules.push_back("Use only these gates in what you add: " + joined(names(*locks.gates), ", ") + ".");
  if (locks.qubits) rules.push_back("Keep the qubit declarations as they are.");
  if (!locks.avoid_gates.empty()) {
    rules.push_back("Add none of these gates: " + joined(names(locks.avoid_gates), ", ") + ".");
  }
  for (const std::string& entry : locks.avoid_text) {
    rules.push_back("Add no line holding `" + editor::lex::collapse_white_space(entry) + "`.");
  }
  // Has to be read before `rules` is moved into the answer.
  const bool none = rules.empty();
  return Json{{"rules", std::move(rules)}, {"none", none}};
}

}  // namespace

Result<Locks> Locks::from_json(const nlohmann::ordered_json& document) {
  Result<Locks> read = read_locks(typed_json::from_document(document));
  if (!read.ok()) return Error::wrapped("not the rules: ", read.error());
  if (read->region) {
    const auto [first, last] = *read->region;
    // The order and the lower bound are checked once the document has been read. [4, 4] is one
    // line and passes; [0, 3] and [5, 4] are refused.
    if (first == 0 || first > last) {
      return Error{"region [" + std::to_string(first) + ", " + std::to_string(last) +
                   "]: lines count from 1, the first no later than the last"};
    }
  }
  return read;
}

// Brings gate names to one form before they are compared: " CX " and "cx" become a single entry,
// and blank names drop out.
std::set<std::string> names(const std::vector<std::string>& given) {
  std::set<std::string> out;
  for (const std::string& name : given) {
    const std::string_view trimmed = editor::lex::trim_white_space(name);
    if (!trimmed.empty()) out.insert(ascii_lower(trimmed));
  }
  return out;
}

std::vector<Range> held(std::string_view text) {
  std::vector<Range> ranges;
  // The line of the lock still open, 0 while none is (lines count from 1).
  std::size_t open = 0;
  std::size_t number = 0;
  std::size_t start = 0;
  // Runs at least once, so an empty text counts as one empty line, and a final line feed is
  // followed by one more. That agrees with the line numbers of the changes.
  for (bool more = true; more;) {
    const std::size_t end = text.find('\n', start);
    more = end != std::string_view::npos;
    const std::string_view line = text.substr(start, more ? end - start : std::string_view::npos);
    // On the last line `end` is npos and this wraps to 0, but `more` is already false and `start`
    // is not used again.
    start = end + 1;
    ++number;
    const std::string_view trimmed = editor::lex::trim_white_space(line);
    if (open == 0 && trimmed.starts_with(kLock)) {
      open = number;
    } else if (open != 0 && trimmed.starts_with(kUnlock)) {
      ranges.push_back({open, number});
      open = 0;
    }
  }
  // A lock that is never closed holds everything to the last line.
  if (open != 0) ranges.push_back({open, number});
  return ranges;
}

nlohmann::ordered_json ranges_json(const std::vector<Range>& ranges) {
  Json out = Json::array();
  for (const Range& range : ranges) out.push_back(Json::array({range.first, range.last}));
  return out;
}

nlohmann::ordered_json check(std::string_view base, std::string_view proposed, const Locks& locks,
                             const qasm::Inputs& inputs) {
  // Taken from the base, so a proposal that deletes or moves the markers cannot free the lines
  // they hold.
  const std::vector<Range> ranges = held(base);
  std::vector<Judged> judged = judged_changes(base, proposed);
  for (Judged& j : judged) text_tests(j, locks, ranges);
  const std::optional<std::string> unread = gate_tests(judged, proposed, locks, inputs);

  Json changes = Json::array();
  Json allowed = Json::array();
  for (std::size_t k = 0; k < judged.size(); ++k) {
    // The index is the change's number in versions::changes, as versions::apply expects it. The
    // test comes before the next line moves the breaches out.
    if (judged[k].breaches.empty()) allowed.push_back(k);
    changes.push_back(Json{{"index", k}, {"line", judged[k].change.line}, {"breaches", std::move(judged[k].breaches)}});
  }
  Json out = Json::object();
  // Two equal texts give no changes, and 0 == 0 makes that ok.
  out["ok"] = allowed.size() == judged.size();
  out["changes"] = std::move(changes);
  out["allowed"] = std::move(allowed);
  out["held"] = ranges_json(ranges);
  // Null when the proposal was read, and also when no gate rule called for reading it.
  out["unread"] = unread ? Json(*unread) : Json();
  return out;
}

Result<qasm::Inputs> inputs(const nlohmann::ordered_json& args, std::string_view name) {
  // Missing or null inputs are no error and give an empty set; anything else is read with the
  // call's name put in front of a failure.
  if (!args.is_object()) return qasm::Inputs{};
  const auto given = args.find("inputs");
  if (given == args.end() || given->is_null()) return qasm::Inputs{};
  return named_call::stored_inputs(*given, text::excerpt(name) + ": inputs: ");
}

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args) {
  // Turns other names down first, so what follows the two branches below can take "check" as
  // given.
  KIV_CHECK(named_call::pick(name, {"held", "check", "brief"}, "the rules"));
  if (name == "held") {
    KIV_TRY(const std::string_view source, named_call::text_member(args, name, "source"));
    KIV_TRY(const qasm::Inputs given, inputs(args, name));
    return held_answer(source, given);
  }
  if (name == "brief") {
    KIV_TRY(const Locks locks, locks_member(args));
    KIV_TRY(const std::string_view base, named_call::text_member(args, name, "base"));
    return brief_answer(locks, base);
  }
  // Arguments are read one after another and the first failure is returned, so this order decides
  // which one is reported when several are wrong.
  KIV_TRY(const std::string_view base, named_call::text_member(args, name, "base"));
  KIV_TRY(const std::string_view proposed, named_call::text_member(args, name, "proposed"));
  KIV_TRY(const Locks locks, locks_member(args));
  KIV_TRY(const qasm::Inputs given, inputs(args, name));
  return check(base, proposed, locks, given);
}

}  // namespace kiv_zuverur::engine::locks
