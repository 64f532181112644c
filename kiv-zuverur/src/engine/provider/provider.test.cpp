#include "engine/provider/provider.hpp"

#include <gtest/gtest.h>

#include "json.hpp"

namespace kiv_zuverur::engine::provider {
namespace {

TEST(ClassOfProvenance, WordsAndWhatTheyMean) {
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> cases = {
      {"silicon", "measured"},
      {"silicon:ankaa-3", std::nullopt},
      {"simulator", "simulated"},
      {"emulator", "simulated"},
      {"simulator:sv1", "simulated"},
      {"emulator:h1-1e", "simulated"},
      {"simulator:", "simulated"},
      {"Simulator", std::nullopt},
      {"simulators", std::nullopt},
      {"", std::nullopt},
      {":simulator", std::nullopt},
  };
  for (const auto& [provenance, cls] : cases) EXPECT_EQ(class_of_provenance(provenance), cls) << provenance;
}

constexpr const char* kBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The request {"qasm": Bell pair} with `members` written over it.
Json bell_with(const char* members) {
  Json request = Json::object();
  request["qasm"] = kBell;
  request.update(Json::parse(members));
  return request;
}

std::string refusal_of(const Json& request, std::optional<std::string_view> name = "braket") {
  const auto read = read_named(request, name);
  return read.ok() ? "reads" : read.error().message;
}

TEST(ReadNamed, RefusalsInTheirOrder) {
  const std::string no_name = "a provider job names its provider: \"provider\": \"<name>\"";
  const std::string whole_shots = "\"shots\" is a whole number";
  const std::string beyond =
      ": a whole number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it alike and "
      "the receipt binds it";
  const std::vector<std::tuple<Json, std::optional<std::string_view>, std::string>> cases = {
      {bell_with(R"({"provider":""})"), "braket", no_name},
      // A provider that is no name is not run as the caller's.
      {bell_with(R"({"provider":5})"), "braket", "provider is a provider's name, not 5 [J003]"},
      {bell_with(R"({"provider":{"name":"ionq"}})"), std::nullopt,
       "provider is a provider's name, not {\"name\":\"ionq\"} [J003]"},
      {bell_with("{}"), std::nullopt, no_name},
      {bell_with("{}"), "", no_name},
      {Json::parse("[1]"), std::nullopt, no_name},
      {Json::parse("[1]"), "braket", "a job needs \"qasm\": an OpenQASM 3 program"},
      {Json::parse(R"({"qasm":5})"), "braket", "a job needs \"qasm\": an OpenQASM 3 program"},
      {bell_with(R"({"contract":{"x":9007199254740992}})"), "braket", "`contract.x`" + beyond},
      {bell_with(R"({"seed":9007199254740992})"), "braket", "`seed`" + beyond},
      {bell_with(R"({"zzz":[9007199254740991,-9007199254740992],"seed":9007199254740993})"), "braket",
       "`zzz[1]`" + beyond},
      {bell_with(R"({"observables":[],"x":[{"y":18446744073709551615}]})"), "braket", "`x[0].y`" + beyond},
      {Json("OPENQASM 3.0;"), std::nullopt, no_name},
      {bell_with(R"({"observables":null,"amplitudes":null,"noise":null,"options":null,"method":null,"shots":1.5e0})"),
       "braket", whole_shots},
      {bell_with(R"({"qasm":"OPENQASM 3.0; qubit q; h r;","shots":0})"), "braket",
       "line 1: no qubit register named r; declare it first, e.g. `qubit[2] r;` [Q102]"},
      {bell_with(R"({"observables":[]})"), "braket",
       "\"observables\": a device answers counts; ask for shots, and take expectation values from the counts"},
      {bell_with(R"({"amplitudes":["00"]})"), "braket", "\"amplitudes\": a device answers counts, not amplitudes"},
      {bell_with(R"({"noise":{}})"), "braket",
       "\"noise\": a device's noise is its own; a noise model is for the engine's methods"},
      {bell_with(R"({"method":"statevector","qasm":"nonsense"})"), "braket",
       "\"method\": \"statevector\" names one of the engine's methods; a provider job runs on the provider's device"},
      {bell_with(R"({"method":3})"), "braket",
       "\"method\": 3 names one of the engine's methods; a provider job runs on the provider's device"},
      {bell_with(R"({"options":[]})"), "braket",
       "\"options\": a provider job takes none; the options are the engine's methods'"},
      {bell_with(R"({"options":{"fusion":3}})"), "braket",
       "\"options\": a provider job takes none; the options are the engine's methods'"},
      {bell_with(R"({"shots":0})"), "braket", "a provider job asks for counts: give at least one shot"},
      {bell_with(R"({"shots":1000001})"), "braket", "1000001 shots; at most 1000000"},
      {bell_with(R"({"shots":1024.5})"), "braket", whole_shots},
      {bell_with(R"({"shots":1024.0,"seed":7e0})"), "braket", "reads"},  // whole numbers however written
      {bell_with(R"({"shots":-1})"), "braket", whole_shots},
      {bell_with(R"({"shots":"5"})"), "braket", whole_shots},
      {bell_with(R"({"seed":-1})"), "braket", "\"seed\" is a whole number"},
      {bell_with(R"({"seed":7.5})"), "braket", "\"seed\" is a whole number"},
      {bell_with(R"({"qasm":"OPENQASM 3.0; qubit q; bit c; c = measure q; x q;"})"), "braket",
       "this program measures a qubit and then acts on it, resets a qubit after its first gate, or acts on measured "
       "bits; a provider job takes programs whose measurements all come at the end"},
  };
  for (const auto& [request, name, expected] : cases) {
    EXPECT_EQ(refusal_of(request, name), expected) << json::dump(request);
  }
  EXPECT_EQ(refusal_of(bell_with(R"({"qasm":"OPENQASM 3.0; qubit q; rz(0.3) q;","shots":0})")),
            "a provider job is compiled exactly to the device's own gates, so every angle must be a dyadic multiple of "
            "2π (2πm/2^k): the angle 0.3 is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32) [Q500]");
  EXPECT_NE(refusal_of(bell_with(R"({"qasm":"OPENQASM 3.0; qubit q; h r;"})")).find(" [Q"), std::string::npos);
}

// A new provider job's request holds only what its readers take: a
// misspelt "shotz" would have run 1024 shots on a device.
TEST(ReadMembers, AMemberNoReaderTakesIsRefusedNamingIt) {
  EXPECT_TRUE(
      read_members(json::parse(R"({"qasm":"h q;","shots":10,"seed":1,"provider":"lab","contract":{}})").value()).ok());
  const Status misspelt = read_members(json::parse(R"({"qasm":"h q;","shotz":10})").value());
  ASSERT_FALSE(misspelt.ok());
  EXPECT_EQ(misspelt.error().message,
            "`shotz` is no member of a provider job's request; its members are provider, qasm, observables, "
            "amplitudes, noise, method, options, shots, seed, contract [J003]");
}

TEST(ReadNamed, WhatReads) {
  for (const char* members :
       {R"({"observables":null,"amplitudes":null,"noise":null})", R"({"method":"auto"})", R"({"method":"provider"})",
        R"({"options":{}})", R"({"shots":1000000})", R"({"shots":null})"}) {
    EXPECT_EQ(refusal_of(bell_with(members)), "reads") << members;
  }
  const auto read = read_named(bell_with(R"({"provider":"ionq","seed":7})"), "braket");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->provider, "ionq");
  EXPECT_EQ(read->shots, kDefaultShots);
  EXPECT_EQ(read->seed, 7u);
  EXPECT_EQ(read->program.qubit_count, 2u);
  EXPECT_EQ(read->circuit.n_qubits, 2u);
  const auto defaulted = read_named(bell_with(R"({"provider":null,"shots":12})"), "braket");
  ASSERT_TRUE(defaulted.ok());
  EXPECT_EQ(defaulted->provider, "braket");
  EXPECT_EQ(defaulted->shots, 12u);
  EXPECT_FALSE(defaulted->seed.has_value());
}

}  // namespace
}  // namespace kiv_zuverur::engine::provider
