#include "zuverur_tn/network.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace kiv_zuverur::zuverur_tn {

using linalg::C;

namespace {

constexpr C kOne{1.0, 0.0};
constexpr C kZero{0.0, 0.0};

// Whether the gate fits n qubits (see `Network::build`), checked in order.
bool gate_fits(std::uint32_t n, const gates::Gate& gate) {
  const std::size_t k = gate.qubits.size();
  if (k == 0) return false;
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = i + 1; j < k; ++j)
      if (gate.qubits[i] == gate.qubits[j]) return false;
  for (const std::uint32_t q : gate.qubits)
    if (q >= n) return false;
  return k < 32 && gate.matrix.size() == (std::uint64_t{1} << (2 * k));
}

// x with bit b inserted at position `bit`; the bits from `bit` upwards move up.
std::uint64_t insert_bit(std::uint64_t x, std::uint64_t b, unsigned bit) {
  const std::uint64_t low = x & ((std::uint64_t{1} << bit) - 1);
  return ((x >> bit) << (bit + 1)) | (b << bit) | low;
}

// The core of a gate while it is split: `bonds` bond indices, then the rows,
// then the columns over the qubits still in it, most significant first.
struct Core {
  std::vector<C> entries;
  std::size_t bonds = 0;
  std::vector<std::uint32_t> qubits;

  std::uint64_t side() const { return std::uint64_t{1} << qubits.size(); }

  // Whether every entry whose row and column differ in the bit of qubit
  // position p is exactly zero.
  bool diagonal_in(std::size_t p) const {
    const std::uint64_t dim = side();
    const unsigned bit = static_cast<unsigned>(qubits.size() - 1 - p);
    for (std::uint64_t e = 0; e < entries.size(); ++e) {
      const std::uint64_t col = e % dim;
      const std::uint64_t row = (e / dim) % dim;
      if (((row ^ col) >> bit & 1) != 0 && !is_zero(entries[e])) return false;
    }
    return true;
  }

  // Moves qubit position p out of the rows and columns into a new bond index
  // placed after the earlier bonds.
  void split_off(std::size_t p) {
    const std::uint64_t dim = side();
    const std::uint64_t half = dim / 2;
    const unsigned bit = static_cast<unsigned>(qubits.size() - 1 - p);
    const std::uint64_t bond_values = std::uint64_t{1} << bonds;
    std::vector<C> next(entries.size() / 2);
    std::uint64_t at = 0;
    for (std::uint64_t earlier = 0; earlier < bond_values; ++earlier)
      for (std::uint64_t b = 0; b < 2; ++b)
        for (std::uint64_t row = 0; row < half; ++row)
          for (std::uint64_t col = 0; col < half; ++col)
            next[at++] = entries[(earlier * dim + insert_bit(row, b, bit)) * dim + insert_bit(col, b, bit)];
    entries = std::move(next);
    ++bonds;
    qubits.erase(qubits.begin() + static_cast<std::ptrdiff_t>(p));
  }
};

// Phase 1 of `reduce`: the value at which leg number `at` of t is fixed, if
// it is: the only index on that leg whose entries are not all exactly zero.
bool fixed_value(const Tensor& t, std::size_t at, const Dims& dims, std::uint64_t& value) {
  const std::uint64_t d = dims[t.legs[at]];
  if (t.data.empty() || d == 0) return false;
  std::uint64_t stride = 1;
  for (std::size_t i = at + 1; i < t.legs.size(); ++i) stride *= dims[t.legs[i]];
  bool seen = false;
  for (std::uint64_t e = 0; e < t.data.size(); ++e) {
    if (is_zero(t.data[e])) continue;
    const std::uint64_t index = (e / stride) % d;
    if (!seen) {
      value = index;
      seen = true;
    } else if (index != value) {
      return false;
    }
  }
  return seen;
}

// For every leg number, the positions of the tensors holding it, in
// increasing order.
std::vector<std::vector<std::size_t>> holders_of(const std::vector<Tensor>& tensors, std::size_t legs) {
  std::vector<std::vector<std::size_t>> holders(legs);
  for (std::size_t i = 0; i < tensors.size(); ++i)
    for (const Leg leg : tensors[i].legs) {
      if (leg >= holders.size()) internal_fault("a leg number outside the dimension table");
      holders[leg].push_back(i);
    }
  return holders;
}

