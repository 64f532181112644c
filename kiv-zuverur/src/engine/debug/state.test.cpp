/*
 * Runs small prepared programs through the three state forms and holds amplitudes, probabilities,
 * error texts and bytes to values worked out by hand. `state_after` builds a state by applying a
 * program's ops to |0…0⟩, `rho_at` reads single entries of ρ, and `expect_diagonal` compares a
 * whole matrix. Fixed-point amplitudes are compared exactly, since they are integers, and rounded
 * floating-point results within 1e-15.
 */
#include "engine/debug/state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/debug/prepared.test.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

// Every operation of the prepared program applied to |0…0⟩.
State state_after(const Prepared& prepared) {
  auto state = State::zero(prepared.method, prepared.program.qubit_count);
  // `ADD_FAILURE` is used because a fatal `ASSERT_*` returns without a value and does not compile
  // in a function that has a result; the test goes on after it.
  if (!state.ok()) ADD_FAILURE() << state.error().message;
  for (std::size_t k = 0; k < prepared.program.ops.size(); ++k) {
    const Status done = state->gate(prepared, k);
    if (!done.ok()) ADD_FAILURE() << done.error().message;
  }
  return std::move(state).value();
}

// Entry (r, c) of a density matrix.
linalg::C rho_at(const Rho& rho, std::uint64_t r, std::uint64_t c) {
  // The row is the high half of the index, as in `Rho`: for two qubits (2, 3) is at 8 + 3 = 11.
  const std::uint64_t at = (r << rho.n) + c;
  return linalg::C{rho.vector.re[at], rho.vector.im[at]};
}

// Checks that ρ is exactly the diagonal `diag` with no other entry.
void expect_diagonal(const Rho& rho, const std::vector<double>& diag) {
  const std::uint64_t side = std::uint64_t{1} << rho.n;
  for (std::uint64_t r = 0; r < side; ++r) {
    for (std::uint64_t c = 0; c < side; ++c) {
      EXPECT_NEAR(rho_at(rho, r, c).re, r == c ? diag[r] : 0.0, 1e-15) << r << "," << c;
      EXPECT_NEAR(rho_at(rho, r, c).im, 0.0, 1e-15) << r << "," << c;
    }
  }
}

TEST(DebugState, ExactHadamardMeasuresAndRenormalisesInFixedPoint) {
  State state = state_after(prepared_for("qubit q;\nh q;\n", "exact"));
  // A reference into the variant, so the collapse below shows through it.
  const auto& exact = std::get<quantum::StateVector>(state.form);
  ASSERT_EQ(exact.amplitudes.size(), 2u);
  EXPECT_EQ(exact.amplitudes[0], (quantum::Amplitude{759250125, 0}));
  EXPECT_EQ(exact.amplitudes[1], (quantum::Amplitude{759250125, 0}));
  EXPECT_EQ(state.prob_one(0), 0.5);
  ASSERT_TRUE(state.collapse(0, 0).ok());
  // The kept square 759250125² shifts down to 2^29, so m = ⌊√2^59⌋ = 759250124. Then 759250125 ·
  // 2^30 / m is about 2^30 + 1.41 and rounds to 2^30 + 1, one above `kOne`.
  EXPECT_EQ(exact.amplitudes[0], (quantum::Amplitude{1073741825, 0}));
  EXPECT_EQ(exact.amplitudes[1], (quantum::Amplitude{0, 0}));

  // Each part becomes v·2^30/m rounded to nearest, m the integer root of the kept squared norm.
  State rounded{quantum::StateVector{{{600000000, 400000001}, {5, 7}}, 1}};
  ASSERT_TRUE(rounded.collapse(0, 0).ok());
  // The kept parts have the root m = 721110255, and 600000000 · 2^30 / m rounds to 893407201. The
  // amplitude {5, 7} is cleared, as bit 0 of its index is 1.
  EXPECT_EQ(std::get<quantum::StateVector>(rounded.form).amplitudes,
            (std::vector<quantum::Amplitude>{{893407201, 595604802}, {0, 0}}));

  // No qubits still leave one amplitude, as 2^0 = 1.
  auto none = State::zero(Method::exact, 0);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(std::get<quantum::StateVector>(none->form).amplitudes,
            (std::vector<quantum::Amplitude>{{quantum::kOne, 0}}));
}

TEST(DebugState, AnOutcomeWithoutWeightCannotBeReadInAnyForm) {
  for (const Method method : {Method::exact, Method::statevector, Method::density_matrix}) {
    auto state = State::zero(method, 1);
    ASSERT_TRUE(state.ok());
    const Status read = state->collapse(0, 1);
    ASSERT_FALSE(read.ok()) << method.name();
    EXPECT_EQ(read.error().message, "qubit 0 cannot read 1") << method.name();
  }
}

