// Every command's arguments are read by a table of their members, at every
// depth: walked over the command table itself, so that a command added
// without a table, or a document argument read without one, fails here. A
// misspelt member of the call's object, of each document a command takes
// and of each object one level down in it is refused naming its whole path
// with a code, before anything runs.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/members.test.hpp"
#include "json.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/calls.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::call_through_shell;
using desktop_testing::CallOutcome;
using Json = nlohmann::ordered_json;
using kiv_zuverur::engine::members::testing::with_at;

constexpr std::string_view kMisspelt = "zzz_misspelt";
constexpr const char* kBell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";

Velmora members_test_state() {
  return Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{29}), 1ull << 30);
}

// One document a command takes: the call's other arguments, the argument
// that carries the document, a document the command reads, and the objects
// within it (dotted paths) where a misspelt member is tried as well.
struct Document {
  Json call;
  std::string argument;
  Json base;
  std::vector<std::string> nested = {};
};

// What the guard knows of a command: the documents it takes, or why its
// texts carry none that a table here reads (said, so that a new command
// must be placed on one side or the other).
struct Coverage {
  std::vector<Document> documents;
  std::string_view why_none = {};
};

Json op(std::string_view key, std::string_view name) { return Json::object({{std::string(key), std::string(name)}}); }

const std::map<std::string_view, Coverage>& coverage() {
  static const std::map<std::string_view, Coverage> table = [] {
    const Json spec = {{"name", "n"},
                       {"task", "equivalent"},
                       {"reference", kBell},
                       {"inputs", Json::object()},
                       {"cost", {{"gates", 1}}}};
    const Json protocol = {
        {"protocol", {{"study", "s"}, {"analysis", {{"resamples", 1000}, {"seed", 1}, {"level", 0.95}}}}}};
    std::map<std::string_view, Coverage> c;
    const std::string_view text_only = "its arguments are texts, none a document";
    for (std::string_view name : {"cancel", "signer", "methods", "targets", "providers_list", "provider_jobs",
                                  "update_check", "update_install"}) {
      c[name] = {{}, "it takes no arguments"};
    }
    for (std::string_view name :
         {"course", "course_lesson", "course_check", "course_hint", "equivalent", "draw", "layout", "picture",
          "shortcuts", "variants", "save_program", "models", "model_credential", "provider_job"}) {
      c[name] = {{}, text_only};
    }
    c["run_job"] = {{}, "its request is read in the job process by the job request's table, plan_job's own"};
    c["verify"] = {{}, "it judges a sealed document, whose request it reads with the job request's table"};
    c["save_job"] = {{}, "it saves the job's text as written"};
    c["chat"] = {{}, "its body goes to the person's model server unread"};
    c["target"] = {{}, "its text names a target or holds a device description in a published format"};
    c["target_place"] = {{}, "its target is a device description in a published format"};
    c["estimate_verify"] = {{}, "its body is an estimate sealed by this application, held to its seal"};
    c["verdict"] = {{}, "its job is a job's answer as kept, and its intent is read by the intent's own reader"};
    c["lint"] = {{}, "its inputs are the program's own input names"};
    c["critique"] = {{}, "its inputs are the program's own input names"};
    c["instantiate"] = {{}, "its inputs are the program's own input names"};
    c["provider_estimate"] = {{}, "its request is a provider job's, read by that table once the provider is found"};
    c["run_on_provider"] = {{}, "its request is a provider job's, read by that table once the provider is found"};

    c["plan_job"] = {{{Json::object(), "request", {{"qasm", kBell}}, {"compile"}}}};
    c["compile"] = {{{Json::object(), "request", {{"qasm", kBell}}, {"twirl"}}}};
    c["estimate"] = {{{Json::object(), "request", {{"qasm", kBell}}, {"qubit"}}}};
    c["qec"] = {{{op("op", "code"), "args", {{"code", "surface:3"}}},
                 {op("op", "decode"), "args", {{"memory", Json::object()}}, {"memory"}}}};
    c["pulse"] = {{{op("op", "schedule"), "args", {{"qasm", kBell}}}}};
    c["landscape"] = {{{op("op", "run"), "request", {{"program", "vars 2\nfield 0 1\nminimize\n"}}}}};
    c["debug"] = {{{op("name", "step"), "args", {{"qasm", kBell}}, {"probe"}}}};
    c["convert"] = {{{Json::object(), "request", {{"from", "qasm"}, {"to", "qasm"}, {"program", kBell}}}}};
    c["repair"] = {{{{{"qasm", kBell}}, "options", Json::object()}}};
    c["novelty"] = {{{Json::object(), "args", {{"qasm", kBell}}}}};
    c["answer"] = {
        {{op("op", "value"), "args", {{"text", "x"}, {"name", "x"}}}, {op("op", "prompt"), "args", Json::object()}}};
    c["visual_edit"] = {{{{{"qasm", kBell}}, "edit", {{"op", "delete"}, {"gate", 0}}}}};
    c["rewrite"] = {{{op("name", "options"), "args", {{"qasm", kBell}}},
                     {op("name", "explain"), "args", {{"a", kBell}, {"b", kBell}}}}};
    c["locks"] = {
        {{op("name", "held"), "args", {{"source", kBell}}},
         {op("name", "check"), "args", {{"base", kBell}, {"proposed", kBell}, {"locks", Json::object()}}, {"locks"}}}};
    c["history"] = {{{op("name", "start"), "args", {{"source", kBell}, {"by", {{"kind", "origin"}}}}, {"by"}},
                     {op("name", "changes"), "args", {{"base", kBell}, {"proposed", kBell}}}}};
    c["taste"] = {{{op("name", "summary"),
                    "args",
                    {{"profile", {{"taste", 1}, {"name", "p"}, {"choices", Json::array()}}}},
                    {"profile"}}}};
    c["converge"] = {{{op("name", "cohort"), "args", {{"programs", Json::array()}}}}};
    c["study"] = {{{op("name", "probes"), "args", Json::object()},
                   {op("name", "seal_protocol"), "args", protocol, {"protocol", "protocol.analysis"}}}};
    c["telemetry"] = {{{op("op", "record"),
                        "args",
                        {{"fields", {{"verdict", {{"level", "evidence"}}}, {"run", {{"shots", 1000}}}}}},
                        {"fields", "fields.verdict", "fields.run"}},
                       {op("op", "corpus"),
                        "args",
                        {{"records", Json::array({{{"run", {{"shots", 1000}}}, {"decision", "rejected"}}})}}}}};
    c["discover_start"] = {{{Json::object(), "spec", spec, {"cost"}}}};
    c["discover_evaluate"] = {{{{{"source", kBell}}, "spec", spec, {"cost"}}}};
    c["discover_novelty"] = {{{{{"archive", "{}"}, {"id", "e0"}}, "spec", spec}}};
    c["discover_submit"] = {{{{{"archive", "{}"}, {"source", kBell}, {"proposer", "p"}}, "spec", spec}}};
    c["discover_search"] = {{{{{"archive", "{}"}, {"seed", 1}, {"evaluations", 1}}, "spec", spec}}};
    return c;
  }();
  return table;
}

