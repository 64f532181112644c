#include "engine/mitigate/mitigate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;

const std::string kOptionList =
    "the options are method, shots, seed, factors, extrapolation, samples, training, keep, learn_shots";

std::string refusal(const char* mitigate, std::uint64_t seed = 1) {
  const auto read = Options::read(Json::parse(mitigate), seed);
  return read.ok() ? std::string("read") : read.error().message;
}

TEST(MitigateOptions, DefaultsFollowTheMethodAndTheJobsSeed) {
  const auto readout = Options::read(Json("readout"), 77);
  ASSERT_TRUE(readout.ok()) << readout.error().message;
  EXPECT_EQ(readout->method, Method::Readout);
  EXPECT_EQ(readout->shots, 10000u);
  EXPECT_EQ(readout->seed, 77u);
  EXPECT_EQ(readout->factors, (std::vector<double>{1, 1.5, 2}));
  EXPECT_EQ(readout->extrapolation, Extrapolation::Richardson);
  EXPECT_EQ(readout->samples, 200u);
  EXPECT_EQ(readout->training, 16u);
  EXPECT_EQ(readout->keep, 2u);
  EXPECT_EQ(readout->learn_shots, 60000u);

  for (const char* pec : {R"({"method": "pec"})", R"({"method": "pec", "shots": null})"}) {
    const auto read = Options::read(Json::parse(pec), 1);
    ASSERT_TRUE(read.ok()) << pec;
    EXPECT_EQ(read->shots, 2000u) << pec;
  }
  const auto zne = Options::read(Json::parse(R"({"method": "zne", "seed": null})"), 5);
  ASSERT_TRUE(zne.ok());
  EXPECT_EQ(zne->factors, (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(zne->seed, 5u);
  const auto pea = Options::read(Json("pea"), 1);
  ASSERT_TRUE(pea.ok());
  EXPECT_EQ(pea->extrapolation, Extrapolation::Exponential);
  EXPECT_EQ(pea->factors, (std::vector<double>{1, 1.5, 2}));
}

TEST(MitigateOptions, GivenValuesAreKeptAsGiven) {
  const auto read = Options::read(
      Json::parse(R"({"method": "zne", "shots": 1000, "seed": 9007199254740991, "factors": [3, 1],
                      "extrapolation": "linear", "samples": 5000, "training": 3, "keep": 0, "learn_shots": 100})"),
      1);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->shots, 1000u);
  EXPECT_EQ(read->seed, 9007199254740991u);
  EXPECT_EQ(read->factors, (std::vector<double>{3, 1}));
  EXPECT_EQ(read->extrapolation, Extrapolation::Linear);
  EXPECT_EQ(read->samples, 5000u);
  EXPECT_EQ(read->training, 3u);
  EXPECT_EQ(read->keep, 0u);
  EXPECT_EQ(read->learn_shots, 100u);
  // An extrapolation that is not a string leaves the method's own.
  const auto numbered = Options::read(Json::parse(R"({"method": "zne", "extrapolation": 3})"), 1);
  ASSERT_TRUE(numbered.ok());
  EXPECT_EQ(numbered->extrapolation, Extrapolation::Richardson);
  // Methods that do not extrapolate take any list of numbers.
  const auto cdr = Options::read(Json::parse(R"({"method": "cdr", "factors": []})"), 1);
  ASSERT_TRUE(cdr.ok());
  EXPECT_TRUE(cdr->factors.empty());
}

