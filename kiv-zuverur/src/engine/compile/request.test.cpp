#include "engine/compile/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/registry.hpp"
#include "engine/compile/counts.hpp"
#include "engine/compile/fixture.test.hpp"
#include "engine/members.test.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kBellText =
    "OPENQASM 3.0;\\nqubit[2] q;\\nbit[2] c;\\nh q[0];\\ncx q[0], q[1];\\nc = measure q;\\n";

std::string answer_of(const std::string& request) {
  const auto answered = call_in(Json::parse(request));
  return answered.ok() ? std::string("answered") : answered.error().message;
}

std::vector<std::string> members_of(const Json& object) {
  std::vector<std::string> members;
  for (const auto& [key, value] : object.items()) members.push_back(key);
  return members;
}

// Every member a compile request's tables admit, at every depth, is read:
// given a value of a kind no reader takes, it is refused (a compile answers
// no notes), never compiled as its default.
TEST(CompileCallIn, EveryMemberTheTablesAdmitIsReadBySomeReader) {
  const members::testing::Run compiled = [](const Json& request) -> Result<Json> {
    KIV_TRY(Json answer, call_in(request));
    return answer.value("notes", Json::array());
  };
  const std::string program = std::string(R"({"qasm": ")") + kBellText + "\"";
  for (const auto& [rest, at] : {std::pair{"}", ""}, std::pair{R"(, "twirl": {"seed": 1}})", "twirl"},
                                 std::pair{R"(, "dd": {"sequence": "xy4"}})", "dd"}}) {
    SCOPED_TRACE(at);
    members::testing::expect_every_member_read(Json::parse(program + rest), at, compiled);
  }
}

