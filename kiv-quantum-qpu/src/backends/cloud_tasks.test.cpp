/*
 * Pins down the exact refusals, addresses and device readings of the back-end. The first tests
 * call the name checks and address builders directly and need no server. The later ones use the
 * `StandIn` fixture, where a server on this computer plays the service: `tasks_for` stores an
 * answer under a new device's path and returns a back-end whose requests go there, while the
 * helpers above the fixture build such answers layer by layer. Since a back-end keeps its first
 * successful reading, a changed answer needs a new back-end from `tasks_for`.
 */
#include "cloud_tasks.hpp"

#include "base/loopback_server.test.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::cloud_tasks {
namespace {

namespace native = kiv_zuverur::zuverur_toolchain::native;

// Written out again here instead of shared with the code, so a change to the wording of a refusal
// has to be made in both places.
const std::string kRegionTail = " is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens";
const std::string kBucketTail =
    " is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and hyphens, starting and ending with a "
    "letter or a digit, with no two dots together, and not an address";

// The two long names stand on either side of the length limit: "a-" with 30 letters is 32
// characters and passes, with 31 it is 33 and fails.
TEST(CheckRegion, AcceptsOnlyTheShapeOfUsEast1) {
  const std::vector<std::string> accepted = {"us-east-1", "eu-west-2", "us-gov-west-1", "a-1", "a-b",
                                             "a-" + std::string(30, 'b')};
  for (const std::string& region : accepted) EXPECT_EQ(check_region(region), std::nullopt) << region;
  const std::vector<std::string> refused = {"US-east-1", "US-EAST-1", "useast1", "us--east-1", "-us-east", "us-east-", "",
                                            "us_east-1", "us-east-1 ", "a-" + std::string(31, 'b')};
  for (const std::string& region : refused) {
    EXPECT_EQ(check_region(region), kiv_zuverur::text::quoted(region) + kRegionTail) << region;
  }
  // A quotation mark in the name comes back escaped, so the quoted name in the message still has a
  // clear end.
  EXPECT_EQ(check_region("us\"east"), "\"us\\\"east\"" + kRegionTail);
}

TEST(CheckBucket, AcceptsBucketNamesOnly) {
  // The names made of numbers pass because they are no addresses: "1.2.3" has three parts,
  // "1.2.3.4.5" has five, and 256 and 999 are above 255. The last name is 1 + 61 + 1 = 63
  // characters, the longest allowed.
  const std::vector<std::string> accepted = {"abc",         "my.bucket",     "my.bucket-1", "1.2.3",
                                             "1.2.3.4.5",   "192.168.1.256", "999.1.1.1",   "a" + std::string(61, 'b') + "c"};
  for (const std::string& bucket : accepted) EXPECT_EQ(check_bucket(bucket), std::nullopt) << bucket;
  const std::vector<std::string> refused = {"192.168.1.1", "192.168.1.7", "010.0.0.255", "a..b", "my-.bucket",
                                            "my.-bucket", "-bucket", "bucket-", "My-bucket", "ab", "-abc", "abc-", ".abc", "Abc",
                                            "a_b", "a b c", "a" + std::string(62, 'b') + "c"};
  for (const std::string& bucket : refused) {
    EXPECT_EQ(check_bucket(bucket), kiv_zuverur::text::quoted(bucket) + kBucketTail) << bucket;
  }
}

TEST(CloudTasks, ChecksTheRegionThenTheBucket) {
  struct Case {
    std::string region;
    std::string bucket;
    std::optional<std::string> refusal;
  };
  // In the first case both names are wrong and the message speaks of the region alone, which fixes
  // the order of the checks. The prefix "configuration: " shows the kind of error.
  const std::vector<Case> cases = {
      {"Region", "B", "configuration: \"Region\"" + kRegionTail},
      {"us-east-1", "a..b", "configuration: \"a..b\"" + kBucketTail},
      {"us-east-1", "results", std::nullopt},
  };
  for (const Case& c : cases) {
    // The real transport is enough here, since `create` sends nothing.
    auto tasks = CloudTasks::create(std::make_unique<transport::Curl>(), Keys{"a", "b", std::nullopt}, c.region,
                                    "arn:aws:braket:::device/qpu/x", c.bucket);
    if (c.refusal) {
      ASSERT_FALSE(tasks.ok());
      EXPECT_EQ(tasks.error().message(), *c.refusal);
    } else {
      ASSERT_TRUE(tasks.ok()) << tasks.error().message();
      EXPECT_EQ(tasks.value().prefix, "kiv-quantum");
      EXPECT_EQ(tasks.value().basis, std::nullopt);
    }
  }
}

TEST(RegionOf, TheRegionOfATaskArn) {
  // The second case has an empty account and further colons in the task's id, and both are
  // accepted. The fourth lacks the account field, so it has one part too few.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"arn:aws:braket:eu-west-2:123456789012:quantum-task/abc", "eu-west-2"},
      {"arn:aws-us-gov:braket:us-gov-west-1::quantum-task/a:b:c", "us-gov-west-1"},
      {"arn:aws:braket:us-east-1:1:quantum-task/", "us-east-1"},
      {"arn:aws:braket:us-east-1:quantum-task/abc", std::nullopt},
      {"arn:aws:braket:US-EAST-1:1:quantum-task/abc", std::nullopt},
      {"arn:aws:s3:us-east-1:1:quantum-task/abc", std::nullopt},
      {"arn:aws:braket:us-east-1:1:device/qpu/x", std::nullopt},
      {"nra:aws:braket:us-east-1:1:quantum-task/abc", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& [arn, region] : cases) {
    const auto found = region_of(arn);
    // The view is copied into a string so that both sides of the comparison have the same type.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, region) << arn;
  }
}

TEST(Hosts, TheServiceHostsOrAStandIn) {
  EXPECT_EQ(Hosts{}.api_base("eu-west-2"), "https://braket.eu-west-2.amazonaws.com");
  EXPECT_EQ(CloudTasks::results_url("us-east-1", "my-results", "kiv-zuverur/abc"),
            "https://my-results.s3.us-east-1.amazonaws.com/kiv-zuverur/abc/results.json");
  // The dotted bucket moves from the host into the path; the hyphenated one above stays in the
  // host.
  EXPECT_EQ(CloudTasks::results_url("us-east-1", "my.results", "kiv-zuverur/abc"),
            "https://s3.us-east-1.amazonaws.com/my.results/kiv-zuverur/abc/results.json");
  // The space and the colon are encoded while the slash between the segments is kept.
  EXPECT_EQ(CloudTasks::results_url("us-east-1", "my-results", "a b/c:d"),
            "https://my-results.s3.us-east-1.amazonaws.com/a%20b/c%3Ad/results.json");
  const Hosts stand_in{"http://127.0.0.1:9"};
  EXPECT_EQ(stand_in.api_base("eu-west-2"), "http://127.0.0.1:9");
  EXPECT_EQ(stand_in.results_url("us-east-1", "b", "k/1"), "http://127.0.0.1:9/b/k/1/results.json");
}

// ---- the device, read from a stand-in service on this computer ----

Json capabilities_of(Json paradigm, Json service = Json::object()) {
  return Json{{"service", std::move(service)}, {"paradigm", std::move(paradigm)}};
}

// The default of 12 qubits need not match the graph: `kChain` names three, and a reading of it
// gives three places.
Json processor(Json gates, Json connectivity, std::uint64_t qubits = 12) {
  return capabilities_of(Json{{"qubitCount", qubits}, {"nativeGateSet", std::move(gates)}, {"connectivity", std::move(connectivity)}});
}

// The capabilities go in as dumped text, because the service's answer carries them as a string and
// not as a nested object.
Json answer_of(const Json& capabilities, std::string name = "Lab-1", std::string type = "QPU") {
  return Json{{"deviceName", std::move(name)},
              {"deviceType", std::move(type)},
              {"providerName", "Lab"},
              {"deviceStatus", "ONLINE"},
              {"deviceCapabilities", capabilities.dump()}};
}

// Labels with a gap, so that places and labels differ: 7, 8 and 10 take places 0, 1 and 2. The
// link 7-8 is stated from both ends, 8-10 from one end only.
const Json kChain = Json{{"fullyConnected", false}, {"connectivityGraph", {{"7", {"8"}}, {"8", {"7", "10"}}}}};

class StandIn : public ::testing::Test {
 protected:
  // A back-end whose device the stand-in answers with `answer`.
  CloudTasks tasks_for(const Json& answer, int status = 200) {
    // The counter gives each device a path of its own, so several back-ends in one test do not
    // replace each other's answers.
    arn_ = "arn:aws:braket:us-east-1::device/qpu/lab/d" + std::to_string(devices_++);
    server_.answer("GET", device_path(), {status, answer.dump()});
    auto tasks = CloudTasks::create(std::make_unique<transport::Curl>(), Keys{"AKIDTEST", "SECRETTEST", std::nullopt},
                                    "us-east-1", arn_, "results", Hosts{server_.url("")});
    // Taken without a check, as the region and bucket above are fixed and pass both checks.
    return std::move(tasks).value();
  }
  std::string device_path() const { return "/device/" + encode(arn_); }
  std::string error_of(const Json& answer) {
    CloudTasks tasks = tasks_for(answer);
    auto caps = tasks.capabilities();
    // A reading that succeeds gives "(read)", so a test that expects an error fails on the
    // comparison instead of asking a good result for its error.
    return caps.ok() ? "(read)" : caps.error().message();
  }

