// The protocol of a research study: what the researcher fixes before any
// data exists (hypotheses, the primary measure, the conditions and their
// feature flags, the control, the bootstrap's settings), its check, its seal
// and how participants are assigned to conditions. Every function here is a
// pure function of its arguments; only sealing signs.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::study {

using Json = nlohmann::ordered_json;

// A name of one of the study's fixed tables with the sentence shown for it.
struct Named {
  std::string_view name;
  std::string_view sentence;
};

// The measures a protocol may name as its primary measure, in table order.
inline constexpr std::array<Named, 11> kMeasures = {{
    {"quality", "the share of the participant's edits, proved equal to what they replaced, that made it cheaper"},
    {"quality_trend", "how that share moved over their history (later half less earlier half)"},
    {"selection", "how often they took the engine's best of the candidates shown"},
    {"calibration_off", "how far their predicted share was from the run's, on average"},
    {"calibration_slope", "the slope of the run's share on their prediction (1 is calibrated)"},
    {"unassisted", "their mean probe score, done without the assistant (1 matches the reference)"},
    {"ownership", "their mean answer on the ownership items, 1 to 7"},
    {"authorship", "their share of the program's gates, by the history"},
    {"novelty", "the mean distance of their designs from the known constructions"},
    {"diversity", "the Vendi score of their distinct designs"},
    {"convergence", "a model's share of their program's gates"},
}};

// The workbench features a condition may turn on or off, in table order.
inline constexpr std::array<Named, 11> kFlags = {{
    {"critique", "the engine's critique on the live diagram"},
    {"assistant_asks", "the assistant asks before it proposes, and speaks only when asked"},
    {"alternatives", "Alternatives: improve and explore, laid out on the engine's axes"},
    {"predict_first", "predict before a run"},
    {"workbench", "the Workbench: a family searched, every proposal judged"},
    {"rules", "the person's rules for proposals"},
    {"shortcuts", "the classical-shortcut lens"},
    {"novelty", "what is new: labels, Found"},
    {"taste", "the taste profile: comparisons, ranking"},
    {"rewrites", "the rewrite lens"},
    {"convergence", "your own way: convergence and exploring on your own"},
}};

// A protocol document that passed the check, kept whole: members the check
// does not read travel with it and are sealed with it.
class Protocol {
 public:
  // The first broken rule of the document, as its message.
  static Result<Protocol> from_json(const Json& value);

  const Json& document() const { return document_; }

 private:
  explicit Protocol(Json document) : document_(std::move(document)) {}
  Json document_;
};

// {"study_protocol": 1}: what a protocol's seal is made over, beside the
// document.
Json protocol_request();
// {"study_record": study, "participant": participant}: what a participant
// record's seal is made over, beside the record.
Json record_request(std::string_view study, std::string_view participant);

// {"protocol": the checked document, "seal": its receipt signed with `key`},
// or the check's message.
Result<Json> seal_protocol(const Json& value, const sig::SigningKey& key);

// An opened sealed protocol: the checked document, the protocol digest that
// names the study, and the did:key of whoever sealed it.
struct Opened {
  Protocol protocol;
  std::string digest;
  std::string signer;
};

// Checks the document and its seal. The seal proves only that the document
// is unchanged since it was sealed; who sealed it is answered as `signer`,
// and when the caller names the researcher's did:key in `expected`, a
// protocol sealed by any other key is refused naming both.
Result<Opened> open_protocol(const Json& sealed, std::optional<std::string_view> expected = std::nullopt);

// {"condition", "flags"}: the condition a participant works under, fixed by
// BLAKE3 of "{digest}|{participant}" (its first 8 bytes little-endian,
// modulo the number of conditions). Never fails.
Json assign(const Protocol& protocol, std::string_view digest, std::string_view participant);

}  // namespace kiv_zuverur::engine::study
