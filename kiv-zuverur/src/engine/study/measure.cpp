/*
 * Turns one participant's record into a single JSON document of measures. The inputs and the
 * optional history are read first, and a failure in either ends the call. With a history, the
 * edits, designs and attribution are weighed; choices, predictions, probes and ownership answers
 * come straight from the record. Malformed entries are skipped and stay out of the counts, so each
 * count tells how much its mean rests on. The loops that watch the stop flag simply break and hand
 * back partial results, which is why measure reads the flag once more before it answers.
 */
#include "engine/study/measure.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/checks/critique.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/checks/novelty.hpp"
#include "engine/editor/lex.hpp"
#include "engine/stop_flag.hpp"
#include "engine/study/converge.hpp"
#include "engine/study/probe.hpp"
#include "engine/versions/authorship.hpp"
#include "engine/versions/history.hpp"
#include "engine/versions/verify.hpp"
#include "json.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::study {

namespace {

using converge::thousandths;

// The record's members, each read as absent when the record is not an object.
const Json& member_of(const Json& record, std::string_view name) { return json::member_or_null(record, name); }

// The fallback is static because a reference is returned: it must outlive the call. Callers can
// loop over the result without checking that the member exists or is a list.
const Json& array_member(const Json& record, std::string_view name) {
  static const Json kNone = Json::array();
  const Json& value = member_of(record, name);
  return value.is_array() ? value : kNone;
}

// An empty list sums to 0, so it is the callers that must guard the division when they take a
// mean.
double sum(const std::vector<double>& values) {
  double total = 0;
  for (const double value : values) total += value;
  return total;
}

// The mean rounded, null for no values.
Json mean_of(const std::vector<double>& values) {
  // Without this check an empty list would divide 0 by 0.
  if (values.empty()) return Json();
  return thousandths(sum(values) / static_cast<double>(values.size()));
}

// A JSON integer written without fraction or exponent that is not negative.
std::optional<std::uint64_t> count_of(const Json& value) {
  // The unsigned case goes first because is_number_integer also holds for unsigned values, and one
  // above the signed 64-bit range would not survive the signed read below.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Parsed non-negative integers are stored unsigned, but a value built in code from a plain int
  // is stored signed, so both forms are accepted.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  // Reached by negative integers and by floating-point values: 3.0 is refused although it is
  // whole.
  return std::nullopt;
}

// A member of a critique's measures as a number; missing or not a number is 0.
double measured(const Json& measures, std::string_view name) {
  // Since a missing count reads as 0 on both sides of an edit, it yields a saving of 0 and sways
  // the score neither way.
  const Json& value = json::member_or_null(measures, name);
  return value.is_number() ? value.get<double>() : 0.0;
}

// The savings an edit is scored on, in the order they are weighed.
constexpr std::array<std::string_view, 4> kSavings = {"two_qubit", "depth", "t_count", "gates"};

// The person's edits that are proved to keep the program: each scored +1
// when it made the program cheaper on no count dearer, −1 when dearer on no
// count cheaper, 0 otherwise.
Json quality(const versions::History& history, const qasm::Inputs& inputs, const std::atomic<bool>* stop) {
  // Version ids mapped to their index in the versions list, so that a parent can be looked up by
  // name for each edit.
  const std::map<std::string, std::size_t> positions = history.positions();
  const std::vector<versions::Version>& all = history.versions;
  std::vector<double> scores;
  std::map<std::string, std::vector<double>, std::less<>> savings;
  std::uint64_t improved = 0;
  std::uint64_t worsened = 0;
  for (const versions::Version& version : all) {
    if (stop_flag::stopped(stop)) break;
    // A version without parents has nothing to be compared with. When there are several parents,
    // only the first serves as the state before the edit.
    if (version.by.kind != versions::Kind::person || version.parents.empty()) continue;
    const auto parent = positions.find(version.parents.front());
    // A history can be read although a parent's name matches none of its versions; such an edit is
    // skipped, and the others still count.
    if (parent == positions.end()) continue;
    auto before = qasm::parse_lines_with(all[parent->second].source, inputs);
    if (!before.ok()) continue;
    auto after = qasm::parse_lines_with(version.source, inputs);
    if (!after.ok()) continue;
    // The comparison is given no bound of its own, so the stop flag is passed on to let a long
    // proof be ended.
    const Json verdict = equiv::equivalent_programs(before.value().first, after.value().first, equiv::kUnbounded, stop);
    // A check on random states is not a proof that the edit kept the program.
    const Json& how = json::member_or_null(verdict, "how");
    // A missing verdict reads as null, which differs from "equivalent", so the edit is skipped
    // rather than counted.
    if (json::member_or_null(verdict, "verdict") != "equivalent" || how == "random") continue;

    const Json old_measures = critique::measures(before.value().first);
    const Json new_measures = critique::measures(after.value().first);
    bool cheaper = false;
    bool dearer = false;
    for (const std::string_view name : kSavings) {
      // Old minus new: a positive saving means the edit lowered the count. Going from 6 gates to 4
      // gives 2.
      const double saving = measured(old_measures, name) - measured(new_measures, name);
      // Filled for every counted edit, also with zeros, so each list is as long as scores and the
      // means share one denominator.
      savings[std::string(name)].push_back(saving);
      cheaper = cheaper || saving > 0;
      dearer = dearer || saving < 0;
    }
    // Both flags set, or neither, gives 0. An edit that removes two-qubit gates but adds T gates
    // is therefore counted in "edits" yet neither improved nor worsened.
    const double score = cheaper && !dearer ? 1.0 : dearer && !cheaper ? -1.0 : 0.0;
    improved += score > 0 ? 1 : 0;
    worsened += score < 0 ? 1 : 0;
    scores.push_back(score);
  }

  const std::size_t n = scores.size();
  Json out = Json::object();
  out["edits"] = n;
  out["improved"] = improved;
  out["worsened"] = worsened;
  out["share"] = n == 0 ? Json() : thousandths(static_cast<double>(improved) / static_cast<double>(n));
  // Below four edits a half would hold a single score or none, so no trend is given.
  if (n < 4) {
    out["trend"] = nullptr;
  } else {
    // Integer division hands the odd edit to the later half: 5 scores split into 2 and 3.
    const std::size_t half = n / 2;
    const std::vector<double> earlier(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(half));
    const std::vector<double> later(scores.begin() + static_cast<std::ptrdiff_t>(half), scores.end());
    // Mean of the later half minus mean of the earlier, so a positive trend means the edits got
    // better. Scores −1, 0, 1, 1 give 1 − (−0.5) = 1.5.
    out["trend"] = thousandths(sum(later) / static_cast<double>(later.size()) -
                               sum(earlier) / static_cast<double>(earlier.size()));
  }
  Json mean_saving = Json::object();
  // The map is sorted, so the members come out by name (depth, gates, t_count, two_qubit) and not
  // in the order of kSavings. With no counted edit the object stays empty.
  for (const auto& [name, values] : savings) mean_saving[name] = mean_of(values);
  out["mean_saving"] = std::move(mean_saving);
  return out;
}

// The participant's distinct programs that read: a person's versions, the
// first of each text up to white space at its ends.
std::vector<converge::Design> designs_of(const versions::History& history, const qasm::Inputs& inputs,
                                         const std::atomic<bool>* stop) {
  std::set<std::string, std::less<>> seen;
  std::vector<converge::Design> out;
  for (const versions::Version& version : history.versions) {
    if (stop_flag::stopped(stop)) break;
    if (version.by.kind != versions::Kind::person) continue;
    // This comes after the test of who made the version, so a text an assistant wrote first does
    // not shut out the same text from the person later. Only the comparison uses the trimmed text;
    // the design keeps the source as written.
    if (!seen.insert(std::string(editor::lex::trim_white_space(version.source))).second) continue;
    if (!qasm::parse_lines_with(version.source, inputs).ok()) continue;
    out.push_back(converge::Design{version.id, version.source, version.at});
  }
  return out;
}

// Spread among the designs. One design has nothing to differ from, so "vendi" stays null below
// two. A failed cohort is passed on as an error and fails the whole of measure, unlike a failed
// attribution, which merely leaves its member out.
Result<Json> diversity(const std::vector<converge::Design>& designs, const qasm::Inputs& inputs,
                       const std::atomic<bool>* stop) {
  Json out = Json::object();
  out["designs"] = designs.size();
  out["vendi"] = nullptr;
  if (designs.size() >= 2) {
    KIV_TRY(const Json cohort, converge::cohort(designs, inputs, 0, stop));
    out["vendi"] = json::member_or_null(cohort, "vendi");
  }
  return out;
}

// Averages the novelty of the designs one at a time. Its "designs" counts those that got a number,
// so it can be lower than the count under "diversity", though both start from the same list.
Json novelty_of(const std::vector<converge::Design>& designs, const qasm::Inputs& inputs,
                const std::atomic<bool>* stop) {
  std::vector<double> found;
  for (const converge::Design& design : designs) {
    if (stop_flag::stopped(stop)) break;
    const Json assessed = novelty::assess(design.qasm, inputs, {}, {}, std::nullopt, stop);
    const Json& value = json::member_or_null(assessed, "novelty");
    if (value.is_number()) found.push_back(value.get<double>());
  }
  Json out = Json::object();
  out["designs"] = found.size();
  out["mean"] = mean_of(found);
  return out;
}

// The participant's share of the head's gates, a gate a person reworked
// from a model's or an agent's counting half; none without a head or gates.
std::optional<double> authorship(const versions::History& history, const qasm::Inputs& inputs,
                                 const std::atomic<bool>* stop) {
  const auto head = history.head();
  // A history with no versions, or one that forks into two heads, has no single program to
  // attribute.
  if (!head.ok()) return std::nullopt;
  const auto counted = history.authorship(head.value()->id, inputs, stop);
  // The zero test protects the division at the end.
  if (!counted.ok() || counted.value().of_gates == 0) return std::nullopt;
  auto gates = [&](versions::Hand hand) {
    // A hand that made no gate may have no entry, which reads as 0 here.
    const auto found = counted.value().gates.find(hand);
    return found == counted.value().gates.end() ? 0.0 : static_cast<double>(found->second);
  };
  // With 6 gates by the person, 2 reworked from an assistant's and 10 in all: (6 + 0.5 × 2) / 10 =
  // 0.7.
  return (gates(versions::Hand::person) +
          0.5 * (gates(versions::Hand::assistant_then_person) + gates(versions::Hand::agent_then_person))) /
         static_cast<double>(counted.value().of_gates);
}

// Copies four members of the followed history into a new object, in a fixed order. A failure
// becomes an empty result, so measure leaves the member out instead of failing.
std::optional<Json> convergence(const versions::History& history, const qasm::Inputs& inputs,
                                const std::atomic<bool>* stop) {
  const auto followed = converge::history(history, inputs, stop);
  if (!followed.ok()) return std::nullopt;
  Json out = Json::object();
  for (const char* name : {"share", "converging", "organic", "assisted"})
    out[name] = json::member_or_null(followed.value(), name);
  return out;
}

// Why the history does not verify (its first problem, and how many more), or
// none when it does. Versions sealed under a key other than the record's
// participant's count as problems.
std::optional<std::string> unverified(const versions::History& history, const Json& participant,
                                      const std::atomic<bool>* stop) {
  std::optional<std::string> signer;
  // A participant that is not a string names no signer, and the verification then runs without an
  // expected one.
  if (participant.is_string()) signer = participant.get<std::string>();
  const versions::Check check = history.verify(signer, stop);
  if (check.ok || check.problems.empty()) return std::nullopt;
  std::string why = check.problems.front();
  // The first problem is already spelled out, so two problems read "...; and 1 more problem".
  const std::size_t more = check.problems.size() - 1;
  if (more > 0) why += "; and " + std::to_string(more) + (more == 1 ? " more problem" : " more problems");
  return why;
}

// Compares how often the best option was picked with how often blind picking would have found it.
// "chance" averages 1/k over the counted choices, as they may differ in size: k of 2, 3 and 4
// gives (0.5 + 0.333 + 0.25) / 3 = 0.361.
Json selection(const Json& record) {
  std::uint64_t choices = 0;
  std::uint64_t best_taken = 0;
  double chance = 0;
  for (const Json& element : array_member(record, "choices")) {
    const auto k = count_of(json::member_or_null(element, "k"));
    const auto picked = count_of(json::member_or_null(element, "picked"));
    const auto best = count_of(json::member_or_null(element, "best"));
    // Options are numbered from 0, so picked and best must lie below k. With fewer than two
    // options there was no choice to make.
    if (!k || !picked || !best || *k < 2 || *picked >= *k || *best >= *k) continue;
    ++choices;
    best_taken += *picked == *best ? 1 : 0;
    chance += 1.0 / static_cast<double>(*k);
  }
  Json out = Json::object();
  out["choices"] = choices;
  out["best_taken"] = best_taken;
  const double n = static_cast<double>(choices);
  out["rate"] = choices == 0 ? Json() : thousandths(static_cast<double>(best_taken) / n);
  out["chance"] = choices == 0 ? Json() : thousandths(chance / n);
  return out;
}

std::optional<double> share_between_0_and_1(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double share = value.get<double>();
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(share >= 0 && share <= 1)) return std::nullopt;
  return share;
}

