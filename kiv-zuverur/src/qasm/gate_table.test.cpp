#include "qasm/gate_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "numeric/quantum.hpp"
#include "qasm/matrix.hpp"
#include "qasm/product.test.hpp"

namespace kiv_zuverur::qasm {
namespace {

using testing_product::Cx;
using testing_product::Dense;

// Angles with no special relation to π, so that no identity holds by chance.
const std::vector<double> kSample = {0.37, -1.21, 2.03, 0.59};

std::vector<double> sample_params(Kind kind) { return {kSample.begin(), kSample.begin() + kind_param_count(kind)}; }

std::vector<std::uint32_t> first_qubits(std::size_t n) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t q = 0; q < n; ++q) out.push_back(q);
  return out;
}

gates::Gate gate_of(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params) {
  auto g = Op{kind, std::move(qubits), std::move(params)}.matrix();
  if (!g.ok()) ADD_FAILURE() << g.error().message;
  return g.ok() ? *g : gates::Gate{};
}

// The kind's matrix over its own qubits 0 .. arity-1.
Dense dense_of(Kind kind, const std::vector<double>& params) {
  Dense d(kind_arity(kind));
  d.apply(gate_of(kind, first_qubits(kind_arity(kind)), params));
  return d;
}

// The gates applied in the order given: the last is the leftmost factor.
Dense product(std::uint32_t n, const std::vector<Dense>& in_time_order) {
  Dense out(n);
  for (const Dense& g : in_time_order) {
    std::vector<Cx> m(out.dim() * out.dim());
    for (std::size_t r = 0; r < out.dim(); ++r) {
      for (std::size_t c = 0; c < out.dim(); ++c) {
        for (std::size_t k = 0; k < out.dim(); ++k)
          m[r * out.dim() + c] += g.m[r * out.dim() + k] * out.m[k * out.dim() + c];
      }
    }
    out.m = m;
  }
  return out;
}

Dense adjoint(const Dense& a) {
  Dense out(a.n);
  for (std::size_t r = 0; r < a.dim(); ++r) {
    for (std::size_t c = 0; c < a.dim(); ++c) out.m[r * a.dim() + c] = std::conj(a.m[c * a.dim() + r]);
  }
  return out;
}

bool near(const Dense& a, const Dense& b, Cx phase = 1.0) {
  for (std::size_t i = 0; i < a.m.size(); ++i) {
    if (std::abs(a.m[i] - phase * b.m[i]) > 1e-12) return false;
  }
  return true;
}

// Equal up to a global phase: the phase is read off the largest entry.
bool near_up_to_phase(const Dense& a, const Dense& b) {
  std::size_t big = 0;
  for (std::size_t i = 0; i < b.m.size(); ++i) {
    if (std::abs(b.m[i]) > std::abs(b.m[big])) big = i;
  }
  return near(a, b, a.m[big] / b.m[big]);
}

// A signed Pauli string ("+XZ") as a matrix, its first letter the first qubit.
Dense pauli(std::string_view text) {
  const Cx i(0, 1);
  const std::vector<std::vector<Cx>> letters = {{1, 0, 0, 1}, {0, 1, 1, 0}, {0, -i, i, 0}, {1, 0, 0, -1}};
  const auto n = static_cast<std::uint32_t>(text.size() - 1);
  Dense out(n);
  for (std::size_t r = 0; r < out.dim(); ++r) {
    for (std::size_t c = 0; c < out.dim(); ++c) {
      Cx e = text[0] == '-' ? -1.0 : 1.0;
      for (std::uint32_t q = 0; q < n; ++q) {
        const std::size_t letter = std::string_view("IXYZ").find(text[q + 1]);
        const std::size_t bit = n - 1 - q;
        e *= letters[letter][((r >> bit) & 1) * 2 + ((c >> bit) & 1)];
      }
      out.m[r * out.dim() + c] = e;
    }
  }
  return out;
}

// X or Z on one of n qubits, as a signed Pauli string.
std::string generator(char letter, std::uint32_t qubit, std::uint32_t n) {
  std::string s = "+" + std::string(n, 'I');
  s[qubit + 1] = letter;
  return s;
}

// U·P·U†.
Dense conjugated(const Dense& u, const Dense& p) { return product(u.n, {adjoint(u), p, u}); }

bool is_signed_pauli(const Dense& m) {
  std::string letters(m.n, 'I');
  for (std::size_t code = 0; code < (std::size_t{1} << (2 * m.n)); ++code) {
    for (std::uint32_t q = 0; q < m.n; ++q) letters[q] = "IXYZ"[(code >> (2 * q)) & 3];
    if (near(m, pauli("+" + letters)) || near(m, pauli("-" + letters))) return true;
  }
  return false;
}

TEST(GateTable, RecordsFollowTheKindsWithTheirShapes) {
  for (std::size_t i = 0; i < kKindCount; ++i) {
    const GateRecord& r = gate_records()[i];
    EXPECT_EQ(static_cast<std::size_t>(r.kind), i);
    EXPECT_EQ(&gate_record(r.kind), &r);
    EXPECT_EQ(dense_of(r.kind, sample_params(r.kind)).n, r.arity) << r.name;
    EXPECT_LT(r.controls, r.arity) << r.name;
    EXPECT_EQ(r.controls + kind_arity(r.target), r.arity) << r.name;
  }
}

