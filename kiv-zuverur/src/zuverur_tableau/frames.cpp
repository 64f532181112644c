/*
 * Samples noisy Clifford circuits by pushing random Pauli frames through the steps and comparing
 * them with one noiseless tableau run. Both entry points first check the steps and take the
 * reference from the tableau, then run batches that each build a generator, a gauge frame and the
 * stepped frames. Counts XOR the X parts into the reference bits, add readout flips and tally
 * packed keys by sorting; expectations count the lanes whose frame anticommutes with the
 * observable. Within a batch a single generator serves gauge, noise and readout in that order, so
 * changing the order or number of draws changes the results for a given seed.
 */
#include "zuverur_tableau/frames.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "numeric/bit_words.hpp"
#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::zuverur_tableau {
namespace {

using Word = std::uint64_t;
constexpr Word kAll = ~Word{0};
// Stands for "no further hit": a distance this large ends the loop in Skips::each for totals below
// it.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Joins the lambdas into one visitor, so std::visit picks the overload by the step's type and a
// step type without an overload fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// NaN fails both comparisons, so it is rejected as well.
bool is_probability(double p) { return p >= 0.0 && p <= 1.0; }

// Compares against the room left above a, so the test itself cannot wrap.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kNever - a ? kNever : a + b; }

// Geometric skipping for one probability: the logarithm of a miss is taken
// once, and each draw gives the distance to the next hit.
class Skips {
 public:
  // For p ≥ 1 the logarithm is not taken, as 1 − p would be 0 or negative.
  explicit Skips(double p) : certain_(p >= 1.0), per_miss_(certain_ ? 0.0 : repro::ln(1.0 - p)) {}

  std::uint64_t next(splitmix::SplitMix64& gen) const {
    if (certain_) return 1;
    // The word is drawn before the test below, so a probability too small to hit still uses up one
    // draw.
    const Word r = gen.next();
    // A probability so small that 1 − p rounds to 1 (or none at all) never
    // hits; dividing by its logarithm of 0 would instead hit every lane.
    if (!(per_miss_ < 0.0)) return kNever;
    // The top 53 bits give u in (0, 1], never 0, so the logarithm stays finite. For p = 0.5 and u
    // = 0.3 the quotient is about 1.74, its floor 1, and the next hit is 2 positions on.
    const double u = 1.0 - static_cast<double>(r >> 11) * 0x1.0p-53;
    const double k = std::floor(repro::ln(u) / per_miss_);
    // The bound lies just under 2^64 (about 1.845e19), so the cast and the + 1 below stay in
    // range.
    if (k >= 1.8e19) return kNever;
    if (!(k >= 0.0)) return 1;
    return static_cast<std::uint64_t>(k) + 1;
  }

  // Calls hit(position − 1) for every hit among positions 1..total.
  template <class Hit>
  void each(splitmix::SplitMix64& gen, std::uint64_t total, const Hit& hit) const {
    // The callback may draw from the same generator: its draws fall between two distances. For p <
    // 1 the distance that overshoots the total is drawn too. The saturating sum keeps a huge
    // distance from wrapping back into range.
    for (std::uint64_t g = next(gen); g <= total; g = saturating_add(g, next(gen))) hit(g - 1);
  }

