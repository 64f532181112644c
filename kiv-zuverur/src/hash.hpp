// BLAKE3 digests: the content digest of programs, receipts, certificates,
// targets, registry identities and sets. Written as 64 lower-case hex digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kiv_zuverur::hash {

using Digest = std::array<std::uint8_t, 32>;

Digest blake3(std::span<const std::uint8_t> bytes);
Digest blake3(std::string_view bytes);

// 64 lower-case hexadecimal digits.
std::string hex(const Digest& digest);
// Lower-case hexadecimal of any byte string, two digits per byte.
std::string hex(std::span<const std::uint8_t> bytes);
// The same appended to `out`, for text kept in a buffer of the caller's (a
// secret's, which is wiped after).
void append_hex(std::string& out, std::span<const std::uint8_t> bytes);

// Upper-case digits, for formats that write them so (percent escapes, an
// LLVM double's bit pattern).
enum class Letters { Lower, Upper };

// The hexadecimal digit of `value` (0 to 15).
char hex_digit(unsigned value, Letters letters = Letters::Lower);
// A 64-bit word as 16 hexadecimal digits, most significant first, leading
// zeros kept: a double's bit pattern, a 64-bit hash.
std::string hex_word(std::uint64_t word, Letters letters = Letters::Lower);

// Hashes input given in pieces; `finish` may be called more than once and
// gives the digest of everything given so far.
class Blake3Hasher {
 public:
  Blake3Hasher();
  // BLAKE3's keyed mode: a keyed hash (a MAC) under a 32-byte key.
  static Blake3Hasher keyed(const Digest& key);
  ~Blake3Hasher();
  Blake3Hasher(const Blake3Hasher&);
  Blake3Hasher& operator=(const Blake3Hasher&);

  Blake3Hasher& update(std::span<const std::uint8_t> bytes);
  Blake3Hasher& update(std::string_view bytes);
  // Fixed-width integers and doubles, big-endian, as binary records hash them.
  Blake3Hasher& update_u8(std::uint8_t v);
  Blake3Hasher& update_u32_be(std::uint32_t v);
  Blake3Hasher& update_u64_be(std::uint64_t v);
  Blake3Hasher& update_f64_be(double v);
  Blake3Hasher& update_u64_le(std::uint64_t v);

  Digest finish() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kiv_zuverur::hash
