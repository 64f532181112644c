/*
 * Samples a noisy Clifford program with Pauli frames and writes counts and expectation values into
 * a JSON document. noisy_stabilizer first turns gates and noise rates into one flat list of steps,
 * which both samplers then run. For counts, measured keys arrive in blocks and are merged in a
 * hash table of packed bit strings, which is consumed once to yield the most frequent outcomes.
 * Expectations bypass that table: each estimate is only scaled by its observable's coefficient.
 */
#include "engine/methods/stabilizer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "splitmix.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tableau/frames.hpp"

namespace kiv_zuverur::engine::run {

using zuverur_tableau::FrameStep;

namespace {

constexpr const char* kNoisyNote =
    "Pauli frames against a noiseless stabilizer-tableau reference: counts are "
    "samples with the law of independent "
    "noisy shots; expectations are the noiseless values times the mean sign of "
    "the frames, with standard errors";

using Word = std::uint64_t;

// Outcomes a slab holds: slabs are never moved, so a growing tally never
// holds its outcomes twice.
constexpr std::size_t kSlab = 4096;

// Even and odd words in two chains, so that their mixing overlaps.
Word hash_words(const Word* words, std::size_t width) {
  Word even = 0x452821e638d01377ULL ^ width, odd = 0x13198a2e03707344ULL;
  std::size_t w = 0;
  for (; w + 2 <= width; w += 2) {
    even = splitmix::mix(even ^ words[w]) + splitmix::kIncrement;
    odd = splitmix::mix(odd ^ words[w + 1]) + splitmix::kIncrement;
  }
  // With an odd width the last word has no partner and joins the even chain.
  if (w < width) even = splitmix::mix(even ^ words[w]) + splitmix::kIncrement;
  // The rotation keeps two equal chains from cancelling to zero in the xor.
  return splitmix::mix(even ^ std::rotl(odd, 32));
}

// Whether outcome a's string comes before b's: character m − 1 − b is bit b,
// so the strings compare as the words do from the last word down.
bool string_before(const Word* a, const Word* b, std::size_t width) {
  for (std::size_t w = width; w-- > 0;) {
    if (a[w] != b[w]) return a[w] < b[w];
  }
  return false;
}

// Hands a table's memory back, not only its elements.
template <class T>
void release(std::vector<T>& table) {
  // clear() would keep the capacity; here the temporary takes the buffer and frees it when the
  // statement ends.
  std::vector<T>().swap(table);
}

}  // namespace

// Pair i says which classical bit receives measured position i. direct_ holds only if there are as
// many pairs as bits and pair i targets bit i; keys then already have the layout of the outcome
// and add() can skip the remapping.
PackedTally::PackedTally(const qasm::Program& program) : bit_count_(program.bit_count) {
  // Rounds up to whole words: 64 bits take one word, 65 take two, and none take zero.
  width_ = (bit_count_ + 63) / 64;
  scratch_.assign(width_, 0);
  direct_ = program.pairs.size() == bit_count_;
  bit_of_pair_.reserve(program.pairs.size());
  for (std::size_t i = 0; i < program.pairs.size(); ++i) {
    const std::uint32_t bit = program.pairs[i].second;
    if (bit != i) direct_ = false;
    bit_of_pair_.push_back(bit);
  }
  // The size must stay a power of two, because slots are found by masking. A slot holds the entry
  // number plus one, so zero means empty.
  index_.assign(1024, 0);
}

// Entry 5000 lies in slab 1 at position 904, since 5000 = 4096 + 904.
const Word* PackedTally::bits_of(std::size_t entry) const { return slabs_[entry / kSlab].get() + (entry % kSlab) * width_; }

// Entries must be placed in rising order without gaps, since at most one slab is appended per
// call.
Word* PackedTally::place(std::size_t entry) {
  // Each outcome is written whole before it is read.
  if (entry / kSlab == slabs_.size()) slabs_.push_back(std::make_unique_for_overwrite<Word[]>(kSlab * width_));
  return slabs_[entry / kSlab].get() + (entry % kSlab) * width_;
}

// Reinserts every entry from its saved hash. Entries are already distinct, so a free slot is
// enough and no outcome words need comparing.
void PackedTally::grow_index() {
  std::vector<std::uint32_t> bigger(2 * index_.size(), 0);
  const std::size_t mask = bigger.size() - 1;
  for (std::size_t e = 0; e < counts_.size(); ++e) {
    std::size_t slot = hashes_[e] & mask;
    while (bigger[slot] != 0) slot = (slot + 1) & mask;
    bigger[slot] = static_cast<std::uint32_t>(e + 1);
  }
  index_ = std::move(bigger);
}

// Adds count to the outcome of key, creating an entry if it is new. On the direct path the unused
// high bits of the last word must be zero, because whole words are hashed and compared.
void PackedTally::add(const Word* key, std::uint64_t count) {
  const Word* bits = key;
  if (!direct_) {
    std::fill(scratch_.begin(), scratch_.end(), 0);
    for (std::size_t i = 0; i < bit_of_pair_.size(); ++i) {
      const std::size_t bit = bit_of_pair_[i];
      // Moves key bit i to its classical bit: if pair 0 targets bit 2, key 0b01 becomes 0b100.
      // Targets beyond the register are dropped.
      if (((key[i / 64] >> (i % 64)) & 1) != 0 && bit < bit_count_) scratch_[bit / 64] |= Word{1} << (bit % 64);
    }
    bits = scratch_.data();
  }
  const std::size_t mask = index_.size() - 1;
  const Word hash = hash_words(bits, width_);
  std::size_t slot = hash & mask;
  // Linear probing ends because the index is at most half full on entry, so an empty slot exists.
  for (; index_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t e = index_[slot] - 1;
    // The hash is a cheap first test; the words decide, so colliding outcomes stay separate.
    if (hashes_[e] == hash && std::equal(bits, bits + width_, bits_of(e))) {
      counts_[e] += count;
      return;
    }
  }
  const std::size_t entry = counts_.size();
  // Entry number plus one must fit in 32 bits without wrapping to zero, the empty mark.
  if (entry >= UINT32_MAX) internal_fault("more distinct outcomes than a tally holds");
  std::copy(bits, bits + width_, place(entry));
  counts_.push_back(count);
  hashes_.push_back(hash);
  index_[slot] = static_cast<std::uint32_t>(entry + 1);
  // Growing comes last, as slot is valid only for the old mask. The 513th outcome takes the index
  // from 1024 to 2048 slots.
  if (2 * counts_.size() > index_.size()) grow_index();
}

// Callable only on an rvalue, since it empties the tally while building the result.
nlohmann::ordered_json PackedTally::members() && {
  const std::size_t distinct = counts_.size();
  const std::size_t keep = std::min(counts_kept(bit_count_ == 0 ? 1 : bit_count_), distinct);
  std::vector<std::uint32_t> order(distinct);
  for (std::size_t e = 0; e < distinct; ++e) order[e] = static_cast<std::uint32_t>(e);
  // Higher counts come first; ties follow the order of the outcome strings, so the result doesn't
  // depend on insertion order.
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    if (counts_[a] != counts_[b]) return counts_[a] > counts_[b];
    return string_before(bits_of(a), bits_of(b), width_);
  };
  // The kept ones, then those in order: every outcome is distinct, so the
  // order is total and the kept list the one a full sort would begin with.
  if (keep < distinct) std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), before);
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), before);
  // The partition above leaves exactly the dropped outcomes from position keep on, so their counts
  // can be summed unsorted.
  std::uint64_t omitted = 0;
  for (std::size_t i = keep; i < distinct; ++i) omitted += counts_[order[i]];
  // The outcomes kept, still packed, in their order; the tally is released
  // before their strings are made, so the two are never held together.
  std::vector<Word> kept_bits(keep * width_);
  std::vector<std::uint64_t> kept_counts(keep);
  for (std::size_t i = 0; i < keep; ++i) {
    std::copy_n(bits_of(order[i]), width_, kept_bits.data() + i * width_);
    kept_counts[i] = counts_[order[i]];
  }
  release(order);
  release(slabs_);
  release(counts_);
  release(hashes_);
  release(index_);
  std::vector<std::pair<std::string, std::uint64_t>> kept;
  kept.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) {
    const Word* bits = kept_bits.data() + i * width_;
    std::string outcome(bit_count_, '0');
    for (std::size_t w = 0; w < width_; ++w) {
      // Each pass clears the lowest set bit, so only ones are visited. Bit 0 is the rightmost
      // character: with three bits, the word 0b001 gives "001".
      for (Word v = bits[w]; v != 0; v &= v - 1) outcome[bit_count_ - 1 - (w * 64 + std::countr_zero(v))] = '1';
    }
    kept.emplace_back(std::move(outcome), kept_counts[i]);
  }
  release(kept_bits);
  return counts_members(std::move(kept), distinct, omitted);
}

