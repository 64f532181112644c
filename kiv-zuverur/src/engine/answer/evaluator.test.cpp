/*
 * Checks the evaluator, the answer document and the prompt against small answers, many of them
 * built around one Bell program. Several tests pass a CountingEngine, which records the job
 * requests, so they compare what would be run without running it; others use the built engine.
 * parse resolves a text as finished and snapshot as still arriving, and where a case needs a
 * statement the resolver may hold back, the test marks it Ready itself.
 */
#include "engine/answer/evaluator.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/answer/answer_fixture.test.hpp"
#include "engine/answer/prompt.hpp"

namespace kiv_zuverur::engine::answer::eval {
namespace {

const std::string& kBellProgram = testing::kBellFence;

constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;

// Answers every job with a fixed result and keeps the requests it was given.
class CountingEngine : public Engine {
 public:
  // Only run is replaced, so the other services, such as step and compile, still work for real.
  // elapsed_ms is in the result so that a test can see it removed.
  Result<Job> run(const Json& request, std::uint64_t) const override {
    requests.push_back(request);
    return Job{"stand_in", "a stand-in", Json{{"counts", {{"00", 1}}}, {"elapsed_ms", 3}}};
  }
  mutable std::vector<Json> requests;
};

TEST(AnswerEvaluator, SamplesFromTheRequestAloneAndDropsTiming) {
  const Answer answer = parse(kBellProgram + "counts = Histogram(@Sample(bell, 1000))\n");
  auto first = value(answer, "counts", Host{kJobBytes, nullptr});
  ASSERT_TRUE(first.ok()) << first.error().message;
  std::vector<std::string> keys;
  for (const auto& [k, v] : first->items()) keys.push_back(k);
  // This is the order in which job adds the members, not the alphabetical one, so the check also
  // holds Json to keeping insertion order.
  EXPECT_EQ(keys, (std::vector<std::string>{"method", "why", "request", "result"}));
  const Json& request = (*first)["request"];
  EXPECT_EQ(request, (Json{{"qasm", answer.find("bell")->program()->text}, {"shots", 1000}, {"seed", 1}}));
  EXPECT_TRUE((*first)["result"].is_object());
  EXPECT_FALSE((*first)["result"].contains("elapsed_ms"));
  // value makes a new evaluator, so this is a second real run and not the stored result. The equal
  // dumps rest on the fixed seed and on the dropped timing.
  auto again = value(answer, "counts", Host{kJobBytes, nullptr});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(json::dump(*again), json::dump(*first));
}

TEST(AnswerEvaluator, RunsEachStatementOnceHoweverManyViewsNameIt) {
  const Answer answer = parse(kBellProgram +
                              "noise = {\"readout\": 0.02}\n"
                              "s = @Sample(bell, 100, null, noise)\n"
                              "a = Histogram(s)\nb = Histogram(s)\nc = Histogram(s)\n");
  CountingEngine engine;
  Ev ev(answer, Host{kJobBytes, nullptr}, engine);
  // a is asked first and runs s on the way; b, c and s itself are then served from the evaluator's
  // table, which is why one request is expected.
  for (const char* name : {"a", "b", "c", "s"}) {
    auto v = ev.stmt(name);
    ASSERT_TRUE(v.ok()) << name << ": " << v.error().message;
    EXPECT_FALSE((*v)["result"].contains("elapsed_ms"));
  }
  ASSERT_EQ(engine.requests.size(), 1u);
  // Noise declared once and passed by name reaches the job as its plain value.
  EXPECT_EQ(engine.requests[0]["noise"], (Json{{"readout", 0.02}}));
  EXPECT_EQ(engine.requests[0]["seed"], 1);
  // The declaration itself evaluates to its expression form.
  EXPECT_EQ(*ev.stmt("noise"), Json::parse(R"({"object": [["readout", {"value": 0.02}]]})"));
}

TEST(AnswerEvaluator, BuildsEachCallsRequest) {
  struct Case {
    std::string statement;
    Json request;  // the members after "qasm"
  };
  const Case cases[] = {
      {"x = @Sample(bell, 10, null, null)", {{"shots", 10}, {"seed", 1}}},
      {"x = @Sample(bell, 10, 7)", {{"shots", 10}, {"seed", 7}}},
      {"x = @Expect(bell, \"Z0 Z1\")", {{"observables", {"Z0 Z1"}}}},
      {"x = @Amplitudes(bell)", {{"amplitudes", Json::array()}}},
      {"x = @Check(bell, {\"00\": 0.5, \"11\": 0.5}, 0.1)",
       {{"shots", 1}, {"seed", 1}, {"verdict", true}, {"intent", {{"distribution", {{"00", 0.5}, {"11", 0.5}}}, {"tolerance", 0.1}}}}},
  };
  for (const Case& c : cases) {
    Answer answer = snapshot(kBellProgram + c.statement + "\n");
    // Ready is forced because stmt evaluates nothing else, and a snapshot may leave a statement
    // pending or dropped.
    for (Checked& s : answer.statements) s.status = Status::Ready;
    CountingEngine engine;
    Ev ev(answer, Host{kJobBytes, nullptr}, engine);
    (void)ev.stmt("x");
    ASSERT_EQ(engine.requests.size(), 1u) << c.statement;
    // The comparison is with the whole request, so a member that should not be there fails the
    // case too.
    Json expected = Json{{"qasm", answer.find("bell")->program()->text}};
    for (const auto& [k, v] : c.request.items()) expected[k] = v;
    EXPECT_EQ(engine.requests[0], expected) << c.statement;
  }
}

TEST(AnswerEvaluator, RefusesWhatItCannotRun) {
  struct Case {
    std::string statement;
    std::string message;
  };
  // The first two cases fix an order: the program argument is read before the call's name is
  // looked at, so @Frobnicate(3) complains of the argument. The two @State cases stop at different
  // checks: 2 is out of range for two qubits, while 1.0 is not stored as a whole number.
  const Case cases[] = {
      {"x = @Frobnicate(bell)", "no engine call @Frobnicate [J102]"},
      {"x = @Frobnicate(3)", "give a program's name"},
      {"x = @Sample(bell, null)", "@Sample takes the shots"},
      {"x = @Check(bell, [1])", "@Check takes an intent"},
      {"x = @State(bell, 2)", "the program has 2 qubits; there is no qubit 2"},
      {"x = @State(bell, 1.0)", "@State takes a qubit's index"},
      {"x = Circuit(ghost)", "ghost is not a program that reads"},
      {"x = Histogram(3)", "this view takes an engine call"},
  };
  CountingEngine engine;
  for (const Case& c : cases) {
    // The resolver leaves most of these out; the evaluator refuses them on
    // its own all the same, as it must for a snapshot.
    Answer answer = snapshot(kBellProgram + c.statement + "\n");
    for (Checked& s : answer.statements) s.status = Status::Ready;
    Ev ev(answer, Host{kJobBytes, nullptr}, engine);
    auto v = ev.stmt("x");
    ASSERT_FALSE(v.ok()) << c.statement;
    EXPECT_EQ(v.error().message, c.message) << c.statement;
  }
  // One engine serves all the cases, so this shows that none of them got as far as a job.
  EXPECT_TRUE(engine.requests.empty());
  // Nothing declares later; in a snapshot that leaves x pending, not dropped, and the evaluator
  // says so.
  const Answer pending = snapshot("x = Circuit(later)\n");
  EXPECT_EQ(value(pending, "x", Host{kJobBytes, nullptr}).error().message, "x is pending: nothing to run");
  EXPECT_EQ(value(pending, "y", Host{kJobBytes, nullptr}).error().message, "no statement y");
  const Json frobnicate = outcome(Error::coded("no engine call @Frobnicate", "J102"));
  EXPECT_EQ(frobnicate["code"], "J102");
  EXPECT_EQ(frobnicate["ok"], false);
  EXPECT_EQ(frobnicate["error"], "no engine call @Frobnicate [J102]");
  EXPECT_EQ(outcome(Json(3)), (Json{{"ok", true}, {"value", 3}}));
}

// Seals over seals: s1 lists s2, ..., the last lists bell.
std::string seals(int count) {
  std::string text = kBellProgram;
  // seals(2) gives s1 = @Seal([s2]) and s2 = @Seal([bell]) after the program: a chain of three
  // statements, one more than count.
  for (int i = 1; i <= count; ++i) {
    const std::string next = i == count ? "bell" : "s" + std::to_string(i + 1);
    text += "s" + std::to_string(i) + " = @Seal([" + next + "])\n";
  }
  return text;
}

TEST(AnswerEvaluator, LimitsChainsOfStatementsToThirtyTwo) {
  // 31 seals and bell make exactly 32 statements, the longest chain allowed. Without a key the
  // result carries no receipt.
  const Answer fits = parse(seals(31));
  auto whole = value(fits, "s1", Host{kJobBytes, nullptr});
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_FALSE((*whole)["result"].contains("receipt"));

  // One seal more makes 33, so bell, at the far end, is the one refused, and the seals above it
  // wrap its message.
  const Answer deep = parse(seals(32));
  auto cut = value(deep, "s1", Host{kJobBytes, nullptr});
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error().message.starts_with("s2 cannot be sealed: s3 cannot be sealed: "));
  EXPECT_TRUE(cut.error().message.ends_with(
      "bell is reached through more than 32 statements, each naming the next: name fewer in a chain"));

