/*
 * Measures whether programs are growing alike, in two analyses that call selects by name. The
 * history analysis takes a person's versions, finds the assistant's proposals among their
 * ancestors, and turns the nearest distances and the gate shares into trends and a verdict. The
 * cohort analysis parses a set of programs, fills one matrix of pairwise distances, and derives
 * from it the Vendi score, the medoid, the outlier and optional time windows. Nothing is kept
 * between calls. Long loops read the stop flag, and a result cut short by it is discarded by a
 * later check of the same flag.
 */
#include "engine/study/converge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <utility>

#include "engine/checks/novelty.hpp"
#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/stop_flag.hpp"
#include "engine/versions/authorship.hpp"
#include "numeric/tolerance.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::converge {

namespace {

using Json = nlohmann::ordered_json;
using versions::Hand;
using versions::Kind;

// Looked for anywhere in a version's note, with exact case; a match puts the version in the
// organic group.
constexpr std::string_view kOrganicMarker = "organic exploration";
// Trends look at the latest six entries of the series at most.
constexpr std::size_t kTrendWindow = 6;
// Change of distance per version; the slope must be below this, so exactly −0.05 doesn't count as
// falling.
constexpr double kFallingSlope = -0.05;
// Reaching this share is enough by itself for a converging verdict.
constexpr double kModelShare = 0.5;
constexpr double kNearDistance = 0.25;
// The last window's share must lie below the first's by more than this.
constexpr double kNarrowing = 0.05;

// Gates a person changed after the assistant still count as the model's. With 3 assistant gates
// and 1 of the mixed kind among 8, the share is 4 ÷ 8 = 0.5. A program without gates has share 0,
// which avoids dividing by zero.
double model_share(const versions::Authorship& authorship) {
  if (authorship.of_gates == 0) return 0.0;
  std::uint64_t model = 0;
  for (const Hand hand : {Hand::assistant, Hand::assistant_then_person}) {
    const auto found = authorship.gates.find(hand);
    if (found != authorship.gates.end()) model += found->second;
  }
  return static_cast<double>(model) / static_cast<double>(authorship.of_gates);
}


// An absent value and one that isn't finite both come out as null.
Json optional_number(const std::optional<double>& value) { return value ? thousandths(*value) : Json(); }

// The mean is null for an empty group. It is also null when a distance is infinite, though that
// version is still counted.
Json group(const std::vector<double>& distances) {
  Json out = Json::object();
  out["versions"] = distances.size();
  if (distances.empty()) {
    out["distance"] = nullptr;
  } else {
    out["distance"] =
        thousandths(std::accumulate(distances.begin(), distances.end(), 0.0) / static_cast<double>(distances.size()));
  }
  return out;
}

// The model's proposals among a version's ancestors, read with the inputs;
// a proposal that does not read is left out, and so are those after the
// flag is seen set.
std::vector<qasm::Program> proposals(const std::vector<versions::Version>& all, std::size_t index,
                                     const qasm::Inputs& inputs, const std::atomic<bool>* stop) {
  // May be incomplete after a stop. That is harmless while the flag stays set, because history
  // checks it again before it returns a document.
  std::vector<qasm::Program> out;
  for (const std::size_t ancestor : ancestry(all, index)) {
    if (stop_flag::stopped(stop)) break;
    // The ancestry contains the version itself, which must not be compared with itself.
    if (ancestor == index || all[ancestor].by.kind != Kind::assistant) continue;
    const versions::Version& v = all[ancestor];
    // A reviewed version is represented by the text that was proposed, not by the source stored
    // after the review.
    const std::string& text = v.review ? v.review->proposed : v.source;
    auto reading = qasm::read_with(text, inputs);
    if (reading.ok()) out.push_back(std::move(reading.value().program));
  }
  return out;
}

std::string percent(double share) { return text::fixed(share * 100.0, 0); }

// A missing, fractional or negative stamp gives none rather than an error. One such program is
// enough for cohort to leave out the windows. Unsigned numbers are read as such first, since those
// above the signed range wouldn't survive the signed read.
std::optional<std::uint64_t> stamp_of(const Json& element) {
  const auto found = element.find("at");
  if (found == element.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  const std::int64_t value = found->get<std::int64_t>();
  if (value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

// Absent, fractional and negative counts fall back to 3. The values 0 and 1 pass through, and
// cohort then gives no windows.
std::uint64_t windows_of(const Json& args) {
  const auto found = args.find("windows");
  if (found == args.end() || !found->is_number_integer()) return 3;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  const std::int64_t value = found->get<std::int64_t>();
  return value < 0 ? 3 : static_cast<std::uint64_t>(value);
}

// Stops at the first malformed element. The QASM is only required to be a string here; cohort
// parses it.
Result<std::vector<Design>> designs_of(const Json& args) {
  const Error give = members::missing("cohort: give \"programs\": [{name, qasm, at?}]");
  if (!args.is_object()) return give;
  const auto programs = args.find("programs");
  if (programs == args.end() || !programs->is_array()) return give;
  // Checked before any element is copied, because the distance matrix grows with the square of
  // this number.
  if (programs->size() > kMostDesigns) {
    return Error{"a cohort is at most " + std::to_string(kMostDesigns) + " programs; this one has " +
                 std::to_string(programs->size())};
  }
  std::vector<Design> designs;
  for (const Json& element : *programs) {
    if (!element.is_object()) return Error{"a program needs a name"};
    const auto name = element.find("name");
    if (name == element.end() || !name->is_string()) return Error{"a program needs a name"};
    const auto qasm = element.find("qasm");
    if (qasm == element.end() || !qasm->is_string()) return Error{"a program needs its qasm"};
    designs.push_back(Design{name->get<std::string>(), qasm->get<std::string>(), stamp_of(element)});
  }
  return designs;
}

// Needs a non-empty list of indices sorted by stamp, each design having one: the first and last
// are dereferenced as the window's ends. The distances are taken from the full matrix and not
// computed again. A score cut short by the flag is NaN and becomes null.
Json window_object(const std::vector<std::size_t>& members, const std::vector<Design>& designs,
                   const std::vector<std::vector<double>>& d, const std::atomic<bool>* stop) {
  std::vector<std::vector<double>> sub(members.size(), std::vector<double>(members.size()));
  for (std::size_t a = 0; a < members.size(); ++a) {
    for (std::size_t b = 0; b < members.size(); ++b) sub[a][b] = d[members[a]][members[b]];
  }
  const double score = vendi(sub, stop);
  Json out = Json::object();
  out["from"] = *designs[members.front()].at;
  out["to"] = *designs[members.back()].at;
  out["programs"] = members.size();
  out["vendi"] = thousandths(score);
  out["share"] = thousandths(score / static_cast<double>(members.size()));
  return out;
}

}  // namespace

std::optional<double> slope(const std::vector<double>& ys) {
  const std::size_t k = ys.size();
  if (k < 3) return std::nullopt;
  const double mean_x = static_cast<double>(k - 1) / 2.0;
  const double mean_y = std::accumulate(ys.begin(), ys.end(), 0.0) / static_cast<double>(k);
  double num = 0.0;
  double den = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    const double dx = static_cast<double>(i) - mean_x;
    num += dx * (ys[i] - mean_y);
    den += dx * dx;
  }
  return num / den;
}

// Rounds halves away from zero, so 0.0004 becomes 0.0. NaN and infinity become null, as JSON has
// no form for them. The second check is for huge values that overflow when multiplied by 1000.
Json thousandths(double value) {
  if (!std::isfinite(value)) return Json();
  const double shown = std::round(value * 1000.0) / 1000.0;
  return std::isfinite(shown) ? Json(shown) : Json();
}

// Arguments that aren't an object count as having no inputs, which leaves the complaint to the
// later checks for the name and the required members.
Result<qasm::Inputs> inputs_of(const Json& args) {
  if (!args.is_object()) return qasm::Inputs{};
  const auto given = args.find("inputs");
  if (given == args.end() || given->is_null()) return qasm::Inputs{};
  return named_call::stored_inputs(*given, "inputs: ");
}

// Walks the parents with an explicit stack and includes the starting index, which must be within
// the list. A version already reached isn't expanded again, so shared ancestors and cycles end the
// walk. Parent ids that match no version are ignored.
std::set<std::size_t> ancestry(const std::vector<versions::Version>& all, std::size_t index) {
  std::map<std::string_view, std::size_t> by_id;
  for (std::size_t i = 0; i < all.size(); ++i) by_id[all[i].id] = i;  // a later duplicate wins
  std::set<std::size_t> reached;
  std::vector<std::size_t> stack{index};
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    if (!reached.insert(at).second) continue;
    for (const std::string& parent : all[at].parents) {
      const auto found = by_id.find(parent);
      if (found != by_id.end()) stack.push_back(found->second);
    }
  }
  return reached;
}

// The rules are tried in order, and the model's share alone can decide even when the distance
// grows. A falling distance converges only if the share also rises or the latest distance is under
// 0.25. With a slope of −0.1, a last distance of 0.4 and no rising share, the reason still says
// the versions came closer, but converging is false.
Verdict verdict(const Trends& trends) {
  const bool falling = trends.distance_trend && *trends.distance_trend < kFallingSlope;
  if (trends.share && *trends.share >= kModelShare) {
    return {true, percent(*trends.share) + "% of the program's gates are a model's"};
  }
  if (falling) {
    const bool converging = (trends.share_trend && *trends.share_trend > 0.0) ||
                            (!trends.distances.empty() && trends.distances.back() < kNearDistance);
    return {converging, "the last " + std::to_string(trends.distances.size()) + " versions came " +
                            text::fixed(-*trends.distance_trend, 2) + " closer to the model's proposals each"};
  }
  return {false, trends.any_entry ? "holding its own: not moving toward the model's proposals"
                                  : "no version of yours follows a model's proposal yet"};
}

Result<Json> history(const versions::History& history, const qasm::Inputs& inputs, const std::atomic<bool>* stop) {
  const std::vector<versions::Version>& all = history.versions;
  Json series = Json::array();
  std::vector<double> organic;
  std::vector<double> assisted;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    const versions::Version& version = all[i];
    if (version.by.kind != Kind::person) continue;
    // Versions with no readable proposal before them, or whose own source doesn't parse, get no
    // entry in the series.
    const std::vector<qasm::Program> proposed = proposals(all, i, inputs, stop);
    if (proposed.empty()) continue;
    auto own = qasm::parse_lines_with(version.source, inputs);
    if (!own.ok()) continue;
    // Stays infinite if no distance is a number; the entry then shows null and the trend skips it.
    double nearest = std::numeric_limits<double>::infinity();
    for (const qasm::Program& program : proposed) {
      const double d = novelty::distance(own.value().first.ops, program.ops);
      if (!std::isnan(d)) nearest = std::min(nearest, d);
    }
    // A failure here ends the whole analysis, unlike the head's authorship below, whose failure
    // only leaves the share empty.
    KIV_TRY(const versions::Authorship authorship, history.authorship(version.id, inputs, stop));
    const bool is_organic = version.note && version.note->find(kOrganicMarker) != std::string::npos;
    (is_organic ? organic : assisted).push_back(nearest);
    Json entry = Json::object();
    entry["version"] = version.id;
    entry["at"] = version.at;
    entry["distance"] = thousandths(nearest);
    entry["share"] = thousandths(model_share(authorship));
    entry["organic"] = is_organic;
    series.push_back(std::move(entry));
  }

