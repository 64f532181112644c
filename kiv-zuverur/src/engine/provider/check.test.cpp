#include "engine/provider/check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/provider/job_result.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::provider {
namespace {

constexpr const char* kBellPair = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
constexpr const char* kCompiledText = "OPENQASM 3.0; sx $0; rz(pi/2) $0; cz $0, $1; c[0] = measure $0; c[1] = measure $1;";

const Json kRequest = Json{{"provider", "ibm"}, {"qasm", kBellPair}, {"shots", 10}};

// What this system's Sampler V2 client states for the request it sends.
Json sampler_execution() {
  const Json body = Json::parse(R"({"program_id": "sampler", "backend": "ibm_x", "params": {"pubs": [],
    "options": {"dynamical_decoupling": {"enable": false}, "twirling": {"enable_gates": false, "enable_measure": false}}}})");
  return client_execution(body,
                          {"/params/options/dynamical_decoupling/enable", "/params/options/twirling/enable_gates",
                           "/params/options/twirling/enable_measure"},
                          std::nullopt, {"default", "off", "off", "default", "default"}, false,
                          "decoupling and twirling are sent off");
}

// A sound sampler-v2 result of the Bell pair on a processor, as the sealing
// writes it.
Json sound_result() {
  const Request request = read_named(kRequest, std::nullopt).value();
  Measured measured;
  measured.counts = {{0, 6}, {3, 4}};
  measured.calibration = "2026-12-01";
  measured.provider = Json{{"name", "ibm"},  {"kind", "sampler-v2"}, {"protocol", "sampler-v2"},
                           {"device", "ibm_x"}, {"provenance", "silicon"}, {"qubits", 5},
                           {"basis", "rzsxxcz"}, {"describe", std::string(64, 'a')}};
  measured.compiled = Json{{"basis", "rzsxxcz"},
                           {"program", hash::hex(hash::blake3(std::string_view(kCompiledText)))},
                           {"qasm3", kCompiledText},
                           {"native_gates", 3},
                           {"two_qubit_gates", 1},
                           {"swaps", 0},
                           {"layout", {0, 1}},
                           {"final_layout", {0, 1}},
                           {"checked", "bit-exact"}};
  measured.job = Json{{"id", "job-1"}, {"polls", 2}};
  measured.cost = Json{{"free", false}, {"confirmed", true}, {"confirmed_by", "submit"}, {"estimate", Json::object()},
                       {"charged", nullptr}};
  measured.energy = Json{{"unmetered", "the provider states no energy for this job"}};
  Stated stated;
  stated.execution = sampler_execution();
  stated.counts_source = CountsSource{CountsSource::Value::Shots};
  return result_of(request, std::move(measured), stated).value();
}

// `document` with the value at `pointer` replaced (or added); a null
// `value` removes the member.
Json with(Json document, const std::string& pointer, const Json& value) {
  const Json::json_pointer path(pointer);
  if (value.is_null()) {
    document[path.parent_pointer()].erase(path.back());
  } else {
    document[path] = value;
  }
  return document;
}

std::vector<std::string> problems_of(const Json& request, const Json& result) { return check(request, result).problems; }
using Codes = std::vector<std::string>;

TEST(ProviderCheck, ASoundResultGetsNoProblemAndAStatedReading) {
  const Json result = sound_result();
  const Checked checked = check(kRequest, result);
  EXPECT_EQ(checked.problems, Codes{});
  ASSERT_TRUE(checked.record.has_value());
  EXPECT_EQ(json::dump(*checked.record),
            R"({"form":"stated","class":"measured","read_as":"measured","provenance":"silicon","kind":"sampler-v2",)"
            R"("counts_source":"shots","execution":)" +
                json::dump(result.at("execution")) + R"(,"approximate":false})");
}

