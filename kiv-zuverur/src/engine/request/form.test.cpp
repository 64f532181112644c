/*
 * Pins down how a job request's JSON becomes the form the engine runs, and which exact message and
 * J code refuse it when it does not read. The early tests read parts on their own (method texts,
 * options, qubit limits, noise); the later ones send whole requests through read_form and compare
 * the form, the notes in passed_over or the refusal. The helpers job, refusal_of and form_of carry
 * most of that second group, with "read" as the word for a request that was accepted. Many
 * expectations rest on the order of the checks, so moving one check ahead of another can change
 * which message a request with two faults gets. The end covers parameter binding, observables, the
 * JSON of a plan, and mitigation's conditions.
 */
#include "engine/request/form.hpp"

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"

#include <gtest/gtest.h>

#include "json.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/request/job_request.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"
#include "engine/request/form.hpp"

namespace kiv_zuverur::engine::catalog {
namespace {

// The two lists below make up the twelve: three methods with no options text and nine with one. A
// name outside them gives an empty object and no error, and the match is by exact case, so "Exact"
// finds nothing. "auto" and "pulse" count as outside too.
TEST(MethodText, TextsOfTheTwelveMethods) {
  for (const char* other : {"pulse", "auto", "", "Exact"}) EXPECT_EQ(method_text(other), Json::object()) << other;
  for (const char* three : {"cutrank", "cutrank_single", "density_matrix"}) {
    EXPECT_EQ(method_text(three).size(), 3u) << three;
    EXPECT_FALSE(method_text(three).contains("options")) << three;
  }
  for (const char* four : {"exact", "statevector", "statevector_single", "stabilizer", "pauli", "mps",
                           "stabilizer_rank", "tensor_network", "trajectories"}) {
    const Json t = method_text(four);
    ASSERT_EQ(t.size(), 4u) << four;
    std::vector<std::string> keys;
    for (auto it = t.begin(); it != t.end(); ++it) keys.push_back(it.key());
    // The order of the keys is checked as well as their presence, and it is not alphabetical. A
    // JSON type that sorts its members would fail here even with the right text.
    EXPECT_EQ(keys, (std::vector<std::string>{"accuracy", "circuits", "answers", "options"})) << four;
  }
  const Json exact = method_text("exact");
  EXPECT_EQ(exact["circuits"], "every angle a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32)");
  EXPECT_EQ(exact["answers"], Json::array({"counts", "expectations", "amplitudes", "state_hash"}));
  const Json pauli = method_text("pauli")["options"];
  std::vector<std::string> options;
  for (auto it = pauli.begin(); it != pauli.end(); ++it) options.push_back(it.key());
  // Adding, renaming or reordering an option of pauli must be matched here, since the list is
  // compared in the order the text gives it.
  EXPECT_EQ(options, (std::vector<std::string>{"threshold", "max_weight", "ladder", "max_terms"}));
  EXPECT_EQ(method_text("stabilizer")["options"]["trajectories"],
            "with noise: the shots expectation values are estimated from (default: the shots, at least 10000)");
}

// ---- the methods' options ----

// The options read from a JSON text, for the tables below.
Options options_read(const char* options) { return Options(Json::parse(options)); }

// Names match by exact spelling, so "Fusion", "max-bond" and "fusion " with a trailing space leave
// the defaults alone. A null member counts as absent, and an object inside a list is not looked
// into. None of this is an error at this level; read_form is what notes or refuses such members.
TEST(MethodOptions, AnythingButAnObjectAndNamesNoMethodReadsReadAsNone) {
  for (const char* none : {"null", "{}", "[]", "[{\"fusion\":2}]", "7", "\"fusion\"", "true",
                           R"({"Fusion":2,"max-bond":3,"controls":"whole","fusion ":1})",
                           R"({"fusion":null,"threshold":null,"max_bond":null,"terms":null,"epsilon":null})"}) {
    EXPECT_EQ(options_read(none), Options()) << none;
  }
  // These numbers are the fallbacks that the tables below expect for values that do not read, so a
  // changed default has to be changed in those rows too.
  const Options defaults;
  EXPECT_EQ(defaults.statevector.fusion, 3u);
  EXPECT_EQ(defaults.pauli.threshold, 1e-5);
  // An empty optional means that no value was given, which differs from 0: a max_weight of 0 is
  // read and kept as 0 further down.
  EXPECT_FALSE(defaults.pauli.max_weight || defaults.pauli.max_terms);
  EXPECT_TRUE(defaults.pauli.ladder);
  EXPECT_EQ(defaults.mps.max_bond, 64u);
  EXPECT_EQ(defaults.mps.cutoff, 1e-12);
  EXPECT_FALSE(defaults.stabilizer_rank.terms || defaults.stabilizer_rank.epsilon);
  EXPECT_EQ(defaults.stabilizer_rank.confidence, 0.95);
  EXPECT_FALSE(defaults.stabilizer_rank.sampled_asked);
  EXPECT_EQ(defaults.tensor_network.path_restarts, 8u);
  EXPECT_FALSE(defaults.memory_gb || defaults.trajectories);
}

// A whole number is held to 1 to 5, while anything that is not a whole number of 0 or more falls
// back to 3. So 0 gives 1 and 6 gives 5, but -1 gives 3, not 1. 2.0 is whole and gives 2; 2.5,
// "3", true and [2] give 3.
TEST(MethodOptions, StatevectorFusion) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {R"({"fusion":0})", 1},   {R"({"fusion":1})", 1},    {R"({"fusion":2})", 2},
      {R"({"fusion":5})", 5},   {R"({"fusion":6})", 5},    {R"({"fusion":18446744073709551615})", 5},
      {R"({"fusion":-1})", 3},  {R"({"fusion":2.5})", 3},  {R"({"fusion":2.0})", 2},
      {R"({"fusion":"3"})", 3}, {R"({"fusion":true})", 3}, {R"({"fusion":[2]})", 3},
  };
  for (const auto& [options, width] : cases) {
    // Starting from the defaults and changing one field lets the comparison cover the whole
    // Options, so a fusion value that leaked into another method's options would show.
    Options expected;
    expected.statevector.fusion = width;
    EXPECT_EQ(options_read(options), expected) << options;
  }
}

TEST(MethodOptions, Pauli) {
  const auto pauli = [](double threshold, std::optional<std::uint64_t> max_weight,
                        std::optional<std::uint64_t> max_terms, bool ladder) {
    // The values are given in the order of PauliOptions' members, with both optional counts
    // between the threshold and the ladder. Reordering that struct would silently swap max_weight
    // and max_terms here, as they have the same type.
    return PauliOptions{threshold, max_weight, max_terms, ladder};
  };
  const std::pair<const char*, PauliOptions> cases[] = {
      {R"({"threshold":0.002,"max_weight":4})", pauli(0.002, 4, std::nullopt, true)},
      {R"({"threshold":0})", pauli(0.0, std::nullopt, std::nullopt, true)},
      {R"({"threshold":1})", pauli(1.0, std::nullopt, std::nullopt, true)},
      {R"({"threshold":-1})", pauli(0.0, std::nullopt, std::nullopt, true)},
      {R"({"threshold":2.5})", pauli(1.0, std::nullopt, std::nullopt, true)},
      {R"({"threshold":"0.1"})", pauli(1e-5, std::nullopt, std::nullopt, true)},
      {R"({"max_weight":0})", pauli(1e-5, 0, std::nullopt, true)},
      // Past 32 bits it is the number written, never its low bits.
      {R"({"max_weight":4294967297})", pauli(1e-5, 4294967297, std::nullopt, true)},
      {R"({"max_weight":4e0})", pauli(1e-5, 4, std::nullopt, true)},
      {R"({"max_weight":-1})", pauli(1e-5, std::nullopt, std::nullopt, true)},
      {R"({"max_weight":3.5})", pauli(1e-5, std::nullopt, std::nullopt, true)},
      // No terms at all holds one, as the run does (and the form notes).
      {R"({"max_terms":0})", pauli(1e-5, std::nullopt, 1, true)},
      {R"({"max_terms":16})", pauli(1e-5, std::nullopt, 16, true)},
      {R"({"max_terms":"16"})", pauli(1e-5, std::nullopt, std::nullopt, true)},
      {R"({"ladder":false})", pauli(1e-5, std::nullopt, std::nullopt, false)},
      {R"({"ladder":true})", pauli(1e-5, std::nullopt, std::nullopt, true)},
      {R"({"ladder":0})", pauli(1e-5, std::nullopt, std::nullopt, true)},
      {R"({"ladder":"false"})", pauli(1e-5, std::nullopt, std::nullopt, true)},
  };
  for (const auto& [options, expected] : cases) EXPECT_EQ(options_read(options).pauli, expected) << options;
  // 4294967297 is 2^32 + 1, so a reading cut to 32 bits would give 1 and turn a limit that barely
  // matters into a very tight one.
  EXPECT_EQ(options_read(R"({"max_weight":4294967297})").pauli.max_weight, std::optional<std::uint64_t>(4294967297));
}

// max_bond is held to 1 to 256 and cutoff to 0 to 0.01, each falling back on its own when it does
// not read. So 257 gives 256, while "10" and -3 give the default 64. A cutoff of 1 gives 0.01 and
// -1 gives 0, but the text "1e-3" gives 1e-12. The last row shows both read from one object.
TEST(MethodOptions, Mps) {
  const std::pair<const char*, MpsOptions> cases[] = {
      {R"({"max_bond":0})", MpsOptions{1, 1e-12}},        {R"({"max_bond":1})", MpsOptions{1, 1e-12}},
      {R"({"max_bond":10})", MpsOptions{10, 1e-12}},      {R"({"max_bond":256})", MpsOptions{256, 1e-12}},
      {R"({"max_bond":257})", MpsOptions{256, 1e-12}},    {R"({"max_bond":1000})", MpsOptions{256, 1e-12}},
      {R"({"max_bond":"10"})", MpsOptions{64, 1e-12}},    {R"({"max_bond":-3})", MpsOptions{64, 1e-12}},
      {R"({"max_bond":10.5})", MpsOptions{64, 1e-12}},    {R"({"cutoff":0})", MpsOptions{64, 0.0}},
      {R"({"cutoff":0.001})", MpsOptions{64, 0.001}},     {R"({"cutoff":1})", MpsOptions{64, 0.01}},
      {R"({"cutoff":-1})", MpsOptions{64, 0.0}},          {R"({"cutoff":"1e-3"})", MpsOptions{64, 1e-12}},
      {R"({"max_bond":8,"cutoff":1e-9})", MpsOptions{8, 1e-9}},
  };
  for (const auto& [options, expected] : cases) EXPECT_EQ(options_read(options).mps, expected) << options;
}

