#include "main/bodies/worker.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "json.hpp"
#include "json.test.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/job_scripts.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

namespace fs = std::filesystem;
using kiv_zuverur::json::dump;
using kiv_zuverur::json::testing::nested_text;
using kiv_zuverur::json::testing::nested_value;

using kiv_zuverur::engine::testing::doc;

constexpr const char* kPlan = R"({"method":"stabilizer","why":"tableau","memory_bytes":1024,"work":12,"qubits":2})";

// The slot's one process, once a job has put it there.
std::optional<pid_t> only_process(WorkerSlot& slot) {
  std::lock_guard lock(slot.mutex);
  if (slot.processes.size() != 1) return std::nullopt;
  return slot.processes.begin()->second;
}

class Worker : public ::testing::Test {
 protected:
  fs::path script(const std::string& body) { return scripts_.script(body); }
  fs::path answering(const std::string& line) { return scripts_.answering(line); }

  kiv_zuverur::Result<Json> run(const fs::path& executable, const Json& request) {
    return run_in_worker(executable, request, state_.job_bytes, state_.key, state_.worker, state_.cancelled);
  }

  // Runs a job that hangs on another thread, waits until its process sits in
  // the slot, lets `act` end it, and gives what the job answered.
  kiv_zuverur::Result<Json> run_and_end(const std::function<void(pid_t)>& act) {
    // `exec` so that the process in the slot is the one that holds the pipe.
    const fs::path hanging = script("cat > /dev/null\nexec sleep 300");
    std::atomic<bool> done = false;
    std::optional<kiv_zuverur::Result<Json>> answer;
    std::thread job([&] {
      answer.emplace(run(hanging, doc(R"({"shots":1})")));
      done = true;
    });
    std::optional<pid_t> pid;
    while (!pid && !done) {
      pid = only_process(*state_.worker);
      if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid) act(*pid);
    job.join();
    return std::move(*answer);
  }

  desktop_testing::JobScripts scripts_;
  const fs::path& dir_ = scripts_.dir();
  Velmora state_ = Velmora::make(kiv_zuverur::sig::SigningKey::from_seed({7}), 1073741824);
};

TEST_F(Worker, FailuresOfTheProcessAndItsAnswer) {
  struct Case {
    std::string body;
    std::string message;  // exact, or a prefix when `prefix`
    bool prefix = false;
  };
  for (const Case& c : std::vector<Case>{
           {"cat > /dev/null\nexit 3",
            "the job's process ended without an answer (exit status: 3); a job too large for this computer's memory "
            "ends this way"},
           {"cat > /dev/null\necho '{\"error\":\"no method takes this job [J012]\"}'",
            "no method takes this job [J012]"},
           // An error that is no text is passed over; the missing plan fails.
           {"cat > /dev/null\necho '{\"error\":5}'", "the job's plan did not read: ", true},
           {"cat > /dev/null\necho '{\"plan\":{\"method\":\"m\",\"why\":\"w\",\"memory_bytes\":1,\"work\":2}}'",
            "the job's plan did not read: ", true},
           {"cat > /dev/null\nprintf '\\377\\n'",
            "the job's answer did not arrive: stream did not contain valid UTF-8"},
           {"cat > /dev/null\necho '{\"plan\":" + std::string(kPlan) + ",\"result\":[1]}'",
            "the job's result did not read: it is array, not an object"},
       }) {
    auto answer = run(script(c.body), doc(R"({"shots":1})"));
    ASSERT_FALSE(answer.ok()) << c.body;
    if (c.prefix) {
      EXPECT_EQ(answer.error().message.rfind(c.message, 0), 0u) << answer.error().message;
    } else {
      EXPECT_EQ(answer.error().message, c.message);
    }
  }
}

