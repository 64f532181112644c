// The answers of the job worker to a table of requests, byte for byte: the
// plan and the result of each (or its refusal) and the bound the planning
// puts on the result. The expected texts were made by this code before the
// request was read into one typed value; reading it once must not change a
// byte of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/job/job.hpp"
#include "engine/planner/plan.hpp"
#include "engine/planner/planner.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::job {
namespace {

constexpr std::uint64_t kAnswerBytes = std::uint64_t{1} << 30;

// Measured times differ from run to run: zeroed wherever they sit.
void zero_measured(Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "elapsed_ms") {
        it.value() = 0;
      } else {
        zero_measured(it.value());
      }
    }
  } else if (value.is_array()) {
    for (Json& item : value) zero_measured(item);
  }
}

// {"plan", "result"} or {"error"}, as the worker's answer line holds them.
std::string answer_of(const Json& request) {
  auto ran = plan_and_run_with(request, kAnswerBytes);
  Json answer = Json::object();
  if (!ran.ok()) {
    answer["error"] = ran.error().message;
  } else {
    answer["plan"] = ran->first.json();
    answer["result"] = std::move(ran->second);
  }
  zero_measured(answer);
  return json::dump(answer);
}

// The planning's result bound, or its refusal.
std::string bound_of(const Json& request) {
  auto planned = catalog::plan_bounded_in(registry::builtins(), request, kAnswerBytes);
  if (!planned.ok()) return "refused";
  if (!planned->bound) return "none";
  return Json(*planned->bound).dump();
}

// The codes the statement check gives a result stored with `answer` once
// finished as the job worker's parent finishes it; "" for an answer without a
// result or a request without a contract.
std::string stored_check_of(const Json& request, const std::string& answer) {
  const Json stored = json::parse(answer).value();
  if (!stored.contains("result") || !request.is_object() || !request.contains("contract")) return "";
  Json result = stored["result"];
  planner::finish(request, result, false, 0);
  return Json(planner::check(request, result)).dump();
}

struct AnswerCase {
  const char* name;
  const char* request;
  const char* answer;
  const char* bound;
  const char* checked;
  // The answer now, where it is not `answer`: the route planner weighs its
  // routes on the program with controlled gates written out, so a plan's
  // work and the statement's prices grow where a gate is held whole (the
  // method that runs still reads the program its own way); the exact method
  // states its rounding's bound; a member the form passed over is noted
  // with what ran instead (its note counted in the result bound); the
  // noisy methods price each gate's fixed part beside its pass over the
  // entries, so a density matrix of two qubits is priced higher; a placement
  // record lists the pairs its program's two-qubit gates stand on (so the
  // result bound of a run on a target grows with it); an mps route is priced
  // at the bonds its circuit reaches, not at its bond limit; a cutrank
  // route counts the order search its run makes; and the dense methods
  // (statevector, exact, density_matrix, trajectories, and the walks of a
  // program that measures in the middle) count their readings, each shot
  // drawn and tallied and each branch a walk may hold, so a job with shots
  // is priced higher; the density matrix weighs a gate of k qubits by 2^k,
  // as its passes were measured to cost; the exact method prices the hash
  // of its final state; and a run on a device target prices its readings as
  // the dense methods do.
  const char* changed = nullptr;
};

const AnswerCase kAnswerCases[] = {
#include "engine/job/answers.test.hpp"
};

TEST(JobAnswers, ByteForByteAsBefore) {
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    const Json request = json::parse(c.request).value();
    const std::string answer = answer_of(request);
    const std::string bound = bound_of(request);
    EXPECT_EQ(answer, c.changed != nullptr ? c.changed : c.answer);
    EXPECT_EQ(bound, c.bound);
    // A result stored before reads as it did: the check of the stored
    // answer, not of the one made now, gives the codes it gave.
    EXPECT_EQ(stored_check_of(request, c.answer), c.checked);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::job
