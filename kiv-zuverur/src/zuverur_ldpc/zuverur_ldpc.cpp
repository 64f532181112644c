#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace kiv_zuverur::zuverur_ldpc {
namespace {

// The rank of a family over `n` qubits, by toggling each support's bits into
// a vector and inserting it into a fresh span.
std::size_t rank_of(const zuverur_qec::Family& family, std::size_t n) {
  const std::size_t words = (n + 63) / 64;
  Span span;
  for (const zuverur_qec::Support& support : family) {
    std::vector<std::uint64_t> vector(words, 0);
    for (std::size_t q : support) vector[q / 64] ^= std::uint64_t{1} << (q % 64);
    span.insert(vector);
  }
  return span.rows.size();
}

}  // namespace

void Span::insert(std::span<const std::uint64_t> vector) { (void)zuverur_qec::insert_reduced(rows, vector); }

zuverur_qec::Family BbCode::hx() const {
  const std::uint32_t lm = l * m;
  zuverur_qec::Family family;
  family.reserve(lm);
  for (std::uint32_t i = 0; i < lm; ++i) {
    const std::uint32_t r = i / m, o = i % m;
    family.push_back({
        ((r + a0 % l) % l) * m + o,
        r * m + (o + a1 % m) % m,
        r * m + (o + a2 % m) % m,
        lm + r * m + (o + b0 % m) % m,
        lm + ((r + b1 % l) % l) * m + o,
        lm + ((r + b2 % l) % l) * m + o,
    });
  }
  return family;
}

zuverur_qec::Family BbCode::hz() const {
  const std::uint32_t lm = l * m;
  // Subtraction modulo the shift's order, the exponent reduced first.
  const auto back = [](std::uint32_t at, std::uint32_t by, std::uint32_t order) {
    return (at + order - by % order) % order;
  };
  zuverur_qec::Family family;
  family.reserve(lm);
  for (std::uint32_t i = 0; i < lm; ++i) {
    const std::uint32_t r = i / m, o = i % m;
    family.push_back({
        r * m + back(o, b0, m),
        back(r, b1, l) * m + o,
        back(r, b2, l) * m + o,
        lm + back(r, a0, l) * m + o,
        lm + r * m + back(o, a1, m),
        lm + r * m + back(o, a2, m),
    });
  }
  return family;
}

std::size_t BbCode::k() const {
  const std::size_t n = 2 * std::size_t{l * m};
  const std::size_t ranks = rank_of(hx(), n) + rank_of(hz(), n);
  return ranks >= n ? 0 : n - ranks;
}

}  // namespace kiv_zuverur::zuverur_ldpc
