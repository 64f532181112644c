#include "zuverur_frame/error_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace kiv_zuverur::zuverur_frame {
namespace {

using SymptomSpan = std::span<const std::uint32_t>;

// Writes the symmetric difference of two symptom sets to `out`, replacing
// what it held.
void symmetric_difference(SymptomSpan a, SymptomSpan b, Symptoms& out) {
  out.clear();
  out.reserve(a.size() + b.size());
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j) {
      out.push_back(*i++);
    } else if (*j < *i) {
      out.push_back(*j++);
    } else {
      ++i, ++j;
    }
  }
  out.insert(out.end(), i, a.end());
  out.insert(out.end(), j, b.end());
}

// `xor_into` through a spare buffer that the two sets then trade, so a walk
// that xors millions of times allocates only while its sets still grow.
void xor_through(Symptoms& set, SymptomSpan symptoms, Symptoms& spare) {
  if (symptoms.empty()) return;
  symmetric_difference(set, symptoms, spare);
  std::swap(set, spare);
}

}  // namespace

void xor_into(Symptoms& set, const Symptoms& symptoms) {
  Symptoms spare;
  xor_through(set, symptoms, spare);
}

namespace {

// One factor of a Pauli product: 1 X, 2 Y, 3 Z.
struct Term {
  std::uint32_t qubit = 0;
  std::uint8_t pauli = 0;
};

// The non-empty sensitivity sets of one half (X or Z) of a Pauli product of
// at most two factors, in factor order.
struct Touched {
  std::array<const Symptoms*, 2> sets{};
  std::size_t count = 0;

  std::span<const Symptoms* const> all() const { return {sets.data(), count}; }
};

// The touched sets of the half whose component `has` picks out.
template <std::size_t N, class Has>
Touched touched_by(const std::array<Term, N>& terms, const std::vector<Symptoms>& sensitive, Has has) {
  static_assert(N <= 2);
  Touched touched;
  for (const Term& t : terms) {
    if (has(t.pauli) && !sensitive[t.qubit].empty()) touched.sets[touched.count++] = &sensitive[t.qubit];
  }
  return touched;
}

// What one half of a product flips: its one set as it stands, or the
// exclusive-or of its two written to `spare`.
SymptomSpan flipped_by(const Touched& half, Symptoms& spare) {
  if (half.count == 0) return {};
  if (half.count == 1) return *half.sets[0];
  symmetric_difference(*half.sets[0], *half.sets[1], spare);
  return spare;
}

// Both halves together, written to `spare` only when both flip something.
SymptomSpan flipped_by_both(SymptomSpan x, SymptomSpan z, Symptoms& spare) {
  if (x.empty()) return z;
  if (z.empty()) return x;
  symmetric_difference(x, z, spare);
  return spare;
}

std::size_t detectors_in(SymptomSpan set, std::uint32_t detectors) {
  return static_cast<std::size_t>(std::lower_bound(set.begin(), set.end(), detectors) - set.begin());
}

// The mask of observables that symptoms past the detectors stand for.
std::uint64_t observable_mask(SymptomSpan observables, std::uint32_t detectors) {
  std::uint64_t mask = 0;
  for (const std::uint32_t s : observables) mask |= std::uint64_t{1} << (s - detectors);
  return mask;
}

// The parts of an error as the walk finds them, before any become a
// mechanism's: their detectors one after another, where each part's end,
// and its observables. Reused from error to error, so that an error that
// only folds into a mechanism already found allocates nothing.
class PartList {
 public:
  void clear() {
    detectors_.clear();
    ends_.clear();
    masks_.clear();
  }
  void add(SymptomSpan detectors, std::uint64_t observables) {
    detectors_.insert(detectors_.end(), detectors.begin(), detectors.end());
    ends_.push_back(static_cast<std::uint32_t>(detectors_.size()));
    masks_.push_back(observables);
  }
  // The part of what a symptom set flips.
  void add_set(SymptomSpan set, std::uint32_t detectors) {
    const std::size_t split = detectors_in(set, detectors);
    add(set.first(split), observable_mask(set.subspan(split), detectors));
  }