TEST_F(Worker, AProcessThatCannotStart) {
  auto answer = run(dir_ / "no-such-program", doc("{}"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "the job's process did not start: No such file or directory (os error 2)");
}

TEST_F(Worker, TheRequestGoesOverCompactAndTheResultComesBackSealed) {
  const fs::path seen = dir_ / "seen";
  const fs::path job = script("cat > '" + seen.string() + "'\necho '{\"plan\":" + kPlan +
                              ",\"result\":{\"counts\":{\"00\":3},\"energy\":{\"joules_micro\":5},\"elapsed_ms\":1}}'");
  const Json request = doc(R"({"qasm": "OPENQASM 3.0;", "shots": 3})");
  auto answer = run(job, request);
  ASSERT_TRUE(answer.ok()) << answer.error().message;

  std::ifstream in(seen);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), R"({"request":{"qasm":"OPENQASM 3.0;","shots":3},"job_bytes":1073741824})");

  const Json& done = answer.value();
  const Json& result = done["result"];
  EXPECT_EQ(dump(done["status"]), R"("done")");
  EXPECT_EQ(dump(done["estimate"]), R"({"memory_bytes":1024,"work":12})");
  EXPECT_EQ(done["request"], request);
  // The energy note takes the place of the one the job process wrote.
  Json body = result;
  body.erase("receipt");
  EXPECT_EQ(dump(body),
            R"({"counts":{"00":3},"energy":{"unmetered":"the desktop app does not meter a run's energy"},"elapsed_ms":1})");
  EXPECT_TRUE(kiv_zuverur::engine::receipt::verify(request, body, result["receipt"]));
  EXPECT_EQ(result["receipt"]["key"].get<std::string>().size(), 64u);
}

TEST_F(Worker, AnAnswerWithoutResultIsSealedAsEnergyAndReceiptAlone) {
  auto answer = run(answering(std::string(R"({"plan":)") + kPlan + "}"), doc("[]"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const Json& done = answer.value();
  std::vector<std::string> keys;
  for (auto it = done.begin(); it != done.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "method", "why", "estimate", "request", "result"}));
  std::vector<std::string> members;
  for (auto it = done["result"].begin(); it != done["result"].end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"energy", "receipt"}));
}

TEST_F(Worker, AProcessKilledByTheSystemIsNamedBySignal) {
  auto answer = run_and_end([](pid_t pid) { ::kill(pid, SIGKILL); });
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message,
            "the job's process ended without an answer (signal: 9 (SIGKILL)); a job too large for this computer's "
            "memory ends this way");
  EXPECT_TRUE(state_.worker->processes.empty());
  EXPECT_TRUE(state_.cancelled->jobs.empty());
}

TEST_F(Worker, CancelEndsTheRunningJob) {
  std::string said;
  auto answer = run_and_end([&](pid_t) { said = cancel(state_); });
  EXPECT_EQ(said, R"({"ok":true})");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "cancelled");
  EXPECT_EQ(error_json(answer.error().message), R"({"error":"cancelled"})");
}

