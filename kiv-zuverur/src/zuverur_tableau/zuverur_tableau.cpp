#include "zuverur_tableau/zuverur_tableau.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "numeric/bit_words.hpp"
#include "pool.hpp"
#include "splitmix.hpp"
#include "text.hpp"

namespace kiv_zuverur::zuverur_tableau {
namespace {

using Word = std::uint64_t;

constexpr std::size_t words_for_bits(std::size_t bits) { return (bits + 63) / 64; }

bool bit_of(const Word* v, std::size_t i) { return (v[i / 64] >> (i % 64)) & 1U; }
void set_bit(Word* v, std::size_t i) { v[i / 64] |= Word{1} << (i % 64); }

// Bit i of the result is the XOR of bits 0..i-1 of w.
Word exclusive_prefix_xor(Word w) {
  Word p = w;
  p ^= p << 1;
  p ^= p << 2;
  p ^= p << 4;
  p ^= p << 8;
  p ^= p << 16;
  p ^= p << 32;
  return p << 1;
}

// The letter-product factors of i, as masks, for left·right at each bit:
// +i for Z·X, X·Y, Y·Z and −i for X·Z, Y·X, Z·Y.
inline Word plus_i(Word x1, Word z1, Word x2, Word z2) {
  return (~x1 & z1 & x2 & ~z2) | (x1 & z2 & (z1 ^ x2));
}
inline Word minus_i(Word x1, Word z1, Word x2, Word z2) {
  return (x1 & ~z1 & ~x2 & z2) | (z1 & x2 & (x1 ^ z2));
}

// Per-bit counters modulo 4 held as two bit planes (c1 c0), so that the
// factors of i of a whole row product are summed with word operations and
// counted only once at the end.
struct QuarterTurns {
  Word c0 = 0, c1 = 0;
  void add_one(Word m) {
    c1 ^= c0 & m;
    c0 ^= m;
  }
  void sub_one(Word m) {
    c1 ^= ~c0 & m;
    c0 ^= m;
  }
  unsigned total() const {
    return static_cast<unsigned>(std::popcount(c0)) + 2U * static_cast<unsigned>(std::popcount(c1));
  }
};

// Row i of `rows` becomes row j · row i, where row j is known to be identity
// outside words [lo, hi). Two words at a time in the 128-bit registers every
// x86-64 has, each lane counting its own quarter turns: the counts differ
// from one count over all words only by multiples of four, and only the
// total modulo four decides the sign.
void mul_into_range(Rows& rows, std::size_t i, std::size_t j, std::size_t lo, std::size_t hi) {
  Word* __restrict xi = rows.x_row(i);
  Word* __restrict zi = rows.z_row(i);
  const Word* __restrict xj = rows.x_row(j);
  const Word* __restrict zj = rows.z_row(j);
  std::size_t w = lo;
  __m128i c0 = _mm_setzero_si128(), c1 = _mm_setzero_si128();
  for (; w + 2 <= hi; w += 2) {
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xj + w));
    const __m128i z1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zj + w));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xi + w));
    const __m128i z2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zi + w));
    // plus_i and minus_i below, lane by lane.
    const __m128i plus = _mm_or_si128(_mm_andnot_si128(x1, _mm_andnot_si128(z2, _mm_and_si128(z1, x2))),
                                      _mm_and_si128(_mm_and_si128(x1, z2), _mm_xor_si128(z1, x2)));
    const __m128i minus = _mm_or_si128(_mm_andnot_si128(z1, _mm_andnot_si128(x2, _mm_and_si128(x1, z2))),
                                       _mm_and_si128(_mm_and_si128(z1, x2), _mm_xor_si128(x1, z2)));
    c1 = _mm_xor_si128(c1, _mm_and_si128(c0, plus));
    c0 = _mm_xor_si128(c0, plus);
    c1 = _mm_xor_si128(c1, _mm_andnot_si128(c0, minus));
    c0 = _mm_xor_si128(c0, minus);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xi + w), _mm_xor_si128(x2, x1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(zi + w), _mm_xor_si128(z2, z1));
  }
  QuarterTurns turns;
  for (; w < hi; ++w) {
    const Word x1 = xj[w], z1 = zj[w], x2 = xi[w], z2 = zi[w];
    turns.add_one(plus_i(x1, z1, x2, z2));
    turns.sub_one(minus_i(x1, z1, x2, z2));
    xi[w] = x2 ^ x1;
    zi[w] = z2 ^ z1;
  }
  alignas(16) Word low[2], high[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(low), c0);
  _mm_store_si128(reinterpret_cast<__m128i*>(high), c1);
  const unsigned lanes = bit_words::count_ones(low[0]) + bit_words::count_ones(low[1]) +
                         2U * (bit_words::count_ones(high[0]) + bit_words::count_ones(high[1]));
  const unsigned s = lanes + turns.total() + 2U * rows.signs[i] + 2U * rows.signs[j];
  rows.signs[i] = (s & 3U) == 2U ? 1 : 0;
}