// The last flag records that terms or epsilon was asked for, apart from whether the value could be
// read. {"terms":"7"} therefore leaves terms empty yet sets the flag, while null leaves both
// untouched. Confidence alone does not set it. A terms of 0 is kept as 0, unlike pauli's
// max_terms, which becomes 1.
TEST(MethodOptions, StabilizerRank) {
  const auto rank = [](std::optional<std::uint64_t> terms, std::optional<double> epsilon, double confidence,
                       bool sampled) { return StabilizerRankOptions{terms, epsilon, confidence, sampled}; };
  const std::pair<const char*, StabilizerRankOptions> cases[] = {
      {R"({"terms":7,"confidence":0.5})", rank(7, std::nullopt, 0.5, true)},
      {R"({"terms":0})", rank(0, std::nullopt, 0.95, true)},
      {R"({"terms":2.5})", rank(std::nullopt, std::nullopt, 0.95, true)},
      {R"({"terms":"7"})", rank(std::nullopt, std::nullopt, 0.95, true)},
      {R"({"terms":null})", rank(std::nullopt, std::nullopt, 0.95, false)},
      {R"({"epsilon":0.1})", rank(std::nullopt, 0.1, 0.95, true)},
      {R"({"epsilon":0})", rank(std::nullopt, 0.0, 0.95, true)},
      {R"({"epsilon":"0.1"})", rank(std::nullopt, std::nullopt, 0.95, true)},
      {R"({"epsilon":null})", rank(std::nullopt, std::nullopt, 0.95, false)},
      {R"({"terms":5,"epsilon":0.1})", rank(5, 0.1, 0.95, true)},
      {R"({"confidence":1})", rank(std::nullopt, std::nullopt, 1.0, false)},
      {R"({"confidence":"0.5"})", rank(std::nullopt, std::nullopt, 0.95, false)},
  };
  for (const auto& [options, expected] : cases) EXPECT_EQ(options_read(options).stabilizer_rank, expected) << options;
}

TEST(MethodOptions, TensorNetworkAndTheSharedOnes) {
  // Restarts follow the same rule as fusion with a range of 1 to 64: 0 gives 1, 65 gives 64, and
  // values that are not whole numbers of 0 or more give the default 8.
  const std::pair<const char*, std::uint64_t> restarts[] = {
      {R"({"path_restarts":0})", 1},    {R"({"path_restarts":2})", 2},  {R"({"path_restarts":64})", 64},
      {R"({"path_restarts":65})", 64},  {R"({"path_restarts":-1})", 8}, {R"({"path_restarts":2.5})", 8},
      {R"({"path_restarts":"3"})", 8},
  };
  for (const auto& [options, count] : restarts) {
    EXPECT_EQ(options_read(options).tensor_network.path_restarts, count) << options;
  }
  using Whole = std::optional<std::uint64_t>;
  // memory_gb and trajectories share one rule, a whole number or nothing, with no range applied at
  // this stage. 0 stays 0 here, and it is read_form that refuses a memory_gb of 0. 1099511627776
  // is 2^40, which checks that the value is held in more than 32 bits.
  const std::pair<const char*, Whole> whole[] = {
      {"0", 0}, {"1", 1}, {"1099511627776", 1099511627776}, {"-1", std::nullopt}, {"2.5", std::nullopt},
      {"\"4\"", std::nullopt}, {"null", std::nullopt},
  };
  for (const auto& [value, expected] : whole) {
    // The value is spliced in as JSON text, so "\"4\"" arrives as a string and not as the number
    // 4, and must read as nothing.
    EXPECT_EQ(options_read(("{\"memory_gb\":" + std::string(value) + "}").c_str()).memory_gb, expected) << value;
    EXPECT_EQ(options_read(("{\"trajectories\":" + std::string(value) + "}").c_str()).trajectories, expected) << value;
  }
  // One object serves every method: each reads its own names from it.
  const Options all = options_read(R"({"fusion":2,"max_bond":8,"path_restarts":2,"memory_gb":4,"terms":9,"ladder":false})");
  EXPECT_EQ(all.statevector.fusion, 2u);
  EXPECT_EQ(all.mps.max_bond, 8u);
  EXPECT_EQ(all.tensor_network.path_restarts, 2u);
  EXPECT_EQ(all.memory_gb, Whole(4));
  EXPECT_EQ(all.stabilizer_rank.terms, Whole(9));
  EXPECT_FALSE(all.pauli.ladder);
}

// Each limit is checked one byte either side of where the answer changes, since an off-by-one in
// the comparison would let a method plan a register that does not fit. A size too small for one
// qubit gives 0.
TEST(Limits, DenseQubitCounts) {
  EXPECT_EQ(statevector_max_qubits(0), 0u);
  EXPECT_EQ(statevector_max_qubits(268435488), 0u);
  // The boundaries fit 268435456 bytes plus 16.5 × 2^n. For one qubit that is 268435456 + 33 =
  // 268435489, and one byte less gives 0.
  EXPECT_EQ(statevector_max_qubits(268435489), 1u);
  EXPECT_EQ(statevector_max_qubits(71135395839), 31u);
  // For 32 qubits the same sum is 268435456 + 16.5 × 2^32 = 71135395840, and one byte less gives
  // 31. More memory does not raise the answer past 32, as the next check with the largest 64-bit
  // value shows.
  EXPECT_EQ(statevector_max_qubits(71135395840), 32u);
  EXPECT_EQ(statevector_max_qubits(UINT64_MAX), 32u);
  // A density matrix grows as 4^n, so the sum becomes 268435456 + 16.5 × 4^n. In 16 GiB, n = 14
  // needs about 4.4 GiB and fits, while n = 15 would need about 16.75 GiB and does not.
  EXPECT_EQ(density_max_qubits(std::uint64_t{16} << 30), 14u);
  EXPECT_EQ(density_max_qubits(std::uint64_t{1} << 30), 12u);
  // The density matrix stops at 16 qubits however much memory there is, half of the state vector's
  // 32.
  EXPECT_EQ(density_max_qubits(UINT64_MAX), 16u);
  EXPECT_EQ(density_max_qubits(268435456 + 65), 0u);
  // 16.5 × 4 = 66 bytes over the fixed part admits one qubit and 16.5 × 16 = 264 admits two, so 65
  // and 263 each give one qubit fewer.
  EXPECT_EQ(density_max_qubits(268435456 + 66), 1u);
  EXPECT_EQ(density_max_qubits(268435456 + 263), 1u);
  EXPECT_EQ(density_max_qubits(268435456 + 264), 2u);
}

// ---- noise ----

// A registered channel: identity-like with a scale, two parameters a and b
// (or one, a) over -1 to 2.
struct ScaledChannel final : registry::Channel {
  // Can be changed before the channel is added, so that two of these can be registered in one
  // registry under different names.
  std::string name_ = "scaled";
  // The factor by which the operators' sum of K†K misses the identity. At 1 the channel is trace
  // preserving; a test sets it to 1.01 to be 0.01 off and have the channel refused.
  double scale = 1.0;
  // Chooses between one parameter and two. With one, a request may give a bare number for the
  // channel; with two it must give an object that names them, so tests of the short form set this
  // to false.
  bool two = true;
  std::string name() const override { return name_; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "a scaled identity"; }
  Json descriptor() const override { return Json::object(); }
  // The ranges differ from a probability's 0 to 1 on purpose of the checks: a may be negative, so
  // -1 must read as a value in use, and b excludes 0, so leaving it out cannot be taken for its
  // lowest value. The descriptions turn up word for word in the expected refusals.
  std::vector<registry::Param> params() const override {
    std::vector<registry::Param> p{{"a", -1.0, 2.0, "a weight"}};
    if (two) p.push_back({"b", 0.5, 0.75, "a share"});
    return p;
  }
  std::uint32_t arity() const override { return 1; }
  registry::Placement placement() const override { return registry::Placement::AfterGate; }
  std::vector<registry::Matrix> kraus(std::span<const double>) const override {
    // The root is taken because K†K squares the entry: sqrt(1.01) on the diagonal gives 1.01 times
    // the identity. Using the scale itself would put the sum 0.0201 off and break the expected
    // message.
    const double r = std::sqrt(scale);
    return {registry::Matrix{{r, 0}, {0, 0}, {0, 0}, {r, 0}}};
  }
  // Offers no Pauli form, so the channel is described by its Kraus operators alone. The parameters
  // are ignored there as well, which means the request's values cannot change whether the
  // operators pass.
  std::optional<std::vector<registry::PauliTerm>> pauli(std::span<const double>) const override {
    return std::nullopt;
  }
  Result<std::string> taken_by(std::string_view) const override { return Error{"no"}; }
};

// Turns both outcomes into one string for the tables: "read" for success, otherwise the full
// message with its code. It takes a registry, so that channels added by a test are looked up too.
std::string noise_refusal(const registry::Registry& r, const Json& request) {
  const auto read = noise_in(r.channels, request);
  return read.ok() ? std::string("read") : read.error().message;
}

