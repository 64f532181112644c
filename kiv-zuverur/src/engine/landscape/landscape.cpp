/*
 * Reads a saved landscape request and answer and recomputes what can be checked without running
 * the program again. `statement` names the operation from the members present, collects the stated
 * parities and, when no problems were handed in, calls `recomputed`. That reads the program and
 * temperature again, builds the plan and checks a run's one state or a replay's lines against it.
 * Null means that something needed could not be read, while false means that it was read and does
 * not agree. No state is kept between calls.
 */
#include "engine/landscape/landscape.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "engine/landscape/rules.hpp"
#include "json.hpp"
#include "zuverur_landscape/program.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::engine::landscape {

namespace {

namespace zl = zuverur_landscape;
using reading::number;

constexpr std::size_t kMostCells = 4096;
constexpr std::size_t kMostSeedDigits = 20;
constexpr std::size_t kDigestDigits = 64;
constexpr std::size_t kLineDigestDigits = 16;
// The least temperature above zero; zero itself is let through separately.
constexpr double kLeastWarmTemperature = 0.000001;

// The text as a whole number of type T, after an optional sign from `signs`.
template <class T>
std::optional<T> signed_decimal(std::string_view text, std::string_view signs) {
  std::string_view digits = text;
  bool negative = false;
  // At most one sign is taken, and only one named in `signs`. With "+-", "+5" goes on as "5",
  // while "+-5" keeps its "-" and fails the digit test.
  if (!digits.empty() && signs.find(digits.front()) != std::string_view::npos) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (!reading::digits(digits)) return std::nullopt;
  // `from_chars` reads a leading minus but no plus, so the text is spelled again with the minus
  // alone.
  std::string kept = negative ? "-" : "";
  kept.append(digits);
  T value{};
  const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
  // Catches numbers too large for T: 18446744073709551616 is all digits but is one more than 64
  // unsigned bits hold.
  if (error != std::errc{} || end != kept.data() + kept.size()) return std::nullopt;
  return value;
}

// A replay's lines: the separator is a line feed, with any carriage return
// before it; one final separator ends the text rather than a line.
std::vector<std::string_view> replay_lines(std::string_view text) {
  // Takes off one final separator only. "a\n" is one line, while "a\n\n" is "a" and an empty line,
  // which later fails the count of fields. An empty text also gives one empty line.
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    // A carriage return is dropped only where a line feed follows, so one at the end of an
    // unfinished last line stays part of its last field.
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) return lines;
    text.remove_prefix(feed + 1);
  }
}

// Each blank separates, so "1  2" with two blanks gives "1", "" and "2". Doubled or trailing
// blanks thus change the count of fields instead of being skipped.
std::vector<std::string_view> split_at_blanks(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t blank = line.find(' ');
    fields.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) return fields;
    line.remove_prefix(blank + 1);
  }
}

// Whether the number stated under `key` is `expected`, compared as doubles.
bool states(const Json& result, std::string_view key, double expected) {
  // A member that is missing or not a number does not state the value, so the answer is false and
  // not an error.
  const auto stated = number(json::member_or_null(result, key));
  return stated && *stated == expected;
}

// Whether a run result states the plan: its mode, and its temperature,
// restarts and sweeps as the run document writes them for that mode.
bool states_plan(const Json& result, const zl::run::Plan& plan) {
  using Mode = zl::run::Plan::Mode;
  // Outside sample mode the temperature must be stated as 0, and in settle mode the restarts must
  // be 1, whatever the plan itself holds.
  return json::string_member(result, "mode") == zl::run::mode_name(plan.mode) &&
         states(result, "temperature", plan.mode == Mode::sample ? plan.temperature : 0.0) &&
         states(result, "restarts", plan.mode == Mode::settle ? 1.0 : static_cast<double>(plan.restarts)) &&
         states(result, "sweeps", static_cast<double>(plan.sweeps));
}

Json recomputed_run(const Json& result, const zl::program::Program& program,
                    const std::optional<zl::run::Plan>& plan) {
  const auto state = cells(json::member_or_null(result, "state"));
  const auto energy = number(json::member_or_null(result, "energy"));
  if (!state || !energy) return nullptr;
  // The size is tested first, so the energy is computed only for a state with one cell for each of
  // the program's variables. A state of another length is a wrong energy, not an unreadable one.
  const bool energy_holds = state->size() == program.landscape.n &&
                            *energy == static_cast<double>(program.landscape.energy(*state));
  // Without a plan "plan" is false, while "energy" is still judged, as it needs only the program
  // and the state.
  return Json{{"energy", energy_holds}, {"plan", plan && states_plan(result, *plan)}};
}

Json recomputed_replay(const Json& result, const zl::program::Program& program,
                       const std::optional<zl::run::Plan>& plan) {
  const auto lines = json::string_member(result, "lines");
  if (!lines) return nullptr;
  // Both start as holding and can only turn false, so one bad line decides for the whole replay.
  bool energy_holds = true;
  bool plan_holds = plan.has_value();
  for (const std::string_view line : replay_lines(*lines)) {
    const auto fields = split_at_blanks(line);
    // A line that does not read ends the work with null, even when earlier lines were already
    // found wrong.
    if (fields.size() != 7) return nullptr;
    const auto state = state_cells(fields[2]);
    const auto energy = signed_decimal<std::int64_t>(fields[3], "+-");
    if (!state || !energy) return nullptr;
    if (state->size() != program.landscape.n || program.landscape.energy(*state) != *energy) {
      energy_holds = false;
      // A line with a wrong energy is not tested against its digest, so it fails "energy" and
      // leaves "plan" as it was.
      continue;
    }
    const auto seed = signed_decimal<std::uint64_t>(fields[0], "+");
    // Without a readable seed no digest can be made. The line is passed over and does not count
    // against the plan.
    if (!seed || !plan) continue;
    const std::string digest = zl::run::replay_digest(program.text, *seed, *plan, *state, *energy);
    // The whole field is compared with the first 16 digits, so a field of 15 or 17 digits fails
    // too.
    if (fields[6] != std::string_view(digest).substr(0, kLineDigestDigits)) plan_holds = false;
  }
  return Json{{"energy", energy_holds}, {"plan", plan_holds}};
}

}  // namespace

