/*
 * Runs the device pane's three commands as plain functions and compares their JSON text with fixed
 * messages or with what the targets engine gives for the same input. Tests that need kept targets
 * first write documents into the fixture's folder, since the commands read that folder when
 * called. Expected failures are read through one helper that also exposes an unexpected success.
 * The last test goes through the command table instead, tying its rows to the same functions.
 */
#include "main/commands/target_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/targets/job.hpp"
#include "engine/targets/library.hpp"
#include "engine/targets/mod.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/dispatch.hpp"
#include "signing/sig.hpp"
#include "target_store.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;
namespace engine_targets = kiv_zuverur::engine::targets;

class TargetCommands : public kiv_zuverur_cli::target_store::TargetFolderTest {};

// Two qubits joined by one cx, so it fits the two-qubit descriptions placed further down.
constexpr const char* kProgram = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";

// An answer without an "error" member gives "(answered)", so a command that unexpectedly succeeds
// shows as a text mismatch; text that is not JSON makes the parse throw, which fails the test.
std::string error_of(const std::string& answer) {
  const Json value = Json::parse(answer);
  return value.contains("error") ? value["error"].get<std::string>() : "(answered)";
}

TEST_F(TargetCommands, TargetsWithoutAFolderAnswersOnlyTheBuiltIns) {
  ::unsetenv("KIV_ZUVERUR_TARGETS");
  const Json answer = Json::parse(targets());
  Json builtins = Json::array();
  for (const auto name : engine_targets::library::kNames) {
    if (const auto target = engine_targets::library::get(name)) builtins.push_back(target->summary());
  }
  // Ordered JSON compares members in sequence, so the order targets, yours, kept_in is checked
  // too. The extra parentheses keep the commas inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(answer, (Json{{"targets", builtins}, {"yours", Json::array()}, {"kept_in", nullptr}}));
}

TEST_F(TargetCommands, TargetsListsReadableAndUnreadableKeptTargets) {
  write_file(store_ / "broken.json", "{");
  write_file(store_ / "good.json", document("good-device"));
  const Json answer = Json::parse(targets());
  // Stops here on a wrong count, because indexing a const array past its end is undefined.
  ASSERT_EQ(answer["yours"].size(), 2u);
  const Json& broken = answer["yours"][0];
  EXPECT_EQ(broken["kept_as"], "broken");
  // A result of 0 from rfind with position 0 means "starts with": the path and the reason are
  // fixed, the parser's own wording after them is left open.
  EXPECT_EQ(broken["unreadable"].get<std::string>().rfind((store_ / "broken.json").string() + ": not JSON: ", 0), 0u);
  const Json& good = answer["yours"][1];
  EXPECT_EQ(good["name"], "good-device");
  // The kept name is added after the summary is built, so the summary's "name" stays first and
  // "kept_as" comes last. The two differ here: "good" is the file's stem, "good-device" the name
  // inside it.
  EXPECT_EQ(good.items().begin().key(), "name");
  EXPECT_EQ((--good.end()).key(), "kept_as");
  EXPECT_EQ(good["kept_as"], "good");
  EXPECT_EQ(answer["kept_in"], store_.string());
}

TEST_F(TargetCommands, TargetReadsNamesTrimmedAndJsonWhole) {
  write_file(store_ / "mine.json", document("my-device"));
  const Json kept = Json::parse(target(" \t mine \n"));
  ASSERT_FALSE(kept.contains("error")) << kept.dump();
  EXPECT_EQ(kept["summary"]["name"], "my-device");
  EXPECT_EQ(kept["view"]["qubits"].size(), 2u);

  // A pasted document comes back as the writer writes it.
  const Json pasted = Json::parse(target("  " + document("pasted")));
  // The expected text goes through the same reader and writer, as the pasted text's own spacing
  // need not survive.
  const auto expected = engine_targets::Target::from_json(Json::parse(document("pasted")));
  EXPECT_EQ(pasted["document"].dump(), expected->to_json().dump());
  std::vector<std::string> members;
  for (const auto& [key, value] : pasted.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"summary", "view", "document"}));

  // The first non-blank character decides the reading: "{" makes this a JSON failure, not an
  // unknown name.
  EXPECT_EQ(error_of(target("  { not json")).rfind("the target is not JSON: ", 0), 0u);
  EXPECT_EQ(error_of(target("{\"format\": 1}")),
            "the document is none of the formats read: device-properties, instruction-target, device-capabilities, "
            "provider-describe, dynamic-architecture or a target (give --format to say which)");
  // Blank text trims to an empty name and is looked up like any other, hence the quoted "" in the
  // message.
  EXPECT_EQ(error_of(target("  ")),
            "no target \"\": not one you keep, not a built-in (synthetic-line-5, synthetic-ring-8, "
            "synthetic-heavy-hex-27, synthetic-all-5), and not a file");
}

TEST_F(TargetCommands, TargetPlaceReadsItsTargetAsJson) {
  // Unlike target, a bare name is refused here, since the argument must be JSON text: the name
  // needs its own quotes.
  EXPECT_EQ(error_of(target_place(kProgram, "synthetic-line-5")).rfind("the target is not JSON: ", 0), 0u);
  EXPECT_EQ(error_of(target_place(kProgram, "\"missing\"")),
            "no target \"missing\": not one you keep, not a built-in (synthetic-line-5, synthetic-ring-8, "
            "synthetic-heavy-hex-27, synthetic-all-5), and not a file");
  // A built-in name reaches the preparation as a name.
  const Json request = {{"qasm", kProgram}, {"target", "synthetic-line-5"}};
  const auto prepared = engine_targets::job::prepare(request);
  const std::string answer = target_place(kProgram, "\"synthetic-line-5\"");
  // Whichever way the preparation goes, the command must agree with it, in its record or in its
  // message.
  if (prepared.ok()) {
    EXPECT_EQ(Json::parse(answer), engine_targets::job::target_json(*prepared));
  } else {
    EXPECT_EQ(error_of(answer), prepared.error().message);
  }
}

