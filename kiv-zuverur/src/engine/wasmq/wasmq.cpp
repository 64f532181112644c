/*
 * Answers a request and result with the version 1 rules, or hands both to the version 2 checker
 * when the result's format says so. The version 1 path looks for numbers too large to be exact,
 * then checks the outer members, the contract, the result and finally the two against each other,
 * all appending to one list. `listed` bounds that list at the end, so the checks themselves need
 * not limit what they add.
 */
#include "engine/wasmq/wasmq.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/wasmq/v2.hpp"
#include "engine/wasmq/across.hpp"
#include "engine/wasmq/contract.hpp"
#include "engine/wasmq/form.hpp"
#include "engine/wasmq/result_rules.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq {

namespace {

// Depth first; `skip` names a member of the top object left out of the walk
// (the result's receipt). The documents reach here read to a bounded
// nesting, so the recursion is bounded too.
bool walk_past_exact(const Json& value, std::string& path, std::string_view skip) {
  // The sign is ignored, so a large negative number is past the limit too.
  if (value.is_number()) return std::fabs(value.get<double>()) > static_cast<double>(kMostCount);
  const std::size_t kept = path.size();
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      // Without the `empty` test, an empty `skip` would match a member whose name is the empty
      // string and leave it out.
      if (!skip.empty() && name == skip) continue;
      path += '.';
      path += name;
      // On a hit the path is left as it stands, since it now names the number; otherwise it is cut
      // back before the next member.
      if (walk_past_exact(member, path, {})) return true;
      path.resize(kept);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      path += "[" + std::to_string(i) + "]";
      if (walk_past_exact(value[i], path, {})) return true;
      path.resize(kept);
    }
  }
  return false;
}

std::optional<std::string> first_past_exact(const Json& value, std::string_view skip) {
  std::string path;
  if (!walk_past_exact(value, path, skip)) return std::nullopt;
  // ".modules[0].bytes" becomes "modules[0].bytes". When `value` is itself the number the path is
  // empty, and `min` turns the failed search into 0, where `substr` would throw on npos.
  return path.substr(std::min(path.find_first_not_of('.'), path.size()));
}

void exact_numbers(const Json& request, const Json& result, std::vector<std::string>& problems) {
  if (const auto path = first_past_exact(request, {})) {
    problems.push_back(sentence({"rule 1: the request's `", *path, "` is past 2^53 - 1"}));
  }
  if (const auto path = first_past_exact(result, "receipt")) {
    problems.push_back(sentence({"rule 1: the result's `", *path, "` is past 2^53 - 1"}));
  }
}

}  // namespace

std::optional<std::string> past_exact(const Json& value) { return first_past_exact(value, {}); }

std::vector<std::string> problems(const Json& request, const Json& result) {
  if (json::member_or_null(result, "format") == result_format(Version::two)) return wasmq2::problems(request, result);

  std::vector<std::string> found;
  exact_numbers(request, result, found);

  members(2, request, "the request", kRequestMembers, {}, found);
  const Json& envelope = json::member_or_null(request, "envelope_blake3");
  if (!digest(envelope)) {
    found.push_back(sentence({"rule 2: the request's envelope_blake3 is ", json::dump(envelope), ", not a digest"}));
  }
  members(9, result, "the result", kResultMembers, kResultOptional, found);

  const Json& contract = json::member_or_null(request, "wasmq");
  const Externs externs = contract_form(contract, found);
  result_form(contract, externs, result, found);
  // An absent contract and one that is null both read as null above, so presence is passed
  // separately.
  across(contract, request.is_object() && request.contains("wasmq"), result, found);
  return listed(std::move(found));
}

std::vector<std::string> listed(std::vector<std::string> sentences) {
  const std::size_t dropped = sentences.size() > kMaxSentences ? sentences.size() - kMaxSentences : 0;
  sentences.resize(sentences.size() - dropped);
  for (std::string& s : sentences) {
    if (s.size() <= kMaxSentenceBytes) continue;
    // Cut where a character starts: never inside a UTF-8 sequence.
    std::size_t cut = kMaxSentenceBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    s += "\xE2\x80\xA6";
  }
  if (dropped > 0) sentences.push_back("and " + std::to_string(dropped) + " more");
  return sentences;
}

}  // namespace kiv_zuverur::engine::wasmq
