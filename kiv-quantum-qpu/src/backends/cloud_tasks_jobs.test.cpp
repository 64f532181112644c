// The Braket back-end's tasks and results against a stand-in of the service
// and of its object store on this computer, which checks every signature by
// computing it again with the test keys.
#include "cloud_tasks.hpp"

#include "base/loopback_server.test.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::cloud_tasks::jobs_test {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using testing::LoopbackServer;

// Runs real CloudTasks clients over HTTP against a loopback server that is told beforehand what to
// answer on each path. A test usually makes a client with tasks_with, registers the answers it
// needs, calls the client and then looks at both the result and the requests the server recorded.
// A client asks for its device when it first needs it, so that request comes ahead of a submit's
// own. The keys are shared by the client and by expect_signed, which could not reach the same
// signature with others. The results tests add the task's answer and its results object on the
// same server.
const Keys kTestKeys{"AKIDTASKS", "SECRETTASKS", std::string("SESSIONTASKS")};
// Its region, eu-west-2, differs on purpose from the us-east-1 that tasks_with configures, so a
// signature shows which of the two a request used.
const std::string kOwnTask = "arn:aws:braket:eu-west-2:123456789012:quantum-task/own-1";

// The service argument carries the optional parts, such as deviceCost, shotsRange and updatedAt;
// left empty, the device states no price. The graph names the qubits 0, 7 and 9, with gaps, so
// that a program's qubit numbers and the device's labels cannot be confused. The capabilities are
// dumped to text first, since the answer holds them as a string.
Json processor_answer(Json service = Json::object()) {
  const Json capabilities = {
      {"service", std::move(service)},
      {"paradigm",
       {{"qubitCount", 12},
        {"nativeGateSet", {"rz", "rx", "cz"}},
        {"connectivity", {{"connectivityGraph", {{"0", {"7"}}, {"7", {"9"}}}}}}}}};
  return {{"deviceName", "Lab-1"},       {"deviceType", "QPU"},
          {"providerName", "Lab"},       {"deviceStatus", "ONLINE"},
          {"deviceCapabilities", capabilities.dump()}};
}

// With no native gate set and no connectivity graph, this device has no labels of its own, and a
// program's qubit numbers serve as names.
Json simulator_answer() {
  const Json capabilities = {{"paradigm", {{"qubitCount", 4}}}};
  return {{"deviceName", "SV1"}, {"deviceType", "SIMULATOR"}, {"deviceCapabilities", capabilities.dump()}};
}

// On the processor, qubit 1 becomes $7 and qubit 2 becomes $9. The final layout {2, 1} puts bit 0
// on qubit 2 and bit 1 on qubit 1, so the bits run against the order of the device's labels; a
// reader that ignored the layout would give other counts.
NativeProgram two_qubit_program() {
  NativeProgram program;
  program.gates = {native::Sx{1}, native::Cz{1, 2}};
  program.layout = {2, 1};
  program.final_layout = {2, 1};
  program.qubits = 2;
  return program;
}

class TasksStandIn : public ::testing::Test {
 protected:
  // Each call uses a new ARN, ending in d0, d1 and so on, so that several clients in one test get
  // their own device answers. The answer is registered before the client exists, and creating the
  // client sends nothing. The one host given serves the Braket service and the object store alike,
  // with "results" as the configured bucket.
  CloudTasks tasks_with(const Json& device_answer) {
    const std::string arn = "arn:aws:braket:us-east-1::device/qpu/lab/d" + std::to_string(devices_++);
    server_.answer("GET", "/device/" + encode(arn), {200, device_answer.dump()});
    return CloudTasks::create(std::make_unique<transport::Curl>(), kTestKeys, "us-east-1", arn, "results",
                              Hosts{server_.url("")})
        .value();
  }