TEST_F(Worker, ACancelWithNoJobEndsNoLaterJob) {
  EXPECT_EQ(cancel(state_), R"({"ok":true})");
  auto answer = run(answering(std::string(R"({"plan":)") + kPlan + R"(,"result":{}})"), doc("{}"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
}

// With one flag for every job, a job started after a cancel cleared it, and
// the cancelled job then reported its killed process instead.
TEST_F(Worker, AJobsStartNeverClearsAnothersCancel) {
  // The shell is the process in the slot; the `sleep` it starts in the
  // background keeps the answer's pipe open for two seconds after the shell
  // is killed, so the job reads its end only after the later job below ran.
  const fs::path ready = dir_ / "ready";
  const fs::path lingering = script("cat > /dev/null\nsleep 2 &\ntouch '" + ready.string() + "'\nwait\nexit 0");
  std::optional<kiv_zuverur::Result<Json>> first;
  std::thread job([&] { first.emplace(run(lingering, doc(R"({"shots":1})"))); });
  EXPECT_TRUE(desktop_testing::eventually([&] { return fs::exists(ready); }));
  EXPECT_EQ(cancel(state_), R"({"ok":true})");

  // Not running when the cancel came, so it runs to its end.
  auto later = run(answering(std::string(R"({"plan":)") + kPlan + R"(,"result":{}})"), doc("{}"));
  job.join();
  ASSERT_TRUE(later.ok()) << later.error().message;
  ASSERT_FALSE(first->ok());
  EXPECT_EQ(first->error().message, "cancelled");
}

// A job process whose request could not be written was once left unwaited,
// a zombie for the rest of the application's life.
TEST_F(Worker, AProcessThatTookNoRequestIsNotLeftBehind) {
  const fs::path pid_file = dir_ / "pid";
  const fs::path deaf = script("echo $$ > '" + pid_file.string() + "'");
  Json request = doc("{}");
  // Past what a pipe holds, so the write meets the closed end.
  request["qasm"] = std::string(1 << 20, ' ');
  auto answer = run(deaf, request);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "the job did not reach its process: Broken pipe (os error 32)");
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(desktop_testing::gone(pid));
  EXPECT_TRUE(state_.worker->processes.empty());
  EXPECT_TRUE(state_.cancelled->jobs.empty());
}

TEST_F(Worker, TheRealJobProcessAnswersOverTheProtocol) {
  // A refusal that comes from the job process itself, passed on unchanged.
  auto answer = run(KIV_QUANTUM_DESKTOP_EXECUTABLE, doc(R"({"qasm":"","shots":9007199254740993})"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().code(), "J005") << answer.error().message;
}

// A budget past what any job reaches (KIV_ZUVERUR_MEMORY_GB of millions)
// goes to the job process as the largest whole number it takes, not as a
// number it refuses.
TEST_F(Worker, ABudgetPastTheBoundStillRuns) {
  const auto ran = run_in_worker(KIV_QUANTUM_DESKTOP_EXECUTABLE,
                                 doc(R"({"qasm":"OPENQASM 3.0; qubit q; bit c; h q; c = measure q;","shots":4})"),
                                 UINT64_MAX, state_.key, state_.worker, state_.cancelled);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  EXPECT_EQ((*ran)["status"], "done");
}

// A request with a member `depth` arrays deep.
Json nested_request(std::size_t depth) {
  Json request = doc(R"({"qasm":"OPENQASM 3.0; qubit q; bit c; h q; c = measure q;","shots":4})");
  // Inside the window's account of the history, which the job process
  // passes on unread.
  request["history"] = Json{{"note", nested_value(depth)}};
  return request;
}

// Writing and copying a document recurse per level: 100,000 levels once
// ended the job process, and the application with it. Every text from
// outside is read to a bounded depth and refused with a code beyond it.
TEST_F(Worker, ARequestNestedPastTheBoundIsRefusedEverywhere) {
  const std::string deep = "{\"request\":" + nested_text(100000) + ",\"job_bytes\":1024}";
  const Json line = doc(answer_job(deep));
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line["error"], "the job did not arrive: arrays and objects nested more than 101 deep [J001]");
  EXPECT_EQ(line["codes"], Json::array({"J001"}));

  const auto read = read_request(nested_text(100000));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message, "the job is not JSON: arrays and objects nested more than 100 deep [J001]");

  // A value built by other means is measured before it is written out; no
  // process is started for it.
  const auto ran = run(dir_ / "no-such-program", nested_request(100000));
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().message,
            "the job did not reach its process: arrays and objects nested more than 100 deep [J001]");

  // An answer nested past what any result holds.
  const auto answered = run(answering(nested_text(300)), doc(R"({"shots":1})"));
  ASSERT_FALSE(answered.ok());
  EXPECT_EQ(answered.error().message,
            "the job's answer did not read: arrays and objects nested more than 200 deep [J064]");
}

TEST_F(Worker, ARequestFiftyDeepStillRuns) {
  const Json request = nested_request(50);
  EXPECT_TRUE(read_request(kiv_zuverur::json::dump(request)).ok());
  const auto ran = run(KIV_QUANTUM_DESKTOP_EXECUTABLE, request);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  EXPECT_EQ((*ran)["status"], "done");
}