  std::vector<double> distances;
  std::vector<double> shares;
  // With nine entries the window starts at index 3 and covers 3 to 8.
  const std::size_t first = series.size() > kTrendWindow ? series.size() - kTrendWindow : 0;
  for (std::size_t i = first; i < series.size(); ++i) {
    if (series[i]["distance"].is_number()) distances.push_back(series[i]["distance"].get<double>());
    if (series[i]["share"].is_number()) shares.push_back(series[i]["share"].get<double>());
  }
  Trends trends;
  // The slopes are taken from the rounded values in the series and must be computed before
  // distances is moved into trends.
  trends.distance_trend = slope(distances);
  trends.share_trend = slope(shares);
  trends.distances = std::move(distances);
  trends.any_entry = !series.empty();
  if (auto head = history.head(); head.ok()) {
    if (auto authorship = history.authorship(head.value()->id, inputs, stop); authorship.ok()) {
      trends.share = model_share(authorship.value());
    }
  }
  // The head's failures are swallowed above, so a cancellation during that step would otherwise go
  // unnoticed.
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();
  const Verdict said = verdict(trends);

  Json out = Json::object();
  out["series"] = std::move(series);
  out["share"] = optional_number(trends.share);
  // Rounded for display after the verdict was reached: a slope of −0.0502 is shown as −0.05 and
  // was still judged falling.
  out["distance_trend"] = optional_number(trends.distance_trend);
  out["share_trend"] = optional_number(trends.share_trend);
  out["converging"] = said.converging;
  out["why"] = said.why;
  out["organic"] = group(organic);
  out["assisted"] = group(assisted);
  return out;
}