  std::size_t size() const { return ends_.size(); }
  SymptomSpan detectors(std::size_t i) const {
    const std::uint32_t from = i == 0 ? 0 : ends_[i - 1];
    return SymptomSpan(detectors_).subspan(from, ends_[i] - from);
  }

  bool same_as(const std::vector<Mechanism::Part>& parts) const {
    if (parts.size() != size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
      if (parts[i].observables != masks_[i] || !std::ranges::equal(parts[i].detectors, detectors(i))) return false;
    }
    return true;
  }
  std::vector<Mechanism::Part> made() const {
    std::vector<Mechanism::Part> parts(size());
    for (std::size_t i = 0; i < size(); ++i) {
      const SymptomSpan d = detectors(i);
      parts[i].detectors.assign(d.begin(), d.end());
      parts[i].observables = masks_[i];
    }
    return parts;
  }
  std::uint64_t hashed(std::uint64_t h) const {
    for (std::size_t i = 0; i < size(); ++i) {
      h = (h ^ (std::uint64_t{ends_[i]} << 1 | 1)) * 0xC4CEB9FE1A85EC53ULL;
      h = (h ^ masks_[i]) * 0xC4CEB9FE1A85EC53ULL;
    }
    for (const std::uint32_t d : detectors_) h = (h ^ d) * 0xFF51AFD7ED558CCDULL;
    return h;
  }

 private:
  std::vector<std::uint32_t> detectors_;
  std::vector<std::uint32_t> ends_;
  std::vector<std::uint64_t> masks_;
};

// The decomposition of a product that flips `total`, into `parts`: split
// into parts of at most two detectors where its X and Z halves allow, else
// one part per touched set.
void parts_of_product(SymptomSpan total, SymptomSpan x, SymptomSpan z, const Touched& x_sets, const Touched& z_sets,
                      std::uint32_t detectors, PartList& parts) {
  parts.clear();
  if (detectors_in(total, detectors) <= 2) {
    parts.add_set(total, detectors);
  } else if (detectors_in(x, detectors) <= 2 && detectors_in(z, detectors) <= 2) {
    if (!x.empty()) parts.add_set(x, detectors);
    if (!z.empty()) parts.add_set(z, detectors);
  } else {
    for (const Symptoms* s : x_sets.all()) parts.add_set(*s, detectors);
    for (const Symptoms* s : z_sets.all()) parts.add_set(*s, detectors);
  }
}

// What one fault of a noise channel flips, whole and by halves, kept while
// the channel's faults are cut into parts together: spans into the walk's
// sensitivities, which stay as they are meanwhile, or into the fault's own
// buffers where a sum had to be made.
struct Fault {
  SymptomSpan total, x, z;
  Touched x_sets, z_sets;
  Symptoms total_sum, x_sum, z_sum;
};

// A piece that one fault of a channel flips on its own: one detector (then
// `second` is `first`) or two, and its observables.
struct Piece {
  std::uint32_t first = 0, second = 0;
  std::uint64_t observables = 0;

  bool single() const { return first == second; }
  bool operator==(const Piece&) const = default;
};

// The pieces a noise channel's own faults give, to cut its faults into:
// every fault that flips one detector is a piece, and so is one that flips
// two unless pieces of one detector make it up. A fault cut into them adds
// only to graph edges that the channel's faults make on their own: a Y
// error, an X and a Z at once, goes to its X edge and its Z edge, not to an
// edge of its own between an X check and a Z check, which a matching
// decoder would take for one more independent fault and chain with others
// into corrections that cross between the two kinds of check.
class ChannelPieces {
 public:
  void reset(std::span<const Fault> faults, std::uint32_t detectors) {
    detectors_ = detectors;
    singles_.clear();
    pairs_.clear();
    for (const Fault& f : faults) {
      if (detectors_in(f.total, detectors) != 1) continue;
      singles_.push_back({f.total[0], f.total[0], observable_mask(f.total.subspan(1), detectors)});
    }
    std::sort(singles_.begin(), singles_.end(), [](const Piece& a, const Piece& b) {
      return std::tie(a.first, a.observables) < std::tie(b.first, b.observables);
    });
    singles_.erase(std::unique(singles_.begin(), singles_.end()), singles_.end());
    for (const Fault& f : faults) {
      if (detectors_in(f.total, detectors) != 2) continue;
      const Piece pair{f.total[0], f.total[1], observable_mask(f.total.subspan(2), detectors)};
      const std::array<std::uint32_t, 2> both{pair.first, pair.second};
      chosen_.clear();
      if (of_singles(both, 0, pair.observables)) continue;
      if (std::find(pairs_.begin(), pairs_.end(), pair) == pairs_.end()) pairs_.push_back(pair);
    }
  }

