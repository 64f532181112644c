// The Sampler V2 back-end against stand-ins of the token service and the
// API on this computer.
#include "sampler_v2.hpp"

#include "base/loopback_server.test.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace kiv_zuverur_qpu::sampler_v2::stand_in_test {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using testing::LoopbackServer;

std::atomic<std::uint64_t> g_now{1'000'000};
std::uint64_t test_clock() { return g_now.load(); }

const std::string kToken = "access-token-0123456789abcdef";

NativeProgram rz_program(std::vector<native::Place> measured) {
  NativeProgram program;
  program.gates = {native::Sx{0}, native::Cz{0, 1}};
  program.layout = measured;
  program.final_layout = std::move(measured);
  program.qubits = static_cast<std::uint8_t>(program.final_layout.size());
  return program;
}

class SamplerStandIn : public ::testing::Test {
 protected:
  SamplerStandIn() {
    g_now = 1'000'000;
    token_answer(Json{{"access_token", kToken}, {"expires_in", 3600}});
  }

  SamplerV2 sampler(std::string key = "api-key-1234") {
    SamplerV2 made = SamplerV2::with_endpoints(
        SamplerV2::create(std::make_unique<transport::Curl>(), std::move(key), "crn:v1:test", "dev"),
        server_.url("/api"), server_.url("/identity/token"));
    made.clock = test_clock;
    return made;
  }
  void token_answer(const Json& answer) { server_.answer("POST", "/identity/token", {200, answer.dump()}); }
  std::size_t token_requests() const {
    std::size_t n = 0;
    for (const auto& r : server_.received()) n += r.path == "/identity/token" ? 1 : 0;
    return n;
  }
  void configuration(const Json& answer) { server_.answer("GET", "/api/backends/dev/configuration", {200, answer.dump()}); }

  LoopbackServer server_;
};

Json configuration_of(Json n_qubits, Json basis = {"rz", "sx", "x", "cz", "measure"}) {
  return {{"n_qubits", std::move(n_qubits)}, {"basis_gates", std::move(basis)}, {"coupling_map", {{0, 1}, {1, 2}}}};
}

TEST_F(SamplerStandIn, KeepsTheTokenUntilAMinuteIsLeft) {
  SamplerV2 s = sampler("ab c/");
  token_answer(Json{{"access_token", kToken}, {"expiration", 1'000'061}, {"expires_in", 5}});
  transport::Request request;
  request.url = server_.url("/api/x");
  auto first = s.authed(request);
  ASSERT_TRUE(first.ok()) << first.error().message();
  ASSERT_TRUE(s.authed(request).ok());
  EXPECT_EQ(token_requests(), 1u);  // expiring at now + 61: kept ("expiration" wins over "expires_in")
  g_now = 1'000'001;                // now + 60 is left: renewed
  token_answer(Json{{"access_token", kToken}});
  ASSERT_TRUE(s.authed(request).ok());
  EXPECT_EQ(token_requests(), 2u);
  g_now = 1'000'001 + 3539;  // no stated life: an hour
  ASSERT_TRUE(s.authed(request).ok());
  EXPECT_EQ(token_requests(), 2u);
  g_now = 1'000'001 + 3540;
  ASSERT_TRUE(s.authed(request).ok());
  EXPECT_EQ(token_requests(), 3u);

  const auto received = server_.received();
  EXPECT_EQ(received[0].body, "grant_type=urn%3Aibm%3Aparams%3Aoauth%3Agrant-type%3Aapikey&apikey=ab%20c%2F");
  EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(received[0].header("Accept"), "application/json");

  const auto& headers = first->headers;
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Authorization", "Bearer " + kToken}));
  EXPECT_EQ(headers[1], (std::pair<std::string, std::string>{"Service-CRN", "crn:v1:test"}));
  EXPECT_EQ(headers[2], (std::pair<std::string, std::string>{"IBM-API-Version", "2026-04-15"}));
  EXPECT_EQ(headers[3], (std::pair<std::string, std::string>{"Accept", "application/json"}));
}

