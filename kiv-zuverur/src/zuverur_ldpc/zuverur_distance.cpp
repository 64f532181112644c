/*
 * Settles the distance of a CSS code by exhaustive depth-first search over qubit supports, and
 * finds the lightest error behind a given syndrome by the same kind of search. `certify` groups
 * the qubits into symmetry orbits, then runs `sector` twice with the two check families swapped.
 * `sector` gets a basis of logicals, packs rows and logicals into one bit column per qubit, and
 * lets `Search::grow` extend a support from one seed per orbit. `lightest_with_syndrome` drives
 * `Walk::go`, which keeps a byte per check instead. Both searches share one mutable state down the
 * recursion, so each level must undo its changes before it returns.
 */
#include "zuverur_distance.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

#include "domain_tags.hpp"
#include "hash.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_distance {
namespace {

// Never zero, so a packed vector has a word to point at even for no bits: 0 and 64 bits take one
// word, 65 take two.
std::size_t words_for(std::size_t bits) { return bits == 0 ? 1 : (bits + 63) / 64; }

bool has_bit(std::span<const std::uint64_t> vector, std::size_t bit) {
  return ((vector[bit / 64] >> (bit % 64)) & 1U) != 0;
}

void toggle(std::span<std::uint64_t> vector, std::size_t bit) { vector[bit / 64] ^= std::uint64_t{1} << (bit % 64); }

std::vector<std::size_t> set_bits(std::span<const std::uint64_t> vector, std::size_t n) {
  std::vector<std::size_t> ids;
  for (std::size_t q = 0; q < n; ++q) {
    if (has_bit(vector, q)) ids.push_back(q);
  }
  return ids;
}

// Ones in bits [from, to) of a vector of `words` words.
std::vector<std::uint64_t> range_mask(std::size_t words, std::size_t from, std::size_t to) {
  std::vector<std::uint64_t> mask(words, 0);
  for (std::size_t bit = from; bit < to; ++bit) toggle(mask, bit);
  return mask;
}

// The state of one sector search. Columns are stored one after another,
// `words` each: bit v for row v of A, bit |A| + j for logical j.
struct Search {
  // Keeps a reference to the family, which must outlive the search.
  Search(const Family& a, const std::atomic<bool>* stop_flag) : rows(a), stop(stop_flag) {}

  const Family& rows;
  const std::atomic<bool>* stop;
  bool stopped = false;
  std::size_t words = 1;
  std::vector<std::uint64_t> columns;
  std::vector<std::uint64_t> row_mask;
  std::vector<std::uint64_t> logical_mask;
  // Cleared for a whole orbit once its seed has been searched, and not set again within the
  // sector.
  std::vector<bool> allowed;
  std::vector<bool> in_support;
  // Nonzero while some level above has already tried every extension through the qubit; that level
  // takes the mark back when it returns.
  std::vector<std::uint32_t> blocked;
  std::size_t max_degree = 1;
  std::uint64_t nodes = 0;
  // The current vector of each depth: the XOR of the columns of the support.
  std::vector<std::uint64_t> current;
  std::vector<std::size_t> support;
  // Exclusive limit as well as result: only a lighter support replaces it, so it never rises and
  // the pruning tightens with each find.
  std::size_t best_weight = 0;
  std::vector<std::size_t> best_witness;

  std::span<const std::uint64_t> column(std::size_t q) const { return {columns.data() + q * words, words}; }
  // The spans stay valid through the recursion because `current` gets its full size before the
  // search starts and is not resized during it.
  std::span<std::uint64_t> at_depth(std::size_t depth) { return {current.data() + depth * words, words}; }