  // Writes the parts of a fault of the channel to `parts`, ascending, when
  // the pieces make it up exactly, observables included (where a detector
  // has pieces of other observables, the ones that make up the fault's),
  // with as few pieces of two detectors as they can; false, writing
  // nothing, for a fault of fewer than two detectors or one they do not
  // make up.
  bool cut(const Fault& fault, PartList& parts) {
    const std::size_t n = detectors_in(fault.total, detectors_);
    if (n < 2) return false;
    const SymptomSpan goal = fault.total.first(n);
    const std::uint64_t observables = observable_mask(fault.total.subspan(n), detectors_);
    inside_.clear();
    for (const Piece& p : pairs_) {
      if (std::binary_search(goal.begin(), goal.end(), p.first) &&
          std::binary_search(goal.begin(), goal.end(), p.second)) {
        inside_.push_back(p);
      }
    }
    for (std::size_t pairs = 0; 2 * pairs <= n && pairs <= inside_.size(); ++pairs) {
      chosen_.clear();
      if (!with_pairs(goal, observables, 0, pairs)) continue;
      // In the order of parts: by detectors (a list before the longer lists
      // it begins), then observables.
      std::sort(chosen_.begin(), chosen_.end(), [](const Piece& a, const Piece& b) {
        return std::tuple(a.first, !a.single(), a.second, a.observables) <
               std::tuple(b.first, !b.single(), b.second, b.observables);
      });
      parts.clear();
      for (const Piece& p : chosen_) {
        const std::array<std::uint32_t, 2> both{p.first, p.second};
        parts.add(SymptomSpan(both).first(p.single() ? 1 : 2), p.observables);
      }
      return true;
    }
    return false;
  }

 private:
  // Chooses `left` more disjoint pairs from `inside_` at or after `from`,
  // then pieces of one detector for the rest of `goal`, so that all the
  // chosen pieces flip `observables` together.
  bool with_pairs(SymptomSpan goal, std::uint64_t observables, std::size_t from, std::size_t left) {
    if (left == 0) {
      rest_.clear();
      std::uint64_t wanted = observables;
      for (const Piece& p : chosen_) wanted ^= p.observables;
      for (const std::uint32_t d : goal) {
        const bool paired =
            std::any_of(chosen_.begin(), chosen_.end(), [d](const Piece& p) { return p.first == d || p.second == d; });
        if (!paired) rest_.push_back(d);
      }
      const std::size_t pairs = chosen_.size();
      if (of_singles(rest_, 0, wanted)) return true;
      chosen_.resize(pairs);
      return false;
    }
    for (std::size_t i = from; i + left <= inside_.size(); ++i) {
      const Piece p = inside_[i];
      const bool taken = std::any_of(chosen_.begin(), chosen_.end(), [&p](const Piece& c) {
        return c.first == p.first || c.first == p.second || c.second == p.first || c.second == p.second;
      });
      if (taken) continue;
      chosen_.push_back(p);
      if (with_pairs(goal, observables, i + 1, left - 1)) return true;
      chosen_.pop_back();
    }
    return false;
  }

  // Appends to `chosen_` one piece of one detector for each detector of
  // `rest` from place `at` on, so that they flip `wanted` together.
  bool of_singles(SymptomSpan rest, std::size_t at, std::uint64_t wanted) {
    if (at == rest.size()) return wanted == 0;
    auto on = std::lower_bound(singles_.begin(), singles_.end(), rest[at],
                               [](const Piece& p, std::uint32_t d) { return p.first < d; });
    for (; on != singles_.end() && on->first == rest[at]; ++on) {
      chosen_.push_back(*on);
      if (of_singles(rest, at + 1, wanted ^ on->observables)) return true;
      chosen_.pop_back();
    }
    return false;
  }

