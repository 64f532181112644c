#include "engine/targets/library.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "data_files.hpp"
#include "engine/targets/importer.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::targets::library {

namespace {

// Each description is carried as the file "targets/{name}.json", written in
// the shape of a published format, its numbers made up. These are the
// formats they are read in, in the order of kNames.
constexpr std::array<std::string_view, kNames.size()> kBuiltinFormats = {"device-properties", "device-capabilities",
                                                                         "instruction-target", "provider-describe"};

Target imported_target(std::string_view name, std::string_view format) {
  const data_files::File* file = data_files::find("targets/" + std::string(name) + ".json");
  if (!file) internal_fault("a built-in target's source is carried");
  Json document = Json::parse(file->bytes, nullptr, false);
  if (document.is_discarded()) internal_fault("a built-in target's source is JSON");
  auto target = importer::import(std::move(document), format, name);
  if (!target) internal_fault("a built-in target reads");
  target->source.note = "synthetic: written for kiv-quantum in the shape of the " + std::string(format) +
                        " format, its numbers made up; no device's data";
  return std::move(*target);
}

// Read once, by the first caller on any thread: the carried file is the one
// source of these targets, so equal names always give equal targets and
// equal hashes.
const std::array<Target, kNames.size()>& carried_targets() {
  static const std::array<Target, kNames.size()> read = [] {
    std::array<Target, kNames.size()> all;
    for (std::size_t i = 0; i < kNames.size(); ++i) all[i] = imported_target(kNames[i], kBuiltinFormats[i]);
    return all;
  }();
  return read;
}

}  // namespace

bool is_builtin(std::string_view name) { return std::find(kNames.begin(), kNames.end(), name) != kNames.end(); }

std::string names_text() {
  std::string out;
  for (const auto name : kNames) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::optional<Target> get(std::string_view name) {
  const auto entry = std::find(kNames.begin(), kNames.end(), name);
  if (entry == kNames.end()) return std::nullopt;
  return carried_targets()[static_cast<std::size_t>(entry - kNames.begin())];
}

}  // namespace kiv_zuverur::engine::targets::library