// Fits got = slope × predicted + intercept by least squares over the entries where both shares are
// valid. A slope of 1 with intercept 0 would mean predictions that match the results on the whole.
Json calibration(const Json& record) {
  std::vector<double> predicted;
  std::vector<double> got;
  std::uint64_t top_right = 0;
  for (const Json& element : array_member(record, "predictions")) {
    const auto p = share_between_0_and_1(json::member_or_null(element, "share"));
    const auto g = share_between_0_and_1(json::member_or_null(element, "got"));
    if (!p || !g) continue;
    predicted.push_back(*p);
    got.push_back(*g);
    // Only a JSON true counts; the number 1 does not equal it.
    top_right += json::member_or_null(element, "right") == true ? 1 : 0;
  }
  const std::size_t n = predicted.size();
  std::vector<double> off;
  for (std::size_t i = 0; i < n; ++i) off.push_back(std::fabs(predicted[i] - got[i]));
  Json slope;
  Json intercept;
  if (n >= 2) {
    const double mean_p = sum(predicted) / static_cast<double>(n);
    const double mean_g = sum(got) / static_cast<double>(n);
    double sxx = 0;
    double sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sxx += (predicted[i] - mean_p) * (predicted[i] - mean_p);
      sxy += (predicted[i] - mean_p) * (got[i] - mean_g);
    }
    // Equal predictions put every point on one vertical line, where sxx is 0 and no slope exists;
    // both members then stay null.
    if (sxx > tolerance::kNoSpread) {
      const double line = sxy / sxx;
      slope = thousandths(line);
      // Uses the unrounded slope, so rounding enters once. Predictions 0.2 and 0.6 with results
      // 0.3 and 0.5 give 0.04 / 0.08 = 0.5, then 0.4 − 0.5 × 0.4 = 0.2.
      intercept = thousandths(mean_g - line * mean_p);
    }
  }
  Json out = Json::object();
  out["predictions"] = n;
  out["top_right"] = top_right;
  out["mean_off"] = mean_of(off);
  out["slope"] = std::move(slope);
  out["intercept"] = std::move(intercept);
  return out;
}

