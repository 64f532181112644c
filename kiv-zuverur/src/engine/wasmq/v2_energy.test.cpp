/*
 * Pins the exact wording, number and order of the rule 36 sentences, first for single figures and
 * then for the walk over a whole energy member. `figure_problems` and `energy_problems` start each
 * call with an empty list, so a comparison sees only what that call appended. The string constants
 * hold the fixed text around the value a sentence quotes, and a case joins them with the value as
 * it is written back out.
 */
#include "engine/wasmq/v2_energy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq2 {
namespace {

using Sentences = std::vector<std::string>;

// Cases are given as JSON text and not as built values, so that spellings such as 1.0 reach the
// check as a document would carry them.
Sentences figure_problems(const char* text) {
  Sentences problems;
  figure(Json::parse(text), "the run's energy", problems);
  return problems;
}

Sentences energy_problems(const Json& result) {
  Sentences problems;
  energy(result, problems);
  return problems;
}

const std::string kReading = "rule 36: the run's energy reads ";
const std::string kReadingEnd = " microjoules: a reading is at least one, and a run with none is unmetered, never zero";
const std::string kProvenance = "rule 36: the run's energy's provenance is ";
const std::string kProvenanceEnd = ", not a reading's (CalibratedInstrument, OnChipCounter, HwShunt)";
const std::string kUncertainty = "rule 36: the run's energy's declared uncertainty is ";
const std::string kUncertaintyEnd = ", not a relative_ppm and a window_us of at least one";

// The 288676 is written out here and not taken from `kRoundingPpm`, so changing the constant makes
// these cases fail.
std::string rounding(const char* ppm, const char* joules) {
  return std::string("rule 36: the run's energy declares ") + ppm + " ppm of " + joules +
         " microjoules, below the 288676 its rounding to whole microjoules gives";
}

TEST(Wasmq2Figure, EachFaultOfAFigureIsASentence) {
  struct Case {
    const char* figure;
    Sentences want;
  };
  const std::string unmetered = "rule 36: the run's energy is unmetered and says ";
  const std::string unmetered_end = ", where the unmetered form is exactly a reason";
  // The rounding cases sit on both sides of the limit: 1000 times 289 passes and 1000 times 288
  // does not; 1 times 288676 passes and 1 times 288675 does not. The reading 1.0 counts as 1 and
  // is quoted that way. With `window_us` missing only the uncertainty is reported, although 5 ppm
  // of 1 microjoule would also fail the rounding test, because `figure` returns first. The last
  // case shows that the reading, the provenance and the uncertainty are reported independently.
  const Case cases[] = {
      {"5", {"rule 36: the run's energy is 5, not a figure"}},
      {R"({"unmetered": "no meter here"})", {}},
      {R"({"unmetered": ""})", {unmetered + R"({"unmetered":""})" + unmetered_end}},
      {R"({"unmetered": 3})", {unmetered + R"({"unmetered":3})" + unmetered_end}},
      {R"({"unmetered": "x", "joules_micro": 5})",
       {unmetered + R"({"unmetered":"x","joules_micro":5})" + unmetered_end}},
      {R"({"joules_micro": 1000, "energy_provenance": "HwShunt",
           "energy_uncertainty": {"relative_ppm": 289, "window_us": 10}})",
       {}},
      {R"({"joules_micro": 1000, "energy_provenance": "OnChipCounter",
           "energy_uncertainty": {"relative_ppm": 288, "window_us": 10}})",
       {rounding("288", "1000")}},
      {R"({"joules_micro": 1, "energy_provenance": "CalibratedInstrument",
           "energy_uncertainty": {"relative_ppm": 288676, "window_us": 1}})",
       {}},
      {R"({"joules_micro": 1.0, "energy_provenance": "CalibratedInstrument",
           "energy_uncertainty": {"relative_ppm": 288675, "window_us": 1}})",
       {rounding("288675", "1")}},
      // No reading is never a zero reading, and zero is below any rounding.
      {R"({"joules_micro": 0, "energy_provenance": "HwShunt",
           "energy_uncertainty": {"relative_ppm": 500000, "window_us": 1}})",
       {kReading + "0" + kReadingEnd, rounding("500000", "0")}},
      {R"({"joules_micro": 5000, "energy_provenance": "hwshunt",
           "energy_uncertainty": {"relative_ppm": 500, "window_us": 1}})",
       {kProvenance + "\"hwshunt\"" + kProvenanceEnd}},
      {R"({"joules_micro": 1, "energy_provenance": "HwShunt", "energy_uncertainty": {"relative_ppm": 5}})",
       {kUncertainty + R"({"relative_ppm":5})" + kUncertaintyEnd}},
      {R"({"joules_micro": -2})",
       {kReading + "-2" + kReadingEnd, kProvenance + "null" + kProvenanceEnd, kUncertainty + "null" + kUncertaintyEnd}},
  };
  for (const Case& c : cases) EXPECT_EQ(figure_problems(c.figure), c.want) << c.figure;
}

TEST(Wasmq2Energy, TheWalkMatchesFiguresToTheCalloutsTheFuelCounts) {
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
  // this is one object with one member; the documents below are built the same way.
  const Json fine = {{"unmetered", "no meter"}};
  EXPECT_EQ(energy_problems(Json::object()), Sentences{"rule 36: the energy is not an object"});

  // The fuel counts a and b while the energy has figures for c and b. So a lacks a figure, c is
  // uncalled and malformed at once, and b matches without a sentence.
  const Json result = {
      {"fuel", {{"callouts", {{"a", Json::object()}, {"b", Json::object()}}}}},
      {"energy", {{"run", fine}, {"callouts", {{"c", 5}, {"b", fine}}}, {"extra", 1}}},
  };
  // The undefined member comes first because names are checked before figures; missing callouts
  // come before the walk over the figures present, where c's two sentences stay together.
  EXPECT_EQ(energy_problems(result), (Sentences{
                                         "rule 36: the energy holds `extra`, which the text does not define",
                                         "rule 36: the energy names no figure for a, a callout the run called",
                                         "rule 36: the energy of c, a callout the fuel counts no call of",
                                         "rule 36: callout c's energy is 5, not a figure",
                                     }));

  // Without counted callouts, every figure is for a callout never called.
  const Json uncounted = {{"energy", {{"run", 1}, {"callouts", {{"b", fine}}}}}};
  EXPECT_EQ(energy_problems(uncounted), (Sentences{
                                            "rule 36: the run's energy is 1, not a figure",
                                            "rule 36: the energy of b, a callout the fuel counts no call of",
                                        }));

  // An empty array is refused for its type, even though there is no callout to match.
  const Json no_callouts = {{"energy", {{"run", fine}, {"callouts", Json::array()}}}};
  EXPECT_EQ(energy_problems(no_callouts), Sentences{"rule 36: the callouts' energy is [], not an object"});
  // The missing `run` is told twice, once as an absent member and once as a null figure.
  const Json missing = {{"energy", {{"callouts", Json::object()}}}};
  EXPECT_EQ(energy_problems(missing), (Sentences{
                                          "rule 36: the energy has no `run`",
                                          "rule 36: the run's energy is null, not a figure",
                                      }));
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq2