  // Every request's signature, computed again from what arrived.
  void expect_signed(const LoopbackServer::Received& received, std::string_view service, std::string_view region) {
    // The request is rebuilt from what the server received, not from what the client meant to
    // send, so a body or path changed on the way would give another signature. Accept is not
    // copied, so the match also needs it to stay outside the signature.
    transport::Request again;
    again.method = received.method == "POST" ? transport::Method::Post
                   : received.method == "PUT" ? transport::Method::Put
                                              : transport::Method::Get;
    again.url = server_.url(received.path);
    if (const auto type = received.header("Content-Type")) again.headers.emplace_back("Content-Type", *type);
    if (received.method != "GET") again.body = received.body;
    // The client signed with its own clock, so the time must come from the received header. A
    // missing stamp ends this helper only, and the calling test goes on.
    const auto stamp = received.header("x-amz-date");
    ASSERT_TRUE(stamp.has_value()) << received.path;
    again = sign_with(std::move(again), service, region, kTestKeys, *stamp, service == "s3");
    // Authorization is found by its place, fourth from the end of the headers sign_with leaves. A
    // change in the order or number of headers it appends must be followed here.
    EXPECT_EQ(received.header("Authorization"), again.headers[again.headers.size() - 4].second) << received.path;
    EXPECT_EQ(received.header("x-amz-security-token"), "SESSIONTASKS");
  }

  // Leaves out the first request, which is the device's when the test has submitted something. At
  // least one request must have arrived, since erasing from an empty vector is undefined.
  std::vector<LoopbackServer::Received> after_device() const {
    auto received = server_.received();
    received.erase(received.begin());
    return received;
  }

  LoopbackServer server_;
  int devices_ = 0;
};

TEST_F(TasksStandIn, SubmitsTheTaskAndKeepsItsArn) {
  CloudTasks tasks = tasks_with(processor_answer());
  tasks.prefix = "runs";
  server_.answer("POST", "/quantum-task", {201, Json{{"quantumTaskArn", kOwnTask}}.dump()});
  auto arn = tasks.submit(two_qubit_program(), 100);
  ASSERT_TRUE(arn.ok()) << arn.error().message();
  EXPECT_EQ(*arn, kOwnTask);
  EXPECT_TRUE(tasks.submitted().contains(kOwnTask));
  // The seed 7 should change nothing in the request, which the comparison at the end of the test
  // checks.
  auto seeded = tasks.submit_seeded(two_qubit_program(), 100, 7);
  ASSERT_TRUE(seeded.ok()) << seeded.error().message();

  const auto received = after_device();
  // Two tasks and, before them, a single device request: the second submit uses the capabilities
  // the first one read.
  ASSERT_EQ(received.size(), 2u);
  std::vector<Json> bodies;
  for (const auto& request : received) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    expect_signed(request, "braket", "us-east-1");
    bodies.push_back(Json::parse(request.body));
  }
  Json& body = bodies[0];
  std::vector<std::string> members;
  for (const auto& [name, value] : body.items()) members.push_back(name);
  // The list is exact, so a member added to the request, such as device parameters, fails here.
  EXPECT_EQ(members, (std::vector<std::string>{"action", "clientToken", "deviceArn", "outputS3Bucket",
                                               "outputS3KeyPrefix", "shots"}));
  // The expected text shows the layout at work: Sx on qubit 1 is written as rx(pi/2) on $7, and
  // bit 0 is measured from $9 because the final layout starts with qubit 2.
  EXPECT_EQ(body["action"],
            "{\"braketSchemaHeader\":{\"name\":\"braket.ir.openqasm.program\",\"version\":\"1\"},\"source\":"
            "\"OPENQASM 3.0;\\nbit[2] b;\\n#pragma braket verbatim\\nbox {\\nrx(pi/2) $7;\\ncz $7, $9;\\n}\\n"
            "b[0] = measure $9;\\nb[1] = measure $7;\\n\"}");
  EXPECT_EQ(body["clientToken"].get<std::string>().size(), 36u);
  EXPECT_EQ(body["deviceArn"], tasks.device_arn());
  EXPECT_EQ(body["outputS3Bucket"], "results");
  EXPECT_EQ(body["outputS3KeyPrefix"], "runs");
  EXPECT_EQ(body["shots"], 100);
  // The seed has no member to go in; only the token is fresh.
  bodies[1].erase("clientToken");
  // body refers to bodies[0], so this erases the token there too; the check of the token's length
  // has to come before it.
  body.erase("clientToken");
  EXPECT_EQ(bodies[1], body);
}

TEST_F(TasksStandIn, AProgramTheDeviceRefusesIsNotSent) {
  CloudTasks tasks = tasks_with(processor_answer());
  NativeProgram off_device = two_qubit_program();
  // The device has three labels, so qubit 5 has none, while the gates before it are valid: one bad
  // gate refuses the whole program.
  off_device.gates.push_back(native::Cz{2, 5});
  EXPECT_EQ(tasks.submit(off_device, 10).error().message(), "configuration: qubit 5 is not on Lab-1");
  NativeProgram moving = two_qubit_program();
  moving.gates = {native::Move{1, 2}};
  EXPECT_EQ(tasks.submit(moving, 10).error().message(),
            "configuration: Lab-1 has no computational resonator to move a state into");
  // execution gives no record for the program that submit refuses with a message.
  EXPECT_EQ(tasks.execution(moving).value(), std::nullopt);
  // Only the device was asked: both programs were refused before a creation request went out.
  EXPECT_TRUE(after_device().empty());
  EXPECT_TRUE(tasks.submitted().empty());
}

