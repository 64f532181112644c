#include "zuverur_receipt.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "sig.hpp"

namespace kiv_zuverur::zuverur_receipt {
namespace {

// Base58btc by schoolbook long division of the big-endian number by 58,
// written apart from the module's multiply-and-add so that each checks the
// other.
std::string base58_by_division(std::vector<std::uint8_t> number) {
  static const std::string alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
  std::string reversed;
  auto is_zero = [&] {
    for (std::uint8_t b : number)
      if (b) return false;
    return true;
  };
  while (!is_zero()) {
    unsigned remainder = 0;
    for (std::uint8_t& b : number) {
      const unsigned cur = remainder * 256 + b;
      b = static_cast<std::uint8_t>(cur / 58);
      remainder = cur % 58;
    }
    reversed += alphabet[remainder];
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string expected(const std::array<std::uint8_t, 32>& key) {
  std::vector<std::uint8_t> number = {0xed, 0x01};
  number.insert(number.end(), key.begin(), key.end());
  return "did:key:z" + base58_by_division(number);
}

TEST(DidKey, RfcTestOneKey) {
  const auto key = sig::unhex<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(did_key(*key), expected(*key));
  // Also computed once with arbitrary-precision integers.
  EXPECT_EQ(did_key(*key), "did:key:z6MktwupdmLXVVqTzCw4i46r4uGyosGXRnR3XjN4Zq7oMMsw");
}

TEST(DidKey, AnyKeyGivesFiftySixCharactersBeginningZ6Mk) {
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::array<std::uint8_t, 32>> keys(3);
  keys[0].fill(0x00);
  keys[1].fill(0xff);
  keys[2].fill(0x5a);
  for (int i = 0; i < 50; ++i) {
    keys.emplace_back();
    randombytes_buf(keys.back().data(), 32);
  }
  EXPECT_EQ(did_key(keys[0]), "did:key:z6MkeTG3bFFSLYVU7VqhgZxqr6YzpaGrQtFMh1uvqGy1vDnP");
  for (const auto& key : keys) {
    const std::string id = did_key(key);
    EXPECT_EQ(id.size(), 56u) << id;
    EXPECT_EQ(id.rfind("did:key:z6Mk", 0), 0u) << id;
    EXPECT_EQ(id, expected(key));
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_receipt
