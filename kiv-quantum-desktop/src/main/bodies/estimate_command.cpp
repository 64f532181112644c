/*
 * Evaluates a resource estimate and seals it in two layers, and checks such an answer by running
 * it again. Sealing starts with the headline point, whose receipt hash becomes the parent of the
 * other points' receipts; the job receipt then covers the finished document. Verification reads
 * the job receipt's key, evaluates the request afresh, and compares both the resource receipts and
 * the document with that new run. The two directions depend on each other: whatever estimate adds
 * to the evaluation's document, without_seals has to take off again before the comparison.
 */
#include "main/bodies/estimate_command.hpp"

#include <optional>
#include <vector>

#include "engine/estimate/evaluate.hpp"
#include "engine/estimate/verify.hpp"
#include "engine/job/job.hpp"
#include "engine/receipt.hpp"
#include "engine/schema.hpp"
#include "json.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"
#include "signing/sig.hpp"
#include "signing/zuverur_receipt.hpp"
#include "zuverur_resource/zuverur_resource_receipt.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace estimate_engine = kiv_zuverur::engine::estimate;
namespace receipts = kiv_zuverur::zuverur_resource_receipt;

constexpr std::string_view kEstimateSchema = "kiv.zuverur.estimate/1";

using Sealed = kiv_zuverur::Result<receipts::ResourceReceipt, kiv_zuverur::zuverur_resource::EstimateError>;

Sealed seal_point(const estimate_engine::Evaluation& evaluation, std::size_t index,
                  const kiv_zuverur::sig::SigningKey& key, const std::string& signer,
                  std::optional<receipts::Hash> parent) {
  // The receipt is bound to the evaluation's clock and to this point's job together; receipts_hold
  // rebuilds the same pair to test it. An empty `parent` makes it a root receipt, as the
  // headline's is.
  const receipts::ClockedJob job{evaluation.clock, evaluation.job(index)};
  return receipts::ResourceReceipt::seal_clocked(key, signer, job, parent);
}

// The result as the evaluation wrote it: without the receipts, the headline
// mark, the engine stamp and the job receipt.
Json without_seals(Json result) {
  // The parameter is a copy, so the caller's document keeps its seals. The type checks here and
  // below let a saved body of some other shape pass through unchanged, and it then simply fails
  // the comparison.
  if (!result.is_object()) return result;
  // Erasing a name that is absent does nothing, so a result lacking one of these is no special
  // case.
  for (const char* name : {"receipt", "engine", "schema"}) result.erase(name);
  if (auto it = result.find("estimate"); it != result.end() && it->is_object()) it->erase("receipt");
  if (auto it = result.find("frontier"); it != result.end() && it->is_array()) {
    for (Json& entry : *it) {
      if (!entry.is_object()) continue;
      entry.erase("receipt");
      entry.erase("headline");
    }
  }
  return result;
}