  testing::LoopbackServer server_;
  std::string arn_;
  int devices_ = 0;
};

TEST_F(StandIn, ReadsTheDeviceOnceWithASignedRequest) {
  CloudTasks tasks = tasks_for(answer_of(processor({"rz", "sx", "x", "cz"}, kChain)));
  auto caps = tasks.capabilities();
  ASSERT_TRUE(caps.ok()) << caps.error().message();
  EXPECT_EQ(caps->labels, (std::vector<std::uint64_t>{7, 8, 10}));
  // Neighbours are listed by place: 7 has 8, 8 has 7 and 10, and 10 has 8. The link stated twice
  // appears once, and the one stated from one end appears at both.
  EXPECT_EQ(caps->coupling.neighbours, (std::vector<std::vector<native::Place>>{{1}, {0, 2}, {1}}));
  EXPECT_EQ(caps->name, "Lab-1");
  EXPECT_EQ(caps->provider, "Lab");
  EXPECT_EQ(caps->status, "ONLINE");
  EXPECT_FALSE(caps->simulator);
  EXPECT_EQ(caps->basis, native::kRzSxXCz);

  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].path, device_path());
  EXPECT_NE(received[0].path.find("arn%3Aaws%3Abraket"), std::string::npos);
  EXPECT_EQ(received[0].header("Accept"), "application/json");
  const std::string authorization = received[0].header("Authorization").value_or("");
  EXPECT_TRUE(authorization.starts_with("AWS4-HMAC-SHA256 Credential=AKIDTEST/")) << authorization;
  // The scope holds the region and the service name that were passed to the signer. Accept is sent
  // but is not among the signed headers.
  EXPECT_NE(authorization.find("/us-east-1/braket/aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date, "),
            std::string::npos)
      << authorization;

  auto again = tasks.capabilities();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->labels, caps->labels);
  EXPECT_EQ(again->coupling, caps->coupling);
  EXPECT_EQ(server_.received().size(), 1u);  // the second reading sent nothing
}