TEST(CompileCallIn, RefusalsBeforeTheCompile) {
  // The compile command's own code on an option's refusal.
  const std::string options_refusal =
      Options::read(Json::parse(R"({"target": "ibm_brisbane"})")).error().message + " [J006]";
  const struct {
    std::string request;
    std::string answer;
  } cases[] = {
      {"{}", "give \"qasm\": the program [J001]"},
      {R"({"qasm": 3})", "give \"qasm\": the program [J001]"},
      {R"(["qasm"])", "give \"qasm\": the program [J001]"},
      {std::string(R"({"qasm": ")") + kBellText + R"(", "target": "ibm_brisbane"})", options_refusal},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_of(c.request), c.answer) << c.request;
  EXPECT_EQ(answer_of(R"({"qasm": "OPENQASM 3.0; qubit q; nope q;"})").rfind("line 1: ", 0), 0u);

  // The exact-number check comes first: before the missing program, before
  // a broken one is read, wherever the number sits.
  for (const char* request : {R"({"qasm": 3, "options": {"deep": [9007199254740992]}})",
                              R"({"qasm": "not a program", "x": -9007199254740992})"}) {
    const std::string refusal = answer_of(request);
    EXPECT_EQ(refusal, receipt::exact_request(Json::parse(request)).error().message);
    EXPECT_EQ(refusal::from_text(refusal).code(), "J005") << refusal;
  }
}

// Every member of a compile request is one it reads, at every depth: a
// misspelt one once compiled as if it were absent (level 1 for "levle": 2).
TEST(CompileCallIn, AMemberItDoesNotReadIsRefusedByItsPath) {
  const std::string program = std::string(R"({"qasm": ")") + kBellText + "\", ";
  const struct {
    const char* members;
    const char* answer;
  } cases[] = {
      {R"("levle": 2})",
       "`levle` is no member of a compile request; its members are qasm, epsilon, level, target, "
       "basis, stages, twirl, dd, passes [J006]"},
      {R"("lvl": 0})",
       "`lvl` is no member of a compile request; its members are qasm, epsilon, level, target, "
       "basis, stages, twirl, dd, passes [J006]"},
      {R"("twirl": {"seed": 3, "sead": 4}})", "`twirl.sead` is no member of a twirl; its members are seed [J006]"},
      {R"("dd": {"sequence": "xx", "order": 1}})",
       "`dd.order` is no member of a decoupling; its members are sequence [J006]"},
      {R"("levle": null})", "answered"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_of(program + c.members), c.answer) << c.members;
  // A misspelt program is named too, not taken for a missing one.
  EXPECT_EQ(answer_of(std::string(R"({"Qasm": ")") + kBellText + "\"}"),
            "`Qasm` is no member of a compile request; its members are qasm, epsilon, level, target, basis, stages, "
            "twirl, dd, passes [J006]");
  // The reading alone refuses as the compile does, and reads what it runs.
  const auto asked = read_request(registry::builtins(), Json::parse(program + R"("level": 0, "basis": "standard"})"));
  ASSERT_TRUE(asked.ok()) << asked.error().message;
  EXPECT_EQ(asked->compile.options.level, 0);
  EXPECT_EQ(asked->program.qubit_count, 2u);
  EXPECT_EQ(read_request(registry::builtins(), Json::parse(program + R"("levle": 2})")).error().message,
            answer_of(program + R"("levle": 2})"));
}

// The answer of a result, or its refusal.
std::string shown(const Result<Json>& result) { return result.ok() ? result->dump() : result.error().message; }

// A request compiles as it was read: its text changed after the reading, at
// any depth, changes nothing of what the read request compiles.
TEST(CompileCallIn, ARequestCompilesAsItWasRead) {
  const Json request = Json::parse(std::string(R"({"qasm": ")") + kBellText +
                                   R"(", "basis": "standard", "level": 2, "epsilon": 0.25, "stages": true,
                                      "twirl": {"seed": 5}, "dd": {"sequence": "xy4"}, "passes": ["simplify", "lower"]})");
  const std::string expected = shown(call_in(request));
  ASSERT_EQ(expected.front(), '{') << expected;
  const struct {
    const char* pointer;
    Json value;
  } alterations[] = {
      {"/qasm", "OPENQASM 3.0; qubit[1] q; x q[0];"},
      {"/basis", "clifford_t"},
      {"/level", 0},
      {"/epsilon", 1e-3},
      {"/stages", false},
      {"/twirl/seed", 6},
      {"/dd/sequence", "xx"},
      {"/passes/0", "phase_fold"},
      {"/passes", Json::array()},
  };
  for (const auto& alteration : alterations) {
    SCOPED_TRACE(alteration.pointer);
    Json altered = request;
    const auto asked = read_request(registry::builtins(), altered);
    ASSERT_TRUE(asked.ok()) << asked.error().message;
    altered[Json::json_pointer(alteration.pointer)] = alteration.value;
    // The change is one the request, read again, would compile differently.
    EXPECT_NE(shown(call_in(altered)), expected);
    EXPECT_EQ(shown(answer(registry::builtins(), *asked)), expected);
  }
}

TEST(CompileCallIn, TheResultDocument) {
  const Json request =
      Json::parse(std::string(R"({"qasm": ")") + kBellText + R"(", "basis": "standard", "level": 0, "stages": true})");
  const auto result = call_in(request);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // Built-in passes only: no "components".
  EXPECT_EQ(members_of(*result),
            (std::vector<std::string>{"ok", "options", "qasm", "certificate", "stages", "engine", "schema"}));
  EXPECT_EQ((*result)["ok"], true);
  EXPECT_EQ((*result)["options"].dump(), R"({"epsilon":1e-06,"level":0,"basis":"standard"})");
  EXPECT_EQ((*result)["schema"], "kiv.zuverur.compile-result/1");
  EXPECT_EQ((*result)["certificate"]["output"]["hash"], hash_hex((*result)["qasm"].get<std::string>()));
  ASSERT_EQ((*result)["stages"].size(), 1u);
  EXPECT_EQ(members_of((*result)["stages"][0]), (std::vector<std::string>{"pass", "qasm"}));
  EXPECT_EQ((*result)["stages"][0]["pass"], "lower");
  EXPECT_TRUE(qasm::parse((*result)["stages"][0]["qasm"].get<std::string>()).ok());

  Json quiet = request;
  quiet.erase("stages");
  EXPECT_FALSE(call_in(quiet)->contains("stages"));
}

TEST(CompileCallIn, ComponentsListedWhenOneIsNotBuiltIn) {
  registry::Registry registry;
  const auto exact = [](std::string_view, const PassInput& input) {
    return Result<PassOutput>(fixture::same_ops(input, "exact"));
  };
  registry.passes = fixture::passes({"lower"}, exact);
  registry.passes.push_back(std::move(fixture::passes({"mine"}, exact, registry::Origin::Registered)[0]));
  const Json request = Json::parse(std::string(R"({"qasm": ")") + kBellText +
                                   R"(", "basis": "standard", "level": 0, "passes": ["mine", "lower"]})");
  const auto result = call_in(registry, request);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // Each pass once, in order of first use; no front end in this registry.
  EXPECT_EQ((*result)["components"],
            Json::array({registry.passes[0].identity.to_json(), registry.passes[1].identity.to_json()}));
  EXPECT_EQ(members_of(*result).back(), "components");
}

TEST(CompileSummary, CopiesTheCertificateAndDigestsItsCanonicalText) {
  const auto passes = fixture::passes(fixture::kAllNames, [](std::string_view name, const PassInput& input) {
    return Result<PassOutput>(fixture::same_ops(input, name == "lower" ? "proof" : "skipped"));
  });
  Options options;
  options.basis = Basis::Standard;
  options.level = 0;
  const PassList chosen = {"simplify"};
  auto compiled = compile_in(passes, qasm::parse(R"(OPENQASM 3.0; qubit[1] q; h q[0];)").value(), options, chosen);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const Json sum = summary(*compiled);
  EXPECT_EQ(members_of(sum), (std::vector<std::string>{"basis", "level", "epsilon", "distance", "verdict", "source",
                                                        "output", "certificate", "note"}));
  EXPECT_EQ(sum["basis"], "standard");
  EXPECT_EQ(sum["epsilon"], 1e-6);
  EXPECT_EQ(sum["distance"], 0.0);
  EXPECT_EQ(sum["verdict"], "proof");
  EXPECT_EQ(sum["source"], compiled->certificate["source"]["counts"]);
  EXPECT_EQ(sum["certificate"], hash_hex(receipt::canonical(compiled->certificate)));

  // The digest follows the content, not the order of members.
  Compiled reordered;
  for (auto it = compiled->certificate.rbegin(); it != compiled->certificate.rend(); ++it) {
    reordered.certificate[it.key()] = it.value();
  }
  EXPECT_EQ(summary(reordered)["certificate"], sum["certificate"]);
  compiled->certificate["level"] = 1;
  EXPECT_NE(summary(*compiled)["certificate"], sum["certificate"]);

  Compiled shapeless;
  shapeless.certificate = "not an object";
  const Json empty = summary(shapeless);
  for (const char* member : {"basis", "level", "epsilon", "distance", "verdict", "source", "output"}) {
    EXPECT_TRUE(empty[member].is_null()) << member;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
