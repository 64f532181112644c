// The sealed-job verifier: the check record of a sealed job or set, merging
// the codes of the receipt check and of the checks that own parts of a result
// (provider jobs, planner statements, hybrid WebAssembly results, landscape
// answers), and the set's own checks of its items, leaves and root.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/job/job.hpp"
#include "engine/job/reading.hpp"
#include "engine/landscape/landscape.hpp"
#include "engine/planner/planner.hpp"
#include "engine/provider/provider.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "engine/sets/sets.hpp"
#include "engine/stop_flag.hpp"
#include "engine/wasmq/wasmq.hpp"
#include "json.hpp"
#include "signing/merkle.hpp"

namespace kiv_zuverur::engine::job {

namespace {

constexpr std::string_view kSetFormat = "kiv.zuverur.set/1";

// Arrays and objects this many levels deep or deeper are not read.
constexpr std::size_t kUnreadableDepth = 128;

// Missing members and members of non-objects read as null.
bool has(const Json& value, std::string_view name) { return json::member(value, name) != nullptr; }

// Whether some array or object lies `kUnreadableDepth` levels deep or more,
// the job itself at level 1. An explicit stack, so that no document can
// exhaust the call stack.
bool nests_too_deep(const Json& job) {
  if (!job.is_structured()) return false;
  struct Frame {
    Json::const_iterator next, end;
  };
  std::vector<Frame> stack;
  stack.push_back({job.cbegin(), job.cend()});
  if (stack.size() >= kUnreadableDepth) return true;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.end) {
      stack.pop_back();
      continue;
    }
    const Json& value = *top.next;
    ++top.next;
    if (!value.is_structured()) continue;
    if (stack.size() + 1 >= kUnreadableDepth) return true;
    stack.push_back({value.cbegin(), value.cend()});
  }
  return false;
}

bool holds(const Check& c, std::string_view code) {
  return std::find(c.problems.begin(), c.problems.end(), code) != c.problems.end();
}

void add(Check& c, std::string_view code) {
  if (!holds(c, code)) c.problems.emplace_back(code);
}

void merge(Check& c, const std::vector<std::string>& codes) {
  for (const std::string& code : codes) add(c, code);
}

// The receipt's key and form, unless its form is at fault.
void key_and_form(Check& c, const Json& receipt) {
  if (holds(c, "receipt_form")) return;
  if (const auto key = json::string_member(receipt, "key")) c.key = std::string(*key);
  c.form = has(receipt, "canon") ? "rfc8785" : "first";
}

// The shape every stored item of a set must have.
bool items_well_formed(const Json& items) {
  if (!items.is_array() || items.empty()) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& item = items[i];
    if (!item.is_object()) return false;
    const Json& index = json::member_or_null(item, "index");
    if (!index.is_number() || index.get<double>() != static_cast<double>(i)) return false;
    if (!json::member_or_null(item, "request").is_object()) return false;
    const bool ran = has(item, "result"), failed = has(item, "error");
    if (ran == failed) return false;
    if (ran && !json::member_or_null(item, "result").is_object()) return false;
    if (failed && !json::member_or_null(item, "error").is_string()) return false;
    const Json& path = json::member_or_null(item, "path");
    if (!path.is_array()) return false;
    for (const Json& step : path) {
      if (!sets::digest_of(step)) return false;
    }
  }
  return true;
}

// Whether each "programs" entry, set over the shared members, is its item's
// request.
bool programs_follow(const Json& programs, const Json& shared, const Json& items) {
  if (!programs.is_array() || programs.size() != items.size()) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& entry = programs[i];
    Json expected = shared;
    if (entry.is_string()) {
      expected["qasm"] = entry;
    } else if (entry.is_object()) {
      for (auto it = entry.begin(); it != entry.end(); ++it) expected[it.key()] = it.value();
    } else {
      return false;
    }
    if (!same(json::member_or_null(items[i], "request"), expected)) return false;
  }
  return true;
}

// Whether the sweep's grid has as many points as there are items, and every
// item runs some program over the shared members. The program texts are not
// compared here: the set verifier derives them again.
bool sweep_follows(const Json& sweep, const Json& shared, const Json& items) {
  if (!sweep.is_object()) return false;
  std::uint64_t points = 1;
  for (const Json& values : sweep) {
    if (!values.is_array() || values.empty()) return false;
    if (__builtin_mul_overflow(points, static_cast<std::uint64_t>(values.size()), &points)) return false;
  }
  if (points != items.size()) return false;
  Json others = shared;
  others.erase("qasm");
  for (const Json& item : items) {
    Json request = json::member_or_null(item, "request");
    if (!json::member_or_null(request, "qasm").is_string()) return false;
    request.erase("qasm");
    if (!same(request, others)) return false;
  }
  return true;
}

