/*
 * Drives the back-end through curl requests to a loopback server, so the URLs, headers and bodies
 * it sends are tested along with what it makes of the answers. A test registers an answer under a
 * method and path, calls the provider, then compares the result or the requests the server
 * recorded. The provider carries place names from one call to the next: device() has to succeed
 * before a body or a list of qubit names can name its places, while status and counts are read
 * without it. Most refusals are compared by their whole text, so rewording a message in the
 * back-end fails a test here.
 */
#include "prx_circuits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/loopback_server.test.hpp"
#include "base/overloaded.hpp"

namespace kiv_zuverur_qpu::prx_circuits {
namespace {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using testing::LoopbackServer;

// Three qubits in a line, cz listed twice for one pair, a locus of three
// names, one naming no place, and numbers among the qubit names.
const Json kArchitecture = Json::parse(R"({
  "qubits": ["QB1", 7, "QB2", "QB3"],
  "gates": {
    "prx": {"implementations": {"drag": {"loci": [["QB1"], ["QB2"], ["QB3"]]}}},
    "cz": {"implementations": {
      "tgss": {"loci": [["QB1", "QB2"], ["QB2", "QB3", "QB1"], ["QB3", "QB9"]]},
      "crf": {"loci": [["QB1", "QB2"], ["QB2", "QB3"]]}}},
    "measure": {"implementations": {"const": {"loci": [["QB1"], ["QB2"], ["QB3"]]}}}}})");

// Members are built in the order declared, and the provider's endpoint comes from server.url(), so
// the server has to stay above the provider.
struct Service {
  LoopbackServer server;
  PrxCircuits provider;

  // A test that wants another computer gives its name here and again to architecture(), whose path
  // otherwise stays that of qc1.
  explicit Service(std::string qc = "qc1")
      : provider(std::make_unique<transport::Curl>("curl", 20), "tok-secret", std::move(qc), server.url("/api/v1")) {}

  // Registers the answer device() will read. Tests that loop over answers register the same path
  // again and count on the newest one being served.
  void architecture(const Json& answer, std::string_view qc = "qc1") {
    server.answer("GET", "/api/v1/calibration-sets/" + std::string(qc) + "/default/dynamic-quantum-architecture",
                  {200, answer.dump()});
  }
};

// Entry i of `measured` is the physical place read into classical bit i: {2, 0, 1} reads place 2
// into c0, place 0 into c1 and place 1 into c2. The size and the layout are taken before the
// vector is moved into final_layout.
NativeProgram prx_program(std::vector<native::NativeGate> gates, std::vector<std::uint16_t> measured) {
  NativeProgram program;
  program.basis = native::kPrxCz;
  program.qubits = static_cast<std::uint8_t>(measured.size());
  program.layout = measured;
  program.final_layout = std::move(measured);
  program.gates = std::move(gates);
  return program;
}

TEST(PrxDevice, PlacesPairsAndProvenanceFromTheArchitecture) {
  Service service;
  service.architecture(kArchitecture);
  auto device = service.provider.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->name, "prx-circuits:qc1");
  EXPECT_EQ(device->basis, native::kPrxCz);
  EXPECT_EQ(device->provenance, Provenance{kiv_zuverur::zuverur_fabric::Silicon{}});
  // The cz loci give (0, 1) twice and (1, 2) once; the repeated pair leaves a single link, and the
  // middle place has a neighbour on either side.
  EXPECT_EQ(device->coupling.neighbours, (std::vector<std::vector<std::uint16_t>>{{1}, {0, 2}, {1}}));
  // The number 7 takes no index, so QB2 is place 1 although it stands third in the list.
  EXPECT_EQ(service.provider.names(), (std::vector<std::string>{"QB1", "QB2", "QB3"}));
  // In the order written, tgss gives (0, 1) and loses its locus of three names and the one with
  // QB9; crf then gives (0, 1) again and (1, 2). Loci of one name, as prx has, give no pair.
  EXPECT_EQ(locus_pairs(kArchitecture["gates"]["cz"], service.provider.names()),
            (std::vector<native::PlacePair>{{0, 1}, {0, 1}, {1, 2}}));
  EXPECT_EQ(locus_pairs(kArchitecture["gates"]["prx"], service.provider.names()), std::vector<native::PlacePair>{});

