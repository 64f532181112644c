// Noisy programs sampled shot by shot as state-vector trajectories, with shots
// that took the same errors sharing one state.
//
// A group of shots walks the events (gates and channels) once; at a channel
// it draws how many of its shots take each branch, keeps the largest branch
// on the state in hand and splits the others off, each with its own shots
// and its own generator. Every group that reaches the end is a leaf: its
// shots are sampled, read out with errors and counted, and the exact values
// of the observables in its state are weighted by its shots. The work thus
// grows with the distinct error histories, not with the shots.
//
// Reproducibility: the shots are spread over at most 32 trees whose seeds
// come from the run's seed; each tree depends on its index alone, and the
// trees are merged in index order with their leaves sorted by history. So
// neither the thread count nor the live-state limit (which only decides
// whether a branch is walked at once or rebuilt later by replaying its
// prefix from |0…0⟩) changes anything but the count of gate applications.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_noisy {

using zuverur_sv::SvStatus;

// One event of a run, in program order: a gate or one of the built-in
// channels. The choices (branch numbers) of a channel, 0 always being "no
// error" (or no jump): depolarizing on a pair, c = 1 … 15 for Pauli c ≫ 2 on a
// and Pauli c AND 3 on b; depolarizing on one qubit, 1 X, 2 Y, 3 Z; dephasing,
// 1 Z; amplitude damping, 0 the no-jump operator K0 and 1 the jump K1.
struct TrajectoryOp {
  // The dense gate at this index of the run's gate list.
  struct Gate {
    std::size_t index = 0;
  };
  using Depolarizing2q = Channel::Depolarizing2q;
  using Depolarizing1q = Channel::Depolarizing1q;
  using Dephasing = Channel::Dephasing;
  using AmplitudeDamping = Channel::AmplitudeDamping;
  std::variant<Gate, Depolarizing2q, Depolarizing1q, Dephasing, AmplitudeDamping> op;
};

// How measured bits are misread.
struct ReadoutModel {
  // Every bit flips with probability p.
  struct Symmetric {
    double p = 0.0;
  };
  // Entry k for qubit k: (P(read 1 | bit 0), P(read 0 | bit 1)); qubits past
  // the list are read without error.
  struct PerQubit {
    std::vector<std::pair<double, double>> flips;
  };
  std::variant<Symmetric, PerQubit> model;
};

// A sum of weighted Pauli products.
using Observable = std::vector<PauliTerm>;

// The non-zero choices a group of shots took, as (event index, choice) in
// increasing event index.
using History = std::vector<std::pair<std::size_t, std::uint8_t>>;

// A group of shots that reached the end of the events.
struct Leaf {
  History history;
  std::uint64_t shots = 0;
  std::vector<double> values;  // one per observable
};

// What one tree gives to the merge.
struct Tally {
  std::vector<Leaf> leaves;
  std::map<std::uint64_t, std::uint64_t> counts;  // basis index (qubit q at bit n−1−q) → shots
  std::uint64_t gate_applications = 0;            // replays included
};

// A branch deferred because the live-state limit was reached: rebuilt later
// by replaying the events before `event` with the choices of its history.
struct PendingBranch {
  History history;
  std::size_t event = 0;
  std::uint64_t shots = 0;
  std::uint64_t generator = 0;
};

struct Estimate {
  double value = 0.0;
  double standard_error = 0.0;
};

struct BranchingRun {
  std::vector<Estimate> estimates;                          // one per observable
  std::vector<std::pair<std::uint64_t, std::uint64_t>> counts;  // increasing outcome
  std::uint64_t trajectories = 0;
  std::uint64_t histories = 0;
  std::uint64_t gate_applications = 0;
};

// The read-only description of one run, shared by all its trees.
struct Tree {
  std::vector<TrajectoryOp> events;
  std::span<const gates::Gate> gates;
  std::span<const Observable> observables;
  ReadoutModel readout;
  std::size_t live_limit = 1;
  std::uint32_t n = 0;

  // One tree of `shots` shots seeded with `seed`.
  SvResult<Tally> run(std::uint64_t shots, std::uint64_t seed) const;
  // Walks `state` from event `event` with `shots` shots and the generator
  // state `generator`; `depth` is the number of states alive on this path,
  // this one included.
  SvStatus descend(zuverur_sv::StateVector state, std::size_t event, std::uint64_t shots, std::uint64_t generator,
                   History history, std::size_t depth, std::vector<PendingBranch>& pending, Tally& tally) const;
  // Applies the operator of `choice` of a channel event (nothing for a gate
  // event); `jump` is the event's jump probability.
  static SvStatus take(zuverur_sv::StateVector& state, const TrajectoryOp& event, std::uint8_t choice, double jump);
};

// The number of successes among n trials of probability p, drawing from the
// SplitMix64 state `generator`: one uniform per trial up to 8 trials,
// waiting times from 9, and p above one half by reflection.
std::uint64_t binomial(std::uint64_t n, std::uint64_t& generator, double p);

// The runs of the trajectories themselves: `events` over `gates` on n qubits.
SvResult<BranchingRun> branching(const std::vector<gates::Gate>& gates, std::uint32_t n,
                                 std::vector<TrajectoryOp> events, ReadoutModel readout,
                                 const std::vector<Observable>& observables, std::uint64_t shots, std::uint64_t seed,
                                 std::size_t live_limit, std::size_t threads);

// The program's gates under the built-in noise model, with its channels in
// the order the density matrix applies them and its readout flip on every
// measured bit.
SvResult<BranchingRun> branching_trajectories(const std::vector<gates::Gate>& gates, std::uint32_t n,
                                              const BuiltinNoise& noise,
                                              const std::vector<Observable>& observables, std::uint64_t shots,
                                              std::uint64_t seed, std::size_t live_limit, std::size_t threads);

// The events `branching_trajectories` walks (exposed for tests).
std::vector<TrajectoryOp> builtin_events(const std::vector<gates::Gate>& gates,
                                         const BuiltinNoise& noise);

// Tree i's shots and seed among `trees` trees (exposed for tests).
std::uint64_t tree_shots(std::uint64_t shots, std::uint64_t trees, std::uint64_t i);
std::uint64_t tree_seed(std::uint64_t seed, std::uint64_t i);
// How many trees a run of `shots` shots on n qubits makes.
std::uint64_t tree_count(std::uint64_t shots, std::uint32_t n);

}  // namespace kiv_zuverur::zuverur_noisy