TEST_F(TasksStandIn, StatusWordsInTheTasksOwnRegion) {
  CloudTasks tasks = tasks_with(processor_answer());
  const std::string path = "/quantum-task/" + encode(kOwnTask);
  struct Case {
    Json answer;
    JobStatus status;
  };
  // The last two rows hold the edge cases: a failureReason that is a number gives empty text, and
  // "completed" in small letters is not taken for COMPLETED.
  const std::vector<Case> cases = {
      {{{"status", "QUEUED"}}, {JobStatus::Pending{}}},
      {{{"status", "CREATED"}}, {JobStatus::Pending{}}},
      {{{"status", "RUNNING"}}, {JobStatus::Pending{}}},
      {{{"status", "CANCELLING"}}, {JobStatus::Pending{}}},
      {{{"status", "COMPLETED"}}, {JobStatus::Done{}}},
      {{{"status", "FAILED"}, {"failureReason", "device offline"}}, {JobStatus::Ended{"failed", "device offline"}}},
      {{{"status", "CANCELLED"}, {"failureReason", 3}}, {JobStatus::Ended{"cancelled", ""}}},
      {{{"status", "completed"}}, {JobStatus::Ended{"completed", ""}}},
  };
  for (const Case& c : cases) {
    // The answer is set anew before each poll, since all the cases share one path.
    server_.answer("GET", path, {200, c.answer.dump()});
    auto status = tasks.status(kOwnTask);
    ASSERT_TRUE(status.ok()) << status.error().message();
    EXPECT_EQ(*status, c.status) << c.answer;
  }
  const auto received = after_device();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().path, path);
  EXPECT_EQ(received.back().header("Accept"), "application/json");
  // The client is configured for us-east-1, so a signature that fits eu-west-2 shows that the
  // region came from the task's id.
  expect_signed(received.back(), "braket", "eu-west-2");
  // An answer without the word is an error, not a pending task, so a caller does not poll on for
  // ever.
  server_.answer("GET", path, {200, "{}"});
  EXPECT_EQ(tasks.status(kOwnTask).error().message(), "unexpected answer: no `status`");
}

TEST_F(TasksStandIn, CancelsInTheTasksOwnRegion) {
  CloudTasks tasks = tasks_with(processor_answer());
  EXPECT_TRUE(tasks.can_cancel());
  const std::string path = "/quantum-task/" + encode(kOwnTask) + "/cancel";
  server_.answer("PUT", path, {200, Json{{"cancellationStatus", "CANCELLING"}}.dump()});
  auto cancelled = tasks.cancel(kOwnTask);
  ASSERT_TRUE(cancelled.ok()) << cancelled.error().message();
  // The full list is read here, as after_device would drop the cancel request itself.
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);  // the device is not asked
  EXPECT_EQ(received[0].method, "PUT");
  EXPECT_EQ(received[0].path, path);
  const Json body = Json::parse(received[0].body);
  // The token is the body's only member; the task is named by the path alone.
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body["clientToken"].get<std::string>().size(), 36u);
  expect_signed(received[0], "braket", "eu-west-2");
  // An id that names no region is addressed in the configured one.
  server_.answer("PUT", "/quantum-task/plain/cancel", {409, "conflict"});
  // A refusal by the service reaches the caller with its HTTP status and text.
  EXPECT_EQ(tasks.cancel("plain").error().message(), "HTTP 409: conflict");
  expect_signed(server_.received().back(), "braket", "us-east-1");
}