// The answer's refusal, whichever member carries it, or none.
std::string refusal_in(const CallOutcome& outcome) {
  if (outcome.rejected) return *outcome.rejected;
  if (!outcome.answer) return {};
  const Json answer = Json::parse(*outcome.answer, nullptr, false);
  if (!answer.is_object()) return {};
  if (const auto error = answer.find("error"); error != answer.end()) {
    return error->is_string() ? error->get<std::string>() : error->dump();
  }
  return {};
}

// Named between backquotes, as the tables name a member, or between double
// quotes, as the readers with words of their own do.
bool names_with_code(const std::string& refusal, const std::string& path) {
  static const std::regex code(R"(\[[A-Z]+[0-9]+\])");
  const bool named = refusal.find("`" + path + "`") != std::string::npos ||
                     refusal.find("\"" + path + "\"") != std::string::npos ||
                     refusal.find("\\\"" + path + "\\\"") != std::string::npos;
  return named && std::regex_search(refusal, code);
}

TEST(CommandMembers, EveryCommandIsPlacedAndAMisspeltArgumentIsRefusedByName) {
  const Velmora state = members_test_state();
  for (const Command& command : command_table()) {
    SCOPED_TRACE(std::string(command.name));
    const auto placed = coverage().find(command.name);
    ASSERT_NE(placed, coverage().end()) << "give the command its documents' members, or say why it takes none";
    const Coverage& known = placed->second;
    EXPECT_NE(known.documents.empty(), known.why_none.empty());
    // Every argument a reader reads as a document is one the guard tries.
    for (const ArgSpec& spec : command.arguments) {
      if (!spec.read || !known.why_none.empty()) continue;
      const bool tried = std::any_of(known.documents.begin(), known.documents.end(),
                                     [&](const Document& d) { return d.argument == spec.key; });
      EXPECT_TRUE(tried) << "its document argument \"" << spec.key << "\" is not tried";
    }
    const CallOutcome outcome =
        call_through_shell(command_table(), state, command.name, Json::object({{kMisspelt, 1}}).dump());
    ASSERT_TRUE(outcome.rejected) << outcome.answer.value_or("");
    EXPECT_TRUE(names_with_code(*outcome.rejected, std::string(kMisspelt))) << *outcome.rejected;
  }
}

