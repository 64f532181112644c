/*
 * Checks a stored history, and a job that claims to come from one, by working everything out again
 * from the versions. History::verify walks them in order and remembers the ids and digests already
 * passed, so parents must come earlier and a repeated digest is noticed. History::check_job finds
 * the version by the digest the request names, runs verify over the whole history, then compares
 * the account and the program with its own. Mismatches are gathered as problems, while a request
 * that cannot be read is an error. Both watch the stop flag, and an interrupted check never counts
 * as passed.
 */
#include "engine/versions/verify.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/receipt.hpp"
#include "engine/stop_flag.hpp"
#include "engine/versions/authorship.hpp"
#include "engine/versions/lines.hpp"
#include "engine/versions/record.hpp"
#include "qasm/read/instantiation.hpp"

namespace kiv_zuverur::engine::versions {

namespace {

using Json = nlohmann::ordered_json;

// The position counts as well as the number of parents: version 0 must be a start, and no later
// version may be one. A merge needs two different parents, so {3, 3} fails although it holds two.
bool right_parent_count(How how, const std::vector<std::size_t>& parents, std::size_t number) {
  switch (how) {
    case How::start:
      return parents.empty() && number == 0;
    case How::edit:
    case How::proposal:
      return parents.size() == 1 && number != 0;
    case How::merge:
      return parents.size() == 2 && parents[0] != parents[1] && number != 0;
  }
  // Reached only by a value outside the enumerators, which counts as wrong.
  return false;
}

std::string lower_case(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether the review of a one-parent version rebuilds its source from the
// parent's text.
bool review_gives_source(const Review& review, std::string_view parent_text, std::string_view source) {
  // The review's numbers refer to the list of changes between these two texts. If the list has
  // another length than the review says, they would point at other changes, so nothing is applied.
  if (changes(parent_text, review.proposed).size() != review.offered) return false;
  const Result<std::string> applied = apply(parent_text, review.proposed, review.accepted);
  return applied.ok() && *applied == source;
}

// No change may be both accepted and blocked, and each blocked number must name a change. Numbers
// start at 0, so with 2 offered a blocked 2 is out of range.
bool review_keeps_blocks(const Review& review) {
  for (const std::size_t number : review.accepted) {
    if (std::find(review.blocked.begin(), review.blocked.end(), number) != review.blocked.end()) return false;
  }
  return std::all_of(review.blocked.begin(), review.blocked.end(),
                     [&](std::size_t number) { return number < review.offered; });
}

// The did:key of the key a seal names, when it names a valid one.
std::optional<std::string> signer_of(const Json& seal) {
  // The seal is stored data of any shape, so each step is tested before it is read; a seal that is
  // just the number 5 gives no signer instead of an exception.
  if (!seal.is_object()) return std::nullopt;
  const auto key = seal.find("key");
  if (key == seal.end() || !key->is_string()) return std::nullopt;
  return receipt::did_of(key->get<std::string>());
}

// Equal as JSON values: objects with the same members whatever their order,
// numbers by value.
bool same_value(const Json& a, const Json& b) {
  // Needed because ordered_json's own comparison also compares the order of an object's members.
  // Keys are unique within an object, so equal sizes and a match for each member of a are enough.
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto member = a.begin(); member != a.end(); ++member) {
      const auto other = b.find(member.key());
      if (other == b.end() || !same_value(*member, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (!same_value(a[k], b[k])) return false;
    }
    return true;
  }
  return a == b;
}

// The account's inputs: none when absent, else a map of names to signed
// 64-bit integers.
Result<Inputs> account_inputs(const Json& account) {
  // A member that is present but null is not absent: it goes on to stored_inputs and is refused
  // there.
  const auto given = account.find("inputs");
  if (given == account.end()) return Inputs{};
  return named_call::stored_inputs(*given, "the request's history: inputs: ");
}

}  // namespace

Json Check::to_json() const {
  Json out = Json::object();
  out["ok"] = ok;
  out["versions"] = versions;
  out["sealed"] = sealed;
  out["problems"] = problems;
  Json list = Json::array();
  // An unknown signer is written as null rather than left out, so the list stays in step with the
  // versions.
  for (const std::optional<std::string>& signer : signers) list.push_back(signer ? Json(*signer) : Json());
  out["signers"] = std::move(list);
  return out;
}

Check History::verify(const std::optional<std::string>& signer, const std::atomic<bool>* stop) const {
  Check check;
  check.versions = versions.size();
  // Maps the id of each version already passed to its position. A version is entered only once its
  // own checks are over, so one that names itself or a later version as a parent is not found.
  std::map<std::string, std::size_t> checked;
  // The first version of each digest: its seal holds for that version alone,
  // since neither the digest nor the seal names an id.
  std::map<std::string, std::string_view> sealed_as;
  for (std::size_t i = 0; i < versions.size() && !stop_flag::stopped(stop); ++i) {
    const Version& version = versions[i];
    const std::string& id = version.id;
    auto problem = [&](std::string_view what) { check.problems.push_back(id + ": " + std::string(what)); };
    // Added before any check can skip the rest of the loop, so signers[i] belongs to versions[i].
    check.signers.push_back(version.seal ? signer_of(*version.seal) : std::nullopt);
    // A wrong name does not end the checks. The version is still entered under the id it has, so
    // versions that name it as a parent can find it.
    if (id != "v" + std::to_string(i)) {
      check.problems.push_back("version " + std::to_string(i) + " is named " + id + ", not v" + std::to_string(i));
    }
    std::vector<std::size_t> parents;
    bool parents_found = true;
    for (const std::string& parent : version.parents) {
      const auto found = checked.find(parent);
      if (found == checked.end()) {
        parents_found = false;
        break;
      }
      parents.push_back(found->second);
    }
    if (!parents_found) {
      // Without all its parents the digest cannot be worked out, so the other checks are skipped
      // and the seal is not counted. The id is still entered, so that this one problem is not
      // repeated for every descendant.
      problem("a parent is not an earlier version");
      checked[id] = i;
      continue;
    }
    if (!right_parent_count(version.how, parents, i)) {
      const std::size_t n = parents.size();
      check.problems.push_back(lower_case(id + ": a " + std::string(word(version.how)) + " with " + std::to_string(n) +
                                          " parent" + (n == 1 ? "" : "s")));
    }
    std::vector<std::string> parent_digests;
    // These are the parents' stored digests, not recomputed ones. An altered source is therefore
    // reported at its own version only, while an altered digest also breaks the versions built
    // directly on it.
    for (const std::size_t parent : parents) parent_digests.push_back(versions[parent].digest);
    if (version_digest(parent_digests, version.source, version.by, version.how, version.note, version.review,
                       version.at) != version.digest) {
      problem("its digest does not recompute");
    }
    if (version.seal) {
      ++check.sealed;
      // The seal is checked against the stored digest, so it says nothing about the source by
      // itself; only together with the recomputed digest does it cover the version's content.
      if (!receipt::check(seal_request(version.digest), Json::object(), *version.seal).empty()) {
        problem("its seal does not hold");
      } else if (signer && check.signers.back() != signer) {
        problem("it is sealed by " + check.signers.back().value_or("an unknown key") + ", not by " + *signer);
      }
    } else if (signer) {
      // Whoever edits a stored history can drop a seal with the version it
      // sealed; a version of the signer's is always sealed.
      problem("it is not sealed, and it must be sealed by " + *signer);
    }
    // try_emplace keeps the first entry, so a third copy is also reported as a copy of the first.
    // The view into the id stays valid because versions does not change during the walk.
    const auto [first, fresh] = sealed_as.try_emplace(version.digest, id);
    if (!fresh) problem("a copy of " + std::string(first->second) + " under another id");
    const bool is_proposal = version.how == How::proposal;
    // The review can be rebuilt only against exactly one parent's text. With any other number of
    // parents, all that is checked is that proposals, and nothing else, carry a review.
    if (version.review && parents.size() == 1) {
      const Review& review = *version.review;
      if (!review_gives_source(review, versions[parents[0]].source, version.source)) {
        problem("its review does not give its source");
      }
      if (!review_keeps_blocks(review)) problem("its review accepts a change the rules blocked");
      // An edit or a merge carries no review, even one that would hold.
      if (!is_proposal) problem("only a proposal has a review");
    } else if (version.review.has_value() != is_proposal) {
      problem("only a proposal has a review");
    }
    checked[id] = i;
  }
  // A list its flag cut short is never whole, whatever it holds.
  check.ok = check.problems.empty() && !stop_flag::stopped(stop);
  return check;
}

Result<Json> History::check_job(const Json& job, const std::optional<std::string>& signer,
                                const std::atomic<bool>* stop) const {
  const Json* request = &job;
  // Takes either a whole job, whose "request" is then used, or the request itself.
  if (job.is_object() && job.contains("request")) request = &job["request"];
  if (!request->is_object() || !request->contains("history")) return members::missing("the request carries no history");
  const Json& account = (*request)["history"];
  if (!account.is_object() || !account.contains("head") || !account["head"].is_string()) {
    return members::missing("the request's history names no head");
  }
  const std::string head = account["head"].get<std::string>();
  // The version is found by digest rather than by id, because the digest depends on its content
  // and parents while an id is only a position.
  const auto found = std::find_if(versions.begin(), versions.end(), [&](const Version& v) { return v.digest == head; });
  if (found == versions.end()) return Error{"no version here has the digest " + head};
  KIV_TRY(const Inputs inputs, account_inputs(account));
  // The whole history is verified, so a problem in a version unrelated to this job also makes the
  // answer fail.
  std::vector<std::string> problems = verify(signer, stop).problems;
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();
  // The account is made again with the inputs it names and compared as a whole, so a change to any
  // of its members shows.
  KIV_TRY(const Json attested, attest(found->id, inputs, stop));
  if (!same_value(attested, account)) problems.push_back("the request's account of " + found->id + " is not the history's");
  // Without inputs the job must have run the stored source as it stands; with inputs, the source
  // with those values put in. The texts are compared exactly, so even a different space is a
  // problem.
  std::string program = found->source;
  if (!inputs.empty()) {
    KIV_TRY(program, qasm::instantiate(found->source, inputs));
  }
  const auto qasm = request->find("qasm");
  if (qasm == request->end() || !qasm->is_string() || qasm->get<std::string>() != program) {
    problems.push_back("the job did not run " + found->id + "'s program");
  }
  Json out = Json::object();
  out["ok"] = problems.empty();
  out["version"] = found->id;
  out["problems"] = std::move(problems);
  return out;
}

}  // namespace kiv_zuverur::engine::versions
