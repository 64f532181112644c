// Where a sweep's logical-failure curves cross: below a decoder's threshold
// a larger distance fails less often, above it more often, so the threshold
// is read off the points themselves as the rate at which the curves of two
// distances meet. Everything here depends on the points as a set, never on
// the order in which the distances or the rates were listed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::qec::crossing {

// One point of a sweep as its failures were counted.
struct Swept {
  std::uint64_t distance = 0;
  double p = 0.0;
  std::uint64_t shots = 0;  // at least 1
  std::uint64_t failures = 0;
};

// Whether a larger distance fails less often at the rate `p`: no point there
// fails more often (failures per shot) than one at a smaller distance. Equal
// rates count as helping; a single distance, or none, helps.
bool distance_helps(std::span<const Swept> points, double p);

// Where the curves cross, judged rate by rate with `distance_helps`.
struct Placed {
  enum class Where {
    Between,  // helps at every rate up to `low` and at none from `high` on
    Above,    // helps at every sampled rate
    Below,    // helps at none
    Unclear,  // helps at some rate above one where it does not
  };
  Where where = Where::Above;
  // Between: the two sampled rates that hold the crossing; otherwise the
  // lowest and the highest sampled rate.
  double low = 0.0;
  double high = 0.0;
  // Between: where the curves cross. Each two distances whose larger fails
  // more often at `high` meet somewhere from `low` to `high`, their failure
  // rates interpolated on logarithmic axes (a rate of 0 taken as half a
  // failure); the threshold is the mean of those meeting rates on a
  // logarithmic axis, each pair weighted by the square of the difference
  // of its distances, since the wider a pair the faster its curves part and
  // the less the shots' noise moves where they meet. A pair that never
  // failed at `low` is left out; with none left the threshold is halfway
  // from `low` to `high` on that axis. The axis is linear when `low` is 0.
  // It lies from `low` to `high`.
  double threshold = 0.0;
  // Unclear: the rates, ascending, at which distance helps, and those at
  // which it does not.
  std::vector<double> helping;
  std::vector<double> hurting;

  // The sentence that says where the points place the threshold, in the
  // lower-case form of a result's explanatory texts.
  std::string statement() const;
};

// The crossing of `points`; none when they hold fewer than two distances.
// Points at one distance and rate are pooled.
std::optional<Placed> place(std::span<const Swept> points);

}  // namespace kiv_zuverur::engine::qec::crossing
