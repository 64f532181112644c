/*
 * Simulates many shots of a noisy circuit while sharing state vectors: shots that have taken the
 * same channel choices so far form one group, and a group splits where its shots choose
 * differently. The shots are divided over trees, Tree::run starts a tree from the zero state and
 * lets Tree::descend walk it, and merge joins the tallies into counts and estimates. A group
 * carries its own random generator, so the order of draws within it is part of the result, while
 * which worker runs a tree is not.
 */
#include "zuverur_noisy/traj.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

#include "numeric/repro.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_noisy {

using zuverur_sv::StateVector;

namespace {

// Doubles as the "never" value of the waiting-time walks: a gap or position that saturates here
// lies past the end of a shorter walk.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
// A fixed cap, not the thread count, so that the division of shots and seeds is the same on any
// number of threads.
constexpr std::uint64_t kMaxTrees = 32;
// Trees run on threads of their own only below this many qubits; a larger
// state is better served by the state vector's own threads in one tree.
constexpr std::uint32_t kOneTreeQubits = 16;
// Odd, so multiplying by it modulo 2^64 gives different products for different tree numbers.
constexpr std::uint64_t kTreeSeedStep = 0x9E6C63D0676A9A99ULL;
// The most choices a channel has (no error and the fifteen two-qubit Paulis).
constexpr std::size_t kChoices = 16;

// One SplitMix64 output; the state advances in place.
std::uint64_t draw(std::uint64_t& generator) {
  generator += splitmix::kIncrement;
  return splitmix::mix(generator);
}

// In [0, 1).
double uniform(std::uint64_t z) { return static_cast<double>(z >> 11) * 0x1.0p-53; }
// In (0, 1], so that its logarithm is finite.
double waiting_uniform(std::uint64_t z) { return 1.0 - static_cast<double>(z >> 11) * 0x1.0p-53; }

// Clamping keeps a walk's position from wrapping round to a small number, which would restart the
// walk and count successes twice.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMaxU64 - b ? kMaxU64 : a + b; }

// The gap to the next success of a waiting-time walk: ⌊ln(u) / l⌋ + 1 with
// l = ln(1 − p), saturating. A probability so small that 1 − p rounds to 1
// gives l = 0, whose quotient would be −∞ or NaN: its successes never come.
std::uint64_t waiting_gap(double u, double l) {
  // With p = 0.25, l is about −0.288; u = 0.5 gives −0.693 / −0.288 ≈ 2.41, so the floor is 2 and
  // the next success is the third trial. u = 1 gives the smallest gap, 1.
  const double c = std::floor(repro::ln(u) / l);
  // The negated comparisons also catch NaN. The bound 1.8e19 lies just under 2^64, so the cast
  // below stays in range.
  if (!(l < 0.0) || !(c < 1.8e19)) return kMaxU64;
  return static_cast<std::uint64_t>(c) + 1;
}

// γ · P(qubit reads 1) of a damping event, 0 for every other event. The sum
// runs in increasing index so that a replay repeats it bit for bit.
double jump_probability(const StateVector& state, const TrajectoryOp& event) {
  const auto* damping = std::get_if<TrajectoryOp::AmplitudeDamping>(&event.op);
  if (damping == nullptr || damping->qubit >= state.n_qubits) return 0.0;
  // Qubit 0 is the most significant bit of a basis index. For three qubits and qubit 1 the mask is
  // 2, and the loops visit 2, 3, 6 and 7, the indices with that bit set, without testing the
  // others.
  const std::uint64_t mask = std::uint64_t{1} << (state.n_qubits - 1 - damping->qubit);
  const std::uint64_t size = state.re.size();
  const double* re = state.re.data();
  const double* im = state.im.data();
  double p1 = 0.0;
  for (std::uint64_t base = mask; base < size; base += 2 * mask) {
    for (std::uint64_t x = base; x < base + mask; ++x) p1 = p1 + (im[x] * im[x] + re[x] * re[x]);
  }
  return damping->gamma * p1;
}

// How many of `shots` shots take each choice of a channel event.
std::array<std::uint64_t, kChoices> split(const TrajectoryOp& event, std::uint64_t shots, std::uint64_t& generator,
                                          double jump) {
  // The entries sum to `shots`. A depolarizing event first draws how many shots have an error,
  // then one Pauli for each of them, so choice 0 costs no draw per shot. With 100 shots, 3 of them
  // in error and drawn as 5, 5 and 9, the result is taken[5] = 2, taken[9] = 1 and taken[0] = 97.
  std::array<std::uint64_t, kChoices> taken{};
  std::visit(
      [&](const auto& op) {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, TrajectoryOp::Depolarizing2q>) {
          const std::uint64_t k = binomial(shots, generator, op.p);
          for (std::uint64_t i = 0; i < k; ++i) ++taken[1 + draw(generator) % 15];
        } else if constexpr (std::is_same_v<T, TrajectoryOp::Depolarizing1q>) {
          const std::uint64_t k = binomial(shots, generator, op.p);
          for (std::uint64_t i = 0; i < k; ++i) ++taken[1 + draw(generator) % 3];
        } else if constexpr (std::is_same_v<T, TrajectoryOp::Dephasing>) {
          taken[1] = binomial(shots, generator, op.p);
        } else if constexpr (std::is_same_v<T, TrajectoryOp::AmplitudeDamping>) {
          taken[1] = binomial(shots, generator, jump);
        }
      },
      event.op);
  std::uint64_t others = 0;
  for (std::size_t c = 1; c < kChoices; ++c) others += taken[c];
  taken[0] = shots - others;
  return taken;
}