// Each Clifford kind's images are what conjugation does to X and Z on each
// qubit, and a kind that is not marked Clifford sends some X or Z off the
// Pauli group (or has angles).
TEST(GateTable, CliffordImagesAreTheMatrixsConjugation) {
  for (const GateRecord& r : gate_records()) {
    const Dense u = dense_of(r.kind, sample_params(r.kind));
    if (r.clifford) {
      ASSERT_EQ(r.params, 0) << r.name;
      for (std::uint32_t q = 0; q < r.arity; ++q) {
        for (std::uint32_t z = 0; z < 2; ++z) {
          const std::string_view image = r.images[2 * q + z];
          ASSERT_EQ(image.size(), r.arity + 1u) << r.name;
          // U·P·U† = image, as U·P = image·U.
          const Dense generated = pauli(generator(z ? 'Z' : 'X', q, r.arity));
          EXPECT_TRUE(near(product(u.n, {generated, u}), product(u.n, {u, pauli(image)}))) << r.name << " " << image;
        }
      }
      continue;
    }
    for (const std::string_view image : r.images) EXPECT_TRUE(image.empty()) << r.name;
    if (r.params != 0) continue;
    bool leaves = false;
    for (std::uint32_t q = 0; q < r.arity; ++q) {
      for (char letter : {'X', 'Z'}) leaves |= !is_signed_pauli(conjugated(u, pauli(generator(letter, q, r.arity))));
    }
    EXPECT_TRUE(leaves) << r.name << " is Clifford but not marked so";
  }
}

// The inverse each record names, applied after the gate, is the identity
// exactly: no kind's inverse differs by a global phase.
TEST(GateTable, InverseUndoesTheGate) {
  for (const GateRecord& r : gate_records()) {
    const std::vector<double> p = sample_params(r.kind);
    std::vector<Dense> undo;
    switch (r.inverse_form) {
      case InverseForm::Itself: undo = {dense_of(r.kind, p)}; break;
      case InverseForm::Partner: undo = {dense_of(r.inverse, {})}; break;
      case InverseForm::NegatedAngle: undo = {dense_of(r.kind, {-p[0]})}; break;
      case InverseForm::NegatedU: {
        std::vector<double> q = {-p[0], -p[2], -p[1]};
        if (r.kind == Kind::Cu) q.push_back(-p[3]);
        undo = {dense_of(r.kind, q)};
        break;
      }
      case InverseForm::Cubed: undo = {dense_of(r.kind, p), dense_of(r.kind, p), dense_of(r.kind, p)}; break;
    }
    EXPECT_EQ(r.inverse_form == InverseForm::Partner, r.inverse != r.kind) << r.name;
    std::vector<Dense> both = {dense_of(r.kind, p)};
    both.insert(both.end(), undo.begin(), undo.end());
    EXPECT_TRUE(near(product(r.arity, both), Dense(r.arity))) << r.name;
  }
}

// A kind whose angles add is one of the summed angle for two in a row, and
// only those kinds are.
TEST(GateTable, AnglesAddWhereTheRecordSaysSo) {
  for (const GateRecord& r : gate_records()) {
    if (r.params == 0) {
      EXPECT_FALSE(r.adds_angles) << r.name;
      continue;
    }
    std::vector<double> a = sample_params(r.kind), b = a, sum = a;
    for (std::size_t i = 0; i < a.size(); ++i) {
      b[i] = 0.25 * static_cast<double>(i + 1);
      sum[i] = a[i] + b[i];
    }
    EXPECT_EQ(r.adds_angles, near(product(r.arity, {dense_of(r.kind, a), dense_of(r.kind, b)}), dense_of(r.kind, sum)))
        << r.name;
    EXPECT_EQ(r.adds_angles, r.inverse_form == InverseForm::NegatedAngle) << r.name;
  }
}

// A controlled kind is its target under its controls.
TEST(GateTable, ControlledKindsAreTheirTargetUnderControls) {
  for (const GateRecord& r : gate_records()) {
    if (r.controls == 0) {
      EXPECT_EQ(r.target, r.kind) << r.name;
      continue;
    }
    const std::vector<double> p = sample_params(r.kind);
    const Dense target = dense_of(r.target, {p.begin(), p.begin() + kind_param_count(r.target)});
    std::vector<linalg::C> entries;
    for (const Cx& e : target.m) entries.push_back({e.real(), e.imag()});
    Dense expected(r.arity);
    expected.m.clear();
    for (const linalg::C& e : controlled(entries, r.controls)) expected.m.emplace_back(e.re, e.im);
    // Cu's fourth angle is a phase on the control.
    if (r.controls_phase) {
      Dense phase(r.arity);
      phase.apply(gate_of(Kind::P, {0}, {r.controls_phase->of(p)}));
      expected = product(r.arity, {expected, phase});
    }
    EXPECT_TRUE(near(dense_of(r.kind, p), expected)) << r.name;
  }
}

// exp(−iθ/2 · P) for a Pauli string P ("+XX").
Dense pauli_rotation(std::string_view axes, double theta) {
  const Cx i(0, 1);
  const Dense pp = pauli(axes);
  Dense out(pp.n);
  for (std::size_t e = 0; e < out.m.size(); ++e) out.m[e] = std::cos(theta / 2) * out.m[e] - i * std::sin(theta / 2) * pp.m[e];
  return out;
}

// The parametric kinds without controls as they are defined, written out here
// by name, so that the matrices the angle forms make are held to them and not
// to themselves.
Dense defined(std::string_view name, const std::vector<double>& p) {
  const Cx i(0, 1);
  if (name == "Rx") return pauli_rotation("+X", p[0]);
  if (name == "Ry") return pauli_rotation("+Y", p[0]);
  if (name == "Rz") return pauli_rotation("+Z", p[0]);
  if (name == "Rxx") return pauli_rotation("+XX", p[0]);
  if (name == "Ryy") return pauli_rotation("+YY", p[0]);
  if (name == "Rzz") return pauli_rotation("+ZZ", p[0]);
  Dense out(1);
  if (name == "P") out.m = {1, 0, 0, std::exp(i * p[0])};
  if (name == "U") {
    const double c = std::cos(p[0] / 2), s = std::sin(p[0] / 2);
    out.m = {c, -std::exp(i * p[2]) * s, std::exp(i * p[1]) * s, std::exp(i * (p[1] + p[2])) * c};
  }
  if (name != "P" && name != "U") ADD_FAILURE() << name << " has no definition here";
  return out;
}