// The words [lo, hi) outside which the row is the identity.
std::pair<std::size_t, std::size_t> row_range(const Word* x, const Word* z, std::size_t row_words) {
  std::size_t lo = 0;
  while (lo < row_words && (x[lo] | z[lo]) == 0) ++lo;
  std::size_t hi = row_words;
  while (hi > lo && (x[hi - 1] | z[hi - 1]) == 0) --hi;
  return {lo, hi};
}

// 64 bits of a bit vector of `words` words starting at bit `first`.
Word bits_at(const Word* v, std::size_t words, std::size_t first) {
  const std::size_t w = first / 64, s = first % 64;
  if (w >= words) return 0;
  Word out = v[w] >> s;
  if (s != 0 && w + 1 < words) out |= v[w + 1] << (64 - s);
  return out;
}

// dst |= (bits 0..count-1 of src) shifted up by `by` bits; dst has room.
void or_shifted(Word* dst, std::size_t dst_words, const Word* src, std::size_t count, std::size_t by) {
  const std::size_t ws = by / 64, bs = by % 64;
  const std::size_t src_words = words_for_bits(count);
  for (std::size_t w = 0; w < src_words; ++w) {
    Word v = src[w];
    if (w == src_words - 1 && count % 64 != 0) v &= (Word{1} << (count % 64)) - 1;
    if (v == 0) continue;
    if (w + ws < dst_words) dst[w + ws] |= v << bs;
    if (bs != 0 && w + ws + 1 < dst_words) dst[w + ws + 1] |= v >> (64 - bs);
  }
}

}  // namespace

// ---------------------------------------------------------------- errors

TableauError TableauError::too_large(std::uint32_t requested) {
  TableauError e;
  e.kind = Kind::TooLarge;
  e.count = requested;
  return e;
}
TableauError TableauError::qubit_out_of_range(std::uint32_t qubit, std::uint32_t qubits) {
  TableauError e;
  e.kind = Kind::QubitOutOfRange;
  e.qubit = qubit;
  e.count = qubits;
  return e;
}
TableauError TableauError::qubit_twice(std::uint32_t qubit) {
  TableauError e;
  e.kind = Kind::QubitTwice;
  e.qubit = qubit;
  return e;
}
TableauError TableauError::not_pauli(char letter) {
  TableauError e;
  e.kind = Kind::NotPauli;
  e.letter = letter;
  return e;
}
TableauError TableauError::not_probability(std::string text) {
  TableauError e;
  e.kind = Kind::NotProbability;
  e.text = std::move(text);
  return e;
}

std::string TableauError::message() const {
  switch (kind) {
    case Kind::TooLarge:
      return std::to_string(count) + " qubits; a tableau holds at most " + std::to_string(kMaxQubits);
    case Kind::QubitOutOfRange:
      return "qubit " + std::to_string(qubit) + " of a " + std::to_string(count) + "-qubit tableau";
    case Kind::QubitTwice:
      return "qubit " + std::to_string(qubit) + " named twice";
    case Kind::NotPauli:
      return text::quoted_char(letter) + " is not a Pauli factor";
    case Kind::NotProbability:
      return text + " is not a probability";
  }
  internal_fault("a tableau error of no known kind");
}

// ---------------------------------------------------------------- rows

Rows::Rows(std::size_t rows, std::size_t qubits)
    : x_bits(rows * words_for_bits(qubits), 0),
      z_bits(rows * words_for_bits(qubits), 0),
      signs(rows, 0),
      row_words(words_for_bits(qubits)) {}

void Rows::swap(std::size_t i, std::size_t j) {
  if (i >= count() || j >= count()) internal_fault("row index past the rows in Rows::swap");
  if (i == j) return;
  std::swap_ranges(x_row(i), x_row(i) + row_words, x_row(j));
  std::swap_ranges(z_row(i), z_row(i) + row_words, z_row(j));
  std::swap(signs[i], signs[j]);
}

void Rows::mul_into(std::size_t i, std::size_t j) {
  if (i >= count() || j >= count()) internal_fault("row index past the rows in Rows::mul_into");
  if (i == j) {
    // A row times itself is the identity with sign +1.
    std::fill(x_row(i), x_row(i) + row_words, 0);
    std::fill(z_row(i), z_row(i) + row_words, 0);
    signs[i] = 0;
    return;
  }
  mul_into_range(*this, i, j, 0, row_words);
}

