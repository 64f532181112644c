// Job-level checks on documents: deep JSON equality, the exact-number rules
// on job requests, and the exactness of number literals in sealed documents
// read by the strict reader; the did:key identifier of a receipt's signer;
// the sealed-job verifier.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/receipt.hpp"
#include "result.hpp"

namespace kiv_zuverur::ijson {
struct Json;
}

namespace kiv_zuverur::engine::catalog {
struct Plan;
class JobRequest;
}

namespace kiv_zuverur::engine::planner {
struct PlanningHost;
}

namespace kiv_zuverur::engine::job {

using Json = nlohmann::ordered_json;

// Deep equality as data, the whole-number test and a signer's did:key live
// with the receipts and their number texts.
using receipt::did_of;
using receipt::same;
using receipt::whole_and_exact;
// So is the exact-number check of a request, which the receipt binds.
using receipt::exact_request;
using receipt::inexact_request;

// Refuses (J012) a job whose text is longer than the job's memory: reading
// it holds the text, so no plan within that memory could read it. Weighed
// on the text as it arrived, before it is read into a value.
Status text_within(std::uint64_t text_bytes, std::uint64_t job_bytes);

// Whether a strictly read document is a sealed set: an object whose "result"
// is an object whose "format" is "kiv.zuverur.set/1".
bool set_document(const ijson::Json& document);

// True when a number literal of the document's "request", or of its "result"
// (except "receipt", and except "items" in a set document) is not exact:
// under `first`, the first canonical form, whole numbers that fit 64 bits
// count as exact too. `stop`, when given, is read at every number: once it
// is seen set the walk ends, its answer one the caller that gave the flag
// does not read.
bool inexact_literal(const ijson::Json& document, bool first, const std::atomic<bool>* stop = nullptr);

// The road of one job inside the job process: the request's numbers are
// checked (J005), the job is planned within `job_bytes` (through the route
// planner when it carries a "contract", through the method catalog
// otherwise) and run. Gives the plan and the job result document.
// Under a contract the planner chooses the route; the result carries its
// statement, checked as a verifier would check it before it is returned.
// `stop`, when given, is the job's cancel flag: the method reads it between
// units of its work and the job then fails "cancelled".
Result<std::pair<catalog::Plan, Json>> plan_and_run_with(const Json& request, std::uint64_t job_bytes,
                                                         const std::atomic<bool>* stop = nullptr);
// The same on a request handed over, which the job's reading then holds
// without a copy.
Result<std::pair<catalog::Plan, Json>> plan_and_run_with(Json&& request, std::uint64_t job_bytes,
                                                         const std::atomic<bool>* stop = nullptr);
// The same after the exact-number check, on the request read once: its
// program is read at most once for each way of holding controlled gates.
Result<std::pair<catalog::Plan, Json>> plan_and_run_request(const catalog::JobRequest& request, std::uint64_t job_bytes,
                                                            const std::atomic<bool>* stop = nullptr);

// The road of a job under a contract on a planning host: decided by the
// route planner, run on the chosen plan (a provider's route is refused: the
// job process reaches none), its statement completed into the result,
// finished when the result has no "elapsed_ms", and self-checked, so that
// no result leaves whose reasoning would not verify.
Result<std::pair<catalog::Plan, Json>> plan_and_run_under(const Json& request, const planner::PlanningHost& host);
Result<std::pair<catalog::Plan, Json>> plan_and_run_request_under(const catalog::JobRequest& request,
                                                                  const planner::PlanningHost& host,
                                                                  const std::atomic<bool>* stop = nullptr);

// The worker's last step under a contract: refuses, naming the problem
// codes, a result whose planner statement this host's verifier would refuse
// once the statement is finished.
Status self_check(const Json& request, const Json& result);

// The check record of one sealed job {"request", "result"}: every problem
// found, as short codes in the order found and each once, the receipt's key
// and canonical form, and what the checks of other parts of a result
// recomputed. A field is absent unless the step that fills it ran.
struct Check {
  std::vector<std::string> problems;
  std::optional<std::string> key;        // the receipt's "key" text
  std::optional<std::string> form;       // "rfc8785", or "first" for a receipt without "canon"
  std::optional<Json> provider;          // the provider job check's record
  std::optional<Json> planner;           // the summary of the planner statement
  std::optional<Json> wasmq;             // {"outcome", "problems", "notes"} of a hybrid result
  std::optional<Json> landscape;         // the landscape statement
  // With the problem "request_number": the request holds a number past
  // ±(2^53 − 1), which no job of it runs; the refusal naming where it stands.
  std::optional<std::string> request_number;
  // With the problem "request_refused": the refusal record ({"message",
  // "code", "codes", "outcome", "meaning"}) the engine gives the request as
  // it reads a request of the result's kind today, so that a document whose
  // seal holds but whose request no longer runs does not verify.
  std::optional<Json> request_refused;

  // No problem, and nothing the landscape statement recomputed disagrees.
  bool valid() const;
};

// Checks a sealed job or a sealed set ("kiv.zuverur.set/1", each item checked
// as a sealed job of its own). Any value is taken; every defect becomes a
// problem code, and nesting 128 levels deep or more is "unreadable" before
// anything else is read. `stop`, when given, is read between two items of a
// set and between the long passes over a job: once seen set, the check
// ends, and what it left unchecked is not valid ("stopped", or a set's
// "set_item" and "set_root"); the caller that gave the flag reads nothing
// into that record. `written`, when given, is the request's first number past
// the bound as the job's text writes it (located within the request), so that
// its refusal quotes it as the engine quoted it when the request arrived.
Check check(const Json& job, const std::atomic<bool>* stop = nullptr, const json::WrittenNumber* written = nullptr);

// Whether a sealed job {"request", "result" with its "receipt"} verifies, and
// the receipt's "key" exactly as stored (null when it has none). Fails when
// the job is not an object holding both members, or when the result is not
// an object carrying a receipt.
Result<std::pair<bool, Json>> verify(const Json& job);

}  // namespace kiv_zuverur::engine::job