  std::uint32_t detectors_ = 0;
  std::vector<Piece> singles_;  // by detector, then observables; no two alike
  std::vector<Piece> pairs_;    // in fault order; no two alike
  // Working lists of one cut.
  std::vector<Piece> inside_, chosen_;
  std::vector<std::uint32_t> rest_;
};

// The rate of each of several independent flips that together act as the
// depolarizing channel: three for one qubit, fifteen for two.
double one_qubit_rate(double p) { return (1.0 - std::sqrt(1.0 + p * -4.0 / 3.0)) * 0.5; }
double two_qubit_rate(double p) {
  return (1.0 - std::sqrt(std::sqrt(std::sqrt(1.0 + p * -16.0 / 15.0)))) * 0.5;
}

// What identifies a mechanism while merging: its symptoms, split as the
// mechanism keeps them, its parts, and the 1-based place of its
// instruction's tag (0 for none). Errors of equal symptoms whose parts
// differ stay apart, so that every error adds its probability to the graph
// edges of its own parts.
struct Key {
  SymptomSpan detectors;
  std::uint64_t observables = 0;
  const PartList* parts = nullptr;
  std::uint32_t tag = 0;
  std::uint64_t hash = 0;
};

Key key_of(SymptomSpan symptoms, std::uint32_t tag, const PartList& parts, std::uint32_t detectors) {
  Key key;
  key.detectors = symptoms.first(detectors_in(symptoms, detectors));
  key.observables = observable_mask(symptoms.subspan(key.detectors.size()), detectors);
  key.parts = &parts;
  key.tag = tag;
  std::uint64_t h = (std::uint64_t{tag} << 32 | symptoms.size()) ^ 0x9E3779B97F4A7C15ULL;
  for (const std::uint32_t s : symptoms) h = (h ^ s) * 0xFF51AFD7ED558CCDULL;
  h = parts.hashed(h);
  // The table indexes by the low bits, which the products above leave
  // depending on the symptoms' low bits alone.
  key.hash = h ^ (h >> 32);
  return key;
}

// A tag longer than the string's own room (15 characters here) is held on
// the heap.
std::uint64_t tag_bytes(std::size_t length) { return length <= 15 ? 0 : heap_bytes(length + 1); }

// What the lists a mechanism owns hold on the heap.
std::uint64_t owned_bytes(const Mechanism& mechanism) {
  std::uint64_t bytes = list_bytes(mechanism.detectors) + list_bytes(mechanism.parts);
  for (const Mechanism::Part& part : mechanism.parts) bytes += list_bytes(part.detectors);
  if (mechanism.tag) bytes += tag_bytes(mechanism.tag->capacity());
  return bytes;
}

// The mechanisms found so far, one per key, each found again in constant
// time. A newcomer with a known key only folds its probability in.
class Merged {
 public:
  // The tags a key's tag counts from 1 into, and the most the mechanisms may
  // hold (`over` tells when they passed it).
  Merged(const std::vector<std::string>& tags, std::uint64_t most_bytes) : tags_(tags), most_bytes_(most_bytes) {}

  // Whether what the mechanisms found hold, with the tables that order them
  // at the end, has passed the most they may hold. The lists of records are
  // counted at half again their room, for the moment they move into a
  // larger one and both are held.
  bool over() const {
    const std::uint64_t lists = list_bytes(mechanisms_) + list_bytes(identities_) + list_bytes(slots_);
    const std::uint64_t ordering =
        std::uint64_t{mechanisms_.size()} * (sizeof(std::uint64_t) + 2 * sizeof(std::uint32_t));
    return owned_ + lists + lists / 2 + ordering > most_bytes_;
  }

  // Folds an error of `probability` with this key into its mechanism, or
  // starts one with the key's parts.
  void add(const Key& key, double probability) {
    if (Mechanism* known = find(key)) {
      // The chance of an odd number of independent flips; the walk order is
      // the folding order.
      const double kept = known->probability, fresh = probability;
      known->probability = (fresh + kept) - (kept + kept) * fresh;
      return;
    }
    start(key, probability);
  }

  void reserve(std::size_t mechanisms) {
    mechanisms_.reserve(mechanisms);
    identities_.reserve(mechanisms);
  }

  // The mechanisms by detectors, observables, then tag.
  std::vector<Mechanism> in_model_order(const std::vector<std::string>& tags) &&;

