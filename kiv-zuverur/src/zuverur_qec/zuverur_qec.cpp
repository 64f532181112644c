#include "zuverur_qec/zuverur_qec.hpp"

#include <algorithm>
#include <bit>
#include <optional>

#include "domain_tags.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_qec {
namespace {

bool has_bit(std::span<const std::uint64_t> vector, std::size_t bit) {
  const std::size_t word = bit / 64;
  return word < vector.size() && ((vector[word] >> (bit % 64)) & 1U) != 0;
}

void xor_into(std::vector<std::uint64_t>& target, std::span<const std::uint64_t> source) {
  const std::size_t shorter = std::min(target.size(), source.size());
  for (std::size_t w = 0; w < shorter; ++w) target[w] ^= source[w];
}

// The vector's lowest set bit; none when it is all zero.
std::optional<std::size_t> lowest_bit(std::span<const std::uint64_t> vector) {
  for (std::size_t w = 0; w < vector.size(); ++w) {
    if (vector[w] != 0) return w * 64 + static_cast<std::size_t>(std::countr_zero(vector[w]));
  }
  return std::nullopt;
}

// Sets bit q for each member; a repeated member counts once.
std::vector<std::uint64_t> packed(std::span<const std::size_t> members, std::size_t words) {
  std::vector<std::uint64_t> vector(words, 0);
  for (std::size_t q : members) {
    if (q / 64 >= words) internal_fault("a qubit of a support lies beyond the packed width of its basis");
    vector[q / 64] |= std::uint64_t{1} << (q % 64);
  }
  return vector;
}

std::size_t rank_of(const Family& family, std::size_t n) { return Gf2Basis::from_rows(family, n).rows.size(); }

void sort_unique(Family& family) {
  for (Support& support : family) {
    std::sort(support.begin(), support.end());
    support.erase(std::unique(support.begin(), support.end()), support.end());
  }
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

bool insert_reduced(std::vector<Gf2Row>& rows, std::span<const std::uint64_t> vector) {
  std::vector<std::uint64_t> v(vector.begin(), vector.end());
  for (const Gf2Row& row : rows) {
    if (has_bit(v, row.pivot)) xor_into(v, row.vector);
  }
  const auto pivot = lowest_bit(v);
  if (!pivot) return false;
  for (Gf2Row& row : rows) {
    if (has_bit(row.vector, *pivot)) xor_into(row.vector, v);
  }
  rows.push_back(Gf2Row{*pivot, std::move(v)});
  return true;
}

Gf2Basis Gf2Basis::from_rows(const Family& rows, std::size_t n) {
  Gf2Basis basis;
  basis.words = n == 0 ? 1 : (n + 63) / 64;
  std::vector<Gf2Row> reduced;
  for (const Support& support : rows) (void)insert_reduced(reduced, packed(support, basis.words));
  for (Gf2Row& row : reduced) {
    basis.pivots.push_back(row.pivot);
    basis.rows.push_back(std::move(row.vector));
  }
  return basis;
}

bool Gf2Basis::contains(std::span<const std::size_t> ids) const {
  std::vector<std::uint64_t> v = packed(ids, words);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (has_bit(v, pivots[i])) xor_into(v, rows[i]);
  }
  return !lowest_bit(v).has_value();
}

CssCode CssCode::create(std::string name, std::size_t n, Family checks, Family stabs) {
  CssCode code;
  code.name = std::move(name);
  code.n = n;
  code.stab_basis = Gf2Basis::from_rows(stabs, n);
  const std::size_t ranks = rank_of(checks, n) + code.stab_basis.rows.size();
  code.k = ranks >= n ? 0 : n - ranks;
  code.checks = std::move(checks);
  code.stabs = std::move(stabs);
  return code;
}

CssCode CssCode::from_families(std::string name, std::size_t n, Family checks, Family stabs) {
  sort_unique(checks);
  sort_unique(stabs);
  return create(std::move(name), n, std::move(checks), std::move(stabs));
}

CssCode CssCode::toric(std::size_t size) {
  const std::size_t l = size;
  // Coordinates wrap around; adding l before subtracting keeps them unsigned.
  const auto h = [l](std::size_t r, std::size_t c) { return l * (r % l) + c % l; };
  const auto v = [l](std::size_t r, std::size_t c) { return l * l + l * (r % l) + c % l; };
  Family checks, stabs;
  for (std::size_t r = 0; r < l; ++r) {
    for (std::size_t c = 0; c < l; ++c) {
      checks.push_back({h(r, c), h(r + 1, c), v(r, c), v(r, c + 1)});
      stabs.push_back({h(r, c), h(r, c + l - 1), v(r, c), v(r + l - 1, c)});
    }
  }
  return from_families("toric:L" + std::to_string(l), 2 * l * l, std::move(checks), std::move(stabs));
}

CssCode CssCode::surface(std::size_t distance) {
  const std::size_t d = distance;
  if (d < 3 || d % 2 == 0) internal_fault("rotated surface code needs an odd distance >= 3");
  Family checks, stabs;
  for (std::size_t r = 0; r + 1 < d; ++r) {
    for (std::size_t c = 0; c + 1 < d; ++c) {
      Support square{r * d + c, r * d + c + 1, (r + 1) * d + c, (r + 1) * d + c + 1};
      ((r + c) % 2 == 0 ? checks : stabs).push_back(std::move(square));
    }
  }
  const std::size_t half = (d - 1) / 2;
  for (std::size_t i = 0; i < half; ++i) stabs.push_back({2 * i, 2 * i + 1});
  for (std::size_t i = 0; i < half; ++i) stabs.push_back({(d - 1) * d + 2 * i + 1, (d - 1) * d + 2 * i + 2});
  for (std::size_t i = 0; i < half; ++i) checks.push_back({(2 * i + 1) * d, (2 * i + 2) * d});
  for (std::size_t i = 0; i < half; ++i) checks.push_back({(2 * i + 1) * d - 1, (2 * i + 2) * d - 1});
  return from_families("surface:d" + std::to_string(d), d * d, std::move(checks), std::move(stabs));
}

std::vector<std::uint8_t> CssCode::check_matrix_bytes() const {
  std::vector<std::uint8_t> out(domain_tags::kCheckMatrix.begin(), domain_tags::kCheckMatrix.end());
  put_u64(out, n);
  for (const Support& support : checks) {
    put_u32(out, static_cast<std::uint32_t>(support.size()));
    for (std::size_t q : support) put_u32(out, static_cast<std::uint32_t>(q));
  }
  return out;
}

std::vector<std::uint8_t> syndrome_of(const Family& rows, std::span<const std::uint8_t> bits) {
  std::vector<std::uint8_t> syndrome;
  syndrome.reserve(rows.size());
  for (const Support& support : rows) {
    std::uint8_t parity = 0;
    for (std::size_t q : support) {
      if (q >= bits.size()) internal_fault("a syndrome support reaches past the flips");
      parity ^= bits[q];
    }
    syndrome.push_back(parity & 1U);
  }
  return syndrome;
}

std::vector<std::uint32_t> bits_to_ids(std::span<const std::uint8_t> bits) {
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == 1) ids.push_back(static_cast<std::uint32_t>(i));
  }
  return ids;
}

}  // namespace kiv_zuverur::zuverur_qec