// Every resource receipt holds, is signed with the job receipt's key and
// belongs to its point of the evaluation run again.
bool receipts_hold(const Json& result, const estimate_engine::Evaluation& evaluation,
                   const std::optional<receipts::Hash>& key) {
  const Json* listed = kiv_zuverur::json::member(result, "frontier");
  // A missing list, or one that is not an array, counts as zero entries and fails the size
  // comparison below.
  const std::size_t entries = listed != nullptr && listed->is_array() ? listed->size() : 0;
  std::optional<receipts::ResourceReceipt> headline;
  if (const Json* estimate = kiv_zuverur::json::member(result, "estimate"); estimate != nullptr) {
    if (const Json* receipt = kiv_zuverur::json::member(*estimate, "receipt"); receipt != nullptr) {
      headline = estimate_engine::verify::read_receipt(*receipt);
    }
  }
  const std::size_t h = evaluation.headline;
  const std::size_t n = evaluation.frontier.size();
  const auto job_of = [&](std::size_t i) { return receipts::ClockedJob{evaluation.clock, evaluation.job(i)}; };
  // Without a key from the job receipt no resource receipt can pass this test.
  const auto signed_by_key = [&](const receipts::ResourceReceipt& r) { return key && r.signer_pubkey == *key; };

  // The order matters: `headline` is tested first, so the later terms never dereference an empty
  // optional. The headline's receipt must have no parent, and a dropped or added frontier entry
  // fails at entries == n.
  bool holds = headline && signed_by_key(*headline) && headline->verify() && !headline->parent_receipt_hash &&
               headline->computation_matches_clocked(job_of(h)) && entries == n;
  // The saved list may be shorter or longer than the new run's, so the loop stays within both.
  for (std::size_t i = 0; i < n && i < entries; ++i) {
    const Json& entry = (*listed)[i];
    // The headline's receipt lives under "estimate" and was checked above; its frontier entry has
    // to carry the mark, as the boolean true.
    if (i == h) {
      const Json* mark = kiv_zuverur::json::member(entry, "headline");
      holds = holds && mark != nullptr && mark->is_boolean() && mark->get<bool>();
      continue;
    }
    const Json* receipt = kiv_zuverur::json::member(entry, "receipt");
    const auto read = receipt != nullptr ? estimate_engine::verify::read_receipt(*receipt) : std::nullopt;
    // A receipt must name the headline's hash as its parent and match the job at its own index, so
    // two genuine receipts that changed places both fail. Once `holds` is false, the terms after
    // it are not evaluated.
    holds = holds && read && headline && signed_by_key(*read) && read->verify() && read->parent_receipt_hash &&
            *read->parent_receipt_hash == headline->receipt_hash() && read->computation_matches_clocked(job_of(i));
  }
  return holds;
}

}  // namespace

std::string estimate(std::string_view request_text, const kiv_zuverur::sig::SigningKey& key) {
  namespace engine = kiv_zuverur::engine;
  auto request = read_request(request_text);
  if (!request.ok()) return error_json(request.error().message);
  // Comes before the evaluation, so a number that readers would not all read alike is refused
  // without any estimating work.
  if (auto exact = engine::job::exact_request(*request); !exact.ok()) return error_json(exact.error().message);
  auto evaluation = estimate_engine::evaluate(*request, body_stop());
  // A stopped evaluation also comes back as a failure, so the cancel state decides which of the
  // two answers is given.
  if (!evaluation.ok()) return body_cancelled() ? cancelled_answer() : error_json(evaluation.error().message);

  const std::string signer = kiv_zuverur::zuverur_receipt::did_key(key.public_key());
  const std::size_t h = evaluation->headline;
  // The headline is sealed before the other points because each of their receipts carries its
  // hash.
  const Sealed headline = seal_point(*evaluation, h, key, signer, std::nullopt);
  if (!headline.ok()) return error_json(kiv_zuverur::zuverur_resource::refusal_message(headline.error()));
  const receipts::Hash parent = headline->receipt_hash();

  // A copy, since `evaluation` is still needed to seal the remaining points.
  Json document = evaluation->document;
  document["estimate"]["receipt"] = Json::parse(headline->to_json());
  // An ordered_json object keeps its members in a vector, so adding a member to `document` can
  // invalidate this reference. It is taken after the headline's receipt is in place and is not
  // used once the stamping below begins.
  Json& frontier = document["frontier"];
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    if (i == h) {
      frontier[i]["headline"] = true;
      continue;
    }
    const Sealed point = seal_point(*evaluation, i, key, signer, parent);
    if (!point.ok()) return error_json(kiv_zuverur::zuverur_resource::refusal_message(point.error()));
    frontier[i]["receipt"] = Json::parse(point->to_json());
  }
  // The stamp goes in before the job receipt, so that the receipt covers it along with the
  // resource receipts.
  engine::schema::stamp_as(document, kEstimateSchema);
  engine::receipt::seal_into(key, *request, document);
  Json answer = Json::object();
  // The request is moved only now because the sealing above still reads it.
  answer["request"] = std::move(request).value();
  answer["result"] = std::move(document);
  return kiv_zuverur::json::dump(answer);
}

namespace {

// The verification's answer.
Json verify_answer(bool signed_ok, bool receipts_ok, bool reproduced, Json rerun_error, Json key, Json signer,
                   std::size_t estimates) {
  Json out = Json::object();
  // The three findings are also given singly, so a reader can tell which one failed: an answer
  // whose receipts hold and whose figures reproduce is still invalid when "signed" is false.
  out["valid"] = signed_ok && receipts_ok && reproduced;
  out["signed"] = signed_ok;
  out["receipts"] = receipts_ok;
  out["reproduced"] = reproduced;
  out["rerun_error"] = std::move(rerun_error);
  out["key"] = std::move(key);
  out["signer"] = std::move(signer);
  out["estimates"] = estimates;
  return out;
}

}  // namespace

