// The IonQ back-end against a stand-in of its API on this computer.
#include "native_turns.hpp"

#include "base/loopback_server.test.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kiv_zuverur_qpu::native_turns::stand_in_test {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using testing::LoopbackServer;

// measured[b] is the qubit that classical bit b reads. The layout at the start and at the end are
// the same, as if no qubit had moved.
NativeProgram turns_program(std::vector<native::NativeGate> gates, std::vector<native::Place> measured) {
  NativeProgram program;
  program.basis = native::kGpiZz;
  program.gates = std::move(gates);
  // Copied here because the next line moves measured away.
  program.layout = measured;
  program.final_layout = std::move(measured);
  program.qubits = static_cast<std::uint8_t>(program.final_layout.size());
  return program;
}

// The test framework builds a new fixture for each test, so every test starts with its own server
// and an empty list of received requests.
class TurnsStandIn : public ::testing::Test {
 protected:
  // The client uses the real Curl transport against the loopback server, so headers, paths and
  // bodies are checked as they arrive over HTTP. The default is a hardware backend with no noise
  // model.
  NativeTurns turns(std::string backend = "qpu.aria-1", std::optional<std::string> noise = std::nullopt) {
    return NativeTurns(std::make_unique<transport::Curl>(), "ionq-key-1234", std::move(backend), server_.url("/v0.4"),
                       std::move(noise));
  }
  LoopbackServer server_;
};

TEST_F(TurnsStandIn, TheBackendIsAFullyConnectedDevice) {
  NativeTurns aria = turns();
  // 0 and 65 lie just outside the accepted 1 to 64; 11.0 is a whole number held as a double, and
  // "8" is text.
  for (const Json& qubits : {Json(0), Json(65), Json(11.0), Json(-1), Json("8")}) {
    server_.answer("GET", "/v0.4/backends/qpu.aria-1", {200, Json{{"qubits", qubits}}.dump()});
    EXPECT_EQ(aria.device().error().message(), "unexpected answer: qubits") << qubits;
  }
  server_.answer("GET", "/v0.4/backends/qpu.aria-1", {200, Json{{"qubits", 3}}.dump()});
  auto device = aria.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->name, "native-turns:qpu.aria-1");
  EXPECT_EQ(device->basis, native::kGpiZz);
  EXPECT_EQ(device->provenance, Provenance(kiv_zuverur::zuverur_fabric::Silicon{}));
  // Entry p lists the places joined to p, so with three qubits each one names the other two.
  EXPECT_EQ(device->coupling.neighbours, (std::vector<std::vector<native::Place>>{{1, 2}, {0, 2}, {0, 1}}));
  const auto request = server_.received().back();
  EXPECT_EQ(request.header("Authorization"), "apiKey ionq-key-1234");
  EXPECT_EQ(request.header("Accept"), "application/json");

  for (const auto& [noise, name] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {std::nullopt, "native-turns simulator, noise ideal"}, {"aria-1", "native-turns simulator, noise aria-1"}}) {
    NativeTurns simulator = turns("simulator", noise);
    // 64 is the largest count accepted, the other side of the 65 refused above.
    server_.answer("GET", "/v0.4/backends/simulator", {200, Json{{"qubits", 64}}.dump()});
    device = simulator.device();
    ASSERT_TRUE(device.ok()) << device.error().message();
    EXPECT_EQ(device->provenance, Provenance(kiv_zuverur::zuverur_fabric::Simulator{name}));
    EXPECT_EQ(device->coupling.places(), 64u);
    EXPECT_EQ(simulator.details()->protocol, "native-turns");
  }
  EXPECT_TRUE(complete(1).neighbours[0].empty());
}