// The angle form says how the angles make the matrix: written out from the
// form and the axes alone, it is the kind as defined, and so is the kind's
// matrix; a controlled kind takes its target's form.
TEST(GateTable, AngleFormsMakeTheMatrix) {
  const Cx i(0, 1);
  for (const GateRecord& r : gate_records()) {
    EXPECT_EQ(r.angle_form == AngleForm::None, r.params == 0) << r.name;
    if (r.controls > 0) {
      EXPECT_EQ(r.angle_form, gate_record(r.target).angle_form) << r.name;
      continue;
    }
    if (r.angle_form == AngleForm::None) continue;
    const std::vector<double> p = sample_params(r.kind);
    Dense formed(r.arity);
    switch (r.angle_form) {
      case AngleForm::None: break;
      case AngleForm::Rotation: {
        std::string axes = "+";
        for (std::uint32_t q = 0; q < r.arity; ++q) axes += r.axes[q] == Axis::X ? 'X' : r.axes[q] == Axis::Y ? 'Y' : 'Z';
        formed = pauli_rotation(axes, p[0]);
        break;
      }
      case AngleForm::Phase: formed.m = {1, 0, 0, std::exp(i * p[0])}; break;
      case AngleForm::U: {
        const double c = std::cos(p[0] / 2), s = std::sin(p[0] / 2);
        formed.m = {c, -std::exp(i * p[2]) * s, std::exp(i * p[1]) * s, std::exp(i * (p[1] + p[2])) * c};
        break;
      }
    }
    const Dense truth = defined(r.name, p);
    EXPECT_TRUE(near(formed, truth)) << r.name;
    EXPECT_TRUE(near(dense_of(r.kind, p), truth)) << r.name;
  }
}

// On a qubit of known axis the gate commutes with that Pauli there.
TEST(GateTable, GatesCommuteWithTheirAxes) {
  for (const GateRecord& r : gate_records()) {
    const Dense u = dense_of(r.kind, sample_params(r.kind));
    for (std::uint32_t q = 0; q < r.arity; ++q) {
      if (r.axes[q] == Axis::Unknown) continue;
      const char letter = r.axes[q] == Axis::Z ? 'Z' : r.axes[q] == Axis::X ? 'X' : 'Y';
      const Dense p = pauli(generator(letter, q, r.arity));
      EXPECT_TRUE(near(product(r.arity, {u, p}), product(r.arity, {p, u}))) << r.name << " on qubit " << q;
    }
    for (std::size_t q = r.arity; q < r.axes.size(); ++q) EXPECT_EQ(r.axes[q], Axis::Unknown) << r.name;
  }
}

// A fixed phase is the angle of the diagonal gate's |1⟩ entry, and its text
// says that angle.
TEST(GateTable, FixedPhasesAreTheDiagonalsAngle) {
  const std::vector<std::pair<std::string_view, double>> texts = {
      {"pi", 1.0}, {"pi/2", 0.5}, {"-pi/2", -0.5}, {"pi/4", 0.25}, {"-pi/4", -0.25}};
  for (const GateRecord& r : gate_records()) {
    EXPECT_EQ(r.phase.has_value(), !r.phase_text.empty()) << r.name;
    if (!r.phase) continue;
    const Dense u = dense_of(r.kind, {});
    EXPECT_TRUE(near(u, dense_of(Kind::P, {*r.phase}))) << r.name;
    bool said = false;
    for (const auto& [text, turns] : texts) said |= text == r.phase_text && turns * 3.141592653589793 == *r.phase;
    EXPECT_TRUE(said) << r.name << " " << r.phase_text;
  }
}

// The QIR steps, as matrices in their order, are the gate up to a global
// phase, and every step is of a kind QIR names or of P or U.
TEST(GateTable, QirStepsMakeTheGate) {
  for (const GateRecord& r : gate_records()) {
    const std::vector<double> p = sample_params(r.kind);
    std::vector<Dense> steps;
    for (const GateStep& s : r.qir_steps) {
      const GateRecord& step = gate_record(s.kind);
      EXPECT_TRUE(!step.qir_name.empty() || s.kind == Kind::P || s.kind == Kind::U) << r.name << " " << step.name;
      const Op op = step_op(s, first_qubits(r.arity), p);
      Dense d(r.arity);
      d.apply(gate_of(op.kind, op.qubits, op.params));
      steps.push_back(d);
    }
    EXPECT_TRUE(near_up_to_phase(product(r.arity, steps), dense_of(r.kind, p))) << r.name;
    if (!r.qir_name.empty()) {
      ASSERT_EQ(r.qir_steps.size(), 1u) << r.name;
      EXPECT_EQ(r.qir_steps[0].kind, r.kind) << r.name;
    }
  }
}

// H·G·H is the record's image up to a global phase, for every one-qubit kind
// that names one.
TEST(GateTable, HadamardImagesAreTheConjugatedGate) {
  const Dense h = dense_of(Kind::H, {});
  for (const GateRecord& r : gate_records()) {
    if (!r.h_image) continue;
    ASSERT_EQ(r.arity, 1) << r.name;
    const std::vector<double> p = sample_params(r.kind);
    const GateStep& image = *r.h_image;
    std::vector<double> angles;
    for (std::size_t i = 0; i < kind_param_count(image.kind); ++i) angles.push_back(image.angles[i].of(p));
    EXPECT_TRUE(near_up_to_phase(product(1, {h, dense_of(r.kind, p), h}), dense_of(image.kind, angles))) << r.name;
  }
}