  // The ending ":mock" alone turns the provenance from silicon to a simulator; it stays part of
  // the name in the path and in the device's name.
  Service mock("qc1:mock");
  mock.architecture(kArchitecture, "qc1:mock");
  auto simulated = mock.provider.device();
  ASSERT_TRUE(simulated.ok()) << simulated.error().message();
  EXPECT_EQ(simulated->provenance, Provenance{kiv_zuverur::zuverur_fabric::Simulator{"prx-circuits qc1:mock"}});
  EXPECT_EQ(simulated->name, "prx-circuits:qc1:mock");
}

TEST(PrxDevice, ResonatorsTakeMovesQubitFirstOnly) {
  Service service;
  service.architecture(Json::parse(R"({"qubits": ["QB1", "QB2"], "computational_resonators": ["CR1"],
    "gates": {"prx": {}, "measure": {},
      "cz": {"implementations": {"tgss": {"loci": [["QB1", "CR1"], ["QB2", "CR1"]]}}},
      "move": {"implementations": {"tgss": {"loci": [["QB1", "CR1"], ["CR1", "QB2"]]}}}}})"));
  auto device = service.provider.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->coupling.places(), 3u);
  // CR1 follows the two qubits as place 2. Both qubits have a cz with it, but only the move locus
  // written qubit first, QB1 then CR1, makes a link; the one written CR1 then QB2 adds nothing, so
  // the list is {0} and not {0, 1}.
  EXPECT_EQ(device->coupling.resonators, (std::vector<native::ResonatorLinks>{{2, {0}}}));
  EXPECT_EQ(service.provider.names(), (std::vector<std::string>{"QB1", "QB2", "CR1"}));
}

TEST(PrxDevice, RefusalsKeepTheNamesRead) {
  Service service;
  service.architecture(kArchitecture);
  ASSERT_TRUE(service.provider.device().ok());
  // The answers fail at successive checks. The first has no gates either, yet the message is about
  // its places, so those are counted first; numbers in the list count as no qubit, and a resonator
  // without qubits is not enough. The last answer has all its gates and fails only at the
  // coupling, where A is place 0, R1 is 1 and R2 is 2.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"qubits": []})", "unexpected answer: 0 qubits and 0 resonators"},
      {R"({"qubits": [1, 2], "computational_resonators": ["CR1"]})", "unexpected answer: 0 qubits and 1 resonators"},
      {R"({"qubits": "QB1"})", "unexpected answer: qubits is not a list"},
      {R"({"gates": {}})", "unexpected answer: no `qubits`"},
      {R"({"qubits": ["QB1"], "gates": {"prx": {}, "cz": {}}})", "unexpected answer: qc1 has no `measure` gate"},
      {R"({"qubits": ["QB1"], "gates": []})", "unexpected answer: qc1 has no `prx` gate"},
      {R"({"qubits": ["A"], "computational_resonators": ["R1", "R2"], "gates": {"prx": {}, "measure": {},
          "cz": {"implementations": {"x": {"loci": [["R1", "R2"]]}}}}})",
       "compiling for the device: coupling map: pair (1, 2) joins two resonators"},
  };
  for (const auto& [answer, message] : refused) {
    service.architecture(Json::parse(answer));
    auto device = service.provider.device();
    ASSERT_FALSE(device.ok()) << answer;
    EXPECT_EQ(device.error().message(), message);
    // The last answer names A, R1 and R2 before it is refused. Were those kept, a later body would
    // address the wrong places, so the names of the good reading have to survive each refusal.
    EXPECT_EQ(service.provider.names(), (std::vector<std::string>{"QB1", "QB2", "QB3"}));
  }
}