void scale(StateVector& state, double factor) {
  if (factor == 1.0) return;
  for (double& x : state.re) x = x * factor;
  for (double& x : state.im) x = x * factor;
}

// Flips bits of sampled outcomes in place to model readout errors. The leaf's observable values
// come from the state and are not touched.
void misread(std::vector<std::uint64_t>& outcomes, std::uint32_t n, const ReadoutModel& readout,
             std::uint64_t& generator) {
  if (const auto* per_qubit = std::get_if<ReadoutModel::PerQubit>(&readout.model)) {
    const auto& flips = per_qubit->flips;
    for (std::uint64_t& x : outcomes) {
      for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << (n - 1 - k);
        double f = 0.0;
        // The first entry is the chance that a 0 is read as 1, the second that a 1 is read as 0.
        // Qubits beyond the list are read without error.
        if (k < flips.size()) f = (x & bit) == 0 ? flips[k].first : flips[k].second;
        // A number is drawn only where f is positive, so changing a flip probability to or from 0
        // shifts all later draws of this generator.
        if (f > 0.0 && f > uniform(draw(generator))) x ^= bit;
      }
    }
    return;
  }
  const double p = std::get<ReadoutModel::Symmetric>(readout.model).p;
  if (!(p > 0.0)) return;
  // The bits are numbered from 1, outcome by outcome, qubit 0 first; the walk
  // jumps from flipped bit to flipped bit.
  const unsigned __int128 bits = static_cast<unsigned __int128>(outcomes.size()) * n;
  const std::uint64_t last = bits > kMaxU64 ? kMaxU64 : static_cast<std::uint64_t>(bits);
  // At p ≥ 1 the logarithm would be −∞ or NaN, so l is a placeholder and the walk below steps one
  // bit at a time without drawing.
  const double l = p >= 1.0 ? 0.0 : repro::ln(1.0 - p);
  std::uint64_t position = 0;
  while (true) {
    const std::uint64_t gap = p >= 1.0 ? 1 : waiting_gap(waiting_uniform(draw(generator)), l);
    position = saturating_add(position, gap);
    // Must come before the division by n: without outcomes or qubits `last` is 0, and the first
    // gap, at least 1, already ends the walk.
    if (position > last) return;
    const std::uint64_t at = position - 1;
    // With n = 4, position 6 gives at = 5: outcome 1, qubit 1, mask 4.
    outcomes[at / n] ^= std::uint64_t{1} << (n - 1 - static_cast<std::uint32_t>(at % n));
    // A saturated position cannot grow any more, so without this exit the loop would flip the same
    // bit forever when `last` is saturated too.
    if (position == kMaxU64) return;
  }
}

