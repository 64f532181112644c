/*
 * Computes drawing positions for four code families and packs them into JSON objects. Each layout
 * function first fills lists of points, by index arithmetic or from lattice sites, and then turns
 * them into arrays of pairs that keep the list order, so a position in an array is the index of
 * the qubit, check or stab. The JSON type keeps insertion order, so the order of the assignments
 * is the order of the members in the output. Nothing is shared between calls.
 */
#include "engine/qec/layout.hpp"

#include <cmath>

#include "result.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

// To the nearest millionth, halves away from zero, so that every platform
// draws the same digits.
double to_millionth(double value) { return std::round(value * 1e6) / 1e6; }

Json points_json(const std::vector<Point>& points) {
  Json out = Json::array();
  for (const Point& p : points) out.push_back(Json::array({p[0], p[1]}));
  return out;
}

// A lattice point of the colour code on the page: rows lean by half a step
// and stand √3/2 apart, so that plaquettes are regular hexagons.
Point triangle_point(const zuverur_color::Site& site) {
  constexpr double kRootThree = 1.7320508075688772;
  const auto a = static_cast<double>(site.first), b = static_cast<double>(site.second);
  // Site (1, 2) lands at (2, 1.732051).
  return {to_millionth(a + b / 2.0), to_millionth(b * kRootThree / 2.0)};
}

std::vector<Point> triangle_points(const std::vector<zuverur_color::Site>& sites) {
  std::vector<Point> out;
  out.reserve(sites.size());
  for (const zuverur_color::Site& site : sites) out.push_back(triangle_point(site));
  return out;
}

}  // namespace

// Sums the coordinates of a support's qubits and divides by their number; rounding comes last, so
// it acts once on the mean. Qubits at (0, 0), (1, 0) and (0, 1) give (0.333333, 0.333333).
std::vector<Point> centroids(const zuverur_qec::Family& supports, const std::vector<Point>& points) {
  std::vector<Point> out;
  out.reserve(supports.size());
  for (const zuverur_qec::Support& support : supports) {
    double x = 0.0, y = 0.0;
    for (std::size_t q : support) {
      // Must come before the reads below, since operator[] does not check its index.
      if (q >= points.size()) internal_fault("a support names a qubit without a position");
      x += points[q][0];
      y += points[q][1];
    }
    const auto count = static_cast<double>(support.size());
    out.push_back({to_millionth(x / count), to_millionth(y / count)});
  }
  return out;
}

Json grid_layout(std::size_t distance, const zuverur_qec::CssCode& css) {
  std::vector<Point> qubits;
  qubits.reserve(css.n);
  for (std::size_t i = 0; i < css.n; ++i) {
    // The integer division picks the row before the conversion to double: at distance 3, qubit 5
    // is at (2, 1).
    qubits.push_back({static_cast<double>(i % distance), static_cast<double>(i / distance)});
  }
  Json out = Json::object();
  out["kind"] = "grid";
  out["qubits"] = points_json(qubits);
  out["checks"] = points_json(centroids(css.checks, qubits));
  out["stabs"] = points_json(centroids(css.stabs, qubits));
  return out;
}

Json torus_layout(std::size_t size) {
  const std::size_t faces = size * size;
  std::vector<Point> qubits, checks, stabs;
  for (std::size_t i = 0; i < faces; ++i) {
    qubits.push_back({static_cast<double>(i % size) + 0.5, static_cast<double>(i / size)});
  }
  // The second direction continues the numbering after the first: at size 3, qubit 4 is at (1.5,
  // 1) and qubit 9 + 4 = 13 at (1, 1.5).
  for (std::size_t j = 0; j < faces; ++j) {
    qubits.push_back({static_cast<double>(j % size), static_cast<double>(j / size) + 0.5});
  }
  for (std::size_t i = 0; i < faces; ++i) {
    checks.push_back({static_cast<double>(i % size) + 0.5, static_cast<double>(i / size) + 0.5});
    stabs.push_back({static_cast<double>(i % size), static_cast<double>(i / size)});
  }
  Json out = Json::object();
  out["kind"] = "torus";
  out["size"] = size;
  out["qubits"] = points_json(qubits);
  out["checks"] = points_json(checks);
  out["stabs"] = points_json(stabs);
  return out;
}

Json triangle_layout(const zuverur_color::ColorCode& color) {
  // Built once and copied into both members, so check i and stab i share a position.
  const Json plaquettes = points_json(triangle_points(color.plaquette_sites));
  Json out = Json::object();
  out["kind"] = "triangle";
  out["qubits"] = points_json(triangle_points(color.qubit_sites));
  out["checks"] = plaquettes;
  out["stabs"] = plaquettes;
  Json colors = Json::array();
  for (std::uint8_t c : color.colors) colors.push_back(c);
  out["colors"] = std::move(colors);
  return out;
}

Json bicycle_layout(std::uint32_t l, std::uint32_t m) {
  // Widened before multiplying, so the product is not cut to 32 bits.
  const std::size_t lm = std::size_t{l} * m;
  const auto columns = static_cast<double>(m + 1);
  std::vector<Point> qubits, checks, stabs;
  // With l = 2 and m = 3, lm is 6 and a block spans 4 columns, the gap included: qubit 10 has
  // block 1 and h = 4, so it is at (5, 1).
  for (std::size_t i = 0; i < 2 * lm; ++i) {
    const std::size_t block = i / lm, h = i % lm;
    qubits.push_back({static_cast<double>(h % m) + static_cast<double>(block) * columns, static_cast<double>(h / m)});
  }
  // In the same example check 4 is at (9, 1.5) and stab 4 at (13, 1.5).
  for (std::size_t i = 0; i < lm; ++i) {
    const double column = static_cast<double>(i % m), row = static_cast<double>(i / m) + 0.5;
    checks.push_back({2.0 * columns + column, row});
    stabs.push_back({3.0 * columns + column, row});
  }
  Json out = Json::object();
  out["kind"] = "bicycle";
  out["l"] = l;
  out["m"] = m;
  out["qubits"] = points_json(qubits);
  out["checks"] = points_json(checks);
  out["stabs"] = points_json(stabs);
  return out;
}

}  // namespace kiv_zuverur::engine::qec