TEST_F(TasksStandIn, EstimatesFromTheStatedPrice) {
  struct Case {
    Json cost;  // null: no stated cost
    std::optional<std::string> amount;
    std::string unit;
    bool at_least = false;
    std::optional<std::string> failure;
  };
  // The first amount is 0.00035 times 1000 shots plus the fee of 0.30, the second 0.075 over 20. A
  // price may be a JSON number or a string, and "Shot" with a capital is read as "shot". An
  // unknown unit and a missing cost both give no estimate, but an unreadable price is an error.
  const std::vector<Case> cases = {
      {{{"price", 0.00035}, {"unit", "Shot"}}, "0.650000", "shot", false, std::nullopt},
      {{{"price", "0.075"}, {"unit", "minute"}}, "0.003750", "minute", true, std::nullopt},
      {{{"price", 1}, {"unit", "task"}}, std::nullopt, "", false, std::nullopt},
      {nullptr, std::nullopt, "", false, std::nullopt},
      {{{"price", "abc"}, {"unit", "shot"}}, std::nullopt, "", false, "unexpected answer: a price of \"abc\""},
  };
  for (const Case& c : cases) {
    // A client reads its capabilities once, so each price needs a new client with its own device.
    CloudTasks tasks = tasks_with(processor_answer(c.cost.is_null() ? Json::object() : Json{{"deviceCost", c.cost}}));
    auto estimate = tasks.estimate(two_qubit_program(), 1000);
    if (c.failure) {
      ASSERT_FALSE(estimate.ok());
      EXPECT_EQ(estimate.error().message(), *c.failure);
      continue;
    }
    ASSERT_TRUE(estimate.ok()) << estimate.error().message();
    if (!c.amount) {
      // The call succeeds with an empty optional, which is how "no estimate" differs from a
      // failure.
      EXPECT_EQ(*estimate, std::nullopt) << c.cost;
      continue;
    }
    ASSERT_TRUE(estimate->has_value()) << c.cost;
    const Estimate& e = **estimate;
    EXPECT_EQ(e.amount, c.amount);
    EXPECT_EQ(e.currency, "USD");
    EXPECT_EQ(e.unit, c.unit);
    EXPECT_EQ(e.at_least, c.at_least);
    // estimate sets neither a free flag nor a running time, so both keep their defaults.
    EXPECT_FALSE(e.free);
    EXPECT_EQ(e.seconds, std::nullopt);
    EXPECT_TRUE(e.note.has_value());
  }
}

TEST_F(TasksStandIn, DetailsStateThePriceAndTheDevice) {
  CloudTasks priced = tasks_with(processor_answer(
      {{"deviceCost", {{"price", "0.00035"}, {"unit", "SHOT"}}}, {"shotsRange", {1, 50000}}, {"updatedAt", "2026-01-02"}}));
  auto details = priced.details();
  ASSERT_TRUE(details.ok()) << details.error().message();
  EXPECT_EQ(details->protocol, "cloud-tasks");
  EXPECT_EQ(details->calibration, "2026-01-02");
  // The unit is put in small letters, while the price stays the exact text the device stated.
  EXPECT_EQ(details->billing, (Billing{Billing::PerUnit{"shot", "0.00035", "USD"}}));
  // The labels are the three names in the connectivity graph, not the twelve of qubitCount, and
  // max_shots is the upper end of shotsRange.
  EXPECT_EQ(details->extra, (Json{{"provider", "Lab"}, {"status", "ONLINE"}, {"labels", {0, 7, 9}}, {"max_shots", 50000}}));
  EXPECT_EQ(details->device["device"], "cloud-tasks:Lab-1");

  CloudTasks unpriced = tasks_with(processor_answer());
  details = unpriced.details();
  ASSERT_TRUE(details.ok()) << details.error().message();
  EXPECT_EQ(details->billing, Billing{Billing::Unknown{"the service states no price for this device"}});
  EXPECT_EQ(details->calibration, std::nullopt);
  // Without a shotsRange the member is absent altogether, not null.
  EXPECT_FALSE(details->extra.contains("max_shots"));
}

TEST_F(TasksStandIn, TheExecutionRecordOfAProcessorAndOfASimulator) {
  CloudTasks processor = tasks_with(processor_answer());
  auto record = processor.execution(two_qubit_program());
  ASSERT_TRUE(record.ok() && record->has_value());
  EXPECT_EQ((**record)["verbatim"], true);
  EXPECT_EQ((**record)["stated_by"], "client");
  // The setting is recorded only for a verbatim task; it describes the program's text, as the
  // request has no such member.
  EXPECT_EQ((**record)["sent"]["settings"], (Json{{"verbatim_box", true}}));
  EXPECT_EQ((**record)["remapping"], "off");
  EXPECT_EQ((**record)["optimisation"], "off");
  EXPECT_EQ((**record)["mitigation"], "default");

  CloudTasks simulator = tasks_with(simulator_answer());
  record = simulator.execution(two_qubit_program());
  ASSERT_TRUE(record.ok() && record->has_value());
  // The same program gets no verbatim box on the simulator, so remapping falls back to the
  // service's default.
  EXPECT_EQ((**record)["verbatim"], false);
  EXPECT_EQ((**record)["remapping"], "default");
  EXPECT_EQ((**record)["note"], "a simulator's task: no verbatim box and no device parameters, so every step is the service's default");
  EXPECT_TRUE(server_.received().size() == 2u);  // the devices only: nothing was sent
}