// A missing noise, a null one and a request that is not an object all leave the model unset. An
// empty object is different: it sets a model with every rate at 0. The difference counts
// elsewhere, as {"noise":{}} keeps gates from being read whole and satisfies mitigation's need for
// a noise model.
TEST(NoiseIn, NoModelWithoutANoiseObject) {
  const auto& channels = registry::builtins().channels;
  for (const Json& request : {Json::parse(R"({"qasm":"x"})"), Json::parse(R"({"noise":null})"),
                              Json::parse(R"([{"noise":{"dephasing":0.5}}])"), Json::parse("3")}) {
    const auto read = noise_in(channels, request);
    ASSERT_TRUE(read.ok()) << request;
    EXPECT_FALSE(read->model) << request;
    EXPECT_TRUE(read->uses.empty()) << request;
  }
  const auto empty = noise_in(channels, Json::parse(R"({"noise":{}})"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->model, BuiltinNoise{});
  EXPECT_TRUE(empty->uses.empty());
}

// Uses come out in the registry's order, whatever order the request wrote, and each carries its
// channel's position. The request names readout first, yet depolarizing_1q at position 0 comes
// before readout at position 4. Code that takes a use back to its channel depends on that
// position.
TEST(NoiseIn, ModelAndUsesInRegistryOrder) {
  const auto& channels = registry::builtins().channels;
  const auto read = noise_in(channels, Json::parse(R"({"noise":{"readout":0.02,"depolarizing_1q":0.01}})"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->model, (BuiltinNoise{0.01, 0, 0, 0, 0.02}));
  EXPECT_EQ(read->uses, (std::vector<Use>{{0, {0.01}}, {4, {0.02}}}));

  // The short form, a bare number, and the long form {"p": ...} can be mixed in one request and
  // mean the same. All five built-in channels are on, so the positions must run 0 to 4 without a
  // gap.
  const auto all = noise_in(channels, Json::parse(R"({"noise":{"dephasing":{"p":1},"amplitude_damping":1,
      "depolarizing_2q":0.5,"depolarizing_1q":1,"readout":{"p":0.25}}})"));
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->model, (BuiltinNoise{1, 0.5, 1, 1, 0.25}));
  ASSERT_EQ(all->uses.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(all->uses[i].position, i);

  // Four ways to say that a channel is off: 0, {"p":0}, null and -0.0. The model is still set,
  // with zeros, because the noise object itself was given, but no use is recorded.
  for (const char* off : {R"({"noise":{"dephasing":0}})", R"({"noise":{"dephasing":{"p":0}}})",
                          R"({"noise":{"dephasing":null}})", R"({"noise":{"dephasing":-0.0}})"}) {
    const auto r = noise_in(channels, Json::parse(off));
    ASSERT_TRUE(r.ok()) << off;
    EXPECT_EQ(r->model, BuiltinNoise{}) << off;
    EXPECT_TRUE(r->uses.empty()) << off;
  }
}

// Each row compares the full message, since the wording tells the sender what to give instead. A
// one-parameter channel asks for a number; the two-parameter one asks for an object of its
// parameters by name. Null for a parameter counts as leaving it out, and a value out of range is
// named with its path, as in depolarizing_1q.p.
TEST(NoiseIn, RefusalsOfMembersThatDoNotRead) {
  registry::Registry r = registry::Registry::with_builtins();
  // Adds a channel after the built-ins, which is why "scaled" closes the list of names in the
  // messages for an unknown channel.
  ASSERT_TRUE(r.add(std::make_unique<ScaledChannel>(), registry::Origin::Registered).ok());
  const std::string five = "depolarizing_1q, depolarizing_2q, amplitude_damping, dephasing, readout";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"({"noise":[]})", "\"noise\" is an object [J003]"},
      {R"({"noise":0.1})", "\"noise\" is an object [J003]"},
      {R"({"noise":{"depolarizing_1q":1.5}})", "noise depolarizing_1q is a probability, 0 to 1 [J003]"},
      {R"({"noise":{"depolarizing_1q":-1}})", "noise depolarizing_1q is a probability, 0 to 1 [J003]"},
      {R"({"noise":{"depolarizing_1q":true}})", "noise depolarizing_1q is a number: a probability, 0 to 1 [J003]"},
      {R"({"noise":{"depolarizing_1q":"0.1"}})",
       "noise depolarizing_1q is a number: a probability, 0 to 1 [J003]"},
      {R"({"noise":{"depolarizing_1q":{}}})", "noise depolarizing_1q: give p (a probability, 0 to 1) [J003]"},
      {R"({"noise":{"depolarizing_1q":{"p":null}}})",
       "noise depolarizing_1q: give p (a probability, 0 to 1) [J003]"},
      {R"({"noise":{"depolarizing_1q":{"q":0.1}}})",
       "noise depolarizing_1q: no parameter q; its parameters are p [J003]"},
      {R"({"noise":{"depolarizing_1q":{"p":2}}})", "noise depolarizing_1q.p is a probability, 0 to 1 [J003]"},
      {R"({"noise":{"typo":0.1}})", "noise typo: no such channel; the channels are " + five + ", scaled [J003]"},
      // Every name is looked up before any channel is read.
      {R"({"noise":{"dephasing":7,"typo":0.1}})",
       "noise typo: no such channel; the channels are " + five + ", scaled [J003]"},
      // The first faulty channel in registry order, not member order.
      {R"({"noise":{"readout":7,"dephasing":{"x":1}}})", "noise dephasing: no parameter x; its parameters are p [J003]"},
      {R"({"noise":{"scaled":0.5}})", "noise scaled is an object of its parameters: a, b [J003]"},
      {R"({"noise":{"scaled":"a"}})", "noise scaled is an object of its parameters: a, b [J003]"},
      {R"({"noise":{"scaled":{"a":1}}})", "noise scaled: give b (a share, 0.5 to 0.75) [J003]"},
      {R"({"noise":{"scaled":{"a":-1.5,"b":0.6}}})", "noise scaled.a is a weight, -1 to 2 [J003]"},
      {R"({"noise":{"scaled":{"a":0.25,"b":0.6}}})", "read"},
  };
  for (const auto& [request, refusal] : cases) EXPECT_EQ(noise_refusal(r, Json::parse(request)), refusal) << request;
}