 private:
  bool certain_;
  // ln(1 − p): negative when hits are possible by chance, 0 when p ≥ 1 or when 1 − p rounds to 1.
  double per_miss_;
};

// Lane masks of a batch of `shots` shots: the bits of word j that are real
// shots (lanes past the batch's shots are computed and ignored).
Word live_lanes(std::size_t j, std::size_t shots) {
  // With 100 shots, word 0 is full, word 1 keeps its low 36 bits and word 2 is 0. A multiple of 64
  // is settled by the first two tests, so the last line always has a partial word.
  if (64 * (j + 1) <= shots) return kAll;
  if (64 * j >= shots) return 0;
  return (Word{1} << (shots % 64)) - 1;
}

void flip(Word* row, std::uint64_t lane) { row[lane / 64] ^= Word{1} << (lane % 64); }

// Pauli code 1 X, 2 Y, 3 Z on one lane of qubit q.
void apply_pauli(Frames& f, std::uint32_t q, std::uint64_t lane, unsigned code) {
  // Y has both an X and a Z part, so code 2 passes both tests; code 0 passes neither and leaves
  // the lane alone.
  if (code == 1 || code == 2) flip(f.x_row(q), lane);
  if (code == 2 || code == 3) flip(f.z_row(q), lane);
}

// The frames of one batch after every step.
Frames run_steps(std::uint32_t n, std::span<const FrameStep> steps, std::size_t words, splitmix::SplitMix64& gen) {
  // The gauge takes its words from the generator before any noise step does.
  Frames f = Frames::gauge(n, words, gen);
  for (const FrameStep& s : steps) {
    if (const auto* g = std::get_if<FrameStep::Gate>(&s.step)) {
      f.gate(g->gate);
    } else {
      f.channel(s, gen);
    }
  }
  return f;
}

// Distinct outcomes with their counts: `width` words a key, the keys flat
// and in increasing order (word 0 first, each as unsigned).
struct KeyCounts {
  // May be 0 when nothing is measured: `keys` is then empty, and the number of entries must be
  // read from `counts`.
  std::size_t width = 0;
  std::vector<Word> keys;
  std::vector<std::uint64_t> counts;
};

// Tallies `rows` keys of `width` words each, key r weighing weight(r), by
// sorting rather than hashing: no key is allocated on its own.
template <class Weight>
KeyCounts tally_rows(const std::vector<Word>& table, std::size_t rows, std::size_t width, const Weight& weight) {
  std::vector<std::size_t> order(rows);
  for (std::size_t r = 0; r < rows; ++r) order[r] = r;
  const Word* base = table.data();
  auto key = [&](std::size_t r) { return base + r * width; };
  // The sort is not stable, but rows with equal keys are summed, so their order does not matter.
  // With width 0 all rows compare equal and merge into one empty key.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::lexicographical_compare(key(a), key(a) + width, key(b), key(b) + width);
  });
  KeyCounts out;
  out.width = width;
  out.keys.reserve(rows * width);
  out.counts.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const Word* k = key(order[i]);
    // Equal keys are adjacent after sorting, so comparing with the previous row is enough.
    if (i > 0 && std::equal(k, k + width, key(order[i - 1]))) {
      out.counts.back() += weight(order[i]);
      continue;
    }
    out.keys.insert(out.keys.end(), k, k + width);
    out.counts.push_back(weight(order[i]));
  }
  return out;
}

