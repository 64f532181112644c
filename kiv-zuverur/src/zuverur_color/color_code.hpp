// The triangular colour code on the hexagonal (6.6.6) tiling and its decoder
// by restriction and lifting.
//
// Qubits and plaquettes are sites of one triangular lattice in axial
// coordinates: (x, y) with x, y >= 0 and x + y <= h, h = 3(d - 1)/2. Sites
// with (x - y) mod 3 = 1 are plaquettes, the rest qubits, and each plaquette
// acts on the qubits next to it. A plaquette's colour is x mod 3; each side
// of the triangle is the boundary of one colour, and the decoder treats that
// side as one extra vertex of its colour numbered P + c after the P
// plaquettes.
//
// Every plaquette carries one check of each type, so both families of the
// CSS code are the plaquette supports and the code is self-dual: decoding X
// flips is all that is needed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::zuverur_color {

// A lattice site (x, y).
using Site = std::pair<std::uint32_t, std::uint32_t>;
// An edge of a restricted lattice between two node numbers, smaller first.
using LatticeEdge = std::pair<std::uint64_t, std::uint64_t>;

struct ColorDecode {
  // One byte per qubit, 1 where the correction flips it.
  std::vector<std::uint8_t> correction;
  // The restricted matchings of the colour pairs (0, 1), (0, 2) and (1, 2).
  std::array<std::vector<LatticeEdge>, 3> matched;
  // The correction came from the lightest-error search, not from a lift.
  bool searched = false;
  // The colour whose lift was chosen; kept when the search replaces it.
  std::uint8_t lift = 0;
};

// Built once by `triangular` and only read afterwards.
struct ColorCode {
  zuverur_qec::CssCode css;
  // Per plaquette, its colour 0 to 2.
  std::vector<std::uint8_t> colors;
  std::vector<Site> qubit_sites;
  std::vector<Site> plaquette_sites;
  // Per qubit, entry c is its neighbouring plaquette of colour c, or the
  // boundary node P + c when it has none.
  std::vector<std::array<std::uint64_t, 3>> plaquette_by_color;
  std::uint64_t distance = 0;
  // Whether a lift heavier than (d - 1)/2 may be replaced by the
  // lightest-error search.
  bool fallback_search = true;

  // The code of odd distance d >= 3, named "color:666:d{d}"; any other d is
  // a fault of the caller and stops.
  static ColorCode triangular(std::uint64_t distance);

  std::size_t plaquettes() const { return colors.size(); }

  // The edges of the lattice restricted to colours c1 and c2 that a
  // least-length pairing of the fired plaquettes of those colours (with each
  // other or with a boundary of the pair) covers an odd number of times,
  // ascending. None when a fired plaquette can be paired with nothing. A
  // syndrome byte is true when nonzero; bytes past the plaquettes are
  // ignored. A colour above 2 or a syndrome shorter than the plaquettes
  // stops.
  std::optional<std::vector<LatticeEdge>> match_restricted(std::uint8_t c1, std::uint8_t c2,
                                                           std::span<const std::uint8_t> syndrome) const;

  // Decodes the syndrome of X flips: the three restricted matchings lifted,
  // colour by colour, into corrections that reproduce the syndrome, the
  // lightest kept. None when no colour yields one. A syndrome shorter than
  // the plaquettes stops.
  std::optional<ColorDecode> decode_lifting(std::span<const std::uint8_t> syndrome) const;
};

}  // namespace kiv_zuverur::zuverur_color