// The two channels are added in the order heavy, scaled, so they take positions 5 and 6 after the
// five built-ins. Swapping the two add calls would change the position expected at the end.
TEST(NoiseIn, RegisteredChannelsAreValidatedAndKeptOutOfTheModel) {
  registry::Registry r = registry::Registry::with_builtins();
  auto off = std::make_unique<ScaledChannel>();
  off->name_ = "heavy";
  off->two = false;
  off->scale = 1.01;
  ASSERT_TRUE(r.add(std::move(off), registry::Origin::Registered).ok());
  auto fine = std::make_unique<ScaledChannel>();
  fine->two = false;
  ASSERT_TRUE(r.add(std::move(fine), registry::Origin::Registered).ok());

  // The scale of 1.01 makes K†K equal 1.01 times the identity, so the distance reported is
  // 1.000e-2, far over the 1e-9 allowed. The request itself reads, which is why the code is J062
  // and not J003.
  EXPECT_EQ(noise_refusal(r, Json::parse(R"({"noise":{"heavy":0.5}})")),
            "noise heavy: its Kraus operators are not trace preserving: their sum of K†K is 1.000e-2 from the "
            "identity (at most 1e-9) [J062]");
  // Switched off, it is not checked.
  EXPECT_EQ(noise_refusal(r, Json::parse(R"({"noise":{"heavy":0}})")), "read");

  const auto read = noise_in(r.channels, Json::parse(R"({"noise":{"scaled":-1,"dephasing":0.1}})"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->model, (BuiltinNoise{0, 0, 0, 0.1, 0}));
  // -1 is a value in use, as only zero switches a channel off, so scaled appears with position 6.
  // The model above holds just the dephasing, since it has no place for a registered channel's
  // values.
  EXPECT_EQ(read->uses, (std::vector<Use>{{3, {0.1}}, {6, {-1.0}}}));
}

// ---- the request form ----

const char* const kBell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
// Three qubits and no measurement, for the checks that an amplitude's bit string has one character
// per qubit.
const char* const kThree = "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\n";
// One gate under three controls. It stays a single op when read whole and becomes several when
// written in standard gates, so counting the ops tells the two readings apart.
const char* const kManyControls = "OPENQASM 3.0;\nqubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\n";
const char* const kTheta = "OPENQASM 3.0;\ninput float theta;\nqubit[1] q;\nrx(theta) q[0];\n";

// The program is set after the rest is parsed, so it replaces any "qasm" in that text. The rest
// must be a JSON object; requests that are lists, strings or numbers are built without this
// helper.
Json job(const char* qasm, const char* rest = "{}") {
  Json request = Json::parse(rest);
  request["qasm"] = qasm;
  return request;
}

// Reads with the built-in registry only, and by default for a method that wants standard gates. A
// test that needs a registered channel or method calls read_form itself.
std::string refusal_of(const Json& request, bool whole = false) {
  const auto read = read_form(registry::builtins(), request, whole);
  return read.ok() ? std::string("read") : read.error().message;
}

// A refusal is reported as a failure but does not stop the test, because a fatal assertion cannot
// be used in a function that returns a value. The caller then goes on with an empty form, so after
// a refusal the later mismatches follow from the first message.
Request form_of(const Json& request, bool whole = false) {
  auto read = read_form(registry::builtins(), request, whole);
  if (!read.ok()) ADD_FAILURE() << read.error().message;
  return read.ok() ? std::move(read->first) : Request{};
}

const std::string kSet =
    "this request is a set (\"programs\" or \"sweep\"): this build runs one job at a time and takes no set; send "
    "each program as a job of its own [J007]";
const std::string kNoQasm = "a job needs \"qasm\": an OpenQASM 3 program [J001]";
const std::string kProvider =
    "this job names a provider: it runs on the person's own device, through a host that holds their credentials "
    "(the desktop app's Your hardware, through its run_on_provider command); this host's methods do not reach "
    "providers [J002]";
const std::string kLeaveOut =
    "options.controls \"whole\": this job runs standard gates, as one with a compile, noise, mitigation, a device "
    "target or a named place on the fabric does; leave it out [J003]";
const std::string kAsksNothing = "the job asks for nothing: give shots, observables or amplitudes [J004]";

void expect_refusals(const std::vector<std::pair<Json, std::string>>& cases) {
  for (const auto& [request, refusal] : cases) {
    const std::string got = refusal_of(request);
    if (refusal == "refused by the reader") {
      EXPECT_NE(got.find("line 3: "), std::string::npos) << got;
      EXPECT_EQ(got.find("[J"), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, refusal) << request;
    }
  }
}

// Refusals that come before the program is read.
TEST(ReadForm, RefusalsBeforeReading) {
  // The rows fix the order of the first checks: a set, then options.controls, then the provider,
  // then a missing program. A request with a provider and no program therefore gets the provider's
  // refusal, and one with whole controls, noise and a provider gets the one about controls. An
  // empty "programs" list is still a set; only null counts as absent.
  expect_refusals({
      {Json::array(), kNoQasm},
      {Json("OPENQASM 3.0;"), kNoQasm},
      {Json(3), kNoQasm},
      {Json::parse(R"({"qasm":3})"), kNoQasm},
      {Json::parse(R"({"qasm":null})"), kNoQasm},
      {job(kBell, R"({"programs":[]})"), kSet},
      {job(kBell, R"({"sweep":{}})"), kSet},
      // A set is refused before anything else is looked at.
      {Json::parse(R"({"programs":[],"provider":"x","options":{"controls":7}})"), kSet},
      {job(kBell, R"({"provider":"ibm"})"), kProvider},
      {Json::parse(R"({"provider":"ibm"})"), kProvider},
      {job(kBell, R"({"params":[]})"),
       "\"params\" is an object: each parameter's name and its value, as {\"theta\": 0.3} [J050]"},
      {job(kTheta),
       "the program's parameter `theta` (`input float theta;`) has no value: give it in \"params\", as "
       "{\"theta\": 0.5}, or sweep it [Q114] [J050]"},
      {job(kBell, R"({"options":{"controls":"whole"},"method":"pauli"})"),
       "options.controls \"whole\": pauli runs standard gates; exact and statevector hold a gate whole [J003]"},
      {job(kBell, R"({"options":{"controls":"Whole"}})"),
       "options.controls is \"whole\" or \"standard\", not \"Whole\" [J003]"},
      {job(kBell, R"({"options":{"controls":[1,"a"]}})"),
       "options.controls is \"whole\" or \"standard\", not [1,\"a\"] [J003]"},
      // The controls are checked before the provider and the program.
      {Json::parse(R"({"options":{"controls":"whole"},"noise":{},"provider":"p"})"), kLeaveOut},
      {job(kBell, R"({"options":{"controls":"whole"},"fabric":"cpu"})"), kLeaveOut},
      {job(kBell, R"({"options":{"controls":"whole"},"fabric":7})"), kLeaveOut},
      {job(kBell, R"({"repair":{"proposed":[]}})"),
       "a job's repair takes the person's choices, not a proposal: check a proposal with repair_qasm first [J022]"},
  });
}

// Refusals of the read program's answers, shots, noise and mitigation.
TEST(ReadForm, RefusalsAfterReading) {
  // The shots limit is inclusive, so 1000000 reads and 1000001 does not. An explicit 0 with no
  // observables or amplitudes asks for nothing, and an empty list of observables does not change
  // that. A method of 3 is no name and counts as auto, which may hold gates whole, so it passes
  // beside "controls":"whole".
  expect_refusals({
      {job(kBell, R"({"programs":null,"sweep":null})"), "read"},
      {job(kBell, R"({"provider":null})"), "read"},
      {job(kBell, R"({"shots":1000001})"), "1000001 shots; at most 1000000 [J005]"},
      {job(kBell, R"({"shots":1000000})"), "read"},
      {job(kBell, R"({"shots":0})"), kAsksNothing},
      {job(kBell, R"({"shots":0,"observables":[]})"), kAsksNothing},
      {job(kBell, R"({"options":{"controls":"whole"},"method":3})"), "read"},
      {job(kBell, R"({"options":{"controls":"whole"},"method":"exact"})"), "read"},
      {job(kBell, R"({"options":{"controls":null}})"), "read"},
      {job("OPENQASM 3.0;\nqubit[1] q;\nfoo q[0];\n"), "refused by the reader"},
      {job(kBell, R"({"repair":false})"), "read"},
      {job(kBell, R"({"repair":null})"), "read"},
      {job(kBell, R"({"observables":"Z0"})"), "\"observables\" is a list [J003]"},
      {job(kBell, R"({"observables":["Z0","Q1"]})"), "Q1: a Pauli factor is X, Y, Z or I and a qubit, like Z3 [J003]"},
      {job(kBell, R"({"observables":["Z2"]})"), "Z2: qubit 2 of a 2-qubit program [J003]"},
      {job(kBell, R"({"amplitudes":"00"})"), "\"amplitudes\" is a list of at most 64 bit strings [J003]"},
      {job(kThree, R"({"amplitudes":["101","10"]})"),
       "10: an amplitude's bit string has one 0 or 1 per qubit (3), qubit 2 first [J003]"},
      {job(kThree, R"({"amplitudes":["1a1"]})"),
       "1a1: an amplitude's bit string has one 0 or 1 per qubit (3), qubit 2 first [J003]"},
      {job(kThree, R"({"amplitudes":[101]})"), "an amplitude is a bit string [J003]"},
      {job(kBell, R"({"noise":{"depolarizing_1q":1.5}})"), "noise depolarizing_1q is a probability, 0 to 1 [J003]"},
      {job(kBell, R"({"noise":[]})"), "\"noise\" is an object [J003]"},
      {job(kBell, R"({"mitigate":{},"target":"somewhere"})"),
       "mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" model "
       "[J008]"},
  });
}

TEST(ReadForm, IntentsReadAndFitTheProgramsBits) {
  EXPECT_EQ(refusal_of(job(kBell, R"({"intent":{}})")),
            "an intent names one of distribution, equivalent, prepares or sampled [J020]");
  // Intents in a list are numbered from 1 in the message, so the second is "intent 2"; an intent
  // given alone has no number. The outcome 001 has three bits where the program measures two, so
  // it cannot occur.
  EXPECT_EQ(refusal_of(job(kBell, R"({"intent":[{"distribution":{"00":1}},{"distribution":{"001":1}}]})")),
            "intent 2: distribution: 001 is not an outcome of the program's 2 bits (the highest bit first) [J020]");
  EXPECT_EQ(refusal_of(job(kBell, R"({"intent":{"sampled":{"00":0.5,"11":0.5},"test":"g_test","alpha":0.01,"shots":50}})")),
            "read");
}

TEST(ReadForm, ServicesNotBuiltYetRefuseWithTheirCodes) {
  // A repair of a program that reads leaves it to be read as it was.
  EXPECT_EQ(refusal_of(job(kBell, R"({"repair":true})")), "read");
  // Only the code is compared, not the wording, so mitigation's message for an empty object can
  // change without touching this test.
  EXPECT_EQ(refusal::codes_in(refusal::from_text(refusal_of(job(kBell, R"({"mitigate":{}})")))),
            std::vector<std::string>{"J008"});
}

TEST(ReadForm, CompileOptionsAndPassesAreReadBeforeTheCompile) {
  // The default compile, to Clifford+T at level 1, runs every pass it names.
  EXPECT_EQ(refusal_of(job(kBell, R"({"compile":{}})")), "read");
  // A level of 7 is outside 0 to 2 and refused, so it is not held to the range the way a method's
  // options are.
  EXPECT_EQ(refusal_of(job(kBell, R"({"compile":{"epsilon":0.75,"level":7}})")), "compile: \"level\" is 0 to 2 [J006]");
  // The list is checked for its shape before its names are looked up. The 3 makes it a faulty list
  // with J006, although "nope" in front of it is unknown too; alone, as in the next check, "nope"
  // gives J060.
  EXPECT_EQ(refusal_of(job(kBell, R"({"compile":{"passes":["nope",3]}})")),
            "compile: \"passes\" is a list of the names of passes to run after the level's [J006]");
  EXPECT_EQ(refusal::codes_in(refusal::from_text(refusal_of(job(kBell, R"({"compile":{"passes":["nope"]}})")))),
            std::vector<std::string>{"J060"});
}

// Uses the standard basis at level 0, where "lower" is the one pass that runs, so the expected
// list of passes is short and fixed.
TEST(ReadForm, ACompileReplacesTheProgramAndLeavesItsSummary) {
  const Request form = form_of(job(kBell, R"({"compile":{"basis":"standard","level":0}})"));
  ASSERT_TRUE(form.compiled.has_value());
  EXPECT_EQ((*form.compiled)["verdict"], "exact");
  EXPECT_EQ((*form.compiled)["distance"], 0.0);
  EXPECT_EQ((*form.compiled)["certificate"].get<std::string>().size(), 64u);
  ASSERT_TRUE(form.passes.has_value());
  EXPECT_EQ(form.passes->dump(), R"([{"pass":"lower","verdict":"exact"}])");
  // Lowered to the basis: h stays, cx stays, the measurements are the program's.
  EXPECT_EQ(form.program.ops.size(), 2u);
  // The measurements are kept apart from the gates: c = measure q on two qubits gives two pairs,
  // while the two ops are h and cx. A compile that dropped the measurements would pass the check
  // on ops and fail here.
  EXPECT_EQ(form.program.pairs.size(), 2u);
}

// The default number of shots depends on the rest of the request: 1024 when nothing else is asked,
// 0 when observables or amplitudes are. A value that does not read falls back to that same
// default. The last row takes the seed up to 2^64 - 1, which would lose its low digits if it
// passed through a double.
TEST(ReadForm, ShotsSeedMethodAndOptions) {
  struct Case {
    const char* rest;
    std::uint64_t shots;
    std::uint64_t seed;
  };
  for (const Case& c : {Case{"{}", 1024, 1}, Case{R"({"shots":2.5})", 1024, 1}, Case{R"({"shots":-3})", 1024, 1},
                        Case{R"({"shots":"9"})", 1024, 1}, Case{R"({"shots":7,"seed":42})", 7, 42},
                        Case{R"({"observables":["Z0"]})", 0, 1}, Case{R"({"amplitudes":["01"]})", 0, 1},
                        Case{R"({"observables":["Z0"],"shots":5})", 5, 1}, Case{R"({"seed":-1})", 1024, 1},
                        Case{R"({"seed":1.5})", 1024, 1}, Case{R"({"seed":"7"})", 1024, 1},
                        Case{R"({"seed":18446744073709551615})", 1024, 18446744073709551615u}}) {
    const Request form = form_of(job(kBell, c.rest));
    EXPECT_EQ(form.shots, c.shots) << c.rest;
    EXPECT_EQ(form.seed, c.seed) << c.rest;
  }
  // The plain job fixes what absence means: the method is auto, no noise model is set, and the
  // parts for repair, compile, passes and mitigation are empty. The unset model is not the same as
  // one with zero rates.
  const Request plain = form_of(job(kBell));
  EXPECT_EQ(plain.method, "auto");
  EXPECT_EQ(plain.options, Json::object());
  EXPECT_FALSE(plain.noise);
  EXPECT_FALSE(plain.repaired || plain.compiled || plain.passes || plain.mitigate);
  EXPECT_EQ(plain.verdict_bytes, 0u);
  EXPECT_EQ(plain.program.qubit_count, 2u);
  EXPECT_EQ(form_of(job(kBell, R"({"method":"statevector","options":{"fusion":2}})")).method, "statevector");
  EXPECT_EQ(form_of(job(kBell, R"({"method":"statevector","options":{"fusion":2}})")).options,
            Json::parse(R"({"fusion":2})"));
  EXPECT_EQ(form_of(job(kBell, R"({"options":null})")).options, Json());
  EXPECT_EQ(form_of(job(kBell, R"({"method":["x"]})")).method, "auto");
}

// A whole number is the number however the text writes it, as the canonical
// text a receipt seals writes it; a member passed over is noted with what ran.
TEST(ReadForm, WholeNumbersReadAsWrittenAndPassedOverMembersNoted) {
  // Each row gives the values that run and the notes that go with them, so a fallback cannot
  // happen without a word. 1e3 and 1000.0 both read as 1000 with no note, while 1.5 runs 1024 and
  // says so. With an observable present, 2.5 shots falls back to 0, because 0 is the default
  // there.
  struct Case {
    const char* rest;
    std::uint64_t shots;
    std::uint64_t seed;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {R"({"shots":1e3,"seed":1e3})", 1000, 1000, {}},
      {R"({"shots":1000.0,"seed":7.0})", 1000, 7, {}},
      {R"({"shots":1E+3,"seed":-0.0})", 1000, 0, {}},
      {R"({"shots":1000,"seed":1000})", 1000, 1000, {}},
      {R"({"shots":1.5})", 1024, 1, {"shots 1.5 is not a whole number: 1024 used"}},
      {R"({"shots":-1})", 1024, 1, {"shots -1 is below 0: 1024 used"}},
      {R"({"shots":"12","seed":true})",
       1024,
       1,
       {"shots \"12\" is not a number: 1024 used", "seed true is not a number: 1 used"}},
      {R"({"observables":["Z0"],"shots":2.5})", 0, 1, {"shots 2.5 is not a whole number: 0 used"}},
      {R"({"seed":1e20})", 1024, 1, {"seed 1e+20 is past 2^64 − 1: 1 used"}},
      {R"({"method":3})", 1024, 1, {"method 3 is not a method's name: auto used"}},
      {R"({"verdict":1})", 1024, 1, {"verdict 1 is not true or false: no verdict asked"}},
      {R"({"options":{"fusion":2.5,"cutoff":"x","max_bond":64.0,"ladder":0}})",
       1024,
       1,
       {"options.fusion 2.5 is not a whole number: its default used",
        "options.ladder 0 is not true or false: its default used",
        "options.cutoff \"x\" is not a number: its default used"}},
      {R"({"shots":null,"seed":null,"options":{"fusion":null}})", 1024, 1, {}},
      // A fit that is no text runs the method's own.
      {R"({"observables":["Z0"],"noise":{},"mitigate":{"method":"zne","extrapolation":3}})",
       0,
       1,
       {"mitigate.extrapolation 3 is not a fit's name: richardson used"}},
      {R"({"observables":["Z0"],"noise":{},"mitigate":{"method":"pea","extrapolation":["linear"]}})",
       0,
       1,
       {"mitigate.extrapolation [\"linear\"] is not a fit's name: exponential used"}},
      {R"({"observables":["Z0"],"noise":{},"mitigate":{"method":"zne","extrapolation":"linear"}})", 0, 1, {}},
      // An option the method does not read is read, held to its range and
      // passed over.
      {R"({"observables":["Z0"],"noise":{},"mitigate":{"method":"pec","factors":[1,3],"extrapolation":3,"samples":5}})",
       0,
       1,
       {"mitigate.factors: only zne and pea read it, not pec; passed over",
        "mitigate.extrapolation: only zne and pea read it, not pec; passed over"}},
      {R"({"observables":["Z0"],"noise":{},"mitigate":{"method":"zne","training":5,"keep":1,"learn_shots":100}})",
       0,
       1,
       {"mitigate.training: only cdr read it, not zne; passed over",
        "mitigate.keep: only cdr read it, not zne; passed over",
        "mitigate.learn_shots: only pea and pec read it, not zne; passed over"}},
      // A coefficient that is no number counts as 1; options that are no
      // object leave every default.
      {R"({"observables":["Z0",{"pauli":"Z1","coeff":"2"}]})",
       0,
       1,
       {"observables[1].coeff \"2\" is not a number: 1 used"}},
      {R"({"options":"mps"})", 1024, 1, {"options \"mps\" is not an object: every default used"}},
      {R"({"pulse":{"dt_ns":1}})", 1024, 1, {"pulse: only the pulse method reads it; passed over"}},
      {R"({"source":{"format":5}})", 1024, 1, {"source.format 5 is not a string: qasm used"}},
      {R"({"source":{"format":"qasm"}})", 1024, 1, {}},
      // A format read by a front end of another name, and one no front end
      // reads: the program is read as OpenQASM either way, which the note says.
      {R"({"source":{"format":"openqasm3"}})", 1024, 1, {}},
      {R"({"source":{"format":"cirq"}})", 1024, 1, {"source.format \"cirq\" names no front end here: qasm used"}},
  };
  // The notes are compared in order, and it is the reader's order, not the request's: a bad cutoff
  // written before a bad ladder is still noted after it. Reading the options in another order
  // would change these lists.
  for (const Case& c : cases) {
    const Request form = form_of(job(kBell, c.rest));
    EXPECT_EQ(form.shots, c.shots) << c.rest;
    EXPECT_EQ(form.seed, c.seed) << c.rest;
    EXPECT_EQ(form.passed_over, c.notes) << c.rest;
  }
  EXPECT_EQ(form_of(job(kBell, R"({"options":{"max_bond":8.0}})")).options.mps.max_bond, 8u);
  // Past 64 bits a whole number of shots is still past the limit.
  EXPECT_EQ(refusal_of(job(kBell, R"({"shots":1e20})")), "1e20 shots; at most 1000000 [J005]");
  EXPECT_EQ(refusal_of(job(kBell, R"({"shots":1.5e6})")), "1500000 shots; at most 1000000 [J005]");
}

// A value past an option's range runs held to it, and a name no method
// reads is passed over: each is said, never left for the request's text to
// contradict.
TEST(ReadForm, OptionsHeldToTheirRangeOrReadByNoMethodAreNoted) {
  // The note gives the value written, the bound it passed and the value used, as with fusion 100:
  // above 5, 5 used. A value exactly on a bound, such as 5 for fusion or 256 for max_bond, gives
  // no note. A misspelt option whose value is null counts as absent and is neither noted nor
  // refused.
  struct Case {
    const char* options;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {R"({"fusion":0})", {"options.fusion 0 is below 1: 1 used"}},
      {R"({"fusion":100})", {"options.fusion 100 is above 5: 5 used"}},
      {R"({"fusion":5,"max_bond":256,"path_restarts":64,"cutoff":0.01,"threshold":1})", {}},
      {R"({"max_bond":1000})", {"options.max_bond 1000 is above 256: 256 used"}},
      {R"({"max_bond":0})", {"options.max_bond 0 is below 1: 1 used"}},
      {R"({"max_terms":0})", {"options.max_terms 0 is below 1: 1 used"}},
      {R"({"path_restarts":0,"cutoff":0.5})",
       {"options.cutoff 0.5 is above 0.01: 0.01 used", "options.path_restarts 0 is below 1: 1 used"}},
      {R"({"cutoff":-1,"threshold":2.5})",
       {"options.threshold 2.5 is above 1: 1 used", "options.cutoff -1 is below 0: 0 used"}},
      // Past 32 bits a weight is no limit on any string, as the run takes it: nothing to say.
      {R"({"max_weight":4294967296})", {}},
      // Every value that is not a boolean would run the ladder as if asked for.
      {R"({"ladder":"false"})", {"options.ladder \"false\" is not true or false: its default used"}},
      {R"({"ladder":"off"})", {"options.ladder \"off\" is not true or false: its default used"}},
      {R"({"ladder":[]})", {"options.ladder [] is not true or false: its default used"}},
      {R"({"ladder":false})", {}},
      {R"({"max_bnd":null})", {}},
  };
  for (const Case& c : cases) {
    const std::string rest = std::string(R"({"options":)") + c.options + "}";
    EXPECT_EQ(form_of(job(kBell, rest.c_str())).passed_over, c.notes) << c.options;
  }
  EXPECT_FALSE(form_of(job(kBell, R"({"options":{"ladder":false}})")).options.pauli.ladder);
  EXPECT_TRUE(form_of(job(kBell, R"({"options":{"ladder":0}})")).options.pauli.ladder);
  // No GiB at all would plan a method on no memory.
  EXPECT_EQ(refusal_of(job(kBell, R"({"options":{"memory_gb":0}})")),
            "options.memory_gb 0: a method plans within 1 GiB or more; leave it out for the method's own (16 for "
            "pauli, 8 for tensor_network, each held to the job's memory) [J003]");
}

// A name no built-in method reads is refused where only the built-ins read
// the options; where a method registered from outside may read it, it is
// passed over with a note.
TEST(ReadForm, AnOptionNoMethodHereReadsIsRefusedOrNoted) {
  // Two of the three names are unknown, max_bnd and Fusion, the second by its capital. "controls"
  // is known to the form although the Options tests pass over it. With the built-ins alone, the
  // refusal names the first unknown option in the order written.
  const Json request = job(kBell, R"({"options":{"max_bnd":10,"controls":"standard","Fusion":2}})");
  EXPECT_EQ(refusal_of(request),
            "`options.max_bnd` is no member of the methods' options; its members are controls, memory_gb, "
            "trajectories, fusion, threshold, max_weight, max_terms, ladder, max_bond, cutoff, terms, epsilon, "
            "confidence, path_restarts [J003]");
  registry::Registry widened = registry::Registry::with_builtins();
  // A method registered from outside may read options of its own.
  ASSERT_TRUE(
      widened.add(std::make_unique<testing::Declaring>(std::vector<std::string>{"exact"}), registry::Origin::Registered)
          .ok());
  // Widening the registry by one method turns the refusal into a note for each unknown option. The
  // request is the same one as above, so the registry is the sole difference between the two
  // results.
  const auto read = read_form(widened, request, false);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->first.passed_over,
            (std::vector<std::string>{"options.max_bnd: no built-in method reads this option; passed over",
                                      "options.Fusion: no built-in method reads this option; passed over"}));
}