 private:
  // What a probe checks before it reaches into the mechanism.
  struct Identity {
    std::uint64_t hash = 0;
    std::uint32_t tag = 0;
  };
  static constexpr std::uint32_t kFree = 0xFFFFFFFFU;

  Mechanism* find(const Key& key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t s = key.hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
      const std::uint32_t i = slots_[s];
      if (i == kFree) return nullptr;
      Mechanism& m = mechanisms_[i];
      if (identities_[i].hash == key.hash && identities_[i].tag == key.tag && m.observables == key.observables &&
          std::ranges::equal(m.detectors, key.detectors) && key.parts->same_as(m.parts)) {
        return &m;
      }
    }
  }

  void start(const Key& key, double probability) {
    Mechanism& m = mechanisms_.emplace_back();
    m.probability = probability;
    m.detectors.assign(key.detectors.begin(), key.detectors.end());
    m.observables = key.observables;
    m.parts = key.parts->made();
    identities_.push_back({key.hash, key.tag});
    owned_ += owned_bytes(m);
    if (key.tag != 0) owned_ += tag_bytes(tags_[key.tag - 1].size());
    // Kept at most half full so that probes stay short.
    if (mechanisms_.size() * 2 > slots_.size()) {
      rehash(std::max<std::size_t>(64, slots_.size() * 2));
    } else {
      place(static_cast<std::uint32_t>(mechanisms_.size() - 1));
    }
  }

  void place(std::uint32_t i) {
    std::size_t s = identities_[i].hash & (slots_.size() - 1);
    while (slots_[s] != kFree) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = i;
  }

  void rehash(std::size_t size) {
    slots_.assign(size, kFree);
    for (std::uint32_t i = 0; i < mechanisms_.size(); ++i) place(i);
  }

  const std::vector<std::string>& tags_;
  std::uint64_t most_bytes_;
  std::vector<Mechanism> mechanisms_;
  std::vector<Identity> identities_;  // one per mechanism
  std::vector<std::uint32_t> slots_;  // a power of two of mechanism indices or kFree
  std::uint64_t owned_ = 0;           // what the mechanisms' own lists and tags hold
};

// One more than each of the first two detectors, 0 where there is none: a
// number that orders detector lists as they order themselves, except between
// lists that share both.
std::uint64_t leading_detectors(const std::vector<std::uint32_t>& detectors) {
  const std::uint64_t first = detectors.empty() ? 0 : std::uint64_t{detectors[0]} + 1;
  const std::uint64_t second = detectors.size() < 2 ? 0 : std::uint64_t{detectors[1]} + 1;
  return first << 32 | second;
}

// Rearranges `items` in place so that place i holds what stood at `from[i]`,
// one cycle of the permutation at a time; `from` is used up.
template <class T>
void permute(std::vector<T>& items, std::vector<std::uint32_t>& from) {
  for (std::uint32_t first = 0; first < items.size(); ++first) {
    if (from[first] == first) continue;
    T held = std::move(items[first]);
    std::uint32_t to = first;
    while (from[to] != first) {
      const std::uint32_t next = from[to];
      items[to] = std::move(items[next]);
      from[to] = to;
      to = next;
    }
    items[to] = std::move(held);
    from[to] = to;
  }
}

std::vector<Mechanism> Merged::in_model_order(const std::vector<std::string>& tags) && {
  for (std::size_t i = 0; i < mechanisms_.size(); ++i) {
    if (identities_[i].tag != 0) mechanisms_[i].tag = tags[identities_[i].tag - 1];
  }
  // Most comparisons end at the leading detectors, kept beside the index so
  // that sorting rarely reaches into the mechanisms themselves.
  struct Ranked {
    std::uint64_t leading;
    std::uint32_t index;
  };
  std::vector<Ranked> ranked(mechanisms_.size());
  for (std::uint32_t i = 0; i < ranked.size(); ++i) ranked[i] = {leading_detectors(mechanisms_[i].detectors), i};
  // Keys are distinct, so this order is total: the parts decide between
  // mechanisms of equal symptoms and tag.
  std::sort(ranked.begin(), ranked.end(), [this](const Ranked& a, const Ranked& b) {
    if (a.leading != b.leading) return a.leading < b.leading;
    const Mechanism& ma = mechanisms_[a.index];
    const Mechanism& mb = mechanisms_[b.index];
    if (ma.detectors != mb.detectors) return ma.detectors < mb.detectors;
    if (ma.observables != mb.observables) return ma.observables < mb.observables;
    if (ma.tag != mb.tag) return ma.tag < mb.tag;
    if (identities_[a.index].tag != identities_[b.index].tag) {
      return identities_[a.index].tag < identities_[b.index].tag;
    }
    return ma.parts < mb.parts;
  });
  std::vector<std::uint32_t> from(ranked.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) from[i] = ranked[i].index;
  permute(mechanisms_, from);
  return std::move(mechanisms_);
}