TEST_F(StandIn, AFailedReadingIsNotKept) {
  CloudTasks tasks = tasks_for(Json{{"message", "busy"}}, 503);
  const std::string refused = tasks.capabilities().error().message();
  EXPECT_TRUE(refused.starts_with("HTTP 503")) << refused;
  // `arn_` still names the device made last, so this replaces the 503 under the same path and the
  // same back-end can try again.
  server_.answer("GET", device_path(), {200, answer_of(processor({"prx", "cz"}, kChain)).dump()});
  auto caps = tasks.capabilities();
  ASSERT_TRUE(caps.ok()) << caps.error().message();
  EXPECT_EQ(caps->basis, native::kPrxCz);
  // Two requests show that the failure was not kept; a kept one would have left the count at 1.
  EXPECT_EQ(server_.received().size(), 2u);
}

TEST_F(StandIn, TheNativeFamilyOfAProcessor) {
  struct Case {
    Json gates;
    std::optional<std::uint8_t> basis;  // none: refused as unsupported
    bool rx_native = false;
  };
  // The first case also shows that upper-case names are read. In the second, x beside rx rules out
  // the rx-native way and no sx or v is there for the others. In the third, prx with cz wins over
  // rx. The 4 in the seventh is skipped as it is no string.
  const std::vector<Case> cases = {
      {{"RZ", "RX", "CZ"}, native::kRzSxXCz, true},
      {{"rz", "rx", "cz", "x"}, std::nullopt},
      {{"prx", "cz", "rx", "rz"}, native::kPrxCz, false},
      {{"rz", "sx", "x", "cz", "ecr"}, native::kRzSxXCz},
      {{"rz", "v", "x", "cz"}, native::kRzSxXCz},
      {{"gpi", "gpi2", "zz"}, native::kGpiZz},
      {{"prx", "xx", 4}, native::kPrxRzXx},
      {{"gpi", "gpi2", "ms"}, std::nullopt},
      {Json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    CloudTasks tasks = tasks_for(answer_of(processor(c.gates, kChain)));
    auto caps = tasks.capabilities();
    if (!c.basis) {
      ASSERT_FALSE(caps.ok()) << c.gates;
      std::string listed;
      for (const Json& g : c.gates) {
        // `get` throws for an entry that is not a string, so a refused case may list strings only.
        std::string name = g.get<std::string>();
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        listed += (listed.empty() ? "" : ", ") + name;
      }
      EXPECT_EQ(caps.error().message(),
                "unsupported: Lab-1 runs " + listed + " as its native gates, and none of the bases this client compiles to");
      // A refused reading has no value, so the checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(caps.ok()) << c.gates << caps.error().message();
    EXPECT_EQ(caps->basis, *c.basis) << c.gates;
    EXPECT_EQ(caps->rx_native, c.rx_native) << c.gates;
  }
  // The same refusal as in the table, with its text written out in full and not built by the loop.
  EXPECT_EQ(error_of(answer_of(processor({"rz", "rx", "cz", "x"}, kChain))),
            "unsupported: Lab-1 runs rz, rx, cz, x as its native gates, and none of the bases this client compiles to");
}

TEST_F(StandIn, TheConnectivityOfAProcessor) {
  const Json gates = {"prx", "cz"};
  // The message names place 0 although the device calls the qubit 5, because the coupling is
  // checked after labels have become places.
  EXPECT_EQ(error_of(answer_of(processor(gates, {{"connectivityGraph", {{"5", {"5"}}}}}))),
            "unexpected answer: connectivity: Coupling(\"pair (0, 0) on 1 qubits\")");
  EXPECT_EQ(error_of(answer_of(processor(gates, {{"connectivityGraph", {{"q5", {"1"}}}}}))),
            "unexpected answer: qubit label \"q5\"");
  EXPECT_EQ(error_of(answer_of(processor(gates, {{"connectivityGraph", {{"1", {"2", "-3"}}}}}))),
            "unexpected answer: qubit label \"-3\"");
  EXPECT_EQ(error_of(answer_of(processor(gates, {{"fullyConnected", false}}))), "unexpected answer: no connectivityGraph");
  // Here the connectivity member itself is missing, and the error is the same as for a missing
  // graph.
  EXPECT_EQ(error_of(answer_of(capabilities_of(Json{{"qubitCount", 2}, {"nativeGateSet", gates}}))),
            "unexpected answer: no connectivityGraph");

  // "+2" reads as 2, the number 7 is skipped and so gets no place, and "3" gets a place without
  // neighbours because "x" is no array. Qubits 0 and 1 get places through being neighbours of 2.
  CloudTasks signs = tasks_for(answer_of(processor(gates, {{"connectivityGraph", {{"+2", {"0", 7, "1"}}, {"3", "x"}}}})));
  auto caps = signs.capabilities();
  ASSERT_TRUE(caps.ok()) << caps.error().message();
  EXPECT_EQ(caps->labels, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(caps->coupling.neighbours, (std::vector<std::vector<native::Place>>{{2}, {2}, {0, 1}, {}}));

  CloudTasks full = tasks_for(answer_of(processor(gates, {{"fullyConnected", true}}, 4)));
  caps = full.capabilities();
  ASSERT_TRUE(caps.ok()) << caps.error().message();
  EXPECT_EQ(caps->labels, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(caps->coupling.neighbours[0], (std::vector<native::Place>{1, 2, 3}));
  EXPECT_EQ(caps->coupling.neighbours[3], (std::vector<native::Place>{0, 1, 2}));
}

TEST_F(StandIn, QubitCountsAndTheAnswersMembers) {
  // 0 and 1025 lie just outside the range of 1 to 1024. 2.0, -1 and "3" fail earlier, as they are
  // not whole numbers of 0 or more. Parentheses make each a plain value; braces would make an
  // array.
  for (const Json& count : {Json(0), Json(1025), Json(2.0), Json(-1), Json("3")}) {
    EXPECT_EQ(error_of(answer_of(capabilities_of(
                  Json{{"qubitCount", count}, {"nativeGateSet", {"prx", "cz"}}, {"connectivity", kChain}}))),
              "unexpected answer: qubitCount")
        << count;
  }
  // These three follow the order of the reading: the capabilities member, its parsing, then the
  // device's name. In the last, "{}" also lacks a paradigm, but the name is asked for first.
  EXPECT_EQ(error_of(Json{{"deviceName", "x"}}), "unexpected answer: no `deviceCapabilities`");
  // Only the start is compared, since the rest is the parser's own message.
  EXPECT_TRUE(error_of(Json{{"deviceName", "x"}, {"deviceCapabilities", "{"}}).starts_with("unexpected answer: deviceCapabilities: "));
  EXPECT_EQ(error_of(Json{{"deviceCapabilities", "{}"}}), "unexpected answer: no `deviceName`");
}

TEST_F(StandIn, PriceShotsAndUpdateTimeOfTheService) {
  struct Case {
    Json cost;
    std::optional<DeviceCost> read;
  };
  // A number comes back as its shortest usual text and a string as it was. The last two give no
  // cost: one has no unit, the other a price that is neither text nor a number.
  const std::vector<Case> cases = {
      {{{"price", 0.00145}, {"unit", "shot"}}, DeviceCost{"0.00145", "shot"}},
      {{{"price", 1}, {"unit", "minute"}}, DeviceCost{"1", "minute"}},
      {{{"price", "0.3"}, {"unit", "task"}}, DeviceCost{"0.3", "task"}},
      {{{"price", 0.3}}, std::nullopt},
      {{{"price", true}, {"unit", "shot"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Json service = {{"deviceCost", c.cost}, {"shotsRange", {1, 100000}}, {"updatedAt", "2024-05-01T00:00:00Z"}};
    CloudTasks tasks = tasks_for(answer_of(capabilities_of(
        Json{{"qubitCount", 2}, {"nativeGateSet", {"prx", "cz"}}, {"connectivity", {{"fullyConnected", true}}}}, service)));
    auto caps = tasks.capabilities();
    ASSERT_TRUE(caps.ok()) << caps.error().message();
    EXPECT_EQ(caps->cost, c.read) << c.cost;
    EXPECT_EQ(caps->max_shots, 100000u);
    EXPECT_EQ(caps->updated_at, "2024-05-01T00:00:00Z");
  }
  // Braces make arrays here, so the ranges are [1] and [1, "many"]: one has no upper bound, the
  // other one that is no number.
  for (const Json& range : {Json{1}, Json{1, "many"}}) {
    CloudTasks tasks = tasks_for(answer_of(capabilities_of(
        Json{{"qubitCount", 2}, {"nativeGateSet", {"prx", "cz"}}, {"connectivity", {{"fullyConnected", true}}}},
        Json{{"shotsRange", range}})));
    auto caps = tasks.capabilities();
    // The reading still succeeds: shots, price and update time are optional, unlike the members
    // tested above.
    ASSERT_TRUE(caps.ok()) << caps.error().message();
    EXPECT_EQ(caps->max_shots, std::nullopt) << range;
    EXPECT_EQ(caps->cost, std::nullopt);
    EXPECT_EQ(caps->updated_at, std::nullopt);
  }
}

TEST_F(StandIn, TheDeviceOfASimulatorAndOfAProcessor) {
  // The simulator states no native gates, and its graph of 7, 8 and 10 is there to be ignored: the
  // three places below are all joined, numbered from the count alone.
  const Json simulator_caps = capabilities_of(Json{{"qubitCount", 3}, {"connectivity", kChain}});
  CloudTasks sv1 = tasks_for(answer_of(simulator_caps, "SV1", "SIMULATOR"));
  auto device = sv1.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->provenance, Provenance(kiv_zuverur::zuverur_fabric::Simulator{"the service's SV1 simulator"}));
  EXPECT_EQ(device->name, "cloud-tasks:SV1");
  EXPECT_EQ(device->basis, native::kRzSxXCz);
  EXPECT_EQ(device->coupling.neighbours, (std::vector<std::vector<native::Place>>{{1, 2}, {0, 2}, {0, 1}}));
  EXPECT_FALSE(sv1.capabilities()->rx_native);

  CloudTasks chosen = tasks_for(answer_of(simulator_caps, "SV1", "SIMULATOR"));
  // Set before the first reading, because the kept description would not take up a later change.
  chosen.basis = native::kGpiZz;
  EXPECT_EQ(chosen.device()->basis, native::kGpiZz);

  // Only "SIMULATOR" itself names a simulator.
  CloudTasks lower = tasks_for(answer_of(processor({"prx", "cz"}, kChain), "Lab-1", "simulator"));
  // Makes the outcome tell the two kinds apart: a simulator would accept this basis, a processor
  // refuses it.
  lower.basis = native::kGpiZz;
  EXPECT_EQ(lower.device().error().message(),
            "configuration: Lab-1 is a processor and runs its own native gates: the setting basis is for a simulator");

  CloudTasks silicon = tasks_for(answer_of(processor({"prx", "cz"}, kChain)));
  device = silicon.device();
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->provenance, Provenance(kiv_zuverur::zuverur_fabric::Silicon{}));
  EXPECT_EQ(device->name, "cloud-tasks:Lab-1");
  EXPECT_EQ(device->basis, native::kPrxCz);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::cloud_tasks
