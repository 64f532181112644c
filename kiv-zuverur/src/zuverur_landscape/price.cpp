/*
 * Turns a run's counts into readable number texts and a JSON price built from fixed rates. The
 * functions keep no state: `priced` multiplies the counts by the rates, then words the results
 * through `plural`, `group` and `joules`, which itself rounds through `two_figures`. Raw figures
 * go into the document beside the sentences, so rounding affects only the text.
 */
#include "zuverur_landscape/price.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "text.hpp"

namespace kiv_zuverur::zuverur_landscape::price {

namespace {

// The sentences in `priced` spell out 0.16, 0.41 and 0.03 by hand, so a changed rate must be
// changed there too.
constexpr double kDeterministicRate = 0.16;
constexpr double kSamplingRate = 0.41;
constexpr double kPublishedAdd = 0.03;
constexpr double kBoardWatts = 3.1;
constexpr double kBoardHz = 1e8;
// Written out as its own number: 3.1 / 1e8. It does not follow a change to the watts or the clock
// rate.
constexpr double kJoulesPerClock = 3.1e-08;  // the board's watts over its clock rate
constexpr double kPicojoulesPerJoule = 1e12;

}  // namespace

std::string group(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // Counts the digits still to come: 1234567 gets commas with 6 and 3 left. Without k > 0, 123
    // would start with a comma.
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::string plural(std::uint64_t count, std::string_view word) {
  if (count == 1) return "1 " + std::string(word);
  return group(count) + " " + std::string(word) + "s";
}

std::string two_figures(double x) {
  // Zero must leave here, because multiplying it by 10 never reaches 1 and the second loop below
  // would not end.
  if (x == 0.0) return "0";
  // No figures to round, and dividing an infinity by 10 would never end.
  if (!std::isfinite(x)) return text::display(x);
  double a = std::fabs(x);
  int e = 0;
  while (a >= 10.0) {
    a /= 10.0;
    ++e;
  }
  while (a < 1.0) {
    a *= 10.0;
    --e;
  }
  // For 1234, e is 3 and decimals is -2, so the scale is 0.01: 12.34 rounds to 12 and scales back
  // to 1200. For 0.004, e is -3 and four decimals give "0.0040".
  const int decimals = 1 - e;
  double scale = 1.0;
  for (int k = 0; k < std::abs(decimals); ++k) scale *= 10.0;
  if (decimals < 0) scale = 1.0 / scale;
  const double rounded = std::floor(x * scale + 0.5) / scale;
  return text::fixed(rounded, decimals > 0 ? decimals : 0);
}

std::string joules(double picojoules) {
  // Must stay in descending order, as the first threshold reached wins. Values below 1 pJ match
  // none and fall through to the last return.
  static constexpr struct {
    double threshold;
    const char* unit;
  } kUnits[] = {{1e15, "kJ"}, {1e12, "J"}, {1e9, "mJ"}, {1e6, "\u00b5J"}, {1e3, "nJ"}, {1.0, "pJ"}};
  for (const auto& unit : kUnits) {
    if (picojoules >= unit.threshold) return two_figures(picojoules / unit.threshold) + " " + unit.unit;
  }
  return two_figures(picojoules) + " pJ";
}

// For 12,345 accumulates without sampling, 0.16 pJ each gives 1975.2 pJ, worded "2.0 nJ". Ten
// sweeps leave out 310,000 pJ, worded "310 nJ".
nlohmann::ordered_json priced(std::uint64_t accumulates, bool sampling, std::uint64_t sweeps) {
  const double rate = sampling ? kSamplingRate : kDeterministicRate;
  const double pj = rate * static_cast<double>(accumulates);
  const double published_pj = static_cast<double>(accumulates) * kPublishedAdd;
  const double left_out_pj = static_cast<double>(sweeps) * kJoulesPerClock * kPicojoulesPerJoule;
  const std::string reference = sampling
                                    ? "It is a reference point, not a model of any processor, and it has no term for sampling."
                                    : "It is a reference point, not a model of any processor.";
  // The ordered type writes keys in the order they are assigned, so moving these statements
  // reorders the answer.
  nlohmann::ordered_json out;
  out["kind"] = "priced";
  out["class"] = "ModelBased";
  out["describes"] = "the work on one FPGA board, not the machine that ran this job";
  out["line"] = "Priced, not read from a meter: " + plural(accumulates, "accumulate") + " \u00d7 about " +
                (sampling ? "0.41" : "0.16") + " pJ = about " + joules(pj) + ".";
  out["rate_pj_per_accumulate"] = rate;
  out["rate_source"] =
      sampling ? "Sampling rate: measured on one FPGA board, as the deterministic rate plus about 0.25 pJ for the "
                 "sampler, from paired readings at one temperature, 0.25. That design updates all its cells at once, "
                 "and this run updates them one by one."
               : "Deterministic rate: measured on one FPGA board, on a dense 64-cell test design at 100 MHz, as the "
                 "slope of power against clock speed. A second method on the same board agrees. No other board has "
                 "repeated it.";
  out["pj"] = pj;
  out["published_add"] = {
      {"class", "Estimator"},
      {"rate_pj_per_accumulate", kPublishedAdd},
      {"source", "a published 2014 figure for the energy of one 8-bit integer add in 45 nm logic"},
      {"pj", published_pj},
      {"line", "For scale: a published 2014 figure for one 8-bit integer add, about 0.03 pJ, puts this count at about " +
                   joules(published_pj) + ". " + reference},
  };
  // Takes one clock per sweep as the lower bound, so this energy grows with the sweeps and not
  // with the accumulates.
  out["left_out"] = {
      {"board_watts", kBoardWatts},
      {"board_hz", kBoardHz},
      {"clocks_at_least", sweeps},
      {"pj", left_out_pj},
      {"line", "Small jobs price low. These rates count only the work: that board also draws about " +
                   text::fixed(kBoardWatts, 1) + " W at every clock. This run's " + plural(sweeps, "sweep") +
                   " need at least " + group(sweeps) + " clocks, which is about " + joules(left_out_pj) +
                   " of board power that the line above leaves out."},
  };
  return out;
}

}  // namespace kiv_zuverur::zuverur_landscape::price