TEST(PrxBody, InstructionsFromTheProgram) {
  Service service;
  const NativeProgram program =
      prx_program({native::Prx{0, {1, 2}, {3, 2}}, native::Cz{1, 2}}, std::vector<std::uint16_t>{2, 0, 1});
  EXPECT_EQ(service.provider.body(program, 100).error().message(),
            "configuration: physical qubit 0 has no name; read the device first");
  EXPECT_EQ(service.provider.qubit_names(program).error().message(),
            "configuration: physical qubit 0 has no name; read the device first");
  // A program that cannot be sent is no error here: the call succeeds and holds no record, where
  // body() and qubit_names() fail.
  EXPECT_EQ(service.provider.execution(program).value(), std::nullopt);

  service.architecture(kArchitecture);
  ASSERT_TRUE(service.provider.device().ok());
  // A dyadic {m, k} is m / 2^k of a full turn, brought to at most half a turn either way: {1, 2}
  // is a quarter turn, 1.5707..., and {3, 2} is three quarters, written as minus one quarter. The
  // measurements come last, in the order of the classical bits and not of the places.
  EXPECT_EQ(service.provider.body(program, 100).value().dump(),
            R"({"circuits":[{"name":"kiv","instructions":[)"
            R"({"name":"prx","locus":["QB1"],"args":{"angle":1.5707963267948966,"phase":-1.5707963267948966}},)"
            R"({"name":"cz","locus":["QB2","QB3"],"args":{}},)"
            R"({"name":"measure","locus":["QB3"],"args":{"key":"c0"}},)"
            R"({"name":"measure","locus":["QB1"],"args":{"key":"c1"}},)"
            R"({"name":"measure","locus":["QB2"],"args":{"key":"c2"}}]}],"shots":100})");
  // Half a turn, {1, 1}, stays positive pi and does not fold to minus pi. With nothing measured
  // the instructions end at the last gate.
  const Json half = service.provider.body(prx_program({native::Prx{2, {1, 1}, {0, 0}}, native::Move{0, 1}}, {}), 1).value();
  EXPECT_EQ(half["circuits"][0]["instructions"].dump(),
            R"([{"name":"prx","locus":["QB3"],"args":{"angle":3.141592653589793,"phase":0.0}},)"
            R"({"name":"move","locus":["QB1","QB2"],"args":{}}])");

  EXPECT_EQ(service.provider.body(prx_program({native::Rz{0, {1, 2}}}, {0}), 1).error().message(),
            "configuration: Rz(0, Dyadic { m: 1, k: 2 }) is not one of this service's instructions");
  NativeProgram trapped = prx_program({}, {0});
  // The program has no gates at all, so it is the basis itself that is refused, not a gate found
  // on the way.
  trapped.basis = native::kGpiZz;
  EXPECT_EQ(service.provider.body(trapped, 1).error().message(), "configuration: this service runs prx and cz");
  EXPECT_EQ(service.provider.execution(trapped).value(), std::nullopt);

  // The names are listed by place, though the program measures the places in the order 2, 0, 1.
  EXPECT_EQ(service.provider.qubit_names(program).value(), (QubitNames{{0, "QB1"}, {1, "QB2"}, {2, "QB3"}}));
  const Json record = service.provider.execution(program).value().value();
  for (const char* step : {"mitigation", "twirling", "decoupling", "remapping", "optimisation"}) {
    EXPECT_EQ(record[step], "default") << step;
  }
  EXPECT_EQ(record["stated_by"], "client");
  EXPECT_EQ(record["verbatim"], false);
  EXPECT_EQ(record["sent"]["fields"], Json::parse(R"(["circuits", "shots"])"));
  EXPECT_EQ(record["note"],
            "this client sends only circuits and shots: it sets nothing, so every step is the service's default, "
            "whatever that is");
}

// The headers this back-end sets, in the order sent (curl adds its own).
std::vector<std::string> our_headers(const LoopbackServer::Received& received) {
  std::vector<std::string> ours;
  for (const auto& [name, value] : received.headers) {
    // Headers curl adds by itself, such as Host or Content-Length, are dropped, so the comparison
    // does not hang on curl's own choices. Accept-Encoding is kept because the counts request sets
    // it.
    if (name == "Content-Type" || name == "Authorization" || name == "Accept" || name == "Accept-Encoding") {
      ours.push_back(name + ": " + value);
    }
  }
  return ours;
}

