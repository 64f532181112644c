// The certificate's bound against the true distance: every compile of a
// one-qubit pattern (a Clifford or half-turn gate, then a small or plain
// rotation on another axis) is simulated here, independently of the passes'
// own checks, and the output may never be farther from the program than its
// certificate says.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/catalog/registry.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using Json = nlohmann::ordered_json;
using Cx = std::array<double, 2>;
// Row-major 2×2.
using M2 = std::array<Cx, 4>;

Cx mul(Cx a, Cx b) { return {a[0] * b[0] - a[1] * b[1], a[0] * b[1] + a[1] * b[0]}; }
Cx add(Cx a, Cx b) { return {a[0] + b[0], a[1] + b[1]}; }
Cx expi(double x) { return {std::cos(x), std::sin(x)}; }

M2 times(const M2& a, const M2& b) {
  return {add(mul(a[0], b[0]), mul(a[1], b[2])), add(mul(a[0], b[1]), mul(a[1], b[3])),
          add(mul(a[2], b[0]), mul(a[3], b[2])), add(mul(a[2], b[1]), mul(a[3], b[3]))};
}

// The gates the patterns and their compiles write, from their textbook
// definitions (each up to its global phase, which the distance ignores).
M2 gate_matrix(const qasm::Op& op) {
  const double s = std::numbers::sqrt2 / 2;
  const double t = op.params.empty() ? 0.0 : op.params[0];
  const Cx zero{0, 0}, one{1, 0};
  using qasm::Kind;
  switch (op.kind) {
    case Kind::Id: return {one, zero, zero, one};
    case Kind::X: return {zero, one, one, zero};
    case Kind::Y: return {zero, Cx{0, -1}, Cx{0, 1}, zero};
    case Kind::Z: return {one, zero, zero, Cx{-1, 0}};
    case Kind::H: return {Cx{s, 0}, Cx{s, 0}, Cx{s, 0}, Cx{-s, 0}};
    case Kind::S: return {one, zero, zero, Cx{0, 1}};
    case Kind::Sdg: return {one, zero, zero, Cx{0, -1}};
    case Kind::T: return {one, zero, zero, expi(std::numbers::pi / 4)};
    case Kind::Tdg: return {one, zero, zero, expi(-std::numbers::pi / 4)};
    case Kind::Sx: return {Cx{0.5, 0.5}, Cx{0.5, -0.5}, Cx{0.5, -0.5}, Cx{0.5, 0.5}};
    case Kind::Sxdg: return {Cx{0.5, -0.5}, Cx{0.5, 0.5}, Cx{0.5, 0.5}, Cx{0.5, -0.5}};
    case Kind::Rz: case Kind::P: return {one, zero, zero, expi(t)};
    case Kind::Rx: return {Cx{std::cos(t / 2), 0}, Cx{0, -std::sin(t / 2)}, Cx{0, -std::sin(t / 2)}, Cx{std::cos(t / 2), 0}};
    case Kind::Ry: return {Cx{std::cos(t / 2), 0}, Cx{-std::sin(t / 2), 0}, Cx{std::sin(t / 2), 0}, Cx{std::cos(t / 2), 0}};
    case Kind::U: {
      const double phi = op.params[1], lambda = op.params[2];
      return {Cx{std::cos(t / 2), 0}, mul(expi(lambda), Cx{-std::sin(t / 2), 0}),
              mul(expi(phi), Cx{std::sin(t / 2), 0}), mul(expi(phi + lambda), Cx{std::cos(t / 2), 0})};
    }
    default: ADD_FAILURE() << "a gate this test does not simulate: " << qasm::kind_name(op.kind); return {};
  }
}

// The product of a program's gates, all on qubit 0.
M2 unitary(const qasm::Program& program) {
  M2 u{Cx{1, 0}, Cx{0, 0}, Cx{0, 0}, Cx{1, 0}};
  for (const qasm::Op& op : program.ops) {
    EXPECT_EQ(op.qubits, std::vector<std::uint32_t>{0}) << qasm::kind_name(op.kind);
    u = times(gate_matrix(op), u);
  }
  return u;
}

