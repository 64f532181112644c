/*
 * Analyses a study's records as one cohort. Each sealed record is either admitted to its
 * condition's group or listed as refused with the reason, and each condition is then summed up by
 * its means, a score of its final designs and a bootstrap interval against the control. The
 * members point into the caller's records, which must outlive the analysis. One stop flag runs
 * through all of it, and helpers it cuts short return placeholders, so cohort() reads the flag
 * again before it answers. Sums and random draws follow a fixed order, so equal input gives equal
 * figures.
 */
#include "engine/study/cohort.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <string_view>

#include "engine/stop_flag.hpp"
#include "engine/study/converge.hpp"
#include "engine/study/measure.hpp"
#include "engine/study/probe.hpp"
#include "engine/study/protocol.hpp"
#include "engine/study/record.hpp"
#include "engine/versions/history.hpp"
#include "json.hpp"
#include "numeric/tolerance.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::study {

namespace {

using converge::thousandths;

constexpr std::string_view kMethod = "the difference of means, each group's participants resampled with replacement";

// One admitted participant: the record, its measures document and the
// measures read as numbers.
struct Member {
  // Borrowed from the array given to cohort(), not owned.
  const Json* record;
  std::string participant;
  Json measures;
  Scalars values;
};

using Groups = std::map<std::string, std::vector<Member>, std::less<>>;

// The measures' names in byte order, as "means" lists them.
std::vector<std::string_view> measures_by_name() {
  std::vector<std::string_view> names;
  for (const Named& row : kMeasures) names.push_back(row.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The JSON library keeps integers as signed or unsigned depending on how they were made, so both
// are read. The value must not be negative: -1 would become 2^64 - 1.
std::uint64_t whole(const Json& value) {
  return value.is_number_unsigned() ? value.get<std::uint64_t>() : static_cast<std::uint64_t>(value.get<std::int64_t>());
}

// Added in list order.
double total_of(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

// The checks a sealed record passes before it joins its condition's group,
// in order; the first that fails is the reason it is refused.
Result<Member> admitted(const Json& sealed, const Opened& opened, const std::set<std::string, std::less<>>& seen,
                        const std::atomic<bool>* stop) {
  // Comes first because the lines below read members of the record without testing that they are
  // there.
  KIV_CHECK(check_record(sealed, opened.digest));
  const Json& record = sealed["record"];
  const std::string participant = record["participant"].get<std::string>();
  // A record with no condition reads as null here and is refused by the comparison below, with
  // null in the message.
  const Json given = json::member_or_null(record, "condition");
  const Json assigned = assign(opened.protocol, opened.digest, participant)["condition"];
  if (given != assigned)
    return Error{"its condition is " + json::dump(given) + ", and the participant is assigned " + json::dump(assigned)};
  KIV_TRY(Json measures, measure(record, stop));
  // Tested last, so a second record that also fails an earlier check is refused for that reason
  // instead.
  if (seen.contains(participant)) return Error{"a second record from " + participant + ": one record per participant"};
  Scalars values = scalars(measures);
  return Member{&record, participant, std::move(measures), std::move(values)};
}

// Members without the measure are skipped, so the list can be shorter than the group. Means divide
// by the length of this list: values 2 and 4 among three members average 3, not 2.
std::vector<double> values_of(const std::vector<Member>& members, std::string_view measure) {
  std::vector<double> out;
  for (const Member& member : members) {
    const auto found = member.values.find(measure);
    if (found != member.values.end()) out.push_back(found->second);
  }
  return out;
}

// The Vendi score of the group's final programs: each participant's single
// head version, when their history reads and has one.
Json final_designs_vendi(const std::vector<Member>& members, const std::atomic<bool>* stop) {
  // A missing history, one that does not read and one without a single head each leave the
  // participant out of the score without refusing the record.
  std::vector<converge::Design> designs;
  for (const Member& member : members) {
    const Json* given = json::member(*member.record, "history");
    if (given == nullptr) continue;
    const auto history = versions::History::from_json(*given);
    if (!history.ok()) continue;
    const auto head = history.value().head();
    if (!head.ok()) continue;
    designs.push_back(converge::Design{member.participant, head.value()->source, head.value()->at});
  }
  // A score of diversity needs at least two designs to compare; with fewer the answer is null, as
  // it is when the scoring fails or is stopped.
  if (designs.size() < 2) return Json();
  const auto answer = converge::cohort(designs, {}, 0, stop);
  return answer.ok() ? json::member_or_null(answer.value(), "vendi") : Json();
}

}  // namespace

Json primary_comparison(const std::vector<double>& control, const std::vector<double>& condition,
                        std::uint64_t resamples, std::uint64_t seed, double level, const std::atomic<bool>* stop) {
  Json out = Json::object();
  // bootstrap() picks indices modulo the group sizes, so an empty group must be answered before it
  // is called. This answer carries "why" and has no "excludes_zero".
  if (control.empty() || condition.empty()) {
    out["difference"] = nullptr;
    out["low"] = nullptr;
    out["high"] = nullptr;
    out["why"] = "a group has no participant with this measure";
    return out;
  }
  const Interval interval = bootstrap(control, condition, resamples, seed, level, stop);
  out["difference"] = thousandths(interval.difference);
  out["low"] = thousandths(interval.low);
  out["high"] = thousandths(interval.high);
  // Judged on the bounds before thousandths() is applied, and strictly: an interval that ends
  // exactly at 0 does not exclude it. The NaN bounds of a stopped bootstrap give false.
  out["excludes_zero"] = interval.low > 0 || interval.high < 0;
  return out;
}

namespace {

Json condition_entry(std::string_view name, const std::vector<Member>& members, const std::vector<Member>& control,
                     const Json& protocol, const std::atomic<bool>* stop) {
  const Json& analysis = protocol["analysis"];
  Json means = Json::object();
  for (const std::string_view measure : measures_by_name()) {
    const std::vector<double> values = values_of(members, measure);
    // Null marks a measure that nobody in the group has, which also avoids dividing by zero.
    means[std::string(measure)] = values.empty() ? Json() : thousandths(total_of(values) / static_cast<double>(values.size()));
  }
  Json out = Json::object();
  out["condition"] = std::string(name);
  out["participants"] = members.size();
  out["means"] = std::move(means);
  out["final_designs_vendi"] = final_designs_vendi(members, stop);
  // The control is not compared with itself, so its entry has no "primary" member.
  if (name != protocol["control"].get_ref<const std::string&>()) {
    const std::string& primary = protocol["primary"].get_ref<const std::string&>();
    // The control goes first, so a positive difference means the condition's mean is the higher
    // one.
    out["primary"] =
        primary_comparison(values_of(control, primary), values_of(members, primary), whole(analysis["resamples"]),
                           whole(analysis["seed"]), analysis["level"].get<double>(), stop);
  }
  return out;
}

// The answers to the five ownership items, over every group in byte order
// of their names: an answer whose items hold exactly five numbers.
std::vector<std::vector<double>> ownership_rows(const Groups& groups) {
  std::vector<std::vector<double>> rows;
  for (const auto& [name, members] : groups) {
    // Answers of another length are dropped because cronbach_alpha() indexes every row by the
    // length of the first.
    for (const Member& member : members)
      for (std::vector<double>& numbers : ownership_answers(*member.record))
        if (numbers.size() == kOwnershipItems.size()) rows.push_back(std::move(numbers));
  }
  return rows;
}

}  // namespace

// Finds where the interval's ends lie in the sorted differences. For level 0.95 and 1000
// resamples, 0.025 * 999 = 24.975 gives position 25 and 0.975 * 999 = 974.025 gives 974.
// `resamples` must be at least 1, since 0 - 1 wraps.
std::pair<std::size_t, std::size_t> percentile_positions(double level, std::uint64_t resamples) {
  const double q_lo = (1 - level) * 0.5;
  const double q_hi = 1 - q_lo;
  const double last = static_cast<double>(resamples - 1);
  auto position = [&](double at) {
    const double rounded = std::round(at);
    // A negative position would be undefined as an unsigned cast, so it becomes 0; the line after
    // caps the other end at the last element.
    const std::uint64_t whole_position = rounded > 0 ? static_cast<std::uint64_t>(rounded) : 0;
    return static_cast<std::size_t>(std::min(whole_position, resamples - 1));
  };
  return {position(q_lo * last), position(last * q_hi)};
}

// Both groups must be nonempty and `resamples` at least 1. A stopped call returns three NaNs,
// which the caller has to tell from a result by reading the flag.
Interval bootstrap(const std::vector<double>& control, const std::vector<double>& condition, std::uint64_t resamples,
                   std::uint64_t seed, double level, const std::atomic<bool>* stop) {
  const std::uint64_t n_c = control.size();
  const std::uint64_t n_t = condition.size();
  // One generator serves every resample, and each takes all its control draws before its condition
  // draws. Reordering the loops, or drawing once more or less, changes every interval for a given
  // seed.
  splitmix::SplitMix64 draws(seed);
  std::vector<double> differences(resamples);
  std::uint64_t drawn = 0;
  for (double& difference : differences) {
    // A resample draws every participant once: the flag is read every 1,024
    // of them, a few milliseconds at a thousand participants.
    if (drawn++ % 1024 == 0 && stop_flag::stopped(stop)) {
      constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
      return Interval{kNone, kNone, kNone};
    }
    double s_c = 0;
    for (std::uint64_t i = 0; i < n_c; ++i) s_c += control[draws.next() % n_c];
    double s_t = 0;
    for (std::uint64_t i = 0; i < n_t; ++i) s_t += condition[draws.next() % n_t];
    difference = s_t / static_cast<double>(n_t) - s_c / static_cast<double>(n_c);
  }
  // strong_order ranks all doubles, NaN and the two zeros included. A plain < is no valid ordering
  // for std::sort once a NaN is present.
  std::sort(differences.begin(), differences.end(),
            [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
  const auto [low, high] = percentile_positions(level, resamples);
  // The difference comes from the participants as they are, not from the resamples, so it does not
  // depend on the seed.
  return Interval{total_of(condition) / static_cast<double>(n_t) - total_of(control) / static_cast<double>(n_c),
                  differences[low], differences[high]};
}

// Compares the spread of the single items with the spread of the row totals. Rows {1,2}, {2,4},
// {3,6} have item variances 1 and 4 and totals 3, 6, 9 with variance 9, so alpha is (1 - 5/9) * 2,
// about 0.889. Rows must be equally long and hold at least two items.
std::optional<double> cronbach_alpha(const std::vector<std::vector<double>>& rows) {
  const std::size_t n = rows.size();
  // The sample variance divides by n - 1, so one row is not enough; this also makes reading the
  // first row valid.
  if (n < 2) return std::nullopt;
  const std::size_t k = rows.front().size();
  auto sample_variance = [n](const std::vector<double>& values) {
    const double mean = total_of(values) / static_cast<double>(n);
    double squares = 0;
    for (const double value : values) squares += (value - mean) * (value - mean);
    return squares / static_cast<double>(n - 1);
  };
  double item_variances = 0;
  for (std::size_t j = 0; j < k; ++j) {
    std::vector<double> column;
    for (const std::vector<double>& row : rows) column.push_back(row[j]);
    item_variances += sample_variance(column);
  }
  std::vector<double> totals;
  for (const std::vector<double>& row : rows) totals.push_back(total_of(row));
  const double total_variance = sample_variance(totals);
  // Written as a negated > so that a NaN variance also ends here, not only totals that hardly
  // differ.
  if (!(total_variance > tolerance::kNoSpread)) return std::nullopt;
  return (1 - item_variances / total_variance) * (static_cast<double>(k) / static_cast<double>(k - 1));
}

Result<Json> cohort(const Json& sealed_protocol, const Json& records, const std::atomic<bool>* stop) {
  if (records.size() > kMostRecords)
    return Error{"a cohort is at most " + std::to_string(kMostRecords) + " records; this one has " +
                 std::to_string(records.size())};
  KIV_TRY(const Opened opened, open_protocol(sealed_protocol));
  const Json& protocol = opened.protocol.document();

  Json refused = Json::array();
  Groups groups;
  std::set<std::string, std::less<>> seen;
  std::size_t position = 0;
  // `position` counts every record, refused or not, so the number in "refused" is the zero-based
  // index into the caller's array.
  for (const Json& sealed : records) {
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    Result<Member> member = admitted(sealed, opened, seen, stop);
    if (!member.ok()) {
      refused.push_back(Json{{"record", position}, {"why", member.error().message}});
    } else {
      // Marked only on admission: a participant whose first record was refused can still be
      // admitted with a later one.
      seen.insert(member.value().participant);
      // The condition is copied out before the next line moves the member away.
      const std::string condition = member.value().record->at("condition").get<std::string>();
      groups[condition].push_back(std::move(member).value());
    }
    ++position;
  }

  // Lets group() return a reference for a condition that nobody was admitted to; such a condition
  // is still reported, with 0 participants.
  static const std::vector<Member> kNobody;
  auto group = [&](std::string_view name) -> const std::vector<Member>& {
    const auto found = groups.find(name);
    return found == groups.end() ? kNobody : found->second;
  };
  const std::vector<Member>& control = group(protocol["control"].get_ref<const std::string&>());
  Json conditions = Json::array();
  std::size_t included = 0;
  for (const Json& condition : protocol["conditions"]) {
    const std::string& name = condition["name"].get_ref<const std::string&>();
    conditions.push_back(condition_entry(name, group(name), control, protocol, stop));
    included += group(name).size();
  }
  // A record, a score or an interval its flag cut short is not the analysis.
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();

  // Taken over all the groups together, so alpha describes the questionnaire and not one
  // condition.
  const std::vector<std::vector<double>> rows = ownership_rows(groups);
  const std::optional<double> alpha = cronbach_alpha(rows);
  const Json& settings = protocol["analysis"];
  Json analysis = Json::object();
  analysis["resamples"] = settings["resamples"];
  analysis["seed"] = settings["seed"];
  analysis["level"] = settings["level"];
  analysis["method"] = kMethod;

  Json out = Json::object();
  out["study"] = protocol["study"];
  out["protocol"] = opened.digest;
  out["hypotheses"] = protocol["hypotheses"];
  out["primary"] = protocol["primary"];
  out["control"] = protocol["control"];
  out["analysis"] = std::move(analysis);
  out["records"] = records.size();
  out["included"] = included;
  out["refused"] = std::move(refused);
  out["conditions"] = std::move(conditions);
  // Null when alpha is undefined: fewer than two complete answers, or totals without spread. The
  // number of answers is reported beside it either way.
  out["ownership_alpha"] = alpha ? thousandths(*alpha) : Json();
  out["ownership_answers"] = rows.size();
  return out;
}

}  // namespace kiv_zuverur::engine::study