TEST(ProviderCheck, ResultsOfOtherMethodsClaimNoProviderClass) {
  const Json exact = Json::parse(R"({"method": "statevector", "accuracy": {"class": "exact"}})");
  const Checked clean = check(kRequest, exact);
  EXPECT_EQ(clean.problems, Codes{});
  EXPECT_FALSE(clean.record.has_value());
  for (const char* cls : {"measured", "simulated"}) {
    const Checked claimed = check(kRequest, with(exact, "/accuracy/class", cls));
    EXPECT_EQ(claimed.problems, Codes{"provider_class"});
    EXPECT_FALSE(claimed.record.has_value());
  }
  EXPECT_EQ(problems_of(kRequest, Json::array({1})), Codes{});
  EXPECT_EQ(problems_of(Json("x"), Json(nullptr)), Codes{});
}

TEST(ProviderCheck, EarlierFormIsReadAsItsProvenanceSays) {
  Json earlier = with(with(sound_result(), "/counts_source", nullptr), "/execution", nullptr);
  earlier = with(earlier, "/provider/provenance", "simulator:x");
  // Only the first four steps look at it: a broken cost goes unnoticed.
  earlier = with(earlier, "/cost", "free");
  const Checked checked = check(kRequest, earlier);
  EXPECT_EQ(checked.problems, Codes{});
  EXPECT_EQ(json::dump(*checked.record),
            R"({"form":"earlier","class":"measured","read_as":"simulated","provenance":"simulator:x","kind":"sampler-v2",)"
            R"("note":"of the earlier form, whose class is measured whatever ran: its provenance is a simulator's or an )"
            R"(emulator's, so read it as simulated","note_unstated":"of the earlier form: it states neither where its )"
            R"(counts come from nor what was set at the provider"})");
  EXPECT_EQ(problems_of(kRequest, with(earlier, "/accuracy/approximate", true)), Codes{"provider_class"});
  EXPECT_EQ(problems_of(kRequest, with(earlier, "/accuracy/class", "simulated")), Codes{"provider_class"});
}

TEST(ProviderCheck, ClassAgainstProvenance) {
  const Json result = sound_result();
  const Json simulated = with(with(result, "/provider/provenance", "simulator:aer"), "/accuracy/class", "simulated");
  const std::vector<std::pair<Json, Codes>> cases = {
      {with(result, "/accuracy/class", "simulated"), {"provider_class"}},
      {with(result, "/provider/provenance", "simulator:aer"), {"provider_class"}},
      {simulated, {}},
      {with(simulated, "/accuracy/approximate", true), {}},
      {with(simulated, "/accuracy/approximate", false), {"provider_class"}},
      {with(result, "/accuracy/approximate", true), {"provider_class"}},
      {with(result, "/provider/provenance", "Silicon"), {"provider_class", "provider_members"}},
  };
  for (const auto& [document, codes] : cases) EXPECT_EQ(problems_of(kRequest, document), codes) << json::dump(document["accuracy"]);
}

TEST(ProviderCheck, TheProviderAndTheShotsAsked) {
  const Json result = sound_result();
  Json unnamed = kRequest;
  unnamed.erase("provider");
  EXPECT_EQ(problems_of(unnamed, result), Codes{"request_provider"});
  EXPECT_EQ(problems_of(with(unnamed, "/provider", nullptr), result), Codes{"request_provider"});
  const Json allowed = with(unnamed, "/contract", Json{{"providers", "allowed"}});
  EXPECT_EQ(problems_of(allowed, result), Codes{"request_provider"});
  EXPECT_EQ(problems_of(allowed, with(result, "/planner", Json{{"choice", "provider:ibm"}})), Codes{});
  EXPECT_EQ(problems_of(allowed, with(result, "/planner", Json{{"choice", "provider:other"}})), Codes{"request_provider"});
  EXPECT_EQ(problems_of(with(allowed, "/provider", 5), with(result, "/planner", Json{{"choice", "provider:ibm"}})),
            Codes{"request_provider"});
  EXPECT_EQ(problems_of(with(kRequest, "/provider", "IBM"), result), Codes{"request_provider"});

  Json no_shots = kRequest;
  no_shots.erase("shots");
  EXPECT_EQ(problems_of(no_shots, result), Codes{"request_shots"});
  EXPECT_EQ(problems_of(with(kRequest, "/shots", 10.0), result), Codes{});
  EXPECT_EQ(problems_of(with(kRequest, "/shots", 11), result), Codes{"request_shots"});
}