double observable_value(const StateVector& state, const Observable& observable) {
  double value = 0.0;
  std::vector<std::pair<std::uint32_t, char>> letters;
  for (const PauliTerm& term : observable) {
    // A letter past the register is the identity, as in the density matrix
    // (the request form never lets one through).
    letters.clear();
    for (const auto& letter : term.letters) {
      if (letter.first < state.n_qubits) letters.push_back(letter);
    }
    value = value + state.expectation(letters) * term.coefficient;
  }
  return value;
}

const gates::Gate& gate_of(std::span<const gates::Gate> gates, const TrajectoryOp::Gate& event) {
  if (event.index >= gates.size()) internal_fault("a trajectory event names a gate past the list");
  return gates[event.index];
}

// The check must pass before apply_unchecked runs. Replayed gates come through here as well, so
// the tally counts work done, which rises when branches are parked and rebuilt.
SvStatus apply_gate_event(StateVector& state, const gates::Gate& gate, Tally& tally) {
  auto checked = StateVector::check(state.n_qubits, gate, 0);
  if (!checked) return checked;
  state.apply_unchecked(gate);
  ++tally.gate_applications;
  return Unit{};
}

// Running weighted mean and sum of squared deviations, with a leaf's shot count as its weight.
struct Accumulator {
  double weight = 0.0;
  double mean = 0.0;
  double m2 = 0.0;
};

// Takes trees in index order and leaves in history order, because floating-point sums depend on
// the order of their terms. The tallies are sorted in place.
BranchingRun merge(std::vector<Tally>& tallies, std::size_t observables, std::uint64_t shots) {
  std::map<std::uint64_t, std::uint64_t> counts;
  std::vector<Accumulator> acc(observables);
  BranchingRun run;
  run.trajectories = shots;
  for (Tally& tally : tallies) {
    for (const auto& [outcome, count] : tally.counts) counts[outcome] += count;
    // A tree's leaves are its distinct histories, so this order is total and
    // does not depend on the order in which the branches were walked.
    std::sort(tally.leaves.begin(), tally.leaves.end(),
              [](const Leaf& a, const Leaf& b) { return a.history < b.history; });
    for (const Leaf& leaf : tally.leaves) {
      const double w = static_cast<double>(leaf.shots);
      const std::size_t k = std::min(observables, leaf.values.size());
      for (std::size_t j = 0; j < k; ++j) {
        Accumulator& a = acc[j];
        a.weight = a.weight + w;
        // `d` uses the mean before the update, the m2 line the mean after it, so these lines
        // cannot be swapped. Value 1 with 3 shots, then −1 with 1 shot: d = −2, mean = 0.5, m2 =
        // 3, the same as for the four single values.
        const double d = (leaf.values[j] - a.mean) * w;
        a.mean = d / a.weight + a.mean;
        a.m2 = (leaf.values[j] - a.mean) * d + a.m2;
      }
    }
    // Histories are distinct only within a tree; one that occurs in two trees counts twice.
    run.histories += tally.leaves.size();
    run.gate_applications += tally.gate_applications;
  }
  for (const Accumulator& a : acc) {
    // Dividing by weight − 1 needs more than one shot; a single shot reports a variance of 0. In
    // the example above the variance is 3 / 3 = 1 and the standard error √(1/4) = 0.5.
    const double variance = a.weight > 1.0 ? a.m2 / (a.weight - 1.0) : 0.0;
    run.estimates.push_back(Estimate{a.mean, std::sqrt(variance / a.weight)});
  }
  run.counts.assign(counts.begin(), counts.end());
  return run;
}

}  // namespace

// Draws how many of n trials succeed, advancing the caller's generator. A p of 0, below 0 or NaN
// gives 0, and p ≥ 1 gives n, in both cases without a draw.
std::uint64_t binomial(std::uint64_t n, std::uint64_t& generator, double p) {
  if (n == 0 || !(p > 0.0)) return 0;
  if (p >= 1.0) return n;
  // Counting failures instead keeps the walk short, since its length grows with p. The recursion
  // happens once, as 1 − p is then below 0.5.
  if (p > 0.5) return n - binomial(n, generator, 1.0 - p);
  if (n <= 8) {
    std::uint64_t successes = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (uniform(draw(generator)) < p) ++successes;
    }
    return successes;
  }
  // Waiting times: the gaps between successes are geometric, so about n·p + 1
  // draws stand for n trials.
  const double l = repro::ln(1.0 - p);
  std::uint64_t walked = 0, draws = 0;
  while (walked <= n) {
    walked = saturating_add(walked, waiting_gap(waiting_uniform(draw(generator)), l));
    ++draws;
  }
  // The last draw is the one that passed n and is no success. For n = 10, gaps of 4, 5 and 3 reach
  // 4, 9 and 12: three draws, two successes.
  return draws - 1;
}