  // A result taken from the table crosses the limit exactly as a fresh one.
  for (int first : {5, 29}) {
    // Asking for s5 first stores it with a height of 29 (28 seals and bell); s1 then meets it at
    // depth 4, and 4 + 29 = 33 is over the limit. For s29 the sum is 28 + 5, also 33.
    Ev ev(deep, Host{kJobBytes, nullptr});
    (void)ev.stmt("s" + std::to_string(first));
    auto again = ev.stmt("s1");
    ASSERT_FALSE(again.ok()) << first;
    EXPECT_TRUE(again.error().message.ends_with("is reached through more than 32 statements, each naming the next: "
                                                "name fewer in a chain"))
        << first;
  }
}

TEST(AnswerDocument, WritesTheAnswerAndItsDigest) {
  const Json empty = parse("").to_json();
  EXPECT_EQ(empty["complete"], true);
  EXPECT_EQ(empty["root"], nullptr);
  EXPECT_EQ(empty["errors"], 0);
  EXPECT_EQ(empty["warnings"], 1);
  EXPECT_EQ(empty["digest"], "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  ASSERT_EQ(empty["diagnostics"].size(), 1u);
  EXPECT_EQ(empty["diagnostics"][0],
            (Json{{"code", "J107"}, {"outcome", "defaulted"}, {"severity", "warning"}, {"line", 1}, {"column", 1},
                  {"message", "no root = Answer([...]): the views are drawn in the order they are written"},
                  {"statement", nullptr}}));
  // A snapshot does not warn of a missing root, since that line may still come.
  EXPECT_EQ(snapshot("").to_json()["diagnostics"], Json::array());

  auto digest = [](const std::string& text) { return parse(text).to_json()["digest"]; };
  const std::string base = "x = Text(\"a\")\n// note\n";
  // What follows the ]]>kiv: marker does not count: two different tails give one digest. CRLF and
  // LF endings are equal too, while a blank line or a comment changes the digest.
  EXPECT_EQ(digest(base + "]]>kiv:receipt {\"statement\": \"s\", \"receipt\": {}}\n"),
            digest(base + "]]>kiv:other\ny = 1\n"));
  EXPECT_EQ(digest(base), digest("x = Text(\"a\")\r\n// note\r\n"));
  EXPECT_NE(digest(base), digest("x = Text(\"a\")\n\n// note\n"));
  EXPECT_NE(digest(base), digest("x = Text(\"a\")\n"));

  // The bad program does not parse, yet it stays in the document, with reads false and no qubit
  // count.
  const Json doc = parse(kBellProgram + "```qasm bad\nnope\n```\nc = Circuit(bell)\n").to_json();
  const Json& bell = doc["statements"][0];
  EXPECT_EQ(bell["lines"], Json::array({1, 8}));
  EXPECT_EQ(bell["qubits"], 2);
  const Json& bad = doc["statements"][1];
  EXPECT_EQ(bad["reads"], false);
  EXPECT_FALSE(bad.contains("qubits"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc["statements"][2].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "line", "kind", "status", "deps", "view", "expr"}));
}

TEST(AnswerPrompt, ListsEveryViewAndCallAndEndsWithTheExample) {
  const std::string text = prompt();
  EXPECT_TRUE(text.starts_with("Answer in the answer view layer. Its rules:\n"));
  EXPECT_TRUE(text.ends_with("seal = Receipt(@Seal([bell, counts, check]))\n"));
  EXPECT_NE(text.find("\nViews:\n- Answer(children: a list of view names): The root: the views it lists, in order.\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n- @Sample(program: a program's name, shots: a whole number, seed?: a whole number, noise?: "
                      "noise as {\"readout\": 0.02}): Run the program"),
            std::string::npos);
  EXPECT_NE(text.find("\n- @Seal(statements: a list of names): A receipt over the programs and the engine's answers "
                      "named, signed by the host's key.\n\nA whole answer:\n\nroot = Answer("),
            std::string::npos);
  // The example the prompt gives is itself an answer without a fault.
  const Answer example = parse(text.substr(text.rfind("root = Answer(")));
  // The search runs from the end because the rules mention root = Answer( too. An empty list means
  // that not even a warning is left: q0 and q1 in the example's Text are not taken for stated
  // numbers, because a letter precedes the digit.
  EXPECT_TRUE(example.diagnostics.empty());
  EXPECT_EQ(text, prompt());
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer::eval