// A member no reader takes is refused naming it: a misspelt one once ran as
// if it were absent, and was sealed beside a result that contradicts it.
TEST(ReadForm, AMemberNoReaderTakesIsRefusedNamingIt) {
  // The list is shared by the rows below and follows the reader's fixed order, so a member added
  // to the request has to be added here at the same place. Names match by exact case, which is why
  // "Shots" is refused.
  const std::string members =
      "its members are qasm, params, method, options, shots, seed, observables, amplitudes, noise, target, compile, "
      "intent, verdict, repair, mitigate, contract, fabric, provider, programs, sweep, dry_run, pulse, source, "
      "history [J003]";
  expect_refusals({
      {job(kBell, R"({"nosie":{"depolarizing_1q":0.1}})"), "`nosie` is no member of a job request; " + members},
      {job(kBell, R"({"obsevables":["Z0"]})"), "`obsevables` is no member of a job request; " + members},
      {job(kBell, R"({"methd":"exact"})"), "`methd` is no member of a job request; " + members},
      {job(kBell, R"({"Shots":5})"), "`Shots` is no member of a job request; " + members},
      // Null counts as absent, misspelt or not.
      {job(kBell, R"({"nosie":null})"), "read"},
      // Every member the page writes, with the account of the history it attests.
      {job(kBell, R"({"shots":10,"seed":3,"observables":["Z0"],"amplitudes":["00"],"method":"statevector",)"
                  R"("verdict":true,"history":{"head":"x"}})"),
       "read"},
      {job(kBell, R"({"noise":{"readout":0.01},"mitigate":"readout","shots":100})"), "read"},
  });
}

