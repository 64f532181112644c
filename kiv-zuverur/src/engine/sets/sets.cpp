// The set vocabulary shared by the derivation and the verifiers: shared
// members, the head a set's receipt binds, stored items' outcomes and leaves.
#include "engine/sets/sets.hpp"

#include "engine/receipt.hpp"
#include "json.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::sets {

Json shared(const Json& request) {
  if (!request.is_object()) return Json::object();
  Json members = request;
  // Erasing a name that is not there does nothing, so none has to be looked up first.
  for (const char* name : {"programs", "sweep", "dry_run"}) members.erase(name);
  return members;
}

Json head(const Json& result) {
  Json kept = result;
  if (kept.is_object()) {
    kept.erase("items");
    kept.erase("receipt");
  }
  return kept;
}

std::optional<Outcome> outcome_of(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const Json* result = json::member(item, "result");
  // A present result counts even when its value is null, because the pointer tells presence; an
  // "error" that is not a string is passed over.
  if (const auto error = json::string_member(item, "error")) {
    if (result) return std::nullopt;
    return Outcome{nullptr, *error};
  }
  if (!result) return std::nullopt;
  return Outcome{result, {}};
}

merkle::Hash leaf(const Json& request, const Outcome& outcome) {
  if (outcome.result) {
    // Works on a copy, leaving the stored item whole; without its receipt the body gives the same
    // digest the job's own receipt records.
    Json body = *outcome.result;
    if (body.is_object()) body.erase("receipt");
    return receipt::digest(request, body);
  }
  Json failed = Json::object();
  failed["error"] = std::string(outcome.error);
  return receipt::digest(request, failed);
}

std::optional<std::uint64_t> count_of(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A parsed 3 is held as unsigned and returns above; an int64_t 4 set in code is signed and
  // arrives here, where the sign check makes the cast lossless.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<merkle::Hash> digest_of(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return sig::unhex<32>(value.get_ref<const std::string&>());
}

}  // namespace kiv_zuverur::engine::sets