TEST(PrxJobs, RequestsCarryTheirHeadersInOrder) {
  Service service;
  service.architecture(kArchitecture);
  // The slash and the space in the id force the later paths to escape it: sent as it stands, the
  // slash would split the id into two path segments.
  service.server.answer("POST", "/api/v1/jobs/qc1/circuit", {200, R"({"id": "job/1 x"})"});
  service.server.answer("GET", "/api/v1/jobs/job%2F1%20x", {200, R"({"status": "completed"})"});
  service.server.answer("GET", "/api/v1/jobs/job%2F1%20x/artifacts/measurement_counts",
                        {200, R"([{"measurement_keys": ["c0"], "counts": {"1": 4}}])"});
  const NativeProgram program = prx_program({}, {0});
  ASSERT_TRUE(service.provider.device().ok());
  const auto id = service.provider.submit_seeded(program, 8, 7);
  ASSERT_TRUE(id.ok()) << id.error().message();
  EXPECT_EQ(id.value(), "job/1 x");
  EXPECT_EQ(service.provider.status(id.value()).value(), JobStatus{JobStatus::Done{}});
  EXPECT_EQ(service.provider.counts(id.value(), program).value(), (Counts{{1, 4}}));

  const auto received = service.server.received();
  // The indices below follow the calls: the architecture, the submission, the status, the counts.
  ASSERT_EQ(received.size(), 4u);
  const std::vector<std::string> plain = {"Authorization: Bearer tok-secret", "Accept: application/json"};
  EXPECT_EQ(our_headers(received[0]), plain);
  EXPECT_EQ(our_headers(received[1]),
            (std::vector<std::string>{"Content-Type: application/json; charset=UTF-8", "Authorization: Bearer tok-secret",
                                      "Accept: application/json"}));
  // The body equals one made from the program and its 8 shots alone, so the 7 given to
  // submit_seeded() never reaches the service.
  EXPECT_EQ(received[1].body, service.provider.body(program, 8).value().dump());
  EXPECT_EQ(our_headers(received[2]), plain);
  EXPECT_EQ(our_headers(received[3]),
            (std::vector<std::string>{"Authorization: Bearer tok-secret", "Accept: application/json",
                                      "Accept-Encoding: identity"}));

  // The token goes over https or to this computer only.
  PrxCircuits exposed(std::make_unique<transport::Curl>("curl", 20), "tok-secret", "qc1", "http://example.invalid/api");
  // Names ending in .invalid are reserved and do not resolve, so a request that did go out would
  // fail with some other message than the one looked for.
  const std::string refused = exposed.device().error().message();
  EXPECT_NE(refused.find("is not https"), std::string::npos) << refused;
}

TEST(PrxJobs, StatusWords) {
  Service service;
  // The words are matched exactly: "Completed" with a capital waits like any unknown word. The
  // reason is the compact JSON text of "errors", so a missing member gives an empty reason and an
  // explicit null gives the word null.
  const std::vector<std::pair<std::string, JobStatus>> cases = {
      {R"({"status": "completed"})", JobStatus{JobStatus::Done{}}},
      {R"({"status": "failed"})", JobStatus{JobStatus::Ended{"failed", ""}}},
      {R"({"status": "failed", "errors": [{"message": "calibration", "code": 3}]})",
       JobStatus{JobStatus::Ended{"failed", R"([{"message":"calibration","code":3}])"}}},
      {R"({"status": "cancelled", "errors": null})", JobStatus{JobStatus::Ended{"cancelled", "null"}}},
      {R"({"status": "pending execution"})", JobStatus{JobStatus::Pending{}}},
      {R"({"status": "Completed"})", JobStatus{JobStatus::Pending{}}},
  };
  for (const auto& [answer, status] : cases) {
    service.server.answer("GET", "/api/v1/jobs/j1", {200, answer});
    auto asked = service.provider.status("j1");
    ASSERT_TRUE(asked.ok()) << asked.error().message();
    EXPECT_EQ(asked.value(), status) << answer;
  }
  // A status that is not a string is an error, not an unknown word to wait on.
  service.server.answer("GET", "/api/v1/jobs/j1", {200, R"({"status": 3})"});
  EXPECT_EQ(service.provider.status("j1").error().message(), "unexpected answer: `status` is not a string");
}