TEST(ProviderCheck, CountsFitTogether) {
  const Json result = sound_result();
  const std::vector<std::pair<Json, Codes>> cases = {
      {with(result, "/counts", Json{{"00", 6}, {"111", 4}}), {"counts"}},
      {with(result, "/counts", Json{{"00", 6}, {"12", 4}}), {"counts"}},
      {with(result, "/counts", Json{{"00", 10}, {"11", 0}}), {"counts"}},
      {with(result, "/counts", Json{{"00", 8.5}, {"11", 1.5}}), {"counts"}},
      {with(result, "/counts", Json{{"00", 6}, {"11", 3}}), {"counts"}},
      {with(result, "/counts", Json::object()), {"counts"}},
      {with(result, "/counts", Json{{"00", 6.0}, {"11", 4}}), {}},
      {with(result, "/omitted_shots", -0.0), {}},
      {with(result, "/distinct_outcomes", 3), {"counts"}},
      {with(result, "/omitted_shots", "0"), {"counts"}},
  };
  for (const auto& [document, codes] : cases) {
    EXPECT_EQ(problems_of(kRequest, document), codes) << json::dump(document["counts"]);
  }
}

TEST(ProviderCheck, KeptOutcomesAndTheShotsLeftOut) {
  // 65536 kept outcomes of one shot each, and five more shots left out.
  Json counts = Json::object();
  auto& members = static_cast<Json::object_t::Container&>(counts.get_ref<Json::object_t&>());
  for (std::uint32_t value = 0; value < kMostKeptOutcomes; ++value) {
    std::string bits(17, '0');
    for (int b = 0; b < 17; ++b) bits[16 - b] = ((value >> b) & 1U) != 0 ? '1' : '0';
    members.emplace_back(std::move(bits), Json(1));
  }
  Json result = Json{{"method", "provider"}, {"accuracy", {{"class", "measured"}}}, {"shots", 65541},
                     {"provider", {{"name", "ibm"}}}, {"counts", counts}, {"distinct_outcomes", 70000},
                     {"omitted_shots", 5}};
  const Json request = Json{{"provider", "ibm"}, {"shots", 65541}};
  EXPECT_EQ(problems_of(request, result), Codes{});
  EXPECT_EQ(problems_of(request, with(result, "/distinct_outcomes", 65536)), Codes{"counts"});
  members.pop_back();
  EXPECT_EQ(problems_of(with(request, "/shots", 65540), with(with(result, "/counts", counts), "/shots", 65540)),
            Codes{"counts"});
}