TEST_F(TurnsStandIn, TheJobBodyInTurns) {
  // The gate on 7 lies above both measured qubits, so the width must come out as 8 and not 6. The
  // angles are 3/4, 1/2² = 1/4 and 0 of a turn.
  const NativeProgram program =
      turns_program({native::Gpi{7, {3, 2}}, native::Zz{2, 5, {1, 2}}, native::Gpi2{5, {0, 0}}}, {5, 2});
  auto body = turns("simulator", "aria-1").body(program, 50);
  ASSERT_TRUE(body.ok()) << body.error().message();
  // Comparing the text fixes the order of the keys too, and that a zero phase is written 0.0 and
  // not 0.
  EXPECT_EQ(kiv_zuverur::json::dump(*body),
            "{\"type\":\"ionq.circuit.v1\",\"backend\":\"simulator\",\"shots\":50,\"settings\":{\"error_mitigation\":"
            "{\"debiasing\":false}},\"input\":{\"gateset\":\"native\",\"qubits\":8,\"circuit\":[{\"gate\":\"gpi\","
            "\"target\":7,\"phase\":0.75},{\"gate\":\"zz\",\"targets\":[2,5],\"angle\":0.25},{\"gate\":\"gpi2\","
            "\"target\":5,\"phase\":0.0}]},\"noise\":{\"model\":\"aria-1\"}}");
  // The same noise model on a hardware backend must not reach the job.
  body = turns("qpu.aria-1", "aria-1").body(program, 50);
  ASSERT_TRUE(body.ok());
  EXPECT_FALSE(body->contains("noise"));
  EXPECT_EQ(turns().body(turns_program({}, {}), 1).value()["input"]["qubits"], 0);

  // The family is right and the first gate is accepted, so it is the check on each gate that
  // refuses the Rz.
  NativeProgram rz = turns_program({native::Gpi{0, {1, 1}}, native::Rz{0, {1, 2}}}, {0});
  EXPECT_EQ(turns().body(rz, 1).error().message(),
            "configuration: Rz(0, Dyadic { m: 1, k: 2 }) is not one of this service's native gates");
  // With another family the refusal comes before any gate is looked at, so the message no longer
  // names the Rz.
  rz.basis = native::kRzSxXCz;
  EXPECT_EQ(turns().body(rz, 1).error().message(), "configuration: this service runs gpi, gpi2 and zz");
  EXPECT_EQ(turns().execution(rz).value(), std::nullopt);
  EXPECT_EQ(turns().submit(rz, 1).error().message(), "configuration: this service runs gpi, gpi2 and zz");
  // Neither body, execution nor a refused submit may reach the service.
  EXPECT_TRUE(server_.received().empty());
}

TEST_F(TurnsStandIn, SubmitsAndAsksAfterTheJob) {
  NativeTurns aria = turns();
  server_.answer("POST", "/v0.4/jobs", {200, Json{{"id", "j-1"}}.dump()});
  const NativeProgram program = turns_program({native::Gpi{0, {1, 1}}}, {0});
  // The seed has no place in this service's job: the posted text must equal what body writes
  // without one.
  auto id = aria.submit_seeded(program, 10, 3);
  ASSERT_TRUE(id.ok()) << id.error().message();
  EXPECT_EQ(*id, "j-1");
  const auto posted = server_.received().back();
  EXPECT_EQ(posted.body, kiv_zuverur::json::dump(aria.body(program, 10).value()));
  std::vector<std::string> names;
  for (const auto& [name, value] : posted.headers) {
    // The HTTP client may add headers of its own, so only these three are kept, and their order is
    // what is compared.
    if (name == "Content-Type" || name == "Authorization" || name == "Accept") names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "Authorization", "Accept"}));

  const std::vector<std::pair<Json, JobStatus>> cases = {
      {{{"status", "ready"}}, {JobStatus::Pending{}}},
      {{{"status", "started"}}, {JobStatus::Pending{}}},
      {{{"status", "submitted"}}, {JobStatus::Pending{}}},
      {{{"status", "completed"}}, {JobStatus::Done{}}},
      {{{"status", "canceled"}, {"failure", {{"code", "x"}, {"error", "stopped"}}}},
       {JobStatus::Ended{"canceled", "{\"code\":\"x\",\"error\":\"stopped\"}"}}},
      {{{"status", "failed"}}, {JobStatus::Ended{"failed", ""}}},
  };
  // Each answer for the path takes the place of the one before. The last two cases show an ended
  // job with a failure record, given as JSON text, and one without, given as empty text.
  for (const auto& [record, status] : cases) {
    server_.answer("GET", "/v0.4/jobs/j-1", {200, record.dump()});
    auto read = aria.status("j-1");
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(*read, status) << record;
  }
  EXPECT_EQ(aria.status("a/../b?x").error().message(), "HTTP 404: ");
  EXPECT_EQ(server_.received().back().path, "/v0.4/jobs/a%2F..%2Fb%3Fx");
}

