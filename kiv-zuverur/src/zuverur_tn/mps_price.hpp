// What each step of a matrix-product-state run costs, from the sizes it
// works on: a two-site update, a step of the orthogonality centre, a
// one-qubit gate, and the readings taken from a finished chain (a shot, an
// expectation value, an amplitude, each a walk along the sites).
//
// The unit is about a nanosecond of one core: each formula counts the
// multiply-adds of the step's loops (the product of the two sites, the QR or
// Gram reduction, the eigen-solver, the new factors) weighted by what each
// kind was measured to take, plus the step's fixed part (its allocations).
// `mps_price.perf.cpp` holds runs whose time is compared with their units.
//
// Every formula is non-decreasing in each size it takes, so a step priced at
// sizes no smaller than the ones it meets never costs more than its price:
// the forecast of a run (`mps_forecast`) prices each step at bounds of the
// bonds, the chain charges it at the bonds it holds.
#pragma once

#include <cstdint>

namespace kiv_zuverur::zuverur_mpsim {

// A two-site update on sites i, i + 1: the bond left of site i (`left`),
// between the two sites (`middle`) and right of site i + 1 (`right`), the
// order of the eigen-problem it solves (`eigen`: 2·left when that is no more
// than 2·right, else at most 2·right, the rank the QR reduction finds) and
// the bond it keeps (`kept`).
struct UpdateSize {
  std::uint64_t left = 1;
  std::uint64_t middle = 1;
  std::uint64_t right = 1;
  std::uint64_t eigen = 2;
  std::uint64_t kept = 1;
};
std::uint64_t update_units(const UpdateSize& size);

// A step of the centre to the right from site c (its bonds `left`, `middle`,
// the next site's right bond `next`), keeping `kept` columns; and to the
// left from site c (the bond left of site c − 1 `before`, site c's bonds
// `left` and `right`), keeping `kept` rows.
std::uint64_t step_right_units(std::uint64_t left, std::uint64_t middle, std::uint64_t next, std::uint64_t kept);
std::uint64_t step_left_units(std::uint64_t before, std::uint64_t left, std::uint64_t right, std::uint64_t kept);

// A one-qubit gate on a site of bonds `left` and `right`.
std::uint64_t one_qubit_units(std::uint64_t left, std::uint64_t right);

// One site of one shot's walk, of an expectation value's contraction and of
// an amplitude's walk.
std::uint64_t shot_site_units(std::uint64_t left, std::uint64_t right);
std::uint64_t expectation_site_units(std::uint64_t left, std::uint64_t right);
std::uint64_t amplitude_site_units(std::uint64_t left, std::uint64_t right);

}  // namespace kiv_zuverur::zuverur_mpsim