// The entries in powers of ω are the kind's matrix.
TEST(GateTable, OmegaPowersAreTheMatrix) {
  for (const GateRecord& r : gate_records()) {
    if (!r.omega_powers) continue;
    Dense exact(1);
    for (std::size_t i = 0; i < 4; ++i) {
      const int power = (*r.omega_powers)[i];
      exact.m[i] =
          power < 0 ? Cx(0) : std::polar(1.0, power * 3.141592653589793 / 4) / std::pow(std::sqrt(2.0), r.root2_power);
    }
    EXPECT_TRUE(near(exact, dense_of(r.kind, {}))) << r.name;
  }
}

// The change of basis around a Z rotation makes the rotation about the axis.
TEST(GateTable, BasisChangesTurnZIntoTheAxis) {
  const std::vector<std::pair<Axis, Kind>> axes = {{Axis::X, Kind::Rx}, {Axis::Y, Kind::Ry}, {Axis::Z, Kind::Rz}};
  for (const auto& [axis, rotation] : axes) {
    std::vector<Dense> steps;
    for (Kind k : into_z(axis)) steps.push_back(dense_of(k, {}));
    steps.push_back(dense_of(Kind::Rz, {0.37}));
    for (Kind k : out_of_z(axis)) steps.push_back(dense_of(k, {}));
    EXPECT_TRUE(near(product(1, steps), dense_of(rotation, {0.37}))) << kind_name(rotation);
  }
}

// The gates of a list of steps on the gate's own qubits, in time order.
Dense steps_of(std::uint32_t n, std::span<const GateStep> steps) {
  std::vector<Dense> dense;
  for (const GateStep& s : steps) {
    const Op op = step_op(s, first_qubits(n));
    Dense d(n);
    d.apply(gate_of(op.kind, op.qubits, op.params));
    dense.push_back(d);
  }
  return product(n, dense);
}

// Each listed power is the gate raised to it, and the next power is the
// identity, exactly.
TEST(GateTable, PowersAreTheGateRaised) {
  for (const GateRecord& r : gate_records()) {
    if (r.powers.empty()) continue;
    const Dense g = dense_of(r.kind, {});
    Dense raised(r.arity);
    for (std::size_t j = 0; j < r.powers.size(); ++j) {
      raised = product(r.arity, {raised, g});
      EXPECT_TRUE(near(steps_of(r.arity, r.powers[j]), raised)) << r.name << "^" << j + 1;
    }
    EXPECT_TRUE(near(product(r.arity, {raised, g}), Dense(r.arity))) << r.name;
  }
}

// A fixed one-qubit gate of the Eigen form is the phase of its angle in its
// eigenbasis, exactly; the kind written for the power ½ squares to it.
TEST(GateTable, RootsArePhasesInTheirEigenbasis) {
  for (const GateRecord& r : gate_records()) {
    if (r.root_form != RootForm::Eigen || r.arity != 1) continue;
    const Dense made = product(1, {steps_of(1, into_eigenbasis(r.eigenbasis)), dense_of(Kind::P, {r.root_angle}),
                                   steps_of(1, out_of_eigenbasis(r.eigenbasis))});
    EXPECT_TRUE(near(made, dense_of(r.kind, {}))) << r.name;
    if (r.half_root) {
      const Dense half = dense_of(*r.half_root, {});
      EXPECT_TRUE(near(product(1, {half, half}), dense_of(r.kind, {}))) << r.name;
    }
  }
}

// A controlled kind takes its root as its target does, under its controls;
// the phase kinds write themselves or their controlled form.
TEST(GateTable, ControlledRootsFollowTheirTarget) {
  for (const GateRecord& r : gate_records()) {
    if (r.controls == 0 || r.params != 0) continue;
    const GateRecord& target = gate_record(r.target);
    EXPECT_EQ(r.eigenbasis, target.eigenbasis) << r.name;
    EXPECT_EQ(r.root_angle, target.root_angle) << r.name;
    if (r.root_form == RootForm::Phase) {
      EXPECT_EQ(target.root_form, RootForm::Eigen) << r.name;
      EXPECT_EQ(gate_record(r.root_kind).target, Kind::P) << r.name;
      EXPECT_EQ(gate_record(r.root_kind).controls, r.controls) << r.name;
    } else {
      EXPECT_EQ(r.root_form, target.root_form) << r.name;
    }
  }
  for (const GateRecord& r : gate_records()) {
    if (r.root_form == RootForm::Phase && r.params == 1) {
      EXPECT_EQ(r.root_kind, r.kind) << r.name;
    }
    if (r.root_form == RootForm::Angle) {
      EXPECT_TRUE(r.adds_angles) << r.name;
    }
  }
}

// The swap written with a phase of its angle, and Rxx·Ryy of Iswap's, make
// the gate.
TEST(GateTable, TwoQubitRootAnglesMakeTheGate) {
  const GateRecord& swap = gate_record(Kind::Swap);
  ASSERT_EQ(swap.root_form, RootForm::Swap);
  Dense h(2);
  h.apply(gate_of(Kind::H, {0}, {}));
  Dense phase(2);
  phase.apply(gate_of(Kind::Cp, {1, 0}, {swap.root_angle}));
  const Dense cx = dense_of(Kind::Cx, {});
  EXPECT_TRUE(near(product(2, {cx, h, phase, h, cx}), dense_of(Kind::Swap, {})));
  const GateRecord& iswap = gate_record(Kind::Iswap);
  ASSERT_EQ(iswap.root_form, RootForm::XxYy);
  EXPECT_TRUE(near(product(2, {dense_of(Kind::Rxx, {iswap.root_angle}), dense_of(Kind::Ryy, {iswap.root_angle})}),
                   dense_of(Kind::Iswap, {})));
}

