#include "qasm/matrix.hpp"

#include <bit>
#include <string>

#include "numeric/repro.hpp"
#include "qasm/gate_table.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm {

namespace {

using linalg::C;
using gates::M2;

double param(std::span<const double> params, std::size_t i) {
  if (i >= params.size()) internal_fault("a gate parameter missing from its op");
  return params[i];
}

// A rotation about the record's axis, or a phase, of an angle already known
// to be in range.
M2 rotation(const GateRecord& record, double theta) {
  if (record.angle_form == AngleForm::Phase) {
    const auto [s, c] = sin_cos(theta);
    return {C{1.0, 0.0}, C{}, C{}, C{c, s}};
  }
  const auto [s, c] = sin_cos(theta * 0.5);
  switch (record.axes[0]) {
    case Axis::X: return {C{c, 0.0}, C{0.0, -s}, C{0.0, -s}, C{c, 0.0}};
    case Axis::Y: return {C{c, 0.0}, C{-s, 0.0}, C{s, 0.0}, C{c, 0.0}};
    case Axis::Z: {
      const auto [sn, cn] = sin_cos(theta * -0.5);
      return {C{cn, sn}, C{}, C{}, C{c, s}};
    }
    case Axis::Unknown: break;
  }
  internal_fault("entered unreachable code: a rotation about no axis");
}

M2 u_unchecked(double theta, double phi, double lambda) {
  const auto [s, c] = sin_cos(theta * 0.5);
  const C a = cis(lambda);
  const C b = cis(phi);
  const C e = cis(phi + lambda);
  return {C{c, 0.0}, C{-(a.re) * s, -(a.im) * s}, C{b.re * s, b.im * s}, C{e.re * c, e.im * c}};
}

M2 fixed(Kind kind) {
  const auto& m = gate_record(kind).matrix;
  if (!m) internal_fault("entered unreachable code: not a fixed one-qubit gate");
  return *m;
}

// one_qubit of a kind whose angles are already known to be in range.
M2 one_unchecked(Kind kind, std::span<const double> params) {
  if (kind_arity(kind) != 1) internal_fault("entered unreachable code: not a one-qubit gate");
  const GateRecord& record = gate_record(kind);
  switch (record.angle_form) {
    case AngleForm::Rotation:
    case AngleForm::Phase: return rotation(record, param(params, 0));
    case AngleForm::U: return u_unchecked(param(params, 0), param(params, 1), param(params, 2));
    case AngleForm::None: break;
  }
  return fixed(kind);
}

gates::M4 pair_unchecked(const M2& p, double theta) {
  const auto [s, c] = sin_cos(theta * 0.5);
  gates::M4 m{};
  for (int a = 0; a < 2; ++a) {
    for (int bb = 0; bb < 2; ++bb) {
      for (int a2 = 0; a2 < 2; ++a2) {
        for (int b2 = 0; b2 < 2; ++b2) {
          const C pe = p[static_cast<std::size_t>(2 * a + a2)];
          const C qe = p[static_cast<std::size_t>(2 * bb + b2)];
          double re = (pe.im * qe.re + pe.re * qe.im) * s;
          if (a == a2 && bb == b2) re = re + c;
          const double im = -(pe.re * qe.re - qe.im * pe.im) * s;
          m[static_cast<std::size_t>(4 * (2 * a + bb) + (2 * a2 + b2))] = C{re, im};
        }
      }
    }
  }
  return m;
}

// The largest number of controls whose dense matrix is built: 4^13 entries
// of 16 bytes, 1 GiB.
constexpr std::size_t kMaxControls = 12;

}  // namespace

std::string gate_text(Kind kind, std::span<const double> params) {
  std::string s(kind_name(kind));
  if (params.empty()) return s;
  s += '(';
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) s += ", ";
    s += text::brief(params[i]);
  }
  s += ')';
  return s;
}

std::pair<double, double> sin_cos(double x) { return repro::trig::sin_cos(x); }

C cis(double x) {
  const auto [s, c] = sin_cos(x);
  return C{c, s};
}

Status check_angles(Kind kind, std::span<const double> params) {
  for (double p : params) {
    if (!gates::angle_within(p)) return gates::angle_refusal(gate_text(kind, params), "the angle", p);
  }
  // U and Cu take the exponential of the rounded sum φ + λ as well.
  if (gate_record(kind).angle_form == AngleForm::U && params.size() >= 3) {
    const double sum = params[1] + params[2];
    if (!gates::angle_within(sum)) return gates::angle_refusal(gate_text(kind, params), "the angle φ + λ", sum);
  }
  return success();
}

