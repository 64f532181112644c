#include "zuverur_receipt.hpp"

#include <vector>

namespace kiv_zuverur::zuverur_receipt {

namespace {

constexpr char kBase58[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

}  // namespace

std::string did_key(const std::array<std::uint8_t, 32>& key) {
  std::array<std::uint8_t, 34> bytes;
  bytes[0] = 0xed;  // multicodec of an Ed25519 public key, as an unsigned varint
  bytes[1] = 0x01;
  std::copy(key.begin(), key.end(), bytes.begin() + 2);

  // Base 58 digits, least significant first, grown one input byte at a time:
  // digits = digits * 256 + byte. The first byte is 0xED, never zero, so no
  // leading-zero characters are needed.
  std::vector<std::uint8_t> digits;
  digits.reserve(48);
  for (std::uint8_t b : bytes) {
    unsigned carry = b;
    for (std::uint8_t& d : digits) {
      carry += static_cast<unsigned>(d) * 256;
      d = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    while (carry > 0) {
      digits.push_back(static_cast<std::uint8_t>(carry % 58));
      carry /= 58;
    }
  }
  std::string out = "did:key:z";
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) out += kBase58[*it];
  return out;
}

}  // namespace kiv_zuverur::zuverur_receipt