TEST(DebugState, EachFormKeepsItsOwnQubitOrder) {
  for (const char* method : {"exact", "statevector", "density_matrix"}) {
    const State state = state_after(prepared_for("qubit[2] q;\nx q[0];\n", method));
    EXPECT_EQ(state.prob_one(0), 1.0) << method;
    EXPECT_EQ(state.prob_one(1), 0.0) << method;
    State flipped = state;
    ASSERT_TRUE(flipped.flip(1).ok());
    EXPECT_EQ(flipped.prob_one(1), 1.0) << method;
  }
  const State exact = state_after(prepared_for("qubit[2] q;\nx q[0];\n", "exact"));
  // Qubit 0 is bit 0 in the exact form, hence index 1, and bit 1 of two in the state vector, hence
  // index 2 below.
  EXPECT_EQ(std::get<quantum::StateVector>(exact.form).amplitudes[1], (quantum::Amplitude{quantum::kOne, 0}));
  const State sv = state_after(prepared_for("qubit[2] q;\nx q[0];\n", "statevector"));
  EXPECT_EQ(std::get<zuverur_sv::StateVector>(sv.form).re[2], 1.0);
  // The exact state in double precision takes the floating-point order.
  const auto pure = exact.pure();
  ASSERT_TRUE(pure.has_value());
  EXPECT_EQ(pure->re[2], 1.0);
  EXPECT_EQ(pure->re[1], 0.0);
  EXPECT_FALSE(state_after(prepared_for("qubit q;\n", "density_matrix")).pure().has_value());

  auto three = State::zero(Method::statevector, 3);
  // A qubit past the state reads as 0 rather than failing.
  EXPECT_EQ(three->prob_one(5), 0.0);
}

TEST(DebugState, StateVectorCollapseRenormalises) {
  State state = state_after(prepared_for("qubit[2] q;\nh q[0];\ncx q[0], q[1];\n", "statevector"));
  EXPECT_NEAR(state.prob_one(1), 0.5, 1e-15);
  ASSERT_TRUE(state.collapse(1, 1).ok());
  const auto& sv = std::get<zuverur_sv::StateVector>(state.form);
  // Reading qubit 1 as 1 keeps |11⟩ alone, index 3, and lifts its amplitude from 1/√2 to 1.
  EXPECT_NEAR(sv.re[3], 1.0, 1e-15);
  EXPECT_EQ(sv.re[0], 0.0);
  EXPECT_EQ(state.prob_one(0), state.prob_one(1));
}

TEST(DebugState, TwoQubitDepolarizingWeighsEveryPauliPairEqually) {
  // The Bell state under p = 0.15: the three Paulis that fix it keep it
  // (0.85 + 3·0.01), each other Bell state takes four of the pairs (0.04).
  const State state = state_after(
      prepared_for("qubit[2] q;\nh q[0];\ncx q[0], q[1];\n", "density_matrix", R"({"depolarizing_2q": 0.15})"));
  const Rho& rho = std::get<Rho>(state.form);
  // The Bell states weigh 0.88 once and 0.04 three times. Entries 00 and 11 are (0.88 + 0.04)/2 =
  // 0.46 each, 01 and 10 are (0.04 + 0.04)/2 = 0.04 each, and the coherence at (0, 3) is (0.88 −
  // 0.04)/2 = 0.42.
  const double diag[] = {0.46, 0.04, 0.04, 0.46};
  double trace = 0.0;
  for (std::uint64_t j = 0; j < 4; ++j) {
    EXPECT_NEAR(rho_at(rho, j, j).re, diag[j], 1e-15) << j;
    trace += rho_at(rho, j, j).re;
  }
  EXPECT_NEAR(trace, 1.0, 1e-15);
  EXPECT_NEAR(rho_at(rho, 0, 3).re, 0.42, 1e-15);
  EXPECT_NEAR(rho_at(rho, 1, 2).re, 0.0, 1e-15);
}

TEST(DebugState, OneQubitChannelsFollowEachGate) {
  // Amplitude damping of 1 empties |1⟩; dephasing of 1/2 removes the coherence of |+⟩.
  const State damped = state_after(prepared_for("qubit q;\nx q;\n", "density_matrix", R"({"amplitude_damping": 1})"));
  expect_diagonal(std::get<Rho>(damped.form), {1.0, 0.0});
  const State dephased = state_after(prepared_for("qubit q;\nh q;\n", "density_matrix", R"({"dephasing": 0.5})"));
  expect_diagonal(std::get<Rho>(dephased.form), {0.5, 0.5});
  // The one-qubit depolarizing of p = 0.3 leaves |0⟩ with 1 − 2p/3.
  const State mixed = state_after(prepared_for("qubit q;\nid q;\n", "density_matrix", R"({"depolarizing_1q": 0.3})"));
  // X and Y each come with p/3 = 0.1 and both flip |0⟩, hence 0.2 on |1⟩. `id` changes nothing but
  // still counts as a gate that noise follows.
  expect_diagonal(std::get<Rho>(mixed.form), {0.8, 0.2});
}

