/*
 * Amplitudes of Clifford+T circuits are built by replacing each T gate with a weighted choice
 * between two Clifford gates. `amplitudes` and `sampled` pick the branches, a branch carries one
 * phased tableau and a phase in sixteenths to the end of the gate list, and `leaf` turns it into
 * integer counts per target. `spread` runs this as tasks in which each worker fills its own
 * `Sums`, and the workers' sums meet only after all have stopped. The weight per T gate is left
 * out on the way and multiplied in once, as the scale handed to `evaluated`.
 */
#include "zuverur_stabrank.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_stabrank {

using zuverur_tableau::Clifford;
using zuverur_tableau::PhasedTableau;
using zuverur_tableau::Rows;
using zuverur_tableau::TableauError;
using zuverur_tableau::TableauResult;
using K = Clifford::Kind;
using Word = std::uint64_t;

namespace {

// T = c8·(e^(iπ/8)·I + e^(−iπ/8)·S), and T† likewise with S†.
constexpr double kC8 = 0.541196100146197;
// 1/cos(π/8) = 2·c8: the weight of one drawn branch per T gate.
constexpr double kDrawWeight = 1.082392200292394;
// sec²(π/8), as the decimal the bound is stated with.
constexpr double kExtent = 1.17157287525381;
// Spreads sample indices over the generator's states.
constexpr std::uint64_t kSampleStride = 0xd1b54a32d192ed03ULL;
// Batch size only, with no effect on the result: each draw is seeded by its own index and the
// counts are integers.
constexpr std::uint64_t kSamplesPerTask = 64;

bool is_t(const Clifford& g) { return g.kind == K::T || g.kind == K::Tdg; }

// The sixteenths a T (or T†) gate adds to a branch that takes the identity,
// and to one that takes S (or S†).
unsigned identity_turn(const Clifford& g) { return g.kind == K::T ? 1U : 15U; }
// 15 is −1 modulo 16, which keeps the phase unsigned; callers mask with 15 after each addition.
unsigned s_turn(const Clifford& g) { return g.kind == K::T ? 15U : 1U; }
Clifford s_of(const Clifford& g) { return Clifford{g.kind == K::T ? K::S : K::Sdg, g.a, 0}; }

double power_of(double base, std::uint32_t t) {
  double r = 1.0;
  for (std::uint32_t i = 0; i < t; ++i) r *= base;
  return r;
}

// Each total evaluated once, in target order.
Amplitudes evaluated(const Sums& sums, double scale) {
  Amplitudes out;
  out.reserve(sums.size());
  for (const ExactSum& sum : sums) out.push_back(sum.value(scale));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- errors

std::string StabrankError::message() const {
  if (const auto* term = std::get_if<Term>(&error)) return term->text + ": not a Pauli string of this circuit";
  return std::get<TableauError>(error).message();
}

// ---------------------------------------------------------------- circuit

std::uint32_t CliffordT::t_count() const {
  // This count is the exponent of the weight in both modes, so it has to use the same `is_t` test
  // that decides where a branch splits.
  return static_cast<std::uint32_t>(std::count_if(gates.begin(), gates.end(), is_t));
}

// The result holds twice the T gates of this circuit, so exact evaluation squares the number of
// branches: 3 T gates give 6, and 8 branches become 64.
Result<CliffordT, StabrankError> CliffordT::sandwich(std::span<const zuverur_tableau::PauliPair> observable) const {
  CliffordT out;
  out.qubits = qubits;
  out.phase = 0;
  out.gates = gates;
  out.gates.reserve(2 * gates.size() + observable.size());
  std::vector<bool> named(qubits, false);
  auto term = [](char letter, std::uint32_t q) {
    return StabrankError{StabrankError::Term{std::string(1, letter) + std::to_string(q)}};
  };
  for (const auto& [q, written] : observable) {
    // The range test comes first because `named[q]` is not bounds-checked. These errors show the
    // letter as written, while the one in the switch shows it upper-cased.
    if (q >= qubits || named[q]) return term(written, q);
    named[q] = true;
    const char letter = written >= 'a' && written <= 'z' ? static_cast<char>(written - 'a' + 'A') : written;
    switch (letter) {
      // Adds no gate, yet the qubit is already marked, so naming it again is still an error.
      case 'I': break;
      case 'X': out.gates.push_back(Clifford{K::X, q, 0}); break;
      case 'Y': out.gates.push_back(Clifford{K::Y, q, 0}); break;
      case 'Z': out.gates.push_back(Clifford{K::Z, q, 0}); break;
      default: return term(letter, q);
    }
  }
  // The inverse of a product is the product of the inverses in reverse order: H, T gives T†, H.
  // The loop reads this circuit's own list, so appending to `out.gates` cannot invalidate its
  // iterators.
  for (auto it = gates.rbegin(); it != gates.rend(); ++it) {
    Clifford g = *it;
    switch (g.kind) {
      case K::S: g.kind = K::Sdg; break;
      case K::Sdg: g.kind = K::S; break;
      case K::Sx: g.kind = K::Sxdg; break;
      case K::Sxdg: g.kind = K::Sx; break;
      case K::T: g.kind = K::Tdg; break;
      case K::Tdg: g.kind = K::T; break;
      default: break;  // every other kind is its own inverse
    }
    out.gates.push_back(g);
  }
  return out;
}

// ---------------------------------------------------------------- sums

void ExactSum::add_term(std::size_t power, unsigned sixteenths) {
  if (records.size() <= power) records.resize(power + 1, std::array<std::int64_t, 8>{});
  // Opposite phases share a slot and cancel as integers: 13 sixteenths lowers slot 5, undoing an
  // earlier term of 5.
  const unsigned slot = sixteenths & 15U;
  if (slot < 8) {
    ++records[power][slot];
  } else {
    --records[power][slot - 8];
  }
}

// Integer addition gives the same counts in whatever order sums are merged, which is what makes
// the result independent of the thread count. The resize must come first, as the loop writes up to
// the other sum's last record.
void ExactSum::add(const ExactSum& other) {
  if (records.size() < other.records.size()) records.resize(other.records.size(), std::array<std::int64_t, 8>{});
  for (std::size_t r = 0; r < other.records.size(); ++r) {
    for (std::size_t k = 0; k < 8; ++k) records[r][k] += other.records[r][k];
  }
}

std::pair<double, double> ExactSum::value(double scale) const {
  constexpr double C1 = 0.9238795325112867;  // cos π/8
  constexpr double C2 = 0.7071067811865476;  // cos π/4
  constexpr double C3 = 0.3826834323650898;  // cos 3π/8
  double total_re = 0.0, total_im = 0.0;
  // Each weight is the one two records before it, halved: exact powers of
  // two times 1 or 1/√2.
  double even = 1.0, odd = C2;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (r >= 2) {
      if (r % 2 == 0) {
        even *= 0.5;
      } else {
        odd *= 0.5;
      }
    }
    // Record 4 gets 0.25 and record 5 gets 0.25/√2.
    const double w = r % 2 == 0 ? even : odd;
    double c[8];
    for (std::size_t k = 0; k < 8; ++k) c[k] = static_cast<double>(records[r][k]);
    // The real part weights slot k by cos(kπ/8): 1, C1, C2, C3, 0, −C3, −C2, −C1. The additions
    // run in a fixed order, so equal counts give bit-identical doubles.
    double re = c[0];
    re = re + C1 * c[1];
    re = re + C2 * c[2];
    re = re + C3 * c[3];
    re = re + 0.0 * c[4];
    re = re - C3 * c[5];
    re = re - C2 * c[6];
    re = re - C1 * c[7];
    // The imaginary part weights slot k by sin(kπ/8): 0, C3, C2, C1, 1, C1, C2, C3.
    double im = 0.0 * c[0];
    im = im + C3 * c[1];
    im = im + C2 * c[2];
    im = im + C1 * c[3];
    im = im + c[4];
    im = im + C1 * c[5];
    im = im + C2 * c[6];
    im = im + C3 * c[7];
    total_re = total_re + w * re;
    total_im = total_im + w * im;
  }
  return {total_re * scale, total_im * scale};
}

// Qubit 70 becomes bit 6 of word 1. The entry count is stored beside the words because 65 and 70
// entries both fill two words, and `leaf` must tell them apart.
Targets Targets::pack(std::span<const std::vector<bool>> targets) {
  Targets out;
  out.words.reserve(targets.size());
  out.lengths.reserve(targets.size());
  for (const std::vector<bool>& bits : targets) {
    std::vector<Word> words((bits.size() + 63) / 64, 0);
    for (std::size_t q = 0; q < bits.size(); ++q) {
      if (bits[q]) words[q / 64] |= Word{1} << (q % 64);
    }
    out.words.push_back(std::move(words));
    out.lengths.push_back(bits.size());
  }
  return out;
}

// ---------------------------------------------------------------- workers

TableauResult<Sums> spread(std::uint64_t tasks, std::size_t outputs, std::size_t threads,
                           const std::function<TableauResult<Unit>(std::uint64_t, Sums&)>& task) {
  const std::uint64_t w = std::min<std::uint64_t>(threads, std::max<std::uint64_t>(tasks, 1));
  struct Worker {
    Sums sums;
    std::optional<TableauError> error;
    bool faulted = false;
  };
  // There is always at least one worker, even for zero threads or zero tasks; 3 tasks on 8 threads
  // use 3.
  std::vector<Worker> workers(threads == 0 || w <= 1 ? 1 : static_cast<std::size_t>(w));
  std::atomic<std::uint64_t> next{0};
  auto body = [&](Worker& me) {
    // An exception leaving a `std::jthread` function would call `std::terminate`, so it is caught
    // here and kept as a flag.
    try {
      // Runs before the first index is taken, so a worker that gets no task still has `outputs`
      // sums for the merge to read.
      me.sums.assign(outputs, ExactSum{});
      // `fetch_add` gives each index to exactly one worker. An error ends only the worker that met
      // it; the others go on until the indices run out.
      for (std::uint64_t i = next.fetch_add(1); i < tasks; i = next.fetch_add(1)) {
        auto done = task(i, me.sums);
        if (!done) {
          me.error = done.error();
          return;
        }
      }
    } catch (...) {
      // Reported once every worker has stopped, below.
      me.faulted = true;
    }
  };
  if (workers.size() == 1) {
    body(workers.front());
  } else {
    // The pool's destructor joins every thread at the end of this block, so the loops below read
    // the workers without locking.
    std::vector<std::jthread> pool;
    pool.reserve(workers.size());
    for (Worker& worker : workers) pool.emplace_back([&body, &worker] { body(worker); });
  }
  // Checked before the merge, because a worker that threw may hold fewer sums than `outputs`.
  for (const Worker& worker : workers) {
    if (worker.faulted) internal_fault("a branch walk does not panic");
  }
  for (const Worker& worker : workers) {
    if (worker.error) return *worker.error;
  }
  Sums totals(outputs);
  for (const Worker& worker : workers) {
    for (std::size_t k = 0; k < outputs; ++k) totals[k].add(worker.sums[k]);
  }
  return totals;
}

// ---------------------------------------------------------------- branches

TableauResult<Unit> leaf(const PhasedTableau& state, unsigned phase, const Targets& targets, Sums& sums) {
  const std::size_t n = state.tableau.qubits;
  for (std::size_t length : targets.lengths) {
    if (length != n) {
      // Clamped so that the narrowing cast cannot wrap a huge length into a small, misleading
      // number.
      const auto qubit = static_cast<std::uint32_t>(std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max()));
      return TableauError::qubit_out_of_range(qubit, static_cast<std::uint32_t>(n));
    }
  }
  if (sums.size() < targets.size()) internal_fault("fewer sums than targets at a branch's leaf");
  const zuverur_tableau::StabilizerSpan span(state.tableau);
  const std::size_t words = (n + 63) / 64;
  // Row 0: the stabilizer that maps the reference to the target.
  Rows scratch(2, n);
  std::vector<Word> d(words);
  const std::vector<Word>& reference = state.reference;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const std::vector<Word>& y = targets.words[k];
    // `d` marks the qubits where target and reference differ, which is the X part a stabilizer
    // needs to carry one to the other. If no product has it, the amplitude is zero and nothing is
    // added.
    for (std::size_t w = 0; w < words; ++w) d[w] = y[w] ^ reference[w];
    if (!span.product_with_x(d.data(), scratch)) continue;  // outside this branch's support
    const Word* x = scratch.x_row(0);
    const Word* z = scratch.z_row(0);
    unsigned z_ref = 0, y_count = 0;
    for (std::size_t w = 0; w < words; ++w) {
      // Each Z on a reference bit of 1 contributes a factor −1, and each Y, stored as X and Z
      // together, a factor i.
      z_ref += static_cast<unsigned>(std::popcount(z[w] & reference[w]));
      y_count += static_cast<unsigned>(std::popcount(x[w] & z[w]));
    }
    const unsigned sign = (scratch.signs[0] ^ z_ref) & 1U;
    // `p8` counts eighths of a turn: 4 for a minus sign, 2 per Y. With sign 1, `state.phase` 3 and
    // one Y it is 9 & 7 = 1; a branch phase of 15 then gives (2 + 15) & 15 = 1 sixteenth.
    const unsigned p8 = (4 * sign + state.phase + 2 * y_count) & 7U;
    sums[k].add_term(static_cast<std::size_t>(state.halvings), (2 * p8 + phase) & 15U);
  }
  return Unit{};
}

