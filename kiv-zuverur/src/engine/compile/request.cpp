/*
 * Turns a compile request into its answer in two stages: the JSON is first read into a program and
 * its options, refusing at the first failure, and only then compiled and written out as a result
 * object. The second stage works from the read value alone, so the request is not consulted again.
 * Result objects are ordered JSON, so the order of the assignments is the order of the members a
 * caller sees. A separate summary is drawn from a finished compile's certificate and tolerates
 * absent members.
 */
#include "engine/compile/request.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/catalog/registry.hpp"
#include "engine/compile/counts.hpp"
#include "engine/compile/options.hpp"
#include "engine/members.hpp"
#include "engine/receipt.hpp"
#include "engine/schema.hpp"
#include "json.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using Json = nlohmann::ordered_json;

// The identities of the components a compile used, each once in order of
// first use: the OpenQASM front end, then each pass its certificate records.
// Written only when one of them is not built in.
void add_used_components(const registry::Registry& registry, const Json& certificate, Json& result) {
  std::vector<const registry::Identity*> used;
  // Identities are compared by value, so equal ones held by different entries are listed once. The
  // pointers refer into the registry, which stays unchanged during the call.
  const auto use = [&used](const registry::Identity& identity) {
    const bool held = std::any_of(used.begin(), used.end(), [&](const auto* u) { return *u == identity; });
    if (!held) used.push_back(&identity);
  };
  // A registry may hold no such front end; the list then starts with the passes.
  if (const registry::Entry* front_end = registry.identity(registry::ComponentKind::FrontEnd, "qasm")) {
    use(front_end->identity);
  }
  for (const Json& record : certificate.at("passes")) {
    const auto name = record.find("pass");
    // A record without a text name, or naming a pass the registry does not hold, adds nothing.
    if (name == record.end() || !name->is_string()) continue;
    const auto entry = std::find_if(registry.passes.begin(), registry.passes.end(), [&](const registry::Entry& e) {
      return e.identity.name == name->get_ref<const std::string&>();
    });
    if (entry != registry.passes.end()) use(entry->identity);
  }
  const bool all_built_in = std::all_of(used.begin(), used.end(), [](const registry::Identity* identity) {
    return identity->origin == registry::Origin::BuiltIn;
  });
  if (all_built_in) return;
  Json list = Json::array();
  // One component that is not built in brings out the whole list, built-ins included: passes
  // "mine" (registered) and "lower" (built in) give two entries.
  for (const registry::Identity* identity : used) list.push_back(identity->to_json());
  result["components"] = std::move(list);
}

// The member at a path of object members, or null where one is missing.
Json copied(const Json& from, std::initializer_list<const char*> path) {
  // Walks by pointer so that only the value at the end is copied. A step into something that is
  // not an object also gives null: with "epsilon" a plain number, the path epsilon, budget ends in
  // null.
  const Json* at = &from;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    const auto next = at->find(key);
    if (next == at->end()) return nullptr;
    at = &*next;
  }
  return *at;
}

}  // namespace

Result<Asked> read_request(const registry::Registry& registry, const Json& request) {
  // Runs first, so {"qasm": 3, "options": {"deep": [9007199254740992]}} is refused for its number,
  // not for its program.
  KIV_CHECK(receipt::exact_request(request));
  // A member the compile does not read (a misspelt "levle") would compile as
  // if it were absent; it is named before the program is looked for, so
  // that a misspelt "Qasm" is named rather than taken for a missing one.
  KIV_CHECK(members::check(request, {&kRequest}, "J006"));
  const Json* qasm = json::member(request, kProgram);
  if (qasm == nullptr || !qasm->is_string()) return members::missing("give \"qasm\": the program");
  // The program is parsed before the options are read, so when both are bad the program's
  // diagnostic is the one returned.
  KIV_TRY(auto read, qasm::parse_lines_with(qasm->get_ref<const std::string&>(), {}));
  KIV_TRY(Compile compile, read_request_compile(registry.passes, request));
  return Asked{std::move(read.first), std::move(compile)};
}

Result<Json> call_in(const registry::Registry& registry, const Json& request) {
  KIV_TRY(const Asked asked, read_request(registry, request));
  return answer(registry, asked);
}

Result<Json> answer(const registry::Registry& registry, const Asked& asked) {
  const Options& options = asked.compile.options;
  KIV_TRY(Compiled compiled, compile_in(registry.passes, asked.program, asked.compile));

  Json result = Json::object();
  result["ok"] = true;
  result["options"] = options.to_json();
  result["qasm"] = std::move(compiled.qasm);
  // Copied, not moved like the program text: the certificate's pass records are read again below.
  result["certificate"] = compiled.certificate;
  // When stages were not asked for, the member is absent rather than an empty array.
  if (options.stages) {
    Json stages = Json::array();
    for (auto& [pass, text] : compiled.stages) stages.push_back(Json{{"pass", pass}, {"qasm", std::move(text)}});
    result["stages"] = std::move(stages);
  }
  // Stamped before the components are added, which keeps "components" the last member.
  schema::stamp_as(result, "kiv.zuverur.compile-result/1");
  add_used_components(registry, compiled.certificate, result);
  return result;
}

Result<Json> call_in(const Json& request) { return call_in(registry::builtins(), request); }

Json summary(const Compiled& compiled) {
  const Json& certificate = compiled.certificate;
  Json out = Json::object();
  out["basis"] = copied(certificate, {"basis"});
  out["level"] = copied(certificate, {"level"});
  // The certificate's nested "epsilon" is flattened here: its budget becomes "epsilon" and its
  // bound "distance".
  out["epsilon"] = copied(certificate, {"epsilon", "budget"});
  out["distance"] = copied(certificate, {"epsilon", "bound"});
  out["verdict"] = copied(certificate, {"verdict"});
  out["source"] = copied(certificate, {"source", "counts"});
  out["output"] = copied(certificate, {"output", "counts"});
  // Hashing the canonical text makes the digest independent of member order, while a changed
  // value, such as another level, changes it.
  out["certificate"] = hash_hex(receipt::canonical(certificate));
  // As an example of the bounds, a distance of 0.001 and an observable of norm 3 put an
  // expectation value within 2·0.001·3 = 0.006.
  out["note"] =
      "the result is of the compiled circuit, which is within `distance` of the program in the operator norm up to "
      "a global phase: its distribution within `distance` in total variation (every outcome's probability too), "
      "each expectation value within 2\u00b7distance\u00b7\u2016O\u2016, and amplitudes up to a global phase; "
      "`certificate` is the BLAKE3 of the compile certificate's canonical JSON (the certificate the compile "
      "command answers)";
  return out;
}

}  // namespace kiv_zuverur::engine::compile
