// Sealed sets built by hand for the verifiers' tests, on the sealed jobs of
// engine/sealed.test.hpp: items, leaves, paths, root and receipt written as
// a set writer would write them.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/receipt.hpp"
#include "engine/sealed.test.hpp"
#include "engine/sets/sets.hpp"
#include "signing/merkle.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::testing {

// The sealed set {"request", "result"} of `items` (each with "index",
// "request", "result" or "error", and for a sweep "point"): their paths, the
// count, the root and the set's receipt made here.
inline Json seal_items(const sig::SigningKey& key, const Json& request, Json items) {
  std::vector<merkle::Hash> leaves;
  for (const Json& item : items) leaves.push_back(sets::leaf(item["request"], *sets::outcome_of(item)));
  for (std::size_t i = 0; i < items.size(); ++i) {
    Json path = Json::array();
    for (const merkle::Hash& step : path_of(leaves, i)) path.push_back(hash::hex(step));
    items[i]["path"] = std::move(path);
  }
  Json result = Json::object();
  result["format"] = "kiv.zuverur.set/1";
  result["count"] = items.size();
  result["root"] = hash::hex(merkle::merkle_root(leaves));
  result["items"] = std::move(items);
  result["receipt"] = receipt::seal(key, request, sets::head(result));
  return Json{{"request", request}, {"result", std::move(result)}};
}

// The set's receipt made again over its request and head, after a test
// changed the head.
inline void reseal(const sig::SigningKey& key, Json& document) {
  Json& result = document["result"];
  result["receipt"] = receipt::seal(key, document["request"], sets::head(result));
}

// The items derived from a set request, each run and sealed with `signer_of`
// its position's key.
inline Json run_items(const Json& request, const std::function<sig::SigningKey(std::size_t)>& signer_of) {
  Json items = Json::array();
  const std::vector<sets::Item> derived = sets::derive(request).value();
  for (std::size_t i = 0; i < derived.size(); ++i) {
    Json item = Json::object();
    item["index"] = i;
    item["request"] = derived[i].request;
    if (derived[i].point) item["point"] = *derived[i].point;
    item["result"] = sealed_result(signer_of(i), derived[i].request);
    items.push_back(std::move(item));
  }
  return items;
}

// A set request's items all run, sealed with `key`, and the set sealed too.
inline Json sealed_set(const sig::SigningKey& key, const Json& request) {
  return seal_items(key, request, run_items(request, [&key](std::size_t) { return key; }));
}

}  // namespace kiv_zuverur::engine::testing