// The state is taken by value, so each call owns its tableau and may change it in place. A call
// hands the identity choice to a recursive call and continues as the S choice itself; two T gates
// reach their leaves in the order II, IS, SI, SS. Recursion is thus no deeper than the number of T
// gates left.
TableauResult<Unit> walk(PhasedTableau state, std::size_t position, unsigned phase, const CliffordT& circuit,
                         const Targets& targets, Sums& sums) {
  const std::vector<Clifford>& gates = circuit.gates;
  for (std::size_t i = position; i < gates.size(); ++i) {
    const Clifford& g = gates[i];
    if (!is_t(g)) {
      auto applied = state.apply(g);
      if (!applied) return applied.error();
      continue;
    }
    // Has to precede the S gate and the phase change below, since the identity branch needs both
    // as they were before this gate.
    auto identity = walk(state, i + 1, (phase + identity_turn(g)) & 15U, circuit, targets, sums);
    if (!identity) return identity.error();
    auto applied = state.apply(s_of(g));
    if (!applied) return applied.error();
    phase = (phase + s_turn(g)) & 15U;
  }
  return leaf(state, phase, targets, sums);
}

TableauResult<Amplitudes> amplitudes(const CliffordT& circuit, std::span<const std::vector<bool>> targets,
                                     std::size_t threads) {
  const std::uint32_t t = circuit.t_count();
  const Targets packed = Targets::pack(targets);
  // Enough start entries that every thread finds at least eight: each
  // level of expansion doubles them.
  std::size_t depth = 0;
  if (threads > 1) {
    // With 8 threads, bit_width(7) − 1 = 2, so 6 levels give 64 entries, eight per thread.
    // `threads` is above 1 here, so the subtraction cannot underflow. A circuit with fewer T gates
    // caps the depth.
    const auto log2 = static_cast<std::size_t>(std::bit_width(threads - 1)) - 1;
    depth = std::min<std::size_t>(t, log2 + 4);
  }
  struct Entry {
    PhasedTableau state;
    std::size_t position = 0;
    unsigned phase = 0;
  };
  auto start = PhasedTableau::create(circuit.qubits);
  if (!start) return start.error();
  std::vector<Entry> entries;
  entries.push_back(Entry{std::move(start).value(), 0, circuit.phase & 15U});
  const std::vector<Clifford>& gates = circuit.gates;
  for (std::size_t level = 0; level < depth; ++level) {
    std::vector<Entry> next;
    next.reserve(2 * entries.size());
    bool split = false;
    for (Entry& e : entries) {
      // Clifford gates ahead of the next T gate are applied before the split, once for both
      // halves.
      while (e.position < gates.size() && !is_t(gates[e.position])) {
        auto applied = e.state.apply(gates[e.position]);
        if (!applied) return applied.error();
        ++e.position;
      }
      if (e.position == gates.size()) {
        next.push_back(std::move(e));
        continue;
      }
      split = true;
      const Clifford& g = gates[e.position];
      // Copies the state before S changes it in place; the second entry can then take it by move.
      next.push_back(Entry{e.state, e.position + 1, (e.phase + identity_turn(g)) & 15U});
      auto applied = e.state.apply(s_of(g));
      if (!applied) return applied.error();
      next.push_back(Entry{std::move(e.state), e.position + 1, (e.phase + s_turn(g)) & 15U});
    }
    entries = std::move(next);
    if (!split) break;
  }
  // The tasks refer to `entries` and `packed` on this stack frame, which is sound because `spread`
  // joins its threads before returning.
  auto totals = spread(entries.size(), packed.size(), threads, [&](std::uint64_t i, Sums& sums) {
    const Entry& e = entries[i];
    return walk(e.state, e.position, e.phase, circuit, packed, sums);
  });
  if (!totals) return totals.error();
  // Every branch picks up one factor c8 per T gate whichever choice it made, so a single power
  // scales the whole sum.
  return evaluated(totals.value(), power_of(kC8, t));
}

double extent_power(std::uint32_t t) { return power_of(kExtent, t); }

TableauResult<Estimate> sampled(const CliffordT& circuit, std::span<const std::vector<bool>> targets,
                                std::size_t threads, std::uint64_t terms, double delta, std::uint64_t seed) {
  const std::uint32_t t = circuit.t_count();
  const Targets packed = Targets::pack(targets);
  auto start = PhasedTableau::create(circuit.qubits);
  if (!start) return start.error();
  const PhasedTableau& fresh = start.value();
  const std::vector<Clifford>& gates = circuit.gates;
  // Follows one random branch, choosing identity or S with equal chance at each T gate. As 2^t
  // branches of weight c8^t are equally likely, scaling a draw by (2·c8)^t makes its mean the
  // exact amplitude.
  auto draw = [&](std::uint64_t j, Sums& sums) -> TableauResult<Unit> {
    PhasedTableau state = fresh;
    unsigned phase = circuit.phase & 15U;
    // Depends on the seed and `j` alone, not on the worker or batch, so any thread count repeats
    // the same draws.
    splitmix::SplitMix64 gen(seed ^ (j * kSampleStride));
    Word bits = 0;
    unsigned left = 0;
    for (const Clifford& g : gates) {
      if (!is_t(g)) {
        auto applied = state.apply(g);
        if (!applied) return applied.error();
        continue;
      }
      // One generator output serves 64 T gates, lowest bit first; Clifford gates use up no bits.
      if (left == 0) {
        bits = gen.next();
        left = 64;
      }
      const bool take_s = (bits & 1U) != 0;
      bits >>= 1;
      --left;
      if (take_s) {
        auto applied = state.apply(s_of(g));
        if (!applied) return applied.error();
        phase = (phase + s_turn(g)) & 15U;
      } else {
        phase = (phase + identity_turn(g)) & 15U;
      }
    }
    return leaf(state, phase, packed, sums);
  };
  // Division rounded up: 100 terms make two tasks, draws 0 to 63 and 64 to 99.
  const std::uint64_t tasks = terms / kSamplesPerTask + (terms % kSamplesPerTask != 0 ? 1 : 0);
  auto totals = spread(tasks, packed.size(), threads, [&](std::uint64_t i, Sums& sums) -> TableauResult<Unit> {
    const std::uint64_t first = kSamplesPerTask * i;
    const std::uint64_t end = std::min(first + kSamplesPerTask, terms);
    for (std::uint64_t j = first; j < end; ++j) {
      auto done = draw(j, sums);
      if (!done) return done.error();
    }
    return Unit{};
  });
  if (!totals) return totals.error();
  const double scale = power_of(kDrawWeight, t) / static_cast<double>(std::max<std::uint64_t>(terms, 1));
  Estimate out;
  out.values = evaluated(totals.value(), scale);
  if (t > 0) {
    const double v = std::max(0.0, extent_power(t) - 1.0);
    // By Markov's inequality on the squared error, whose mean is at most v/terms, the error
    // exceeds this with probability at most `delta`. For t = 1, 64 terms and delta 0.05:
    // √(0.17157/3.2) ≈ 0.23155. Without T gates all draws are the same branch, and the bound stays
    // 0.
    out.bound = std::sqrt(v / (delta * static_cast<double>(std::max<std::uint64_t>(terms, 1))));
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_stabrank