// Applies one choice of a channel event to the state in place. `jump` must be the value of
// jump_probability for this state before the event.
SvStatus Tree::take(StateVector& state, const TrajectoryOp& event, std::uint8_t choice, double jump) {
  const auto one = [&state](const gates::Gate& g) { return state.apply(g); };
  return std::visit(
      [&](const auto& op) -> SvStatus {
        using T = std::decay_t<decltype(op)>;
        // Gates are applied through apply_gate_event, which also counts them.
        if constexpr (std::is_same_v<T, TrajectoryOp::Gate>) {
          return Unit{};
        } else if constexpr (std::is_same_v<T, TrajectoryOp::Depolarizing2q>) {
          if (choice == 0) return Unit{};
          // The upper two bits of the choice select the Pauli on a, the lower two the one on b:
          // choice 6 is code 1 on a and code 2 on b.
          auto first = one(pauli(op.a, static_cast<std::uint8_t>(choice >> 2)));
          if (!first) return first;
          return one(pauli(op.b, static_cast<std::uint8_t>(choice & 3)));
        } else if constexpr (std::is_same_v<T, TrajectoryOp::Depolarizing1q>) {
          if (choice == 0) return Unit{};
          return one(pauli(op.qubit, choice));
        } else if constexpr (std::is_same_v<T, TrajectoryOp::Dephasing>) {
          if (choice == 0) return Unit{};
          return one(pauli(op.qubit, 3));
        } else {
          // Damping changes the state for choice 0 too, so it has no early return.
          auto [k0, k1] = damping_kraus(op.qubit, op.gamma);
          auto applied = one(choice == 0 ? k0 : k1);
          if (!applied) return applied;
          // A Kraus operator shrinks the norm by the root of its probability, and this restores
          // it. The divisor is not 0 for a choice that has shots: binomial gives a jump of 0 no
          // shots, and a jump of 1 all of them.
          scale(state, 1.0 / std::sqrt(choice == 0 ? 1.0 - jump : jump));
          return Unit{};
        }
      },
      event.op);
}

// Walks one group of shots from `event` to the end. The largest subgroup keeps this state; the
// others get a copy at once or are parked in `pending`. `depth` counts the states alive along the
// recursion, so with live_limit 1 nothing is copied.
SvStatus Tree::descend(StateVector state, std::size_t event, std::uint64_t shots, std::uint64_t generator,
                       History history, std::size_t depth, std::vector<PendingBranch>& pending, Tally& tally) const {
  while (event < events.size()) {
    const TrajectoryOp& current = events[event];
    if (const auto* g = std::get_if<TrajectoryOp::Gate>(&current.op)) {
      auto applied = apply_gate_event(state, gate_of(gates, *g), tally);
      if (!applied) return applied;
      ++event;
      continue;
    }
    const double jump = jump_probability(state, current);
    const std::array<std::uint64_t, kChoices> taken = split(current, shots, generator, jump);
    std::uint8_t main = 0;
    for (std::uint8_t c = 1; c < kChoices; ++c) {
      // The strict comparison lets the lowest choice win a tie, which fixes the generator that
      // each subgroup continues with.
      if (taken[c] > taken[main]) main = c;
    }
    for (std::uint8_t c = 0; c < kChoices; ++c) {
      if (c == main || taken[c] == 0) continue;
      // Drawn in ascending order of choice and before the live-or-parked decision, so live_limit
      // does not change the random numbers a branch sees.
      const std::uint64_t own = draw(generator);
      History branch = history;
      // Choice 0 is left out of the history; the replay reads an unlisted event as choice 0.
      if (c != 0) branch.emplace_back(event, c);
      if (depth < live_limit) {
        StateVector copy = state;
        auto took = take(copy, current, c, jump);
        if (!took) return took;
        auto walked = descend(std::move(copy), event + 1, taken[c], own, std::move(branch), depth + 1, pending, tally);
        if (!walked) return walked;
      } else {
        pending.push_back(PendingBranch{std::move(branch), event + 1, taken[c], own});
      }
    }
    // Must follow the loop: the copies above need the state and the history as they were before
    // this event.
    auto took = take(state, current, main, jump);
    if (!took) return took;
    if (main != 0) history.emplace_back(event, main);
    shots = taken[main];
    ++event;
  }

  Leaf leaf{std::move(history), shots, {}};
  leaf.values.reserve(observables.size());
  for (const Observable& o : observables) leaf.values.push_back(observable_value(state, o));
  // One draw seeds the sampling, and misread continues with the same generator afterwards.
  std::vector<std::uint64_t> outcomes = state.sample(shots, draw(generator));
  misread(outcomes, n, readout, generator);
  for (std::uint64_t x : outcomes) ++tally.counts[x];
  tally.leaves.push_back(std::move(leaf));
  return Unit{};
}