// Whether the stored items follow from the set request, and "count" counts them.
bool items_follow(const Json& request, const Json& result, const Json& items) {
  const Json shared = sets::shared(request);
  const Json& programs = json::member_or_null(request, "programs");
  const Json& sweep = json::member_or_null(request, "sweep");
  bool follows = false;
  if (!programs.is_null() && sweep.is_null()) {
    follows = programs_follow(programs, shared, items);
  } else if (programs.is_null() && !sweep.is_null()) {
    follows = sweep_follows(sweep, shared, items);
  }
  const Json& count = json::member_or_null(result, "count");
  return follows && count.is_number() && count.get<double>() == static_cast<double>(items.size());
}

// Whether every stored item verifies; the walk stops at the first that does
// not.
bool every_item_verifies(const Json& items, const Json& receipt, const std::atomic<bool>* stop) {
  const auto set_key = json::string_member(receipt, "key");
  for (const Json& item : items) {
    if (stop_flag::stopped(stop)) return false;
    const Json& request = json::member_or_null(item, "request");
    if (has(item, "result")) {
      const Json& result = json::member_or_null(item, "result");
      Json pair = Json::object();
      pair["request"] = request;
      pair["result"] = result;
      const Check record = check(pair, stop);
      // A set never holds a set, and every item is signed by the set's signer.
      if (!record.valid() || json::string_member(result, "format") == kSetFormat) return false;
      if (record.key.has_value() != set_key.has_value() || (record.key && *record.key != *set_key)) return false;
    } else if (receipt::inexact_double(request)) {
      return false;
    }
  }
  return true;
}

// Whether "root" is the Merkle root of the items' leaves and every item's
// path proves its leaf under it.
bool root_holds(const Json& result, const Json& items, const std::atomic<bool>* stop) {
  std::vector<merkle::Hash> leaves;
  leaves.reserve(items.size());
  for (const Json& item : items) {
    if (stop_flag::stopped(stop)) return false;
    leaves.push_back(sets::leaf(json::member_or_null(item, "request"), *sets::outcome_of(item)));
  }
  const auto root = sets::digest_of(json::member_or_null(result, "root"));
  if (!root || *root != merkle::merkle_root(leaves)) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::vector<merkle::Hash> path;
    for (const Json& step : json::member_or_null(items[i], "path")) path.push_back(*sets::digest_of(step));
    if (!merkle::merkle_check(leaves[i], i, items.size(), path, *root)) return false;
  }
  return true;
}

void check_set(Check& c, const Json& request, const Json& result, const std::atomic<bool>* stop) {
  const Json& receipt = json::member_or_null(result, "receipt");
  merge(c, receipt::check(request, sets::head(result), receipt));
  key_and_form(c, receipt);
  const Json& items = json::member_or_null(result, "items");
  if (!items_well_formed(items)) {
    add(c, "set_items");
    return;
  }
  if (!items_follow(request, result, items)) add(c, "set_items");
  if (!every_item_verifies(items, receipt, stop)) add(c, "set_item");
  if (!root_holds(result, items, stop)) add(c, "set_root");
}

// What a host wrote beside a hybrid result, which nothing seals: never a
// problem, only notes.
std::vector<std::string> host_notes(const Json& job, const Json& result) {
  const Json expected_status = json::string_member(result, "status") == "ok" ? "done" : "fault";
  const Json& sealed_method = json::member_or_null(result, "method");
  std::vector<std::string> notes;
  for (auto it = job.begin(); it != job.end(); ++it) {
    const std::string& name = it.key();
    if (name == "request" || name == "result") continue;
    if (name == "status") {
      if (it.value() != expected_status) {
        notes.push_back("the host's unsealed status says " + json::dump(it.value()) + "; the sealed result says " +
                        json::dump(expected_status));
      }
    } else if (name == "method") {
      if (it.value() != sealed_method) {
        notes.push_back("the host's unsealed method says " + json::dump(it.value()) + "; the sealed result says " +
                        json::dump(sealed_method));
      }
    } else {
      notes.push_back("the host's body holds `" + name + "`, which nothing seals");
    }
  }
  for (const char* name : {"status", "method"}) {
    if (!has(job, name)) notes.push_back(std::string("the host's body has no `") + name + "`; the sealed result gives it");
  }
  return notes;
}

void check_hybrid(Check& c, const Json& job, const Json& request, const Json& result) {
  std::vector<std::string> sentences = wasmq::problems(request, result);
  if (!sentences.empty()) add(c, "wasmq_form");
  Json block = Json::object();
  const auto status = json::string_member(result, "status");
  block["outcome"] = status ? Json(std::string(*status)) : Json(nullptr);
  block["problems"] = std::move(sentences);
  block["notes"] = wasmq::listed(host_notes(job, result));
  c.wasmq = std::move(block);
}