// ---- results ----

class ResultsStandIn : public TasksStandIn {
 protected:
  // Registers the two answers a results read needs: the task's, which names the folder, and the
  // results object's. results_path starts with the bucket, and ResultsStandIn keeps it explicit so
  // that a test states the exact path it expects.
  void task_answers(const std::string& arn, Json task, const std::string& results_path, const Json& results) {
    server_.answer("GET", "/quantum-task/" + encode(arn), {200, task.dump()});
    server_.answer("GET", results_path, {200, results.dump()});
  }
};

TEST_F(ResultsStandIn, ReadsItsOwnTasksResultsFromTheBucket) {
  CloudTasks tasks = tasks_with(processor_answer());
  server_.answer("POST", "/quantum-task", {201, Json{{"quantumTaskArn", kOwnTask}}.dump()});
  // This submit matters: it puts the ARN among the client's own tasks, so the read below needs no
  // recorded names.
  ASSERT_TRUE(tasks.submit(two_qubit_program(), 4).ok());
  // Bit 0 ended on device qubit 9, bit 1 on 7.
  task_answers(kOwnTask, {{"outputS3Directory", "runs/a b//"}}, "/results/runs/a%20b/results.json",
               {{"measuredQubits", {7, 9}}, {"measurements", {{0, 1}, {0, 1}, {1, 1}, {0, 0}}}});
  auto stated = tasks.counts_stated(kOwnTask, two_qubit_program(), 4, std::nullopt);
  ASSERT_TRUE(stated.ok()) << stated.error().message();
  EXPECT_EQ(stated->counts, (Counts{{0, 1}, {1, 2}, {3, 1}}));
  EXPECT_EQ(stated->source, CountsSource{CountsSource::Value::Shots});
  EXPECT_EQ(stated->info, JobInfo{});
  EXPECT_EQ(stated->execution, std::nullopt);

  const auto received = server_.received();
  // The four are the device, the creation, the task and its results object, in that order.
  ASSERT_EQ(received.size(), 4u);
  expect_signed(received[2], "braket", "eu-west-2");
  EXPECT_EQ(received[3].path, "/results/runs/a%20b/results.json");
  // The object is fetched with a signature for s3, in the task's region and not the configured
  // one.
  expect_signed(received[3], "s3", "eu-west-2");

  // counts is given no shot number and needs none, since single measurements can simply be added
  // up.
  auto counts = tasks.counts(kOwnTask, two_qubit_program());
  ASSERT_TRUE(counts.ok()) << counts.error().message();
  EXPECT_EQ(*counts, stated->counts);
}

TEST_F(ResultsStandIn, AnotherObjectsProcessorTaskNeedsItsRecordedNames) {
  CloudTasks tasks = tasks_with(processor_answer());
  // This client never submitted the ARN, so it has to be told which device qubits the job used.
  const std::string other = "arn:aws:braket:us-east-1:1:quantum-task/other";
  auto refused = tasks.counts_stated(other, two_qubit_program(), 4, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "counts: nothing here says which qubits of Lab-1 this job was sent on: it is read by the client that sent "
            "it, or through its record");
  // The refusal comes before the task or its results are asked for.
  EXPECT_EQ(server_.received().size(), 1u);  // the device only

  // Here the task names its own bucket, which takes the place of the configured one. "01" has
  // qubit 9 set, which is bit 0, so it counts as 1, and a probability of 0.25 over 4 shots gives
  // 1; "11" gives 3 times the value 3.
  task_answers(other, {{"outputS3Directory", "abc//"}, {"outputS3Bucket", "other-bucket"}},
               "/other-bucket/abc/results.json",
               {{"measuredQubits", {7, 9}}, {"measurementProbabilities", {{"01", 0.25}, {"11", 0.75}}}});
  // The recorded name "+7" is read as the number 7, so it still finds its column in
  // measuredQubits.
  auto read = tasks.counts_stated(other, two_qubit_program(), 4, QubitNames{{1, "+7"}, {2, "9"}});
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->counts, (Counts{{1, 1}, {3, 3}}));
  EXPECT_EQ(read->source, CountsSource{CountsSource::Value::Probabilities});

  // A name that is no number is treated like a missing one: the message names the program's qubit,
  // not the text found.
  EXPECT_EQ(tasks.counts_stated(other, two_qubit_program(), 4, QubitNames{{1, "q7"}, {2, "9"}}).error().message(),
            "counts: the job's record does not name qubit 1");
  EXPECT_EQ(tasks.counts_stated(other, two_qubit_program(), 4, QubitNames{{1, "7"}}).error().message(),
            "counts: the job's record does not name qubit 2");
}

