#include "engine/course/texts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

Json parsed(std::string_view text) { return json::read(text).value(); }

TEST(Num, WritesFourDecimalsOrTwoDecimalScientific) {
  const std::vector<std::pair<double, std::string>> table = {
      {0.0, "0"},         {-0.0, "0"},       {0.001, "0.001"},      {0.00099, "9.90e-4"},
      {1e-9, "1.00e-9"},  {2.0, "2"},        {0.02, "0.02"},        {123456.78901, "123456.789"},
      {0.5, "0.5"},       {0.125, "0.125"},  {1.0 / 3.0, "0.3333"}, {100.0, "100"},
      {-2.5e-7, "-2.50e-7"}, {5e-4, "5.00e-4"}, {-0.25, "-0.25"},
  };
  for (const auto& [x, text] : table) EXPECT_EQ(num(x), text) << x;
}

TEST(ConstraintTexts, TellEachConstraintInOrder) {
  struct Case {
    const char* constraints;
    const char* locale;
    std::vector<std::string> texts;
  };
  const std::vector<Case> table = {
      {R"({"counts":{"cx":{"min":2,"max":2},"ry":{"min":1},"h":{"min":6,"max":6},"x":{"max":1},"z":{"min":1,"max":3},"y":{}}})",
       "en",
       {"exactly 2 cx", "at least 1 ry", "exactly 6 h", "at most 1 x", "between 1 and 3 z", ""}},
      {R"({"qubits":{"max":5},"t_count":{"max":0},"allow":["h","cx"]})", "en",
       {"only these gates: h, cx", "at most 0 T and T† gates", "at most 5 qubits"}},
      {R"({"t_count":3,"two_qubit":{"max":-1},"allow":"h"})", "en",
       {"only these gates: ", "at most ? T and T† gates", "at most ? two-qubit gates"}},
      {R"({"no_smells":["cancels","merges","does_nothing"]})", "zh-CN",
       {"评析中不出现以下类型的问题模式：相互抵消的门、可以合并的旋转、什么也不做的门"}},
      {R"({"no_smells":["cancels","idle"]})", "en", {"no smell of these kinds from the critique: gates that cancel, qubits nothing uses"}},
      {R"({"allow":["h","z"],"counts":{"cx":{"min":1,"max":2}}})", "zh-CN", {"只能使用这些门：h, z", "1 到 2 个 cx"}},
      {R"({"estimate":{"toffolis":{"max":1}},"inject":"err"})", "en",
       {"a resource estimate counting at most 1 Toffoli gates",
        "the error err flips qubit err with one x, and the program uses err nowhere else"}},
      {"null", "en", {}},
  };
  for (const Case& c : table) {
    std::vector<std::string> texts;
    for (const ConstraintText& item : constraint_texts(parsed(c.constraints), c.locale)) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts) << c.constraints;
  }
  const auto items = constraint_texts(parsed(R"({"inject":"err","counts":{"cx":{"max":1}},"estimate":{"t_gates":{"max":2}}})"), "en");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].rule + "/" + items[0].subject, "count/cx");
  EXPECT_EQ(items[1].rule + "/" + items[1].subject, "estimate/t_gates");
  EXPECT_EQ(items[2].rule + "/" + items[2].subject, "inject/err");
}

TEST(PublicIntent, TellsWhatIsAskedWithoutTheReference) {
  const Json bell = parsed(R"({"distribution":{"00":0.5,"11":0.5}})");
  const Json view = public_intent(bell, "en");
  EXPECT_EQ(view["text"], "the exact distribution of the measured bits: 00 with probability 0.5, 11 with probability 0.5");
  EXPECT_EQ(view["tolerance"], 1e-9);
  EXPECT_EQ(json::dump(view).find("\"kind\":\"distribution\",\"distribution\":"), 1u);
  Json tolerant = bell;
  tolerant["tolerance"] = 0.02;
  EXPECT_TRUE(public_intent(tolerant, "en")["text"].get<std::string>().ends_with(", within a total variation distance of 0.02"));
  EXPECT_EQ(public_intent(tolerant, "zh-CN")["text"],
            "测量比特的精确分布：00 的概率为 0.5，11 的概率为 0.5，总变差距离不超过 0.02");

  const Json equivalent = public_intent(parsed(R"({"equivalent":"OPENQASM 3.0; qubit[3] q; secret;"})"), "en");
  EXPECT_EQ(json::dump(equivalent),
            R"x({"kind":"equivalent","text":"the same circuit as the exercise's own, up to a global phase (not shown)"})x");
  EXPECT_EQ(public_intent(parsed("7"), "en")["kind"], "prepares");

  const Json sampled = parsed(R"({"sampled":{"0":0.25,"1":0.75},"test":"chi_squared","alpha":0.01,"shots":1000})");
  EXPECT_EQ(public_intent(sampled, "en")["text"],
            "samples consistent with 0 with probability 0.25, 1 with probability 0.75 by the chi-squared at significance "
            "0.01, from 1000 shots");
  EXPECT_EQ(public_intent(sampled, "zh-CN")["text"],
            "用 chi-squared 在显著性水平 0.01 下检验 1000 次采样，结果与 0 的概率为 0.25，1 的概率为 0.75 相符");

  EXPECT_TRUE(public_intents(nullptr, "en").is_null());
  EXPECT_EQ(public_intents(bell, "en").size(), 1u);
  const Json two = public_intents(Json::array({parsed(R"({"equivalent":"qubit q;"})"), bell}), "en");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]["kind"], "equivalent");
  EXPECT_EQ(two[1]["kind"], "distribution");
}

TEST(Find, NamesTheLessonExactly) {
  const auto bell = find("bell");
  ASSERT_TRUE(bell.ok()) << bell.error().message;
  EXPECT_EQ(bell.value().index, 5u);
  EXPECT_EQ(bell.value().lesson().id, "bell");
  for (const char* id : {"Bell", " bell ", " bell", ""}) {
    const auto missing = find(id);
    ASSERT_FALSE(missing.ok()) << id;
    EXPECT_EQ(missing.error().message, std::string(id) + ": no such lesson; the `course` command lists them");
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
