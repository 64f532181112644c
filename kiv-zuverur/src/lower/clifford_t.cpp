#include "lower/clifford_t.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "numeric/gates.hpp"
#include "lower/clifford.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "lower/standard.hpp"
#include "lower/ccz_steps.hpp"
#include "text.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::qasm {

namespace {

using linalg::C;
using zuverur_tableau::Clifford;
using CK = Clifford::Kind;

void check_arity(const Op& op) {
  if (op.qubits.size() < kind_arity(op.kind) || op.params.size() < kind_param_count(op.kind)) {
    internal_fault("an op with fewer qubits or parameters than its kind takes");
  }
}

// The op's parameters as messages show them.
std::span<const double> own_params(const Op& op) {
  return std::span<const double>(op.params).first(kind_param_count(op.kind));
}

// Writes the gates of the Clifford+T form.
class Words {
 public:
  explicit Words(std::vector<Clifford>& out) : out_(out) {}

  void one(CK kind, std::uint32_t q) { out_.push_back(Clifford{kind, q, 0}); }
  void cx(std::uint32_t a, std::uint32_t b) { out_.push_back(Clifford{CK::Cx, a, b}); }

  // P(J·π/4) for odd J: nothing, S, Z or S† by the low three bits of J,
  // then T.
  void ph(std::uint64_t j, std::uint32_t q) {
    switch ((j & 7u) >> 1) {
      case 0: break;
      case 1: one(CK::S, q); break;
      case 2: one(CK::Z, q); break;
      default: one(CK::Sdg, q); break;
    }
    one(CK::T, q);
  }

  // The doubly controlled Z, exactly (no global phase).
  void ccz(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::array<std::uint32_t, 3> role = {a, b, c};
    for (const ccz_steps::Step& step : ccz_steps::kCcz) {
      switch (step.gate) {
        case ccz_steps::Gate::Cx: cx(role[step.first], role[step.second]); break;
        case ccz_steps::Gate::T: one(CK::T, role[step.first]); break;
        case ccz_steps::Gate::Tdg: one(CK::Tdg, role[step.first]); break;
      }
    }
  }