// The budget is the whole number the envelope writes, in any spelling; one
// that is none runs on 1 GiB and says so, and one past 2^53 − 1 is refused.
TEST(JobBytes, AWholeNumberHoweverWrittenElseOneGibibyteSaid) {
  struct Case {
    const char* message;
    std::uint64_t bytes;
    const char* note;  // null: none
  };
  for (const Case& c : {
           Case{R"({"request":{}})", 1073741824, nullptr},
           Case{R"({"job_bytes":null})", 1073741824, nullptr},
           Case{R"({"job_bytes":0})", 0, nullptr},
           Case{R"({"job_bytes":536870912})", 536870912, nullptr},
           Case{R"({"job_bytes":536870912.0})", 536870912, nullptr},
           Case{R"({"job_bytes":5.36870912e8})", 536870912, nullptr},
           Case{R"({"job_bytes":5.36870912E+8})", 536870912, nullptr},
           Case{R"({"job_bytes":-0})", 0, nullptr},
           Case{R"({"job_bytes":9007199254740991.0})", 9007199254740991, nullptr},
           Case{R"({"job_bytes":-1})", 1073741824, "job_bytes -1 is below 0: 1073741824 used"},
           Case{R"({"job_bytes":2.5})", 1073741824, "job_bytes 2.5 is not a whole number: 1073741824 used"},
           Case{R"({"job_bytes":"5"})", 1073741824, "job_bytes \"5\" is not a number: 1073741824 used"},
           Case{R"({"job_bytes":"0x10"})", 1073741824, "job_bytes \"0x10\" is not a number: 1073741824 used"},
           Case{"[]", 1073741824, nullptr},
       }) {
    const auto read = job_bytes_in(c.message);
    ASSERT_TRUE(read.ok()) << c.message << ": " << read.error().message;
    EXPECT_EQ(read->bytes, c.bytes) << c.message;
    EXPECT_EQ(read->note, c.note ? std::optional<std::string>(c.note) : std::nullopt) << c.message;
  }
  for (const char* past : {R"({"job_bytes":9007199254740992})", R"({"job_bytes":18446744073709551615})",
                           R"({"job_bytes":18446744073709551616})", R"({"job_bytes":1e19})",
                           R"({"job_bytes":-9007199254740992})", R"({"job_bytes":1e999})"}) {
    const auto read = job_bytes_in(past);
    ASSERT_FALSE(read.ok()) << past;
    EXPECT_TRUE(read.error().message.starts_with("`job_bytes`: a whole number here must be within ±9007199254740991"))
        << read.error().message;
    EXPECT_EQ(read.error().code(), "J005") << past;
  }
  // Read from the text as the reader reads it: the last of two, the value
  // wherever the member stands, a nested one not.
  EXPECT_EQ(job_bytes_in(R"({"job_bytes":5, "job_bytes" : 7})")->bytes, 7u);
  EXPECT_EQ(job_bytes_in(R"({"request":{"job_bytes":5,"q":"\"}"},"job_bytes":9})")->bytes, 9u);
  EXPECT_EQ(job_bytes_in(R"({"request":{"job_bytes":5}})")->bytes, 1073741824u);
}

TEST(AnswerJob, AProgramLongerThanTheJobsMemoryIsRefusedBeforeItIsRead) {
  const std::string comment(64 * 1024, 'c');
  Json message = Json::object();
  message["request"] = {{"qasm", "OPENQASM 3.0; qubit q; // " + comment + "\nh q;"}, {"shots", 4}};
  message["job_bytes"] = 16384;
  const std::string text = dump(message);
  const Json answer = doc(answer_job(text));
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer["error"], "no method takes this job — reading it holds its text of " + std::to_string(text.size()) +
                                 " bytes, more than the 16384 bytes of a job's memory [J012]");
  EXPECT_EQ(answer["codes"], Json::array({"J012"}));
}

TEST(ReadMessage, HoldsTheProgramAsTheReaderReadsIt) {
  // Escapes of every kind in the program, members written twice, and
  // messages whose program is no string or that have none.
  for (const char* text : {
           R"({"request":{"qasm":"a\"b\\c\/d\b\f\n\r\t\u00e9\u20AC\ud83d\ude00 \u0000end","shots":3},"job_bytes":7})",
           R"( { "request" : { "shots" : 1 , "qasm" : "" } } )",
           R"({"request":{"qasm":5}})",
           R"({"request":"qasm"})",
           R"({"job_bytes":1})",
           R"([{"request":{"qasm":"x"}}])",
       }) {
    const auto read = read_message(text);
    ASSERT_TRUE(read.ok()) << text << ": " << read.error().message;
    EXPECT_EQ(dump(read->value), dump(doc(text))) << text;
  }
  // A member written twice is refused naming it as the request names it, the
  // program's own too, which is read apart from the rest of the message.
  for (const auto& [text, named] : {
           std::pair{R"({"request":{"qasm":"first","qasm":"second"}})", "qasm"},
           std::pair{R"({"request":{"qasm":"x","compile":{"level":0,"level":2}},"job_bytes":1073741824})",
                     "compile.level"},
           std::pair{R"({"request":{"qasm":"x"},"request":{"qasm":"third"}})", "request"},
           std::pair{R"({"request":{"qasm":"x"},"job_bytes":1073741824,"job_bytes":2147483648})", "job_bytes"},
       }) {
    const auto read = read_message(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error().message, kiv_zuverur::json::written_twice(named) + " [J003]") << text;
    EXPECT_EQ(doc(answer_job(text)), Json({{"error", read.error().message}, {"codes", Json::array({"J003"})}})) << text;
  }
  // A literal the reader refuses is refused with the reader's words.
  for (const char* text : {R"({"request":{"qasm":"lone \udc00 half"}})", R"({"request":{"qasm":"bad \q escape"}})",
                           "{\"request\":{\"qasm\":\"raw \t tab\"}}", R"({"request":{"qasm":"x"},})"}) {
    const auto read = read_message(text);
    const auto reader = kiv_zuverur::json::read(text, kiv_zuverur::json::kMostNesting + 1);
    ASSERT_FALSE(read.ok()) << text;
    ASSERT_FALSE(reader.ok()) << text;
    EXPECT_EQ(read.error().message, reader.error().message) << text;
  }
}