// The basis state a gate of a known wire effect takes |b⟩ to, its qubit 0
// the highest bit of b.
std::size_t moved(WireEffect effect, std::uint32_t n, std::size_t b) {
  const auto bit = [&](std::uint32_t q) { return (b >> (n - 1 - q)) & 1; };
  const auto flip = [&](std::uint32_t q) { return b ^ (std::size_t{1} << (n - 1 - q)); };
  switch (effect) {
    case WireEffect::Keeps: return b;
    case WireEffect::Flips: return flip(0);
    case WireEffect::AddsControl: return bit(0) ? flip(1) : b;
    case WireEffect::Exchanges: return bit(0) == bit(1) ? b : flip(1) ^ (std::size_t{1} << (n - 1));
    case WireEffect::FlipsUnderBoth: return bit(0) && bit(1) ? flip(2) : b;
    case WireEffect::Mixes: break;
  }
  return b;
}

// A gate of a known wire effect takes each basis state to the one the
// effect names, with a phase of modulus one and nothing elsewhere.
TEST(GateTable, WireEffectsAreTheMatrixsPermutation) {
  for (const GateRecord& r : gate_records()) {
    if (r.wire_effect == WireEffect::Mixes) continue;
    const Dense g = dense_of(r.kind, sample_params(r.kind));
    for (std::size_t b = 0; b < g.dim(); ++b) {
      const std::size_t to = moved(r.wire_effect, r.arity, b);
      for (std::size_t row = 0; row < g.dim(); ++row) {
        const double size = std::abs(g.m[row * g.dim() + b]);
        EXPECT_NEAR(size, row == to ? 1.0 : 0.0, 1e-12) << r.name << " |" << b << "> row " << row;
      }
    }
  }
}

TEST(GateTable, StepAnglesKeepTheirRoundings) {
  const std::vector<double> p = {0.1, 0.2, 0.7};
  EXPECT_EQ((StepAngle{StepAngle::Form::Param, 2, 0, 9.0}.of(p)), 0.7);
  EXPECT_EQ((StepAngle{StepAngle::Form::Negated, 1, 0, 9.0}.of(p)), -0.2);
  EXPECT_EQ((StepAngle{StepAngle::Form::Scaled, 1, 0, -0.5}.of(p)), 0.2 * -0.5);
  EXPECT_EQ((StepAngle{StepAngle::Form::ScaledSum, 0, 1, 0.5}.of(p)), (0.1 + 0.2) * 0.5);
  EXPECT_EQ((StepAngle{StepAngle::Form::ScaledDifference, 2, 0, 0.5}.of(p)), (0.7 - 0.1) * 0.5);
  EXPECT_EQ((StepAngle{StepAngle::Form::Constant, 0, 0, 0.25}.of(p)), 0.25);
}

// The circuit's own gate of a kind, run on |0⟩ and |1⟩ in fixed point, gives
// the columns of the kind's exact matrix.
TEST(GateTable, DyadicGatesAreTheKindsMatrix) {
  for (const GateRecord& r : gate_records()) {
    if (!r.dyadic_gate) continue;
    ASSERT_TRUE(r.matrix) << r.name;
    EXPECT_TRUE(r.dyadic_steps.empty()) << r.name;
    for (std::size_t column = 0; column < 2; ++column) {
      std::vector<quantum::Amplitude> state(2);
      state[column].re = quantum::kOne;
      quantum::apply(state, 1, quantum::Gate{{}, 0, *r.dyadic_gate, 0});
      for (std::size_t row = 0; row < 2; ++row) {
        const linalg::C want = (*r.matrix)[row * 2 + column];
        EXPECT_NEAR(static_cast<double>(state[row].re) / quantum::kOne, want.re, 1e-8) << r.name;
        EXPECT_NEAR(static_cast<double>(state[row].im) / quantum::kOne, want.im, 1e-8) << r.name;
      }
    }
  }
}

// A one-qubit kind on qubit t of n under the given controls.
Dense under(std::uint32_t n, std::vector<std::uint32_t> controls, std::uint32_t t, Kind kind,
            const std::vector<double>& params = {}) {
  std::vector<linalg::C> entries;
  for (const Cx& e : dense_of(kind, params).m) entries.push_back({e.real(), e.imag()});
  gates::Gate g;
  g.matrix = controlled(entries, static_cast<std::uint32_t>(controls.size()));
  g.qubits = std::move(controls);
  g.qubits.push_back(t);
  Dense d(n);
  d.apply(g);
  return d;
}

// The rotation form on qubit t of n: the phase of θ in the axis' basis under
// the controls, then −θ/2 on the last control under the others, the change
// of basis under `basis_controls`.
std::vector<Dense> rotation_form(std::uint32_t n, const std::vector<std::uint32_t>& controls,
                                 const std::vector<std::uint32_t>& basis_controls, std::uint32_t t, Axis axis,
                                 double theta) {
  std::vector<Dense> out;
  for (Kind k : into_z(axis)) out.push_back(under(n, basis_controls, t, k));
  out.push_back(under(n, controls, t, Kind::P, {theta}));
  if (!controls.empty()) {
    const std::vector<std::uint32_t> others(controls.begin(), controls.end() - 1);
    out.push_back(under(n, others, controls.back(), Kind::P, {-0.5 * theta}));
  }
  for (Kind k : out_of_z(axis)) out.push_back(under(n, basis_controls, t, k));
  return out;
}