// A capabilities document whose figures are stated only for the device as a
// whole imports with no error anywhere; the answer says its runs are
// noise-free rather than leave a real machine looking perfect.
TEST_F(TargetCommands, TargetSaysWhenTheDocumentStatesNoPerQubitFigures) {
  // T1 and the readout fidelity stand under "provider", while both per-qubit tables are empty.
  const Json answer = Json::parse(target(R"({"deviceName": "wide-only",
      "paradigm": {"qubitCount": 2, "nativeGateSet": ["rx", "rz", "cz"], "connectivity": {"fullyConnected": true}},
      "provider": {"T1": {"value": 10, "unit": "S"}, "readoutFidelity": 0.99},
      "standardized": {"oneQubitProperties": {}, "twoQubitProperties": {}}})"));
  ASSERT_FALSE(answer.contains("error")) << answer.dump();
  const std::string said = "the document states no per-qubit error figures: runs on this target are noise-free";
  EXPECT_TRUE(answer["summary"]["source"]["note"].get<std::string>().ends_with(said)) << answer["summary"].dump();
  EXPECT_EQ(answer["document"]["source"]["note"], answer["summary"]["source"]["note"]);
}

// Whatever `target` imports from pasted JSON, `target_place` places on: the
// same target, by its hash, as it does the target document made of it.
TEST_F(TargetCommands, TargetPlaceTakesEveryDescriptionTargetImports) {
  // The second text uses the delimiter J because its keys, such as "(0,)", contain the characters
  // that would end a plain raw string.
  const std::string described[] = {
      R"({"backend_name": "properties", "qubits": [[{"name": "T1", "value": 100, "unit": "us"}],
          [{"name": "T1", "value": 90, "unit": "us"}]],
          "gates": [{"gate": "sx", "qubits": [0]}, {"gate": "sx", "qubits": [1]}, {"gate": "rz", "qubits": [0]},
                    {"gate": "rz", "qubits": [1]}, {"gate": "x", "qubits": [0]}, {"gate": "x", "qubits": [1]},
                    {"gate": "cx", "qubits": [0, 1]}]})",
      R"J({"name": "instructions", "num_qubits": 2, "instructions": {"sx": {"(0,)": {}, "(1,)": {}},
          "rz": {"(0,)": {}, "(1,)": {}}, "x": {"(0,)": {}, "(1,)": {}}, "cx": {"(0, 1)": {"error": 0.01}}}})J",
      R"({"deviceName": "capabilities", "paradigm": {"qubitCount": 2, "nativeGateSet": ["rz", "sx", "x", "cx"],
          "connectivity": {"fullyConnected": true}},
          "standardized": {"oneQubitProperties": {}, "twoQubitProperties": {}}})",
      R"({"protocol": "kiv.zuverur.provider/1", "qubits": 2, "native_gates": ["rz", "sx", "x", "cx"],
          "connectivity": "all"})",
  };
  for (const std::string& text : described) {
    const Json imported = Json::parse(target(text));
    ASSERT_FALSE(imported.contains("error")) << imported.dump() << "\n" << text;
    // The description, and the target document `target` made of it.
    for (const std::string& given : {text, imported["document"].dump()}) {
      const Json placed = Json::parse(target_place(kProgram, given));
      ASSERT_FALSE(placed.contains("error")) << placed.dump() << "\n" << given;
      EXPECT_EQ(placed["hash"], imported["summary"]["hash"]) << given;
    }
  }
}

TEST_F(TargetCommands, APastedTargetNamesAMemberGivenTwice) {
  std::string twice = document("first");
  // The text now holds "name" twice, "first" and then "second", which a plain parse would quietly
  // read as "second". The fixture's document must contain "source", or insert throws.
  twice.insert(twice.find("\"source\""), R"("name": "second", )");
  const std::string said = "the target: the member \"name\" is given twice in one object";
  EXPECT_EQ(error_of(target(twice)), said);
  EXPECT_EQ(error_of(target_place(kProgram, twice)), said);
}

TEST_F(TargetCommands, TheTableRowsCallTheseBodiesWithTheirArgumentsInOrder) {
  const Velmora state =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{3}), std::uint64_t{1} << 30);
  const auto answer_of = [&](std::string_view name, std::string_view arguments) {
    // This text survives only if neither callback runs, which keeps silence apart from a
    // rejection.
    std::string answer = "(no answer)";
    Reply reply{[&](std::string text) { answer = std::move(text); },
                [&](std::string message) { answer = "(rejected) " + message; }};
    // The last argument runs a handed-over task on the spot, so the answer is set before the
    // lambda returns, even for a call routed as blocking.
    call_command(command_table(), state, name, std::string(arguments), reply, [](std::function<void()> task) { task(); });
    return answer;
  };
  write_file(store_ / "mine.json", document("my-device"));
  EXPECT_EQ(answer_of("targets", "{}"), targets());
  EXPECT_EQ(answer_of("target", R"({"spec":"mine"})"), target("mine"));
  // Swapped arguments would show: "OPENQASM 3.0;" read as the target is not JSON, a different
  // error from the missing name.
  EXPECT_EQ(answer_of("target_place", R"({"qasm":"OPENQASM 3.0;","target":"\"missing\""})"),
            target_place("OPENQASM 3.0;", "\"missing\""));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