std::size_t Rows::reduce_x() {
  const std::size_t n = count();
  std::size_t k = 0;
  // Word w of every row's x bits, kept in step with the rows, so that the
  // column searches read contiguous memory.
  std::vector<Word> column(n);
  for (std::size_t w = 0; w < row_words && k < n; ++w) {
    for (std::size_t r = 0; r < n; ++r) column[r] = x_bits[r * row_words + w];
    Word below = 0;  // OR of the words of rows k.. : which columns still have a pivot
    for (std::size_t r = k; r < n; ++r) below |= column[r];
    for (unsigned b = 0; b < 64 && k < n; ++b) {
      const Word bit = Word{1} << b;
      if ((below & bit) == 0) continue;
      std::size_t r = k;
      while ((column[r] & bit) == 0) ++r;
      if (r != k) {
        swap(k, r);
        std::swap(column[k], column[r]);
      }
      const auto [lo, hi] = row_range(x_row(k), z_row(k), row_words);
      for (std::size_t j = 0; j < n; ++j) {
        if (j == k || (column[j] & bit) == 0) continue;
        mul_into_range(*this, j, k, lo, hi);
        column[j] ^= column[k];
      }
      ++k;
      below = 0;
      for (std::size_t r2 = k; r2 < n; ++r2) below |= column[r2];
    }
  }
  return k;
}

// ---------------------------------------------------------------- tableau

TableauResult<Tableau> Tableau::create(std::uint32_t n) {
  if (n > kMaxQubits) return TableauError::too_large(n);
  Tableau t;
  t.qubits = n;
  t.words = words_for_bits(2 * static_cast<std::size_t>(n));
  t.x_bits.assign(t.qubits * t.words, 0);
  t.z_bits.assign(t.qubits * t.words, 0);
  t.signs.assign(t.words, 0);
  for (std::size_t i = 0; i < t.qubits; ++i) {
    set_bit(t.x_col(i), i);
    set_bit(t.z_col(i), t.qubits + i);
  }
  return t;
}

TableauResult<Tableau> Tableau::run(std::uint32_t n, std::span<const Clifford> gates) {
  auto made = create(n);
  if (!made) return made.error();
  Tableau t = std::move(made).value();
  for (const Clifford& g : gates) {
    auto applied = t.apply(g);
    if (!applied) return applied.error();
  }
  return t;
}