// Probe answers scored in the record's order; a probe whose scoring fails is
// left out, an answer without a numeric score counts 0.
Json unassisted(const Json& record, const std::atomic<bool>* stop) {
  std::vector<double> scores;
  std::map<std::string, std::vector<double>, std::less<>> by_probe;
  for (const Json& element : array_member(record, "probes")) {
    if (stop_flag::stopped(stop)) break;
    const Json& probe = json::member_or_null(element, "probe");
    const Json& source = json::member_or_null(element, "source");
    // Needed before the get_ref calls below, which throw when the value is not a string.
    if (!probe.is_string() || !source.is_string()) continue;
    const auto scored = score_probe(probe.get_ref<const std::string&>(), source.get_ref<const std::string&>());
    if (!scored.ok()) continue;
    const Json& score = json::member_or_null(scored.value(), "score");
    const double value = score.is_number() ? score.get<double>() : 0.0;
    scores.push_back(value);
    by_probe[probe.get<std::string>()].push_back(value);
  }
  // Fitted over all probes together, so the order of the list in the record decides the trend.
  const std::optional<double> trend = converge::slope(scores);
  Json means = Json::object();
  for (const auto& [id, values] : by_probe) means[id] = mean_of(values);
  Json out = Json::object();
  out["probes"] = scores.size();
  out["mean"] = mean_of(scores);
  out["trend"] = trend ? thousandths(*trend) : Json();
  out["by_probe"] = std::move(means);
  return out;
}

