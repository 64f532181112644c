#include "zuverur_toolchain/live_state.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kiv_zuverur::zuverur_toolchain::native {
namespace {

using quantum::BaseGate;
using quantum::Gate;

Gate h(std::uint8_t q) { return Gate{{}, 0, BaseGate::H, q}; }
Gate cx(std::uint8_t c, std::uint8_t t) { return Gate{{c}, 0, BaseGate::X, t}; }
Gate t_gate(std::uint8_t q) { return Gate{{}, 0, BaseGate::T, q}; }
Gate x(std::uint8_t q) { return Gate{{}, 0, BaseGate::X, q}; }

TEST(LiveState, HoldsOnlyTheQubitsThatDifferFromZeroAndEveryAmplitudeOfTheWholeRegister) {
  // A qubit in superposition is swapped from place 0 through 3 to 5, with a
  // T on the way: place 0 and 3 end at zero and are given back.
  quantum::Circuit circuit;
  circuit.n_qubits = 6;
  circuit.gates = {h(0), t_gate(0), cx(0, 3), cx(3, 0), cx(0, 3), h(1), cx(1, 2),
                   cx(3, 5), cx(5, 3), cx(3, 5), t_gate(5)};
  LiveState live;
  std::size_t widest = 0;
  for (const Gate& gate : circuit.gates) {
    live.run(gate);
    widest = std::max(widest, live.live().size());
  }
  EXPECT_EQ(live.live(), (std::vector<std::uint8_t>{1, 2, 5}));
  EXPECT_EQ(widest, 4u);
  const std::vector<std::uint8_t> every = {0, 1, 2, 3, 4, 5};
  const auto whole = circuit.simulate_from();
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(live.over(every), whole.value());
}

TEST(LiveState, GivesAQubitBackOnlyWhenItIsExactlyZero) {
  // h twice is exactly the identity here (the difference of two equal
  // amplitudes), so qubit 4 is given back; |1⟩ on qubit 3 is kept.
  const std::vector<Gate> gates = {h(4), h(4), h(2), x(3)};
  LiveState live;
  for (const Gate& gate : gates) live.run(gate);
  EXPECT_EQ(live.live(), (std::vector<std::uint8_t>{2, 3}));
  quantum::Circuit circuit;
  circuit.n_qubits = 5;
  circuit.gates = gates;
  EXPECT_EQ(live.over(std::vector<std::uint8_t>{0, 1, 2, 3, 4}), circuit.simulate_from().value());
  EXPECT_EQ(live.over(std::vector<std::uint8_t>{2, 3}).amplitudes.size(), 4u);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::native