// Phase 1: the first fixed leg in list and leg order is fixed everywhere,
// again and again, until none is left. A tensor found without a fixed leg
// keeps none until one of its legs is fixed, so only the holders of a fixed
// leg are looked at again: the same legs are fixed in the same order as a
// scan from the first tensor after every fix would, in time linear in the
// entries rather than in their square.
void push_fixed_legs(Network& net) {
  const std::vector<std::vector<std::size_t>> holders = holders_of(net.tensors, net.dims.size());
  std::set<std::size_t> unread;
  for (std::size_t i = 0; i < net.tensors.size(); ++i) unread.insert(unread.end(), i);
  while (!unread.empty()) {
    const std::size_t first = *unread.begin();
    const Tensor& t = net.tensors[first];
    bool fixed = false;
    for (std::size_t at = 0; at < t.legs.size() && !fixed; ++at) {
      const Leg leg = t.legs[at];
      if (holds(net.open, leg)) continue;
      std::uint64_t value = 0;
      if (!fixed_value(t, at, net.dims, value)) continue;
      // Fixing a leg only takes it out of the tensors that hold it.
      for (const std::size_t u : holders[leg]) {
        fix_leg(net.tensors[u], leg, value, net.dims);
        unread.insert(u);
      }
      fixed = true;
    }
    if (!fixed) unread.erase(unread.begin());
  }
}

void fold_scalars(std::vector<Tensor>& tensors) {
  if (tensors.size() < 2) return;
  const auto scalar = [](const Tensor& t) { return t.legs.empty(); };
  const auto first_scalar = std::find_if(tensors.begin(), tensors.end(), scalar);
  if (first_scalar == tensors.end()) return;
  const auto first_with_legs = std::find_if_not(tensors.begin(), tensors.end(), scalar);
  const std::size_t target =
      static_cast<std::size_t>((first_with_legs != tensors.end() ? first_with_legs : first_scalar) - tensors.begin());
  C product = kOne;
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    if (i == target || !scalar(tensors[i])) continue;
    if (tensors[i].data.empty()) internal_fault("a scalar tensor without its entry");
    product = product * tensors[i].data[0];
  }
  for (C& entry : tensors[target].data) entry = entry * product;
  std::vector<Tensor> kept;
  kept.reserve(tensors.size());
  for (std::size_t i = 0; i < tensors.size(); ++i)
    if (i == target || !scalar(tensors[i])) kept.push_back(std::move(tensors[i]));
  tensors = std::move(kept);
}

// Phase 3: a tensor of one or two legs merges into the first other holder of
// one of its legs when the result has no more legs than that holder; the
// first such tensor in list order merges first, and the merged tensor takes
// the earlier of the two places. Places are kept by their first positions
// (a merged-away tensor leaves a gap, closed at the end), so the list order
// is the order of the positions. Whether a tensor merges depends only on the
// holders of its legs, so after a merge only the merged tensor and the
// holders of its and its parts' legs are looked at again: the merges are
// those, in the same order, that a scan from the first tensor after every
// merge would make.
void absorb_small_tensors(Network& net) {
  std::vector<Tensor>& tensors = net.tensors;
  std::vector<bool> present(tensors.size(), true);
  std::size_t left = tensors.size();
  std::vector<std::vector<std::size_t>> holders = holders_of(tensors, net.dims.size());
  const auto small = [&](std::size_t i) { return tensors[i].legs.size() == 1 || tensors[i].legs.size() == 2; };
  std::set<std::size_t> unread;
  for (std::size_t i = 0; i < tensors.size(); ++i)
    if (small(i)) unread.insert(unread.end(), i);

  // The merge of m with the first other holder of one of its legs, if one
  // keeps no more legs than that holder: the holder's position.
  const auto partner_of = [&](std::size_t m) -> std::optional<std::size_t> {
    const auto& legs = tensors[m].legs;
    for (const Leg leg : legs) {
      const auto& list = holders[leg];
      const auto found = std::find_if(list.begin(), list.end(), [m](std::size_t i) { return i != m; });
      if (found == list.end()) continue;
      const auto& other = tensors[*found].legs;
      std::size_t kept = 0;
      for (const Leg l : legs) kept += !holds(other, l) || holds(net.open, l) ? 1 : 0;
      for (const Leg l : other) kept += !holds(legs, l) ? 1 : 0;
      if (kept <= other.size()) return *found;
    }
    return std::nullopt;
  };

  while (left > 1 && !unread.empty()) {
    const std::size_t m = *unread.begin();
    const std::optional<std::size_t> partner = partner_of(m);
    if (!partner) {
      unread.erase(unread.begin());
      continue;
    }
    const std::size_t earlier = std::min(m, *partner);
    const std::size_t later = std::max(m, *partner);
    // Every holder of a leg of the two parts may merge otherwise now.
    std::vector<std::size_t> touched;
    for (const std::size_t part : {earlier, later})
      for (const Leg leg : tensors[part].legs) {
        auto& list = holders[leg];
        touched.insert(touched.end(), list.begin(), list.end());
        std::erase_if(list, [&](std::size_t i) { return i == earlier || i == later; });
      }
    const bool later_first = tensors[later].legs.size() > tensors[earlier].legs.size();
    const Tensor& first = later_first ? tensors[later] : tensors[earlier];
    const Tensor& second = later_first ? tensors[earlier] : tensors[later];
    Tensor merged = contract(first, second, net.dims, net.open);
    tensors[earlier] = std::move(merged);
    tensors[later] = Tensor{};
    present[later] = false;
    --left;
    unread.erase(later);
    for (const Leg leg : tensors[earlier].legs) {
      auto& list = holders[leg];
      list.insert(std::lower_bound(list.begin(), list.end(), earlier), earlier);
    }
    touched.push_back(earlier);
    for (const std::size_t i : touched) {
      if (!present[i]) continue;
      if (small(i))
        unread.insert(i);
      else
        unread.erase(i);
    }
  }

  std::vector<Tensor> kept;
  kept.reserve(left);
  for (std::size_t i = 0; i < tensors.size(); ++i)
    if (present[i]) kept.push_back(std::move(tensors[i]));
  tensors = std::move(kept);
}

}  // namespace