TEST_F(SamplerStandIn, AFailedTokenRequestKeepsNothing) {
  SamplerV2 s = sampler();
  server_.answer("POST", "/identity/token", {400, "bad key"});
  transport::Request request;
  request.url = server_.url("/api/x");
  EXPECT_EQ(s.authed(request).error().message(), "HTTP 400: bad key");
  token_answer(Json{{"token", "x"}});
  EXPECT_EQ(s.authed(request).error().message(), "unexpected answer: no `access_token`");
  EXPECT_EQ(token_requests(), 2u);
}

TEST_F(SamplerStandIn, AnErrorEchoingTheAccessTokenHidesIt) {
  SamplerV2 s = sampler();
  server_.answer("GET", "/api/backends/dev/configuration", {401, "token " + kToken + " expired"});
  EXPECT_EQ(s.device().error().message(), "HTTP 401: token \xE2\x80\xA6 expired");
}

TEST_F(SamplerStandIn, ReadsTheBackendsConfiguration) {
  SamplerV2 s = sampler();
  Json own = configuration_of(3);
  own["gates"] = {{{"name", "sx"}, {"coupling_map", {{0, 2}}}}, {{"name", "cz"}, {"coupling_map", {{2, 1}}}}};
  configuration(own);
  auto device = s.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->coupling.neighbours, (std::vector<std::vector<native::Place>>{{}, {2}, {1}}));
  EXPECT_EQ(device->name, "sampler-v2:dev");
  EXPECT_EQ(device->basis, native::kRzSxXCz);
  EXPECT_EQ(device->provenance, Provenance(kiv_zuverur::zuverur_fabric::Silicon{}));
  const auto api_request = server_.received().back();
  EXPECT_EQ(api_request.header("Authorization"), "Bearer " + kToken);
  EXPECT_EQ(api_request.header("IBM-API-Version"), "2026-04-15");

  own.erase("gates");
  own["simulator"] = true;
  configuration(own);
  SamplerV2 sim = SamplerV2::with_endpoints(SamplerV2::create(std::make_unique<transport::Curl>(), "k-1234", "crn", "sim"),
                                            server_.url("/api"), server_.url("/identity/token"));
  server_.answer("GET", "/api/backends/sim/configuration", {200, own.dump()});
  device = sim.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->provenance, Provenance(kiv_zuverur::zuverur_fabric::Simulator{"the service's sim simulator"}));
  EXPECT_EQ(device->name, "sampler-v2:sim");
  EXPECT_EQ(device->coupling.neighbours, (std::vector<std::vector<native::Place>>{{1}, {0, 2}, {1}}));
  auto details = sim.details();
  ASSERT_TRUE(details.ok());
  EXPECT_EQ(details->protocol, "sampler-v2");
}

TEST_F(SamplerStandIn, RefusesAConfigurationItCannotUse) {
  SamplerV2 s = sampler();
  std::vector<std::pair<Json, std::string>> cases = {
      {configuration_of(3, {"x", "sx", "cz"}),
       "unexpected answer: dev has no `rz` among its basis gates [\"x\", \"sx\", \"cz\"]"},
      {configuration_of(3, {"rz", "sx", "x", "ecr", 7}),
       "unexpected answer: dev has no `cz` among its basis gates [\"rz\", \"sx\", \"x\", \"ecr\"]"},
      {{{"n_qubits", 3}}, "unexpected answer: no `basis_gates`"},
      {{{"n_qubits", 3}, {"basis_gates", {"rz", "sx", "x", "cz"}}}, "unexpected answer: no coupling_map"},
      {{{"n_qubits", 3}, {"basis_gates", {"rz", "sx", "x", "cz"}}, {"coupling_map", "0-1"}},
       "unexpected answer: coupling_map is not a list"},
      {{{"n_qubits", 3}, {"basis_gates", {"rz", "sx", "x", "cz"}}, {"coupling_map", {{0, 1, 2}}}},
       "unexpected answer: a coupling pair [0,1,2]"},
      {{{"n_qubits", 3}, {"basis_gates", {"rz", "sx", "x", "cz"}}, {"coupling_map", {{0, 70000}}}},
       "unexpected answer: a coupling pair [0,70000]"},
      {{{"n_qubits", 3}, {"basis_gates", {"rz", "sx", "x", "cz"}}, {"coupling_map", {{1, 1}}}},
       "compiling for the device: coupling map: pair (1, 1) on 3 qubits"},
  };
  for (const Json& n : {Json(0), Json(-1), Json(2.0), Json(70000), Json("3")}) {
    cases.emplace_back(configuration_of(n), "unexpected answer: n_qubits");
  }
  for (const auto& [answer, failure] : cases) {
    configuration(answer);
    EXPECT_EQ(s.device().error().message(), failure) << answer;
  }
}