// The most errors a walk of the circuit can meet, and so the most mechanisms
// it can find.
std::size_t errors_in(const Circuit& c) {
  std::size_t errors = 0;
  for (const Op& op : c.ops) {
    if (const auto* e = std::get_if<Op::PauliError>(&op.op)) {
      errors += e->pauli < 3 ? 1 : 3;
    } else if (std::holds_alternative<Op::Depolarize2>(op.op)) {
      errors += 15;
    } else if (const auto* m = std::get_if<Op::Measure>(&op.op)) {
      errors += m->flip > 0 ? 1 : 0;
    }
  }
  return errors;
}

// The most mechanisms room is made for before the walk (some 7 MB): more than
// the usual memory experiments find, little beside what a long noisy circuit
// of few mechanisms would otherwise claim and never use.
constexpr std::size_t kMostReserved = std::size_t{1} << 16;

bool has_x(std::uint8_t pauli) { return pauli == 1 || pauli == 2; }
bool has_z(std::uint8_t pauli) { return pauli == 2 || pauli == 3; }

// Walks the operations backwards, merging the errors it meets into
// mechanisms; the error is the index of the first operation (from the end)
// that leaves a sensitivity random.
class Walk {
 public:
  Walk(const Circuit& c, std::uint64_t most_bytes)
      : c_(c),
        most_bytes_(most_bytes),
        detectors_(static_cast<std::uint32_t>(c.detectors.size())),
        records_(c.measurements),
        x_(c.qubits),
        z_(c.qubits),
        merged_(c.tags, most_bytes) {
    // Room made up front spares the first model of a process from moving
    // its mechanisms into ever larger fresh memory as they are found.
    merged_.reserve(std::min(errors_in(c), kMostReserved));
    // Detectors and observables are visited in ascending symptom order, so
    // each toggle touches only the back of a record's set.
    auto toggle = [](Symptoms& set, std::uint32_t symptom) {
      if (!set.empty() && set.back() == symptom) {
        set.pop_back();
      } else {
        set.push_back(symptom);
      }
    };
    for (std::uint32_t d = 0; d < detectors_; ++d) {
      for (const std::uint32_t m : c.detectors[d]) toggle(records_[m], d);
    }
    for (std::size_t k = 0; k < c.observables.size(); ++k) {
      for (const std::uint32_t m : c.observables[k]) toggle(records_[m], detectors_ + static_cast<std::uint32_t>(k));
    }
  }

  FrameResult<std::vector<Mechanism>> run() && {
    for (std::size_t i = c_.ops.size(); i-- > 0;) {
      tag_ = tag_at(i);
      if (flip_at(i) != nullptr) {
        i = merge_flips(i);
        if (merged_.over()) return FrameError::held(most_bytes_);
        continue;
      }
      if (!std::visit([this](const auto& o) { return step(o); }, c_.ops[i].op)) return FrameError::not_deterministic(i);
      if (merged_.over()) return FrameError::held(most_bytes_);
    }
    return std::move(merged_).in_model_order(c_.tags);
  }

 private:
  // Whether a reset or measurement in that basis fixes everything after it.
  bool fixed(std::uint32_t q, bool z_basis) const { return (z_basis ? z_[q] : x_[q]).empty(); }

  void xor_sensitivity(Symptoms& set, SymptomSpan symptoms) { xor_through(set, symptoms, spare_); }

