// Pauli-frame sampling of noisy Clifford circuits against one noiseless
// tableau run: every shot carries only the Pauli operator by which it differs
// from the reference, 64 shots to a word, in batches of at most 8192 shots
// spread over scoped threads. Each batch seeds its own generator from the
// job's seed and its index, so results do not depend on the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::zuverur_tableau {

// One step of a noisy circuit, in circuit order: a gate or a noise channel.
struct FrameStep {
  struct Gate {
    Clifford gate;
    bool operator==(const Gate&) const = default;
  };
  // X, Y or Z, each with probability p/3.
  struct Depolarize1 {
    std::uint32_t qubit = 0;
    double p = 0.0;
    bool operator==(const Depolarize1&) const = default;
  };
  // One of the 15 non-identity Pauli pairs, each with probability p/15.
  struct Depolarize2 {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double p = 0.0;
    bool operator==(const Depolarize2&) const = default;
  };
  // Z with probability p.
  struct PhaseFlip {
    std::uint32_t qubit = 0;
    double p = 0.0;
    bool operator==(const PhaseFlip&) const = default;
  };

  std::variant<Gate, Depolarize1, Depolarize2, PhaseFlip> step;

  FrameStep(Gate s) : step(s) {}
  FrameStep(Depolarize1 s) : step(s) {}
  FrameStep(Depolarize2 s) : step(s) {}
  FrameStep(PhaseFlip s) : step(s) {}
  bool operator==(const FrameStep&) const = default;
};

// The gates of the steps in order, after checking every noise step's qubits
// and probability against n qubits; the first bad step is the error.
TableauResult<std::vector<Clifford>> frame_gates(std::uint32_t n, std::span<const FrameStep> steps);

// The distance from one hit to the next for independent events of
// probability p (1 means the very next one); p ≥ 1 draws nothing.
std::uint64_t gap(splitmix::SplitMix64& gen, double p);

// One batch of frames, bit-sliced: qubit q owns words q·words … (q+1)·words−1
// of `x` and of `z`; bit b of word j of a qubit is lane 64·j + b.
struct Frames {
  std::vector<std::uint64_t> x;
  std::vector<std::uint64_t> z;
  std::size_t words = 0;

  // No X part and a random Z part on every lane: Z errors on |0…0⟩ change
  // nothing, and pushed through the circuit they randomise each shot over
  // the measurement's support. Draws n·words words in storage order.
  static Frames gauge(std::uint32_t n, std::size_t words, splitmix::SplitMix64& gen);

  // Conjugates every lane by the gate (signs are not tracked).
  void gate(const Clifford& g);
  // Applies a noise step to every lane it hits; a gate step does nothing.
  void channel(const FrameStep& step, splitmix::SplitMix64& gen);

  std::uint64_t* x_row(std::size_t q) { return x.data() + q * words; }
  std::uint64_t* z_row(std::size_t q) { return z.data() + q * words; }
  const std::uint64_t* x_row(std::size_t q) const { return x.data() + q * words; }
  const std::uint64_t* z_row(std::size_t q) const { return z.data() + q * words; }
};

// How a run of `shots` shots is cut into batches.
struct BatchPlan {
  std::size_t words = 1;    // frame words per qubit in every batch
  std::uint64_t count = 0;  // number of batches
  std::uint64_t size = 64;  // shots of a full batch: 64·words

  explicit BatchPlan(std::uint64_t shots);
  // The shots of batch i; the last batch may hold fewer.
  std::size_t shots_of(std::uint64_t i, std::uint64_t shots) const;
};

// The generator batch i of a run seeded with `seed` starts from.
splitmix::SplitMix64 batch_generator(std::uint64_t seed, std::uint64_t batch);

// Runs `run(batch index, batch shots)` for every batch of `shots` shots and
// hands each result to `take(batch index, result)` as soon as its batch has
// run, one call at a time: in batch order with threads 0 or 1 (or one batch),
// where everything runs on the calling thread; otherwise in the order up to
// `threads` scoped workers, taking batch indices from a shared counter,
// finish them.
template <class Run, class Take>
void frame_batches_each(std::uint64_t shots, std::size_t threads, const Run& run, const Take& take) {
  const BatchPlan plan(shots);
  const std::uint64_t workers = std::min<std::uint64_t>(threads, std::max<std::uint64_t>(plan.count, 1));
  if (threads == 0 || workers == 1) {
    for (std::uint64_t i = 0; i < plan.count; ++i) take(i, run(i, plan.shots_of(i, shots)));
    return;
  }
  std::mutex handing;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  for (std::uint64_t t = 0; t < workers; ++t) {
    pool.emplace_back([&] {
      for (std::uint64_t i = next.fetch_add(1); i < plan.count; i = next.fetch_add(1)) {
        auto r = run(i, plan.shots_of(i, shots));
        const std::lock_guard held(handing);
        take(i, std::move(r));
      }
    });
  }
}

// The results of every batch (as `frame_batches_each` runs them) in batch
// order.
template <class Run>
auto frame_batches(std::uint64_t shots, std::size_t threads, const Run& run)
    -> std::vector<decltype(run(std::uint64_t{}, std::size_t{}))> {
  using R = decltype(run(std::uint64_t{}, std::size_t{}));
  std::vector<std::optional<R>> slots(BatchPlan(shots).count);
  frame_batches_each(shots, threads, run, [&](std::uint64_t i, R r) { slots[i] = std::move(r); });
  std::vector<R> out;
  out.reserve(slots.size());
  for (std::optional<R>& s : slots) {
    if (!s) internal_fault("every batch ran");
    out.push_back(std::move(*s));
  }
  return out;
}

// The outcome counts of `shots` noisy shots of the Z-basis measurement of
// the listed qubits (a qubit may be listed more than once), each measured bit
// reported flipped with probability `readout`. Bit i of a key (word i/64) is
// the i-th listed qubit's outcome. Sorted by count, larger first, then by key.
TableauResult<std::vector<OutcomeCount>> frame_counts(std::uint32_t n, std::span<const FrameStep> steps,
                                                      std::span<const std::uint32_t> measured, double readout,
                                                      std::uint64_t shots, std::uint64_t seed, std::size_t threads);

// The same shots handed to `sink` a batch at a time as the batches end, each
// batch's distinct keys with their counts, never every batch at once. The
// checks and their errors are those of `frame_counts`, all before any batch.
TableauResult<Unit> frame_counts_each(std::uint32_t n, std::span<const FrameStep> steps,
                                      std::span<const std::uint32_t> measured, double readout, std::uint64_t shots,
                                      std::uint64_t seed, std::size_t threads, const KeySink& sink);

// One (value, standard error) per observable, in order: the noiseless value
// times the mean sign the frames give it over max(shots, 1) shots.
TableauResult<std::vector<std::pair<double, double>>> frame_expectations(
    std::uint32_t n, std::span<const FrameStep> steps, std::span<const std::vector<PauliPair>> observables,
    std::uint64_t shots, std::uint64_t seed, std::size_t threads);

}  // namespace kiv_zuverur::zuverur_tableau
