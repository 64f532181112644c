#include "main/bodies/verify.hpp"

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/job/job.hpp"
#include "engine/job/set_verify.hpp"
#include "engine/refusal.hpp"
#include "engine/sets/sets.hpp"
#include "ijson.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;
namespace job = kiv_zuverur::engine::job;
namespace ijson = kiv_zuverur::ijson;

// Whether some item of a strictly read set holds a literal that no double
// holds as written, each item judged under its own receipt's form.
bool items_inexact(const ijson::Json& document, const std::atomic<bool>* stop) {
  const ijson::Json* result = document.member("result");
  const ijson::Json* items = result ? result->member("items") : nullptr;
  if (!items || !items->is_array()) return false;
  for (const ijson::Json& item : items->elements) {
    const ijson::Json* item_result = item.member("result");
    const ijson::Json* receipt = item_result && item_result->is_object() ? item_result->member("receipt") : nullptr;
    const bool first = receipt && !(receipt->is_object() && receipt->member("canon"));
    if (job::inexact_literal(item, first, stop)) return true;
  }
  return false;
}

void add(job::Check& record, const char* code) {
  if (std::find(record.problems.begin(), record.problems.end(), code) == record.problems.end()) {
    record.problems.emplace_back(code);
  }
}

Json sorted(std::vector<std::string> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

Json signer_of(const Json& key) {
  if (!key.is_string()) return nullptr;
  const auto did = job::did_of(key.get_ref<const std::string&>());
  return did ? Json(*did) : Json(nullptr);
}

Json or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json job_answer_value(const job::Check& record) {
  Json answer = Json::object();
  answer["valid"] = record.valid();
  answer["reasons"] = sorted(record.problems);
  answer["key"] = or_null(record.key);
  answer["form"] = or_null(record.form);
  if (record.provider) answer["provider"] = *record.provider;
  if (record.planner) answer["planner"] = *record.planner;
  if (record.wasmq) answer["wasmq"] = *record.wasmq;
  if (record.landscape) answer["landscape"] = *record.landscape;
  if (record.request_number) answer["request_number"] = *record.request_number;
  if (record.request_refused) answer["request_refused"] = *record.request_refused;
  answer["signer"] = signer_of(answer["key"]);
  return answer;
}

std::string job_answer(const job::Check& record) { return kiv_zuverur::json::dump(job_answer_value(record)); }

// The set verification completed by the job check's record.
Json set_answer_value(const job::Check& record, Json answer) {
  answer["reasons"] = sorted(record.problems);
  answer["form"] = or_null(record.form);
  answer["valid"] = record.valid() && answer["derived"] == true;
  if (record.request_number) answer["request_number"] = *record.request_number;
  answer["signer"] = signer_of(answer["key"]);
  return answer;
}

std::string set_answer(const job::Check& record, const Json& document, const std::atomic<bool>* stop) {
  Json answer = kiv_zuverur::engine::sets::verify(document, stop);
  if (body_cancelled()) return cancelled_answer();
  return kiv_zuverur::json::dump(set_answer_value(record, std::move(answer)));
}

bool is_set(const Json& document) {
  const Json* result = kiv_zuverur::json::member(document, "result");
  return result && kiv_zuverur::json::string_member(*result, "format") == "kiv.zuverur.set/1";
}

// A text the strict reader refuses. When what it refused is a member of
// the request written twice, the engine's own refusal of that request is
// said beside it, as for any request the engine would not run.
std::string unreadable(std::string_view text) {
  job::Check record;
  record.problems.emplace_back("unreadable");
  const std::optional<std::string> doubled = kiv_zuverur::json::doubled_member(text, ijson::kMostDepth);
  if (const auto inside = doubled ? kiv_zuverur::json::located_inside(*doubled, "request") : std::nullopt) {
    record.problems.emplace_back("request_refused");
    record.request_refused = kiv_zuverur::engine::refusal::refusal_json(
        kiv_zuverur::Error::coded(kiv_zuverur::json::written_twice(*inside), "J003"));
  }
  return job_answer(record);
}

// The request's first number past the bound as `text` writes it, located
// within the request as the job process locates it; none when the first
// such number stands elsewhere or the text does not read so.
std::optional<kiv_zuverur::json::WrittenNumber> request_number_as_written(std::string_view text,
                                                                          const std::atomic<bool>* stop) {
  const auto reading = kiv_zuverur::json::read_as_written(text, ijson::kMostDepth, stop);
  if (!reading.ok() || !reading->past_bound) return std::nullopt;
  const auto inside = kiv_zuverur::json::located_inside(reading->past_bound->location, "request");
  if (!inside) return std::nullopt;
  return kiv_zuverur::json::WrittenNumber{*inside, reading->past_bound->written};
}

}  // namespace

std::string verify(std::string_view text) {
  // Run as a blocking task, every pass over the text ends between two of its
  // values, and the check between two passes or two items of a set, once
  // `cancel` reaches it.
  const std::atomic<bool>* stop = body_stop();
  // Read strictly first: duplicate members, lone surrogates and numbers past
  // the doubles are refused, and literals are kept as written.
  const auto strict = ijson::read(text, false, stop);
  if (body_cancelled()) return cancelled_answer();
  if (!strict.ok()) return unreadable(text);
  const bool set = job::set_document(*strict);
  const bool doc_first = job::inexact_literal(*strict, true, stop);
  const bool doc_rfc = job::inexact_literal(*strict, false, stop);
  const bool items_bad = set && items_inexact(*strict, stop);
  if (body_cancelled()) return cancelled_answer();

  // The strict reader has bounded the nesting already, and a sealed job
  // wraps a request read to the general bound: read it to the strict one.
  const auto document = kiv_zuverur::json::parse(text, ijson::kMostDepth, stop);
  if (body_cancelled()) return cancelled_answer();
  if (!document.ok()) return unreadable(text);
  job::Check record = job::check(*document, stop);
  if (body_cancelled()) return cancelled_answer();
  // A number past the bound is quoted as the text writes it, in the words
  // the engine refused it with; only then is the text read a third time.
  if (record.request_number) {
    if (const auto written = request_number_as_written(text, stop)) record = job::check(*document, stop, &*written);
    if (body_cancelled()) return cancelled_answer();
  }

  const std::string first_problem = record.problems.empty() ? "" : record.problems.front();
  const bool no_job = first_problem == "not_a_job" || first_problem == "no_receipt";
  if (!no_job) {
    // Literals the ordinary reader already rounded are caught here, judged
    // under the receipt's form.
    if (record.form == "first" ? doc_first : doc_rfc) add(record, "inexact_number");
    if (items_bad) add(record, "set_item");
  }
  if (no_job || first_problem == "unreadable") return job_answer(record);

  if (is_set(*document)) return set_answer(record, *document, stop);
  return job_answer(record);
}

Json sealed_job_check(const Json& job) {
  // Written out, a value held here reads back strictly and exactly (no
  // duplicate members, every number as its double spells it, integers past
  // 2^53 refused in the request and rounded in the sealed result), so only
  // the check of the value itself is left to make.
  const job::Check record = job::check(job, nullptr);
  const std::string first_problem = record.problems.empty() ? "" : record.problems.front();
  const bool answered_alone = first_problem == "not_a_job" || first_problem == "no_receipt" || first_problem == "unreadable";
  if (!answered_alone && is_set(job)) return set_answer_value(record, kiv_zuverur::engine::sets::verify(job, nullptr));
  return job_answer_value(record);
}

Routing verify_route(std::string_view job) { return blocking_if(job.size() > kVerifyAtOnceBytes); }

}  // namespace kiv_zuverur_desktop
