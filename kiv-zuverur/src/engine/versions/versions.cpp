/*
 * Answers the named calls on a history, from JSON arguments to a JSON result. call() checks the
 * name and named() picks the function, which reads its arguments through Members so that errors
 * begin with the call's name. Nothing is kept between calls: the caller sends the history along
 * and gets the longer one back. Calls that add to a given history verify it first, while those
 * that only read take it as it parses. The stop flag is passed down to the walks, and call() turns
 * a raised flag into a cancellation.
 */
#include "engine/versions/versions.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/stop_flag.hpp"
#include "engine/versions/authorship.hpp"
#include "engine/versions/history.hpp"
#include "engine/versions/lines.hpp"
#include "engine/versions/locks.hpp"
#include "engine/versions/record.hpp"
#include "engine/versions/verify.hpp"
#include "typed_json.hpp"

namespace kiv_zuverur::engine::versions {

namespace {

using Json = nlohmann::ordered_json;

// The members of one call's argument object, each read as the call needs it;
// an argument value that is not an object has every member missing.
class Members {
 public:
  // Keeps a view and a reference, not copies, so the name and the arguments must outlive this
  // object.
  Members(std::string_view name, const Json& args) : name_(name), args_(args) {}

  // Null means the member is missing; a member whose value is JSON null still gives a pointer. The
  // pointer leads into the caller's arguments.
  const Json* find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    const auto found = args_.find(key);
    return found == args_.end() ? nullptr : &*found;
  }

  Error give(std::string_view key) const {
    return members::missing(std::string(name_) + ": give \"" + std::string(key) + "\"");
  }

  // Puts the call and the member before the reader's message, as in "propose: accepted: " and then
  // what was wrong.
  Error fault(std::string_view key, const Error& error) const {
    return Error::wrapped(std::string(name_) + ": " + std::string(key) + ": ", error);
  }

  // The time of a recorded version: a whole number from 0 up, else 0.
  std::uint64_t at() const {
    const Json* given = find("at");
    if (given == nullptr) return 0;
    // A non-negative number parsed from text is stored as unsigned; the signed test below serves
    // values built in code from a signed integer. So -1, 1.5 and "7" all read as 0, and too large
    // a time is left for the recording to refuse.
    if (given->is_number_unsigned()) return given->get<std::uint64_t>();
    if (given->is_number_integer() && given->get<std::int64_t>() >= 0) return given->get<std::uint64_t>();
    return 0;
  }

  Result<History> history() const {
    const Json* given = find("history");
    if (given == nullptr) return give("history");
    return History::from_json(*given);
  }

  // The history a recording builds on, only when it verifies: a version copied under
  // another id, one whose digest does not recompute from what it holds or whose seal does
  // not hold would otherwise be taken up, and vouched for by the seal of the version
  // recorded on it. Whose key sealed each version is the log's check to tell.
  Result<History> sound_history(const std::atomic<bool>* stop) const {
    // this-> is needed because the new local has the same name as the method.
    KIV_TRY(History history, this->history());
    const Check check = history.verify(std::nullopt, stop);
    // Must come before the problems are read: a stopped check is not ok even when its list is
    // empty, and front() needs an entry.
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    if (check.ok) return history;
    // A check that is not ok and was not stopped has at least one problem, so this cannot wrap
    // below zero. Three problems give the first one and "(and 2 more)".
    const std::size_t more = check.problems.size() - 1;
    return Error{std::string(name_) + ": the history does not verify: " + check.problems.front() +
                 (more == 0 ? "" : " (and " + std::to_string(more) + " more)")};
  }

  Result<std::string> text(std::string_view key) const {
    KIV_TRY(const std::string_view value, named_call::text_member(args_, name_, key));
    return std::string(value);
  }

  // A missing "by" reads as null, which no `By` is.
  Result<By> by() const {
    const Json* given = find("by");
    Result<By> read = By::from_json(typed_json::from_document(given == nullptr ? Json() : *given));
    if (!read.ok()) return fault("by", read.error());
    return read;
  }

  std::optional<std::string> note() const {
    const Json* given = find("note");
    // A note of another type counts as no note and does not fail the call, unlike a wrong "by" or
    // "signer".
    if (given == nullptr || !given->is_string()) return std::nullopt;
    return given->get<std::string>();
  }