  void grow();
};

// Expects the support's XOR already written at depth `support.size()`. Deeper calls write only to
// greater depths, so `vector` is still intact when the loop moves on to the next sibling.
void Search::grow() {
  // Relaxed order is enough, as the flag alone is read and no other data is published through it.
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
    stopped = true;
    return;
  }
  ++nodes;
  const std::size_t depth = support.size();
  const std::span<const std::uint64_t> vector = at_depth(depth);
  std::size_t violated = 0;
  bool logical = false;
  std::optional<std::size_t> lowest;
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t in_rows = vector[w] & row_mask[w];
    violated += static_cast<std::size_t>(std::popcount(in_rows));
    // Row numbers run across words: bit 3 of word 1 is row 67.
    if (in_rows != 0 && !lowest) lowest = w * 64 + static_cast<std::size_t>(std::countr_zero(in_rows));
    logical = logical || (vector[w] & logical_mask[w]) != 0;
  }
  // A support that commutes with A is never extended: any logical through it
  // would contain a lighter one or be heavier than this.
  if (violated == 0) {
    // Violating no row without touching a logical means a plain stabilizer, which is dropped.
    // Strictly lighter, so the first witness of a given weight stays.
    if (logical && depth < best_weight) {
      best_weight = depth;
      best_witness = support;
    }
    return;
  }
  // One more qubit could at best equal the best weight. Leaving here also keeps the subtraction
  // below from wrapping. With best weight 6, depth 2 and `max_degree` 3, three more qubits can
  // clear at most 9 rows, so 10 violated rows end the branch.
  if (best_weight <= depth + 1) return;
  // Each further qubit changes at most `max_degree` rows.
  if ((best_weight - depth - 1) * max_degree < violated) return;
  if (!lowest) internal_fault("a violated check");
  std::vector<std::size_t> tried;
  // Any completion must contain a further qubit of this row, or its parity would stay odd.
  // Branching on one violated row therefore misses nothing and keeps the branching to that row's
  // size.
  for (std::size_t q : rows[*lowest]) {
    if (!allowed[q] || in_support[q] || blocked[q] != 0) continue;
    in_support[q] = true;
    support.push_back(q);
    const std::span<std::uint64_t> next = at_depth(depth + 1);
    const std::span<const std::uint64_t> col = column(q);
    for (std::size_t w = 0; w < words; ++w) next[w] = vector[w] ^ col[w];
    grow();
    support.pop_back();
    in_support[q] = false;
    // Every extension through q is now tried; its later siblings skip it.
    ++blocked[q];
    tried.push_back(q);
    // After a find at depth + 1 no sibling can be lighter. The break comes after q is recorded in
    // `tried`, so its mark is still lifted below.
    if (best_weight <= depth + 1 || stopped) break;
  }
  // The marks hold only for supports that extend the present one; under another parent the same
  // qubits must be open again.
  for (std::size_t q : tried) --blocked[q];
}

// Lowest byte first, whatever the host's byte order: 0x0102 in 4 bytes gives 02 01 00 00. `bytes`
// may be at most 8, the width of the value.
void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The counts in front keep different groupings apart: {1}, {2} and {1, 2} do not give the same
// bytes. The order of supports and of qubits within them matters too.
void put_family(std::vector<std::uint8_t>& out, const Family& family) {
  put_le(out, family.size(), 8);
  for (const Support& support : family) {
    put_le(out, static_cast<std::uint32_t>(support.size()), 4);
    for (std::size_t q : support) put_le(out, static_cast<std::uint32_t>(q), 4);
  }
}

nlohmann::ordered_json optional_number(const std::optional<std::size_t>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json sector_json(const Sector& s) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // Without a find, `weight` is only the search limit plus one, so null is written in its place.
  out["distance"] = optional_number(s.found ? std::optional<std::size_t>(s.weight) : std::nullopt);
  out["witness"] = s.witness;
  out["no_logical_below"] = optional_number(s.no_logical_below);
  out["nodes"] = s.nodes;
  return out;
}

std::string reading(const DistanceCertificate& c) {
  if (c.found) {
    const std::string d = std::to_string(c.distance);
    // The number of correctable errors is floor((d - 1) / 2), so 5 and 6 both give 2; the zero
    // case is split off because the subtraction is unsigned.
    return "Every logical operator has weight at least " + d + ", in both sectors, by exhausting every support " +
           "lighter than that; the witnesses have weight " + d + ". Every error of weight up to " +
           std::to_string(c.distance == 0 ? 0 : (c.distance - 1) / 2) +
           " is correctable by a minimum-weight decoder.";
  }
  // Stands in for an absent limit, so that the other sector's value wins the minimum.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::size_t b = std::min(c.x.no_logical_below.value_or(kNone), c.z.no_logical_below.value_or(kNone));
  return "No logical lighter than " + std::to_string(b) + " exists in either sector; the search stopped at weight " +
         std::to_string(c.bound) + ", so the distance is not settled.";
}

// The walk of the syndrome search: which checks each qubit lies in, what is
// still violated, and the best error so far.
struct Walk {
  explicit Walk(const Family& family) : checks(family) {}