  bool step(const Op::Reset& o) {
    if (!fixed(o.qubit, o.z_basis)) return false;
    x_[o.qubit].clear();
    z_[o.qubit].clear();
    return true;
  }
  bool step(const Op::Measure& o) {
    if (o.reset && !step(Op::Reset{o.qubit, o.z_basis})) return false;
    if (!fixed(o.qubit, o.z_basis)) return false;
    const Symptoms& record = records_[o.index];
    if (o.flip > 0 && !record.empty()) {
      // A flipped result is never split, however many detectors it feeds.
      parts_.clear();
      parts_.add_set(record, detectors_);
      merged_.add(key_of(record, tag_, parts_, detectors_), o.flip);
    }
    xor_sensitivity(o.z_basis ? x_[o.qubit] : z_[o.qubit], record);
    return true;
  }
  bool step(const Op::H& o) {
    std::swap(x_[o.qubit], z_[o.qubit]);
    return true;
  }
  bool step(const Op::S& o) {
    xor_sensitivity(x_[o.qubit], z_[o.qubit]);
    return true;
  }
  bool step(const Op::SqrtX& o) {
    xor_sensitivity(z_[o.qubit], x_[o.qubit]);
    return true;
  }
  bool step(const Op::Cx& o) {
    xor_sensitivity(x_[o.control], x_[o.target]);
    xor_sensitivity(z_[o.target], z_[o.control]);
    return true;
  }
  bool step(const Op::Cz& o) {
    xor_sensitivity(x_[o.a], z_[o.b]);
    xor_sensitivity(x_[o.b], z_[o.a]);
    return true;
  }
  bool step(const Op::Swap& o) {
    std::swap(x_[o.a], x_[o.b]);
    std::swap(z_[o.a], z_[o.b]);
    return true;
  }
  // One-Pauli flips (X, Y or Z) are merged by `merge_flips`; this is the
  // depolarizing kind.
  bool step(const Op::PauliError& o) {
    if (o.p == 0.0 || o.pauli < 3) return true;
    const double rate = one_qubit_rate(o.p);
    for (std::uint8_t pauli = 1; pauli <= 3; ++pauli) {
      find(std::array{Term{o.qubit, pauli}}, faults_[pauli - 1]);
      rates_[pauli - 1] = rate;
    }
    merge_channel(3);
    return true;
  }
  bool step(const Op::Depolarize2& o) {
    if (o.p == 0.0) return true;
    for (std::uint8_t k = 1; k <= 15; ++k) {
      const auto on_a = static_cast<std::uint8_t>(k >> 2), on_b = static_cast<std::uint8_t>(k & 3);
      Fault& fault = faults_[k - 1];
      if (on_a == 0) {
        find(std::array{Term{o.b, on_b}}, fault);
      } else if (on_b == 0) {
        find(std::array{Term{o.a, on_a}}, fault);
      } else {
        find(std::array{Term{o.a, on_a}, Term{o.b, on_b}}, fault);
      }
    }
    rates_.fill(two_qubit_rate(o.p));
    merge_channel(15);
    return true;
  }
  bool step(const Op::ObservablePauli& o) {
    const std::array<std::uint32_t, 1> symptom{detectors_ + o.observable};
    if (o.pauli == 2 || o.pauli == 3) xor_sensitivity(x_[o.qubit], symptom);
    if (o.pauli == 1 || o.pauli == 2) xor_sensitivity(z_[o.qubit], symptom);
    return true;
  }

  // What the Pauli product of `terms` flips into `fault`: its X half meets
  // the X sensitivities of its factors, its Z half their Z sensitivities.
  template <std::size_t N>
  void find(const std::array<Term, N>& terms, Fault& fault) {
    fault.x_sets = touched_by(terms, x_, has_x);
    fault.z_sets = touched_by(terms, z_, has_z);
    fault.x = flipped_by(fault.x_sets, fault.x_sum);
    fault.z = flipped_by(fault.z_sets, fault.z_sum);
    fault.total = flipped_by_both(fault.x, fault.z, fault.total_sum);
  }

  std::uint32_t tag_at(std::size_t i) const { return i < c_.op_tags.size() ? c_.op_tags[i] : 0; }

  // Operation i as a flip of one Pauli (X, Y or Z) that can happen, or null.
  const Op::PauliError* flip_at(std::size_t i) const {
    const auto* e = std::get_if<Op::PauliError>(&c_.ops[i].op);
    return e != nullptr && e->pauli < 3 && e->p != 0.0 ? e : nullptr;
  }