std::optional<std::string_view> op_of(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  // The order decides when several members are present: a result with "rows" and "lines" is a
  // replay, and one with "rows" and "state" is a sweep.
  if (result.contains("lines")) return "replay";
  if (result.contains("rows")) return result.contains("target") ? "compare" : "sweep";
  if (result.contains("state")) return "run";
  return std::nullopt;
}

std::vector<Pair> stated(const Json& member, bool single) {
  const auto pair_of = [](const Json& entry) -> std::optional<Pair> {
    const auto parity = json::string_member(entry, "parity");
    // An entry without a text parity states nothing and is dropped; one without a text kernel is
    // kept with an empty name.
    if (!parity) return std::nullopt;
    return Pair{std::string(json::string_member(entry, "kernel").value_or("")), std::string(*parity)};
  };
  std::vector<Pair> pairs;
  if (single) {
    if (auto pair = pair_of(member)) pairs.push_back(std::move(*pair));
    return pairs;
  }
  const Json& kernels = json::member_or_null(member, "kernels");
  if (!kernels.is_array()) return pairs;
  for (const Json& entry : kernels) {
    if (!entry.is_object()) continue;
    if (auto pair = pair_of(entry)) pairs.push_back(std::move(*pair));
  }
  return pairs;
}

std::optional<double> temperature_value(const Json& value) {
  std::optional<double> read;
  if (value.is_number()) {
    read = value.get<double>();
  } else if (value.is_string()) {
    read = zl::program::decimal(value.get_ref<const std::string&>());
  }
  if (!read || !std::isfinite(*read)) return std::nullopt;
  // Negative numbers fall below the bound and are refused, but -0.0 equals 0.0 and passes.
  // 0.0000005 is refused, 0.000001 is kept.
  if (*read != 0.0 && *read < kLeastWarmTemperature) return std::nullopt;
  return read;
}

std::optional<std::vector<std::int8_t>> cells(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return state_cells(value.get_ref<const std::string&>());
}

std::optional<std::vector<std::int8_t>> state_cells(std::string_view text) {
  if (text.empty() || text.size() > kMostCells) return std::nullopt;
  std::vector<std::int8_t> out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '+') {
      out.push_back(1);
    } else if (c == '-') {
      out.push_back(-1);
    } else if (c == '0') {
      out.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

Seed seed_value(const Json& value) {
  if (value.is_number()) {
    // Read as a double, so 2^64 - 1 written as a number is already 2^64.
    const double x = value.get<double>();
    // The range is tested before the cast, since converting a double outside 64 bits is undefined.
    // 5.0 gives 5; 2.5 fails the test for a whole number.
    if (x >= 0.0 && x < 18446744073709551616.0 && std::trunc(x) == x) return {true, static_cast<std::uint64_t>(x)};
    return {};
  }
  if (!value.is_string()) return {};
  const auto& text = value.get_ref<const std::string&>();
  // The limit counts characters, so a small seed padded with zeros to 21 digits is refused too.
  if (text.size() > kMostSeedDigits) return {};
  if (const auto read = signed_decimal<std::uint64_t>(text, "")) return {true, *read};
  return {};
}

std::optional<std::string_view> hex_of(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = value.get_ref<const std::string&>();
  if (!reading::lower_hex(text, kDigestDigits)) return std::nullopt;
  // The view points into the string held by `value`, so it must not outlive that JSON value.
  return text;
}

Json recomputed(const Json& request, const Json& result) {
  const auto op = op_of(result);
  // Sweeps, compares and results of no known operation have nothing to recompute here.
  if (op != "run" && op != "replay") return nullptr;
  const auto text = json::string_member(request, "program");
  if (!text) return nullptr;
  auto program = zl::program::read(*text);
  if (!program) return nullptr;
  std::optional<double> temperature;
  if (const Json& given = json::member_or_null(request, "temperature"); !given.is_null()) {
    temperature = temperature_value(given);
    // A temperature that is given but does not read ends in null; it does not fall back to the
    // program's own, which is used when the member is missing or null.
    if (!temperature) return nullptr;
  }
  std::optional<zl::run::Plan> plan;
  // If no plan can be made, `plan` stays empty and the answer says "plan": false, with the energy
  // still checked.
  if (auto made = zl::run::Plan::of(*program, temperature)) plan = *made;
  return op == "run" ? recomputed_run(result, *program, plan) : recomputed_replay(result, *program, plan);
}

Json statement(const Json& request, const Json& result, const std::vector<std::string>& problems) {
  const auto op = op_of(result);
  const Json& member = json::member_or_null(result, "member");
  Json parities = Json::array();
  // A run or replay states one pair on the member itself; other results are read from its
  // "kernels" list.
  for (const Pair& pair : stated(member, op == "run" || op == "replay")) {
    parities.push_back(Json{{"kernel", pair.kernel}, {"parity", pair.parity}});
  }
  Json made = Json::object();
  made["op"] = op ? Json(std::string(*op)) : Json(nullptr);
  made["member"] = json::member_or_null(member, "id");
  made["parities"] = std::move(parities);
  made["problems"] = problems;
  made["recomputed"] = problems.empty() ? recomputed(request, result) : Json(nullptr);
  return made;
}

}  // namespace kiv_zuverur::engine::landscape
