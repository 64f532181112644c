// Program texts and evaluators for the discovery tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/discover/archive.hpp"
#include "engine/discover/evaluator.hpp"
#include "engine/discover/spec.hpp"
#include "engine/receipt.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::discover::fixtures {

// A program text: the header, `n` as an input when `sized`, a register of
// `width` qubits (of n when sized) and the body.
inline std::string program(std::string_view body, bool sized = false, std::string_view width = "3") {
  std::string out = "OPENQASM 3.0;\n";
  if (sized) out += "input uint n;\n";
  out += "qubit[" + std::string(sized ? "n" : width) + "] q;\n";
  return out + std::string(body);
}

// A specification: the reference, its inputs, a cost of one per gate, and
// `extra` members set over these.
struct Setting {
  std::string reference;
  Json inputs = Json::object();
  Json extra = Json::object();
};

inline Json spec_document(const Setting& setting) {
  Json document = {{"name", "test"},
                   {"task", "equivalent"},
                   {"reference", setting.reference},
                   {"inputs", setting.inputs},
                   {"cost", {{"gates", 1}}}};
  for (const auto& [name, value] : setting.extra.items()) document[name] = value;
  return document;
}

// The evaluator of a setting the test knows to be good.
inline Evaluator evaluator_for(const Setting& setting) {
  Result<Spec> spec = Spec::from_json(spec_document(setting));
  if (!spec.ok()) ADD_FAILURE() << spec.error().message;
  Result<Evaluator> made = Evaluator::make(std::move(spec).value());
  if (!made.ok()) ADD_FAILURE() << made.error().message;
  return std::move(made).value();
}

// A new archive the test knows the evaluator's reference to pass.
inline Archive started(const Evaluator& evaluator, const sig::SigningKey* key = nullptr) {
  Result<Archive> archive = Archive::new_sealed(evaluator, key);
  if (!archive.ok()) ADD_FAILURE() << archive.error().message;
  return std::move(archive).value();
}

// `archive` (the document a command answers) with `source` kept as a
// mutation of e0 would be, without judging it: in a cell of its own at the
// reference's cost, sealed with `key` over what it shows, its cells, seen
// and counters as keeping it leaves them, the archive sealed whole anew. For
// tests of calls on a large kept program, whose judgement is not what they
// test.
inline void keep_by_hand(Json& archive, const std::string& source, const sig::SigningKey& key) {
  Json kept = archive.at("entries").at(0);
  const std::size_t index = archive["entries"].size();
  Json& stats = archive["stats"];
  kept["id"] = "e" + std::to_string(index);
  kept["parent"] = "e0";
  kept["proposer"] = "mutate";
  kept.erase("note");
  kept["source"] = source;
  kept["axes"][1] = kept["axes"][1].get<std::uint64_t>() + 1000 + index;
  kept["at"] = stats["evaluations"].get<std::uint64_t>() + 1;
  Json& sealed = kept.at("sealed");
  sealed["request"]["source"] = source;
  sealed["request"]["proposer"] = "mutate";
  sealed["request"]["parent"] = "e0";
  if (sealed["request"].contains("id")) sealed["request"]["id"] = kept["id"];
  sealed["result"]["axes"] = kept["axes"];
  sealed["receipt"] = receipt::seal(key, sealed["request"], sealed["result"]);
  archive["cells"][cell_key({kept["axes"][0].get<std::uint64_t>(), kept["axes"][1].get<std::uint64_t>()})] = index;
  archive["seen"].push_back(text_key(source));
  for (const char* counter : {"evaluations", "verified", "kept"}) stats[counter] = stats[counter].get<std::uint64_t>() + 1;
  archive["entries"].push_back(std::move(kept));
  // Sealed whole again, as every archive a command answers is.
  archive.erase("seal");
  archive = Archive::read(archive.dump()).value().sealed_json(key);
}

}  // namespace kiv_zuverur::engine::discover::fixtures