// One batch of counts: the reference bits XOR the frames' X parts on the
// measured qubits, then the readout flips, tallied by packed outcome.
KeyCounts count_batch(const Frames& f, std::span<const std::uint32_t> measured, const std::vector<Word>& reference,
                      double readout, std::size_t shots, splitmix::SplitMix64& gen) {
  const std::size_t m = measured.size();
  // Rounds up: 64 entries need one word, 65 need two, and none need zero.
  const std::size_t key_words = (m + 63) / 64;
  std::vector<Word> table(shots * key_words, 0);
  // 64 measured entries (one key word) by 64 lanes at a time, transposed so
  // that each lane's bits land in its own word.
  Word block[64];
  for (std::size_t kw = 0; kw < key_words; ++kw) {
    for (std::size_t j = 0; j < f.words && 64 * j < shots; ++j) {
      for (std::size_t k = 0; k < 64; ++k) {
        const std::size_t i = kw * 64 + k;
        // Entries past the last measured one are zeroed, so the spare high bits of a key stay 0
        // and equal outcomes compare equal.
        if (i >= m) {
          block[k] = 0;
          continue;
        }
        // One reference bit is widened to 64 lanes, since every shot starts from the same
        // noiseless outcome; a set X part then flips it.
        const Word ref = ((reference[kw] >> k) & 1U) != 0 ? kAll : 0;
        block[k] = f.x_row(measured[i])[j] ^ ref;
      }
      bit_words::transpose64(block);
      // After the transpose, block[b] holds the 64 entries of lane b. Lanes past the batch's shots
      // are dropped here.
      for (std::size_t b = 0; b < 64 && 64 * j + b < shots; ++b) table[(64 * j + b) * key_words + kw] = block[b];
    }
  }
  // Readout flips over the shots' measured bits, shot-major.
  if (readout > 0.0 && m > 0) {
    // Position t counts entry by entry within a shot: with m = 3, t = 7 is entry 1 of shot 2. A
    // qubit listed twice gets an independent flip for each listing.
    Skips(readout).each(gen, static_cast<std::uint64_t>(m) * shots, [&](std::uint64_t t) {
      const std::uint64_t shot = t / m, i = t % m;
      table[shot * key_words + i / 64] ^= Word{1} << (i % 64);
    });
  }
  return tally_rows(table, shots, key_words, [](std::size_t) { return std::uint64_t{1}; });
}

}  // namespace

TableauResult<std::vector<Clifford>> frame_gates(std::uint32_t n, std::span<const FrameStep> steps) {
  std::vector<Clifford> gates;
  auto probability = [](double p) -> std::optional<TableauError> {
    if (is_probability(p)) return std::nullopt;
    return TableauError::not_probability(text::display(p));
  };
  // Stops at the first bad step. Gates are collected as they are, and both samplers pass the list
  // to Tableau::run before building any frame.
  for (const FrameStep& s : steps) {
    const std::optional<TableauError> bad =
        std::visit(Overloaded{
                       [&](const FrameStep::Gate& g) -> std::optional<TableauError> {
                         gates.push_back(g.gate);
                         return std::nullopt;
                       },
                       [&](const FrameStep::Depolarize1& d) -> std::optional<TableauError> {
                         // The qubit is checked before the probability, so a step with both wrong
                         // reports the qubit.
                         if (d.qubit >= n) return TableauError::qubit_out_of_range(d.qubit, n);
                         return probability(d.p);
                       },
                       [&](const FrameStep::PhaseFlip& d) -> std::optional<TableauError> {
                         if (d.qubit >= n) return TableauError::qubit_out_of_range(d.qubit, n);
                         return probability(d.p);
                       },
                       [&](const FrameStep::Depolarize2& d) -> std::optional<TableauError> {
                         if (d.a >= n) return TableauError::qubit_out_of_range(d.a, n);
                         if (d.b >= n) return TableauError::qubit_out_of_range(d.b, n);
                         if (d.a == d.b) return TableauError::qubit_twice(d.a);
                         return probability(d.p);
                       },
                   },
                   s.step);
    if (bad) return *bad;
  }
  return gates;
}

// Takes the logarithm anew on each call; loops over many hits keep one Skips instead.
std::uint64_t gap(splitmix::SplitMix64& gen, double p) { return Skips(p).next(gen); }

Frames Frames::gauge(std::uint32_t n, std::size_t words, splitmix::SplitMix64& gen) {
  Frames f;
  f.words = words;
  f.x.assign(static_cast<std::size_t>(n) * words, 0);
  f.z.resize(f.x.size());
  for (Word& w : f.z) w = gen.next();
  return f;
}