 private:
  std::vector<Clifford>& out_;
};

// The count test: a whole number J of `unit` within 1e-12 of a unit, as J
// saturated to 64 bits (kept as its two's-complement bits); nothing when
// the angle fails. `lenient` fails only on a difference known to be larger,
// so a NaN passes (as J = 0).
std::optional<std::uint64_t> count_of(double angle, double unit, bool lenient) {
  const double x = angle / unit;
  const double r = std::round(x);
  const double diff = std::fabs(x - r);
  const bool passes = lenient ? !(diff > tolerance::kExactMultiple) : diff <= tolerance::kExactMultiple;
  if (!passes) return std::nullopt;
  return static_cast<std::uint64_t>(saturating_i64(r));
}

Error not_clifford_t(const Op& op) { return Error{gate_text(op.kind, own_params(op)) + " is not a Clifford+T gate"}; }

// Past 2^20 radians no angle names a gate (and far enough out every double
// counts as a whole, saturated number of eighth turns), so such an op is
// refused before the table is consulted. A NaN fails the table's own tests.
Status clifford_t_angles_within(const Op& op) {
  for (double p : own_params(op)) {
    if (!std::isnan(p) && !gates::angle_within(p)) {
      return Error{not_clifford_t(op).message + ": the angle " + text::brief(p) + " is beyond " +
                   text::display(gates::kAngleLimit) + " radians"};
    }
  }
  return success();
}

// The gates of an op the Clifford lowering refused, and the change of the
// phase sum (in sixteenths of a turn, wrapping).
Status lower_non_clifford(const Op& op, std::vector<Clifford>& out, std::uint64_t& sixteenths) {
  KIV_CHECK(clifford_t_angles_within(op));
  Words w(out);
  const auto& q = op.qubits;
  constexpr double kEighth = std::numbers::pi * 0.25;
  constexpr double kQuarter = std::numbers::pi * 0.5;
  // An odd count of eighth turns of the op's first parameter.
  auto odd_eighths = [&](double unit, bool lenient) -> std::optional<std::uint64_t> {
    auto j = count_of(op.params[0], unit, lenient);
    if (!j || (*j & 1u) == 0) return std::nullopt;
    return j;
  };
  const GateRecord& record = gate_record(op.kind);
  // The tableau's gate of a fixed one-qubit kind of a change of basis.
  const auto tableau = [](Kind kind) {
    const std::optional<CK> gate = tableau_gate(kind);
    if (!gate) internal_fault("entered unreachable code: a change of basis without its tableau gate");
    return *gate;
  };
  const auto basis = [&](std::span<const Kind> kinds, std::uint32_t qubit) {
    for (Kind k : kinds) w.one(tableau(k), qubit);
  };
  const auto eigen = [&](std::span<const GateStep> steps, std::uint32_t qubit) {
    for (const GateStep& s : steps) w.one(tableau(s.kind), qubit);
  };
  if (record.params == 0 && record.arity == 1 && !record.clifford) {
    // T and T†, the fixed one-qubit kinds beyond the Clifford ones.
    w.one(tableau(op.kind), q[0]);
    return success();
  }
  if (record.adds_angles && record.arity == 1) {
    // Rz(Jπ/4) = e^(−iJπ/8)·P(Jπ/4), and Rx, Ry the same about their axes.
    auto j = odd_eighths(kEighth, false);
    if (!j) return not_clifford_t(op);
    const Axis axis = record.axes[0];
    basis(into_z(axis), q[0]);
    w.ph(*j, q[0]);
    basis(out_of_z(axis), q[0]);
    if (op.kind != Kind::P) sixteenths -= *j;
    return success();
  }
  if (op.kind == Kind::Cp) {
    // CP(λ) = (P(λ/2) ⊗ P(λ/2))·CX·(1 ⊗ P(−λ/2))·CX with λ/2 = Jπ/4.
    auto j = odd_eighths(kQuarter, true);
    if (!j) return not_clifford_t(op);
    w.ph(*j, q[0]);
    w.ph(*j, q[1]);
    w.cx(q[0], q[1]);
    w.ph(0 - *j, q[1]);
    w.cx(q[0], q[1]);
    return success();
  }
  if (record.controls == 2 && record.root_form == RootForm::Eigen && record.root_angle == std::numbers::pi) {
    // Ccz, and Ccx as Ccz in its target's eigenbasis.
    eigen(into_eigenbasis(record.eigenbasis), q[2]);
    w.ccz(q[0], q[1], q[2]);
    eigen(out_of_eigenbasis(record.eigenbasis), q[2]);
    return success();
  }
  return not_clifford_t(op);
}

// The Clifford gates of one op, or nothing when the op is not Clifford.
std::optional<std::vector<Clifford>> clifford_gates(const Op& op) {
  auto r = Program::lower_clifford(std::span<const Op>(&op, 1));
  if (!r.ok()) return std::nullopt;
  return std::move(r->first);
}

Error cutrank_refusal(const std::string& what) {
  return Error{what + "; cutrank takes a Clifford circuit, then one layer of one-qubit gates"};
}

std::string qubit_list(std::span<const std::uint32_t> qubits) {
  std::string s = "[";
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    if (i > 0) s += ", ";
    s += std::to_string(qubits[i]);
  }
  return s + "]";
}

gates::M2 as_m2(const gates::Gate& g) {
  if (g.matrix.size() != 4) internal_fault("a one-qubit op with a matrix of another size");
  return {g.matrix[0], g.matrix[1], g.matrix[2], g.matrix[3]};
}

}  // namespace

Result<C> lowering_phase(const Op& op, std::span<const Clifford> gates) {
  const std::size_t p = op.qubits.size();
  if (p > 3) internal_fault("at most three qubits");
  KIV_TRY(const gates::Gate u, op.matrix());
  const std::size_t dim = std::size_t{1} << p;
  const auto width = static_cast<std::uint32_t>(p);

  // Op qubit i is state qubit p−1−i, so that the op's first qubit is the
  // high bit of a state index, as it is of the op's matrix.
  auto position = [&](std::uint32_t qubit) -> std::uint32_t {
    for (std::size_t i = 0; i < p; ++i) {
      if (op.qubits[i] == qubit) return static_cast<std::uint32_t>(p - 1 - i);
    }
    internal_fault("a lowered gate stays on its op's qubits");
  };
  std::vector<gates::Gate> dense;
  dense.reserve(gates.size());
  for (const Clifford& c : gates) {
    Op local{kind_of(c.kind), {position(c.a)}, {}};
    if (c.is_two_qubit()) local.qubits.push_back(position(c.b));
    auto g = local.matrix();
    if (!g.ok()) internal_fault("a Clifford gate without a matrix");
    if (!zuverur_sv::StateVector::check(width, *g, 0).ok()) internal_fault("a lowered gate on the op's qubits");
    dense.push_back(std::move(*g));
  }

  double best = 0.0;
  C z{1.0, 0.0};
  for (std::size_t col = 0; col < dim; ++col) {
    auto zero = zuverur_sv::StateVector::zero(width);
    if (!zero.ok()) internal_fault("at most three qubits");
    zuverur_sv::StateVector state = std::move(*zero);
    state.re[0] = 0.0;
    state.re[col] = 1.0;
    for (const gates::Gate& g : dense) state.apply_unchecked(g);
    for (std::size_t row = 0; row < dim; ++row) {
      const C psi{state.re[row], state.im[row]};
      const double m = psi.re * psi.re + psi.im * psi.im;
      if (m > best + tolerance::kNegligibleProbability) {
        best = m;
        const C t = u.matrix[row * dim + col] * linalg::conj(psi);
        z = C{t.re / m, t.im / m};
      }
    }
  }
  return z;
}