Json ownership(const Json& record) {
  std::vector<double> item_means;
  for (const std::vector<double>& numbers : ownership_answers(record)) {
    // Non-numeric items are already gone, so it is the numbers left that must match the length of
    // the questionnaire: six items of which one is text can still pass.
    bool on_scale = numbers.size() == kOwnershipItems.size();
    // One number outside 1 to 7 drops the whole answer, not just that item.
    for (const double number : numbers) on_scale = on_scale && number >= 1 && number <= 7;
    if (on_scale) item_means.push_back(sum(numbers) / static_cast<double>(numbers.size()));
  }
  Json out = Json::object();
  out["answers"] = item_means.size();
  out["mean"] = mean_of(item_means);
  // The last accepted answer in the record's order; a later one that was refused does not count.
  out["latest"] = item_means.empty() ? Json() : thousandths(item_means.back());
  return out;
}

}  // namespace

std::vector<std::vector<double>> ownership_answers(const Json& record) {
  std::vector<std::vector<double>> out;
  for (const Json& element : array_member(record, "ownership")) {
    const Json& items = json::member_or_null(element, "items");
    if (!items.is_array()) continue;
    std::vector<double> numbers;
    for (const Json& item : items)
      if (item.is_number()) numbers.push_back(item.get<double>());
    // An items list without numbers is kept as an empty entry, so positions still follow the
    // answers that have a list.
    out.push_back(std::move(numbers));
  }
  return out;
}