// Works off parked branches last in, first out, rebuilding each from the zero state. This trades
// repeated gate work for memory.
SvResult<Tally> Tree::run(std::uint64_t shots, std::uint64_t seed) const {
  Tally tally;
  if (shots == 0) return tally;
  std::vector<PendingBranch> pending;
  pending.push_back(PendingBranch{{}, 0, shots, seed + splitmix::kIncrement});
  while (!pending.empty()) {
    PendingBranch branch = std::move(pending.back());
    pending.pop_back();
    auto zero = StateVector::zero(n);
    if (!zero) return zero.error();
    StateVector state = std::move(zero).value();
    // Rebuild the branch's state: the same operations as on its first walk,
    // so the same bits, and no random number drawn.
    std::size_t listed = 0;
    // branch.event is one past the event that split, so the replay includes the split itself: a
    // branch made at event 5 replays events 0 to 5 and resumes at 6.
    for (std::size_t e = 0; e < branch.event; ++e) {
      const TrajectoryOp& current = events[e];
      if (const auto* g = std::get_if<TrajectoryOp::Gate>(&current.op)) {
        auto applied = apply_gate_event(state, gate_of(gates, *g), tally);
        if (!applied) return applied.error();
        continue;
      }
      std::uint8_t choice = 0;
      // Histories list events in ascending order, so a single cursor finds each entry.
      if (listed < branch.history.size() && branch.history[listed].first == e) choice = branch.history[listed++].second;
      auto took = take(state, current, choice, jump_probability(state, current));
      if (!took) return took.error();
    }
    auto walked = descend(std::move(state), branch.event, branch.shots, branch.generator, std::move(branch.history), 1,
                          pending, tally);
    if (!walked) return walked.error();
  }
  return tally;
}

// Leaves the thread count out on purpose of the result: equal shots and qubits give equal trees.
// With fewer than 32 shots each tree gets one.
std::uint64_t tree_count(std::uint64_t shots, std::uint32_t n) {
  if (n >= kOneTreeQubits || shots == 0) return 1;
  return std::min(shots, kMaxTrees);
}

// The first shots % trees trees take one shot more: 100 shots on 32 trees are 4 trees of 4 and 28
// of 3. `trees` must not be 0.
std::uint64_t tree_shots(std::uint64_t shots, std::uint64_t trees, std::uint64_t i) {
  return shots / trees + (i < shots % trees ? 1 : 0);
}

// Tree 0 keeps the caller's seed unchanged.
std::uint64_t tree_seed(std::uint64_t seed, std::uint64_t i) { return seed ^ (i * kTreeSeedStep); }