void Frames::gate(const Clifford& g) {
  // The restrict qualifiers promise that the rows do not overlap, so a two-qubit gate must have a
  // ≠ b. Row b is looked up just for two-qubit kinds, leaving g.b unread for the others.
  Word* __restrict xa = x_row(g.a);
  Word* __restrict za = z_row(g.a);
  const std::size_t w = words;
  auto both = [&](auto update) {
    Word* __restrict xb = x_row(g.b);
    Word* __restrict zb = z_row(g.b);
    for (std::size_t j = 0; j < w; ++j) update(xa[j], za[j], xb[j], zb[j]);
  };
  switch (g.kind) {
    case Clifford::Kind::H:
      for (std::size_t j = 0; j < w; ++j) std::swap(xa[j], za[j]);
      break;
    case Clifford::Kind::S:
    case Clifford::Kind::Sdg:
      // S and its inverse turn X into ±Y, so the Z part toggles where X is set; with signs dropped
      // both act alike.
      for (std::size_t j = 0; j < w; ++j) za[j] ^= xa[j];
      break;
    case Clifford::Kind::X:
    case Clifford::Kind::Y:
    case Clifford::Kind::Z:
      // Conjugating by a Pauli changes at most the sign, which frames do not carry.
      break;
    case Clifford::Kind::Sx:
    case Clifford::Kind::Sxdg:
      for (std::size_t j = 0; j < w; ++j) xa[j] ^= za[j];
      break;
    case Clifford::Kind::Cx:
      // X spreads from control to target and Z from target to control.
      both([](Word& x_a, Word& z_a, Word& x_b, Word& z_b) {
        x_b ^= x_a;
        z_a ^= z_b;
      });
      break;
    case Clifford::Kind::Cy:
      both([](Word& x_a, Word& z_a, Word& x_b, Word& z_b) {
        // Must come before x_b changes: with just x_a set, updating x_b first would make this line
        // set z_a wrongly.
        z_a ^= z_b ^ x_b;
        x_b ^= x_a;
        z_b ^= x_a;
      });
      break;
    case Clifford::Kind::Cz:
      both([](Word& x_a, Word& z_a, Word& x_b, Word& z_b) {
        z_a ^= x_b;
        z_b ^= x_a;
      });
      break;
    case Clifford::Kind::Swap:
      both([](Word& x_a, Word& z_a, Word& x_b, Word& z_b) {
        std::swap(x_a, x_b);
        std::swap(z_a, z_b);
      });
      break;
    case Clifford::Kind::T:
    case Clifford::Kind::Tdg:
      // T does not map every Pauli to a Pauli, so a frame cannot be carried through it.
      internal_fault("a T gate reached the Pauli frames");
  }
}

void Frames::channel(const FrameStep& step, splitmix::SplitMix64& gen) {
  // Covers all lanes, even those past a short last batch, so the draws made do not depend on how
  // many shots the batch holds.
  const std::uint64_t lanes = 64 * static_cast<std::uint64_t>(words);
  // Visits every hit lane, skipping the misses geometrically.
  auto hits = [&](double p, auto apply) {
    // A zero probability makes no draw at all; going through Skips would use one.
    if (p > 0.0) Skips(p).each(gen, lanes, apply);
  };
  std::visit(
      Overloaded{
          [](const FrameStep::Gate&) {},
          [&](const FrameStep::Depolarize1& d) {
            hits(d.p, [&](std::uint64_t lane) {
              apply_pauli(*this, d.qubit, lane, static_cast<unsigned>(gen.next() % 3) + 1);
            });
          },
          [&](const FrameStep::PhaseFlip& d) { hits(d.p, [&](std::uint64_t lane) { flip(z_row(d.qubit), lane); }); },
          [&](const FrameStep::Depolarize2& d) {
            hits(d.p, [&](std::uint64_t lane) {
              // Values 1 to 15 leave out the identity pair, and the two bit pairs are Pauli codes:
              // o = 6 is binary 01 10, so X on a and Y on b.
              const auto o = static_cast<unsigned>(gen.next() % 15) + 1;
              apply_pauli(*this, d.a, lane, o >> 2);
              apply_pauli(*this, d.b, lane, o & 3U);
            });
          },
      },
      step.step);
}