  const Family& checks;
  std::vector<std::vector<std::size_t>> checks_of;
  std::vector<bool> used;
  std::vector<std::uint32_t> blocked;
  std::size_t max_degree = 1;
  std::vector<std::uint8_t> residual;
  // Always the number of nonzero entries in `residual`; `flip` keeps the two in step.
  std::size_t violated = 0;
  std::vector<std::size_t> support;
  std::size_t best_weight = 0;
  std::vector<std::size_t> best;

  // Its own inverse: a second call with the same qubit restores both the residual and the count,
  // which is how `go` backtracks. It needs residual bytes of 0 or 1.
  void flip(std::size_t q) {
    for (std::size_t c : checks_of[q]) {
      violated = residual[c] != 0 ? violated - 1 : violated + 1;
      residual[c] ^= 1U;
    }
  }
  void go();
};

// Follows the pruning and sibling marks of `Search::grow`, but every support that clears the
// residual counts, with no test for a logical. A residual that is zero from the start gives the
// empty support of weight 0.
void Walk::go() {
  const std::size_t depth = support.size();
  if (violated == 0) {
    if (depth < best_weight) {
      best_weight = depth;
      best = support;
    }
    return;
  }
  if (best_weight <= depth + 1) return;
  if ((best_weight - depth - 1) * max_degree < violated) return;
  const auto lowest = std::find_if(residual.begin(), residual.end(), [](std::uint8_t r) { return r != 0; });
  if (lowest == residual.end()) internal_fault("a violated check");
  std::vector<std::size_t> tried;
  for (std::size_t q : checks[static_cast<std::size_t>(lowest - residual.begin())]) {
    if (used[q] || blocked[q] != 0) continue;
    used[q] = true;
    flip(q);
    support.push_back(q);
    go();
    support.pop_back();
    flip(q);
    used[q] = false;
    ++blocked[q];
    tried.push_back(q);
  }
  for (std::size_t q : tried) --blocked[q];
}

}  // namespace

bool Span::insert(std::span<const std::uint64_t> vector) { return zuverur_qec::insert_reduced(rows, vector); }

// Toggles rather than sets, so an id listed twice cancels itself, as it would in a sum over GF(2).
std::vector<std::uint64_t> packed(std::size_t n, std::span<const std::size_t> ids) {
  std::vector<std::uint64_t> vector(words_for(n), 0);
  for (std::size_t q : ids) {
    if (q / 64 >= vector.size()) internal_fault("a qubit lies beyond the packed width");
    toggle(vector, q);
  }
  return vector;
}

// Qubit q lies in block q / lm at row r and column o, and q - i is the block's first qubit, so no
// shift leaves its block. For l = 12, m = 6, qubit 77 is row 0, column 5 of the second block; the
// shifts send it to 83 and, wrapping around, to 72.
std::vector<std::vector<std::size_t>> bb_translations(std::uint32_t l, std::uint32_t m) {
  const std::size_t lm = std::size_t{l} * m;
  const auto translation = [&](std::size_t dx, std::size_t dy) {
    std::vector<std::size_t> image(2 * lm);
    for (std::size_t q = 0; q < 2 * lm; ++q) {
      const std::size_t i = q % lm, r = i / m, o = i % m;
      image[q] = (q - i) + ((r + dx) % l) * m + (o + dy) % m;
    }
    return image;
  };
  return {translation(1, 0), translation(0, 1)};
}

