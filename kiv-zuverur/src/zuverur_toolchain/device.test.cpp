/*
 * Checks lowering and count reading from outside, through their returned values and error texts.
 * Unitary tests run a circuit twice from the same basis state, once through the exact integer
 * simulator and once through the lowered gates in floating point, and compare the final
 * amplitudes. Other tests pin the exact gate list or the refusal, since a different list could
 * still give the same unitary. The count tests feed the dense and the sparse reader through one
 * shared refusal helper, so both must word their errors alike. The tests share no mutable state
 * and can run in any order.
 */
#include "zuverur_toolchain/device.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>

#include "zuverur_toolchain/gate_reference.test.hpp"

namespace kiv_zuverur::zuverur_toolchain::device {

// GoogleTest finds this by argument-dependent lookup, which does not look inside an unnamed
// namespace, so it has to stay beside StdGate's own namespace. The casts matter because a
// std::uint8_t would be streamed as a character.
void PrintTo(const StdGate& g, std::ostream* os) {
  *os << "kind " << static_cast<int>(g.kind) << (g.neg ? " -" : " +") << static_cast<int>(g.k) << " on "
      << static_cast<int>(g.qubits[0]) << "," << static_cast<int>(g.qubits[1]) << "," << static_cast<int>(g.qubits[2]);
}

namespace {

using Kind = StdGate::Kind;
using quantum::BaseGate;
using testing::apply_std;
using testing::Cx;

quantum::Circuit circuit(std::uint8_t n, std::vector<quantum::Gate> gates) {
  quantum::Circuit c;
  c.n_qubits = n;
  c.gates = std::move(gates);
  return c;
}

// `k` matters for P only; the other base gates leave it at 0.
quantum::Gate gate(BaseGate base, std::vector<std::uint8_t> controls, std::uint8_t target, std::uint16_t k = 0) {
  return quantum::Gate{std::move(controls), k, base, target};
}

// A refusal is recorded as a non-fatal failure and yields an empty list, so a caller that needs a
// first or last gate must check for emptiness itself.
std::vector<StdGate> lowered(const quantum::Circuit& c) {
  auto r = lower(c);
  if (!r.ok()) ADD_FAILURE() << r.error().message();
  return r.ok() ? r.value() : std::vector<StdGate>{};
}

// The word "lowered" matches no refusal text, so an unexpected success shows up as a plain string
// mismatch.
std::string refusal(const quantum::Circuit& c) {
  auto r = lower(c);
  return r.ok() ? "lowered" : r.error().message();
}

// Every listed column of the gate's unitary equals that of its lowering,
// phase included.
void expect_same_columns(const quantum::Circuit& c, const std::vector<std::size_t>& columns) {
  const std::vector<StdGate> gates = lowered(c);
  const std::size_t dim = std::size_t{1} << c.n_qubits;
  for (std::size_t col : columns) {
    // Both runs start from basis state `col`, so what they end in is column `col` of the unitary.
    std::vector<quantum::Amplitude> exact(dim);
    exact[col] = {quantum::kOne, 0};
    for (const auto& g : c.gates) quantum::apply(exact, c.n_qubits, g);
    std::vector<Cx> mine(dim);
    mine[col] = 1;
    for (const auto& g : gates) apply_std(mine, g);
    for (std::size_t b = 0; b < dim; ++b) {
      // The exact amplitudes are integers with 30 fractional bits: a stored 2^30 reads as 1.0.
      // Subtracting the complex values, rather than comparing magnitudes, is what makes a wrong
      // global phase fail.
      const Cx want{std::ldexp(static_cast<double>(exact[b].re), -30), std::ldexp(static_cast<double>(exact[b].im), -30)};
      ASSERT_NEAR(std::abs(mine[b] - want), 0.0, 1e-7) << "column " << col << " row " << b;
    }
  }
}

TEST(Lower, EveryBaseGateUnderUpToFourControlsKeepsItsUnitary) {
  struct Case {
    BaseGate base;
    std::uint16_t k;
  };
  // P(5) leaves room for the halvings: under four controls the angle is halved three times, ending
  // at exponent 8, well within 32.
  const Case cases[] = {{BaseGate::X, 0}, {BaseGate::Y, 0}, {BaseGate::Z, 0},   {BaseGate::H, 0},
                        {BaseGate::S, 0}, {BaseGate::Sdg, 0}, {BaseGate::T, 0}, {BaseGate::Tdg, 0},
                        {BaseGate::P, 1}, {BaseGate::P, 5}, {BaseGate::I, 0}};
  // Controls out of order and the target in the middle, so that a lowering
  // that mixes up which control is last, or the target, shows.
  const std::vector<std::uint8_t> controls = {4, 0, 3, 1};
  // Five qubits give 2^5 = 32 basis states, so the whole unitary is compared.
  std::vector<std::size_t> all(32);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (const Case& c : cases) {
    // `h` takes a prefix of the list, so h = 0 is the bare gate and h = 3 uses controls 4, 0, 3.
    for (std::size_t h = 0; h <= controls.size(); ++h) {
      SCOPED_TRACE(std::string(quantum::base_name(c.base)) + " under " + std::to_string(h) + " controls");
      const std::vector<std::uint8_t> cs(controls.begin(), controls.begin() + static_cast<std::ptrdiff_t>(h));
      expect_same_columns(circuit(5, {gate(c.base, cs, 2, c.k)}), all);
    }
  }
}

// Qubit q is bit q of a column index: 0x1fe sets bits 1 to 8 with target bit 0 clear, and 0x1f6
// also clears bit 3, turning control 3 off. Four columns stand in for all 512.
TEST(Lower, EightControlsLowerAndNineAreRefused) {
  const std::vector<std::uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  // All controls on (target 0 and 1), one control off, nothing on.
  expect_same_columns(circuit(9, {gate(BaseGate::X, eight, 0)}), {0x1fe, 0x1ff, 0x1f6, 0});
  std::vector<std::uint8_t> nine = eight;
  nine.push_back(9);
  // The H in front shows that the reported op is the gate's position in the circuit, not a count
  // of refused gates.
  EXPECT_EQ(refusal(circuit(10, {gate(BaseGate::H, {}, 0), gate(BaseGate::X, nine, 0)})),
            "op 1 has 9 controls; at most 8 are lowered");
  EXPECT_EQ(lower(circuit(10, {gate(BaseGate::X, nine, 0)})).error(),
            (DeviceError{DeviceError::TooManyControls{0, 9}}));
}

TEST(Lower, SmallCasesWriteTheseGates) {
  struct Case {
    const char* name;
    quantum::Gate gate;
    std::vector<StdGate> want;
  };
  // The last case traced: with both controls on, the first cp adds a half, the cx clears qubit 1
  // so the negative cp does nothing, and the final cp adds the other half. With only qubit 0 on,
  // the cx sets qubit 1, and the negative half cancels the final one.
  const std::vector<Case> cases = {
      {"identity with controls", gate(BaseGate::I, {0, 1, 2}, 3), {}},
      {"Z with two controls", gate(BaseGate::Z, {2, 0}, 1),
       {StdGate::one(Kind::H, 1), StdGate::ccx(2, 0, 1), StdGate::one(Kind::H, 1)}},
      {"T with one control", gate(BaseGate::T, {3}, 0), {StdGate::cp(false, 3, 3, 0)}},
      {"Tdg with one control", gate(BaseGate::Tdg, {3}, 0), {StdGate::cp(true, 3, 3, 0)}},
      {"Y with one control", gate(BaseGate::Y, {1}, 0),
       {StdGate::one(Kind::Sdg, 0), StdGate::two(Kind::Cx, 1, 0), StdGate::one(Kind::S, 0)}},
      {"H with one control", gate(BaseGate::H, {1}, 0), {StdGate::two(Kind::Ch, 1, 0)}},
      {"P(32) alone", gate(BaseGate::P, {}, 2, 32), {StdGate::p(false, 32, 2)}},
      {"P(31) with two controls: halves at 32, the last on the first control", gate(BaseGate::P, {0, 1}, 2, 31),
       {StdGate::cp(false, 32, 1, 2), StdGate::two(Kind::Cx, 0, 1), StdGate::cp(true, 32, 1, 2),
        StdGate::two(Kind::Cx, 0, 1), StdGate::cp(false, 32, 0, 2)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowered(circuit(4, {c.gate})), c.want) << c.name;
  }
}

// Z is the phase with k = 1. The first halving gives k = 2 on the last control, and the second
// gives k = 3, which ends on the first control.
TEST(Lower, ZUnderThreeControlsGoesThroughTheHalfTurnPhase) {
  const auto gates = lowered(circuit(4, {gate(BaseGate::Z, {0, 1, 2}, 3)}));
  ASSERT_FALSE(gates.empty());
  EXPECT_EQ(gates.front(), StdGate::cp(false, 2, 2, 3));
  EXPECT_EQ(gates.back(), StdGate::cp(false, 3, 0, 3));
}

// Each control beyond the first adds one to the exponent: 31 with three controls and 32 with two
// both reach 33.
TEST(Lower, PhasesFinerThanTheLimitAreRefused) {
  EXPECT_EQ(refusal(circuit(4, {gate(BaseGate::P, {0, 1, 2}, 3, 31)})),
            "op 0 would need a turn finer than 2π/2^32 to lower exactly");
  EXPECT_EQ(refusal(circuit(4, {gate(BaseGate::X, {}, 0), gate(BaseGate::P, {0, 1}, 3, 32)})),
            "op 1 would need a turn finer than 2π/2^32 to lower exactly");
  EXPECT_EQ(lower(circuit(3, {gate(BaseGate::P, {0, 1}, 2, 32)})).error(), (DeviceError{DeviceError::TooFine{0}}));
}

TEST(Lower, AnInvalidCircuitShowsTheCircuitsErrorInItsDebuggingForm) {
  EXPECT_EQ(refusal(circuit(2, {gate(BaseGate::X, {1, 1}, 0)})), R"(invalid circuit: Invalid("control 1 repeated"))");
  EXPECT_EQ(refusal(circuit(2, {gate(BaseGate::P, {}, 0, 33)})),
            R"(invalid circuit: Invalid("P(k) with k=33 out of 1..=32"))");
}

// Called directly because a circuit holding P(33) already fails validation and never gets this
// far.
TEST(Mcphase, AnExponentAboveTheLimitIsRefusedEvenWithoutControls) {
  std::vector<StdGate> out;
  EXPECT_FALSE(mcphase(out, {}, 0, false, 33));
  EXPECT_TRUE(mcphase(out, {}, 0, true, 32));
  EXPECT_EQ(out.back(), StdGate::p(true, 32, 0));
}

TEST(CountsFromIntegers, SumsRepeatedOutcomesIntoADenseTable) {
  auto r = counts_from_integers(2, {{3, 5}, {0, 1}, {3, 2}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), (std::vector<std::uint64_t>{1, 0, 0, 7}));
  auto one = counts_from_integers(1, {});
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value(), (std::vector<std::uint64_t>{0, 0}));
}

// `text` leaves out the "outcome " prefix, which only message() adds.
struct CountsRefusal {
  std::uint8_t width;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
  std::string text;
};

// Each case is refused with its outcome text, by either form of the counts.
template <class Read>
void expect_refusals(Read read, const std::vector<CountsRefusal>& cases) {
  for (const CountsRefusal& c : cases) {
    auto r = read(c.width, c.entries);
    // Stops at the first case that is wrongly accepted, before error() is asked of a successful
    // result.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), DeviceError{DeviceError::Outcome{c.text}});
    EXPECT_EQ(r.error().message(), "outcome " + c.text);
  }
}

TEST(CountsFromIntegers, Refusals) {
  // With several outcomes out of range the first is named, here 4 and not 9. The overflow case
  // adds 1 to a full count, with another outcome in between, where a wrapped sum would read 0.
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  expect_refusals(counts_from_integers, {
      {27, {}, "a 27-qubit register; counts are read for 1..=26"},
      {0, {}, "a 0-qubit register; counts are read for 1..=26"},
      {2, {{1, 1}, {4, 1}, {9, 1}}, "4 is outside a 2-bit register"},
      {3, {{5, most}, {2, 1}, {5, 1}}, "the count of 5 overflows"},
  });
  // A count that reaches the largest value exactly is kept.
  auto full = counts_from_integers(1, {{1, most - 1}, {1, 1}});
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value()[1], most);
}

// The sparse counts are the dense table without its zeros, at any width a
// program's classical bits may have.
TEST(SparseCountsFromIntegers, AgreeWithTheDenseTableWithoutItsZeros) {
  // Outcome 2 is reported with a count of zero, so it must be missing from the sparse map just
  // like outcome 1, which is never reported.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> entries = {{3, 5}, {0, 1}, {3, 2}, {2, 0}};
  auto sparse = sparse_counts_from_integers(2, entries);
  ASSERT_TRUE(sparse.ok());
  EXPECT_EQ(sparse.value(), (SparseCounts{{0, 1}, {3, 7}}));
  auto dense = counts_from_integers(2, entries);
  ASSERT_TRUE(dense.ok());
  for (std::uint64_t outcome = 0; outcome < dense.value().size(); ++outcome) {
    const auto found = sparse.value().find(outcome);
    EXPECT_EQ(found == sparse.value().end() ? 0 : found->second, dense.value()[outcome]) << outcome;
  }
  const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  // At width 64 no outcome is out of range, and shifting a 64-bit value by 64 is undefined in C++,
  // so this width needs its own test.
  auto wide = sparse_counts_from_integers(64, {{top, 3}, {std::uint64_t{1} << 40, 1}});
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(wide.value(), (SparseCounts{{std::uint64_t{1} << 40, 1}, {top, 3}}));
}

TEST(SparseCountsFromIntegers, Refusals) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // Width 30 is beyond the dense reader but valid here; 2^30 is the first value that no longer
  // fits it.
  expect_refusals(sparse_counts_from_integers, {
      {65, {}, "a 65-qubit register; counts are read for 1..=64"},
      {0, {}, "a 0-qubit register; counts are read for 1..=64"},
      {2, {{1, 1}, {4, 1}}, "4 is outside a 2-bit register"},
      {30, {{std::uint64_t{1} << 30, 1}}, "1073741824 is outside a 30-bit register"},
      {3, {{5, most}, {2, 1}, {5, 1}}, "the count of 5 overflows"},
  });
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::device