BatchPlan::BatchPlan(std::uint64_t shots) {
  // Rounds up without adding to `shots`, which could overflow. 100 shots give 2 words and one
  // batch; 10000 would need 157 words, are capped at 128, and make two batches of 8192 and 1808.
  // Zero shots give one word and no batches.
  words = shots == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(shots / 64 + (shots % 64 != 0), 128));
  size = 64 * static_cast<std::uint64_t>(words);
  count = shots / size + (shots % size != 0);
}

std::size_t BatchPlan::shots_of(std::uint64_t i, std::uint64_t shots) const {
  // Needs i < count, otherwise the unsigned subtraction wraps.
  return static_cast<std::size_t>(std::min(size, shots - size * i));
}

splitmix::SplitMix64 batch_generator(std::uint64_t seed, std::uint64_t batch) {
  // Depends on nothing but the seed and the batch index, so any worker can run any batch. The
  // product wraps modulo 2^64.
  return splitmix::SplitMix64(((batch * 0xd1b54a32d192ed03ULL) ^ seed ^ 0xf4a3e5a50001ULL) + splitmix::kIncrement);
}

TableauResult<Unit> frame_counts_each(std::uint32_t n, std::span<const FrameStep> steps,
                                      std::span<const std::uint32_t> measured, double readout, std::uint64_t shots,
                                      std::uint64_t seed, std::size_t threads, const KeySink& sink) {
  // All checks come before the early return for zero shots, so a bad input is reported even when
  // nothing is sampled.
  auto gates = frame_gates(n, steps);
  if (!gates) return gates.error();
  if (!is_probability(readout)) return TableauError::not_probability(text::display(readout));
  auto tableau = Tableau::run(n, *gates);
  if (!tableau) return tableau.error();
  for (const std::uint32_t q : measured) {
    if (q >= n) return TableauError::qubit_out_of_range(q, n);
  }
  if (shots == 0) return Unit{};
  const std::vector<Word> reference = tableau->support().sampler(measured).shift;
  tableau = Tableau{};  // only the reference is needed from here on
  const BatchPlan plan(shots);
  frame_batches_each(
      shots, threads,
      [&](std::uint64_t i, std::size_t batch_shots) {
        splitmix::SplitMix64 gen = batch_generator(seed, i);
        // Every batch uses the full plan.words; a short last batch is trimmed when it is tallied.
        const Frames f = run_steps(n, steps, plan.words, gen);
        return count_batch(f, measured, reference, readout, batch_shots, gen);
      },
      [&](std::uint64_t, const KeyCounts& b) { sink(KeyBlock{b.keys, b.width, b.counts.size(), b.counts}); });
  return Unit{};
}

TableauResult<std::vector<OutcomeCount>> frame_counts(std::uint32_t n, std::span<const FrameStep> steps,
                                                      std::span<const std::uint32_t> measured, double readout,
                                                      std::uint64_t shots, std::uint64_t seed, std::size_t threads) {
  // The batches' tallies joined and tallied once more: sorting makes the
  // order they arrived in irrelevant.
  const std::size_t width = (measured.size() + 63) / 64;
  KeyCounts joined;
  auto ran = frame_counts_each(n, steps, measured, readout, shots, seed, threads, [&](const KeyBlock& b) {
    joined.keys.insert(joined.keys.end(), b.keys.begin(), b.keys.end());
    joined.counts.insert(joined.counts.end(), b.counts.begin(), b.counts.end());
  });
  if (!ran) return ran.error();
  // Weighs each row by its batch's count: a key seen 3 times in one batch and 5 in another ends
  // with 8.
  const KeyCounts merged =
      tally_rows(joined.keys, joined.counts.size(), width, [&](std::size_t r) { return joined.counts[r]; });
  // Frees the unmerged rows before the output is built.
  joined = KeyCounts{};
  std::vector<OutcomeCount> out;
  out.reserve(merged.counts.size());
  for (std::size_t i = 0; i < merged.counts.size(); ++i) {
    const auto first = merged.keys.begin() + static_cast<std::ptrdiff_t>(i * width);
    out.emplace_back(std::vector<Word>(first, first + static_cast<std::ptrdiff_t>(width)), merged.counts[i]);
  }
  // Already in key order, so a stable sort by count gives ties by key.
  std::stable_sort(out.begin(), out.end(),
                   [](const OutcomeCount& a, const OutcomeCount& b) { return a.second > b.second; });
  return out;
}

