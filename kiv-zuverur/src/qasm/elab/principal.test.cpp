#include "qasm/elab/principal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "qasm/elab/read.hpp"
#include "qasm/library.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using Cx = std::complex<double>;
using Dense = std::vector<Cx>;  // row-major

Cx c(linalg::C z) { return {z.re, z.im}; }

// The principal power worked out apart from the code under test: the two
// eigenvalues from the characteristic polynomial, the projectors from the
// matrix itself, and each eigenvalue raised along its own phase.
std::array<Cx, 4> expected_power(const std::array<Cx, 4>& m, double k) {
  const Cx tr = m[0] + m[3];
  const Cx det = m[0] * m[3] - m[1] * m[2];
  const Cx root = std::sqrt(tr * tr - 4.0 * det);
  const Cx l1 = (tr + root) / 2.0;
  const Cx l2 = (tr - root) / 2.0;
  auto raise = [&](Cx l) { return std::polar(std::pow(std::abs(l), k), k * std::arg(l)); };
  if (std::abs(l1 - l2) < 1e-9) return {raise(l1), 0.0, 0.0, raise(l1)};
  std::array<Cx, 4> out{};
  for (int i = 0; i < 4; ++i) {
    const Cx id = (i == 0 || i == 3) ? 1.0 : 0.0;
    out[i] = raise(l1) * (m[i] - l2 * id) / (l1 - l2) + raise(l2) * (m[i] - l1 * id) / (l2 - l1);
  }
  return out;
}

std::array<Cx, 4> u_matrix(double theta, double phi, double lambda, double gamma) {
  const Cx ph = std::polar(1.0, gamma);
  return {ph * std::cos(theta / 2), -ph * std::polar(1.0, lambda) * std::sin(theta / 2),
          ph * std::polar(1.0, phi) * std::sin(theta / 2), ph * std::polar(1.0, phi + lambda) * std::cos(theta / 2)};
}

TEST(Principal, PowerOfAUnitaryIsThePrincipalOne) {
  const double ks[] = {0.5, 0.3, -0.7, 1.5, 2.25};
  const double angles[][4] = {{0.7, -1.3, 2.1, 0.35}, {3.0, 0.2, -2.9, 1.1}, {0.1, 0.2, 0.3, 0.0},
                              {2.5, 3.1, 3.1, -3.0},   {1e-9, 0.4, 0.5, 0.2},  {3.1415, 1.0, -1.0, 0.0}};
  for (const auto& a : angles) {
    const std::array<Cx, 4> m = u_matrix(a[0], a[1], a[2], a[3]);
    gates::M2 given;
    for (int i = 0; i < 4; ++i) given[i] = {m[i].real(), m[i].imag()};
    for (double k : ks) {
      const gates::M2 got = principal_power(given, k);
      const std::array<Cx, 4> want = expected_power(m, k);
      for (int i = 0; i < 4; ++i) {
        EXPECT_LT(std::abs(c(got[i]) - want[i]), 1e-12) << a[0] << " " << a[1] << " " << a[2] << " ^ " << k;
      }
      // Read back as U with a phase, it is the same matrix.
      const UForm f = u_form(got);
      const std::array<Cx, 4> back = u_matrix(f.theta, f.phi, f.lambda, f.gamma);
      for (int i = 0; i < 4; ++i) EXPECT_LT(std::abs(back[i] - want[i]), 1e-12);
    }
  }
}

// The operator of a reading's ops on n qubits, qubit 0 the most significant.
Dense operator_of(const Reading& r, std::uint32_t n) {
  library::Local m = library::Local::identity(n);
  for (const Op& op : r.program.ops) m.gate(op.kind, op.params, op.qubits, {});
  Dense out;
  for (const linalg::C& z : m.entries) out.push_back(c(z));
  return out;
}

// A gate's principal power under one control, read from the program text:
// its relative phase shows beside the identity of the control's 0.
TEST(Principal, RealPowersOfUAndItsSpellingsReadAsThePrincipalPower) {
  struct Case {
    std::string gate;      // the gate with its parameters
    std::string targets;   // its own qubits
    std::uint32_t qubits;  // the control and the gate's own
    std::array<Cx, 4> m;   // the block it acts with where its own control (if any) is 1
  };
  const Case cases[] = {
      // `U` in OpenQASM 3 carries the global phase θ/2, `u3` −(φ+λ)/2, `u` none.
      {"U(0.7, -1.3, 2.1)", "q[1]", 2, u_matrix(0.7, -1.3, 2.1, 0.35)},
      {"u3(0.7, -1.3, 2.1)", "q[1]", 2, u_matrix(0.7, -1.3, 2.1, -0.4)},
      {"u(0.7, -1.3, 2.1)", "q[1]", 2, u_matrix(0.7, -1.3, 2.1, 0.0)},
      {"u2(0.4, 2.9)", "q[1]", 2, u_matrix(M_PI / 2, 0.4, 2.9, -1.65)},
      {"cu(0.7, -1.3, 2.1, 0.4)", "q[1], q[2]", 3, u_matrix(0.7, -1.3, 2.1, 0.4)},
      {"cu3(2.9, 3.0, 3.1)", "q[1], q[2]", 3, u_matrix(2.9, 3.0, 3.1, 0.0)},
      {"U(3.0, 2.5, 2.5)", "q[1]", 2, u_matrix(3.0, 2.5, 2.5, 1.5)},
  };
  for (const double k : {0.5, 0.3, -0.7})
  for (const Case& cs : cases) {
    const std::string call = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(cs.qubits) +
                             "] q;\nctrl @ pow(" + std::to_string(k) + ") @ " + cs.gate + " q[0], " + cs.targets +
                             ";\n";
    auto r = read(call);
    ASSERT_TRUE(r.ok()) << r.error().to_string() << "\n" << call;
    const Dense got = operator_of(*r, cs.qubits);
    const std::array<Cx, 4> block = expected_power(cs.m, k);
    const std::size_t dim = std::size_t{1} << cs.qubits;
    // The block acts where every control (the modifier's, then the gate's
    // own) is 1: the rows whose leading bits are all 1.
    const std::size_t lead = dim - 2;
    for (std::size_t row = 0; row < dim; ++row) {
      for (std::size_t col = 0; col < dim; ++col) {
        Cx want = row == col ? 1.0 : 0.0;
        if (row >= lead && col >= lead) want = block[(row - lead) * 2 + (col - lead)];
        EXPECT_LT(std::abs(got[row * dim + col] - want), 1e-9) << cs.gate << " at " << row << "," << col;
      }
    }
  }
}

TEST(Principal, TheIssuesProgramsRead) {
  for (const std::string call : {"pow(0.5) @ U(0.7, -1.3, 2.1) q[0];", "pow(0.5) @ u3(0.7, -1.3, 2.1) q[0];",
                                 "pow(0.5) @ u(0.7, -1.3, 2.1) q[0];", "pow(0.5) @ cu(0.1, 0.2, 0.3, 0.4) q[0], q[1];",
                                 "pow(-0.3) @ U(1, 2, 3) q[1];", "pow(0.5) @ rx(7) q[0];"}) {
    auto r = read("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n" + call + "\n");
    EXPECT_TRUE(r.ok()) << call << ": " << (r.ok() ? "" : r.error().to_string());
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
