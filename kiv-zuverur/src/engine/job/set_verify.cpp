// Verification of a sealed set: its receipt, its items derived again from
// the set request, each stored item's seal and place under the root, and the
// root itself.
#include "engine/job/set_verify.hpp"

#include <string>
#include <vector>

#include "engine/job/job.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sets.hpp"
#include "engine/stop_flag.hpp"
#include "json.hpp"
#include "signing/merkle.hpp"

namespace kiv_zuverur::engine::sets {

namespace {

// Whether the items derived from the request are the stored ones, compared
// as canonical text: requests always, points for a sweep.
bool derived_are_stored(const Json& request, const Json& stored, const std::atomic<bool>* stop) {
  const auto derived = derive(request);
  if (!derived.ok() || derived->size() != stored.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stop_flag::stopped(stop)) return false;
    const Item& item = (*derived)[i];
    const Json& kept = stored[i];
    if (count_of(json::member_or_null(kept, "index")) != i) return false;
    if (receipt::canonical(item.request) != receipt::canonical(json::member_or_null(kept, "request"))) return false;
    if (item.point && receipt::canonical(*item.point) != receipt::canonical(json::member_or_null(kept, "point"))) return false;
  }
  return true;
}

// Whether one stored item proves its place under the head's root.
bool item_sealed(const Json& item, const Json& head, bool signed_set, const std::atomic<bool>* stop) {
  const auto index = count_of(json::member_or_null(item, "index"));
  const auto count = count_of(json::member_or_null(head, "count"));
  const auto root = digest_of(json::member_or_null(head, "root"));
  if (!index || !count || !root) return false;
  const auto outcome = outcome_of(item);
  if (!outcome) return false;
  if (outcome->result) {
    Json pair = Json::object();
    pair["request"] = json::member_or_null(item, "request");
    pair["result"] = *outcome->result;
    if (!job::check(pair, stop).valid()) return false;
  }
  const Json& path = json::member_or_null(item, "path");
  if (!path.is_array()) return false;
  std::vector<merkle::Hash> steps;
  for (const Json& step : path) {
    const auto digest = digest_of(step);
    if (!digest) return false;
    steps.push_back(*digest);
  }
  if (!signed_set) return false;
  return merkle::merkle_check(leaf(json::member_or_null(item, "request"), *outcome), *index, *count, steps, *root);
}

// Whether the result's "root" is the Merkle root over every stored item's
// leaf, written as lower-case hexadecimal.
bool root_recomputed(const Json& result, const Json& stored, const std::atomic<bool>* stop) {
  std::vector<merkle::Hash> leaves;
  for (const Json& item : stored) {
    if (stop_flag::stopped(stop)) return false;
    const auto outcome = outcome_of(item);
    if (!outcome) return false;
    leaves.push_back(leaf(json::member_or_null(item, "request"), *outcome));
  }
  const auto root = digest_of(json::member_or_null(result, "root"));
  return root && *root == merkle::merkle_root(leaves);
}

}  // namespace

Json verify(const Json& document, const std::atomic<bool>* stop) {
  const Json& request = json::member_or_null(document, "request");
  const Json& result = json::member_or_null(document, "result");
  const Json& receipt = json::member_or_null(result, "receipt");
  const Json head_of_set = head(result);
  const bool signed_set = receipt::check(request, head_of_set, receipt).empty();
  static const Json kNoItems = Json::array();
  const Json& items = json::member_or_null(result, "items");
  const Json& stored = items.is_array() ? items : kNoItems;

  // Deriving may read and write out programs: only for a signed set.
  const bool derived = signed_set && derived_are_stored(request, stored, stop);
  const bool counted = count_of(json::member_or_null(result, "count")) == stored.size();
  bool sealed = true;
  for (const Json& item : stored) {
    if (stop_flag::stopped(stop) || !item_sealed(item, head_of_set, signed_set, stop)) {
      sealed = false;
      break;
    }
  }
  const bool root = root_recomputed(result, stored, stop);

  Json answer = Json::object();
  answer["valid"] = sealed && root && derived && counted;
  answer["signed"] = signed_set;
  answer["derived"] = derived;
  answer["items"] = stored.size();
  answer["items_sealed"] = sealed;
  answer["root"] = root;
  answer["key"] = json::member_or_null(receipt, "key");
  return answer;
}

}  // namespace kiv_zuverur::engine::sets