// Below the top, every member is checked as well: each refused naming its
// whole path, with the code of the part that reads it. Each of these once ran
// as its default, sealed beside a request that asked for something else.
TEST(ReadForm, AMisspeltMemberAtAnyDepthIsRefusedByItsPath) {
  struct Case {
    const char* rest;
    const char* refusal_starts;  // the message up to its list of members, or the reader's own words
    const char* code;
  };
  // The path uses dots for members and a bracketed index from 0 for lists, so observables[1] is
  // the second one. The code is that of the part that reads the member: J003 for the form's own
  // checks, J020 for an intent, J008 for mitigation and J022 for a repair.
  const Case cases[] = {
      {R"({"compile":{"levle":2}})", "`compile.levle` is no member of a compile; its members are epsilon, level, ",
       "J003"},
      {R"({"compile":{"lvl":0}})", "`compile.lvl` is no member of a compile;", "J003"},
      {R"({"compile":{"pases":["lower"]}})", "`compile.pases` is no member of a compile;", "J003"},
      {R"({"compile":{"twirl":{"sed":3}}})", "`compile.twirl.sed` is no member of a twirl; its members are seed",
       "J003"},
      {R"({"compile":{"dd":{"sequense":"xx"}}})", "`compile.dd.sequense` is no member of a decoupling;", "J003"},
      {R"({"observables":[{"pauli":"Z0 Z1","cofe":2}]})",
       "`observables[0].cofe` is no member of an observable; its members are pauli, coeff", "J003"},
      {R"({"observables":["Z0",{"pauli":"Z1","label":"b"}]})", "`observables[1].label` is no member of an observable;",
       "J003"},
      {R"({"source":{"fromat":"qasm"}})", "`source.fromat` is no member of a source; its members are format", "J003"},
      {R"({"options":{"max_bnd":3}})", "`options.max_bnd` is no member of the methods' options;", "J003"},
      // Members whose own readers check the names inside them, in their own words.
      {R"({"noise":{"depolarizing_1q":{"q":0.1}}})", "noise depolarizing_1q: no parameter q;", "J003"},
      {R"({"intent":{"distribution":{"00":0.5,"11":0.5},"nme":"bell"}})", "`nme` is not a field of an intent", "J020"},
      {R"({"noise":{"readout":0.01},"mitigate":{"method":"readout","shotts":10}})", "mitigate: shotts: no such option",
       "J008"},
      {R"({"repair":{"max_iter":3}})", "`max_iter` is not a repair's choice", "J022"},
  };
  for (const Case& c : cases) {
    const std::string got = refusal_of(job(kBell, c.rest));
    // The start and the end are compared and the middle is left open, so a part can gain a member
    // without breaking these rows, while its path and its code stay fixed.
    EXPECT_TRUE(got.starts_with(c.refusal_starts)) << c.rest << "\n" << got;
    EXPECT_TRUE(got.ends_with(std::string("[") + c.code + "]")) << c.rest << "\n" << got;
  }
  // The route planner reads the contract, in its own words.
  const Json with_contract = job(kBell, R"({"contract":{"budget":1}})");
  // The contract is not sent through read_form here; it is read by asking the typed request for
  // it, and the error comes back as that call's result, with J070 as its code.
  const JobRequest typed(with_contract);
  const auto& contract = typed.contract();
  ASSERT_FALSE(contract.ok());
  EXPECT_TRUE(contract.error().message.starts_with("contract: \"budget\" is no member of a contract"));
  EXPECT_EQ(contract.error().code(), "J070");
  // Null below the top counts as absent too, and a member sent on purpose
  // inside a document the window reads is the window's.
  for (const char* rest : {R"({"compile":{"levle":null}})", R"({"observables":[{"pauli":"Z0","cofe":null}]})",
                           R"({"history":{"anything":{"at":"all"}}})"}) {
    EXPECT_EQ(refusal_of(job(kBell, rest)), "read") << rest;
  }
}

// A verifier's reading refuses what the form refuses, and reads a compile's
// options and passes without compiling.
TEST(ReadForm, TheCheckRefusesAsTheFormDoesAndCompilesNothing) {
  // Requests with different kinds of fault are compared with read_form's own message, not with a
  // copy of it, so the two readers cannot drift apart on these rows. The row with the pass "nope"
  // shows that names of passes are checked without compiling.
  for (const char* rest :
       {R"({"compile":{"levle":2}})", R"({"compile":{"level":3}})", R"({"compile":{"passes":["nope"]}})",
        R"({"shots":2000000})", R"({"dry_run":true})", R"({"observables":["W1"]})"}) {
    const Json request = job(kBell, rest);
    const JobRequest typed(request);
    const Status checked = check_form(registry::builtins(), typed, false);
    ASSERT_FALSE(checked.ok()) << rest;
    EXPECT_EQ(checked.error().message, refusal_of(request)) << rest;
  }
  const Json compiled = job(kBell, R"({"shots":10,"compile":{"level":2,"basis":"standard"}})");
  const JobRequest typed(compiled);
  EXPECT_TRUE(check_form(registry::builtins(), typed, false).ok());
  // Nothing was compiled: the request's own form, read once, is still unread.
  EXPECT_EQ(typed.form_reads(false), 0u);
}

// A dry run asks for a plan without a run; a job here never is one, so it is
// refused rather than run in full. false asks for the run.
TEST(ReadForm, ADryRunIsRefusedAndFalseRuns) {
  // A value that is not a boolean is refused, where "verdict" or an option would fall back with a
  // note. Falling back here would run in full a job whose sender may have wanted no run at all.
  expect_refusals({
      {job(kBell, R"({"dry_run":true})"),
       "dry_run true: a job here runs in full or not at all; its plan without a run is what plan_job answers, so "
       "leave dry_run out to run it [J003]"},
      {job(kBell, R"({"dry_run":"yes"})"), "dry_run is true or false, not \"yes\" [J003]"},
      {job(kBell, R"({"dry_run":1})"), "dry_run is true or false, not 1 [J003]"},
      {job(kBell, R"({"dry_run":false})"), "read"},
      {job(kBell, R"({"dry_run":null})"), "read"},
  });
}