TnResult<Built> Network::build(std::uint32_t n, const std::vector<gates::Gate>& gates,
                               std::span<const std::uint8_t> output) {
  if (output.size() != n || std::any_of(output.begin(), output.end(), [](std::uint8_t b) { return b > 1; }))
    return TnError::bad_output();
  for (std::size_t i = 0; i < gates.size(); ++i)
    if (!gate_fits(n, gates[i])) return TnError::bad_gate(i);

  Built built;
  auto& tensors = built.network.tensors;
  auto& places = built.places;
  const auto new_leg = [&places](double x, double y) {
    places.emplace_back(x, y);
    return static_cast<Leg>(places.size() - 1);
  };

  std::vector<Leg> current(n);
  for (std::uint32_t q = 0; q < n; ++q) current[q] = new_leg(q, -1.0);
  for (std::uint32_t q = 0; q < n; ++q) tensors.push_back(Tensor{{current[q]}, {kOne, kZero}});

  for (std::size_t i = 0; i < gates.size(); ++i) {
    const gates::Gate& gate = gates[i];
    const double y = static_cast<double>(i);
    double sum = 0.0;
    for (const std::uint32_t q : gate.qubits) sum += q;
    const double mean = sum / static_cast<double>(gate.qubits.size());

    Core core{gate.matrix, 0, gate.qubits};
    std::vector<Leg> bond_legs;
    while (core.qubits.size() > 1) {
      std::size_t p = 0;
      while (p < core.qubits.size() && !core.diagonal_in(p)) ++p;
      if (p == core.qubits.size()) break;
      const std::uint32_t q = core.qubits[p];
      const Leg bond = new_leg(mean, y);
      const Leg fresh = new_leg(q, y);
      std::vector<C> copy(8, kZero);
      copy[0] = kOne;
      copy[7] = kOne;
      tensors.push_back(Tensor{{fresh, current[q], bond}, std::move(copy)});
      current[q] = fresh;
      bond_legs.push_back(bond);
      core.split_off(p);
    }
    std::vector<Leg> legs = bond_legs;
    std::vector<Leg> fresh_legs;
    for (const std::uint32_t q : core.qubits) fresh_legs.push_back(new_leg(q, y));
    legs.insert(legs.end(), fresh_legs.begin(), fresh_legs.end());
    for (const std::uint32_t q : core.qubits) legs.push_back(current[q]);
    tensors.push_back(Tensor{std::move(legs), std::move(core.entries)});
    for (std::size_t r = 0; r < core.qubits.size(); ++r) current[core.qubits[r]] = fresh_legs[r];
  }

  for (std::uint32_t q = 0; q < n; ++q)
    tensors.push_back(Tensor{{current[q]}, output[q] == 0 ? std::vector<C>{kOne, kZero} : std::vector<C>{kZero, kOne}});
  built.network.dims.assign(places.size(), 2);
  return built;
}

std::vector<std::vector<Leg>> Network::shape(const std::vector<Tensor>& tensors) {
  std::vector<std::vector<Leg>> legs;
  legs.reserve(tensors.size());
  for (const Tensor& t : tensors) legs.push_back(t.legs);
  return legs;
}

void Network::reduce() {
  push_fixed_legs(*this);
  fold_scalars(tensors);
  absorb_small_tensors(*this);
}

}  // namespace kiv_zuverur::zuverur_tn
