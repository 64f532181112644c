// Sealed jobs built by hand for the verifiers' tests: keys from a fill
// byte, receipts in the first canonical form, Merkle paths and a sealed job
// result. Sealed sets are built in sets/sealed.test.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "domain_tags.hpp"
#include "engine/receipt.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "signing/merkle.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::testing {

using Json = nlohmann::ordered_json;

// A JSON document from text the test knows to be well formed.
inline Json doc(std::string_view text) { return json::parse(text).value(); }

inline sig::SigningKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return sig::SigningKey::from_seed(seed);
}

// The receipt digest written out from its definition, for a given form.
inline std::array<std::uint8_t, 32> digest_by_hand(std::uint8_t form, const std::string& q, const std::string& r) {
  hash::Blake3Hasher h;
  h.update(std::string_view("kiv.zuverur.receipt-digest:"));
  h.update_u8(form);
  h.update_u64_be(q.size());
  h.update(q);
  h.update_u64_be(r.size());
  h.update(r);
  return h.finish();
}

// A receipt in the first form (no "canon"), as older versions sealed them.
inline Json first_form_receipt(const sig::SigningKey& key, const Json& request, const Json& result) {
  std::string q, r;
  receipt::write_first(request, q);
  receipt::write_first(result, r);
  const auto d = digest_by_hand(1, q, r);
  Json made = Json::object();
  made["alg"] = "ed25519";
  made["key"] = hash::hex(key.public_key());
  made["digest"] = hash::hex(d);
  made["signature"] = hash::hex(key.sign(d));
  return made;
}

// The inclusion path of leaf `index`, duplicating the last node of an odd
// level.
inline std::vector<merkle::Hash> path_of(const std::vector<merkle::Hash>& leaves, std::size_t index) {
  auto node = [](std::span<const std::uint8_t> tag, const merkle::Hash& a, const merkle::Hash* b) {
    hash::Blake3Hasher h;
    h.update(tag).update(a);
    if (b) h.update(*b);
    return h.finish();
  };
  std::vector<merkle::Hash> level;
  for (const merkle::Hash& leaf : leaves) level.push_back(node(domain_tags::kMerkleLeaf, leaf, nullptr));
  std::vector<merkle::Hash> path;
  while (level.size() > 1) {
    if (level.size() % 2 == 1) level.push_back(level.back());
    path.push_back(level[index ^ 1]);
    std::vector<merkle::Hash> next;
    for (std::size_t i = 0; i < level.size(); i += 2) {
      next.push_back(node(domain_tags::kMerkleNode, level[i], &level[i + 1]));
    }
    level = std::move(next);
    index /= 2;
  }
  return path;
}

// A job result that a method could have given for `request`, sealed with `key`.
inline Json sealed_result(const sig::SigningKey& key, const Json& request) {
  Json result = Json::object();
  result["format"] = "kiv.zuverur.job-result/1";
  result["counts"] = Json{{"0", 3}, {"1", 1}};
  receipt::seal_into(key, request, result);
  return result;
}

}  // namespace kiv_zuverur::engine::testing
