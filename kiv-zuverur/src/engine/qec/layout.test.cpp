/*
 * Checks the JSON layouts of four code families, and centroid rounding, against positions computed
 * from index arithmetic or written out by hand. Each test builds one small layout and compares it
 * member by member. Coordinates are compared exactly, so an expected value must already be rounded
 * to the millionth.
 */
#include "engine/qec/layout.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

// ordered_json keeps insertion order, so comparing this list checks the order of the members as
// well as their names.
std::vector<std::string> members_of(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [key, value] : object.items()) names.push_back(key);
  return names;
}

Json pair(double x, double y) { return Json::array({x, y}); }

TEST(QecLayout, SurfaceGridPutsChecksAtCentroids) {
  const zuverur_qec::CssCode css = zuverur_qec::CssCode::surface(3);
  const Json layout = grid_layout(3, css);
  EXPECT_EQ(members_of(layout), (std::vector<std::string>{"kind", "qubits", "checks", "stabs"}));
  EXPECT_EQ(layout["kind"], "grid");
  ASSERT_EQ(layout["qubits"].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(layout["qubits"][i], pair(static_cast<double>(i % 3), static_cast<double>(i / 3))) << i;
  }
  ASSERT_EQ(layout["checks"].size(), css.checks.size());
  ASSERT_EQ(layout["stabs"].size(), css.stabs.size());
  // Each check stands at the mean of its qubits' grid points.
  for (std::size_t c = 0; c < css.checks.size(); ++c) {
    double x = 0.0, y = 0.0;
    for (std::size_t q : css.checks[c]) {
      x += static_cast<double>(q % 3);
      y += static_cast<double>(q / 3);
    }
    const auto count = static_cast<double>(css.checks[c].size());
    // The expected mean is not rounded, so equality holds only where six decimals can write it, as
    // with halves and quarters.
    EXPECT_EQ(layout["checks"][c], pair(x / count, y / count)) << c;
  }
}

TEST(QecLayout, CentroidsRoundToTheMillionth) {
  const std::vector<Point> points{{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {-1.0, -1.0}, {0.0000014, 0.0000026}};
  struct Case {
    zuverur_qec::Support support;
    Point centroid;
  };
  // A repeated index counts each time it is listed: {3, 0, 0} gives (-1 + 0 + 0) / 3 = -0.333333,
  // not the -0.5 of a set. Point 4 shows rounding to the nearest, down from 0.0000014 and up from
  // 0.0000026.
  const Case cases[] = {
      {{0, 1}, {0.5, 0.0}},
      {{0, 1, 2}, {0.333333, 0.333333}},
      {{1, 2, 3}, {0.0, 0.0}},
      {{3, 0, 0}, {-0.333333, -0.333333}},
      {{4}, {0.000001, 0.000003}},
  };
  for (const Case& c : cases) {
    const std::vector<Point> found = centroids({c.support}, points);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], c.centroid) << c.support.size();
  }
  // The points are numbered 0 to 4, so index 5 must end the process.
  EXPECT_DEATH((void)centroids({{5}}, points), "internal: ");
}

TEST(QecLayout, TorusEdgesFacesAndVertices) {
  const Json layout = torus_layout(2);
  EXPECT_EQ(members_of(layout), (std::vector<std::string>{"kind", "size", "qubits", "checks", "stabs"}));
  EXPECT_EQ(layout["size"], 2);
  // Edges along x come first, then edges along y, each row by row: index 1 is (1.5, 0), index 4 +
  // 1 is (1, 0.5).
  EXPECT_EQ(layout["qubits"], Json::array({pair(0.5, 0), pair(1.5, 0), pair(0.5, 1), pair(1.5, 1), pair(0, 0.5),
                                           pair(1, 0.5), pair(0, 1.5), pair(1, 1.5)}));
  EXPECT_EQ(layout["checks"], Json::array({pair(0.5, 0.5), pair(1.5, 0.5), pair(0.5, 1.5), pair(1.5, 1.5)}));
  EXPECT_EQ(layout["stabs"], Json::array({pair(0, 0), pair(1, 0), pair(0, 1), pair(1, 1)}));
}

TEST(QecLayout, TriangleRowsLeanAndStandRootThreeOverTwoApart) {
  const zuverur_color::ColorCode steane = zuverur_color::ColorCode::triangular(3);
  const Json layout = triangle_layout(steane);
  EXPECT_EQ(members_of(layout), (std::vector<std::string>{"kind", "qubits", "checks", "stabs", "colors"}));
  ASSERT_EQ(layout["qubits"].size(), steane.qubit_sites.size());
  EXPECT_EQ(layout["checks"], layout["stabs"]);
  EXPECT_EQ(layout["colors"], Json(std::vector<int>(steane.colors.begin(), steane.colors.end())));
  // Lattice point (a, b) at (a + b/2, b·√3/2), to the millionth.
  const auto expected = [](const zuverur_color::Site& site) {
    const double b = site.second;
    // Each height is rounded from the exact product: row 2 is 1.732051, where doubling 0.866025
    // would give 1.732050. The table serves only rows 0 to 3, so a larger code needs more entries.
    const double heights[] = {0.0, 0.866025, 1.732051, 2.598076};
    return pair(site.first + b / 2.0, heights[site.second]);
  };
  for (std::size_t q = 0; q < steane.qubit_sites.size(); ++q) {
    EXPECT_EQ(layout["qubits"][q], expected(steane.qubit_sites[q])) << q;
  }
  for (std::size_t p = 0; p < steane.plaquette_sites.size(); ++p) {
    EXPECT_EQ(layout["checks"][p], expected(steane.plaquette_sites[p])) << p;
  }
}

TEST(QecLayout, BicycleBlocksSideBySide) {
  const Json layout = bicycle_layout(15, 3);
  EXPECT_EQ(members_of(layout), (std::vector<std::string>{"kind", "l", "m", "qubits", "checks", "stabs"}));
  EXPECT_EQ(layout["l"], 15);
  EXPECT_EQ(layout["m"], 3);
  ASSERT_EQ(layout["qubits"].size(), 90u);
  ASSERT_EQ(layout["checks"].size(), 45u);
  // A block is 3 wide and 15 high, and blocks start 4 apart. Qubit 4 is (4 % 3, 4 / 3) = (1, 1);
  // qubit 49 is entry 4 of the second block, hence x = 5. Check 44 is (2 + 8, 14 + 0.5).
  EXPECT_EQ(layout["qubits"][4], pair(1, 1));
  EXPECT_EQ(layout["qubits"][49], pair(5, 1));
  EXPECT_EQ(layout["checks"][44], pair(10, 14.5));
  EXPECT_EQ(layout["stabs"][0], pair(12, 0.5));
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