  Result<std::vector<std::size_t>> numbers(std::string_view key) const {
    const Json* given = find(key);
    // A missing list is an empty one, so a proposal without "accepted" accepts nothing.
    if (given == nullptr) return std::vector<std::size_t>{};
    Result<std::vector<std::uint64_t>> read =
        typed_json::sequence<std::uint64_t>(typed_json::from_document(*given), typed_json::u64);
    if (!read.ok()) return fault(key, read.error());
    return std::vector<std::size_t>(read->begin(), read->end());
  }

  Result<Inputs> inputs() const { return locks::inputs(args_, name_); }

  // The did:key the seals should name, when the caller gives one.
  Result<std::optional<std::string>> signer() const {
    const Json* given = find("signer");
    // Null means the same as missing. Any other value that is not a string is refused, since
    // ignoring it would quietly drop the check the caller asked for.
    if (given == nullptr || given->is_null()) return std::optional<std::string>();
    Result<std::string> read = typed_json::string(typed_json::from_document(*given));
    if (!read.ok()) return fault("signer", read.error());
    return std::optional<std::string>(std::move(read).value());
  }

 private:
  std::string_view name_;
  const Json& args_;
};

// The whole history goes back with the new id, because the caller must send it with the next call.
Json recorded(const History& history, const std::string& id) {
  Json out = Json::object();
  out["history"] = history.to_json();
  out["version"] = id;
  return out;
}

Json hands_json(const std::vector<Hand>& hands) {
  Json out = Json::array();
  for (const Hand hand : hands) out.push_back(word(hand));
  return out;
}

Result<Json> log(const Members& members, const std::atomic<bool>* stop) {
  KIV_TRY(const History history, members.history());
  KIV_TRY(const std::optional<std::string> signer, members.signer());
  Json out = Json::object();
  out["versions"] = history.log();
  // The outcome of the check travels beside the log instead of stopping it, so a history with
  // problems can still be shown along with them.
  out["check"] = history.verify(signer, stop).to_json();
  return out;
}

Result<Json> start(const Members& members, std::uint64_t at, const sig::SigningKey& key) {
  KIV_TRY(std::string source, members.text("source"));
  KIV_TRY(By by, members.by());
  KIV_TRY(const History history, History::start(std::move(source), std::move(by), members.note(), at, key));
  // The first version is v0 by rule, so the id need not be read back.
  return recorded(history, "v0");
}

Result<Json> commit(const Members& members, std::uint64_t at, const sig::SigningKey& key,
                    const std::atomic<bool>* stop) {
  KIV_TRY(History history, members.sound_history(stop));
  KIV_TRY(const std::string parent, members.text("parent"));
  KIV_TRY(std::string source, members.text("source"));
  KIV_TRY(By by, members.by());
  // made refers to a version inside the local history, so that history must stay as it is until
  // recorded() has copied the id.
  KIV_TRY(const Version* made, history.commit(parent, std::move(source), std::move(by), members.note(), at, key));
  return recorded(history, made->id);
}

Result<Json> merge(const Members& members, std::uint64_t at, const sig::SigningKey& key,
                   const std::atomic<bool>* stop) {
  KIV_TRY(History history, members.sound_history(stop));
  KIV_TRY(const std::string a, members.text("a"));
  KIV_TRY(const std::string b, members.text("b"));
  // The merged text comes from the caller; this call only records it under both parents.
  KIV_TRY(std::string source, members.text("source"));
  KIV_TRY(By by, members.by());
  KIV_TRY(const Version* made, history.merge(a, b, std::move(source), std::move(by), members.note(), at, key));
  return recorded(history, made->id);
}

Result<Json> propose(const Members& members, std::uint64_t at, const sig::SigningKey& key,
                     const std::atomic<bool>* stop) {
  KIV_TRY(History history, members.sound_history(stop));
  // Both lists number the changes between the parent's source and the proposed text, counted from
  // 0.
  KIV_TRY(std::vector<std::size_t> blocked, members.numbers("blocked"));
  KIV_TRY(const std::string parent, members.text("parent"));
  KIV_TRY(const std::string proposed, members.text("proposed"));
  KIV_TRY(std::vector<std::size_t> accepted, members.numbers("accepted"));
  KIV_TRY(By by, members.by());
  KIV_TRY(const std::string id, history.propose_with(parent, proposed, std::move(accepted), std::move(blocked),
                                                     std::move(by), members.note(), at, key));
  return recorded(history, id);
}

Result<Json> apply_call(const Members& members) {
  KIV_TRY(const std::string base, members.text("base"));
  KIV_TRY(const std::string proposed, members.text("proposed"));
  KIV_TRY(const std::vector<std::size_t> accepted, members.numbers("accepted"));
  // Works on two plain texts, with no history, time or key, so a choice of changes can be tried
  // without recording it.
  KIV_TRY(std::string source, apply(base, proposed, accepted));
  Json out = Json::object();
  out["source"] = std::move(source);
  return out;
}

Result<Json> changes_call(const Members& members) {
  KIV_TRY(const std::string base, members.text("base"));
  KIV_TRY(const std::string proposed, members.text("proposed"));
  Json list = Json::array();
  // A change's place in this list, from 0, is the number that "accepted" and "blocked" use, so the
  // order must be kept.
  for (const Change& change : changes(base, proposed)) list.push_back(change.to_json());
  Json out = Json::object();
  out["changes"] = std::move(list);
  return out;
}

// The lines' hands, and the shares and gates' hands when the program reads;
// when it does not, "unread" says why.
Result<Json> blame(const Members& members, const std::atomic<bool>* stop) {
  KIV_TRY(const History history, members.history());
  KIV_TRY(const std::string id, members.text("version"));
  KIV_TRY(const Inputs inputs, members.inputs());
  // These two results are kept whole instead of being unwrapped, because a source that does not
  // read as a program still has lines with hands. Their failure gives null members, and only a
  // failure of the line walk ends the call.
  const Result<Authorship> shares = history.authorship(id, inputs, stop);
  const Result<std::vector<Hand>> gates = history.gate_hands(id, inputs, stop);
  Json out = Json::object();
  out["version"] = id;
  KIV_TRY(const std::vector<Line> lines, history.blame(id, stop));
  Json lines_json = Json::array();
  for (const Line& line : lines) lines_json.push_back(line.to_json());
  out["lines"] = std::move(lines_json);
  out["authorship"] = shares.ok() ? shares->to_json() : Json();
  out["gates"] = gates.ok() ? hands_json(*gates) : Json();
  out["unread"] = shares.ok() ? Json() : Json(shares.error().message);
  return out;
}

Result<Json> attest(const Members& members, const std::atomic<bool>* stop) {
  KIV_TRY(const History history, members.history());
  KIV_TRY(const std::string id, members.text("version"));
  KIV_TRY(const Inputs inputs, members.inputs());
  // check_job makes this account again from the history and compares it with the one in a job's
  // request, using the inputs written there.
  return history.attest(id, inputs, stop);
}

Result<Json> check_job(const Members& members, const std::atomic<bool>* stop) {
  KIV_TRY(const History history, members.history());
  const Json* job = members.find("job");
  // Only a missing job is refused here. A null one is passed on, and History::check_job answers
  // that the request carries no history.
  if (job == nullptr) return members.give("job");
  KIV_TRY(const std::optional<std::string> signer, members.signer());
  return history.check_job(*job, signer, stop);
}

Result<Json> named(std::string_view name, const Members& members, const sig::SigningKey& key,
                   const std::atomic<bool>* stop) {
  // Read once for every call, as it cannot fail; the calls that record nothing ignore it.
  const std::uint64_t at = members.at();
  if (name == "log") return log(members, stop);
  if (name == "start") return start(members, at, key);
  if (name == "commit") return commit(members, at, key, stop);
  if (name == "merge") return merge(members, at, key, stop);
  if (name == "propose") return propose(members, at, key, stop);
  if (name == "apply") return apply_call(members);
  if (name == "changes") return changes_call(members);
  if (name == "blame") return blame(members, stop);
  if (name == "attest") return attest(members, stop);
  // The last name needs no test, because call() has already refused the names not in its list. A
  // name added there needs a line above, or it would run as check_job.
  return check_job(members, stop);
}

}  // namespace

Result<Json> call(std::string_view name, const Json& args, const sig::SigningKey& key, const std::atomic<bool>* stop) {
  const Members members(name, args);
  // Runs before any argument is read, so an unknown name is reported ahead of a missing member.
  KIV_CHECK(named_call::pick(
      name, {"log", "start", "commit", "merge", "propose", "apply", "changes", "blame", "attest", "check_job"},
      "a history"));
  Result<Json> answer = named(name, members, key, stop);
  // A walk its flag ended may have left a part of the answer out.
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();
  // When a flag is raised the answer is dropped even if a version was recorded. The caller loses
  // nothing, since recording works on a history read from the arguments and leaves those
  // unchanged.
  return answer;
}

}  // namespace kiv_zuverur::engine::versions
