#include "engine/job/reading.hpp"

#include "engine/catalog/registry.hpp"
#include "engine/compile/request.hpp"
#include "engine/landscape/command.hpp"
#include "engine/planner/plan.hpp"
#include "engine/provider/provider.hpp"
#include "engine/pulse/prepare.hpp"
#include "engine/qec/request.hpp"
#include "engine/receipt.hpp"
#include "engine/request/form.hpp"
#include "engine/request/job_request.hpp"
#include "engine/targets/job.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::job {

namespace {

using Json = nlohmann::ordered_json;

// A job request as the job process reads it before it plans: its numbers,
// its contract and placement, the method it names, and its form (beside the
// device target's document when it names one, through the method's own
// reading when the method reads its program itself); a provider's job as
// the provider's request form reads it.
Status job_reading(const Json& request) {
  KIV_CHECK(receipt::exact_request(request));
  const registry::Registry& registry = registry::builtins();
  const catalog::JobRequest typed(request);
  // A provider's job is read by the provider's request form, which its
  // result's own check judges beside this one.
  if (typed.names_provider()) {
    KIV_CHECK(provider::read_members(request));
    KIV_CHECK(provider::read_named(request, std::nullopt));
    return success();
  }
  KIV_CHECK(typed.contract());
  if (const auto& method = typed.method(); method && *method != "auto") {
    const registry::Entry* entry = registry.identity(registry::ComponentKind::Method, *method);
    if (entry == nullptr) return registry.unknown_method(*method);
    if (entry->method()->reads_program()) {
      if (*method == "pulse") KIV_CHECK(pulse::prepare(typed));
      return success();
    }
  }
  // The reading runs nothing a request asks for: a compile's options and
  // passes are read and not compiled, a device target's document is read
  // and the program not placed on it, so that a verifier answers at once.
  if (const Json* target = typed.given().target) {
    KIV_CHECK(targets::job::target_of(*target));
    return catalog::check_form(registry, typed, false);
  }
  KIV_CHECK(typed.fabric());
  KIV_CHECK(catalog::check_form(registry, typed, typed.reads_whole()));
  return catalog::plan_by_kind(registry, typed);
}

}  // namespace

std::optional<Error> reading_refusal(const Json& request, const Json& result, const json::WrittenNumber* written) {
  const auto schema = json::string_member(result, "schema");
  Status read = success();
  // Each reader refuses a number past the bound first; here it is quoted as
  // the sealed text writes it, as it was when the request arrived.
  const bool read_here =
      schema == "kiv.zuverur.job-result/1" || schema == "kiv.zuverur.compile-result/1" || schema == "kiv.zuverur.qec/1";
  if (read_here) {
    if (Status exact = receipt::exact_request(request, written); !exact.ok()) return std::move(exact).error();
  }
  if (schema == "kiv.zuverur.job-result/1") {
    read = job_reading(request);
  } else if (schema == "kiv.zuverur.compile-result/1") {
    read = [&]() -> Status {
      KIV_CHECK(compile::read_request(registry::builtins(), request));
      return success();
    }();
  } else if (schema == "kiv.zuverur.landscape/1") {
    read = landscape_command::read_members(request);
  } else if (schema == "kiv.zuverur.qec/1") {
    read = [&]() -> Status {
      KIV_CHECK(receipt::exact_request(request));
      return qec::check_request(qec::operation_of(result), request);
    }();
  }
  if (read.ok()) return std::nullopt;
  return std::move(read).error();
}

}  // namespace kiv_zuverur::engine::job
