#include "engine/estimate/calibration.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace kiv_zuverur::engine::estimate::calibration {

namespace {

using zuverur_match::MemoryPoint;

constexpr double kLowestRate = 0.002;
constexpr double kHighestRate = 0.005;

// One distance's memory experiments: shots per point, and the failures of
// exact matching and of union-find at p = 0.002, 0.003, 0.004 and 0.005.
struct Experiment {
  std::uint32_t distance;
  std::uint64_t shots;
  std::array<std::uint64_t, 4> exact_failures;
  std::array<std::uint64_t, 4> union_find_failures;
};

constexpr std::array<double, 4> kRates{0.002, 0.003, 0.004, 0.005};

constexpr std::array<Experiment, 3> kExperiments{{
    {3, 100000, {286, 652, 1110, 1644}, {294, 666, 1127, 1676}},
    {5, 100000, {122, 331, 748, 1405}, {119, 372, 831, 1481}},
    {7, 25000, {7, 31, 109, 216}, {6, 40, 119, 248}},
}};

// The twelve points of one decoder, distance 3 first, p rising; each
// memory ran as many rounds as its distance.
std::array<MemoryPoint, 12> points_of(bool union_find) {
  std::array<MemoryPoint, 12> points{};
  std::size_t next = 0;
  for (const Experiment& experiment : kExperiments) {
    const auto& failures = union_find ? experiment.union_find_failures : experiment.exact_failures;
    for (std::size_t i = 0; i < kRates.size(); ++i) {
      points[next++] = MemoryPoint{kRates[i], experiment.shots, failures[i], experiment.distance, experiment.distance};
    }
  }
  return points;
}

}  // namespace

std::optional<Calibration> Calibration::named(std::string_view name) {
  for (Choice choice : {Choice::exact_matching, Choice::union_find, Choice::assumed}) {
    if (Calibration(choice).name() == name) return Calibration(choice);
  }
  return std::nullopt;
}

std::string_view Calibration::name() const {
  switch (choice_) {
    case Choice::exact_matching:
      return "exact_matching";
    case Choice::union_find:
      return "union_find";
    case Choice::assumed:
      return "assumed";
  }
  return "assumed";
}

std::string_view Calibration::label() const {
  switch (choice_) {
    case Choice::exact_matching:
      return "exact matching";
    case Choice::union_find:
      return "union-find";
    case Choice::assumed:
      return "assumed";
  }
  return "assumed";
}

std::optional<zuverur_match::CodeModel> Calibration::fit() const {
  if (choice_ == Choice::assumed) return std::nullopt;
  const std::array<MemoryPoint, 12> points = points_of(choice_ == Choice::union_find);
  return zuverur_match::fit_code_model(points);
}

std::optional<zuverur_resource::QecModel> Calibration::model() const {
  const std::optional<zuverur_match::CodeModel> fitted = fit();
  if (!fitted) return std::nullopt;
  std::string name = "surface code (fit: ";
  name += label();
  name += ")";
  return zuverur_resource::QecModel::gate_surface_code(std::move(name), fitted->a, fitted->threshold);
}

bool Calibration::extrapolated(double physical_error) {
  return physical_error < kLowestRate || physical_error > kHighestRate;
}

}  // namespace kiv_zuverur::engine::estimate::calibration
