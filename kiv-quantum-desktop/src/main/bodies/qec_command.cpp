/*
 * Takes an error-correction call from its argument text to a sealed answer: the request is parsed,
 * its numbers are checked, `op` picks the engine operation, and the result is stamped and signed.
 * Each failure returns at once with an error answer, so nothing is signed unless the operation
 * succeeded.
 */
#include "main/bodies/qec_command.hpp"

#include <utility>

#include "engine/job/job.hpp"
#include "engine/qec/code.hpp"
#include "engine/qec/qec.hpp"
#include "engine/qec/threshold.hpp"
#include "engine/refusal.hpp"
#include "engine/schema.hpp"
#include "main/bodies/compile_command.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {
namespace {

constexpr std::string_view kQecSchema = "kiv.zuverur.qec/1";

// `stop` ends the sweep, the certificate search or the sampling between
// their units of work; a decoding and a sweep hold at most `job_bytes`.
kiv_zuverur::Result<Json> run_operation(std::string_view op, const Json& request, std::uint64_t job_bytes,
                                        const std::atomic<bool>* stop) {
  namespace qec = kiv_zuverur::engine::qec;
  if (op == "threshold") return qec::threshold(request, stop, job_bytes);
  if (op == "code") return qec::code(request, stop);
  if (op == "decode") return qec::decode(request, job_bytes, stop);
  return kiv_zuverur::Error{kiv_zuverur::engine::refusal::tag(
      "no error-correction call " + kiv_zuverur::text::excerpt(op) + ": code, decode or threshold", "J009")};
}

}  // namespace

std::string qec(std::string_view op, std::string_view args, const kiv_zuverur::sig::SigningKey& key,
                std::uint64_t job_bytes) {
  namespace engine = kiv_zuverur::engine;
  auto request = read_request(args);
  if (!request.ok()) return error_json(request.error().message);
  // Comes before the dispatch, so a "shots" of 9007199254740992 (2^53) is refused for its number
  // even when `op` is unknown.
  if (const auto exact = engine::job::exact_request(*request); !exact.ok()) return error_json(exact.error().message);
  auto result = run_operation(op, *request, job_bytes, body_stop());
  // A stopped operation fails like any other, so the cancel flag decides which answer is given. A
  // result completed before the stop took hold is still sealed.
  if (!result.ok()) return body_cancelled() ? cancelled_answer() : error_json(result.error().message);
  // The stamp must precede the sealing, because the receipt is signed over the result including
  // its schema.
  engine::schema::stamp_as(*result, kQecSchema);
  return sealed_answer(key, std::move(request).value(), std::move(result).value());
}

}  // namespace kiv_zuverur_desktop
