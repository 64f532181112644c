#include "zuverur_tn/mps_price.hpp"

#include <algorithm>

#include "saturating.hpp"

namespace kiv_zuverur::zuverur_mpsim {

namespace {

// The weights are sixteenths of a unit per multiply-add of each kind of loop,
// measured on this implementation.
constexpr std::uint64_t kSixteenths = 16;

// A sum of weighted counts, in sixteenths of a unit.
class Tally {
 public:
  Tally& add(std::uint64_t weight, std::uint64_t count) {
    sum_ = saturating_add(sum_, saturating_times(weight, count));
    return *this;
  }
  std::uint64_t units() const { return sum_ / kSixteenths; }

 private:
  std::uint64_t sum_ = 0;
};

std::uint64_t times(std::uint64_t a, std::uint64_t b) { return saturating_times(a, b); }
std::uint64_t times(std::uint64_t a, std::uint64_t b, std::uint64_t c) { return times(times(a, b), c); }

// Two-site update: the product of the sites (rows × middle × columns), the
// gate on each of its 2 × 2 blocks (left × right), the eigen-solver (its
// order cubed; the QR or Gram reduction before it grows the same way on the
// sizes met), the kept eigenvectors (order² × kept), the new factors (kept ×
// order × columns, and × rows), and a vector made for each row, column,
// direction and kept direction. Fitted to the updates of random circuits of
// 8 to 50 qubits at bond limits 8 to 128: within a fifth of the time of each
// kind of update (balanced, taller, wider) at every size met.
constexpr std::uint64_t kProduct = 51;
constexpr std::uint64_t kGate = 1754;
constexpr std::uint64_t kEigen = 26;
constexpr std::uint64_t kVectors = 71;
constexpr std::uint64_t kColumnFactor = 6;
constexpr std::uint64_t kRowFactor = 61;
constexpr std::uint64_t kUpdateVector = 1795;

// A centre step: the QR of the site (its rows × kept × columns), the product
// of its small factor into the neighbour, the copies into the two new sites,
// and a vector made for each column and each kept direction.
constexpr std::uint64_t kStepQr = 42;
constexpr std::uint64_t kStepProduct = 13;
constexpr std::uint64_t kStepCopy = 117;
constexpr std::uint64_t kStepVector = 2286;

constexpr std::uint64_t kOneQubit = 104;
constexpr std::uint64_t kOneQubitFixed = 160;

// The readings: a shot's step at a site (both weights of its row vector and
// their norms), an amplitude's (one product of its row vector), an
// expectation value's (the environment through the site twice).
constexpr std::uint64_t kShot = 20;
constexpr std::uint64_t kShotFixed = 390;
constexpr std::uint64_t kWalk = 24;
constexpr std::uint64_t kWalkFixed = 480;
constexpr std::uint64_t kContraction = 20;
constexpr std::uint64_t kContractionFixed = 1600;

}  // namespace

std::uint64_t update_units(const UpdateSize& s) {
  const std::uint64_t rows = times(2, s.left);
  const std::uint64_t columns = times(2, s.right);
  const std::uint64_t d = s.eigen;
  const std::uint64_t k = s.kept;
  return Tally{}
      .add(kProduct, times(rows, s.middle, columns))
      .add(kGate, times(s.left, s.right))
      .add(kEigen, times(d, d, d))
      .add(kVectors, times(d, d, k))
      .add(kColumnFactor, times(k, columns, d))
      .add(kRowFactor, times(k, rows, d))
      .add(kUpdateVector, saturating_add(saturating_add(rows, columns), saturating_add(d, k)))
      .units();
}

namespace {

// A centre step: the QR of a site read as `rows` × `columns`, keeping `kept`
// directions, and the product of its small factor into a neighbour whose
// rows hold `next` entries.
std::uint64_t step_units(std::uint64_t rows, std::uint64_t kept, std::uint64_t columns, std::uint64_t next) {
  return Tally{}
      .add(kStepQr, times(rows, kept, columns))
      .add(kStepProduct, times(kept, columns, next))
      .add(kStepCopy, saturating_add(times(rows, kept), times(kept, next)))
      .add(kStepVector, saturating_add(columns, kept))
      .units();
}

}  // namespace

std::uint64_t step_right_units(std::uint64_t left, std::uint64_t middle, std::uint64_t next, std::uint64_t kept) {
  return step_units(times(2, left), kept, middle, times(2, next));
}

std::uint64_t step_left_units(std::uint64_t before, std::uint64_t left, std::uint64_t right, std::uint64_t kept) {
  return step_units(times(2, right), kept, left, times(2, before));
}

std::uint64_t one_qubit_units(std::uint64_t left, std::uint64_t right) {
  return Tally{}.add(kOneQubit, times(left, right)).add(kOneQubitFixed, 1).units();
}

std::uint64_t shot_site_units(std::uint64_t left, std::uint64_t right) {
  return Tally{}.add(kShot, times(2, left, right)).add(kShot, times(3, right)).add(kShotFixed, 1).units();
}

std::uint64_t expectation_site_units(std::uint64_t left, std::uint64_t right) {
  return Tally{}
      .add(kContraction, times(2, times(left, left), right))
      .add(kContraction, times(2, left, times(right, right)))
      .add(kContraction, saturating_add(times(2, left, right), times(right, right)))
      .add(kContractionFixed, 1)
      .units();
}

std::uint64_t amplitude_site_units(std::uint64_t left, std::uint64_t right) {
  return Tally{}.add(kWalk, times(left, right)).add(kWalk, right).add(kWalkFixed, 1).units();
}

}  // namespace kiv_zuverur::zuverur_mpsim