ArgumentReading<Json> estimate_verify_body(std::string_view body) {
  // A sealed document is checked as its numbers were held when it was
  // sealed: an older receipt's canonical text tells 2.0 from 2.
  auto read = kiv_zuverur::json::read(body);
  if (!read.ok()) return Refused{not_json_answer("not JSON: ", read.error().message)};
  // A member of the request written twice is refused by the estimate as it
  // arrives; what its seal covers depends on which of the two a reader
  // keeps, so nothing is rerun or checked: the engine's refusal is the answer.
  const std::optional<std::string> doubled = kiv_zuverur::json::doubled_member(body);
  // Only a member doubled inside "request" ends the verification here; one doubled elsewhere goes
  // on to the checks with the value the reader kept. The search needs the raw text, because a
  // parsed object no longer shows the repetition.
  if (const auto inside = doubled ? kiv_zuverur::json::located_inside(*doubled, "request") : std::nullopt) {
    const kiv_zuverur::Error refused = kiv_zuverur::Error::coded(kiv_zuverur::json::written_twice(*inside), "J003");
    return Refused{kiv_zuverur::json::dump(verify_answer(false, false, false, refused.message, nullptr, nullptr, 0))};
  }
  return std::move(read).value();
}

std::string estimate_verify(std::string_view body) {
  return answer_of_reading(estimate_verify_body(body), [](JsonDocument read) { return estimate_verify(read); });
}

std::string estimate_verify(JsonDocument body) {
  namespace engine = kiv_zuverur::engine;
  const Json& job = body.value;
  auto checked = engine::job::verify(job);
  if (!checked.ok()) return error_json(checked.error().message);
  // A signature that does not hold is recorded and the work goes on, so the answer can still say
  // whether the figures reproduce.
  const bool signed_ok = checked->first;
  const Json key_value = checked->second;
  const Json& result = job["result"];
  const auto format = kiv_zuverur::json::string_member(result, "format");
  if (!format || *format != kEstimateSchema) {
    return error_json("not an estimate: its result's format is not kiv.zuverur.estimate/1");
  }

  Json signer = nullptr;
  // Stays empty when the job receipt gives no key text, and receipts_hold is then false.
  std::optional<receipts::Hash> key;
  if (key_value.is_string()) {
    const std::string& text = key_value.get_ref<const std::string&>();
    if (auto did = engine::job::did_of(text)) signer = *did;
    key = kiv_zuverur::sig::unhex<32>(text);
  }
  const auto answer = [&](bool receipts_ok, bool reproduced, Json rerun_error, std::size_t estimates) {
    return kiv_zuverur::json::dump(
        verify_answer(signed_ok, receipts_ok, reproduced, std::move(rerun_error), key_value, signer, estimates));
  };

  const Json& request = job["request"];
  // The estimate refuses a number its readers do not all read alike before
  // it evaluates; so does its verification.
  if (auto exact = engine::job::exact_request(request); !exact.ok())
    return answer(false, false, exact.error().message, 0);
  auto evaluation = estimate_engine::evaluate(request);
  // A request that no longer evaluates is a finding, not a failure of the command: a "budget" of 2
  // gives "valid" false, the engine's message as "rerun_error" and 0 estimates.
  if (!evaluation.ok()) return answer(false, false, evaluation.error().message, 0);

  const bool receipts_ok = receipts_hold(result, *evaluation, key);
  // Both sides are compared as canonical text, and the saved one first loses what sealing added.
  // An edited "steps" in a frontier entry therefore shows up here, while an edit inside a resource
  // receipt does not.
  const bool reproduced =
      engine::receipt::canonical(without_seals(result)) == engine::receipt::canonical(evaluation->document);
  // The count comes from the new run, not from the length of the saved list.
  return answer(receipts_ok, reproduced, nullptr, evaluation->frontier.size());
}

}  // namespace kiv_zuverur_desktop