// Whole numbers past 64 bits once read as doubles, which the exact-number
// check passes and the request form ignores: the job ran on 1024 shots or
// seed 1 and was sealed; written with a fraction or an exponent, one past
// 2^53 − 1 still runs rounded (9007199254740993.0 as seed 2^53, 1e19 where
// its digits were refused). Each is refused where it stands, as written.
// An observable's coefficient past the largest double once made a result
// of null values that was sealed as done.
TEST(AnswerJob, NumbersNoDoubleHoldsAsAskedAreRefused) {
  constexpr const char* kBell = R"("qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;")";
  // Written as digits alone it is named a whole number; with a fraction or
  // an exponent, a number.
  const auto named = [](const std::string& what, const std::string& location, const std::string& written) {
    return "`" + location + "`: " + what +
           " here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it alike and the "
           "receipt binds it; it is written " +
           written + " [J005]";
  };
  const auto beyond = [&](const std::string& location, const std::string& written) {
    return named("a whole number", location, written);
  };
  const auto beyond_real = [&](const std::string& location, const std::string& written) {
    return named("a number", location, written);
  };
  const std::string huge_z0 = "1e308 Z0: its coefficient is not a finite number [J003]";
  struct Case {
    std::string members;  // beside the program
    std::string refusal;  // empty: the job runs
  };
  const Case cases[] = {
      {R"("shots":18446744073709551615)", beyond("shots", "18446744073709551615")},
      {R"("shots":18446744073709551616)", beyond("shots", "18446744073709551616")},
      {R"("shots":1180591620717411303424)", beyond("shots", "1180591620717411303424")},
      {R"("shots":123456789012345678901234567890)", beyond("shots", "123456789012345678901234567890")},
      {R"("shots":4,"seed":18446744073709551615)", beyond("seed", "18446744073709551615")},
      {R"("shots":4,"seed":18446744073709551616)", beyond("seed", "18446744073709551616")},
      {R"("shots":4,"seed":-9223372036854775809)", beyond("seed", "-9223372036854775809")},
      {R"("shots":4,"seed":9007199254740992)", beyond("seed", "9007199254740992")},
      {R"("shots":4,"seed":-9007199254740992)", beyond("seed", "-9007199254740992")},
      {R"("shots":4,"seed":9007199254740993.0)", beyond_real("seed", "9007199254740993.0")},
      {R"("shots":4,"seed":18446744073709551616.0)", beyond_real("seed", "18446744073709551616.0")},
      {R"("shots":4,"seed":1e19)", beyond_real("seed", "1e19")},
      {R"("shots":4,"seed":1E300)", beyond_real("seed", "1E300")},
      {R"("shots":4,"params":{"theta":9007199254740993})", beyond("params.theta", "9007199254740993")},
      {R"("shots":4,"options":{"max_bond":1e19})", beyond_real("options.max_bond", "1e19")},
      {R"("shots":4,"observables":["Z0"],"options":{"trajectories":5e20})",
       beyond_real("options.trajectories", "5e20")},
      {R"("shots":4,"seed":9007199254740991.0)", ""},
      {R"("shots":4,"seed":-0)", ""},
      {R"("shots":4e0,"seed":1E3)", ""},
      // A coefficient is a number too: one past the bound is refused where it
      // stands; within it, one whose product with the label's overflows.
      {R"("observables":[{"pauli":"Z0","coeff":1e154}])", beyond_real("observables[0].coeff", "1e154")},
      {R"("observables":[{"pauli":"1e308 Z0","coeff":1e15}])", huge_z0},
      {R"("observables":[{"pauli":"1e308 Z0","coeff":1e15}],"method":"pauli")", huge_z0},
      {R"("observables":["Z1",{"pauli":"-1e300 Z0 Z1","coeff":1e15}])",
       "-1e300 Z0 Z1: its coefficient is not a finite number [J003]"},
      {R"("observables":[{"pauli":"1e154 Z0","coeff":1e15}])", ""},
  };
  for (const Case& c : cases) {
    const std::string request = "{" + std::string(kBell) + "," + c.members + "}";
    const Json answer = doc(answer_job(R"({"request":)" + request + R"(,"job_bytes":1073741824})"));
    if (c.refusal.empty()) {
      EXPECT_TRUE(answer.contains("result")) << c.members << ": " << dump(answer);
    } else {
      // Each refusal here ends with its one code, which the answer carries.
      const std::string code = c.refusal.substr(c.refusal.size() - 5, 4);
      EXPECT_EQ(answer, Json({{"error", c.refusal}, {"codes", Json::array({code})}})) << c.members;
    }
    // The window's reader refuses the numbers where it reads the request.
    const auto read = read_request(request);
    const bool on_reading = c.refusal.find("[J005]") != std::string::npos;
    EXPECT_EQ(read.ok(), !on_reading) << c.members;
    if (!read.ok()) {
      EXPECT_EQ(read.error().message, c.refusal) << c.members;
    }
  }
}

