// The code-model calibration: the gate-based surface code's prefactor and
// threshold fitted to this system's own memory experiments (rotated
// surface-code memories at distances 3, 5 and 7 with circuit-level noise),
// or the built-in constants left as they are.
#pragma once

#include <optional>
#include <string_view>

#include "zuverur_match/memory_point.hpp"
#include "zuverur_resource/zuverur_resource.hpp"

namespace kiv_zuverur::engine::estimate::calibration {

class Calibration {
 public:
  enum class Choice { exact_matching, union_find, assumed };

  constexpr explicit Calibration(Choice choice) : choice_(choice) {}

  // The choice a request names: "exact_matching", "union_find" or "assumed".
  static std::optional<Calibration> named(std::string_view name);

  Choice choice() const { return choice_; }
  // The request's name of the choice.
  std::string_view name() const;
  // The answer's label: "exact matching", "union-find" or "assumed".
  std::string_view label() const;

  // The fitted (prefactor, threshold) of the chosen decoder's built-in
  // memory points, computed afresh; none for "assumed" and when no point
  // can be fitted.
  std::optional<zuverur_match::CodeModel> fit() const;

  // The gate-based surface code with the fitted constants, named
  // "surface code (fit: {label})"; none when `fit` gives none.
  std::optional<zuverur_resource::QecModel> model() const;

  // Whether a physical error rate lies outside the range the points were
  // taken at (0.002 to 0.005, both ends inside).
  static bool extrapolated(double physical_error);

  bool operator==(const Calibration&) const = default;

 private:
  Choice choice_;
};

}  // namespace kiv_zuverur::engine::estimate::calibration