// The dyadic circuit's writing of each kind, as the gates it stands for with
// the global phase the lowering books for a plain rotation, is the kind's
// matrix: the own gate of its target under its controls, its steps (up to a
// global phase), or the phase of its angle form, alone or in the axis'
// basis.
TEST(GateTable, DyadicWritingsMakeTheGate) {
  const Cx i(0, 1);
  for (const GateRecord& r : gate_records()) {
    const std::vector<double> p = sample_params(r.kind);
    const Dense gate = dense_of(r.kind, p);
    const std::vector<std::uint32_t> controls = first_qubits(r.controls);
    const std::uint32_t t = r.controls;
    if (gate_record(r.target).dyadic_gate) {
      EXPECT_EQ(r.params, 0) << r.name;
      EXPECT_TRUE(near(under(r.arity, controls, t, r.target), gate)) << r.name;
      continue;
    }
    const bool by_steps = r.angle_form == AngleForm::None || r.angle_form == AngleForm::U;
    if (!by_steps) {
      EXPECT_TRUE(r.dyadic_steps.empty()) << r.name;
    }
    if (by_steps) {
      std::vector<Dense> steps;
      for (const GateStep& s : r.dyadic_steps) {
        EXPECT_NE(s.kind, r.kind) << r.name;
        if (r.arity == 1) {
          EXPECT_EQ(kind_arity(s.kind), 1) << r.name;
        }
        const Op op = step_op(s, first_qubits(r.arity), p);
        Dense d(r.arity);
        d.apply(gate_of(op.kind, op.qubits, op.params));
        steps.push_back(d);
      }
      EXPECT_TRUE(near_up_to_phase(product(r.arity, steps), gate)) << r.name;
    } else if (r.angle_form == AngleForm::Phase) {
      ASSERT_EQ(kind_arity(r.target), 1) << r.name;
      EXPECT_TRUE(near(under(r.arity, controls, t, Kind::P, {p[0]}), gate)) << r.name;
    } else if (kind_arity(r.target) == 1) {
      const Dense made = product(r.arity, rotation_form(r.arity, controls, {}, t, r.axes[t], p[0]));
      EXPECT_TRUE(near(made, gate, controls.empty() ? std::exp(i * (p[0] / 2)) : 1.0)) << r.name;
    } else {
      // Rzz in the basis of the axis both qubits share.
      ASSERT_EQ(r.axes[0], r.axes[1]) << r.name;
      std::vector<Dense> steps;
      for (Kind k : into_z(r.axes[0])) {
        steps.push_back(under(2, {}, 0, k));
        steps.push_back(under(2, {}, 1, k));
      }
      steps.push_back(dense_of(Kind::Cx, {}));
      steps.push_back(under(2, {}, 1, Kind::P, {p[0]}));
      steps.push_back(dense_of(Kind::Cx, {}));
      for (Kind k : out_of_z(r.axes[0])) {
        steps.push_back(under(2, {}, 0, k));
        steps.push_back(under(2, {}, 1, k));
      }
      EXPECT_TRUE(near(product(2, steps), gate, std::exp(i * (p[0] / 2)))) << r.name;
    }
  }
}

// Under two controls a one-qubit rotation, its basis changed under the
// controls too, leaves no phase: it is the controlled matrix exactly.
TEST(GateTable, DyadicRotationsUnderControlsAreExact) {
  for (const GateRecord& r : gate_records()) {
    if (r.arity != 1 || r.angle_form != AngleForm::Rotation) continue;
    const std::vector<double> p = sample_params(r.kind);
    const Dense made = product(3, rotation_form(3, {0, 1}, {0, 1}, 2, r.axes[0], p[0]));
    EXPECT_TRUE(near(made, under(3, {0, 1}, 2, r.kind, p))) << r.name;
  }
}


// The basis lowerings' steps, as matrices in their order, are the gate up to a
// global phase for angles at and off the quarter turns. Every basis step is a
// basis gate or a rotation the lowerings write directly (no U, P or Toffoli
// left), and every Pauli step one rotation about a Pauli string.
TEST(GateTable, BasisAndPauliStepsMakeTheGate) {
  const double pi = std::numbers::pi;
  const std::vector<std::vector<double>> angle_sets = {
      {0.37, -1.21, 2.03, 0.59}, {pi / 2, pi / 4, -pi, 2 * pi}, {-0.0, 0.0, pi, -pi / 2}, {1e-9, 3.1, -2.7, 0.25}};
  for (const GateRecord& r : gate_records()) {
    for (const std::span<const GateStep> list : {r.basis_steps, r.pauli_steps}) {
      if (list.empty()) continue;
      for (const std::vector<double>& angles : angle_sets) {
        const std::vector<double> p(angles.begin(), angles.begin() + r.params);
        std::vector<Dense> steps;
        for (const GateStep& s : list) {
          const Op op = step_op(s, first_qubits(r.arity), p);
          Dense d(r.arity);
          d.apply(gate_of(op.kind, op.qubits, op.params));
          steps.push_back(d);
        }
        EXPECT_TRUE(near_up_to_phase(product(r.arity, steps), dense_of(r.kind, p))) << r.name << " " << p[0];
      }
    }
    for (const GateStep& s : r.basis_steps) {
      const GateRecord& step = gate_record(s.kind);
      EXPECT_TRUE(step.basis_gate || (step.adds_angles && step.target != Kind::P)) << r.name << " " << step.name;
    }
    for (const GateStep& s : r.pauli_steps) {
      const GateRecord& step = gate_record(s.kind);
      EXPECT_TRUE(step.adds_angles && step.controls == 0 && s.kind != Kind::P) << r.name << " " << step.name;
    }
  }
}

