#include "engine/targets/importer.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "json.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

constexpr std::array<std::string_view, 6> kFormats = {"device-properties",   "instruction-target",
                                                      "device-capabilities", "provider-describe",
                                                      "dynamic-architecture", kTargetFormat};

constexpr std::string_view kNoneOfTheFormats =
    "the document is none of the formats read: device-properties, instruction-target, device-capabilities, "
    "provider-describe, dynamic-architecture or a target (give --format to say which)";

bool has(const Json& document, std::string_view key) { return json::member(document, key) != nullptr; }

bool strings_only(const Json& list) {
  return list.is_array() && !list.empty() &&
         std::all_of(list.begin(), list.end(), [](const Json& e) { return e.is_string(); });
}

Result<Target> read_as(const Json& document, std::string_view format) {
  if (format == kTargetFormat) return Target::from_json(document);
  // least form: the readers of the five published description formats are
  // not built yet; a description in one of them is refused by name.
  return Error{"this version does not read " + std::string(format) +
               " descriptions yet; give the target as a kiv.zuverur.target/1 document"};
}

}  // namespace

std::optional<std::string_view> recognise(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  if (json::string_member(document, "format") == kTargetFormat) return kTargetFormat;
  if (json::string_member(document, "protocol") == "kiv.zuverur.provider/1") return "provider-describe";
  if (has(document, "native_gates") && has(document, "connectivity")) return "provider-describe";
  if (has(document, "paradigm") || has(document, "standardized") || has(document, "deviceCapabilities")) {
    return "device-capabilities";
  }
  if (has(document, "instructions") || has(document, "qubit_properties")) return "instruction-target";
  if (has(document, "computational_resonators")) return "dynamic-architecture";
  const Json* gates = json::member(document, "gates");
  const Json* qubits = json::member(document, "qubits");
  if (gates && gates->is_object() && qubits && strings_only(*qubits)) return "dynamic-architecture";
  if (has(document, "properties") || has(document, "configuration") || has(document, "backend_name") ||
      (has(document, "basis_gates") && has(document, "coupling_map")) || (qubits && gates)) {
    return "device-properties";
  }
  return std::nullopt;
}

Result<Target> import(Json document, std::optional<std::string_view> format, std::optional<std::string_view> name) {
  std::string_view chosen;
  if (format) {
    if (std::find(kFormats.begin(), kFormats.end(), *format) == kFormats.end()) {
      std::string all;
      for (const auto f : kFormats) all += (all.empty() ? "" : ", ") + std::string(f);
      return Error{"no format " + std::string(*format) + "; the formats are " + all};
    }
    chosen = *format;
  } else {
    const auto recognised = recognise(document);
    if (!recognised) return Error{std::string(kNoneOfTheFormats)};
    chosen = *recognised;
  }
  KIV_TRY(Target target, read_as(document, chosen));
  if (name) {
    target.name = std::string(*name);
    KIV_CHECK(target.check());
  }
  return target;
}

}  // namespace kiv_zuverur::engine::targets::importer
