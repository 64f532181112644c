/*
 * Checks the curve arithmetic first, then the verifier and the signing key built on it, then the
 * byte comparison and hex parsing. Expected values come from the RFC vectors, from libsodium, or
 * from signatures put together by hand out of points and scalars. Several refusal tests start from
 * a good key and signature and change one part. They compare the exact outcome, so that a refused
 * key is told apart from a refused signature.
 */
#include "sig.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "edwards25519.hpp"
#include "hash.hpp"

namespace kiv_zuverur::sig {
namespace {

using edwards25519::Bytes32;
using edwards25519::Point;

// Takes hex of any length, unlike unhex, because the RFC messages differ in size. An empty string
// gives an empty message, and an unpaired last digit is dropped.
std::vector<std::uint8_t> bytes_of(const std::string& hex_text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex_text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex_text.substr(i, 2), nullptr, 16)));
  return out;
}

// A malformed constant fails the test here, and the zero bytes returned let it run on rather than
// dereference an empty optional.
Bytes32 b32(const std::string& hex_text) {
  auto v = unhex<32>(hex_text);
  EXPECT_TRUE(v.has_value()) << hex_text;
  return v.value_or(Bytes32{});
}

Signature b64(const std::string& hex_text) {
  auto v = unhex<64>(hex_text);
  EXPECT_TRUE(v.has_value()) << hex_text;
  return v.value_or(Signature{});
}

// R fills bytes 0 to 31 and S bytes 32 to 63. The signature comes in by value, so the caller's
// good one stays intact.
Signature with_r(Signature s, const Bytes32& r) {
  std::copy(r.begin(), r.end(), s.begin());
  return s;
}

Signature with_s(Signature s, const Bytes32& scalar) {
  std::copy(scalar.begin(), scalar.end(), s.begin() + 32);
  return s;
}

Bytes32 r_of(const Signature& s) {
  Bytes32 r;
  std::copy(s.begin(), s.begin() + 32, r.begin());
  return r;
}

struct Vector {
  const char* name;
  const char* seed;
  const char* key;
  const char* message;
  const char* signature;
};

// RFC 8032, section 7.1.
const Vector kRfcVectors[] = {
    {"TEST 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b4"
     "6bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d"
     "8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6"
     "594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST SHA(abc)", "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feeb"
     "bd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0"
     "303dca179c138ac17ad9bef1177331a704"},
};

// The eight points of small order: the neutral point, the point of order 2,
// the two of order 4 and the four of order 8.
const char* kSmallOrder[] = {
    "0100000000000000000000000000000000000000000000000000000000000000",
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000080",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
};

// One point of each small order 2, 4 and 8.
const char* kTorsionOfOrder[] = {kSmallOrder[1], kSmallOrder[2], kSmallOrder[4]};

// Its message is empty, so tests that borrow its key and signature pass {} as the message.
const Vector& test1() { return kRfcVectors[0]; }

TEST(Edwards25519, BasePointAndGroupOrder) {
  EXPECT_EQ(hash::hex(Point::base().compress()),
            "5866666666666666666666666666666666666666666666666666666666666666");
  EXPECT_TRUE(Point::base().times(edwards25519::kGroupOrder).is_neutral());
  // Without this, an is_neutral that answers true for everything would pass the line above.
  EXPECT_FALSE(Point::base().is_neutral());
  // Doubling agrees with adding a point to itself, and P + (-P) is neutral.
  const Point p = Point::base().times(b32(test1().seed));
  EXPECT_EQ((p + p).compress(), p.doubled().compress());
  EXPECT_TRUE((p + p.negated()).is_neutral());
  // Decompressing a compression gives the point back.
  EXPECT_EQ(Point::decompress(p.compress())->compress(), p.compress());
}

TEST(Edwards25519, SmallOrderPointsDecodeAndVanishUnderEight) {
  std::size_t neutral = 0;
  for (const char* h : kSmallOrder) {
    auto p = Point::decompress(b32(h));
    ASSERT_TRUE(p.has_value()) << h;
    EXPECT_TRUE(p->doubled().doubled().doubled().is_neutral()) << h;
    // y = 1 with x = 0 appears once in the table, so exactly one entry may count as neutral before
    // any doubling.
    if (p->is_neutral()) ++neutral;
  }
  EXPECT_EQ(neutral, 1u);
  // y = 2 is on no point of the curve.
  EXPECT_FALSE(Point::decompress(b32("0200000000000000000000000000000000000000000000000000000000000000")));
}