void check_landscape(Check& c, const Json& request, const Json& result) {
  std::vector<std::string> sentences;
  if (json::string_member(json::member_or_null(result, "receipt"), "canon") != "rfc8785") {
    sentences.push_back("rule 1: the receipt's canon is not rfc8785");
  }
  for (std::string& s : landscape::answer_problems(request, result)) sentences.push_back(std::move(s));
  if (!sentences.empty()) add(c, "landscape_form");
  c.landscape = landscape::statement(request, result, sentences);
}

// Whether the request, or a member of the result other than its receipt (and
// a set's items), holds a number that the exact-number test refuses.
bool holds_inexact(const Json& request, const Json& result, bool set) {
  if (receipt::inexact_double(request)) return true;
  for (auto it = result.begin(); it != result.end(); ++it) {
    if (it.key() == "receipt" || (set && it.key() == "items")) continue;
    if (receipt::inexact_double(it.value())) return true;
  }
  return false;
}

}  // namespace

bool Check::valid() const {
  if (!problems.empty()) return false;
  if (!landscape) return true;
  const Json& recomputed = json::member_or_null(*landscape, "recomputed");
  if (!recomputed.is_object()) return true;
  const Json& energy = json::member_or_null(recomputed, "energy");
  const Json& plan = json::member_or_null(recomputed, "plan");
  return !(energy.is_boolean() && !energy.get<bool>()) && !(plan.is_boolean() && !plan.get<bool>());
}

Check check(const Json& job, const std::atomic<bool>* stop, const json::WrittenNumber* written) {
  Check c;
  if (nests_too_deep(job)) {
    add(c, "unreadable");
    return c;
  }
  const Json& request = json::member_or_null(job, "request");
  const Json& result = json::member_or_null(job, "result");
  if (!request.is_object() || !result.is_object()) {
    add(c, "not_a_job");
    return c;
  }
  if (!has(result, "receipt")) {
    add(c, "no_receipt");
    c.provider = provider::check(request, result).record;
    c.planner = planner::statement(result);
    return c;
  }

  const auto format = json::string_member(result, "format");
  const bool set = format == kSetFormat;
  // Between the long passes over a job (its copy, its receipt's canonical
  // text, its numbers), a flag seen set ends the check "stopped".
  const auto ended = [&] {
    if (!stop_flag::stopped(stop)) return false;
    add(c, "stopped");
    return true;
  };
  if (set) {
    check_set(c, request, result, stop);
  } else {
    const Json& receipt = json::member_or_null(result, "receipt");
    Json body = result;
    body.erase("receipt");
    if (ended()) return c;
    merge(c, receipt::check(request, body, receipt));
    if (ended()) return c;
    key_and_form(c, receipt);
    provider::Checked provider_checked = provider::check(request, body);
    merge(c, provider_checked.problems);
    c.provider = std::move(provider_checked.record);
    merge(c, planner::check(request, body));
    c.planner = planner::statement(body);
  }

  if (format == "kiv.zuverur.wasmq.result/1" || format == "kiv.zuverur.wasmq.result/2") {
    check_hybrid(c, job, request, result);
  }
  if (!set && (json::string_member(result, "protocol") == "kiv.zuverur.landscape/1" ||
               json::string_member(result, "schema") == "kiv.zuverur.landscape/1")) {
    check_landscape(c, request, result);
  }
  if (ended()) return c;
  if (c.form != "first" && holds_inexact(request, result, set)) add(c, "inexact_number");
  // Whatever its receipt's form, a request no job runs is not a job that
  // ran: the engine refuses it (J005) before any plan.
  if (auto refusal = receipt::inexact_request(request, written)) {
    add(c, "request_number");
    c.request_number = std::move(*refusal);
  }
  // Nor is a request the engine now refuses as it reads it: said with the
  // engine's own code and words.
  if (!set && !ended()) {
    if (const std::optional<Error> refused = reading_refusal(request, result, written)) {
      add(c, "request_refused");
      c.request_refused = refusal::refusal_json(*refused);
    }
  }
  return c;
}

Result<std::pair<bool, Json>> verify(const Json& job) {
  if (!has(job, "request") || !has(job, "result")) {
    return Error{"expected a job: {\"request\": ..., \"result\": ...}, the result carrying its receipt"};
  }
  const Json& result = json::member_or_null(job, "result");
  if (!has(result, "receipt")) return Error{"the result carries no receipt"};
  const Json* key = json::member(json::member_or_null(result, "receipt"), "key");
  return std::pair<bool, Json>{check(job).valid(), key ? *key : Json(nullptr)};
}

}  // namespace kiv_zuverur::engine::job