// What the job ran is what the request asked, in every spelling of a whole
// number: the seed of 1E3 is the seed of 1000.
TEST(AnswerJob, AWholeNumberHoweverWrittenRunsAsItself) {
  constexpr const char* kBell = R"("qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;")";
  const auto counts = [&](const std::string& members, const char* budget) {
    const Json answer = doc(answer_job(R"({"request":{)" + std::string(kBell) + "," + members +
                                       R"(},"job_bytes":)" + budget + "}"));
    EXPECT_TRUE(answer.contains("result")) << members << ": " << dump(answer);
    return answer.contains("result") ? answer["result"]["counts"] : Json();
  };
  const Json plain = counts(R"("shots":100,"seed":1000)", "1073741824");
  for (const char* same : {R"("shots":1e2,"seed":1E3)", R"("shots":100.000,"seed":1000.0)", R"("shots":1E+2,"seed":10000e-1)"}) {
    EXPECT_EQ(counts(same, "1073741824"), plain) << same;
  }
  EXPECT_EQ(counts(R"("shots":100,"seed":1000)", "5.36870912e8"), plain);
  // The budget passed over is said in the result.
  const Json answer =
      doc(answer_job(R"({"request":{)" + std::string(kBell) + R"(,"shots":10},"job_bytes":2.5})"));
  ASSERT_TRUE(answer.contains("result")) << dump(answer);
  EXPECT_EQ(answer["result"]["notes"], Json::array({"job_bytes 2.5 is not a whole number: 1073741824 used"}));
}

// The envelope holds the request and its budget: a misspelt budget once ran
// on 1 GiB without a word.
TEST(AnswerJob, AnEnvelopeMemberItDoesNotHoldIsRefused) {
  const Json answer = doc(answer_job(R"({"request":{"qasm":"OPENQASM 3.0; qubit q;","shots":1},"job_byte":5})"));
  EXPECT_EQ(answer["error"],
            "the job did not arrive: the job process reads {\"request\": the job request, \"job_bytes\": its memory "
            "budget}, and this message also holds \"job_byte\" [J001]");
  const Json past = doc(answer_job(R"({"request":{"qasm":"OPENQASM 3.0; qubit q;","shots":1},"job_bytes":1e19})"));
  EXPECT_EQ(past["codes"], Json::array({"J005"}));
  EXPECT_TRUE(past["error"].get<std::string>().starts_with("`job_bytes`: a whole number here must be within"))
      << dump(past);
}