std::size_t sampling_threads() { return std::min<std::size_t>(zuverur_sv::processor_count(), 8); }

// The tally has no lock, so calls for the same tally must not overlap.
void tally_block(PackedTally& tally, const zuverur_tableau::KeyBlock& block) {
  for (std::size_t r = 0; r < block.outcomes; ++r) tally.add(block.key(r), block.count(r));
}

// Each operation's noise follows its gates, and a zero rate adds no step. A pair on qubits 3 and 5
// with only p2 set gets a single joint Depolarize2.
std::vector<FrameStep> frame_steps(const CliffordOps& ops, const catalog::BuiltinNoise& noise) {
  const double p1 = noise.depolarizing_1q, p2 = noise.depolarizing_2q, pz = noise.dephasing;
  std::vector<FrameStep> steps;
  for (const auto& [gates, qubits] : ops) {
    for (const zuverur_tableau::Clifford& g : gates) steps.push_back(FrameStep::Gate{g});
    const bool pair = qubits.size() == 2;
    if (pair && p2 > 0.0) {
      steps.push_back(FrameStep::Depolarize2{qubits[0], qubits[1], p2});
      if (pz > 0.0) {
        steps.push_back(FrameStep::PhaseFlip{qubits[0], pz});
        steps.push_back(FrameStep::PhaseFlip{qubits[1], pz});
      }
      // The phase flips of this pair are already in place; falling through would add them twice.
      continue;
    }
    for (const std::uint32_t q : qubits) {
      // A pair gets here when p2 is zero; the test keeps the one-qubit rate off it while dephasing
      // still applies.
      if (!pair && p1 > 0.0) steps.push_back(FrameStep::Depolarize1{q, p1});
      if (pz > 0.0) steps.push_back(FrameStep::PhaseFlip{q, pz});
    }
  }
  return steps;
}

