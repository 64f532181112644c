// A participant's record of how they worked during a study, sealed with
// their own key when they export it; whether a sealed record belongs to an
// opened study; and the scalar view through which a participant's measures
// are read as numbers.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::study {

using Json = nlohmann::ordered_json;

// {"record", "seal"}: the record with "record" set to 1 and "participant" to
// the signer's did:key (in place when present, else added at the end),
// sealed over the record request of its "protocol" and that did:key. A
// record that is not an object, or has no "protocol" text, is refused.
Result<Json> seal_record(const Json& record, const sig::SigningKey& key);

// Whether a sealed record was made for the study named by `digest` and is
// unchanged since its participant sealed it: the first failing test's
// message, in the order form, seal present, participant, study, seal,
// signer.
Status check_record(const Json& sealed, std::string_view digest);

// A participant's measures by name, ordered by name.
using Scalars = std::map<std::string, double, std::less<>>;

// Each measure of the measures document that holds a JSON number at its
// place, as a double; a measure with nothing or no number there is left out.
Scalars scalars(const Json& measures);

}  // namespace kiv_zuverur::engine::study
