#include "main/commands/target_commands.hpp"

#include <nlohmann/json.hpp>

#include "engine/targets/importer.hpp"
#include "engine/targets/job.hpp"
#include "engine/targets/library.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"
#include "os.hpp"
#include "target_store.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;
namespace targets_engine = kiv_zuverur::engine::targets;
namespace store = kiv_zuverur_cli::target_store;
using kiv_zuverur::Result;
using targets_engine::Target;

Json kept_entry(const store::Entry& entry) {
  if (!entry.target.ok()) return {{"kept_as", entry.name}, {"unreadable", entry.target.error().message}};
  Json summary = entry.target->summary();
  summary["kept_as"] = entry.name;
  return summary;
}

// A target given as JSON text; a member given twice is refused rather than
// read as its last value.
Result<Json> read_target_json(std::string_view text) {
  auto value = kiv_zuverur::json::read(text);
  if (!value.ok()) return kiv_zuverur::Error::wrapped("the target is not JSON: ", value.error());
  if (auto once = targets_engine::members_once(text); !once.ok()) {
    return kiv_zuverur::Error::wrapped("the target: ", once.error());
  }
  return value;
}

// A target pasted as JSON: any description `importer::import` reads, or a
// target document, refused past the description limits before it is read.
Result<Target> pasted(std::string_view text) {
  KIV_CHECK(targets_engine::importer::description_within_limits(text));
  KIV_TRY(Json value, read_target_json(text));
  return targets_engine::importer::import(std::move(value));
}

bool is_object_text(std::string_view text) { return kiv_zuverur_cli::os::trim_white(text).starts_with('{'); }

Result<Target> target_of_spec(std::string_view spec) {
  if (!is_object_text(spec)) return store::target(kiv_zuverur_cli::os::trim_white(spec));
  return pasted(spec);
}

// The "target" of a placement: a name or path as JSON text, left for the
// store to resolve, or an object read as `target` reads pasted JSON, so that
// every description `target` imports is placed on too.
Result<Json> placed_target(std::string_view text) {
  if (!is_object_text(text)) return read_target_json(text);
  KIV_TRY(const Target imported, pasted(text));
  return imported.to_json();
}

}  // namespace

std::string targets() {
  Json builtins = Json::array();
  for (const std::string_view name : targets_engine::library::kNames) {
    if (const auto target = targets_engine::library::get(name)) builtins.push_back(target->summary());
  }
  Json yours = Json::array();
  for (const store::Entry& entry : store::listing()) yours.push_back(kept_entry(entry));
  const auto folder = store::store_dir();
  Json answer = Json::object();
  answer["targets"] = std::move(builtins);
  answer["yours"] = std::move(yours);
  answer["kept_in"] = folder ? Json(kiv_zuverur_cli::os::path_text(*folder)) : Json(nullptr);
  return kiv_zuverur::json::dump(answer);
}

std::string target(std::string_view spec) {
  const auto resolved = target_of_spec(spec);
  if (!resolved.ok()) return error_json(resolved.error().message);
  Json answer = Json::object();
  answer["summary"] = resolved->summary();
  answer["view"] = resolved->view();
  answer["document"] = resolved->to_json();
  return kiv_zuverur::json::dump(answer);
}

std::string target_place(std::string_view qasm, std::string_view target_json) {
  auto value = placed_target(target_json);
  if (!value.ok()) return error_json(value.error().message);
  Json request = Json::object();
  request["qasm"] = std::string(qasm);
  request["target"] = std::move(value).value();
  if (const auto resolved = store::resolve_in(request); !resolved.ok()) return error_json(resolved.error().message);
  const auto prepared = targets_engine::job::prepare(request);
  if (!prepared.ok()) return error_json(prepared.error().message);
  return kiv_zuverur::json::dump(targets_engine::job::target_json(*prepared));
}

Routing target_place_route(std::string_view qasm, std::string_view target_json) {
  return blocking_if(target_json.size() > kPlaceAtOnce.bytes || program_over(qasm, {}, kPlaceAtOnce));
}

}  // namespace kiv_zuverur_desktop
