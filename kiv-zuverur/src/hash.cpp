#include "hash.hpp"

#include <bit>
#include <cstring>

#include "blake3.h"

namespace kiv_zuverur::hash {

struct Blake3Hasher::State {
  blake3_hasher hasher;
};

Blake3Hasher::Blake3Hasher() : state_(std::make_unique<State>()) { blake3_hasher_init(&state_->hasher); }
Blake3Hasher Blake3Hasher::keyed(const Digest& key) {
  Blake3Hasher out;
  blake3_hasher_init_keyed(&out.state_->hasher, key.data());
  return out;
}

Blake3Hasher::~Blake3Hasher() = default;
Blake3Hasher::Blake3Hasher(const Blake3Hasher& other) : state_(std::make_unique<State>(*other.state_)) {}
Blake3Hasher& Blake3Hasher::operator=(const Blake3Hasher& other) {
  if (this != &other) *state_ = *other.state_;
  return *this;
}

Blake3Hasher& Blake3Hasher::update(std::span<const std::uint8_t> bytes) {
  blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size());
  return *this;
}

Blake3Hasher& Blake3Hasher::update(std::string_view bytes) {
  blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size());
  return *this;
}

Blake3Hasher& Blake3Hasher::update_u8(std::uint8_t v) { return update(std::span<const std::uint8_t>(&v, 1)); }

Blake3Hasher& Blake3Hasher::update_u32_be(std::uint32_t v) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  return update(std::span<const std::uint8_t>(b, 4));
}

Blake3Hasher& Blake3Hasher::update_u64_be(std::uint64_t v) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  return update(std::span<const std::uint8_t>(b, 8));
}

Blake3Hasher& Blake3Hasher::update_u64_le(std::uint64_t v) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return update(std::span<const std::uint8_t>(b, 8));
}

Blake3Hasher& Blake3Hasher::update_f64_be(double v) { return update_u64_be(std::bit_cast<std::uint64_t>(v)); }

Digest Blake3Hasher::finish() const {
  Digest out;
  blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
  return out;
}

Digest blake3(std::span<const std::uint8_t> bytes) { return Blake3Hasher().update(bytes).finish(); }
Digest blake3(std::string_view bytes) { return Blake3Hasher().update(bytes).finish(); }

char hex_digit(unsigned value, Letters letters) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  return (letters == Letters::Upper ? kUpper : kLower)[value & 15];
}

void append_hex(std::string& out, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    out += hex_digit(b >> 4);
    out += hex_digit(b & 15);
  }
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  append_hex(out, bytes);
  return out;
}

std::string hex_word(std::uint64_t word, Letters letters) {
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, word >>= 4) {
    out[static_cast<std::size_t>(i)] = hex_digit(static_cast<unsigned>(word & 15), letters);
  }
  return out;
}

std::string hex(const Digest& digest) { return hex(std::span<const std::uint8_t>(digest)); }

}  // namespace kiv_zuverur::hash