TEST_F(SamplerStandIn, SubmitsOneCompactJob) {
  SamplerV2 s = sampler();
  const NativeProgram program = rz_program({0, 1});
  const std::string text = kiv_zuverur::json::dump(program.qasm3());
  EXPECT_EQ(kiv_zuverur::json::dump(s.body(program, 100)),
            "{\"program_id\":\"sampler\",\"backend\":\"dev\",\"params\":{\"version\":2,\"pubs\":[[" + text +
                ",null,100]],\"options\":{\"dynamical_decoupling\":{\"enable\":false},\"twirling\":{\"enable_gates\":"
                "false,\"enable_measure\":false}}}}");

  NativeProgram gpi = program;
  gpi.basis = native::kGpiZz;
  gpi.gates = {native::Gpi{0, {1, 2}}};
  EXPECT_EQ(s.submit(gpi, 10).error().message(), "configuration: this service runs rz, sx, x and cz");
  EXPECT_TRUE(server_.received().empty());

  server_.answer("POST", "/api/jobs", {200, Json{{"id", "job-7"}}.dump()});
  auto id = s.submit_seeded(program, 100, 5);
  ASSERT_TRUE(id.ok()) << id.error().message();
  EXPECT_EQ(*id, "job-7");
  const auto sent = server_.received().back();
  EXPECT_EQ(sent.body, kiv_zuverur::json::dump(s.body(program, 100)));
  std::vector<std::string> names;
  for (const auto& [name, value] : sent.headers) {
    if (name == "Content-Type" || name == "Authorization" || name == "Service-CRN" || name == "IBM-API-Version" ||
        name == "Accept") {
      names.push_back(name);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "Authorization", "Service-CRN", "IBM-API-Version", "Accept"}));
}

TEST_F(SamplerStandIn, TheJobsStateWord) {
  SamplerV2 s = sampler();
  const std::string path = "/api/jobs/j1?exclude_params=true";
  const std::vector<std::pair<Json, JobStatus>> cases = {
      {{{"state", {{"status", "Failed"}, {"reason", "calibration"}}}}, {JobStatus::Ended{"Failed", "calibration"}}},
      {{{"status", "Running"}}, {JobStatus::Pending{}}},
      {{{"state", {{"status", "Queued"}}}, {"status", "Completed"}}, {JobStatus::Pending{}}},
      {{{"status", "Completed"}}, {JobStatus::Done{}}},
      {{{"status", "Cancelled"}}, {JobStatus::Ended{"Cancelled", ""}}},
  };
  for (const auto& [answer, status] : cases) {
    server_.answer("GET", path, {200, answer.dump()});
    auto read = s.status("j1");
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(*read, status) << answer;
  }
  server_.answer("GET", path, {200, Json{{"state", {{"reason", "x"}}}}.dump()});
  EXPECT_EQ(s.status("j1").error().message(), "unexpected answer: no job status");
  // A job id travels as one path segment.
  EXPECT_EQ(s.status("a/../b?x").error().message(), "HTTP 404: ");
  EXPECT_EQ(server_.received().back().path, "/api/jobs/a%2F..%2Fb%3Fx?exclude_params=true");
}