TEST(ReadForm, TheFormHoldsTheOptionsTheRequestRead) {
  const Json request = job(kBell, R"({"method":"mps","options":{"max_bond":8,"cutoff":"x","fusion":9}})");
  const Request form = form_of(request);
  // The form must hold the same options as the typed request reads, with faulty values already
  // replaced: "x" becomes the default cutoff and a fusion of 9 becomes 5. The method is mps, yet
  // the fusion is read too, since options are not filtered by method.
  EXPECT_EQ(form.options, JobRequest(request).options());
  EXPECT_EQ(form.options.mps, (MpsOptions{8, 1e-12}));
  EXPECT_EQ(form.options.statevector.fusion, 5u);
  EXPECT_EQ(form_of(job(kBell, R"({"options":[1]})")).options, Options());
}

TEST(ReadForm, ObservablesAmplitudesAndNoise) {
  Json many = job(kBell);
  many["observables"] = Json::array();
  // Repeated observables are counted and kept, not merged: 256 copies of Z0 read as 256, and one
  // more is refused. The amplitudes below behave the same at 64.
  for (int i = 0; i < 256; ++i) many["observables"].push_back("Z0");
  EXPECT_EQ(form_of(many).observables.size(), 256u);
  many["observables"].push_back("Z1");
  EXPECT_EQ(refusal_of(many), "at most 256 observables [J005]");

  Json amps = job(kBell);
  amps["amplitudes"] = Json::array();
  for (int i = 0; i < 64; ++i) amps["amplitudes"].push_back("01");
  EXPECT_EQ(form_of(amps).amplitudes.size(), 64u);
  amps["amplitudes"].push_back("10");
  // The message is the one a value that is no list gets, but the code differs: J005 for too many,
  // J003 for the wrong shape. Telling the two apart needs the code.
  EXPECT_EQ(refusal_of(amps), "\"amplitudes\" is a list of at most 64 bit strings [J005]");

  const Request form = form_of(job(kThree, R"({"observables":["Z0 z1",{"pauli":"0.5 X0 Y2","coeff":2}],
      "amplitudes":["101"],"noise":{"readout":0.02,"depolarizing_1q":0.01}})"));
  ASSERT_EQ(form.observables.size(), 2u);
  EXPECT_EQ(form.observables[0], (Observable{"Z0 z1", 1.0, {{0, 'Z'}, {1, 'Z'}}}));
  // The coefficient is the product of the number in the text and "coeff": 0.5 × 2 = 1. The label
  // keeps the text as written, so it still shows 0.5, and the lower-case z1 above keeps its letter
  // there while its factor is stored as Z.
  EXPECT_EQ(form.observables[1], (Observable{"0.5 X0 Y2", 1.0, {{0, 'X'}, {2, 'Y'}}}));
  EXPECT_EQ(form.amplitudes, std::vector<std::string>{"101"});
  EXPECT_EQ(form.noise, (BuiltinNoise{0.01, 0, 0, 0, 0.02}));
  const auto read = read_form(registry::builtins(), job(kBell, R"({"noise":{"readout":0.02,"depolarizing_1q":0.01}})"),
                              false);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->second, (std::vector<Use>{{0, {0.01}}, {4, {0.02}}}));
  EXPECT_EQ(form_of(job(kBell, R"({"noise":{}})")).noise, BuiltinNoise{});
}

TEST(ReadForm, RegisteredNoiseBesideMitigation) {
  registry::Registry r = registry::Registry::with_builtins();
  auto c = std::make_unique<ScaledChannel>();
  c->two = false;
  ASSERT_TRUE(r.add(std::move(c), registry::Origin::Registered).ok());
  // The empty "mitigate" would be refused for its missing method as well, so this also shows that
  // the registered channel is checked first.
  const auto read = read_form(r, job(kBell, R"({"noise":{"scaled":0.5},"mitigate":{}})"), false);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message,
            "mitigate: the mitigation models the built-in channels alone, and this job's noise names a registered "
            "channel [J008]");
  const auto plain = read_form(r, job(kBell, R"({"noise":{"scaled":0.5}})"), false);
  ASSERT_TRUE(plain.ok());
  // The model is all zeros although a channel is on, because a registered channel has no place in
  // it. Whether a job is noisy can therefore not be told from the model alone; the uses, checked
  // next, carry the channel at position 5.
  EXPECT_EQ(plain->first.noise, BuiltinNoise{});
  EXPECT_EQ(plain->second, (std::vector<Use>{{5, {0.5}}}));
}

TEST(ReadForm, WholeGatesAndTheVerdictsBytes) {
  // Read for a method that holds gates whole: one op under three controls.
  const Request whole = form_of(job(kManyControls), true);
  // Fatal on purpose, as the next line reads the first op and would be out of range on an empty
  // list.
  ASSERT_EQ(whole.program.ops.size(), 1u);
  EXPECT_TRUE(whole.program.ops[0].is_whole());
  // "standard", a caller that does not hold gates whole, and noise all write
  // the gate out in standard gates.
  for (const auto& [rest, holds] : std::vector<std::pair<const char*, bool>>{
           {R"({"options":{"controls":"standard"}})", true}, {"{}", false}, {R"({"noise":{}})", true}}) {
    // The first and third rows are read for a method that does hold gates whole, so it is the
    // request that rules it out: "standard" controls in one, an empty noise object in the other.
    // In the middle row it is the caller.
    const Request form = form_of(job(kManyControls, rest), holds);
    EXPECT_GT(form.program.ops.size(), 1u) << rest;
    EXPECT_TRUE(std::none_of(form.program.ops.begin(), form.program.ops.end(),
                             [](const qasm::Op& op) { return op.is_whole(); }))
        << rest;
  }
  // The verdict's bytes: (standard gates + qubits) × 512 with a whole gate.
  const Request verdict = form_of(job(kManyControls, R"({"verdict":true})"), true);
  const auto gates = static_cast<std::uint64_t>(qasm::Program::standard_gates(verdict.program.ops));
  // The 4 is the number of qubits in the program. The gates are counted as standard gates,
  // although the program holds just one op, so the bytes follow the size of the written-out form
  // and not of the short one.
  EXPECT_EQ(verdict.verdict_bytes, (gates + 4) * 512);
  EXPECT_EQ(form_of(job(kManyControls, R"({"verdict":false})"), true).verdict_bytes, 0u);
  // Without a whole gate, the smells' own bound: 512 and 24 per qubit, and
  // 268 more for the pair of h gates on one qubit.
  EXPECT_EQ(form_of(job(kBell, R"({"verdict":true})")).verdict_bytes, 512u + 24u * 2u);
  EXPECT_EQ(form_of(job("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nh q;\nh q;\n", R"({"verdict":true})"))
                .verdict_bytes,
            512u + 24u + 268u);
}

TEST(BindParams, BindsOrRefuses) {
  const std::string no_params = "OPENQASM 3.0;\nqubit[1] q;\n";
  const Json empty = Json::object();
  // With no parameters in the program, an empty object, a null pointer and a JSON null all give
  // the text back unchanged. The pointer and the null value are separate cases: the first is a
  // request without "params", the second one with "params": null.
  EXPECT_EQ(*bind_params(no_params, &empty), no_params);
  EXPECT_EQ(*bind_params(no_params, nullptr), no_params);
  const Json null;
  EXPECT_EQ(*bind_params(no_params, &null), no_params);

  // The parsed object is held in a variable because bind_params takes a pointer to it.
  const auto refusal = [](std::string_view text, const char* params) {
    const Json p = Json::parse(params);
    const auto bound = bind_params(text, &p);
    return bound.ok() ? std::string("bound") : bound.error().message;
  };
  EXPECT_EQ(refusal(kTheta, R"({"theta":0.3})"), "bound");
  EXPECT_EQ(refusal(kTheta, R"({"theta":"0.3"})"), "params: `theta` takes a finite number, not \"0.3\" [J050]");
  // A value for a name the program does not declare is refused even when all the declared ones are
  // given, so a misspelt name cannot pass unseen. Below, the reverse is refused as well: b is
  // declared and has no value.
  EXPECT_EQ(refusal(kTheta, R"({"theta":0.3,"phi":1})"),
            "params: the program declares no parameter `phi` (`input float phi;` or `input angle phi;`) [Q114] "
            "[J050]");
  EXPECT_EQ(refusal(no_params, R"({"phi":1})"),
            "params: the program declares no parameter `phi` (`input float phi;` or `input angle phi;`) [Q114] "
            "[J050]");
  EXPECT_EQ(refusal("OPENQASM 3.0;\ninput int n;\nqubit[n] q;\n", R"({"n":3})"),
            "params: `n` is an integer input, a generator's size, not a parameter: the program is written out at it "
            "first (\"inputs\" on the MCP tools, --input on the command line), or swept [J050]");
  EXPECT_EQ(refusal("OPENQASM 3.0;\ninput angle a;\ninput float b;\nqubit[1] q;\n", R"({"a":1})"),
            "the program's parameter `b` (`input float b;`) has no value: give it in \"params\", as {\"b\": 0.5}, or "
            "sweep it [Q114] [J050]");
  Json lots = Json::object();
  // None of these names is declared by the program and theta has no value, so getting the message
  // about the count shows that the limit is checked before the names. 1024 would be within it;
  // this is one more.
  for (int i = 0; i < 1025; ++i) lots["p" + std::to_string(i)] = 0.0;
  const auto too_many = bind_params(kTheta, &lots);
  EXPECT_EQ(too_many.error().message, "1025 params; a job binds at most 1024 [J050]");

}