TEST(MitigateOptions, RefusalsNameTheFirstFault) {
  const std::string kForm = "mitigate: \"mitigate\" is a method's name or {\"method\", \xE2\x80\xA6}";
  const std::string kGiveMethod = "mitigate: give \"method\": one of zne, pea, pec, cdr, vd, readout";
  const std::string kZne = "mitigate: zne folds the whole program, so its factors are odd whole numbers from 1 to 41";
  const std::string kPea = "mitigate: pea amplifies the learned noise, so its factors are from 1 to 10";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"5", kForm},
      {"[]", kForm},
      {"true", kForm},
      {R"({"method": "zne", "Shots": 5})", "mitigate: Shots: no such option; " + kOptionList},
      // Names outside the nine are looked for before "method".
      {R"({"shots": 5, "extra": 1})", "mitigate: extra: no such option; " + kOptionList},
      {R"({"shots": 5})", kGiveMethod},
      {R"({"method": 3})", kGiveMethod},
      {R"("ZNE")", "mitigate: ZNE: no such method; the methods are zne, pea, pec, cdr, vd, readout"},
      {R"({"method": "zne", "shots": 100.5})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
      {R"({"method": "zne", "shots": -1e3})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
      {R"({"method": "zne", "shots": 0})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
      {R"({"method": "zne", "shots": "10"})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
      {R"({"method": "zne", "shots": 1000001})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
      {R"({"method": "zne", "seed": -1})", "mitigate: \"seed\" is a whole number from 0 to 9007199254740991"},
      {R"({"method": "zne", "seed": 9007199254740992})",
       "mitigate: \"seed\" is a whole number from 0 to 9007199254740991"},
      {R"({"method": "zne", "seed": 18446744073709551616})",
       "mitigate: \"seed\" is a whole number from 0 to 9007199254740991"},
      // Held to its range whatever the method.
      {R"({"method": "zne", "samples": 1})", "mitigate: \"samples\" is a whole number from 2 to 5000"},
      {R"({"method": "vd", "training": 201})", "mitigate: \"training\" is a whole number from 3 to 200"},
      {R"({"method": "vd", "keep": 65})", "mitigate: \"keep\" is a whole number from 0 to 64"},
      {R"({"method": "vd", "learn_shots": 99})", "mitigate: \"learn_shots\" is a whole number from 100 to 1000000"},
      {R"({"method": "vd", "factors": 1})", "mitigate: \"factors\" is a list of numbers"},
      {R"({"method": "vd", "factors": [1, "3"]})", "mitigate: \"factors\" is a list of numbers"},
      {R"({"method": "zne", "factors": [1, 3, 3]})", "mitigate: \"factors\" are distinct"},
      {R"({"method": "zne", "factors": [1, 2, 3]})", kZne},
      {R"({"method": "zne", "factors": [1, 43]})", kZne},
      {R"({"method": "zne", "factors": [1, 3.5]})", kZne},
      {R"({"method": "pea", "factors": [1]})", "mitigate: \"factors\" holds 2 to 8 noise scales"},
      {R"({"method": "zne", "factors": [1, 3, 5, 7, 9, 11, 13, 15, 17]})",
       "mitigate: \"factors\" holds 2 to 8 noise scales"},
      {R"({"method": "pea", "factors": [1, 10.5]})", kPea},
      {R"({"method": "pea", "factors": [0.5, 2]})", kPea},
      {R"({"method": "zne", "extrapolation": "Linear"})",
       "mitigate: extrapolation Linear: richardson, linear or exponential"},
      {R"({"method": "zne", "shots": 1000})", "read"},
      // A whole number however written, as the receipt's canonical text has it.
      {R"({"method": "zne", "shots": 1e3, "seed": 7.0})", "read"},
      {R"({"method": "pea", "factors": [1, 10]})", "read"},
      {R"({"method": "vd", "factors": [1, 1]})", "read"},
  };
  for (const auto& [mitigate, expected] : cases) EXPECT_EQ(refusal(mitigate), expected) << mitigate;
}

TEST(MitigateOptions, ReadingTwiceGivesTheSameOptions) {
  const Json value = Json::parse(R"({"method": "pea", "factors": [2, 1], "learn_shots": 500})");
  const auto first = Options::read(value, 9);
  const auto second = Options::read(value, 9);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, *second);
}

// ---- admission ----

qasm::Program gates_on(std::uint32_t n, std::size_t gates) {
  qasm::Program program;
  program.qubit_count = n;
  program.bit_count = n;
  program.ops.assign(gates, qasm::Op{qasm::Kind::H, {0}, {}});
  return program;
}

Options options_of(const char* mitigate) {
  auto read = Options::read(Json::parse(mitigate), 1);
  if (!read.ok()) ADD_FAILURE() << read.error().message;
  return read.ok() ? *read : Options{};
}

std::string admission(const char* mitigate, const qasm::Program& program,
                      const std::optional<catalog::BuiltinNoise>& noise, std::size_t observables, std::uint64_t shots) {
  const Status admitted = admits(options_of(mitigate), program, noise, observables, shots);
  return admitted.ok() ? std::string("admitted") : admitted.error().message;
}

TEST(MitigateAdmission, ChecksComeInOrderAndTheWorkBoundIsStrict) {
  const catalog::BuiltinNoise noise{};
  qasm::Program measuring = gates_on(2, 1);
  measuring.steps = std::vector<qasm::Instr>{};
  struct Case {
    const char* mitigate;
    qasm::Program program;
    std::optional<catalog::BuiltinNoise> noise;
    std::size_t observables;
    std::uint64_t shots;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"("zne")", gates_on(9, 1), std::nullopt, 1, 0, "mitigate: mitigation is of noise: give the job's \"noise\""},
      {R"("zne")", measuring, noise, 1, 0,
       "mitigate: the program measures in the middle, resets after a gate or acts on what it measured; mitigation "
       "takes programs whose measurements all come at the end"},
      {R"("zne")", gates_on(9, 1), noise, 1, 0,
       "mitigate: 9 qubits; mitigation runs each circuit's exact density matrix, up to 8 qubits"},
      {R"("readout")", gates_on(2, 1), noise, 3, 0, "mitigate: readout mitigation corrects counts: give \"shots\""},
      {R"("readout")", gates_on(2, 1), noise, 0, 100, "admitted"},
      {R"("cdr")", gates_on(2, 1), noise, 0, 100, "mitigate: cdr mitigates expectation values: give \"observables\""},
      {R"("zne")", gates_on(8, 51000), noise, 1, 0,
       "mitigate: about 3.0e10 units of work (9 circuits of 51000 gates on 8 qubits), more than the 3e10 mitigation "
       "takes"},
      {R"("zne")", gates_on(8, 50000), noise, 1, 0, "admitted"},
      // pec runs samples + 1 circuits; cdr 4 × (training + 1).
      {R"({"method": "pec", "samples": 5000})", gates_on(8, 92), noise, 1, 0,
       "mitigate: about 3.0e10 units of work (5001 circuits of 92 gates on 8 qubits), more than the 3e10 mitigation "
       "takes"},
      {R"({"method": "cdr", "training": 200})", gates_on(8, 600), noise, 1, 0,
       "mitigate: about 3.2e10 units of work (804 circuits of 600 gates on 8 qubits), more than the 3e10 mitigation "
       "takes"},
      // A program without gates still counts one.
      {R"({"method": "pea", "factors": [1, 2]})", gates_on(8, 0), noise, 1, 0, "admitted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(admission(c.mitigate, c.program, c.noise, c.observables, c.shots), c.expected) << c.mitigate;
  }
}

// Every estimated value draws its shots one by one, so the shots are priced
// with the values before anything runs: 5,000 pec samples of 10^6 shots are
// refused at admission.
TEST(MitigateAdmission, TheShotsDrawnArePricedToo) {
  const catalog::BuiltinNoise noise{};
  const struct {
    const char* mitigate;
    std::size_t observables;
    std::string expected;
  } cases[] = {
      {R"({"method": "pec", "samples": 5000, "shots": 1000000})", 1,
       "mitigate: about 1.0e10 shots drawn (10000 values of 1000000 shots), more than the 1e9 mitigation takes; "
       "give fewer shots"},
      // pec draws twice its samples' values: each sample's, and the raw value's with all their shots.
      {R"({"method": "pec", "samples": 500, "shots": 1000000})", 1, "admitted"},
      {R"({"method": "pec", "samples": 501, "shots": 1000000})", 1,
       "mitigate: about 1.0e9 shots drawn (1002 values of 1000000 shots), more than the 1e9 mitigation takes; "
       "give fewer shots"},
      {R"({"method": "zne", "shots": 1000000})", 333, "admitted"},
      {R"({"method": "zne", "shots": 1000000})", 334,
       "mitigate: about 1.0e9 shots drawn (1002 values of 1000000 shots), more than the 1e9 mitigation takes; "
       "give fewer shots"},
      {R"({"method": "vd", "shots": 1000000})", 334,
       "mitigate: about 1.0e9 shots drawn (1002 values of 1000000 shots), more than the 1e9 mitigation takes; "
       "give fewer shots"},
      {R"({"method": "cdr", "training": 200, "shots": 1000000})", 5,
       "mitigate: about 1.0e9 shots drawn (1005 values of 1000000 shots), more than the 1e9 mitigation takes; "
       "give fewer shots"},
      // Readout corrects the counts given and draws none.
      {R"({"method": "readout", "shots": 1000000})", 5000, "admitted"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(admission(c.mitigate, gates_on(2, 4), noise, c.observables, 100), c.expected) << c.mitigate;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