// min over φ of ‖a − e^{iφ} b‖ in the operator norm: 2 sin(δ/4), δ the
// spread of the eigenphases of b†a, taken from the off-diagonal and the
// imaginary diagonal part of b†a scaled into SU(2) (= sin(δ/2)), which keep
// their digits at angles far below the rounding of a cosine.
double distance(const M2& a, const M2& b) {
  const M2 b_dagger{Cx{b[0][0], -b[0][1]}, Cx{b[2][0], -b[2][1]}, Cx{b[1][0], -b[1][1]}, Cx{b[3][0], -b[3][1]}};
  const M2 w = times(b_dagger, a);
  const Cx det = add(mul(w[0], w[3]), mul(Cx{-w[1][0], -w[1][1]}, w[2]));
  const Cx root = expi(-std::atan2(det[1], det[0]) / 2);
  const Cx x = mul(w[0], root);
  const Cx y = mul(w[2], root);
  // sin(δ/2) of ±W alike; asin gives the half spread of the nearer pair.
  const double half_sine = std::min(1.0, std::sqrt(y[0] * y[0] + y[1] * y[1] + x[1] * x[1]));
  return 2 * std::sin(std::asin(half_sine) / 2);
}

struct Case {
  std::string first;
  std::string rotation;
  double theta;
};

std::string text_of(const Case& c, int qubits) {
  return "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(qubits) + "] q; " + c.first + " q[0]; " +
         c.rotation + "(" + text::display(c.theta) + ") q[0];";
}

// Compiles every pattern of the table at levels 1 and 2 in the basis and
// checks each output against the program. The cases are shared out over two
// threads: a Clifford+T compile synthesizes its rotations, which is slow
// under the sanitizers.
void check_every_pattern(Basis basis) {
  const std::vector<std::string> firsts = {"rz(pi)", "rz(pi/2)", "h", "s", "x"};
  const std::vector<std::string> rotations = {"rx", "ry", "rz"};
  const std::vector<double> thetas = {1e-9, 1e-7, 1e-5, 1e-4, 0.3};
  std::vector<std::pair<Case, int>> cases;
  for (const int qubits : {9, 3}) {
    for (const std::string& first : firsts) {
      for (const std::string& rotation : rotations) {
        for (const double theta : thetas) cases.emplace_back(Case{first, rotation, theta}, qubits);
      }
    }
  }
  const auto run = [&](std::size_t from) {
    for (std::size_t i = from; i < cases.size(); i += 2) {
      const std::string text = text_of(cases[i].first, cases[i].second);
      const qasm::Program source = qasm::parse(text).value();
      const M2 want = unitary(source);
      for (const std::uint8_t level : {1, 2}) {
        Options options;
        options.basis = basis;
        options.level = level;
        // Clifford+T synthesizes every rotation within its share of ε, which
        // under the sanitizers is slow at 1e-6; at 1e-4 a wrong step of 1e-4
        // and more still stands out against the bound, and the standard
        // basis, which approximates nothing, catches the smaller ones.
        if (basis == Basis::CliffordT) options.epsilon = 1e-4;
        const auto compiled = compile_in(registry::builtins().passes, source, options, {});
        const std::string where = text + " level " + std::to_string(level);
        if (!compiled.ok()) {
          ADD_FAILURE() << where << ": " << compiled.error().message;
          continue;
        }
        const double bound = compiled->certificate["epsilon"]["bound"].get<double>();
        const double d = distance(unitary(qasm::parse(compiled->qasm).value()), want);
        // The lowering's own decompositions may each be off by rounding.
        EXPECT_LE(d, bound + 1e-11) << where << " gave " << compiled->qasm;
      }
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
}

TEST(CompileBound, StandardNeverBelowTheDistanceOfTheOutputFromTheProgram) { check_every_pattern(Basis::Standard); }

TEST(CompileBound, CliffordTNeverBelowTheDistanceOfTheOutputFromTheProgram) {
  check_every_pattern(Basis::CliffordT);
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
