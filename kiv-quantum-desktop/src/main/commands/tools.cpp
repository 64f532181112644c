#include "main/commands/tools.hpp"

#include <nlohmann/json.hpp>

#include "engine/debug/call.hpp"
#include "engine/rewrite/rewrite.hpp"
#include "engine/study/converge.hpp"
#include "engine/study/study.hpp"
#include "engine/taste/taste.hpp"
#include "engine/verdict/telemetry.hpp"
#include "engine/versions/locks.hpp"
#include "engine/versions/versions.hpp"
#include "json.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace engine = kiv_zuverur::engine;
using kiv_zuverur::json::Json;

// The frame the named tools share: the operation's value written out, or
// its failure.
template <class Operation>
std::string named_operation(std::string_view name, JsonDocument args, Operation operation) {
  kiv_zuverur::Result<Json> answer = operation(name, args.value);
  return answer.ok() ? kiv_zuverur::json::dump(answer.value()) : error_json(answer.error().message);
}

}  // namespace

ArgumentReading<Json> tool_arguments(std::string_view name, std::string_view args) {
  return document_or_not_json(kiv_zuverur::text::excerpt(name) + ": the arguments are not JSON: ", args,
                              kiv_zuverur::json::kMostNesting);
}

std::string history(const Velmora& state, std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return history(state, name, a); });
}

std::string history(const Velmora& state, std::string_view name, JsonDocument args) {
  return named_operation(name, args, [&](std::string_view n, const Json& a) {
    kiv_zuverur::Result<Json> answer = engine::versions::call(n, a, state.key);
    // The window marks whose hand each gate is only on a drawing of the program, and draws
    // none of more steps than the picture's bound: a blame of a longer program leaves its
    // gates' hands out ("gates" null, as when they cannot be told) instead of handing the
    // page a name per gate, which for a loop of two million gates came to 18 MB and could
    // bring the window down.
    if (n == "blame" && answer.ok()) {
      Json& gates = answer.value()["gates"];
      if (gates.is_array() && gates.size() > kPictureAtOnce.steps) gates = Json();
    }
    return answer;
  });
}

Routing history_route(std::string_view args) { return blocking_if(arguments_over(args, kHistoryAtOnce).has_value()); }

Routing tool_route(std::string_view args) { return blocking_if(arguments_over(args, kToolAtOnce).has_value()); }

Routing rewrite_route(std::string_view args) { return blocking_if(arguments_over(args, kRewriteAtOnce).has_value()); }

std::string locks(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return locks(name, a); });
}

std::string locks(std::string_view name, JsonDocument args) {
  return named_operation(name, args, engine::locks::call);
}

std::string rewrite(std::string_view name, std::string_view args, std::uint64_t job_bytes) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return rewrite(name, a, job_bytes); });
}

std::string rewrite(std::string_view name, JsonDocument args, std::uint64_t job_bytes) {
  const engine::rewrite::Limits limits{job_bytes, body_stop()};
  return named_operation(name, args,
                         [&](std::string_view n, const Json& a) { return engine::rewrite::call(n, a, limits); });
}

std::string taste(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return taste(name, a); });
}

std::string taste(std::string_view name, JsonDocument args) {
  return named_operation(name, args, engine::taste::call);
}

std::string converge(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return converge(name, a); });
}

std::string converge(std::string_view name, JsonDocument args) {
  return named_operation(name, args, engine::converge::call);
}

Routing converge_route(std::string_view args) { return blocking_if(arguments_over(args, kConvergeAtOnce).has_value()); }

std::string study(const Velmora& state, std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return study(state, name, a); });
}

std::string study(const Velmora& state, std::string_view name, JsonDocument args) {
  return named_operation(name, args,
                         [&](std::string_view n, const Json& a) { return engine::study::call(n, a, state.key); });
}

std::string debug(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument read) {
    const std::atomic<bool>* stop = body_stop();
    bool failed = false;
    std::string answer = named_operation(name, read, [&](std::string_view n, const Json& a) {
      auto walked = engine::debug::call(n, a, stop);
      failed = !walked.ok();
      return walked;
    });
    return failed && body_cancelled() ? cancelled_answer() : answer;
  });
}

ArgumentReading<Json> telemetry_arguments(std::string_view args) {
  return document_or_not_json("not JSON: ", args, kiv_zuverur::json::kMostNesting);
}

std::string telemetry(std::string_view op, std::string_view args) {
  return answer_of_reading(telemetry_arguments(args), [&](JsonDocument a) { return telemetry(op, a); });
}

std::string telemetry(std::string_view op, JsonDocument args) {
  kiv_zuverur::Result<Json> answer = engine::telemetry::call(op, args.value);
  return answer.ok() ? kiv_zuverur::json::dump(answer.value()) : error_json(answer.error().message);
}

Routing telemetry_route(std::string_view args) { return blocking_if(args.size() > kTelemetryAtOnceBytes); }

}  // namespace kiv_zuverur_desktop