TEST(CommandMembers, AMisspeltMemberOfEachDocumentIsRefusedByItsWholePath) {
  const Velmora state = members_test_state();
  for (const auto& [name, known] : coverage()) {
    for (const Document& document : known.documents) {
      std::vector<std::string> places = {""};
      places.insert(places.end(), document.nested.begin(), document.nested.end());
      for (const std::string& place : places) {
        const std::string path = place.empty() ? std::string(kMisspelt) : place + "." + std::string(kMisspelt);
        SCOPED_TRACE(std::string(name) + " " + document.call.dump() + " " + path);
        // The document as given runs, or is refused for something else.
        Json call = document.call;
        call[document.argument] = kiv_zuverur::json::dump(document.base);
        const std::string plain = refusal_in(call_through_shell(command_table(), state, name, call.dump()));
        EXPECT_EQ(plain.find(std::string(kMisspelt)), std::string::npos) << plain;
        call[document.argument] = kiv_zuverur::json::dump(with_at(document.base, path, 1));
        const std::string refused = refusal_in(call_through_shell(command_table(), state, name, call.dump()));
        EXPECT_TRUE(names_with_code(refused, path)) << refused;
      }
    }
  }
}

// A value of the wrong kind is refused naming its path, with a code, as the
// misspelt member is: never run as the member's default.
TEST(CommandMembers, AValueOfTheWrongKindIsRefusedNamingItsPath) {
  const Velmora state = members_test_state();
  struct Case {
    std::string_view command;
    Json call;
    std::string_view argument;
    Json document;
    std::string path;
  };
  const Json protocol_analysis = {{"resamples", "many"}};
  for (const Case& c : std::vector<Case>{
           {"history",
            op("name", "start"),
            "args",
            {{"source", kBell}, {"by", {{"kind", "origin"}}}, {"at", "noon"}},
            "at"},
           {"history", op("name", "start"), "args", {{"source", kBell}, {"by", {{"kind", 3}}}}, "by.kind"},
           {"locks", op("name", "held"), "args", {{"source", 5}}, "source"},
           {"taste", op("name", "rank"), "args", {{"candidates", Json::array()}, {"dial", "0"}}, "dial"},
           {"taste",
            op("name", "rank"),
            "args",
            {{"candidates", {{{"name", "e"}, {"qasm", 1}}}}},
            "candidates[0].qasm"},
           {"telemetry", op("op", "record"), "args", {{"fields", {{"at", "noon"}}}}, "fields.at"},
           {"telemetry", op("op", "corpus"), "args", {{"records", {{{"decision", 1}}}}}, "records[0].decision"},
           {"discover_start", Json::object(), "spec", {{"cost", {{"gates", "1"}}}}, "cost.gates"},
           {"visual_edit", {{"qasm", kBell}}, "edit", {{"op", "insert"}, {"qubits", "0"}}, "qubits"},
           {"converge", op("name", "cohort"), "args", {{"programs", Json::array()}, {"windows", -1}}, "windows"},
           {"study",
            op("name", "seal_protocol"),
            "args",
            {{"protocol", {{"analysis", protocol_analysis}}}},
            "protocol.analysis.resamples"},
           {"compile", Json::object(), "request", {{"qasm", kBell}, {"epsilon", "0.01"}}, ""},
       }) {
    SCOPED_TRACE(std::string(c.command) + " " + c.document.dump());
    Json call = c.call;
    call[std::string(c.argument)] = kiv_zuverur::json::dump(c.document);
    const std::string refused = refusal_in(call_through_shell(command_table(), state, c.command, call.dump()));
    if (c.path.empty()) {
      EXPECT_NE(refused.find("\"epsilon\""), std::string::npos) << refused;
      EXPECT_NE(refused.find("[J006]"), std::string::npos) << refused;
    } else {
      EXPECT_TRUE(names_with_code(refused, c.path)) << refused;
    }
  }
  // A value of an argument of the call itself.
  for (const auto& [command, call, path] : std::vector<std::tuple<std::string_view, Json, std::string>>{
           {"picture", {{"qasm", kBell}, {"format", "SVG"}}, "format"},
           {"draw", {{"qasm", kBell}, {"width", "80"}}, "width"},
       }) {
    const std::string refused = refusal_in(call_through_shell(command_table(), state, command, call.dump()));
    EXPECT_NE(refused.find(path), std::string::npos) << refused;
    EXPECT_NE(refused.find("[J003]"), std::string::npos) << refused;
  }
}

// A value of `kind`, as an argument of the call's object holds one.
std::string value_of_kind(ArgKind kind) {
  switch (kind) {
    case ArgKind::Flag: return "true";
    case ArgKind::Count32:
    case ArgKind::Count64: return "1";
    case ArgKind::OptionalText: return "null";
    case ArgKind::Text: break;
  }
  return "\"x\"";
}

// An argument written twice at the call's own level is named as one deeper
// down is, with the same words and code; a call that is no object at all is
// still refused as such, with the code of a value of the wrong kind when it
// reads as another value.
TEST(CommandMembers, AnArgumentWrittenTwiceIsRefusedByItsName) {
  const Velmora state = members_test_state();
  for (const Command& command : command_table()) {
    SCOPED_TRACE(std::string(command.name));
    const std::string key = command.arguments.empty() ? std::string(kMisspelt) : std::string(command.arguments[0].key);
    const std::string value = command.arguments.empty() ? std::string("1") : value_of_kind(command.arguments[0].kind);
    const std::string text = "{\"" + key + "\": " + value + ", \"" + key + "\": " + value + "}";
    const CallOutcome outcome = call_through_shell(command_table(), state, command.name, text);
    ASSERT_TRUE(outcome.rejected) << outcome.answer.value_or("");
    EXPECT_EQ(*outcome.rejected,
              "command " + std::string(command.name) + ": " + kiv_zuverur::json::written_twice(key) + " [J003]");
  }
  // Arguments that read as another value than an object are of the wrong
  // kind; a text that does not read at all has no kind to code.
  const std::string unread = "command lint: the arguments are not one JSON object";
  for (const char* text : {"[]", "\"x\"", "5", "null"}) {
    EXPECT_EQ(call_through_shell(command_table(), state, "lint", text).rejected, unread + " [J003]") << text;
  }
  EXPECT_EQ(call_through_shell(command_table(), state, "lint", "{").rejected, unread);
}

// Each argument the call must be given, left out while every other is
// given, is refused naming it with J001, the code of a job request without
// its program; an optional one left out is not.
TEST(CommandMembers, AMissingArgumentIsRefusedByNameWithTheCodeOfAJobWithoutItsProgram) {
  const Velmora state = members_test_state();
  for (const Command& command : command_table()) {
    for (std::size_t left_out = 0; left_out < command.arguments.size(); ++left_out) {
      const ArgSpec& spec = command.arguments[left_out];
      if (spec.kind == ArgKind::OptionalText) continue;
      SCOPED_TRACE(std::string(command.name) + " without " + std::string(spec.key));
      std::string text = "{";
      for (std::size_t i = 0; i < command.arguments.size(); ++i) {
        if (i == left_out) continue;
        if (text.size() > 1) text += ", ";
        text += "\"" + std::string(command.arguments[i].key) + "\": " + value_of_kind(command.arguments[i].kind);
      }
      text += "}";
      const CallOutcome outcome = call_through_shell(command_table(), state, command.name, text);
      ASSERT_TRUE(outcome.rejected) << outcome.answer.value_or("");
      EXPECT_EQ(*outcome.rejected,
                "command " + std::string(command.name) + ": missing argument \"" + std::string(spec.key) + "\" [J001]");
    }
  }
}

// The run of a correctness record's entry is the shots of the run's request,
// all the page sends of it: another member, in a new entry or a kept one, is
// refused by its path rather than copied as it came.
TEST(CommandMembers, ARecordsRunHoldsOnlyItsShots) {
  const Velmora state = members_test_state();
  const auto telemetry = [&](std::string_view op, const Json& args) {
    return refusal_in(
        call_through_shell(command_table(), state, "telemetry", Json({{"op", op}, {"args", args.dump()}}).dump()));
  };
  struct Case {
    std::string_view op;
    Json args;
    std::string path;  // empty: it runs
  };
  const Json page_fields = {{"at", 1765860000000}, {"surface", "velmora"},   {"task", "Make a Bell pair"},
                            {"program", kBell},    {"codes", Json::array()}, {"decision", "pending"}};
  const auto fields_with_run = [&](const Json& run) {
    Json fields = page_fields;
    fields["run"] = run;
    return Json{{"fields", fields}};
  };
  const auto kept_with_run = [&](const Json& run) {
    return Json{
        {"records", Json::array({{{"format", "kiv.zuverur.telemetry/1"}, {"run", run}, {"decision", "rejected"}}})}};
  };
  for (const Case& c : std::vector<Case>{
           {"record", fields_with_run({{"shots", 1000}}), ""},
           // A request without shots sends an empty run.
           {"record", fields_with_run(Json::object()), ""},
           {"record", fields_with_run({{"shots", nullptr}}), ""},
           {"record", fields_with_run({{"shotz", 1000}}), "fields.run.shotz"},
           {"record", fields_with_run({{"shots", 1000}, {"seed", 7}}), "fields.run.seed"},
           {"record", fields_with_run({{"shots", 1000}, {"method", "auto"}}), "fields.run.method"},
           {"corpus", kept_with_run({{"shots", 1000}}), ""},
           {"corpus", kept_with_run({{"sed", 7}}), "records[0].run.sed"},
       }) {
    SCOPED_TRACE(std::string(c.op) + " " + c.args.dump());
    const std::string refused = telemetry(c.op, c.args);
    if (c.path.empty()) {
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_TRUE(names_with_code(refused, c.path)) << refused;
      EXPECT_NE(refused.find("[J003]"), std::string::npos) << refused;
    }
  }
}

// A member the page sends on purpose that the call does not read is passed
// over and said in the answer's notes; the same member misspelt is refused.
TEST(CommandMembers, AMemberThePageSendsOnPurposeIsNotedAsPassedOver) {
  const Velmora state = members_test_state();
  const std::string text =
      std::string("root = Answer([bell, seal])\n```qasm bell\n") + kBell + "```\nseal = Receipt(@Seal([bell]))\n";
  Json args = {{"text", text}, {"statement", "seal"}, {"sealed", {"bell"}}};
  const CallOutcome marked =
      call_through_shell(command_table(), state, "answer", Json({{"op", "marker"}, {"args", args.dump()}}).dump());
  ASSERT_TRUE(marked.answer);
  const Json answer = Json::parse(*marked.answer);
  ASSERT_TRUE(answer.contains("marker")) << *marked.answer;
  EXPECT_EQ(answer["notes"],
            Json::array({"sealed: the marker reads what its statement seals from the text; passed over"}));
  args["sealedd"] = args["sealed"];
  args.erase("sealed");
  const std::string refused = refusal_in(
      call_through_shell(command_table(), state, "answer", Json({{"op", "marker"}, {"args", args.dump()}}).dump()));
  EXPECT_TRUE(names_with_code(refused, "sealedd")) << refused;
}

}  // namespace
}  // namespace kiv_zuverur_desktop