TEST_F(TurnsStandIn, ProbabilitiesBecomeCountsOverTheMeasuredBits) {
  NativeTurns aria = turns();
  // counts_stated makes two reads, so both answers must be in place before each call.
  const auto answers = [&](const Json& record, const Json& probabilities) {
    server_.answer("GET", "/v0.4/jobs/j", {200, record.dump()});
    server_.answer("GET", "/v0.4/jobs/j/results/probabilities", {200, probabilities.dump()});
  };
  // Bit 0 measures qubit 1 and bit 1 qubit 0.
  answers({{"stats", {{"kwh", 0.5}}}}, {{"3", 0.5}, {"+0", 0.25}, {"0", 0.25}});
  // Outcome 3 sets both qubits and so both bits: 0.5 × 8 = 4. "+0" and "0" are the same outcome,
  // and 0.25 + 0.25 gives the other 4.
  auto stated = aria.counts_stated("j", turns_program({}, {1, 0}), 8, std::nullopt);
  ASSERT_TRUE(stated.ok()) << stated.error().message();
  EXPECT_EQ(stated->counts, (Counts{{0, 4}, {3, 4}}));
  EXPECT_EQ(stated->info.service_kwh, 0.5);
  EXPECT_EQ(stated->source, CountsSource{CountsSource::Value::Probabilities});

  // A kwh that is text is passed over, and a probability of −0.0 is accepted as zero.
  answers({{"stats", {{"kwh", "lots"}}}}, {{"2", 0.75}, {"1", -0.0}, {"4", 0.25}});
  // Only qubit 1 is measured. Outcome 2 sets it, so 0.75 × 4 = 3 counts go to index 1; outcome 4
  // sets just qubit 2, so the remaining 1 goes to index 0.
  stated = aria.counts_stated("j", turns_program({}, {1}), 4, std::nullopt);
  ASSERT_TRUE(stated.ok()) << stated.error().message();
  EXPECT_EQ(stated->counts, (Counts{{0, 1}, {1, 3}}));
  EXPECT_EQ(stated->info.service_kwh, std::nullopt);

  // The long number is 2^64, one more than 64 bits can hold.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"-1", 0.5}}, "counts: outcome \"-1\" is not a decimal integer"},
      {{{"", 0.5}}, "counts: outcome \"\" is not a decimal integer"},
      {{{"0x3", 0.5}}, "counts: outcome \"0x3\" is not a decimal integer"},
      {{{"3 ", 0.5}}, "counts: outcome \"3 \" is not a decimal integer"},
      {{{"18446744073709551616", 0.5}}, "counts: outcome \"18446744073709551616\" is not a decimal integer"},
      {{{"3", nullptr}}, "counts: probability of \"3\""},
      {{{"3", "x"}}, "counts: probability of \"3\""},
      {{{"3", -0.1}}, "counts: probability of \"3\""},
      {Json::array(), "unexpected answer: probabilities is not a map"},
  };
  for (const auto& [probabilities, failure] : cases) {
    // The job record is empty here, which shows that a missing stats is no error.
    answers(Json::object(), probabilities);
    EXPECT_EQ(aria.counts_stated("j", turns_program({}, {0}), 4, std::nullopt).error().message(), failure)
        << probabilities;
  }

  std::vector<native::Place> wide;
  // 27 measured qubits are one more than the table takes; the outcome itself is a valid one.
  for (native::Place q = 0; q < 27; ++q) wide.push_back(q);
  answers(Json::object(), {{"0", 1}});
  EXPECT_EQ(aria.counts_stated("j", turns_program({}, wide), 4, std::nullopt).error().message(),
            "counts: 27 bits; counts over at most 26 are read");
}

TEST_F(TurnsStandIn, WhatTheClientStatesAndWillNotDo) {
  NativeTurns simulator = turns("simulator", "aria-1");
  // NativeTurns defines none of the calls checked here down to qubit_names, so these are the
  // answers of its base class.
  EXPECT_EQ(simulator.cancel("j").error().message(), "unsupported: this client cannot cancel a job");
  EXPECT_FALSE(simulator.can_cancel());
  EXPECT_EQ(simulator.open_call("submit", Json::object()).error().message(),
            "unsupported: this client speaks no open-protocol message");
  EXPECT_EQ(simulator.qubit_names(turns_program({}, {0})).value(), std::nullopt);
  auto record = simulator.execution(turns_program({native::Gpi{0, {1, 1}}}, {0}));
  ASSERT_TRUE(record.ok() && record->has_value());
  // Refers into record, which therefore has to stay alive for the checks below.
  const Json& r = **record;
  EXPECT_EQ(r["sent"]["settings"], (Json{{"/input/gateset", "native"},
                                         {"/settings/error_mitigation/debiasing", false},
                                         {"/noise/model", "aria-1"}}));
  EXPECT_EQ(r["mitigation"], "off");
  EXPECT_EQ(r["twirling"], "default");
  EXPECT_EQ(r["verbatim"], false);
  // The execution record and the refusals above are all made without asking the service.
  EXPECT_TRUE(server_.received().empty());

  // Plain http to another computer: the request must fail on the scheme, before the key leaves
  // this one.
  NativeTurns remote(std::make_unique<transport::Curl>(), "ionq-key-1234", "simulator", "http://192.0.2.1/v0.4",
                     std::nullopt);
  EXPECT_EQ(remote.device().error().message(),
            "transport: http://192.0.2.1/v0.4/backends/simulator is not https: a credential goes only over https, or "
            "plain http to this computer");
}

}  // namespace kiv_zuverur_qpu::native_turns::stand_in_test