TEST(DebugState, RecordConditionsOnANoisyReading) {
  State state = state_after(prepared_for("qubit q;\n", "density_matrix"));
  Rho& rho = std::get<Rho>(state.form);
  // The qubit is surely 0, so a 1 can only be a flip: the factor for the other value is 0.1 / 0.1
  // = 1 and ρ keeps its diagonal.
  EXPECT_EQ(rho.record(0, 1, 0.1), 0.1);
  expect_diagonal(rho, {1.0, 0.0});
  EXPECT_EQ(rho.record(0, 1, 0.0), 0.0);
  expect_diagonal(rho, {1.0, 0.0});

  // |+⟩ read as 1 through a flip of 0.25: 3/4 of the weight on |1⟩, no coherence.
  State plus = state_after(prepared_for("qubit q;\nh q;\n", "density_matrix"));
  EXPECT_NEAR(std::get<Rho>(plus.form).record(0, 1, 0.25), 0.5, 1e-15);
  expect_diagonal(std::get<Rho>(plus.form), {0.25, 0.75});
}

TEST(DebugState, ResetIsAChannelToZero) {
  for (const char* body : {"qubit q;\nx q;\n", "qubit q;\nh q;\n"}) {
    State state = state_after(prepared_for(body, "density_matrix"));
    std::get<Rho>(state.form).reset(0);
    expect_diagonal(std::get<Rho>(state.form), {1.0, 0.0});
  }
  // On two qubits only the reset qubit's coherences go.
  State pair = state_after(prepared_for("qubit[2] q;\nh q[0];\nh q[1];\n", "density_matrix"));
  Rho& rho = std::get<Rho>(pair.form);
  rho.reset(0);
  // Each entry of |++⟩ is 0.25, and (0, 1) gains (2, 3): 0.25 + 0.25 = 0.5.
  EXPECT_NEAR(rho_at(rho, 0, 1).re, 0.5, 1e-15);
  EXPECT_NEAR(rho_at(rho, 0, 0).re, 0.5, 1e-15);
  EXPECT_NEAR(rho_at(rho, 2, 2).re, 0.0, 1e-15);
}

TEST(DebugState, RefusalsCarryTheirTexts) {
  auto too_wide = State::zero(Method::density_matrix, 17);
  ASSERT_FALSE(too_wide.ok());
  EXPECT_EQ(too_wide.error().message, "TooLarge");
  EXPECT_EQ(State::zero(Method::statevector, 33).error().message, "TooLarge");

  auto one = State::zero(Method::statevector, 1);
  EXPECT_EQ(one->flip(3).error().message, "BadGate(0)");
  EXPECT_EQ(one->collapse(3, 0).error().message, "BadGate(0)");

  // A prepared op on a qubit the state does not have.
  const Prepared wide = prepared_for("qubit[2] q;\nx q[1];\n", "exact");
  auto narrow = State::zero(Method::exact, 1);
  const Status refused = narrow->gate(wide, 0);
  ASSERT_FALSE(refused.ok());
  // `rfind` limited to position 0 matches at the start alone, so this tests the prefix.
  EXPECT_EQ(refused.error().message.rfind("invalid circuit: ", 0), 0u) << refused.error().message;

  // A channel whose term fails leaves ρ as it was.
  auto rho = State::zero(Method::density_matrix, 1);
  Rho& matrix = std::get<Rho>(rho->form);
  // The first term succeeds and the second names qubit 4 of a vector with two, so the failure
  // comes after a partial sum has been made.
  const Status channel = matrix.channel({{0.5, pauli(0, 1)}, {0.5, pauli(4, 1)}});
  EXPECT_EQ(channel.error().message, "BadGate(0)");
  expect_diagonal(matrix, {1.0, 0.0});
}

TEST(DebugState, BytesAreLittleEndianPartsInIndexOrder) {
  auto state = State::zero(Method::statevector, 1);
  const auto bytes = state->bytes();
  // Two entries of 16 bytes each; a one-qubit density matrix has four entries, hence 64 below.
  ASSERT_EQ(bytes.size(), 32u);
  // 1.0 is 0x3FF0000000000000: its last two bytes come last.
  EXPECT_EQ(bytes[6], 0xF0);
  EXPECT_EQ(bytes[7], 0x3F);
  for (std::size_t i = 8; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(State::zero(Method::density_matrix, 1)->bytes().size(), 64u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