// Joining each qubit to its image is enough, since inverses and products of permutations stay
// within the connected groups. Groups come out ordered by smallest member, each ascending; with no
// generators every qubit is its own group.
std::vector<std::vector<std::size_t>> orbits(std::size_t n, const std::vector<std::vector<std::size_t>>& generators) {
  // Union-find with the smaller qubit as root, so each root is its orbit's
  // smallest member.
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  const auto root = [&](std::size_t q) {
    while (parent[q] != q) q = parent[q] = parent[parent[q]];
    return q;
  };
  for (const std::vector<std::size_t>& image : generators) {
    if (image.size() != n) internal_fault("a symmetry generator does not map every qubit");
    for (std::size_t q = 0; q < n; ++q) {
      if (image[q] >= n) internal_fault("a symmetry generator maps a qubit beyond the code");
      const std::size_t a = root(q), b = root(image[q]);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> group_of(n);
  for (std::size_t q = 0; q < n; ++q) {
    // The root is the smallest member, so q meets it first and its group exists before any other
    // member looks it up.
    const std::size_t r = root(q);
    if (r == q) {
      group_of[q] = groups.size();
      groups.emplace_back();
    }
    groups[group_of[r]].push_back(q);
  }
  return groups;
}

// Returns a basis of the vectors that overlap every support of `b` evenly, modulo the span of `a`.
// Seeding `s` with `a` makes the insert at the end refuse products of `a` and of logicals already
// accepted.
std::vector<Support> logicals(const Family& a, const Family& b, std::size_t n) {
  Span s, k;
  for (const Support& support : a) (void)s.insert(packed(n, support));
  for (const Support& support : b) (void)k.insert(packed(n, support));
  std::vector<bool> pivot(n, false);
  for (const zuverur_qec::Gf2Row& row : k.rows) pivot[row.pivot] = true;
  std::vector<Support> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (pivot[i]) continue;
    std::vector<std::uint64_t> kernel(words_for(n), 0);
    toggle(kernel, i);
    // Sets the free qubit i and the pivot of each row containing i. This needs fully reduced rows,
    // where a pivot occurs in its own row alone. Rows {0, 2} and {1, 2} with pivots 0 and 1 give
    // {0, 1, 2} for i = 2, which meets each row twice.
    for (const zuverur_qec::Gf2Row& row : k.rows) {
      if (has_bit(row.vector, i)) toggle(kernel, row.pivot);
    }
    if (s.insert(kernel)) out.push_back(set_bits(kernel, n));
  }
  return out;
}

// Each group in `starts` must be an orbit of symmetries that preserve both families, because only
// its first qubit is searched for the whole group.
Sector sector(const Family& a, const Family& b, std::size_t n, std::size_t bound,
              const std::vector<std::vector<std::size_t>>& starts, const std::atomic<bool>* stop) {
  // These lie in the kernel of `b`, while the search looks for supports in the kernel of `a`. Such
  // a support is a product of `b` exactly when it overlaps all of these evenly, so one odd overlap
  // marks it as a logical.
  const std::vector<Support> found_logicals = logicals(a, b, n);
  Sector out;
  if (found_logicals.empty()) return out;

  Search search(a, stop);
  // Rows and logicals share a column, so one XOR updates both: 72 rows and 12 logicals are 84
  // bits, two words.
  search.words = words_for(a.size() + found_logicals.size());
  search.columns.assign(n * search.words, 0);
  std::vector<std::size_t> degree(n, 0);
  for (std::size_t v = 0; v < a.size(); ++v) {
    for (std::size_t q : a[v]) {
      if (q >= n) internal_fault("a support lies beyond the code's qubits");
      toggle({search.columns.data() + q * search.words, search.words}, v);
      ++degree[q];
    }
  }
  for (std::size_t j = 0; j < found_logicals.size(); ++j) {
    for (std::size_t q : found_logicals[j]) toggle({search.columns.data() + q * search.words, search.words}, a.size() + j);
  }
  search.max_degree = std::max<std::size_t>(1, degree.empty() ? 1 : *std::max_element(degree.begin(), degree.end()));
  search.row_mask = range_mask(search.words, 0, a.size());
  search.logical_mask = range_mask(search.words, a.size(), a.size() + found_logicals.size());
  search.allowed.assign(n, true);
  search.in_support.assign(n, false);
  search.blocked.assign(n, 0);
  // No support is heavier than n, and the sector has a logical, so a bound
  // past n searches exactly what n does; keeping to n also keeps bound + 1
  // from wrapping.
  const std::size_t reach = std::min(bound, n);
  // Depths run from 0 to reach + 1. The seed goes to depth 1 even when reach is 0, and slot 0 is
  // left unused.
  search.current.assign((reach + 2) * search.words, 0);
  // One past the reach stands for nothing found yet and still admits a logical of weight `reach`.
  search.best_weight = reach + 1;

  for (const std::vector<std::size_t>& group : starts) {
    if (group.empty()) internal_fault("a start group without a qubit");
    for (std::size_t q : group) {
      if (q >= n) internal_fault("a start qubit beyond the code's qubits");
    }
    const std::size_t seed = group.front();
    search.in_support[seed] = true;
    search.support.assign(1, seed);
    const std::span<const std::uint64_t> col = search.column(seed);
    // Depth 1 starts `words` words in, matching the support of one qubit that `grow` is about to
    // read.
    std::copy(col.begin(), col.end(), search.current.begin() + static_cast<std::ptrdiff_t>(search.words));
    search.grow();
    search.in_support[seed] = false;
    if (search.stopped) break;
    // Every logical through this orbit has an image through its seed, which
    // was just searched.
    for (std::size_t q : group) search.allowed[q] = false;
  }
  search.support.clear();

  out.found = search.best_weight <= reach;
  out.weight = search.best_weight;
  out.witness = search.best_witness;
  // The witness was recorded in the order of growth, not by qubit.
  std::sort(out.witness.begin(), out.witness.end());
  out.no_logical_below = out.found ? search.best_weight : reach + 1;
  out.nodes = search.nodes;
  out.stopped = search.stopped;
  return out;
}

// The name and k are left out, so the digest in `certify` depends only on the qubit count and the
// two families as listed.
std::vector<std::uint8_t> families_bytes(const zuverur_qec::CssCode& code) {
  std::vector<std::uint8_t> out(domain_tags::kFamilies.begin(), domain_tags::kFamilies.end());
  put_le(out, code.n, 8);
  put_family(out, code.checks);
  put_family(out, code.stabs);
  return out;
}

nlohmann::ordered_json DistanceCertificate::to_json() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["format"] = "kiv.zuverur.distance/1";
  out["code"] = code;
  out["n"] = n;
  out["k"] = k;
  out["families"] = families;
  out["distance"] = optional_number(found ? std::optional<std::size_t>(distance) : std::nullopt);
  out["x"] = sector_json(x);
  out["z"] = sector_json(z);
  out["bound"] = bound;
  out["symmetries"] = symmetries;
  out["orbits"] = orbits;
  out["method"] =
      "exhaustive search over connected supports, grown check by check, each logical's weight below the bound ruled "
      "out";
  out["reading"] = reading(*this);
  return out;
}