// Checks the bound text by reading it as a program, not just by bind_params returning without a
// refusal: rx(theta) with 0.25 in place must give one op.
TEST(BindParams, TheBoundProgramReads) {
  const Request form = form_of(job(kTheta, R"({"params":{"theta":0.25}})"));
  EXPECT_EQ(form.program.ops.size(), 1u);
}

// A null member counts as absent, and a request that is no object has no member that could forbid
// whole gates. For noise, compile and mitigate an empty object is enough to forbid them. The
// fabric must be absent, null or exactly "auto"; an empty string or a list counts as a named
// place.
TEST(MayRunWhole, MembersThatForbidIt) {
  for (const char* yes : {"{}", R"({"compile":null,"noise":null,"fabric":"auto"})",
                          R"({"options":{"controls":"whole"}})", R"({"fabric":null})", "[]"}) {
    EXPECT_TRUE(may_run_whole(Json::parse(yes))) << yes;
  }
  for (const char* no : {R"({"compile":{}})", R"({"noise":{}})", R"({"mitigate":{}})", R"({"target":"t"})",
                         R"({"provider":"p"})", R"({"fabric":"cpu"})", R"({"fabric":["a","b"]})",
                         R"({"fabric":""})", R"({"options":{"controls":"standard"}})"}) {
    EXPECT_FALSE(may_run_whole(Json::parse(no))) << no;
  }
}

TEST(ObservableTest, LabelsAndTheirFaults) {
  // Writes the result as the coefficient followed by the stored factors, so one string checks
  // both. The factors show in capitals with their qubit, whatever the text used, and a refusal
  // shows as its message.
  const auto read = [](const Json& v, std::uint32_t n = 3) -> std::string {
    const auto o = observable(v, n);
    if (!o.ok()) return o.error().message;
    std::string out = text::debug(o->coefficient);
    for (const auto& [q, letter] : o->factors) out += " " + std::string(1, letter) + std::to_string(q);
    return out;
  };
  // The text is split at white space, including U+3000 and U+00A0, and may start with a number.
  // Identity factors are not stored, so I2 leaves the coefficient alone. A signed index such as
  // x+2 reads, Z-1 does not, and an index past 32 bits is no index. The words inf and nan are not
  // taken as numbers but as factors, and fail as such. These messages have no code; read_form adds
  // it.
  const std::vector<std::pair<Json, std::string>> cases = {
      {"Z0 z1", "1.0 Z0 Z1"},
      {Json::parse(R"({"pauli":"0.5 X0 Y2","coeff":2})"), "1.0 X0 Y2"},
      {Json::parse(R"({"pauli":"X0","coeff":"2"})"), "1.0 X0"},
      {Json::parse(R"({"pauli":"-2 x+2"})"), "-2.0 X2"},
      {"+1e-1 Y1", "0.1 Y1"},
      {"Z0 Z0", "Z0 Z0: qubit 0 named twice"},
      {"Z0 I0", "Z0 I0: qubit 0 named twice"},
      {"I0 Z0", "1.0 Z0"},
      {"I2", "1.0"},
      {"", "1.0"},
      {" \t\u3000 ", "1.0"},
      {"3", "3.0"},
      {"X0\u3000Z1\u00a0Y2", "1.0 X0 Z1 Y2"},
      {"Z-1", "Z-1: no qubit index"},
      {"Z", "Z: no qubit index"},
      {"Z+", "Z+: no qubit index"},
      {"Z4294967296", "Z4294967296: no qubit index"},
      {"Z3", "Z3: qubit 3 of a 3-qubit program"},
      {"Q1", "Q1: a Pauli factor is X, Y, Z or I and a qubit, like Z3"},
      {"0.5 inf", "inf: no qubit index"},
      {"nan Z0", "nan: a Pauli factor is X, Y, Z or I and a qubit, like Z3"},
      {"\u00e9 Z0", "\u00e9: a Pauli factor is X, Y, Z or I and a qubit, like Z3"},
      {Json::parse(R"({"coeff":2})"), "an observable object needs \"pauli\""},
      {Json::parse(R"({"pauli":3})"), "an observable object needs \"pauli\""},
      {Json(3), "an observable is a string like \"Z0 Z1\" or {\"pauli\": ..., \"coeff\": ...}"},
  };
  for (const auto& [value, answer] : cases) EXPECT_EQ(read(value), answer) << value;
  EXPECT_EQ(observable("Z0 z1", 2)->label, "Z0 z1");
  EXPECT_EQ(observable(Json::parse(R"({"pauli":"Y1"})"), 2)->label, "Y1");
}

// Takes the value out without a check, so it is meant for texts in these tests that are known to
// parse.
Json parse(std::string_view text) { return json::parse(text).value(); }

// The struct is filled in its own order, with the target third, but the JSON puts the target after
// the five plain members and "metered" last. Both are left out when unset, not written as null or
// false, so the shortest plan has exactly five members.
TEST(Plan, WritesFiveMembersThenTargetAndMeteredOnlyWhenSet) {
  Plan plan{"stabilizer", "tableau", std::nullopt, 1024, 7, 2, false};
  EXPECT_EQ(json::dump(plan.json()),
            R"({"method":"stabilizer","why":"tableau","memory_bytes":1024,"work":7,"qubits":2})");
  plan.target = parse(R"({"name":"t"})");
  plan.metered = true;
  EXPECT_EQ(json::dump(plan.json()),
            R"({"method":"stabilizer","why":"tableau","memory_bytes":1024,"work":7,"qubits":2,"target":{"name":"t"},"metered":true})");
}

TEST(Plan, ReadsBackWhatItWrites) {
  // Uses the largest 64-bit and 32-bit values, 2^64 - 1 bytes and 2^32 - 1 qubits, so a detour
  // through a double or a signed type would show as a changed digit. The target is a list, which
  // shows that it is carried as any JSON.
  const Plan plan{"mps", "bonds", parse("[1]"), 18446744073709551615ull, 0, 4294967295u, true};
  auto back = Plan::read(plan.json());
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(json::dump(back->json()), json::dump(plan.json()));

  // A plan without "target" and "metered" reads as unset and false, which mirrors the writer
  // leaving them out.
  auto plain = Plan::read(parse(R"({"method":"m","why":"w","memory_bytes":1,"work":2,"qubits":3})"));
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->target.has_value());
  EXPECT_FALSE(plain->metered);
}

TEST(Plan, RefusesMissingOrMisshapenMembersNamingStructPlan) {
  // After the null, each text has one fault, so each row tests one check. The numbers are read
  // strictly: -1 and 1.5 are refused, not replaced by a default as a request's shots would be, and
  // 4294967296 is one past what 32 bits hold.
  for (const char* text : {
           "null",
           R"({"method":"m","why":"w","memory_bytes":1,"qubits":3})",
           R"({"method":"m","why":"w","memory_bytes":1,"work":2})",
           R"({"method":5,"why":"w","memory_bytes":1,"work":2,"qubits":3})",
           R"({"method":"m","why":"w","memory_bytes":-1,"work":2,"qubits":3})",
           R"({"method":"m","why":"w","memory_bytes":1.5,"work":2,"qubits":3})",
           R"({"method":"m","why":"w","memory_bytes":1,"work":2,"qubits":4294967296})",
           R"({"method":"m","why":"w","memory_bytes":1,"work":2,"qubits":3,"metered":"yes"})",
       }) {
    auto plan = Plan::read(parse(text));
    ASSERT_FALSE(plan.ok()) << text;
    EXPECT_NE(plan.error().message.find("struct Plan"), std::string::npos) << plan.error().message;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;

// ---- through whole job requests ----

std::string job_refusal(const std::string& qasm, const char* rest) {
  // The program is set after parsing, as in job above, but comes as a string built for a given
  // number of qubits. It is read for standard gates.
  Json request = Json::parse(rest);
  request["qasm"] = qasm;
  const auto read = catalog::read_form(registry::builtins(), request, false);
  return read.ok() ? std::string("read") : read.error().message;
}

// Needs n of at least 2, as the cx acts on q[0] and q[1]. The gates stay the same for each size,
// so only the number of qubits can make the difference in the test below.
std::string qubits(int n) {
  return "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\nh q[0];\ncx q[0], q[1];\n";
}

// The first two checks fix an order: nine qubits without noise gets the message about noise, and
// only once noise is given does the limit of 8 qubits speak. An empty noise object is enough for
// this.
TEST(MitigateAdmission, TheRequestFormRefusesWithJ008) {
  EXPECT_EQ(job_refusal(qubits(9), R"({"observables": ["Z0"], "mitigate": "zne"})"),
            "mitigate: mitigation is of noise: give the job's \"noise\" [J008]");
  EXPECT_EQ(job_refusal(qubits(9), R"({"observables": ["Z0"], "noise": {}, "mitigate": "zne"})"),
            "mitigate: 9 qubits; mitigation runs each circuit's exact density matrix, up to 8 qubits [J008]");
  // The observable brings the default number of shots down to 0, so there are no counts to
  // correct. The last check gives 100 shots and no observable, and reads.
  EXPECT_EQ(job_refusal(qubits(2), R"({"observables": ["Z0"], "noise": {}, "mitigate": "readout"})"),
            "mitigate: readout mitigation corrects counts: give \"shots\" [J008]");
  // The shots here sit inside "mitigate" and do not stand in for a method, which has to be named
  // either as a bare string or under "method".
  EXPECT_EQ(job_refusal(qubits(2), R"({"observables": ["Z0"], "noise": {}, "mitigate": {"shots": 5}})"),
            "mitigate: give \"method\": one of zne, pea, pec, cdr, vd, readout [J008]");
  EXPECT_EQ(job_refusal(qubits(2), R"({"observables": ["Z0"], "noise": {}, "mitigate": "zne"})"), "read");
  EXPECT_EQ(job_refusal(qubits(2), R"({"shots": 100, "noise": {}, "mitigate": "readout"})"), "read");
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