TableauResult<std::vector<std::pair<double, double>>> frame_expectations(
    std::uint32_t n, std::span<const FrameStep> steps, std::span<const std::vector<PauliPair>> observables,
    std::uint64_t shots, std::uint64_t seed, std::size_t threads) {
  auto gates = frame_gates(n, steps);
  if (!gates) return gates.error();
  auto tableau = Tableau::run(n, *gates);
  if (!tableau) return tableau.error();
  std::vector<std::int8_t> reference;
  reference.reserve(observables.size());
  for (const auto& o : observables) {
    auto e = tableau->expectation(o);
    if (!e) return e.error();
    reference.push_back(*e);
  }
  tableau = Tableau{};
  // Zero shots still run one, so the mean below never divides by zero.
  const std::uint64_t total = std::max<std::uint64_t>(shots, 1);
  const BatchPlan plan(total);
  const std::vector<std::vector<std::uint64_t>> batches =
      frame_batches(total, threads, [&](std::uint64_t i, std::size_t batch_shots) {
        splitmix::SplitMix64 gen = batch_generator(seed, i);
        const Frames f = run_steps(n, steps, plan.words, gen);
        std::vector<std::uint64_t> flips(observables.size(), 0);
        for (std::size_t k = 0; k < observables.size(); ++k) {
          // A zero reference gives 0 whatever the frames do, and an empty observable can never
          // flip; both keep a count of 0.
          if (reference[k] == 0 || observables[k].empty()) continue;
          for (std::size_t j = 0; j < f.words; ++j) {
            const Word live = live_lanes(j, batch_shots);
            // Live lanes fill from the low words up, so every later word is empty too.
            if (live == 0) break;
            // A bit ends up set where the frame anticommutes with the whole observable. X meets
            // the Z part, Z the X part, and Y either one but not both. The XOR takes the parity
            // over qubits: a Z on each qubit of an XX observable cancels out and leaves the sign
            // unchanged.
            Word anti = 0;
            for (const auto& [q, raw] : observables[k]) {
              const char letter = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 'a' + 'A') : raw;
              if (letter == 'X') anti ^= f.z_row(q)[j];
              if (letter == 'Y') anti ^= f.x_row(q)[j] ^ f.z_row(q)[j];
              if (letter == 'Z') anti ^= f.x_row(q)[j];
            }
            flips[k] += static_cast<std::uint64_t>(std::popcount(anti & live));
          }
        }
        return flips;
      });
  std::vector<std::pair<double, double>> out;
  out.reserve(observables.size());
  for (std::size_t k = 0; k < observables.size(); ++k) {
    if (reference[k] == 0) {
      out.emplace_back(0.0, 0.0);
      continue;
    }
    std::uint64_t flips = 0;
    // Integer sums, so the total is the same however the batches were scheduled.
    for (const auto& b : batches) flips += b[k];
    const double s = static_cast<double>(total);
    // Each flipped shot counts −1 instead of +1: 10 flips in 100 shots give a mean of 0.8, a
    // variance of 0.36·100/99 ≈ 0.364 and a standard error of about 0.060.
    const double mean = 1.0 - 2.0 * static_cast<double>(flips) / s;
    // With fewer than two shots s − 1 would be 0, so the error is reported as 0.
    const double variance = shots >= 2 ? (1.0 - mean * mean) * s / (s - 1.0) : 0.0;
    out.emplace_back(mean * static_cast<double>(reference[k]), std::sqrt(variance / s));
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_tableau