Result<Json> measure(const Json& record, const std::atomic<bool>* stop) {
  KIV_TRY(const qasm::Inputs inputs, converge::inputs_of(record));
  std::optional<versions::History> history;
  // A history that is missing and one that is null are treated alike: the members that rest on it
  // are left out.
  if (const Json& given = member_of(record, "history"); !given.is_null()) {
    KIV_TRY(versions::History read, versions::History::from_json(given));
    history = std::move(read);
  }

  // The JSON type keeps insertion order, so the order of the assignments below is the order of the
  // document.
  Json out = Json::object();
  out["participant"] = member_of(record, "participant");
  out["condition"] = member_of(record, "condition");
  if (history) {
    out["quality"] = quality(*history, inputs, stop);
    // Computed once and handed to both measures below, so diversity and novelty speak of the same
    // programs.
    const std::vector<converge::Design> designs = designs_of(*history, inputs, stop);
    KIV_TRY(out["diversity"], diversity(designs, inputs, stop));
    out["novelty"] = novelty_of(designs, inputs, stop);
    // Must come before attribution, as relabelling a version's maker would otherwise shift the
    // shares. Quality, diversity and novelty are kept even when this finds a problem.
    if (const auto problems = unverified(*history, member_of(record, "participant"), stop)) {
      out["authorship"] = nullptr;
      out["convergence"] = nullptr;
      out["unverified"] = *problems;
    } else {
      // Without a share the member is absent, which sets this case apart from the null of a
      // history that does not verify.
      if (const auto share = authorship(*history, inputs, stop)) out["authorship"] = thousandths(*share);
      if (auto followed = convergence(*history, inputs, stop)) out["convergence"] = std::move(*followed);
    }
  }
  out["selection"] = selection(record);
  out["calibration"] = calibration(record);
  out["unassisted"] = unassisted(record, stop);
  out["ownership"] = ownership(record);
  // Each part its flag ended was left short, and the measures with it.
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();
  return out;
}

}  // namespace kiv_zuverur::engine::study