TEST_F(ResultsStandIn, AResultsFolderMayNotLeaveItsPlace) {
  CloudTasks tasks = tasks_with(simulator_answer());
  const std::string task = "arn:aws:braket:us-east-1:1:quantum-task/sim";
  // A single dot is refused as well as two, even where the path would stay in place. The third
  // case fails on the capitals and the underscore of the stated bucket, and the last shows that a
  // bucket without a folder is not enough.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"outputS3Directory", "abc/../../other"}},
       "unexpected answer: outputS3Directory \"abc/../../other\" holds a . or .. segment"},
      {{{"outputS3Directory", "./abc/"}}, "unexpected answer: outputS3Directory \"./abc/\" holds a . or .. segment"},
      {{{"outputS3Directory", "abc"}, {"outputS3Bucket", "Bad_Bucket"}},
       "unexpected answer: \"Bad_Bucket\" is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and "
       "hyphens, starting and ending with a letter or a digit, with no two dots together, and not an address"},
      {{{"outputS3Bucket", "results"}}, "unexpected answer: no `outputS3Directory`"},
  };
  for (const auto& [answer, failure] : cases) {
    server_.answer("GET", "/quantum-task/" + encode(task), {200, answer.dump()});
    auto read = tasks.counts_stated(task, two_qubit_program(), 4, std::nullopt);
    ASSERT_FALSE(read.ok()) << answer;
    EXPECT_EQ(read.error().message(), failure);
  }
  // In all four cases the read stopped after the task's answer, with no results object requested.
  for (const auto& request : server_.received()) EXPECT_EQ(request.path.find("results.json"), std::string::npos);
}

TEST_F(ResultsStandIn, ASimulatorsQubitsAreTheirOwnNames) {
  CloudTasks tasks = tasks_with(simulator_answer());
  auto names = tasks.qubit_names(two_qubit_program());
  ASSERT_TRUE(names.ok() && names->has_value());
  EXPECT_EQ(**names, (QubitNames{{1, "1"}, {2, "2"}}));
  // Any simulator task reads without recorded names; the whole register was
  // measured, and bit 0 is qubit 2, bit 1 qubit 1.
  const std::string task = "arn:aws:braket:us-east-1:1:quantum-task/sim";
  // "001" has qubit 2 set, so it counts as 1, and "010" has qubit 1 set, so it counts as 2. At 0.5
  // over 2 shots, each occurs once; qubit 0 belongs to no bit and is left out.
  task_answers(task, {{"outputS3Directory", "sim"}}, "/results/sim/results.json",
               {{"measuredQubits", {0, 1, 2}}, {"measurementProbabilities", {{"001", 0.5}, {"010", 0.5}}}});
  auto stated = tasks.counts_stated(task, two_qubit_program(), 2, std::nullopt);
  ASSERT_TRUE(stated.ok()) << stated.error().message();
  EXPECT_EQ(stated->counts, (Counts{{1, 1}, {2, 1}}));
  // This call carries no shot count, so probabilities give no counts.
  EXPECT_EQ(tasks.counts(task, two_qubit_program()).error().message(),
            "counts: the results state probabilities, and counts from them need the job's shot count");
  CloudTasks processor = tasks_with(processor_answer());
  names = processor.qubit_names(two_qubit_program());
  ASSERT_TRUE(names.ok() && names->has_value());
  // The same program gets the device's labels here, the names a job's record must keep for another
  // client to read it.
  EXPECT_EQ(**names, (QubitNames{{1, "7"}, {2, "9"}}));
}

}  // namespace kiv_zuverur_qpu::cloud_tasks::jobs_test
