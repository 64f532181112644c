#include "zuverur_toolchain/native.hpp"

#include <algorithm>
#include <bit>

namespace kiv_zuverur::zuverur_toolchain::native {

namespace {

void expect_exponent(std::uint8_t k) {
  if (k > Dyadic::kMostExponent) internal_fault("a dyadic turn of exponent " + std::to_string(k) + ", above 64");
}

// 2^k − 1, the bits of a fraction of exponent k.
std::uint64_t fraction_mask(std::uint8_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

// m · 2^by modulo 2^64; enough wherever the result is then taken modulo 2^k
// with k at most 64.
std::uint64_t lifted(std::uint64_t m, unsigned by) { return by >= 64 ? 0 : m << by; }

}  // namespace

Dyadic Dyadic::of(std::uint64_t m, std::uint8_t k) {
  expect_exponent(k);
  m &= fraction_mask(k);
  if (m == 0) return Dyadic{};
  const auto twos = static_cast<std::uint8_t>(std::countr_zero(m));
  return Dyadic{m >> twos, static_cast<std::uint8_t>(k - twos)};
}

Dyadic operator+(Dyadic a, Dyadic b) {
  expect_exponent(a.k);
  expect_exponent(b.k);
  const std::uint8_t k = std::max(a.k, b.k);
  // Unsigned arithmetic wraps modulo 2^64, a multiple of 2^k.
  return Dyadic::of(lifted(a.m, k - a.k) + lifted(b.m, k - b.k), k);
}

Dyadic operator-(Dyadic a) {
  expect_exponent(a.k);
  return Dyadic::of(std::uint64_t{0} - a.m, a.k);
}

std::string Dyadic::qasm() const {
  expect_exponent(k);
  if (k == 0) return "0";
  if (k == 1) return "pi";
  const std::uint64_t denominator = std::uint64_t{1} << (k - 1);
  const bool negative = m > denominator;
  // 2^k − m, wrapping where 2^k itself is out of reach.
  const std::uint64_t magnitude = negative ? (std::uint64_t{0} - m) & fraction_mask(k) : m;
  std::string text = negative ? "-" : "";
  if (magnitude != 1) text += std::to_string(magnitude) + "*";
  return text + "pi/" + std::to_string(denominator);
}

std::string turns(Dyadic a) {
  expect_exponent(a.k);
  if (a.k == 0) return "0";
  // m / 2^k has exactly k decimal places: each step moves one digit of the
  // fraction past the point. The fraction stays below 2^64, so ten times it
  // stays well inside 128 bits.
  const unsigned __int128 mask = fraction_mask(a.k);
  unsigned __int128 rest = a.m & fraction_mask(a.k);
  std::string fraction;
  for (unsigned i = 0; i < a.k; ++i) {
    rest *= 10;
    fraction.push_back(static_cast<char>('0' + static_cast<int>(rest >> a.k)));
    rest &= mask;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const std::uint64_t whole = a.k >= 64 ? 0 : a.m >> a.k;
  return std::to_string(whole) + "." + fraction;
}

namespace {

std::string at(Place p) { return "$" + std::to_string(p); }

std::string pair(Place a, Place b) { return at(a) + ", " + at(b); }

struct GateLine {
  std::string operator()(const Rz& g) const { return "rz(" + g.theta.qasm() + ") " + at(g.q) + ";"; }
  std::string operator()(const Sx& g) const { return "sx " + at(g.q) + ";"; }
  std::string operator()(const X& g) const { return "x " + at(g.q) + ";"; }
  std::string operator()(const Prx& g) const {
    return "prx(" + g.theta.qasm() + ", " + g.phi.qasm() + ") " + at(g.q) + ";";
  }
  std::string operator()(const Cz& g) const { return "cz " + pair(g.a, g.b) + ";"; }
  std::string operator()(const Gpi& g) const { return "gpi(" + turns(g.phi) + ") " + at(g.q) + ";"; }
  std::string operator()(const Gpi2& g) const { return "gpi2(" + turns(g.phi) + ") " + at(g.q) + ";"; }
  std::string operator()(const Zz& g) const { return "zz(" + turns(g.theta) + ") " + pair(g.a, g.b) + ";"; }
  std::string operator()(const Xx& g) const { return "xx(" + g.theta.qasm() + ") " + pair(g.a, g.b) + ";"; }
  std::string operator()(const Move& g) const { return "move " + pair(g.q, g.r) + ";"; }
};

// The family's gates in terms of the standard library, so that any
// OpenQASM 3 reader can run the program. gpizz takes its angles in turns.
constexpr std::string_view kPrxDefinition = "gate prx(theta, phi) a { rz(-phi) a; rx(theta) a; rz(phi) a; }\n";
constexpr std::string_view kGpiZzDefinitions =
    "gate gpi(phi) a { rz(-2*pi*phi) a; x a; rz(2*pi*phi) a; }\n"
    "gate gpi2(phi) a { rz(-2*pi*phi) a; rx(pi/2) a; rz(2*pi*phi) a; }\n"
    "gate zz(theta) a, b { cx a, b; rz(2*pi*theta) b; cx a, b; }\n";
constexpr std::string_view kXxDefinition =
    "gate xx(theta) a, b { h a; h b; cx a, b; rz(theta) b; cx a, b; h a; h b; }\n";

}  // namespace

std::string NativeProgram::qasm3() const {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  if (basis == kPrxCz) text += kPrxDefinition;
  if (basis == kGpiZz) text += kGpiZzDefinitions;
  if (basis == kPrxRzXx) {
    text += kPrxDefinition;
    text += kXxDefinition;
  }
  if (std::any_of(gates.begin(), gates.end(), [](const NativeGate& g) { return std::holds_alternative<Move>(g); })) {
    text += "gate move a, r { swap a, r; }\n";
  }
  text += "bit[" + std::to_string(qubits) + "] c;\n";
  for (const NativeGate& gate : gates) {
    text += std::visit(GateLine{}, gate);
    text += '\n';
  }
  for (std::size_t i = 0; i < final_layout.size(); ++i) {
    text += "c[" + std::to_string(i) + "] = measure " + at(final_layout[i]) + ";\n";
  }
  return text;
}

std::optional<std::string_view> family_name(std::uint8_t basis) {
  if (basis >= kFamilyNames.size()) return std::nullopt;
  return kFamilyNames[basis];
}

std::optional<std::uint8_t> family_of(std::string_view name) {
  const auto found = std::find(kFamilyNames.begin(), kFamilyNames.end(), name);
  if (found == kFamilyNames.end()) return std::nullopt;
  return static_cast<std::uint8_t>(found - kFamilyNames.begin());
}

bool family_uses_resonators(std::uint8_t basis) { return basis == kRzSxXCz || basis == kPrxCz; }

bool family_owes_z(std::uint8_t basis) { return basis == kPrxCz || basis == kGpiZz || basis == kPrxRzXx; }

std::string NativeError::message() const {
  struct Visit {
    std::string operator()(const Device& e) const { return e.error.message(); }
    std::string operator()(const Coupling& e) const { return "coupling map: " + e.text; }
    std::string operator()(const TooFewQubits& e) const {
      return "the circuit needs " + std::to_string(e.need) + " connected qubits; the largest connected part has " +
             std::to_string(e.largest);
    }
    std::string operator()(const TooFine&) const {
      return "a controlled phase would need a turn finer than 2π/2^" + std::to_string(kFinestExponent);
    }
    std::string operator()(const NotNative& e) const {
      return "gate " + std::to_string(e.gate) + " is not native to the program's processor";
    }
    std::string operator()(const TooWideToVerify& e) const {
      return "the program touches " + std::to_string(e.qubits) + " qubits; at most " +
             std::to_string(kMostVerifiedQubits) + " are simulated";
    }
    std::string operator()(const Mismatch& e) const {
      return "the program's state differs from the circuit's (fidelity " + std::to_string(e.fidelity) + " of " +
             std::to_string(kFullFidelity) + ")";
    }
    std::string operator()(const Resonator& e) const { return "gate " + std::to_string(e.gate) + ": " + e.why; }
    std::string operator()(const Angle& e) const {
      return "gate " + std::to_string(e.gate) +
             " has an angle its basis does not take (in prx rz xx, xx takes 0 to ¼ turn and prx 0 to ½ turn)";
    }
  };
  return std::visit(Visit{}, value);
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