Result<M2> one_qubit(Kind kind, std::span<const double> params) {
  if (kind_arity(kind) != 1) internal_fault("entered unreachable code: not a one-qubit gate");
  const std::size_t n = kind_param_count(kind);
  if (params.size() < n) internal_fault("a gate parameter missing from its op");
  KIV_CHECK(check_angles(kind, params.first(n)));
  return one_unchecked(kind, params);
}

Result<M2> u_matrix(double theta, double phi, double lambda) {
  const double params[3] = {theta, phi, lambda};
  KIV_CHECK(check_angles(Kind::U, params));
  return u_unchecked(theta, phi, lambda);
}

Result<gates::M4> pair_rotation(const M2& p, double theta) {
  if (!gates::angle_within(theta)) {
    return gates::angle_refusal("the pair rotation by " + text::brief(theta), "the angle", theta);
  }
  return pair_unchecked(p, theta);
}

std::vector<C> controlled(std::span<const C> m, std::uint32_t k) {
  std::size_t d = 1;
  while (d * d < m.size()) ++d;
  if (d * d != m.size() || d == 0) internal_fault("a controlled matrix of a non-square entry count");
  // A program's gates keep k ≤ 12 (a dimension of 2^13); this bound only
  // keeps the sizes below from overflowing.
  if (k > 16 || (d << k) > (std::size_t{1} << 16)) internal_fault("a controlled matrix too large to build");
  const std::size_t big = d << k;
  std::vector<C> out(big * big);
  const std::size_t base = big - d;
  for (std::size_t i = 0; i < base; ++i) out[i * big + i] = C{1.0, 0.0};
  for (std::size_t r = 0; r < d; ++r) {
    for (std::size_t c = 0; c < d; ++c) out[(base + r) * big + base + c] = m[r * d + c];
  }
  return out;
}

Result<gates::Gate> Op::matrix() const {
  const std::size_t arity = kind_arity(kind);
  if (qubits.size() < arity) internal_fault("an op with fewer qubits than its kind takes");
  if (params.size() < kind_param_count(kind)) internal_fault("a gate parameter missing from its op");
  KIV_CHECK(check_angles(kind, std::span<const double>(params).first(kind_param_count(kind))));

  gates::Gate g;
  g.qubits = qubits;
  if (qubits.size() > arity) {
    const std::size_t k = qubits.size() - arity;
    if (k > kMaxControls) {
      internal_fault(std::to_string(k) + " controls: a whole gate's dense matrix has 4^" + std::to_string(k + 1) +
                     " entries; run it through Program::sv_ops, or write it in standard gates (Program::lowered)");
    }
    const M2 m = one_unchecked(kind, params);
    g.matrix = controlled(m, static_cast<std::uint32_t>(k));
    return g;
  }

  const GateRecord& record = gate_record(kind);
  if (arity == 1) {
    const M2 m = one_unchecked(kind, params);
    g.matrix.assign(m.begin(), m.end());
  } else if (kind == Kind::Cu) {
    // Cu's fourth angle scales the controlled U.
    const C scale = cis(params[3]);
    M2 m = u_unchecked(params[0], params[1], params[2]);
    for (C& e : m) e = scale * e;
    g.matrix = controlled(m, 1);
  } else if (record.controls > 0) {
    if (record.target == Kind::Swap) {
      g.matrix = controlled(gates::Gate::swap().matrix, record.controls);
    } else {
      g.matrix = controlled(one_unchecked(record.target, params), record.controls);
    }
  } else if (kind == Kind::Swap) {
    g.matrix = gates::Gate::swap().matrix;
  } else if (kind == Kind::Iswap) {
    g.matrix = gates::Gate::iswap().matrix;
  } else if (kind == Kind::Rzz) {
    KIV_TRY(gates::Gate rzz, gates::Gate::rzz(params[0]));
    g.matrix = std::move(rzz.matrix);
  } else {  // Rxx, Ryy
    const gates::M4 m = pair_unchecked(fixed(kind == Kind::Rxx ? Kind::X : Kind::Y), params[0]);
    g.matrix.assign(m.begin(), m.end());
  }
  return g;
}

}  // namespace kiv_zuverur::qasm
