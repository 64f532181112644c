/*
 * Checks that a job request can be built from any JSON value, that its views tell absent, null and
 * wrongly typed members apart, and that its costly readings happen once. Each test parses a small
 * JSON text, builds a `JobRequest` from it and compares the views with the text. Address
 * comparisons carry much of the meaning: a different address shows that the request holds its own
 * copy, an equal one that a cached reading was answered again. The read counters confirm the
 * caching from the other side.
 */
#include "engine/request/job_request.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/request/form.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::catalog {
namespace {

constexpr const char* kTypedBell =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// Adds the Bell program only when the members name no "qasm" of their own. It is added after the
// parsed members, which is why a later test expects "qasm" last among the names.
Json typed_request(const char* members) {
  Json request = Json::parse(members);
  if (request.is_object() && !request.contains("qasm")) request["qasm"] = kTypedBell;
  return request;
}

TEST(JobRequestReader, AnyValueReadsAndNothingIsPresentButNonNullMembers) {
  // Five values hold no members at all; the sixth holds three that are null. Both kinds must look
  // the same through the views.
  for (const char* text : {"null", "[1,2]", "\"qasm\"", "7", "{}", R"({"qasm":null,"method":null,"shots":null})"}) {
    SCOPED_TRACE(text);
    const Json value = Json::parse(text);
    const JobRequest request(value);
    EXPECT_EQ(request.member("qasm"), nullptr);
    EXPECT_EQ(request.member("method"), nullptr);
    EXPECT_FALSE(request.qasm());
    EXPECT_EQ(request.method_or_auto(), "auto");
    EXPECT_FALSE(request.shots());
    EXPECT_FALSE(request.verdict_asked());
    EXPECT_EQ(request.question(), "counts");
    EXPECT_EQ(request.fab(), planner::FabricKind::Automatic);
    ASSERT_TRUE(request.contract().ok());
    EXPECT_FALSE(request.contract().value());
    // A different address with equal content shows that the request keeps a copy, not a reference
    // to `value`.
    EXPECT_NE(&request.raw(), &value);
    EXPECT_EQ(request.raw(), value);
  }
  // A null "shots" is absent, yet the bound counts it as sent.
  const Json nulls = Json::parse(R"({"shots":null})");
  EXPECT_EQ(JobRequest(nulls).shots_length(), 4u);
}

TEST(JobRequestReader, TypedViews) {
  // Mixes good members with ones of the wrong kind: a number among the passes, a fractional
  // "shots" and a "seed" written as text.
  const Json value = typed_request(
      R"({"method":"exact","options":{"controls":"whole"},"provider":"braket","source":{"format":"qasm"},)"
      R"("compile":{"passes":["cancel",3,"merge"]},"shots":2.5,"seed":"7","verdict":true,"fabric":"cpu",)"
      R"("intent":[{"distribution":{"00":1}},{"sampled":{"00":1}}]})");
  const JobRequest request(value);
  EXPECT_EQ(request.qasm(), std::optional<std::string_view>(kTypedBell));
  EXPECT_EQ(request.method(), std::optional<std::string>("exact"));
  ASSERT_NE(request.controls(), nullptr);
  EXPECT_EQ(*request.controls(), "whole");
  EXPECT_EQ(request.provider(), std::optional<std::string_view>("braket"));
  EXPECT_EQ(request.source_format(), std::optional<std::string_view>("qasm"));
  EXPECT_EQ(request.compile_passes(), (std::vector<std::string>{"cancel", "merge"}));
  // Neither number is a whole one; their texts are still counted as sent.
  EXPECT_FALSE(request.shots());
  EXPECT_FALSE(request.seed());
  // `2.5` has three characters, and `"7"` has three with its quotes, so both lengths are 3
  // although neither member gives a number.
  EXPECT_EQ(request.shots_length(), 3u);
  EXPECT_EQ(request.seed_length(), 3u);
  ASSERT_TRUE(request.intent_lengths());
  EXPECT_EQ(*request.intent_lengths(),
            (std::vector<std::uint64_t>{canonical_len(value["intent"][0]), canonical_len(value["intent"][1])}));
  EXPECT_TRUE(request.verdict_asked());
  EXPECT_TRUE(request.verdict_true());
  EXPECT_EQ(request.fab(), planner::FabricKind::Processor);
  // A provider or a compile makes the program run standard gates.
  EXPECT_FALSE(request.may_run_whole());
  // The two answers are independent: "exact" with whole controls reads whole gates, even though
  // this request may not run them.
  EXPECT_TRUE(request.reads_whole());

  // Seed 0 is a real value and must not be taken for a missing one. The observables would ask for
  // expectations on their own, but the 12 shots decide and the question stays "counts".
  const Json whole_numbers = typed_request(R"({"shots":12,"seed":0,"intent":[],"observables":["Z0"]})");
  const JobRequest counted(whole_numbers);
  EXPECT_EQ(counted.shots(), std::optional<std::uint64_t>(12));
  EXPECT_EQ(counted.seed(), std::optional<std::uint64_t>(0));
  // An empty list of intents asks for a verdict, but none of its own.
  EXPECT_FALSE(counted.intent_lengths());
  EXPECT_TRUE(counted.verdict_asked());
  EXPECT_FALSE(counted.verdict_true());
  EXPECT_EQ(counted.question(), "counts");
}

TEST(JobRequestReader, ReadingsThatFailAreKeptForTheStepThatReportsThem) {
  // Three members that cannot be read, yet construction must succeed; each failure shows only when
  // its own result is asked for.
  const Json value = typed_request(R"({"contract":[1],"fabric":5,"noise":{"typo":0.1}})");
  const JobRequest request(value);
  ASSERT_FALSE(request.contract().ok());
  EXPECT_EQ(refusal::codes_in(request.contract().error()).back(), "J070");
  ASSERT_FALSE(request.fabric().ok());
  EXPECT_EQ(refusal::codes_in(request.fabric().error()).back(), "J003");
  const Result<Noise>& noise = request.noise(registry::builtins());
  ASSERT_FALSE(noise.ok());
  EXPECT_EQ(refusal::codes_in(noise.error()).back(), "J003");
  // The same address means the refusal itself was cached. This relies on `builtins` giving the
  // same registry object at each call, as the caches compare registries by address.
  EXPECT_EQ(&request.noise(registry::builtins()), &noise);
}

TEST(JobRequestReader, WhatTheStepsBelowTakeIsReadHere) {
  // Several members are present but of an unusable kind, such as "method":5, "provider":7 and
  // "shots":-1, so that presence and reading can be checked separately.
  const Json value = typed_request(
      R"({"method":5,"options":{"controls":"whole","max_bond":"8","path_restarts":2},"noise":null,"target":"t",)"
      R"("params":{"a":1},"intent":[],"inputs":{"n":2},"pulse":{},"shots":-1,"seed":3,"provider":7,)"
      R"("mitigate":{},"contract":{},"verdict":null})");
  const JobRequest request(value);
  const JobRequest::Given& given = request.given();
  // Each the value as sent when present and not null, held in the request's
  // own copy rather than in the value it was given.
  const auto same = [&](const Json* held, const char* name) {
    // A failed ASSERT leaves only this lambda, not the test. That is enough to keep the null
    // pointer from being dereferenced below.
    ASSERT_NE(held, nullptr) << name;
    EXPECT_NE(held, &value[name]) << name;
    EXPECT_EQ(*held, value[name]) << name;
  };
  same(given.method, "method");
  same(given.options, "options");
  EXPECT_EQ(given.noise, nullptr);
  for (const char* name : {"target", "params", "intent", "inputs", "pulse", "shots", "seed", "provider", "mitigate",
                           "contract"}) {
    same(request.member(name), name);
  }
  same(given.target, "target");
  same(given.params, "params");
  same(given.inputs, "inputs");
  same(given.pulse, "pulse");
  EXPECT_FALSE(request.has_noise());
  EXPECT_TRUE(request.has_target());
  EXPECT_TRUE(request.has_intent());
  EXPECT_TRUE(request.has_mitigate());
  EXPECT_TRUE(request.has_contract());
  EXPECT_TRUE(request.names_provider());
  // "provider" is 7: it counts as named, but has no text to give.
  EXPECT_EQ(request.provider(), std::nullopt);
  EXPECT_TRUE(request.shots_sent());
  EXPECT_EQ(request.shots(), std::nullopt);
  EXPECT_TRUE(request.seed_sent());
  EXPECT_EQ(request.seed(), 3U);
  // The null "noise" and "verdict" appear here too, in the order sent, because names are collected
  // before nulls are dropped.
  EXPECT_EQ(request.names(),
            (std::vector<std::string_view>{"method", "options", "noise", "target", "params", "intent", "inputs",
                                           "pulse", "shots", "seed", "provider", "mitigate", "contract", "verdict",
                                           "qasm"}));
  // A null verdict is sent, and is not a boolean.
  EXPECT_TRUE(request.verdict_not_boolean());
  EXPECT_TRUE(request.controls_whole());
  EXPECT_EQ(request.options(), Options(value["options"]));
  // The text "8" is not taken as a bond of 8, and the view holds 64. The number 2 for the restarts
  // is taken.
  EXPECT_EQ(request.options().mps.max_bond, 64u);
  EXPECT_EQ(request.options().tensor_network.path_restarts, 2u);

  // None of these may move the options from their defaults: no object at all, null options, or a
  // "controls" word other than "whole".
  for (const char* text : {"null", "[1]", R"({"verdict":true,"options":null})", R"({"options":{"controls":"x"}})"}) {
    SCOPED_TRACE(text);
    const Json other = Json::parse(text);
    const JobRequest plain(other);
    EXPECT_EQ(plain.given().options, plain.member("options"));
    EXPECT_FALSE(plain.verdict_not_boolean());
    EXPECT_FALSE(plain.controls_whole());
    EXPECT_EQ(plain.options(), Options());
  }
  EXPECT_TRUE(JobRequest(Json::parse(R"({"verdict":"yes"})")).verdict_not_boolean());
  EXPECT_FALSE(JobRequest(Json::parse(R"({"verdict":false})")).verdict_not_boolean());
}

TEST(JobRequestReader, RequestsMadeFromTheOneSent) {
  const Json value = Json::parse(R"({"qasm":"x","params":{"a":1},"provider":"p","shots":3})");
  const JobRequest request(value);
  EXPECT_EQ(request.as_sent(), value);
  // Only the program and the parameters change; the provider and shots carry over. The next line
  // is the mirror case, where the parameters stay and the provider goes.
  EXPECT_EQ(request.with_program("y"), Json::parse(R"({"qasm":"y","provider":"p","shots":3})"));
  EXPECT_EQ(request.without_provider(), Json::parse(R"({"qasm":"x","params":{"a":1},"shots":3})"));
  EXPECT_EQ(value, Json::parse(R"({"qasm":"x","params":{"a":1},"provider":"p","shots":3})"));
}

TEST(JobRequestReader, TheFormIsReadOnceForEachWayOfHoldingGates) {
  const Json value = typed_request(R"({"shots":10})");
  const JobRequest request(value);
  // Building the request reads no form; the count rises only when `form` is first called.
  EXPECT_EQ(request.form_reads(false), 0u);
  const FormRead& standard = request.form(registry::builtins(), false);
  ASSERT_TRUE(standard.ok()) << standard.error().message;
  EXPECT_EQ(&request.form(registry::builtins(), false), &standard);
  EXPECT_EQ(request.form_reads(false), 1u);
  // Each way has its own slot and counter, so the standard reading leaves the whole one unread.
  EXPECT_EQ(request.form_reads(true), 0u);
  ASSERT_TRUE(request.form(registry::builtins(), true).ok());
  EXPECT_EQ(request.form_reads(true), 1u);

  // Both readings and the run's own look at the noise share one noise reading.
  const Json noisy = typed_request(R"({"shots":10,"noise":{"readout":0.02}})");
  const JobRequest noisy_request(noisy);
  ASSERT_TRUE(noisy_request.form(registry::builtins(), false).ok());
  ASSERT_TRUE(noisy_request.form(registry::builtins(), true).ok());
  ASSERT_TRUE(noisy_request.noise(registry::builtins()).ok());
  // Two form readings and one direct call still make a single noise reading, because all three go
  // through the same cache.
  EXPECT_EQ(noisy_request.noise_reads(), 1u);

  // A refusal is kept as well, and answered again without a second reading.
  const Json bad = typed_request(R"({"shots":0})");
  // Zero shots do not stop the request from being built; the refusal, J004, comes from reading the
  // form.
  const JobRequest refused(bad);
  ASSERT_FALSE(refused.form(registry::builtins(), false).ok());
  ASSERT_FALSE(refused.form(registry::builtins(), false).ok());
  EXPECT_EQ(refused.form_reads(false), 1u);
  // Asks a third time after the count was checked, and the code must still be there in the kept
  // refusal.
  EXPECT_EQ(refusal::codes_in(refused.form(registry::builtins(), false).error()).back(), "J004");
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog
