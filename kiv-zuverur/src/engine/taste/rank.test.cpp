#include "engine/taste/rank.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/taste/choose.hpp"

namespace kiv_zuverur::engine::taste {
namespace {

using Json = nlohmann::ordered_json;

// A one-qubit program of the given statements, one to a line.
std::string one_qubit(std::string_view body) { return "OPENQASM 3.0;\nqubit[1] q;\n" + std::string(body); }

std::vector<std::string> names_of(const Json& ranked) {
  std::vector<std::string> out;
  for (const Json& entry : ranked) out.push_back(entry["name"]);
  return out;
}

// A choice of `chosen` over `other` about `part`, sides made as the engine
// makes them.
Choice choice_of(std::string_view chosen, std::string_view other, std::optional<std::string> part) {
  return {taste::side(chosen, *qasm::parse(chosen)), taste::side(other, *qasm::parse(other)), std::move(part), "equivalent", "exact",
          {}, 0};
}

TEST(TasteRank, WithoutChoicesTheDialAloneOrders) {
  const std::vector<Candidate> two{{"h", one_qubit("h q[0];\n"), std::nullopt},
                                   {"x", one_qubit("x q[0];\n"), std::nullopt}};
  const auto plain = rank({}, two, {}, 0.0);
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  // h is the uniform superposition itself; x is nothing known.
  EXPECT_EQ(plain->dump(),
            R"({"choices":0,"dial":0.0,"ranked":[)"
            R"({"name":"h","score":0.0,"final":0.0,"novelty":0.0,"typicality":1.0,"cost":null,"parts":{}},)"
            R"({"name":"x","score":0.0,"final":0.0,"novelty":1.0,"typicality":0.0,"cost":null,"parts":{}}],)"
            R"("disagree":[],"narrowing":null})");
  const struct {
    double dial;
    double answered;
    std::vector<std::string> order;
  } cases[] = {{5.0, 1.0, {"x", "h"}}, {1.0, 1.0, {"x", "h"}}, {-1.0, -1.0, {"h", "x"}}, {-7.0, -1.0, {"h", "x"}}};
  for (const auto& c : cases) {
    const auto answer = rank({}, two, {}, c.dial);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ((*answer)["dial"].get<double>(), c.answered) << c.dial;
    EXPECT_EQ(names_of((*answer)["ranked"]), c.order) << c.dial;
  }
}

TEST(TasteRank, WideProgramsHaveNoNoveltyAndUnreadableOnesFailTheCall) {
  const std::string wide = "OPENQASM 3.0;\nqubit[13] q;\nh q[0];\n";
  const auto answer = rank({}, {{"wide", wide, 2.5}}, {}, 1.0);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ((*answer)["ranked"][0].dump(),
            R"({"name":"wide","score":0.0,"final":0.0,"novelty":null,"typicality":null,"cost":2.5,"parts":{}})");

  const std::string broken = one_qubit("x q[0]\n");
  const auto failed = rank({}, {{"fine", one_qubit("x q[0];\n"), {}}, {"b1", broken, {}}, {"b2", broken, {}}}, {}, 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "b1 does not read: " + qasm::parse(broken).error().message);
}

TEST(TasteRank, NarrowingFromFourCandidatesAgainstTheCallersOrderOrTheCheapest) {
  std::vector<Candidate> candidates{{"a", one_qubit("x q[0];\n"), std::nullopt},
                                    {"b", one_qubit("x q[0];\nx q[0];\n"), std::nullopt},
                                    {"c", one_qubit("h q[0];\n"), std::nullopt}};
  EXPECT_TRUE((*rank({}, candidates, {}, 0.0))["narrowing"].is_null());
  candidates.push_back({"d", one_qubit("x q[0];\nx q[0];\nx q[0];\n"), std::nullopt});
  // Distances: a–b 2/3, a–c 1, b–c 1, a–d 0.8, b–d 0.4. The dial 1 puts the
  // three x programs first, built more alike than the caller's first three;
  // the dial −1 puts h first, and the cheapest three are the x programs.
  const struct {
    double dial;
    bool costs;
    std::string narrowing;
  } cases[] = {
      {0.0, false, R"({"first":3,"ranked":0.889,"baseline":0.889,"by":"order","narrows":false})"},
      {1.0, false, R"({"first":3,"ranked":0.622,"baseline":0.889,"by":"order","narrows":true})"},
      {-1.0, true, R"({"first":3,"ranked":0.889,"baseline":0.622,"by":"cost","narrows":false})"},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      candidates[i].cost = c.costs ? std::optional<double>(i == 2 ? 9.0 : static_cast<double>(i)) : std::nullopt;
    }
    const auto answer = rank({}, candidates, {}, c.dial);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ((*answer)["narrowing"].dump(), c.narrowing) << c.dial;
  }
}

TEST(TasteRank, TaughtPartsScoreEveryCandidateAndSayWhereTheyDisagree) {
  const std::string small = one_qubit("x q[0];\n");
  const std::string big = one_qubit("x q[0];\nx q[0];\nx q[0];\n");
  const std::string noted = one_qubit("// one x\nx q[0];\n");
  // Economy prefers the fewer gates; clarity the comment.
  const std::vector<Choice> choices{choice_of(small, big, "economy"), choice_of(noted, small, "clarity")};
  const std::vector<Candidate> candidates{{"big", big, 1.0}, {"small", small, 3.0}, {"noted-big", "// x\n" + big, 2.0}};
  const auto answer = rank(choices, candidates, {}, 0.0);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ((*answer)["choices"], 2);
  const Json& ranked = (*answer)["ranked"];
  for (const Json& entry : ranked) {
    // Parts in byte order of their names.
    std::vector<std::string> keys;
    for (const auto& item : entry["parts"].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"clarity", "economy"})) << entry.dump();
  }
  const auto part_score = [&](std::string_view name, std::string_view part) {
    for (const Json& entry : ranked) {
      if (entry["name"] == name) return entry["parts"][std::string(part)].get<double>();
    }
    return 0.0;
  };
  EXPECT_GT(part_score("small", "economy"), part_score("big", "economy"));
  EXPECT_GT(part_score("noted-big", "clarity"), part_score("big", "clarity"));
  // Whatever comes first overall, a part that puts another first says so,
  // and so does the cheapest (big) unless it leads.
  const std::string top = ranked[0]["name"];
  Json expected = Json::array();
  if (top != "noted-big") expected.push_back(Json{{"part", "clarity"}, {"first", "noted-big"}});
  if (top != "small") expected.insert(expected.begin(), Json{{"part", "economy"}, {"first", "small"}});
  if (top != "big") expected.push_back(Json{{"part", "cost"}, {"first", "big"}});
  EXPECT_EQ((*answer)["disagree"], expected);
}

TEST(TasteNext, NoPairWhenNothingDiffers) {
  const std::string x = one_qubit("x q[0];\n");
  for (const std::vector<Candidate>& candidates :
       {std::vector<Candidate>{}, std::vector<Candidate>{{"a", x, {}}}, std::vector<Candidate>{{"a", x, {}}, {"b", x, {}}}}) {
    // An unknown task is not looked at while no pair is kept.
    const auto answer = next({}, candidates, {}, "Equivalent");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->dump(), R"({"a":null,"why":"no two of them differ in anything the engine measures"})");
  }
  const auto failed = next({}, {{"a", x, {}}, {"b", one_qubit("x q[0];\nx q[0];\nx q[0];\n"), {}}}, {}, "Equivalent");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "Equivalent: a task is equivalent (the same circuit) or prepares (the same state)");
}

TEST(TasteNext, WithoutChoicesTheMostDifferentlyBuiltProvedPairComesFirst) {
  const std::vector<Candidate> candidates{{"x", one_qubit("x q[0];\n"), {}},
                                          {"x3", one_qubit("x q[0];\nx q[0];\nx q[0];\n"), {}},
                                          {"x-noted", one_qubit("// x\nx q[0];\n"), {}}};
  const auto answer = next({}, candidates, {}, "equivalent");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // x and x-noted are built alike (distance 0); x3 stands apart from both.
  EXPECT_EQ(answer->dump(), R"({"a":"x","b":"x3","how":"tableau","p_a":0.5})");
}

TEST(TasteNext, OnlyTheTwelveLeastCertainPairsAreChecked) {
  // Every pair but x and x-noted holds different circuits. The pairs of
  // programs built differently (distance 1) come first, then those built
  // alike (distance 0) in the caller's order, x and x-noted first among
  // them. With `last` built like q and q2 eleven pairs come before it; with
  // `last` built like nothing, and no pair skipped but h3 and last (equal
  // features), twelve do.
  const std::string q = one_qubit("rz(0.1) q[0];\nrz(0.1) q[0];\n");
  const std::string q2 = one_qubit("rz(0.2) q[0];\nrz(0.5) q[0];\n// turned\n");
  const auto six = [&](std::string last) {
    return std::vector<Candidate>{{"x", one_qubit("x q[0];\n"), {}},
                                  {"x-noted", one_qubit("x q[0];\n// the same\n"), {}},
                                  {"h3", one_qubit("h q[0];\nh q[0];\nh q[0];\n"), {}},
                                  {"q", q, {}},
                                  {"q2", q2, {}},
                                  {"last", one_qubit(last), {}}};
  };
  const struct {
    const char* name;
    std::vector<Candidate> candidates;
    std::string answer;
  } cases[] = {
      {"twelfth", six("rz(0.3) q[0];\nrz(0.3) q[0];\n// a\n// b\n"),
       R"({"a":"x","b":"x-noted","how":"tableau","p_a":0.5})"},
      {"thirteenth", six("y q[0];\ny q[0];\ny q[0];\n"),
       R"({"a":null,"why":"the engine proves none of the least certain pairs equal"})"},
  };
  for (const auto& c : cases) {
    const auto answer = next({}, c.candidates, {}, "equivalent");
    ASSERT_TRUE(answer.ok()) << c.name;
    EXPECT_EQ(answer->dump(), c.answer) << c.name;
  }
}

TEST(TasteNext, TheModelsDoubtOrdersThePairs) {
  // Taught to prefer fewer gates, the model is surest about x against x3
  // and least sure about x against the commented x.
  const std::string x = one_qubit("x q[0];\n");
  const std::string x3 = one_qubit("x q[0];\nx q[0];\nx q[0];\n");
  const std::vector<Choice> choices{choice_of(x, x3, std::nullopt)};
  const auto answer = next(choices, {{"x3", x3, {}}, {"x", x, {}}, {"x-noted", "// x\n" + x, {}}}, {}, "equivalent");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ((*answer)["a"], "x");
  EXPECT_EQ((*answer)["b"], "x-noted");
  EXPECT_EQ((*answer)["p_a"], 0.5);
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