// Each estimate holds a mean and its standard error, matched to observables by position. With
// coefficient -2, a mean of 0.5 and error of 0.01 become -1 and 0.02.
Result<Json> estimate_entries(std::span<const catalog::Observable> observables,
                              std::span<const std::pair<double, double>> estimates) {
  if (estimates.size() < observables.size()) {
    return Error::internal("the Pauli frames gave " + std::to_string(estimates.size()) + " expectation values for " +
                           std::to_string(observables.size()) + " observables");
  }
  Json list = Json::array();
  for (std::size_t i = 0; i < observables.size(); ++i) {
    const catalog::Observable& o = observables[i];
    Json entry = expectation_entry(o, estimates[i].first * o.coefficient);
    // The absolute value keeps the error non-negative under a negative coefficient.
    entry["stderr"] = number(estimates[i].second * std::fabs(o.coefficient));
    list.push_back(std::move(entry));
  }
  return list;
}

// form.noise must be set, as it is dereferenced unchecked. The accuracy entry is written before
// sampling, so a failed run can leave the document partly filled.
Status noisy_stabilizer(const catalog::Request& form, Json& document) {
  const qasm::Program& program = form.program;
  const catalog::BuiltinNoise& noise = *form.noise;
  KIV_TRY(const CliffordOps ops, qasm::Program::clifford_ops(program.ops));
  const std::vector<FrameStep> steps = frame_steps(ops, noise);
  const std::size_t threads = sampling_threads();
  const std::uint64_t expectation_shots = catalog::frame_expectation_shots(form);
  Json accuracy = Json::object();
  accuracy["class"] = "estimate";
  // This count drives the expectations; the sampled counts use form.shots instead.
  accuracy["shots"] = expectation_shots;
  accuracy["note"] = kNoisyNote;
  document["accuracy"] = std::move(accuracy);
  if (!form.observables.empty()) {
    for (std::string& sentence : catalog::frame_expectation_notes(form)) note(document, std::move(sentence));
  }
  if (form.shots > 0) {
    std::vector<std::uint32_t> measured;
    measured.reserve(program.pairs.size());
    // Qubits keep the order of the pairs, which is what lets the tally map key bit i through pair
    // i.
    for (const auto& pair : program.pairs) measured.push_back(pair.first);
    PackedTally tally(program);
    // Blocks go into the tally as they are handed over, so keys of all shots need not be collected
    // here first.
    auto sampled = zuverur_tableau::frame_counts_each(program.qubit_count, steps, measured, noise.readout, form.shots,
                                                      form.seed, threads,
                                                      [&](const zuverur_tableau::KeyBlock& b) { tally_block(tally, b); });
    if (!sampled) return sampled.error().to_error();
    merge(document, std::move(tally).members());
  }
  if (!form.observables.empty()) {
    std::vector<std::vector<zuverur_tableau::PauliPair>> lists;
    lists.reserve(form.observables.size());
    for (const catalog::Observable& o : form.observables) lists.push_back(o.factors);
    auto estimated =
        zuverur_tableau::frame_expectations(program.qubit_count, steps, lists, expectation_shots, form.seed, threads);
    if (!estimated) return estimated.error().to_error();
    KIV_TRY(Json entries, estimate_entries(form.observables, *estimated));
    document["expectations"] = std::move(entries);
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