TEST(ReadEnvelope, TheRequestAndItsBudgetReadOnce) {
  struct Case {
    const char* message;
    const char* request;  // the request the job runs, as read
    std::uint64_t bytes;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {R"({"request":{"qasm":"OPENQASM 3.0; qubit q;","shots":3},"job_bytes":536870912})",
       R"({"qasm":"OPENQASM 3.0; qubit q;","shots":3})", 536870912, std::nullopt},
      // The budget in another spelling is the same number; none is 1 GiB.
      {R"({"job_bytes":5.36870912e8,"request":{"qasm":"q","seed":1}})", R"({"qasm":"q","seed":1})", 536870912,
       std::nullopt},
      {R"({"request":{"qasm":"q"}})", R"({"qasm":"q"})", 1073741824, std::nullopt},
      {R"({"request":null,"job_bytes":"5"})", "null", 1073741824, "job_bytes \"5\" is not a number: 1073741824 used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto read = read_envelope(c.message);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->request, doc(c.request));
    EXPECT_EQ(read->budget.bytes, c.bytes);
    EXPECT_EQ(read->budget.note, c.note);
  }
  // What does not read as an envelope is refused as the job process answers it.
  for (const char* message : {R"({"request":{"qasm":"q"},"job_byte":5})", R"({"qasm":"q"})", "not json",
                              R"({"request":{"qasm":"q","seed":1,"seed":2}})"}) {
    const auto read = read_envelope(message);
    ASSERT_FALSE(read.ok()) << message;
    EXPECT_EQ(doc(answer_job(message))["error"], read.error().message) << message;
  }
}

TEST(AnswerJob, InputThatIsNoJson) {
  const std::string line = answer_job("not json");
  const Json answer = doc(line);
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer["error"].get<std::string>().rfind("the job did not arrive: ", 0), 0u) << line;
  EXPECT_EQ(answer["codes"], Json::array({"J001"})) << line;
}

TEST(AnswerJob, AMessageWithoutItsEnvelopeSaysWhereTheJobGoes) {
  const std::string envelope =
      "the job did not arrive: the job process reads {\"request\": the job request, \"job_bytes\": its memory "
      "budget}, and this message has no \"request\"";
  struct Case {
    std::string message;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"qasm":"OPENQASM 3.0; qubit q;","shots":10})",
            envelope + "; its \"qasm\" belongs inside \"request\" [J001]"},
           {R"({"job_bytes":1073741824})", envelope + " [J001]"},
           // A misspelt envelope is named.
           {R"({"job_bytes":1073741824,"Request":{"qasm":"qubit q;"}})",
            envelope + ", and it holds \"Request\" [J001]"},
           {"[1]", envelope + " [J001]"},
           // A request that is there but holds no program is the job's own fault.
           {R"({"request":{"shots":10}})", "a job needs \"qasm\": an OpenQASM 3 program [J001]"},
       }) {
    EXPECT_EQ(doc(answer_job(c.message)), Json::object({{"error", c.error}, {"codes", Json::array({"J001"})}}))
        << c.message;
  }
}

TEST(ReadRequest, AnyJsonValueElseNotJson) {
  EXPECT_EQ(dump(read_request(" [1, {\"a\": null}] ").value()), R"([1,{"a":null}])");
  auto bad = read_request("{\"qasm\":");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message.rfind("the job is not JSON: ", 0), 0u) << bad.error().message;
}

// plan_job reads its request as run_job does: every spelling of a whole
// number, one past the bound named where it stands, a member no reader takes
// refused naming it.
TEST(PlanJob, ReadsTheRequestAsTheJobDoes) {
  const Velmora state = Velmora::make(kiv_zuverur::sig::SigningKey::from_seed({}), 1073741824);
  const std::string bell = R"("qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;")";
  const Json planned = doc(plan_job(state, "{" + bell + R"(,"shots":1e3,"seed":1E3})"));
  EXPECT_EQ(planned["method"], "stabilizer") << dump(planned);
  const Json past = doc(plan_job(state, "{" + bell + R"(,"shots":10,"seed":1e19})"));
  EXPECT_EQ(past["error"],
            "`seed`: a number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads "
            "it alike and the receipt binds it; it is written 1e19 [J005]");
  const Json misspelt = doc(plan_job(state, "{" + bell + R"(,"shots":10,"nosie":{"readout":0.1}})"));
  EXPECT_TRUE(misspelt["error"].get<std::string>().starts_with("`nosie` is no member of a job request"))
      << dump(misspelt);
  const Json doubled = doc(plan_job(state, "{" + bell + R"(,"shots":10,"shots":20})"));
  EXPECT_EQ(doubled["error"], kiv_zuverur::json::written_twice("shots") + " [J003]");
}

TEST(PlanJob, AnswersTheFailureAnswerForWhatDoesNotRead) {
  const Velmora state = Velmora::make(kiv_zuverur::sig::SigningKey::from_seed({}), 1073741824);
  const Json answer = doc(plan_job(state, "not json"));
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer["error"].get<std::string>().rfind("the job is not JSON: ", 0), 0u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