// The exponential of the entropy of the eigenvalues of the similarity matrix, read as an effective
// number of distinct programs. Identical programs score 1, and n programs all at distance 1 score
// n. Two at distance 0.5 have eigenvalues 0.75 and 0.25 and score about 1.75. The rows must be
// square and symmetric with a zero diagonal. No rows give 0, and a stop gives NaN, so callers
// check the flag afterwards.
double vendi(const std::vector<std::vector<double>>& rows, const std::atomic<bool>* stop) {
  const std::size_t n = rows.size();
  if (n == 0) return 0.0;
  // Dividing by n makes the diagonal sum to 1, so the eigenvalues can be used as probabilities.
  std::vector<std::vector<double>> k(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) k[i][j] = (1.0 - rows[i][j]) / static_cast<double>(n);
  }
  // Jacobi sweeps rotate each pair of axes to clear its off-diagonal entry, until their squares
  // sum to almost nothing. The cap bounds the work if that is never reached.
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        if (i != j) off += k[i][j] * k[i][j];
      }
    }
    if (off < 1e-22) break;
    for (std::size_t p = 0; p < n; ++p) {
      if (stop_flag::stopped(stop)) return std::numeric_limits<double>::quiet_NaN();
      for (std::size_t q = p + 1; q < n; ++q) {
        const double a = k[p][q];
        // An entry this small is left alone, since theta divides by it.
        if (std::fabs(a) < 1e-300) continue;
        const double theta = (k[q][q] - k[p][p]) / (2.0 * a);
        // For equal diagonal entries theta is 0 and the rotation is 45 degrees, so t is 1. A sign
        // of 0 in the formula below would give no rotation at all.
        double t = 1.0;
        if (theta != 0.0) {
          const double sign = theta > 0.0 ? 1.0 : theta < 0.0 ? -1.0 : theta;  // NaN stays NaN
          // The smaller root of t² + 2·theta·t − 1 = 0, which keeps the angle within 45 degrees.
          t = sign / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        }
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        // Columns first, then rows: both passes are needed to keep the matrix symmetric and its
        // eigenvalues unchanged. Each pass saves the two old values before overwriting either.
        for (std::size_t l = 0; l < n; ++l) {
          const double lp = k[l][p];
          const double lq = k[l][q];
          k[l][p] = c * lp - s * lq;
          k[l][q] = s * lp + c * lq;
        }
        for (std::size_t m = 0; m < n; ++m) {
          const double pm = k[p][m];
          const double qm = k[q][m];
          k[p][m] = c * pm - s * qm;
          k[q][m] = s * pm + c * qm;
        }
      }
    }
  }
  double entropy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double lambda = k[i][i];
    // Tiny eigenvalues are kept away from the logarithm; their term tends to 0 anyway.
    if (lambda > tolerance::kNegligibleProbability) entropy -= lambda * std::log(lambda);
  }
  return std::exp(entropy);
}