TEST(Edwards25519, ReductionModuloTheGroupOrder) {
  edwards25519::Bytes64 all_ones;
  all_ones.fill(0xff);
  // (2^512 - 1) mod L, computed independently.
  EXPECT_EQ(hash::hex(edwards25519::reduce(all_ones)),
            "000f9c44e31106a447938568a71b0ed065bef517d273ecce3d9a307c1b419903");
  // L sits in the low 32 bytes with zeros above, so the wide value is L itself and must reduce to
  // zero.
  edwards25519::Bytes64 order{};
  std::copy(edwards25519::kGroupOrder.begin(), edwards25519::kGroupOrder.end(), order.begin());
  EXPECT_EQ(edwards25519::reduce(order), Bytes32{});
  order[0] -= 1;  // L - 1 stays as it is
  Bytes32 order_minus_one = edwards25519::kGroupOrder;
  order_minus_one[0] -= 1;
  EXPECT_EQ(edwards25519::reduce(order), order_minus_one);
}

TEST(SigVerify, RfcVectorsVerifyAndOneFlippedBitFails) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(v.name);
    const Bytes32 key = b32(v.key);
    std::vector<std::uint8_t> message = bytes_of(v.message);
    const Signature s = b64(v.signature);
    EXPECT_EQ(verify_strict(key, message, s), kValid);

    Signature flipped = s;
    // Byte 40 is byte 8 of S. The top byte of S stays as it was, 0x0b at most in these vectors
    // against 0x10 in L, so S is still reduced and the refusal comes from the equation.
    flipped[40] ^= 0x04;
    EXPECT_EQ(verify_strict(key, message, flipped), kBadSignature);
    if (!message.empty()) {
      message[0] ^= 0x01;
      EXPECT_EQ(verify_strict(key, message, s), kBadSignature);
    } else {
      message.push_back(0);
      EXPECT_EQ(verify_strict(key, message, s), kBadSignature);
    }
  }
}

TEST(SigSigningKey, ReproducesTheRfcKeysAndSignatures) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(v.name);
    const SigningKey key = SigningKey::from_seed(b32(v.seed));
    EXPECT_EQ(hash::hex(key.public_key()), v.key);
    const SigningKey copy = key;
    EXPECT_EQ(hash::hex(copy.sign(bytes_of(v.message))), v.signature);
  }
}

TEST(SigVerify, AgreesWithTheSigningLibraryOnFreshKeys) {
  ASSERT_GE(sodium_init(), 0);
  for (int round = 0; round < 24; ++round) {
    std::array<std::uint8_t, 32> seed;
    randombytes_buf(seed.data(), seed.size());
    // Lengths run from 1 to 162 bytes (23 * 7 + 1). R and the key add 64, so the hashed input goes
    // from 65 to 226 bytes and crosses the 128-byte block of SHA-512.
    std::vector<std::uint8_t> message(static_cast<std::size_t>(round * 7 + 1));
    randombytes_buf(message.data(), message.size());
    const SigningKey key = SigningKey::from_seed(seed);
    const Signature s = key.sign(message);
    // libsodium must accept first, so that a refusal on the next line can only be the strict
    // verifier's.
    ASSERT_EQ(crypto_sign_ed25519_verify_detached(s.data(), message.data(), message.size(),
                                                  key.public_key().data()),
              0);
    EXPECT_EQ(verify_strict(key.public_key(), message, s), kValid);
    // Another key's signature is the signature's fault, not the key's.
    randombytes_buf(seed.data(), seed.size());
    const SigningKey other = SigningKey::from_seed(seed);
    EXPECT_EQ(verify_strict(key.public_key(), message, other.sign(message)), kBadSignature);
  }
}

TEST(SigVerify, RefusedKeysWhateverTheSignature) {
  // These 64 bytes are valid for the key of TEST 1. The verifier checks the key first, so kBadKey
  // is expected throughout.
  const Signature good = b64(test1().signature);
  std::vector<std::string> keys(std::begin(kSmallOrder), std::end(kSmallOrder));
  keys.push_back("0200000000000000000000000000000000000000000000000000000000000000");  // no point
  // p + 1 reads as y = 1 and p as y = 0, so these spellings decode to small-order points that the
  // table above lists in canonical form.
  keys.push_back("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");  // y = p + 1
  keys.push_back("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");  // same, sign set
  keys.push_back("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");  // y = p
  keys.push_back("0100000000000000000000000000000000000000000000000000000000000080");  // x = 0, sign set
  // A good key plus a point of order 2, 4 or 8: on the curve, not in the subgroup.
  const Point a = *Point::decompress(b32(test1().key));
  // A + T decodes, is canonical and is not of small order; [L](A + T) = [L]T is not neutral, so
  // only the subgroup test refuses it.
  for (const char* t : kTorsionOfOrder) keys.push_back(hash::hex((a + *Point::decompress(b32(t))).compress()));
  for (const std::string& k : keys) {
    EXPECT_EQ(verify_strict(b32(k), {}, good), kBadKey) << k;
  }
}