TEST_F(SamplerStandIn, CountsTheSamples) {
  SamplerV2 s = sampler();
  const NativeProgram program = rz_program({0, 1});
  const auto results = [&](const Json& samples) {
    server_.answer("GET", "/api/jobs/j2/results",
                   {200, Json{{"results", {{{"data", {{"c", {{"samples", samples}}}}}}}}}.dump()});
  };
  results({"0x0", "0x3", "0x3", "0x+3"});
  auto stated = s.counts_stated("j2", program, 4, std::nullopt);
  ASSERT_TRUE(stated.ok()) << stated.error().message();
  EXPECT_EQ(stated->counts, (Counts{{0, 1}, {3, 3}}));
  EXPECT_EQ(stated->source, CountsSource{CountsSource::Value::Shots});
  EXPECT_EQ(stated->info, JobInfo{});
  EXPECT_EQ(s.counts("j2", program).value(), stated->counts);

  const std::vector<std::pair<Json, std::string>> cases = {
      {{"0x4"}, "counts: outcome 4 is outside a 2-bit register"},
      {{"0X3"}, "unexpected answer: sample \"0X3\" is not hex"},
      {{"3"}, "unexpected answer: sample \"3\" is not hex"},
      {{"0x"}, "unexpected answer: sample \"0x\" is not hex"},
      {{"0xg"}, "unexpected answer: sample \"0xg\" is not hex"},
      {{"0x1ffffffffffffffff"}, "unexpected answer: sample \"0x1ffffffffffffffff\" is not hex"},
      {{3}, "unexpected answer: a sample is not a string"},
  };
  for (const auto& [samples, failure] : cases) {
    results(samples);
    EXPECT_EQ(s.counts_stated("j2", program, 1, std::nullopt).error().message(), failure) << samples;
  }
  server_.answer("GET", "/api/jobs/j2/results", {200, Json{{"results", Json::array()}}.dump()});
  EXPECT_EQ(s.counts("j2", program).error().message(), "unexpected answer: no results[0].data.c.samples");
}

TEST_F(SamplerStandIn, WhatTheClientStatesAndWillNotDo) {
  SamplerV2 s = sampler();
  EXPECT_EQ(s.cancel("j").error().message(), "unsupported: this client cannot cancel a job");
  EXPECT_FALSE(s.can_cancel());
  EXPECT_EQ(s.open_call("describe", Json::object()).error().message(),
            "unsupported: this client speaks no open-protocol message");
  EXPECT_EQ(s.open_describe(), std::nullopt);
  EXPECT_EQ(s.estimate(rz_program({0}), 10).value(), std::nullopt);
  EXPECT_EQ(s.qubit_names(rz_program({0})).value(), std::nullopt);
  auto record = s.execution(rz_program({0}));
  ASSERT_TRUE(record.ok() && record->has_value());
  const Json& r = **record;
  EXPECT_EQ(r["sent"]["settings"], (Json{{"/params/options/dynamical_decoupling/enable", false},
                                         {"/params/options/twirling/enable_gates", false},
                                         {"/params/options/twirling/enable_measure", false}}));
  EXPECT_EQ(r["twirling"], "off");
  EXPECT_EQ(r["decoupling"], "off");
  EXPECT_EQ(r["mitigation"], "default");
  EXPECT_EQ(r["verbatim"], false);
  EXPECT_TRUE(server_.received().empty());

  // The key and the token go only over https or to this computer.
  const auto plain = [&](std::string api, std::string iam) {
    return SamplerV2::with_endpoints(SamplerV2::create(std::make_unique<transport::Curl>(), "k-1234", "crn", "dev"),
                                     std::move(api), std::move(iam))
        .device()
        .error()
        .message();
  };
  EXPECT_EQ(plain(server_.url("/api"), "http://192.0.2.1/token"),
            "transport: http://192.0.2.1/token is not https: a credential goes only over https, or plain http to this "
            "computer");
  EXPECT_EQ(plain("http://192.0.2.1/api", server_.url("/identity/token")),
            "transport: http://192.0.2.1/api/backends/dev/configuration is not https: a credential goes only over "
            "https, or plain http to this computer");
}

TEST(SamplerV2, BuiltInEndpointsUntilReplaced) {
  auto sampler = SamplerV2::create(std::make_unique<transport::Curl>("curl", 120), "key", "crn", "backend");
  EXPECT_EQ(sampler.api(), kApiEndpoint);
  EXPECT_EQ(sampler.iam(), kIamEndpoint);
  auto moved = SamplerV2::with_endpoints(std::move(sampler), "http://127.0.0.1:9/api", "http://127.0.0.1:9/iam");
  EXPECT_EQ(moved.api(), "http://127.0.0.1:9/api");
  EXPECT_EQ(moved.iam(), "http://127.0.0.1:9/iam");
}

}  // namespace kiv_zuverur_qpu::sampler_v2::stand_in_test