// The basis gates are fixed gates on one or two qubits; the ones outside the
// Clifford group are the eighth-turn phases (what the T count counts), and a
// two-qubit one is as many CNOTs as it counts, between one-qubit Cliffords.
TEST(GateTable, BasisGatesAndTheirCnots) {
  const auto cnot = [](std::uint32_t control, std::uint32_t target) { return Op{Kind::Cx, {control, target}, {}}; };
  const std::vector<std::pair<Kind, std::vector<Op>>> two_qubit = {
      {Kind::Cx, {cnot(0, 1)}},
      {Kind::Cz, {Op{Kind::H, {1}, {}}, cnot(0, 1), Op{Kind::H, {1}, {}}}},
      {Kind::Swap, {cnot(0, 1), cnot(1, 0), cnot(0, 1)}},
  };
  for (const GateRecord& r : gate_records()) {
    if (!r.basis_gate) {
      EXPECT_EQ(r.basis_cnots, 0) << r.name;
      continue;
    }
    EXPECT_EQ(r.params, 0) << r.name;
    if (!r.clifford) {
      ASSERT_TRUE(r.phase) << r.name;
      EXPECT_EQ(std::abs(*r.phase), std::numbers::pi / 4) << r.name;
    }
    if (r.arity == 1) {
      EXPECT_EQ(r.basis_cnots, 0) << r.name;
      continue;
    }
    ASSERT_EQ(r.arity, 2) << r.name;
    const auto known = std::find_if(two_qubit.begin(), two_qubit.end(), [&r](const auto& k) { return k.first == r.kind; });
    ASSERT_NE(known, two_qubit.end()) << r.name;
    std::vector<Dense> steps;
    std::size_t cnots = 0;
    for (const Op& g : known->second) {
      Dense d(2);
      d.apply(gate_of(g.kind, g.qubits, g.params));
      steps.push_back(d);
      if (g.kind == Kind::Cx) cnots += 1;
    }
    EXPECT_TRUE(near(product(2, steps), dense_of(r.kind, {}))) << r.name;
    EXPECT_EQ(r.basis_cnots, cnots) << r.name;
  }
}

TEST(GateTable, ScaledSumPlusKeepsItsRoundings) {
  const std::vector<double> p = {0.1, 0.2, 0.7, 0.3};
  EXPECT_EQ((StepAngle{StepAngle::Form::ScaledSumPlus, 1, 2, 0.5, 3}.of(p)), (0.2 + 0.7) * 0.5 + 0.3);
}

// A gate's matrix under n controls, the high bits, on the listed qubits.
gates::Gate under_controls(const Dense& own, std::uint32_t n, std::vector<std::uint32_t> qubits) {
  std::vector<linalg::C> entries;
  for (const Cx& e : own.m) entries.push_back({e.real(), e.imag()});
  return gates::Gate{std::move(qubits), controlled(entries, n)};
}

// A composed form's gates, with the controls on qubits 0 .. n−1 and the
// gate's own qubits after them, make the gate under n controls, global phase
// included.
TEST(GateTable, ComposedControlledFormsMakeTheControlledGate) {
  for (const GateRecord& r : gate_records()) {
    if (r.controlled_form != ControlledForm::Composed) continue;
    const std::vector<double> p = sample_params(r.kind);
    for (std::uint32_t n : {1u, 2u}) {
      const std::vector<std::uint32_t> all = first_qubits(n + r.arity);
      const std::vector<std::uint32_t> controls(all.begin(), all.begin() + n);
      const std::vector<std::uint32_t> own(all.begin() + n, all.end());
      Dense made(n + r.arity);
      const auto alone = [&](const GateStep& s) {
        const Op op = step_op(s, own, p);
        made.apply(gate_of(op.kind, op.qubits, op.params));
      };
      for (const GateStep& s : r.controlled_into) alone(s);
      for (const GateStep& s : r.controlled_steps) {
        const Op op = step_op(s, own, p);
        std::vector<std::uint32_t> on = controls;
        on.insert(on.end(), op.qubits.begin(), op.qubits.end());
        made.apply(under_controls(dense_of(op.kind, op.params), n, on));
      }
      for (const GateStep& s : r.controlled_out_of) alone(s);
      if (r.controls_phase) made.apply(under_controls(dense_of(Kind::P, {r.controls_phase->of(p)}), n - 1, controls));
      Dense expected(n + r.arity);
      expected.apply(under_controls(dense_of(r.kind, p), n, all));
      EXPECT_TRUE(near(made, expected)) << r.name << " under " << n;
    }
  }
}

// Every kind but Id and those with controls of their own (which are their
// target under them) has a way of being written under controls; a phase form
// is the phase of its angle, and only a phase form's native description
// carries the angle.
TEST(GateTable, ControlledFormsCoverTheKinds) {
  for (const GateRecord& r : gate_records()) {
    EXPECT_EQ(r.controlled_form == ControlledForm::None, r.kind == Kind::Id || r.controls > 0) << r.name;
    EXPECT_TRUE(!r.native_angle || r.controlled_form == ControlledForm::Phase) << r.name;
    if (r.controlled_form != ControlledForm::Phase) continue;
    const std::vector<double> p = sample_params(r.kind);
    EXPECT_TRUE(near(dense_of(r.kind, p), dense_of(Kind::P, {r.phase ? *r.phase : p[0]}))) << r.name;
  }
}