namespace {

// Two words handled as one value: plain SSE2 bitwise operations, the same
// results as the word-by-word form.
using WordPair = Word __attribute__((vector_size(16)));

template <class W>
W load(const Word* p) {
  W v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class W>
void store(Word* p, const W& v) {
  std::memcpy(p, &v, sizeof v);
}

// The per-word updates of the kinds on (x, z, sign) words; W is a word or
// a pair of words.
template <class W>
inline void upd_h(W& x, W& z, W& r) {
  r ^= x & z;
  std::swap(x, z);
}
template <class W>
inline void upd_s(W& x, W& z, W& r) {
  r ^= x & z;
  z ^= x;
}
template <class W>
inline void upd_sdg(W& x, W& z, W& r) {
  r ^= x & ~z;
  z ^= x;
}
template <class W>
inline void upd_cx(W& xc, W& zc, W& xt, W& zt, W& r) {
  r ^= xc & zt & ~(xt ^ zc);
  xt ^= xc;
  zc ^= zt;
}

template <class W, class Update>
inline void one_step(Word* x, Word* z, Word* r, std::size_t w, Update& update) {
  W xw = load<W>(x + w), zw = load<W>(z + w), rw = load<W>(r + w);
  update(xw, zw, rw);
  store(x + w, xw);
  store(z + w, zw);
  store(r + w, rw);
}

template <class Update>
void one_qubit(Tableau& t, std::size_t q, Update update) {
  Word* x = t.x_col(q);
  Word* z = t.z_col(q);
  Word* r = t.signs.data();
  const std::size_t words = t.words;
  std::size_t w = 0;
  for (; w + 2 <= words; w += 2) one_step<WordPair>(x, z, r, w, update);
  if (w < words) one_step<Word>(x, z, r, w, update);
}

template <class W, class Update>
inline void two_step(Word* xa, Word* za, Word* xb, Word* zb, Word* r, std::size_t w, Update& update) {
  W xaw = load<W>(xa + w), zaw = load<W>(za + w), xbw = load<W>(xb + w), zbw = load<W>(zb + w);
  W rw = load<W>(r + w);
  update(xaw, zaw, xbw, zbw, rw);
  store(xa + w, xaw);
  store(za + w, zaw);
  store(xb + w, xbw);
  store(zb + w, zbw);
  store(r + w, rw);
}

template <class Update>
void two_qubit(Tableau& t, std::size_t a, std::size_t b, Update update) {
  Word* xa = t.x_col(a);
  Word* za = t.z_col(a);
  Word* xb = t.x_col(b);
  Word* zb = t.z_col(b);
  Word* r = t.signs.data();
  const std::size_t words = t.words;
  std::size_t w = 0;
  for (; w + 2 <= words; w += 2) two_step<WordPair>(xa, za, xb, zb, r, w, update);
  if (w < words) two_step<Word>(xa, za, xb, zb, r, w, update);
}

}  // namespace

void Tableau::cx(std::size_t control, std::size_t target) {
  two_qubit(*this, control, target,
            [](auto& xc, auto& zc, auto& xt, auto& zt, auto& r) { upd_cx(xc, zc, xt, zt, r); });
}

TableauResult<Unit> Tableau::apply(const Clifford& gate) {
  const auto n = static_cast<std::uint32_t>(qubits);
  const auto code = static_cast<std::uint32_t>(gate.kind);
  if (code > 11) internal_fault("gate code " + std::to_string(code) + " is not one a tableau applies");
  if (!gate.is_two_qubit()) {
    if (gate.a >= n) return TableauError::qubit_out_of_range(gate.a, n);
  } else {
    if (gate.a >= n) return TableauError::qubit_out_of_range(gate.a, n);
    if (gate.b >= n) return TableauError::qubit_out_of_range(gate.b, n);
    if (gate.a == gate.b) return TableauError::qubit_twice(gate.a);
  }
  const std::size_t a = gate.a, b = gate.b;
  switch (gate.kind) {
    case Clifford::Kind::H: one_qubit(*this, a, [](auto& x, auto& z, auto& r) { upd_h(x, z, r); }); break;
    case Clifford::Kind::S: one_qubit(*this, a, [](auto& x, auto& z, auto& r) { upd_s(x, z, r); }); break;
    case Clifford::Kind::Sdg: one_qubit(*this, a, [](auto& x, auto& z, auto& r) { upd_sdg(x, z, r); }); break;
    case Clifford::Kind::X: one_qubit(*this, a, [](auto&, auto& z, auto& r) { r ^= z; }); break;
    case Clifford::Kind::Y: one_qubit(*this, a, [](auto& x, auto& z, auto& r) { r ^= x ^ z; }); break;
    case Clifford::Kind::Z: one_qubit(*this, a, [](auto& x, auto&, auto& r) { r ^= x; }); break;
    case Clifford::Kind::Sx:
      one_qubit(*this, a, [](auto& x, auto& z, auto& r) {
        upd_h(x, z, r);
        upd_s(x, z, r);
        upd_h(x, z, r);
      });
      break;
    case Clifford::Kind::Sxdg:
      one_qubit(*this, a, [](auto& x, auto& z, auto& r) {
        upd_h(x, z, r);
        upd_sdg(x, z, r);
        upd_h(x, z, r);
      });
      break;
    case Clifford::Kind::Cx: cx(a, b); break;
    case Clifford::Kind::Cy:
      two_qubit(*this, a, b, [](auto& xc, auto& zc, auto& xt, auto& zt, auto& r) {
        upd_sdg(xt, zt, r);
        upd_cx(xc, zc, xt, zt, r);
        upd_s(xt, zt, r);
      });
      break;
    case Clifford::Kind::Cz:
      two_qubit(*this, a, b, [](auto& xa, auto& za, auto& xb, auto& zb, auto& r) {
        upd_h(xb, zb, r);
        upd_cx(xa, za, xb, zb, r);
        upd_h(xb, zb, r);
      });
      break;
    case Clifford::Kind::Swap:
      std::swap_ranges(x_col(a), x_col(a) + words, x_col(b));
      std::swap_ranges(z_col(a), z_col(a) + words, z_col(b));
      break;
    case Clifford::Kind::T:
    case Clifford::Kind::Tdg: break;  // refused above
  }
  return Unit{};
}

Rows Tableau::rows(std::size_t first, std::size_t end) const {
  if (first > end || end > 2 * qubits) internal_fault("row range past the tableau in Tableau::rows");
  const std::size_t count = end - first;
  Rows out(count, qubits);
  const std::size_t rw = out.row_words;
  Word xs[64], zs[64];
  for (std::size_t block = 0; block * 64 < count; ++block) {
    const std::size_t base = first + block * 64;
    const std::size_t in_block = std::min<std::size_t>(64, count - block * 64);
    const Word keep = in_block == 64 ? ~Word{0} : (Word{1} << in_block) - 1;
    for (std::size_t qb = 0; qb < rw; ++qb) {
      Word any = 0;
      for (std::size_t j = 0; j < 64; ++j) {
        const std::size_t q = qb * 64 + j;
        xs[j] = q < qubits ? bits_at(x_col(q), words, base) & keep : 0;
        zs[j] = q < qubits ? bits_at(z_col(q), words, base) & keep : 0;
        any |= xs[j] | zs[j];
      }
      if (any == 0) continue;
      bit_words::transpose64(xs);
      bit_words::transpose64(zs);
      for (std::size_t i = 0; i < in_block; ++i) {
        out.x_bits[(block * 64 + i) * rw + qb] = xs[i];
        out.z_bits[(block * 64 + i) * rw + qb] = zs[i];
      }
    }
    const Word s = bits_at(signs.data(), words, base);
    for (std::size_t i = 0; i < in_block; ++i) out.signs[block * 64 + i] = (s >> i) & 1U;
  }
  return out;
}

namespace {

// Whether the product of the rows marked in `mask` (taken in increasing row
// order) carries the sign −1. The rows must commute pairwise. Works on whole
// column words: within a word the running product before each row is the
// exclusive prefix XOR of the marked letters, and the parity of the earlier
// words is carried in.
bool product_negative(const Tableau& t, const std::vector<Word>& mask) {
  unsigned total = 0;
  for (std::size_t w = 0; w < t.words; ++w) total += 2U * static_cast<unsigned>(std::popcount(mask[w] & t.signs[w]));
  std::size_t first = 0, last = t.words;
  while (first < last && mask[first] == 0) ++first;
  while (last > first && mask[last - 1] == 0) --last;
  QuarterTurns turns;
  for (std::size_t a = 0; a < t.qubits; ++a) {
    const Word* xc = t.x_col(a);
    const Word* zc = t.z_col(a);
    Word carry_x = 0, carry_z = 0;  // all ones when the earlier words hold an odd count
    for (std::size_t w = first; w < last; ++w) {
      const Word m = mask[w];
      const Word x2 = xc[w] & m, z2 = zc[w] & m;
      const Word x1 = exclusive_prefix_xor(x2) ^ carry_x;
      const Word z1 = exclusive_prefix_xor(z2) ^ carry_z;
      turns.add_one(plus_i(x1, z1, x2, z2));
      turns.sub_one(minus_i(x1, z1, x2, z2));
      // The running product after this word: its last row included.
      carry_x = Word{0} - (((x1 ^ x2) >> 63) & 1U);
      carry_z = Word{0} - (((z1 ^ z2) >> 63) & 1U);
    }
  }
  return ((total + turns.total()) & 3U) == 2U;
}

}  // namespace

bool Tableau::z_negative(std::size_t q) const {
  // Z_q is ± the product of the stabilizers n+i whose destabilizer i has
  // an x bit at q.
  std::vector<Word> mask(words, 0);
  or_shifted(mask.data(), words, x_col(q), qubits, qubits);
  return product_negative(*this, mask);
}

TableauResult<std::int8_t> Tableau::expectation(std::span<const PauliPair> observable) const {
  const auto n = static_cast<std::uint32_t>(qubits);
  std::vector<Word> named(words_for_bits(qubits), 0);
  // Rows anticommuting with the observable, as a mask over all 2n rows.
  std::vector<Word> anti(words, 0);
  for (const auto& [q, raw] : observable) {
    if (q >= n) return TableauError::qubit_out_of_range(q, n);
    if (bit_of(named.data(), q)) return TableauError::qubit_twice(q);
    set_bit(named.data(), q);
    const char letter = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 'a' + 'A') : raw;
    bool has_x = false, has_z = false;
    switch (letter) {
      case 'I': break;
      case 'X': has_x = true; break;
      case 'Y': has_x = has_z = true; break;
      case 'Z': has_z = true; break;
      default: return TableauError::not_pauli(letter);
    }
    // A row anticommutes when parity((row z ∧ obs x) ⊕ (row x ∧ obs z)) is 1.
    if (has_x) {
      const Word* zc = z_col(q);
      for (std::size_t w = 0; w < words; ++w) anti[w] ^= zc[w];
    }
    if (has_z) {
      const Word* xc = x_col(q);
      for (std::size_t w = 0; w < words; ++w) anti[w] ^= xc[w];
    }
  }
  // Any anticommuting stabilizer makes the outcome uniformly ±1.
  for (std::size_t r = qubits; r < 2 * qubits;) {
    if (r % 64 == 0 && r + 64 <= 2 * qubits) {
      if (anti[r / 64] != 0) return std::int8_t{0};
      r += 64;
    } else {
      if (bit_of(anti.data(), r)) return std::int8_t{0};
      ++r;
    }
  }
  // Otherwise the observable is ± the product of the stabilizers whose
  // destabilizers anticommute with it.
  std::vector<Word> mask(words, 0);
  or_shifted(mask.data(), words, anti.data(), qubits, qubits);
  return static_cast<std::int8_t>(product_negative(*this, mask) ? -1 : 1);
}

