// The ways a compile leaves the engine: the answer to a compile request (the
// result "kiv.zuverur.compile-result/1") and the short summary a job carries
// when its request asks for a compile.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/compile/compile.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::registry {
class Registry;
}

namespace kiv_zuverur::engine::compile {

// A compile request as read before it compiles: its program, and its
// options with the extra passes it names. Held whole by itself: what it
// compiles no longer depends on the request's text.
struct Asked {
  qasm::Program program;
  Compile compile;
};

// Reads a compile request as `call_in` does, refusing it as `call_in`
// would before anything is compiled: its numbers (J005), its program
// ("give \"qasm\": the program [J001]", or the reader's diagnostic), its members
// (J006 for one a compile does not read), its options and its passes.
Result<Asked> read_request(const registry::Registry& registry, const nlohmann::ordered_json& request);

// Answers a compile request {"qasm", the options as top-level members,
// "passes"} with {"ok", "options", "qasm", "certificate", ["stages"],
// "engine", "schema", ["components"]}, compiling with the registry's passes.
// Refused with J005 when a number of the request is not exact, with
// "give \"qasm\": the program [J001]" when it has no program text; every other
// failure is the reader's, the options', the pass list's or the compile's.
Result<nlohmann::ordered_json> call_in(const registry::Registry& registry, const nlohmann::ordered_json& request);
// Answers a compile request already read, as `call_in` does.
Result<nlohmann::ordered_json> answer(const registry::Registry& registry, const Asked& asked);
// The same with the process-wide registry of the built-ins.
Result<nlohmann::ordered_json> call_in(const nlohmann::ordered_json& request);

// {"basis", "level", "epsilon", "distance", "verdict", "source", "output",
// "certificate", "note"}, copied from the certificate (null where it lacks a
// member), "certificate" being the BLAKE3 of its canonical text.
nlohmann::ordered_json summary(const Compiled& compiled);

}  // namespace kiv_zuverur::engine::compile