TEST(ProviderCheck, MembersOfTheBlocks) {
  const Json result = sound_result();
  const std::vector<std::pair<Json, Codes>> cases = {
      {with(result, "/provider/basis", "gpizz"), {"provider_members"}},
      {with(result, "/compiled/basis", "rzsx"), {"provider_members"}},
      {with(result, "/provider/name", ""), {"request_provider", "provider_members"}},
      {with(result, "/provider/describe", std::string(63, 'a')), {"provider_members"}},
      {with(result, "/provider/qubits", 0), {"provider_members"}},
      {with(result, "/calibration", nullptr), {"provider_members"}},
      {with(result, "/compiled/layout", Json{0, -1}), {"provider_members"}},
      {with(result, "/compiled/swaps", 1.5), {"provider_members"}},
      {with(result, "/job/id", ""), {"provider_members"}},
      {with(result, "/job/polls", nullptr), {"provider_members"}},
      {with(result, "/ideal/computed", "yes"), {"provider_members"}},
      {with(result, "/cost/charged", nullptr), {"provider_members"}},
      {with(result, "/cost/charged", Json{{"amount", "1.20"}, {"currency", "USD"}}), {}},
      {with(result, "/cost/charged", Json{{"amount", 1.2}, {"currency", "USD"}}), {"provider_members"}},
      {with(result, "/energy/service_kwh", 0.5), {"provider_members"}},
      {with(with(result, "/energy/service_kwh", 0.5), "/energy/service_kwh_is", "stated"), {}},
      {with(result, "/engine/name", "other"), {"provider_members"}},
      {with(result, "/schema", "kiv.zuverur.job-result/2"), {"provider_members"}},
      // A malformed digest is the members' problem, not the program's.
      {with(result, "/compiled/program", hash::hex(hash::blake3(std::string_view(kCompiledText))).replace(0, 1, "A")),
       {"provider_members"}},
      {with(result, "/compiled/program", hash::hex(hash::blake3(std::string_view("another text")))), {"compiled_program"}},
      {with(result, "/compiled/qasm3", nullptr), {"provider_members"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(problems_of(kRequest, cases[i].first), cases[i].second) << i;
}

TEST(ProviderCheck, QubitNamesCoverWhatTheProgramUses) {
  const Json compiled = sound_result().at("compiled");
  const Json named = with(compiled, "/qubit_names", Json{{"0", "QB1"}, {"1", "QB2"}});
  const std::vector<std::tuple<Json, std::optional<std::string_view>, std::optional<std::string_view>, bool>> cases = {
      {compiled, "sampler-v2", "client", true},
      {compiled, "cloud-tasks", "client", false},
      {compiled, "prx-circuits", "client", false},
      {compiled, "cloud-tasks", "provider", true},
      {named, "cloud-tasks", "client", true},
      {with(named, "/qasm3", "x $3;"), "cloud-tasks", "client", false},
      {with(named, "/qasm3", "x $01; y $; z $0;"), std::nullopt, std::nullopt, true},
      {with(named, "/qasm3", "x $99999999999999999999;"), std::nullopt, std::nullopt, false},
      {with(named, "/qubit_names/03", "QB4"), std::nullopt, std::nullopt, false},
      {with(named, "/qubit_names/1", ""), std::nullopt, std::nullopt, false},
      {with(named, "/qubit_names", Json::array()), std::nullopt, std::nullopt, false},
      {with(named, "/final_layout", Json{1.0, 0}), std::nullopt, std::nullopt, true},
      {with(named, "/layout", Json{2}), std::nullopt, std::nullopt, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [block, kind, stated_by, ok] = cases[i];
    EXPECT_EQ(names_ok(block, kind, stated_by), ok) << i;
  }
  const Json tasks = with(sound_result(), "/provider/kind", "cloud-tasks");
  EXPECT_EQ(problems_of(kRequest, tasks), (Codes{"provider_members", "execution"}));
}

TEST(ProviderCheck, ExecutionAndCountsSourceAgainstTheKind) {
  const Json result = sound_result();
  const Json nobody = Json::parse(R"({"stated_by": "nobody", "verbatim": null, "mitigation": "unknown",
    "twirling": "unknown", "decoupling": "unknown", "remapping": "unknown", "optimisation": "unknown"})");
  const Json by_provider = with(with(nobody, "/stated_by", "provider"), "/verbatim", false);
  const Json process = with(with(result, "/provider/kind", "process"), "/provider/protocol", "kiv.zuverur.provider/1");
  const std::vector<std::pair<Json, Codes>> cases = {
      {with(result, "/execution/note", nullptr), {}},
      {with(result, "/execution/twirling", "default"), {"execution"}},
      {with(result, "/execution/twirling", "none"), {"execution"}},
      {with(result, "/execution", nobody), {}},
      {with(result, "/execution", by_provider), {"execution"}},
      {with(result, "/counts_source", "probabilities"), {"counts_source"}},
      {with(result, "/counts_source", "Shots"), {"counts_source"}},
      {with(process, "/counts_source", "probabilities"), {"execution"}},
      {with(process, "/execution", nobody), {}},
      {with(process, "/execution", by_provider), {}},
      {with(with(result, "/provider/kind", "other"), "/counts_source", "vendor_counts"), {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(problems_of(kRequest, cases[i].first), cases[i].second) << i;
}

TEST(ProviderCheck, NativeTurnsNoiseModelGivesItsSecondRecord) {
  const StepWords words = {"off", "default", "default", "default", "default"};
  const Json body = Json::parse(R"({"type": "circuit", "backend": "simulator", "shots": 10, "noise": {"model": "aria-1"},
    "input": {"gateset": "native"}, "settings": {"error_mitigation": {"debiasing": false}}})");
  const Json record = client_execution(body, {"/input/gateset", "/settings/error_mitigation/debiasing", "/noise/model"},
                                       std::nullopt, words, false, "debiasing is off");
  Json result = with(sound_result(), "/execution", record);
  result = with(with(result, "/provider/kind", "native-turns"), "/counts_source", "probabilities");
  result = with(with(result, "/provider/provenance", "simulator:ionq"), "/accuracy/class", "simulated");
  EXPECT_EQ(problems_of(kRequest, result), Codes{});
  EXPECT_EQ(problems_of(kRequest, with(with(result, "/provider/provenance", "silicon"), "/accuracy/class", "measured")),
            Codes{"execution"});
  EXPECT_EQ(problems_of(kRequest, with(result, "/execution/sent/settings/~1noise~1model", "")), Codes{"execution"});
}

TEST(ProviderCheck, ARunNotFreeIsConfirmedByItsSubmission) {
  const Json result = sound_result();
  const auto cost = [&](const char* text) {
    Json block = Json::parse(text);
    block["estimate"] = Json::object();
    block["charged"] = nullptr;
    return problems_of(kRequest, with(result, "/cost", block));
  };
  EXPECT_EQ(cost(R"({"free": true, "confirmed": false})"), Codes{});
  EXPECT_EQ(cost(R"({"free": false, "confirmed": true})"), Codes{});
  EXPECT_EQ(cost(R"({"free": true, "confirmed": true})"), Codes{"cost_confirmation"});
  EXPECT_EQ(cost(R"({"free": false, "confirmed": false})"), Codes{"cost_confirmation"});
  EXPECT_EQ(cost(R"({"free": false, "confirmed": true, "confirmed_by": "submit"})"), Codes{});
  EXPECT_EQ(cost(R"({"free": false, "confirmed": true, "confirmed_by": "dialog"})"), Codes{"cost_confirmation"});
  EXPECT_EQ(cost(R"({"free": true, "confirmed": true, "confirmed_by": "submit"})"), Codes{"cost_confirmation"});
  EXPECT_EQ(problems_of(kRequest, with(result, "/cost", nullptr)), Codes{"provider_members"});
}

TEST(ProviderCheck, NeverThrowsWhateverTheTypes) {
  const Json result = sound_result();
  for (const char* pointer : {"/provider", "/compiled", "/job", "/cost", "/energy", "/ideal", "/counts", "/execution",
                              "/accuracy", "/shots", "/engine", "/planner", "/compiled/qubit_names", "/compiled/layout",
                              "/execution/sent", "/execution/sent/settings"}) {
    for (const Json& value : {Json(1), Json("x"), Json::array({1, "a"}), Json(18446744073709551615ULL), Json(1e300),
                              Json(-1), Json(true)}) {
      const Checked checked = check(Json::array(), with(result, pointer, value));
      EXPECT_TRUE(checked.record.has_value());
      EXPECT_FALSE(checked.problems.empty()) << pointer << " " << json::dump(value);
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::provider