DistanceCertificate certify(const zuverur_qec::CssCode& code, const std::vector<std::vector<std::size_t>>& symmetries,
                            std::size_t bound, const std::atomic<bool>* stop) {
  const std::vector<std::vector<std::size_t>> starts = orbits(code.n, symmetries);
  DistanceCertificate c;
  // Both sectors use the same orbits; swapping the families turns the search from one kind of
  // logical to the other.
  c.x = sector(code.checks, code.stabs, code.n, bound, starts, stop);
  c.z = sector(code.stabs, code.checks, code.n, bound, starts, stop);
  c.found = c.x.found && c.z.found;
  // Meaningful only with `found`, as a sector without a find may contribute its limit plus one.
  c.distance = std::min(c.x.weight, c.z.weight);
  c.code = code.name;
  c.families = hash::hex(hash::blake3(families_bytes(code)));
  c.n = code.n;
  c.k = code.k;
  c.symmetries = symmetries.size();
  c.orbits = starts.size();
  // The bound as asked for, though `sector` itself searches no further than n.
  c.bound = bound;
  return c;
}

// A syndrome shorter than the checks leaves the rest satisfied, bytes past them are ignored, and
// any nonzero byte counts as violated. For a maximum weight of 3 on 9 qubits the best weight
// starts at 4, and if it is still 4 after the walk the answer is none.
std::optional<Support> lightest_with_syndrome(const Family& checks, std::size_t n,
                                              std::span<const std::uint8_t> syndrome, std::size_t max_weight) {
  Walk walk(checks);
  walk.checks_of.resize(n);
  for (std::size_t c = 0; c < checks.size(); ++c) {
    for (std::size_t q : checks[c]) {
      if (q >= n) internal_fault("a check reaches beyond the code's qubits");
      walk.checks_of[q].push_back(c);
    }
  }
  for (const std::vector<std::size_t>& of : walk.checks_of) walk.max_degree = std::max(walk.max_degree, of.size());
  walk.used.assign(n, false);
  walk.blocked.assign(n, 0);
  walk.residual.assign(checks.size(), 0);
  for (std::size_t c = 0; c < checks.size() && c < syndrome.size(); ++c) {
    walk.residual[c] = syndrome[c] != 0 ? 1 : 0;
    walk.violated += walk.residual[c];
  }
  // No error is heavier than n; keeping to n keeps max_weight + 1 from
  // wrapping.
  walk.best_weight = std::min(max_weight, n) + 1;
  walk.go();
  if (walk.best_weight > std::min(max_weight, n)) return std::nullopt;
  std::sort(walk.best.begin(), walk.best.end());
  return walk.best;
}

}  // namespace kiv_zuverur::zuverur_distance