Result<zuverur_stabrank::CliffordT> Program::clifford_t() const {
  std::optional<Program> lowered;
  KIV_TRY(const std::span<const Op> ops, standard_form(*this, lowered));
  zuverur_stabrank::CliffordT out;
  out.qubits = qubit_count;
  // The phase in sixteenths of a turn: a signed sum that wraps, kept as its
  // two's-complement bits.
  std::uint64_t sixteenths = 0;
  for (const Op& op : ops) {
    check_arity(op);
    if (auto g = clifford_gates(op)) {
      KIV_TRY(const C z, lowering_phase(op, *g));
      const double v = std::atan2(z.im, z.re) / (std::numbers::pi * 0.125);
      const double r = std::round(v);
      if (std::fabs(v - r) > tolerance::kSameAngle || std::fabs(std::hypot(z.re, z.im) - 1.0) > tolerance::kSameAngle) {
        return Error{std::string(kind_name(op.kind)) + ": its phase is not a whole number of sixteenths of a turn"};
      }
      out.gates.insert(out.gates.end(), g->begin(), g->end());
      sixteenths += static_cast<std::uint64_t>(saturating_i64(r));
    } else {
      KIV_CHECK(lower_non_clifford(op, out.gates, sixteenths));
    }
  }
  out.phase = static_cast<std::uint8_t>(sixteenths & 15u);
  return out;
}

Result<zuverur_cutrank::ProductForm> Program::product_measured() const {
  std::optional<Program> lowered;
  KIV_TRY(const std::span<const Op> ops, standard_form(*this, lowered));
  zuverur_cutrank::ProductForm out;
  std::vector<std::optional<gates::M2>> finals(qubit_count);
  C z{1.0, 0.0};
  for (const Op& op : ops) {
    check_arity(op);
    for (std::uint32_t q : op.qubits) {
      if (q >= qubit_count) internal_fault("an op's qubit at or above the program's qubit count");
    }
    if (op.qubits.size() == 1) {
      const std::uint32_t q = op.qubits[0];
      if (finals[q]) {
        // The new gate acts after the ones already there.
        KIV_TRY(const gates::Gate u, op.matrix());
        const gates::M2 m = *finals[q];
        const auto product = zuverur_sv::matmul(u.matrix, m, 2);
        finals[q] = gates::M2{product[0], product[1], product[2], product[3]};
      } else if (auto g = clifford_gates(op)) {
        KIV_TRY(const C phase, lowering_phase(op, *g));
        out.gates.insert(out.gates.end(), g->begin(), g->end());
        z = z * phase;
      } else {
        KIV_TRY(const gates::Gate u, op.matrix());
        finals[q] = as_m2(u);
      }
      continue;
    }
    for (std::uint32_t q : op.qubits) {
      if (finals[q]) {
        return cutrank_refusal(std::string(kind_name(op.kind)) + " on qubits " + qubit_list(op.qubits) +
                               " comes after a gate on qubit " + std::to_string(q) + " that is not Clifford");
      }
    }
    auto r = Program::lower_clifford(std::span<const Op>(&op, 1));
    if (!r.ok()) return cutrank_refusal(r.error().message);
    KIV_TRY(const C phase, lowering_phase(op, r->first));
    out.gates.insert(out.gates.end(), r->first.begin(), r->first.end());
    z = z * phase;
  }
  out.finals.reserve(qubit_count);
  const gates::M2 identity{C{1.0, 0.0}, C{}, C{}, C{1.0, 0.0}};
  for (auto& f : finals) out.finals.push_back(f ? *f : identity);
  const double h = std::hypot(z.re, z.im);
  out.phase = C{z.re / h, z.im / h};
  return out;
}

}  // namespace kiv_zuverur::qasm