// The T count is one for a gate that is T or T† up to a global phase, and
// none for every other kind; the Toffoli kinds are the Toffoli up to a
// change of basis on the target (Ccz: H on either side of it).
TEST(GateTable, TCountsAndToffolisAreTheMatrix) {
  const double eighth = std::numbers::pi / 4;
  Dense toffoli(3);
  std::swap(toffoli.m[6 * 8 + 6], toffoli.m[6 * 8 + 7]);
  std::swap(toffoli.m[7 * 8 + 7], toffoli.m[7 * 8 + 6]);
  Dense h_on_target(3);
  h_on_target.apply(gate_of(Kind::H, {2}, {}));
  const Dense toffoli_in_z = product(3, {h_on_target, toffoli, h_on_target});
  for (const GateRecord& r : gate_records()) {
    const Dense u = dense_of(r.kind, sample_params(r.kind));
    const bool fixed_one = r.arity == 1 && r.params == 0;
    const bool t_like = fixed_one && (near_up_to_phase(u, dense_of(Kind::P, {eighth})) ||
                                      near_up_to_phase(u, dense_of(Kind::P, {-eighth})));
    EXPECT_EQ(r.t_count, t_like ? 1 : 0) << r.name;
    const bool toffoli_like = r.arity == 3 && r.params == 0 && (near(u, toffoli) || near(u, toffoli_in_z));
    EXPECT_EQ(r.toffoli, toffoli_like) << r.name;
  }
}

// A kind of one angle on one qubit is marked as a phase about Z exactly when
// it is P of that angle up to a global phase, at any angle.
TEST(GateTable, ZAnglesArePhasesUpToAGlobalPhase) {
  for (const GateRecord& r : gate_records()) {
    bool phase = r.arity == 1 && r.params == 1;
    for (const double angle : kSample) {
      phase = phase && near_up_to_phase(dense_of(r.kind, {angle}), dense_of(Kind::P, {angle}));
    }
    EXPECT_EQ(r.z_angle, phase) << r.name;
  }
}

// A kind that does nothing always is the identity; one that does at whole
// turns of its first angle is the identity up to a global phase there and
// exactly at its exact count, and neither at half of either (so no smaller
// count would do); a fixed kind that makes no claim is not the identity.
TEST(GateTable, IdleFormsAreWhereTheGateDoesNothing) {
  const double turn = 2 * std::numbers::pi;
  const auto at = [&](const GateRecord& r, double first_angle_turns, double second = 0, double third = 0) {
    std::vector<double> params(r.params, 0.0);
    params[0] = first_angle_turns * turn;
    if (r.params > 2) {
      params[1] = second;
      params[2] = third;
    }
    return dense_of(r.kind, params);
  };
  for (const GateRecord& r : gate_records()) {
    const Dense identity(r.arity);
    switch (r.idle_form) {
      case IdleForm::Always:
        EXPECT_EQ(r.params, 0) << r.name;
        EXPECT_TRUE(near(dense_of(r.kind, {}), identity)) << r.name;
        break;
      case IdleForm::Never:
        if (r.params == 0) {
          EXPECT_FALSE(near_up_to_phase(dense_of(r.kind, {}), identity)) << r.name;
        }
        break;
      case IdleForm::Turns:
        ASSERT_GT(r.params, 0) << r.name;
        ASSERT_GT(r.idle_turns, 0) << r.name;
        EXPECT_TRUE(near_up_to_phase(at(r, r.idle_turns), identity)) << r.name;
        EXPECT_FALSE(near_up_to_phase(at(r, r.idle_turns / 2.0), identity)) << r.name;
        EXPECT_TRUE(near(at(r, r.idle_turns_exact), identity)) << r.name;
        EXPECT_FALSE(near(at(r, r.idle_turns_exact / 2.0), identity)) << r.name;
        if (r.angle_form == AngleForm::U) {
          EXPECT_TRUE(near_up_to_phase(at(r, r.idle_turns, 0.37, turn - 0.37), identity)) << r.name;
          EXPECT_FALSE(near_up_to_phase(at(r, r.idle_turns, 0.37, 0), identity)) << r.name;
        }
        break;
    }
  }
}

// Qubits marked as trading places leave the gate the same when any two of
// them are exchanged; a mark stands for two qubits at least, of the kind's own.
TEST(GateTable, ExchangeableQubitsLeaveTheGateAlone) {
  for (const GateRecord& r : gate_records()) {
    EXPECT_EQ(r.exchangeable >> r.arity, 0) << r.name;
    EXPECT_NE(std::popcount(r.exchangeable), 1) << r.name;
    const std::vector<double> params = sample_params(r.kind);
    for (std::uint32_t i = 0; i < r.arity; ++i) {
      for (std::uint32_t j = i + 1; j < r.arity; ++j) {
        if (((r.exchangeable >> i) & 1U) == 0 || ((r.exchangeable >> j) & 1U) == 0) continue;
        std::vector<std::uint32_t> qubits = first_qubits(r.arity);
        std::swap(qubits[i], qubits[j]);
        Dense exchanged(r.arity);
        exchanged.apply(gate_of(r.kind, qubits, params));
        EXPECT_TRUE(near(exchanged, dense_of(r.kind, params))) << r.name << " qubits " << i << " and " << j;
      }
    }
  }
}

TEST(GateTable, ControlledKindsAreFoundByTargetAndControls) {
  struct Case {
    Kind target;
    std::size_t controls;
    std::optional<Kind> kind;
  };
  const Case cases[] = {{Kind::X, 0, Kind::X},       {Kind::X, 1, Kind::Cx},         {Kind::X, 2, Kind::Ccx},
                        {Kind::X, 3, std::nullopt},  {Kind::Z, 2, Kind::Ccz},        {Kind::Y, 2, std::nullopt},
                        {Kind::P, 1, Kind::Cp},      {Kind::U, 1, Kind::Cu},         {Kind::Swap, 1, Kind::Cswap},
                        {Kind::Rzz, 1, std::nullopt}, {Kind::S, 1, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(controlled_kind(c.target, c.controls), c.kind) << kind_name(c.target) << " under " << c.controls;
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm
