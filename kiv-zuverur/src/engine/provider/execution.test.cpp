/*
 * Pins the exact text `client_execution` writes and the sentence `execution_problem` gives for
 * each broken rule. The client cases start from a record made by the builder itself, so builder
 * and check are held to agree; provider and nobody records are written out by hand. Faulty records
 * are made by laying a small JSON patch over a sound one.
 */
#include "engine/provider/execution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::engine::provider {
namespace {

// The members stand out of order on purpose, and "a/b" holds a slash that a pointer has to escape.
// Sorted by byte, "a/b" precedes "backend" because '/' is less than 'b'.
const Json kBody = Json::parse(R"({"params": {"options": {"twirling": {"enable_gates": false}}, "shots": 10},
                                   "a/b": {"c": 1}, "backend": "x"})");

// Only the first pointer finds a value: "/params/missing" names no member and "/backend/0" steps
// into a string. The `false` it finds is the setting that backs the word "off" for twirling.
Json sampler_record() {
  return client_execution(kBody, {"/params/options/twirling/enable_gates", "/params/missing", "/backend/0"},
                          std::nullopt, {"default", "off", "default", "default", "default"}, false, "twirling is off");
}

TEST(ClientExecution, StatesWhatWasSentInOrder) {
  // Comparing the dumped text fixes the member order as well as the values, and shows that the two
  // pointers without a value leave no trace.
  EXPECT_EQ(json::dump(sampler_record()),
            R"({"stated_by":"client","sent":{"fields":["a/b","backend","params"],)"
            R"("settings":{"/params/options/twirling/enable_gates":false}},"verbatim":false,"note":"twirling is off",)"
            R"("mitigation":"default","twirling":"off","decoupling":"default","remapping":"default",)"
            R"("optimisation":"default"})");
  EXPECT_EQ(execution_problem(sampler_record()), std::nullopt);

  // The body is an array, so `fields` stays empty, yet "/0" still reads the element 1, while "/x"
  // is no array index and is dropped. Remapping and optimisation are "off" so that `verbatim` true
  // passes and the check gets as far as the settings.
  const Json boxed = client_execution(Json::array({1, 2}), {"/0", "/x"}, std::pair{std::string("verbatim_box"), Json(true)},
                                      {"default", "default", "default", "off", "off"}, true, "boxed");
  EXPECT_EQ(json::dump(boxed["sent"]), R"({"fields":[],"settings":{"/0":1,"verbatim_box":true}})");
  // A pointer into a body that is not an object names no member sent.
  EXPECT_EQ(execution_problem(boxed), "the setting \"/0\" is neither a pointer into a member sent nor a name");
  // Without pointers only the plain name is left. It needs no member in `fields`, and it is the
  // setting that the two "off" words require.
  const Json named = client_execution(Json::array(), {}, std::pair{std::string("verbatim_box"), Json(true)},
                                      {"default", "default", "default", "off", "off"}, true, "boxed");
  EXPECT_EQ(execution_problem(named), std::nullopt);
}

// The sound client record with `changes` written over it (a null member
// removes it).
Json changed(Json record, const char* changes) {
  // The parsed patch needs a name of its own: `items()` refers to the object it walks, and a
  // temporary would be gone before the loop ran in standards before C++23.
  const Json parsed = Json::parse(changes);
  for (const auto& [name, value] : parsed.items()) {
    // Null is a value that `verbatim` may hold, so it is written and not taken as a removal. No
    // patch can therefore remove `verbatim`.
    if (value.is_null() && name != "verbatim") {
      record.erase(name);
    } else {
      // The whole member is replaced, not merged: a patch for `sent` has to give both `fields` and
      // `settings`.
      record[name] = value;
    }
  }
  return record;
}

// `verbatim` true is sound here because remapping is "none" and optimisation "off", the two words
// that rule accepts. There is no `sent`, which only a client may state.
const Json kProviderRecord = Json::parse(R"({"stated_by": "provider", "verbatim": true, "mitigation": "none",
  "twirling": "unknown", "decoupling": "on", "remapping": "none", "optimisation": "off"})");
// With nobody stating it, "unknown" is the one word allowed for each step and null the one value
// for `verbatim`.
const Json kNobodyRecord = Json::parse(R"({"stated_by": "nobody", "verbatim": null, "mitigation": "unknown",
  "twirling": "unknown", "decoupling": "unknown", "remapping": "unknown", "optimisation": "unknown"})");

// The order shows where a patch breaks two rules: with optimisation removed and mitigation set to
// 3, mitigation is reported, as the earlier step.
TEST(ExecutionProblem, FirstFaultInOrder) {
  const std::string client_words = R"(is one of ["off", "on", "default"] when the client states it)";
  // Shared by five cases: names out of order, a repeated name, a field that is a number, a third
  // member, and settings that are an array.
  const std::string sent = "`sent` holds `fields`, the request's members in order, and `settings`";
  const std::string verbatim = "`verbatim` is true or false, or null when nobody states it";
  const std::string as_written = "a program run as written is neither remapped nor optimised";
  // Cases follow the order of the checks. The `verbatim` ones go step by step: true fails while
  // remapping is "default", still fails with remapping "off" because optimisation is "default",
  // and passes once both are "off". Among the settings, "/a~1b/c" matches the field "a/b" and
  // "/a~0b" matches "a~b", which covers both escapes. Emptying `sent` fails while twirling is
  // "off" and passes when it is "default".
  const std::vector<std::pair<Json, std::optional<std::string>>> cases = {
      {Json::array(), "`execution` is an object"},
      {changed(sampler_record(), R"({"stated_by": "Client"})"), "`stated_by` is client, provider or nobody"},
      {changed(sampler_record(), R"({"stated_by": null})"), "`stated_by` is client, provider or nobody"},
      {changed(sampler_record(), R"({"twirling": "none"})"), "`twirling` " + client_words},
      {changed(sampler_record(), R"({"optimisation": null, "mitigation": 3})"), "`mitigation` " + client_words},
      {changed(kProviderRecord, R"({"twirling": "default"})"),
       R"(`twirling` is one of ["off", "on", "none", "unknown"] when the provider states it)"},
      {changed(kNobodyRecord, R"({"remapping": "off"})"), R"(`remapping` is one of ["unknown"] when the nobody states it)"},
      {changed(sampler_record(), R"({"verbatim": null})"), verbatim},
      {changed(sampler_record(), R"({"verbatim": "false"})"), verbatim},
      {changed(kNobodyRecord, R"({"verbatim": false})"), verbatim},
      {changed(sampler_record(), R"({"verbatim": true})"), as_written},
      {changed(sampler_record(), R"({"verbatim": true, "remapping": "off"})"), as_written},
      {changed(sampler_record(), R"({"verbatim": true, "remapping": "off", "optimisation": "off"})"), std::nullopt},
      {changed(sampler_record(), R"({"sent": null})"), "a client states what it `sent`"},
      {changed(sampler_record(), R"({"sent": {"fields": ["b", "a"], "settings": {}}})"), sent},
      {changed(sampler_record(), R"({"sent": {"fields": ["a", "a"], "settings": {}}})"), sent},
      {changed(sampler_record(), R"({"sent": {"fields": ["a", 1], "settings": {}}})"), sent},
      {changed(sampler_record(), R"({"sent": {"fields": [], "settings": {}, "x": 1}})"), sent},
      {changed(sampler_record(), R"({"sent": {"fields": [], "settings": []}})"), sent},
      {changed(sampler_record(), R"({"sent": {"fields": [], "settings": {}}})"),
       "a client that turns something off or on says by which setting"},
      {changed(sampler_record(), R"({"twirling": "default", "sent": {"fields": [], "settings": {}}})"), std::nullopt},
      {changed(sampler_record(), R"({"sent": {"fields": ["a/b"], "settings": {"/a~1b/c": 1}}})"), std::nullopt},
      {changed(sampler_record(), R"({"sent": {"fields": ["a~b"], "settings": {"/a~0b": 1}}})"), std::nullopt},
      {changed(sampler_record(), R"({"sent": {"fields": ["a"], "settings": {"/b": 1}}})"),
       "the setting \"/b\" is neither a pointer into a member sent nor a name"},
      {changed(sampler_record(), R"({"sent": {"fields": ["a"], "settings": {"": 1}}})"),
       "the setting \"\" is neither a pointer into a member sent nor a name"},
      {changed(sampler_record(), R"({"sent": {"fields": [], "settings": {"say \"x\"": 1, "/y": 2}}})"),
       "the setting \"/y\" is neither a pointer into a member sent nor a name"},
      {changed(kProviderRecord, R"({"sent": {"fields": [], "settings": {}}})"), "only a client states what it `sent`"},
      {changed(kProviderRecord, R"({"note": 5})"), "`note` is a sentence"},
      {changed(kProviderRecord, R"({"note": null})"), std::nullopt},
      {changed(sampler_record(), R"({"tenth": 1})"), "`tenth` is not a member of execution"},
      {kProviderRecord, std::nullopt},
      {kNobodyRecord, std::nullopt},
  };
  // The record is printed on failure, since the expected sentence alone would not tell apart cases
  // that share it.
  for (const auto& [record, problem] : cases) EXPECT_EQ(execution_problem(record), problem) << json::dump(record);
}

}  // namespace
}  // namespace kiv_zuverur::engine::provider