// The programs are all parsed before they are counted, so a single unreadable program is reported
// as unreadable and not as too few. The time windows are an optional last part of the answer.
Result<Json> cohort(const std::vector<Design>& designs, const qasm::Inputs& inputs, std::uint64_t windows,
                    const std::atomic<bool>* stop) {
  std::vector<qasm::Program> programs;
  programs.reserve(designs.size());
  for (const Design& design : designs) {
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    auto read = qasm::parse_lines_with(design.qasm, inputs);
    if (!read.ok()) return Error::wrapped(design.name + " does not read: ", read.error());
    programs.push_back(std::move(read.value().first));
  }
  const std::size_t n = designs.size();
  // Also keeps n × (n − 1) from being zero in the mean distance.
  if (n < 2) return Error{"a cohort is two programs or more"};

  std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    for (std::size_t j = 0; j < n; ++j) {
      if (i != j) d[i][j] = novelty::distance(programs[i].ops, programs[j].ops);
    }
  }
  const double score = vendi(d, stop);
  // A stopped score is NaN, so this has to come before the score is used.
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();

  std::vector<novelty::Bag> bags;
  // Mean count of each gate over all programs, where a program without the gate counts as 0.
  std::map<std::string, double> centroid;
  for (const qasm::Program& program : programs) {
    bags.push_back(novelty::bag(program.ops));
    for (const auto& [gate, count] : bags.back()) centroid[gate] += static_cast<double>(count) / static_cast<double>(n);
  }
  Json centroid_rows = Json::array();
  // Distance to the centroid is 1 minus the sum of minima over the sum of maxima. For two
  // programs, one with two h gates and one with two cx gates, the centroid is 1 of each; the first
  // program gets 1 − 1 ÷ 3 = 0.667.
  for (std::size_t i = 0; i < n; ++i) {
    double least = 0.0;
    double most = 0.0;
    for (const auto& [gate, mean] : centroid) {
      const auto found = bags[i].find(gate);
      const double c = found == bags[i].end() ? 0.0 : static_cast<double>(found->second);
      least += std::min(c, mean);
      most += std::max(c, mean);
    }
    Json row = Json::object();
    row["name"] = designs[i].name;
    // The maxima sum to zero only when no program has a gate, and the distance is then 0.
    row["distance"] = thousandths(most == 0.0 ? 0.0 : 1.0 - least / most);
    centroid_rows.push_back(std::move(row));
  }

  std::vector<double> sums(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) sums[i] = std::accumulate(d[i].begin(), d[i].end(), 0.0);
  // The medoid has the smallest sum of distances and the outlier the largest; on equal sums the
  // earlier program stays.
  std::size_t medoid = 0;
  std::size_t outlier = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (sums[i] < sums[medoid]) medoid = i;  // a NaN compares false and keeps the best so far
    if (sums[i] > sums[outlier]) outlier = i;
  }
  const double total = std::accumulate(sums.begin(), sums.end(), 0.0);

  Json out = Json::object();
  out["programs"] = n;
  out["vendi"] = thousandths(score);
  out["share"] = thousandths(score / static_cast<double>(n));
  // The sums hold both directions of each pair and a zero diagonal, hence n × (n − 1) distances.
  out["mean_distance"] = thousandths(total / (static_cast<double>(n) * static_cast<double>(n - 1)));
  out["centroid"] = std::move(centroid_rows);
  out["medoid"] = designs[medoid].name;
  out["outlier"] = designs[outlier].name;

  const bool stamped = std::all_of(designs.begin(), designs.end(), [](const Design& x) { return x.at.has_value(); });
  // Windows need a stamp on every program and at least two programs each; otherwise the answer has
  // neither "windows" nor "narrowing". Five programs in 3 windows fail, as 5 ÷ 2 gives 2. Halving
  // n instead of doubling windows avoids overflow for a huge count.
  if (windows < 2 || !stamped || n / 2 < windows) return out;

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Programs with equal stamps keep the order they were given in.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return *designs[a].at < *designs[b].at; });
  const std::size_t size = n / windows;
  Json window_rows = Json::array();
  std::vector<double> shares;
  for (std::uint64_t w = 0; w < windows; ++w) {
    const auto begin = order.begin() + static_cast<std::ptrdiff_t>(w * size);
    // The last window takes the remainder: 11 programs in 3 windows are split 3, 3 and 5.
    const auto end = w + 1 == windows ? order.end() : begin + static_cast<std::ptrdiff_t>(size);
    Json window = window_object(std::vector<std::size_t>(begin, end), designs, d, stop);
    if (window["share"].is_number()) shares.push_back(window["share"].get<double>());
    window_rows.push_back(std::move(window));
  }
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();
  // Compares only the first and last rounded shares: from 0.8 to 0.7 is narrowing, from 0.8 to
  // 0.76 is not.
  out["narrowing"] = !shares.empty() && shares.back() < shares.front() - kNarrowing;
  out["windows"] = std::move(window_rows);
  return out;
}

// The inputs are read before the name is checked, so unreadable inputs are reported first even for
// an unknown name.
Result<Json> call(std::string_view name, const Json& args, const std::atomic<bool>* stop) {
  KIV_TRY(const qasm::Inputs inputs, inputs_of(args));
  KIV_CHECK(named_call::pick(name, {"history", "cohort"}, "the convergence monitor"));
  if (name == "cohort") {
    KIV_TRY(const std::vector<Design> designs, designs_of(args));
    return cohort(designs, inputs, windows_of(args), stop);
  }
  // The member must be known to exist here, because the constant subscript used next doesn't allow
  // a missing key.
  if (!args.is_object() || !args.contains("history")) return members::missing("history: give \"history\"");
  KIV_TRY(const versions::History read, versions::History::from_json(args["history"]));
  return history(read, inputs, stop);
}

}  // namespace kiv_zuverur::engine::converge