SvResult<BranchingRun> branching(const std::vector<gates::Gate>& gates, std::uint32_t n,
                                 std::vector<TrajectoryOp> events, ReadoutModel readout,
                                 const std::vector<Observable>& observables, std::uint64_t shots, std::uint64_t seed,
                                 std::size_t live_limit, std::size_t threads) {
  for (const gates::Gate& g : gates) {
    for (std::uint32_t q : g.qubits) {
      if (q >= n) return SvError::bad_gate(0);
    }
  }
  const std::uint64_t trees = tree_count(shots, n);
  const std::uint64_t workers = std::min<std::uint64_t>(std::max<std::size_t>(threads, 1), trees);
  const Tree tree{std::move(events), gates, observables, std::move(readout), std::max<std::size_t>(live_limit, 1), n};
  // Sized once up front, so workers can fill separate slots without a lock and without the vector
  // moving.
  std::vector<std::optional<SvResult<Tally>>> slots(trees);

  if (workers == 1) {
    for (std::uint64_t i = 0; i < trees; ++i) {
      slots[i].emplace(tree.run(tree_shots(shots, trees, i), tree_seed(seed, i)));
      // The merge returns the first error in tree order; later trees could
      // not change that.
      if (!slots[i]->ok()) return slots[i]->error();
    }
  } else {
    std::atomic<std::uint64_t> next{0};
    const auto worker = [&] {
      // fetch_add hands each tree number to one worker, and a worker that finishes early takes the
      // next.
      for (std::uint64_t i = next.fetch_add(1); i < trees; i = next.fetch_add(1)) {
        // Each tree keeps to its own thread: the workers already use the
        // processors, and nested fan-outs would only compete with them.
        const bool before = zuverur_sv::ONE_THREAD;
        zuverur_sv::ONE_THREAD = true;
        SvResult<Tally> result = tree.run(tree_shots(shots, trees, i), tree_seed(seed, i));
        zuverur_sv::ONE_THREAD = before;
        slots[i].emplace(std::move(result));
      }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (std::uint64_t k = 0; k < workers; ++k) {
      try {
        pool.emplace_back(worker);
      } catch (const std::system_error&) {
        internal_fault("the platform refused to start a trajectory thread");
      }
    }
    // Joining orders every slot's write before the reads below.
    for (std::thread& t : pool) t.join();
  }

  std::vector<Tally> tallies;
  tallies.reserve(trees);
  for (auto& slot : slots) {
    if (!slot) internal_fault("every tree ran");
    // Slots are read in tree order, so the error returned is that of the lowest failing tree,
    // whichever worker finished first.
    if (!slot->ok()) return slot->error();
    tallies.push_back(std::move(*slot).value());
  }
  return merge(tallies, observables.size(), shots);
}

// Places noise after each gate: two-qubit depolarizing first, then dephasing and damping for each
// qubit. A two-qubit gate with all of them on yields 1 + 1 + 2 · 2 = 6 events. Gates of any other
// size get one-qubit depolarizing on each of their qubits.
std::vector<TrajectoryOp> builtin_events(const std::vector<gates::Gate>& gates,
                                         const BuiltinNoise& noise) {
  const double p1 = noise.depolarizing_1q, p2 = noise.depolarizing_2q;
  const double gamma = noise.amplitude_damping, pd = noise.dephasing;
  std::vector<TrajectoryOp> events;
  events.reserve(gates.size());
  for (std::size_t i = 0; i < gates.size(); ++i) {
    const std::vector<std::uint32_t>& qubits = gates[i].qubits;
    events.push_back(TrajectoryOp{TrajectoryOp::Gate{i}});
    const bool pair = qubits.size() == 2;
    if (pair && p2 > 0) events.push_back(TrajectoryOp{TrajectoryOp::Depolarizing2q{qubits[0], qubits[1], p2}});
    for (std::uint32_t q : qubits) {
      if (!pair && p1 > 0) events.push_back(TrajectoryOp{TrajectoryOp::Depolarizing1q{q, p1}});
      if (pd > 0) events.push_back(TrajectoryOp{TrajectoryOp::Dephasing{q, pd}});
      if (gamma > 0) events.push_back(TrajectoryOp{TrajectoryOp::AmplitudeDamping{q, gamma}});
    }
  }
  return events;
}

// Readout error is no event; it goes in as the symmetric readout model and is applied to the
// sampled outcomes at the leaves.
SvResult<BranchingRun> branching_trajectories(const std::vector<gates::Gate>& gates, std::uint32_t n,
                                              const BuiltinNoise& noise,
                                              const std::vector<Observable>& observables, std::uint64_t shots,
                                              std::uint64_t seed, std::size_t live_limit, std::size_t threads) {
  return branching(gates, n, builtin_events(gates, noise), ReadoutModel{ReadoutModel::Symmetric{noise.readout}},
                   observables, shots, seed, live_limit, threads);
}

}  // namespace kiv_zuverur::zuverur_noisy