TEST(SigVerify, NonCanonicalYIsRefusedAlthoughItDecodes) {
  // p + 3 decodes to the same point as 3; as a key it is refused.
  const Bytes32 wide = b32("f0ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  const Bytes32 narrow = b32("0300000000000000000000000000000000000000000000000000000000000000");
  auto p = Point::decompress(wide);
  ASSERT_TRUE(p.has_value());
  // The low byte of p is 0xed, so 0xf0 spells p + 3. compress writes y reduced, which gives 03 and
  // not the bytes that went in.
  EXPECT_EQ(p->compress(), narrow);
  EXPECT_EQ(verify_strict(wide, {}, b64(test1().signature)), kBadKey);
}

TEST(SigVerify, ScalarMustBeReduced) {
  const Vector& v = test1();
  const Bytes32 key = b32(v.key);
  const Signature s = b64(v.signature);
  Bytes32 order_plus_one = edwards25519::kGroupOrder;
  order_plus_one[0] += 1;
  Bytes32 top_bit{};
  top_bit[31] = 0x80;
  for (const Bytes32& bad : {edwards25519::kGroupOrder, order_plus_one, top_bit})
    EXPECT_EQ(verify_strict(key, {}, with_s(s, bad)), kBadSignature);

  // S + L reduces to the good S, and the cofactored or reducing verifiers
  // would accept it; this one does not.
  Bytes32 s_plus_l;
  unsigned carry = 0;
  // Adds byte by byte from the low end. The first step is 0x5f + 0xed = 0x14c, which stores 0x4c
  // and carries 1.
  for (int i = 0; i < 32; ++i) {
    const unsigned sum = s[32 + i] + edwards25519::kGroupOrder[i] + carry;
    s_plus_l[i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  // A carry out would mean the sum was cut to 256 bits and no longer equal to S modulo L.
  ASSERT_EQ(carry, 0u);
  // [S + L]B is the same point as [S]B, so the equation would still hold and only the range test
  // refuses it.
  EXPECT_EQ(verify_strict(key, {}, with_s(s, s_plus_l)), kBadSignature);
}

TEST(SigVerify, RefusedRWhateverTheRest) {
  const Vector& v = test1();
  const Bytes32 key = b32(v.key);
  const Signature s = b64(v.signature);
  std::vector<std::string> rs(std::begin(kSmallOrder), std::end(kSmallOrder));
  rs.push_back("0200000000000000000000000000000000000000000000000000000000000000");  // no point
  rs.push_back("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");  // y = p + 1
  rs.push_back("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");  // y = p
  for (const std::string& r : rs) EXPECT_EQ(verify_strict(key, {}, with_r(s, b32(r))), kBadSignature) << r;
}

TEST(SigVerify, OnlyTheCofactorlessEquationCounts) {
  // R plus a small-order point T, S unchanged: [8][S]B = [8]R' + [8][k]A may
  // hold, but [S]B = R' + [k]A does not (k changes with R', and R' differs).
  const Vector& v = test1();
  const Bytes32 key = b32(v.key);
  const Signature s = b64(v.signature);
  const Point r = *Point::decompress(r_of(s));
  for (const char* t : kTorsionOfOrder) {
    // The shifted R is canonical and not of small order, so it passes the form checks and is
    // refused by the final comparison.
    const Point shifted = r + *Point::decompress(b32(t));
    EXPECT_EQ(verify_strict(key, {}, with_r(s, shifted.compress())), kBadSignature) << t;
  }
}

TEST(SigVerify, CofactoredOnlySignatureIsRefused) {
  // Build a signature that satisfies only the cofactored equation: pick r,
  // R = [r]B + T with T of order 8, k = H(R, A, M), S = r + k a. Then
  // [S]B - [k]A = [r]B = R - T, which is not R; times 8 both sides agree.
  std::array<std::uint8_t, 32> seed{};
  seed[0] = 7;
  const SigningKey signer = SigningKey::from_seed(seed);
  const Bytes32 key = signer.public_key();
  // The secret scalar a of the key, as RFC 8032 derives it.
  std::array<std::uint8_t, 64> h;
  crypto_hash_sha512(h.data(), seed.data(), seed.size());
  // Clearing the low three bits makes a a multiple of 8; the next two lines clear bit 255 and set
  // bit 254.
  h[0] &= 248;
  h[31] &= 127;
  h[31] |= 64;
  std::array<std::uint8_t, 32> a{};
  // Only the lower half is the scalar; the upper half serves to derive r in ordinary signing, and
  // here r is chosen freely.
  std::copy(h.begin(), h.begin() + 32, a.begin());

  std::array<std::uint8_t, 32> r{};
  r[0] = 42;
  // T has order 8, so [8]T vanishes while T itself does not; that gap separates the two equations.
  const Point big_r = Point::base().times(r) + *Point::decompress(b32(kSmallOrder[4]));
  const Bytes32 r_enc = big_r.compress();
  const std::vector<std::uint8_t> message = {'h', 'i'};
  crypto_hash_sha512_state st;
  crypto_hash_sha512_init(&st);
  // The order R, key, message must match verify_strict, and R must already include T, or k would
  // differ and S would fit neither equation.
  crypto_hash_sha512_update(&st, r_enc.data(), 32);
  crypto_hash_sha512_update(&st, key.data(), 32);
  crypto_hash_sha512_update(&st, message.data(), message.size());
  std::array<std::uint8_t, 64> k_wide;
  crypto_hash_sha512_final(&st, k_wide.data());
  std::array<std::uint8_t, 32> k, S;
  crypto_core_ed25519_scalar_reduce(k.data(), k_wide.data());
  // S = k a + r modulo L, computed by libsodium so that it is reduced and passes the range test.
  crypto_core_ed25519_scalar_mul(S.data(), k.data(), a.data());
  crypto_core_ed25519_scalar_add(S.data(), S.data(), r.data());

  Signature sig;
  std::copy(r_enc.begin(), r_enc.end(), sig.begin());
  std::copy(S.begin(), S.end(), sig.begin() + 32);
  // The cofactored equation holds.
  const Point lhs = Point::base().times(S).doubled().doubled().doubled();
  const Point rhs = (big_r + Point::decompress(key)->times(k)).doubled().doubled().doubled();
  // This has to hold first: if the construction were wrong, the refusal below would prove nothing
  // about the cofactor.
  ASSERT_EQ(lhs.compress(), rhs.compress());
  EXPECT_EQ(verify_strict(key, message, sig), kBadSignature);
}

TEST(SigBelow, ComparesFromTheLastByte) {
  Bytes32 a{}, b{};
  // Equality must give false, since the verifier relies on it to refuse S = L.
  EXPECT_FALSE(below(a, b));
  Bytes32 order_minus_one = edwards25519::kGroupOrder;
  order_minus_one[0] -= 1;
  EXPECT_TRUE(below(order_minus_one, edwards25519::kGroupOrder));
  EXPECT_FALSE(below(edwards25519::kGroupOrder, order_minus_one));
  // a is 255 and b is 2^248, so a comparison that started at byte 0 would get both answers wrong.
  a[0] = 0xff;  // larger first byte
  b[31] = 0x01;  // larger last byte
  EXPECT_TRUE(below(a, b));
  EXPECT_FALSE(below(b, a));
}

TEST(SigUnhex, ExactLengthAndLowerCaseOnly) {
  const std::string good(64, 'a');
  EXPECT_TRUE(unhex<32>(good).has_value());
  EXPECT_EQ((*unhex<32>("00ff10" + std::string(58, '0')))[1], 0xff);
  EXPECT_EQ((*unhex<32>("00ff10" + std::string(58, '0')))[2], 0x10);
  EXPECT_FALSE(unhex<32>(std::string(63, 'a')));
  EXPECT_FALSE(unhex<32>(std::string(65, 'a')));
  // These strings are 64 characters long, so the first character alone causes the refusal.
  EXPECT_FALSE(unhex<32>("A" + std::string(63, 'a')));
  EXPECT_FALSE(unhex<32>("g" + std::string(63, 'a')));
  EXPECT_FALSE(unhex<32>(" " + std::string(63, 'a')));
  EXPECT_TRUE(unhex<64>(std::string(128, '9')).has_value());
  EXPECT_FALSE(unhex<64>(std::string(127, '9')));
  EXPECT_FALSE(unhex<64>(std::string(129, '9')));
  EXPECT_FALSE(unhex<64>(std::string(64, '9')));
}

}  // namespace
}  // namespace kiv_zuverur::sig
