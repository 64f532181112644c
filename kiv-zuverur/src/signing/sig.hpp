// Ed25519 signatures: signing with the person's key, and a strict verifier of
// our own. The verifier refuses what plain RFC 8032 verification lets through:
// non-canonical encodings, keys outside the prime-order subgroup, R of small
// order, S not reduced, and signatures that only the cofactored equation
// accepts. It says which input is at fault.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kiv_zuverur::sig {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// What `verify_strict` decided.
enum Outcome : std::uint8_t {
  kBadKey = 0,        // the public key is refused
  kBadSignature = 1,  // the signature is refused
  kValid = 2,
};

// Verifies a pure Ed25519 signature (no context) of `message` by `key`.
Outcome verify_strict(const PublicKey& key, std::span<const std::uint8_t> message,
                      const Signature& signature);

// a < b, both read as unsigned 256-bit little-endian integers.
bool below(const std::array<std::uint8_t, 32>& a, const std::array<std::uint8_t, 32>& b);

// Exactly 2N lower-case hexadecimal digits, high digit first, read as N
// bytes; anything else (another length, capitals, other characters) gives
// none. Defined for N = 32 and N = 64.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> unhex(std::string_view text);

// An Ed25519 signing key: the 32-byte secret seed and the public key derived
// from it. The secret bytes are wiped when the value is dropped; a copy is a
// second key that is wiped on its own.
class SigningKey {
 public:
  static SigningKey from_seed(const std::array<std::uint8_t, 32>& seed);
  SigningKey(const SigningKey& other);
  SigningKey& operator=(const SigningKey& other);
  ~SigningKey();

  PublicKey public_key() const;
  // The deterministic RFC 8032 signature of `message`.
  Signature sign(std::span<const std::uint8_t> message) const;

 private:
  SigningKey() = default;
  // seed followed by public key, the layout the signing library keeps.
  std::array<std::uint8_t, 64> secret_{};
};

}  // namespace kiv_zuverur::sig
