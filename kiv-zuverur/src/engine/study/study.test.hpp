// Protocols and keys for the study tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/sets/sealed.test.hpp"
#include "engine/study/protocol.hpp"
#include "json.hpp"
#include "signing/sig.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur::engine::study::fixtures {

using testing::key_of;

// A protocol that passes the check: two conditions, A (with a flag) the
// control, and B without flags.
inline Json protocol_document() {
  return json::parse(R"({"study": "diagrams", "hypotheses": ["critique helps"], "primary": "quality",
    "conditions": [{"name": "A", "flags": {"critique": true}}, {"name": "B"}], "control": "A",
    "analysis": {"resamples": 1000, "seed": 7, "level": 0.95}})")
      .value();
}

inline std::string did_of_key(const sig::SigningKey& key) { return zuverur_receipt::did_key(key.public_key()); }

// The sealed protocol of a document the test knows to pass.
inline Json sealed_protocol(const Json& document, const sig::SigningKey& key) {
  Result<Json> sealed = seal_protocol(document, key);
  if (!sealed.ok()) ADD_FAILURE() << sealed.error().message;
  return std::move(sealed).value();
}

}  // namespace kiv_zuverur::engine::study::fixtures
