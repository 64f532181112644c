#include "engine/study/study.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/named_call.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::study {

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json&, const sig::SigningKey&) {
  KIV_CHECK(named_call::pick(name,
                             {"seal_protocol", "open_protocol", "check_protocol", "assign", "probes", "score_probe",
                              "seal_record", "measure", "cohort", "ownership_items"},
                             "the study"));
  // least form: the study protocol is not built yet; nothing is sealed or
  // scored.
  return Error{text::excerpt(name) + ": the study protocol is not built into this engine yet"};
}

}  // namespace kiv_zuverur::engine::study
