#include "gates.hpp"

#include <string>

#include "repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::gates {

static_assert(kAngleLimit == repro::trig::kLimit, "the angle limit is where sin_cos stops");

Result<Gate> Gate::rzz(double theta) {
  if (!angle_within(theta)) return angle_refusal("Rzz(" + text::brief(theta) + ")", "the angle", theta);
  const auto [s, c] = repro::trig::sin_cos(0.5 * theta);
  const auto [sn, cn] = repro::trig::sin_cos(theta * -0.5);
  Gate g{{0, 1}, std::vector<linalg::C>(16)};
  g.matrix[0] = {cn, sn};
  g.matrix[5] = {c, s};
  g.matrix[10] = {c, s};
  g.matrix[15] = {cn, sn};
  return g;
}

Gate Gate::swap() {
  Gate g{{0, 1}, std::vector<linalg::C>(16)};
  g.matrix[0] = g.matrix[6] = g.matrix[9] = g.matrix[15] = {1.0, 0.0};
  return g;
}

Gate Gate::iswap() {
  Gate g{{0, 1}, std::vector<linalg::C>(16)};
  g.matrix[0] = g.matrix[15] = {1.0, 0.0};
  g.matrix[6] = g.matrix[9] = {0.0, 1.0};
  return g;
}

Gate one(std::uint32_t qubit, const M2& m) { return Gate{{qubit}, {m.begin(), m.end()}}; }

std::vector<Gate> copy_gates(const std::vector<Gate>& gates) { return gates; }

Error angle_refusal(std::string_view gate, std::string_view what, double angle) {
  std::string m(gate);
  m += ": ";
  m += what;
  m += ' ';
  m += text::brief(angle);
  m += " is beyond the 1048576 radians a gate's matrix is built for";
  return Error{std::move(m)};
}

}  // namespace kiv_zuverur::gates
