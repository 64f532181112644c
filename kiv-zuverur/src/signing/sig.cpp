/*
 * Verification is built on the curve arithmetic of edwards25519, while key derivation, signing and
 * SHA-512 come from libsodium. verify_strict settles the key before it looks at the signature, so
 * a bad key is reported as such even when the signature is bad too. The signature is then checked
 * for form, hashed with the key and message into k, and its R compared byte for byte with a
 * recomputed one.
 */
#include "sig.hpp"

#include <sodium.h>

#include "edwards25519.hpp"
#include "result.hpp"

namespace kiv_zuverur::sig {

namespace {

using edwards25519::Bytes32;
using edwards25519::Point;

void ensure_sodium() {
  // Runs once, even with several threads, as a function-local static; sodium_init returns 1 when
  // already initialised, which counts as success.
  static const bool ready = sodium_init() >= 0;
  if (!ready) internal_fault("the cryptographic library could not start");
}

// Three doublings give [8]P, which is neutral exactly when the order of P divides 8.
bool small_order(const Point& p) { return p.doubled().doubled().doubled().is_neutral(); }

Bytes32 without_sign_bit(const std::uint8_t* encoding) {
  Bytes32 y;
  std::copy(encoding, encoding + 32, y.begin());
  y[31] &= 0x7f;
  return y;
}

// The signing library declares its byte pointers never null, even for an
// empty message, which an empty span's data() may be.
const std::uint8_t* bytes_or_empty(std::span<const std::uint8_t> bytes) {
  static const std::uint8_t kNothing = 0;
  return bytes.empty() ? &kNothing : bytes.data();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool below(const std::array<std::uint8_t, 32>& a, const std::array<std::uint8_t, 32>& b) {
  // Byte 31 is the most significant, so the first difference from the top decides; equal values
  // give false, so L itself is not below L.
  for (int i = 31; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

Outcome verify_strict(const PublicKey& key, std::span<const std::uint8_t> message,
                      const Signature& signature) {
  ensure_sodium();
  // The key: a canonical encoding of a point of the prime-order subgroup.
  const std::optional<Point> a = Point::decompress(key);
  if (!a) return kBadKey;
  // decompress reads y modulo p, so p + 3 would pass for 3 without this test.
  if (!below(without_sign_bit(key.data()), edwards25519::kFieldPrime)) return kBadKey;
  // The neutral point also passes the [L]A test below, so that test alone would let it through.
  if (small_order(*a)) return kBadKey;
  // A key with a torsion part, A + T, ends here: [L]T is not neutral, because L is odd.
  if (!a->times(edwards25519::kGroupOrder).is_neutral()) return kBadKey;

  // The signature's form: S reduced, R's y canonical.
  Bytes32 r_bytes, s_bytes;
  std::copy(signature.begin(), signature.begin() + 32, r_bytes.begin());
  std::copy(signature.begin() + 32, signature.end(), s_bytes.begin());
  if (!below(s_bytes, edwards25519::kGroupOrder)) return kBadSignature;
  if (!below(without_sign_bit(r_bytes.data()), edwards25519::kFieldPrime)) return kBadSignature;

  const std::optional<Point> r = Point::decompress(r_bytes);
  if (!r) return kBadSignature;
  if (small_order(*r)) return kBadSignature;

  // k = SHA-512(R || A || message) mod L.
  crypto_hash_sha512_state h;
  crypto_hash_sha512_init(&h);
  crypto_hash_sha512_update(&h, r_bytes.data(), r_bytes.size());
  crypto_hash_sha512_update(&h, key.data(), key.size());
  crypto_hash_sha512_update(&h, bytes_or_empty(message), message.size());
  edwards25519::Bytes64 wide;
  crypto_hash_sha512_final(&h, wide.data());
  const Bytes32 k = edwards25519::reduce(wide);

  // Cofactorless: [S]B - [k]A must encode to exactly R's bytes.
  const Point check = edwards25519::double_times(s_bytes, k, a->negated());
  // B and A lie in the prime-order subgroup, hence so does check, and an R with a torsion part
  // cannot match.
  return check.compress() == r_bytes ? kValid : kBadSignature;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> unhex(std::string_view text) {
  if (text.size() != 2 * N) return std::nullopt;
  std::array<std::uint8_t, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

// The template body lives in this file, so other sizes would not link.
template std::optional<std::array<std::uint8_t, 32>> unhex<32>(std::string_view);
template std::optional<std::array<std::uint8_t, 64>> unhex<64>(std::string_view);

SigningKey SigningKey::from_seed(const std::array<std::uint8_t, 32>& seed) {
  ensure_sodium();
  SigningKey key;
  PublicKey pk;
  if (crypto_sign_ed25519_seed_keypair(pk.data(), key.secret_.data(), seed.data()) != 0)
    internal_fault("signature operation failed");
  return key;
}

// With copies declared, moves fall back to copying, and each object wipes its own bytes.
SigningKey::SigningKey(const SigningKey& other) : secret_(other.secret_) {}

SigningKey& SigningKey::operator=(const SigningKey& other) {
  secret_ = other.secret_;
  return *this;
}

SigningKey::~SigningKey() { sodium_memzero(secret_.data(), secret_.size()); }

PublicKey SigningKey::public_key() const {
  PublicKey pk;
  std::copy(secret_.begin() + 32, secret_.end(), pk.begin());
  return pk;
}

Signature SigningKey::sign(std::span<const std::uint8_t> message) const {
  ensure_sodium();
  Signature s;
  if (crypto_sign_ed25519_detached(s.data(), nullptr, bytes_or_empty(message), message.size(),
                                   secret_.data()) != 0)
    internal_fault("signature operation failed");
  return s;
}

}  // namespace kiv_zuverur::sig
