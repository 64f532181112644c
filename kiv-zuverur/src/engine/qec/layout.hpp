// Where a named code's qubits, checks and stabs are drawn: one layout object
// per family, positions as [x, y] pairs of doubles in qubit, check and stab
// order. The members follow "kind" in an order fixed per family.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "zuverur_color/color_code.hpp"
#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::engine::qec {

// A drawing position [x, y].
using Point = std::array<double, 2>;

// The mean position of each support's qubits, each coordinate rounded to the
// nearest millionth. A qubit past the points stops the program.
std::vector<Point> centroids(const zuverur_qec::Family& supports, const std::vector<Point>& points);

// The rotated surface code of distance d on its grid: qubit i at
// (i mod d, i div d), each check and stab at the centroid of its qubits.
// {"kind": "grid", "qubits", "checks", "stabs"}.
nlohmann::ordered_json grid_layout(std::size_t distance, const zuverur_qec::CssCode& css);

// The toric code of size L: the edges of one direction at half-integer x,
// those of the other at half-integer y, checks at face centres, stabs at
// vertices. {"kind": "torus", "size", "qubits", "checks", "stabs"}.
nlohmann::ordered_json torus_layout(std::size_t size);

// The colour code on its triangle: lattice point (a, b) drawn at
// (a + b/2, b·√3/2); checks and stabs both at the plaquettes.
// {"kind": "triangle", "qubits", "checks", "stabs", "colors"}.
nlohmann::ordered_json triangle_layout(const zuverur_color::ColorCode& color);

// A bivariate-bicycle code of shift orders l and m: left qubits, right
// qubits, checks and stabs in four blocks of m columns, one empty column
// between blocks, checks and stabs half a row down.
// {"kind": "bicycle", "l", "m", "qubits", "checks", "stabs"}.
nlohmann::ordered_json bicycle_layout(std::uint32_t l, std::uint32_t m);

}  // namespace kiv_zuverur::engine::qec