TEST(PrxJobs, CountsByMeasurementKey) {
  struct Case {
    std::string answer;
    std::uint8_t bits;
    Counts counts;
    std::string error;  // empty: read
  };
  // Builds the keys "c0" to "c26", one more than the 26 bits that are read.
  std::string keys27;
  for (int i = 0; i < 27; ++i) keys27 += std::string(i == 0 ? "" : ",") + "\"c" + std::to_string(i) + "\"";
  // The characters of an outcome follow the keys: with c1 before c0, "10" sets bit 1 and is the
  // value 2, "01" is 1, and the outcome counted 0 times is left out. The number in a key may have
  // a plus sign or leading zeros, so "c+1" and "c01" both mean bit 1. For 27 bits the limit is
  // reported although the outcome "x" is wrong too. Entries after the first circuit are not looked
  // at.
  const std::vector<Case> cases = {
      {R"([{"measurement_keys": ["c1", "c0"], "counts": {"10": 5, "01": 2, "00": 0}}])", 2, {{2, 5}, {1, 2}}, ""},
      {R"([{"measurement_keys": ["c+1", "c0"], "counts": {"10": 5}}])", 2, {{2, 5}}, ""},
      {R"([{"measurement_keys": ["c0", "c01"], "counts": {"10": 5}}])", 2, {{1, 5}}, ""},
      {R"([{"measurement_keys": [], "counts": {"": 9}}, {"x": 1}])", 0, {{0, 9}}, ""},
      {R"([{"measurement_keys": ["m0", "c1"], "counts": {}}])", 2, {},
       R"(unexpected answer: measurement keys ["m0", "c1"] for 2 classical bits)"},
      {R"([{"measurement_keys": ["c0", "c-1"], "counts": {}}])", 2, {},
       R"(unexpected answer: measurement keys ["c0", "c-1"] for 2 classical bits)"},
      {R"([{"measurement_keys": ["c0", "c1", "c1"], "counts": {}}])", 2, {},
       R"(unexpected answer: measurement keys ["c0", "c1", "c1"] for 2 classical bits)"},
      {R"([{"measurement_keys": ["c0", "c1"], "counts": {"012": 1}}])", 2, {}, R"(counts: outcome "012" for 2 bits)"},
      {R"([{"measurement_keys": ["c0", "c1"], "counts": {"1": 1}}])", 2, {}, R"(counts: outcome "1" for 2 bits)"},
      {R"([{"measurement_keys": ["c0", "c1"], "counts": {"11": 2.5}}])", 2, {}, R"(counts: count of "11")"},
      {R"([{"measurement_keys": ["c0", "c1"], "counts": {"11": -1}}])", 2, {}, R"(counts: count of "11")"},
      {R"([{"measurement_keys": ["c0", "c1"], "counts": [1]}])", 2, {}, "unexpected answer: counts is not a map"},
      {R"([{"measurement_keys": ["c0", "c1"]}])", 2, {}, "unexpected answer: no `counts`"},
      {R"([])", 2, {}, "unexpected answer: no circuit's counts"},
      {R"([{"measurement_keys": [)" + keys27 + R"(], "counts": {"x": 1}}])", 27, {},
       "counts: 27 bits; counts over at most 26 are read"},
  };
  Service service;
  for (const auto& [answer, bits, counts, error] : cases) {
    service.server.answer("GET", "/api/v1/jobs/j1/artifacts/measurement_counts", {200, answer});
    std::vector<std::uint16_t> measured(bits);
    for (std::uint16_t q = 0; q < bits; ++q) measured[q] = q;
    // The given shots are not held against the sum: the first case adds up to 7 of 10 and is still
    // read.
    auto stated = service.provider.counts_stated("j1", prx_program({}, measured), 10, std::nullopt);
    if (error.empty()) {
      ASSERT_TRUE(stated.ok()) << answer << ": " << stated.error().message();
      EXPECT_EQ(stated->counts, counts) << answer;
      EXPECT_EQ(stated->info, JobInfo{});
      EXPECT_EQ(stated->execution, std::nullopt);
      // The service sends totals per outcome and not single shots, and the source has to say so.
      EXPECT_EQ(stated->source, CountsSource{CountsSource::Value::VendorCounts});
    } else {
      ASSERT_FALSE(stated.ok()) << answer;
      EXPECT_EQ(stated.error().message(), error);
    }
  }
}

TEST(PrxJobs, WhatThisServiceDoesNotDo) {
  Service service;
  EXPECT_EQ(service.provider.cancel("j1").error().message(), "unsupported: this client cannot cancel a job");
  EXPECT_FALSE(service.provider.can_cancel());
  EXPECT_EQ(service.provider.open_call("status", Json::object()).error().message(),
            "unsupported: this client speaks no open-protocol message");
  EXPECT_EQ(service.provider.open_describe(), std::nullopt);
  EXPECT_EQ(service.provider.estimate(prx_program({}, {0}), 1).value(), std::nullopt);

  service.architecture(kArchitecture);
  auto details = service.provider.details();
  ASSERT_TRUE(details.ok()) << details.error().message();
  EXPECT_EQ(details->protocol, "prx-circuits");
  EXPECT_EQ(details->device["device"], "prx-circuits:qc1");
  // The one request is the architecture read by details(); refusing to cancel, the open-protocol
  // calls and the estimate sent nothing.
  EXPECT_TRUE(service.server.received().size() == 1u);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::prx_circuits