  // Merges the flips of one qubit that meet at one point: operation i and
  // the flips right before it on the same qubit under the same tag (as
  // PAULI_CHANNEL_1 lowers to), nothing between them changing what they
  // flip, as the faults of one channel. The index of the first of them.
  std::size_t merge_flips(std::size_t i) {
    const std::uint32_t qubit = flip_at(i)->qubit;
    std::size_t count = 0, first = i;
    for (std::size_t j = i + 1; j-- > 0 && count < faults_.size();) {
      const Op::PauliError* e = flip_at(j);
      if (e == nullptr || e->qubit != qubit || tag_at(j) != tag_) break;
      find(std::array{Term{qubit, static_cast<std::uint8_t>(e->pauli + 1)}}, faults_[count]);
      rates_[count++] = e->p;
      first = j;
    }
    merge_channel(count);
    return first;
  }

  // Whether a fault of a channel is to be cut into the pieces its channel's
  // faults flip: when it is an X and a Z at once (both halves flip
  // detectors), or flips more than two detectors. A fault of one half that
  // flips at most two detectors is an edge of its own: it is what the
  // circuit does, and the edge joins checks of one kind.
  bool to_cut(const Fault& f) const {
    const bool both = detectors_in(f.x, detectors_) > 0 && detectors_in(f.z, detectors_) > 0;
    return both || detectors_in(f.total, detectors_) > 2;
  }

  // Merges the first `count` faults of `faults_`, the independent faults of
  // one noise channel at the rates of `rates_`, in that order: each that
  // `to_cut` names cut into the pieces the channel's faults give where they
  // make it up, any other split as a product is.
  void merge_channel(std::size_t count) {
    const std::span<const Fault> channel(faults_.data(), count);
    if (count > 1) pieces_.reset(channel, detectors_);
    for (std::size_t k = 0; k < count; ++k) {
      const Fault& f = channel[k];
      if (f.total.empty()) continue;
      if (count == 1 || !to_cut(f) || !pieces_.cut(f, parts_)) {
        parts_of_product(f.total, f.x, f.z, f.x_sets, f.z_sets, detectors_, parts_);
      }
      merged_.add(key_of(f.total, tag_, parts_, detectors_), rates_[k]);
    }
  }

  const Circuit& c_;
  std::uint64_t most_bytes_;
  std::uint32_t detectors_;
  std::vector<Symptoms> records_;  // per measurement: what flips when its result flips
  std::vector<Symptoms> x_;        // per qubit: what an X error here flips
  std::vector<Symptoms> z_;        // per qubit: what a Z error here flips
  Merged merged_;
  std::uint32_t tag_ = 0;
  // The faults of the noise being merged, at most fifteen, their rates, and
  // the pieces they give.
  std::array<Fault, 15> faults_;
  std::array<double, 15> rates_{};
  ChannelPieces pieces_;
  // Reused buffers: the spare that sensitivity updates trade with, and the
  // parts of the error being merged.
  Symptoms spare_;
  PartList parts_;
};

}  // namespace

std::uint64_t model_bytes(const ErrorModel& model) {
  std::uint64_t bytes = list_bytes(model.mechanisms) + list_bytes(model.coords);
  for (const Mechanism& m : model.mechanisms) bytes += owned_bytes(m);
  for (const std::vector<double>& c : model.coords) bytes += list_bytes(c);
  return bytes;
}

FrameResult<ErrorModel> error_model(const Circuit& circuit, std::uint64_t most_bytes) {
  auto mechanisms = Walk(circuit, most_bytes).run();
  if (!mechanisms) return std::move(mechanisms).error();
  ErrorModel model;
  model.mechanisms = std::move(mechanisms).value();
  model.detectors = static_cast<std::uint32_t>(circuit.detectors.size());
  model.observables = static_cast<std::uint32_t>(circuit.observables.size());
  if (std::any_of(circuit.coords.begin(), circuit.coords.end(), [](const auto& c) { return !c.empty(); })) {
    model.coords = circuit.coords;
  }
  if (model_bytes(model) > most_bytes) return FrameError::held(most_bytes);
  return model;
}

}  // namespace kiv_zuverur::zuverur_frame