Support Tableau::support() const {
  const std::size_t n = qubits;
  const std::size_t nw = words_for_bits(n);
  Support out;
  out.qubits = n;
  out.shift.assign(nw, 0);

  Rows stab = rows(n, 2 * n);
  const std::size_t rank = stab.reduce_x();

  // The rows without x bits are the Z-type stabilizers.
  std::vector<Check>& checks = out.checks;
  checks.reserve(n - rank);
  for (std::size_t r = rank; r < n; ++r) {
    checks.push_back(Check{std::vector<Word>(stab.z_row(r), stab.z_row(r) + nw), stab.signs[r] != 0});
  }
  stab = Rows();

  // Reduced echelon form on z; Z-type strings multiply without phase.
  const std::size_t m = checks.size();
  std::vector<std::size_t> pivot_of;  // pivot qubit of check c
  std::vector<Word> column(m);
  std::size_t c = 0;
  for (std::size_t w = 0; w < nw && c < m; ++w) {
    for (std::size_t r = 0; r < m; ++r) column[r] = checks[r].z[w];
    Word below = 0;
    for (std::size_t r = c; r < m; ++r) below |= column[r];
    for (unsigned b = 0; b < 64 && c < m; ++b) {
      const Word bit = Word{1} << b;
      if ((below & bit) == 0) continue;
      std::size_t r = c;
      while ((column[r] & bit) == 0) ++r;
      if (r != c) {
        std::swap(checks[c], checks[r]);
        std::swap(column[c], column[r]);
      }
      const Word* pz = checks[c].z.data();
      std::size_t lo = 0, hi = nw;
      while (lo < hi && pz[lo] == 0) ++lo;
      while (hi > lo && pz[hi - 1] == 0) --hi;
      const bool psign = checks[c].sign;
      for (std::size_t j = 0; j < m; ++j) {
        if (j == c || (column[j] & bit) == 0) continue;
        Word* jz = checks[j].z.data();
        for (std::size_t v = lo; v < hi; ++v) jz[v] ^= pz[v];
        checks[j].sign ^= psign;
        column[j] ^= column[c];
      }
      pivot_of.push_back(w * 64 + b);
      ++c;
      below = 0;
      for (std::size_t r2 = c; r2 < m; ++r2) below |= column[r2];
    }
  }
  checks.resize(c);

  std::vector<std::uint8_t> is_pivot(n, 0);
  for (std::size_t i = 0; i < c; ++i) {
    is_pivot[pivot_of[i]] = 1;
    if (checks[i].sign) set_bit(out.shift.data(), pivot_of[i]);
  }
  // One direction per free qubit j: bit j, plus the pivot of every check
  // that reads j, so that every check has even parity on it.
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<std::size_t> basis_index(n, kNone);
  for (std::size_t j = 0; j < n; ++j) {
    if (is_pivot[j]) continue;
    basis_index[j] = out.basis.size();
    out.basis.emplace_back(nw, 0);
    set_bit(out.basis.back().data(), j);
  }
  for (std::size_t i = 0; i < c; ++i) {
    const Word* z = checks[i].z.data();
    for (std::size_t w = 0; w < nw; ++w) {
      for (Word v = z[w]; v != 0; v &= v - 1) {
        const std::size_t j = w * 64 + static_cast<std::size_t>(std::countr_zero(v));
        if (j == pivot_of[i]) continue;
        if (basis_index[j] == kNone) internal_fault("a reduced check reads another check's pivot");
        set_bit(out.basis[basis_index[j]].data(), pivot_of[i]);
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- sampling

Sampler Support::sampler(std::span<const std::uint32_t> measured) const {
  Sampler s;
  s.bits = measured.size();
  const std::size_t mw = words_for_bits(s.bits);
  auto project = [&](const std::vector<Word>& full) {
    std::vector<Word> out(mw, 0);
    for (std::size_t i = 0; i < measured.size(); ++i) {
      const std::uint32_t q = measured[i];
      if (q < qubits && bit_of(full.data(), q)) set_bit(out.data(), i);
    }
    return out;
  };
  s.shift = project(shift);
  for (const auto& v : basis) {
    auto p = project(v);
    if (std::any_of(p.begin(), p.end(), [](Word w) { return w != 0; })) s.generators.push_back(std::move(p));
  }
  return s;
}

namespace {

struct WordsHash {
  std::size_t operator()(const std::vector<Word>& v) const {
    Word h = 0x243f6a8885a308d3ULL ^ v.size();
    for (Word w : v) h = splitmix::mix(h ^ w) + splitmix::kIncrement;
    return static_cast<std::size_t>(h);
  }
};

constexpr Word kSamplerSalt = 0x7ab1ea005eed0001ULL;
// Shots a block of the stream holds; fixed, so the blocks never depend on
// the thread count.
constexpr std::uint64_t kShotBlock = 4096;
// Shots whose draws are made together and whose outcomes are then built
// group by group: their outcomes and draws stay near at hand (a few tens of
// KiB for a thousand measured qubits) while each group's table is read.
constexpr std::size_t kDrawBatch = 256;
// The most the generator tables of one stream may take.
constexpr std::size_t kTableBytes = std::size_t{32} << 20;

// What the shots of one batch pick from the generator tables: `groups`
// tables of 2^bits rows of `width` words one after another (row 0 zero), and
// `draws` words of draws a shot, a group's bits never straddling a word.
struct Picks {
  const Word* table;
  unsigned bits;
  std::size_t groups;
  std::size_t width;
  const Word* drawn;
  std::size_t draws;
  std::size_t shots;
};

// Four words, loaded and stored unaligned through memcpy: one 256-bit
// register where the caller may use AVX2, two 128-bit ones where not.
using Lanes = Word __attribute__((vector_size(32)));

// XORs into each shot's outcome the rows its draws pick, two groups at a
// time over all the shots of the batch, so that the two groups' tables are
// read while they are at hand and each outcome is loaded and stored once a
// pair. Inlined into each caller, so that it is compiled for the caller's
// instruction set.
[[gnu::always_inline]] inline void add_picked(const Picks& p, Word* __restrict out) {
  const Word mask = (Word{1} << p.bits) - 1;
  const std::size_t entries = std::size_t{1} << p.bits;
  const std::size_t width = p.width;
  const std::size_t table_words = entries * width;
  for (std::size_t c = 0; c < p.groups; c += 2) {
    const std::size_t bit = c * p.bits;
    const bool pair = c + 1 < p.groups;
    const Word* const first = p.table + c * table_words;
    // A lone last group pairs with its own zero row.
    const Word* const second = pair ? first + table_words : first;
    const Word* word_a = p.drawn + bit / 64;
    const Word* word_b = pair ? p.drawn + (bit + p.bits) / 64 : word_a;
    for (std::size_t s = 0; s < p.shots; ++s, word_a += p.draws, word_b += p.draws) {
      const Word pick_a = (*word_a >> (bit % 64)) & mask;
      const Word pick_b = pair ? (*word_b >> ((bit + p.bits) % 64)) & mask : 0;
      if ((pick_a | pick_b) == 0) continue;
      const Word* __restrict a = first + pick_a * width;
      const Word* __restrict b = second + pick_b * width;
      Word* __restrict into = out + s * width;
      std::size_t w = 0;
      for (; w + 4 <= width; w += 4) {
        Lanes x, y, z;
        std::memcpy(&x, into + w, sizeof x);
        std::memcpy(&y, a + w, sizeof y);
        std::memcpy(&z, b + w, sizeof z);
        x ^= y ^ z;
        std::memcpy(into + w, &x, sizeof x);
      }
      for (; w < width; ++w) into[w] ^= a[w] ^ b[w];
    }
  }
}

__attribute__((target("avx2"))) void add_picked_avx2(const Picks& p, Word* out) { add_picked(p, out); }

void add_picked_base(const Picks& p, Word* out) { add_picked(p, out); }

bool use_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// The XOR of every subset of each group of `bits` consecutive generators,
// so that one shot costs one look-up and one XOR a group instead of one XOR
// a selected generator. Groups of 8 when their tables fit, else of 4, else
// one generator a group.
class Combos {
 public:
  Combos(const std::vector<std::vector<Word>>& generators, std::size_t width) : width_(width) {
    const std::size_t g = generators.size();
    for (const unsigned bits : {8U, 4U, 1U}) {
      bits_ = bits;
      groups_ = (g + bits - 1) / bits;
      if (bits == 1 || groups_ * (std::size_t{1} << bits) * width * sizeof(Word) <= kTableBytes) break;
    }
    const std::size_t entries = std::size_t{1} << bits_;
    table_.assign(groups_ * entries * width, 0);
    for (std::size_t c = 0; c < groups_; ++c) {
      Word* group = table_.data() + c * entries * width;
      for (std::size_t e = 1; e < entries; ++e) {
        // Entry e is entry e without its lowest bit, plus that generator.
        const std::size_t low = static_cast<std::size_t>(std::countr_zero(e));
        const std::size_t j = c * bits_ + low;
        const Word* rest = group + (e & (e - 1)) * width;
        Word* out = group + e * width;
        if (j < g) {
          const Word* gen = generators[j].data();
          for (std::size_t w = 0; w < width; ++w) out[w] = rest[w] ^ gen[w];
        } else {
          std::copy(rest, rest + width, out);
        }
      }
    }
  }

  // For each of `shots` shots, XORs into its outcome (`width` words from
  // out + s·width) the generators whose bits are set in its draws (`draws`
  // words from draws + s·draws; generator j is bit j mod 64 of word j / 64).
  void add(const Word* drawn, std::size_t draws, std::size_t shots, Word* out) const {
    const Picks picks{table_.data(), bits_, groups_, width_, drawn, draws, shots};
    if (use_avx2()) {
      add_picked_avx2(picks, out);
    } else {
      add_picked_base(picks, out);
    }
  }

 private:
  std::size_t width_;
  unsigned bits_ = 1;
  std::size_t groups_ = 0;
  std::vector<Word> table_;
};

}  // namespace

void Sampler::stream(std::uint64_t shots, std::uint64_t seed, std::size_t threads, const KeySink& sink) const {
  const std::size_t width = shift.size();
  const std::uint64_t draws = (generators.size() + 63) / 64;
  const Combos combos(generators, width);
  const std::uint64_t blocks = shots / kShotBlock + (shots % kShotBlock != 0);
  std::mutex handing;
  const auto run_block = [&](std::size_t b) {
    const std::uint64_t first = static_cast<std::uint64_t>(b) * kShotBlock;
    const std::size_t count = static_cast<std::size_t>(std::min(kShotBlock, shots - first));
    // Every outcome is written whole (the shift, then the groups) before it
    // is read.
    const std::unique_ptr<Word[]> keys = std::make_unique_for_overwrite<Word[]>(count * width);
    std::vector<Word> drawn(static_cast<std::size_t>(kDrawBatch * draws));
    // The single stream's state before this block's first draw: each shot
    // draws `draws` values, each one increment further.
    std::uint64_t state = (seed ^ kSamplerSalt) + first * draws * splitmix::kIncrement;
    for (std::size_t start = 0; start < count; start += kDrawBatch) {
      const std::size_t batch = std::min<std::size_t>(kDrawBatch, count - start);
      for (std::size_t d = 0; d < batch * draws; ++d) {
        state += splitmix::kIncrement;
        drawn[d] = splitmix::mix(state);
      }
      Word* const out = keys.get() + start * width;
      for (std::size_t s = 0; s < batch; ++s) std::copy(shift.begin(), shift.end(), out + s * width);
      combos.add(drawn.data(), static_cast<std::size_t>(draws), batch, out);
    }
    const std::lock_guard held(handing);
    sink(KeyBlock{{keys.get(), count * width}, width, count, {}});
  };
  const std::size_t workers = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(threads, 1), blocks));
  if (workers <= 1) {
    for (std::uint64_t b = 0; b < blocks; ++b) run_block(static_cast<std::size_t>(b));
    return;
  }
  pool::scoped(workers, [&](pool::Pool pool) { pool.each(static_cast<std::size_t>(blocks), run_block); });
}

std::vector<OutcomeCount> Sampler::counts(std::uint64_t shots, std::uint64_t seed) const {
  std::unordered_map<std::vector<Word>, std::uint64_t, WordsHash> tally;
  std::vector<Word> outcome;
  stream(shots, seed, 1, [&](const KeyBlock& block) {
    for (std::size_t r = 0; r < block.outcomes; ++r) {
      outcome.assign(block.key(r), block.key(r) + block.width);
      tally[outcome] += block.count(r);
    }
  });
  std::vector<OutcomeCount> out(tally.begin(), tally.end());
  std::sort(out.begin(), out.end(), [](const OutcomeCount& a, const OutcomeCount& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return out;
}

}  // namespace kiv_zuverur::zuverur_tableau
