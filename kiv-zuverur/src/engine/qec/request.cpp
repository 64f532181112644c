#include "engine/qec/request.hpp"

#include "engine/members.hpp"
#include "engine/qec/code.hpp"
#include "engine/qec/threshold.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::qec {

namespace {

using Json = nlohmann::ordered_json;
using members::Fate;
using members::Member;
using members::Shape;
using members::Table;

constexpr Member kWindowFormMembers[] = {{"commit"}, {"buffer"}, {"budget_ns"}};
constexpr Table kWindowForm{"a window decoder's options", kWindowFormMembers};
constexpr Member kMemoryFormMembers[] = {{"distance"}, {"rounds"}, {"p"}};
constexpr Table kMemoryForm{"a memory experiment", kMemoryFormMembers};
constexpr Member kCodeFormMembers[] = {{"family"}, {"distance"}, {"size"}, {"n"}};
constexpr Table kCodeForm{"a code's description", kCodeFormMembers};

// Only the window decoder reads "window"; beside another it is passed over.
constexpr std::string_view kWindowUnread = "only the window decoder reads it";

// A sweep at circuit level, its decoder the window decoder or another.
constexpr Member kCircuitSweepMembers[] = {{"family"}, {"distances"}, {"p"},      {"shots"},
                                           {"seed"},   {"decoder"},   {"rounds"}, {"window", {&kWindowForm}}};
constexpr Table kCircuitSweep{"a threshold sweep", kCircuitSweepMembers};
constexpr Member kCircuitSweepUnwindowedMembers[] = {
    {"family"}, {"distances"}, {"p"},      {"shots"},
    {"seed"},   {"decoder"},   {"rounds"}, {"window", {}, Fate::PassedOver, kWindowUnread}};
constexpr Table kCircuitSweepUnwindowed{"a threshold sweep", kCircuitSweepUnwindowedMembers};
// A sweep at code capacity decodes each code with its own decoder, with
// perfect syndromes: it has no circuit decoder and no rounds.
constexpr std::string_view kCapacityDecodes =
    "a code-capacity sweep decodes with union-find, or the colour decoder for color";
constexpr Member kCapacitySweepMembers[] = {
    {"family"},
    {"distances"},
    {"p"},
    {"shots"},
    {"seed"},
    {"decoder", {}, Fate::PassedOver, kCapacityDecodes},
    {"rounds", {}, Fate::PassedOver, "a code-capacity sweep measures its syndromes once, perfectly"},
    {"window", {}, Fate::PassedOver, kCapacityDecodes}};
constexpr Table kCapacitySweep{"a threshold sweep", kCapacitySweepMembers};

// A decoding on a code reads the code's own members; the inputs of a
// decoding on a circuit are passed over, as the code decides.
constexpr std::string_view kOnACode = "a decode on a code reads no circuit input";
constexpr Member kCodeDecodeMembers[] = {{"code", {&kCodeForm}},
                                         {"decoder"},
                                         {"error"},
                                         {"syndrome"},
                                         {"max_weight"},
                                         {"seed"},
                                         {"memory", {}, Fate::PassedOver, kOnACode},
                                         {"circuit", {}, Fate::PassedOver, kOnACode},
                                         {"model", {}, Fate::PassedOver, kOnACode},
                                         {"detectors", {}, Fate::PassedOver, kOnACode},
                                         {"shots", {}, Fate::PassedOver, kOnACode},
                                         {"window", {}, Fate::PassedOver, kOnACode}};
constexpr Table kCodeDecode{"a decode on a code", kCodeDecodeMembers};
constexpr Member kCircuitDecodeMembers[] = {
    {"memory", {&kMemoryForm}}, {"circuit"}, {"model"}, {"decoder"}, {"detectors"}, {"shots"}, {"seed"},
    {"window", {&kWindowForm}}};
constexpr Table kCircuitDecode{"a decode", kCircuitDecodeMembers};
constexpr Member kCircuitDecodeUnwindowedMembers[] = {{"memory", {&kMemoryForm}},
                                                      {"circuit"},
                                                      {"model"},
                                                      {"decoder"},
                                                      {"detectors"},
                                                      {"shots"},
                                                      {"seed"},
                                                      {"window", {}, Fate::PassedOver, kWindowUnread}};
constexpr Table kCircuitDecodeUnwindowed{"a decode", kCircuitDecodeUnwindowedMembers};

constexpr Member kCodeOperationMembers[] = {{"code", {&kCodeForm}}, {"certify"}, {"bound"}, {"certificate"}};
constexpr Table kCodeOperation{"a code request", kCodeOperationMembers};

bool names_window(const Json& request) { return json::string_member(request, "decoder") == "window"; }

// The family decides the sweep's level: "surface", or one that is not a
// string (which runs as "surface"), at circuit level.
const Table* sweep_table(const Json& request) {
  const auto family = json::string_member(request, "family");
  if (family && (*family == "color" || *family == "toric" || *family == "surface_capacity")) return &kCapacitySweep;
  return names_window(request) ? &kCircuitSweep : &kCircuitSweepUnwindowed;
}

// A "code" that is not null makes the decoding one on a code.
const Table* decode_table(const Json& request) {
  const Json& code = json::member_or_null(request, "code");
  if (!code.is_null()) return &kCodeDecode;
  return names_window(request) ? &kCircuitDecode : &kCircuitDecodeUnwindowed;
}

}  // namespace

Result<std::vector<std::string>> read_members(std::string_view op, const Json& request) {
  if (op == "threshold") return members::check(request, Shape{.pick = sweep_table}, "J009");
  if (op == "decode") return members::check(request, Shape{.pick = decode_table}, "J009");
  if (op == "code") return members::check(request, Shape{&kCodeOperation}, "J009");
  return std::vector<std::string>{};
}

Status check_request(std::string_view op, const Json& request) {
  KIV_CHECK(read_members(op, request));
  if (op == "threshold") {
    KIV_CHECK(sweep::read_settings(request));
    return success();
  }
  const Json& code = json::member_or_null(request, "code");
  if ((op == "code" || op == "decode") && !code.is_null()) KIV_CHECK(read_code(code));
  return success();
}

std::string_view operation_of(const Json& result) {
  if (!result.is_object()) return "";
  if (result.contains("points")) return "threshold";
  if (result.contains("ok") && json::member_or_null(result, "code").is_object()) return "code";
  if (result.contains("decoder") && (result.contains("mechanisms") || result.contains("syndrome"))) return "decode";
  return "";
}

}  // namespace kiv_zuverur::engine::qec
