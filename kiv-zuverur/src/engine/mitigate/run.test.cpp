/*
 * Checks what the shared frame writes around the methods: the echo of the options, as exact text,
 * and the order of the record's members. Options come from JSON through the same reader in both
 * tests, so defaults and parsing take part in what is compared. The values the methods estimate
 * are not checked here.
 */
#include "engine/mitigate/run.hpp"

#include <gtest/gtest.h>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;

Options read(const char* mitigate) {
  // The 3 is the seed that shows up in the expected echoes.
  auto options = Options::read(Json::parse(mitigate), 3);
  // ASSERT_TRUE returns without a value and cannot be used in a function that returns Options, so
  // the failure is recorded and default options let the test go on.
  if (!options.ok()) ADD_FAILURE() << options.error().message;
  return options.ok() ? *options : Options{};
}

TEST(MitigateRun, TheEchoHoldsWhatTheMethodReads) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"("readout")", R"({"method":"readout","shots":10000,"seed":3})"},
      {R"("vd")", R"({"method":"vd","shots":10000,"seed":3})"},
      {R"({"method":"pec","samples":20})",
       R"({"method":"pec","shots":2000,"seed":3,"samples":20,"learn_shots":60000})"},
      {R"({"method":"zne","factors":[3,1]})",
       R"({"method":"zne","shots":10000,"seed":3,"factors":[3.0,1.0],"extrapolation":"richardson"})"},
      {R"("pea")",
       R"({"method":"pea","shots":10000,"seed":3,"factors":[1.0,1.5,2.0],"extrapolation":"exponential",)"
       R"("learn_shots":60000})"},
      {R"({"method":"cdr","keep":0})", R"({"method":"cdr","shots":10000,"seed":3,"training":16,"keep":0})"},
  };
  // The factors [3,1] must keep their given order and come back as 3.0 and 1.0.
  for (const auto& [mitigate, echo] : cases) EXPECT_EQ(options_echo(read(mitigate)).dump(), echo) << mitigate;
}

TEST(MitigateRun, EveryMethodWritesTheFrameInOrder) {
  qasm::Program program;
  program.qubit_count = 1;
  program.bit_count = 1;
  program.pairs = {{0, 0}};
  program.ops = {qasm::Op{qasm::Kind::H, {0}, {}}, qasm::Op{qasm::Kind::T, {0}, {}}, qasm::Op{qasm::Kind::H, {0}, {}}};
  const std::vector<catalog::Observable> observables = {{"Z0", 1.0, {{0, 'Z'}}}};
  const catalog::BuiltinNoise noise{0.01, 0, 0, 0, 0.01};
  const Json counts = Json::parse(R"({"0": 800, "1": 200})");
  const std::vector<std::string> expectation = {"method", "options", "assumptions", "noise", "note", "observables",
                                                "details", "cost"};
  const std::vector<std::string> corrected = {"method", "options", "assumptions", "distribution", "details", "cost"};
  for (const char* method : {"zne", "pea", "pec", "cdr", "vd", "readout"}) {
    const std::string name(method);
    // Each method is given both members, though only pec echoes samples and only pea and pec echo
    // learn_shots; the others must accept them.
    const Options options = read(("{\"method\": \"" + name + "\", \"samples\": 2, \"learn_shots\": 100}").c_str());
    const auto ran = run(program, noise, observables, options, &counts);
    ASSERT_TRUE(ran.ok()) << method << ": " << ran.error().message;
    std::vector<std::string> keys;
    for (auto it = ran->begin(); it != ran->end(); ++it) keys.push_back(it.key());
    // Iterating an ordered_json follows insertion order, so this compares the sequence and not
    // just the set of names.
    EXPECT_EQ(keys, name == "readout" ? corrected : expectation) << method;
    EXPECT_EQ(ran->at("method"), name);
    EXPECT_EQ(ran->at("assumptions").size(), 2u);
    if (name != "readout") {
      EXPECT_EQ(ran->at("observables").size(), 1u) << method;
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
