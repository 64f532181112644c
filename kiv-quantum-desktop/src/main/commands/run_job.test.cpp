/*
 * Drives the run_job command through the command table, from its JSON arguments to its answer,
 * with the executable that job processes start from chosen by the test. A test first puts that
 * executable into a copy of the table, then starts calls and waits for their outcomes; a body that
 * is handed over runs on a pool thread. Shell scripts take the executable's place where timing,
 * process counts or cancelling matter, and the built application runs where a real sealed result
 * is needed. Calls within a test share one state, so a cancel reaches the jobs started before it.
 * Counters and the worker's process list show how far a call got.
 */
#include "main/commands/run_job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/sets/sealed.test.hpp"
#include "json.hpp"
#include "main/bodies/verify.hpp"
#include "main/commands/commands.hpp"
#include "main/commands/signer.hpp"
#include "main/frame/blocking_pool.hpp"
#include "main/frame/call_stop.hpp"
#include "main/frame/calls.test.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/job_scripts.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

namespace fs = std::filesystem;
using desktop_testing::AwaitedCall;
using desktop_testing::CallOutcome;
using kiv_zuverur::engine::testing::doc;
using kiv_zuverur::json::dump;
using Json = nlohmann::ordered_json;

// Holds no double quote or backslash, so it can also be pasted unescaped into the JSON text that a
// test builds by hand.
constexpr const char* kBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
// The plan a script prints beside its result. It holds no single quote, because the script passes
// it to printf as a single-quoted shell word.
constexpr const char* kScriptPlan =
    R"({"method":"stabilizer","why":"tableau","memory_bytes":1024,"work":12,"qubits":2})";

// The command table with run_job's job processes started from `executable`,
// each start of the lookup counted.
class RunJobCalls : public ::testing::Test {
 protected:
  // Must run before a call is started, since table_ is empty until then. Only the run_job row is
  // changed, and only in how it finds its executable: the request still goes through the real
  // run_job, and every other command keeps its own row. The path is captured by value because the
  // row outlives this call, while the fixture is captured by pointer so that the lookup can count
  // itself.
  void use(const fs::path& executable) {
    table_.assign(command_table().begin(), command_table().end());
    for (Command& row : table_) {
      if (row.name != "run_job") continue;
      row.prepare = [this, executable](const Arguments& arguments) {
        return run_job(arguments.text(0), [this, executable]() -> kiv_zuverur::Result<fs::path> {
          ++lookups_;
          return executable;
        });
      };
    }
  }

  // Starts run_job with these arguments; the call answers later, from the
  // pool, where each body handed over is counted.
  AwaitedCall call_run_job(std::string_view arguments) {
    // Takes the raw argument text, so a test can also leave out the request. The count goes up
    // when a body is handed over, not when it runs, so zero means that the call was settled during
    // preparation.
    AwaitedCall call;
    call_command(table_, state_, "run_job", std::string(arguments), call.reply(), [this](std::function<void()> task) {
      ++bodies_;
      pool_.submit(std::move(task));
    });
    return call;
  }
  // The request travels as a JSON string inside the JSON arguments. A request text that is broken
  // JSON therefore still arrives in well-formed arguments, and it is run_job that has to refuse
  // it.
  AwaitedCall start_run_job(const std::string& request_text) {
    return call_run_job(dump(Json::object({{"request", request_text}})));
  }

  CallOutcome quick(std::string_view name) { return desktop_testing::call_through_shell(table_, state_, name, "{}"); }

  // Takes the worker's mutex because bodies on pool threads may be changing the list while the
  // test reads its size.
  std::size_t processes() {
    std::lock_guard lock(state_.worker->mutex);
    return state_.worker->processes.size();
  }

  desktop_testing::JobScripts scripts_;
  std::vector<Command> table_;
  std::atomic<int> lookups_ = 0;
  std::atomic<int> bodies_ = 0;
  Velmora state_ = Velmora::make(kiv_zuverur::engine::testing::key_of(23), 1ull << 30);
  // Declared last, so it is destroyed first, before the state, the counters and the scripts that
  // its tasks use.
  BlockingPool pool_;
};

// Reading the request comes before finding the executable, so a request that does not read costs
// neither a lookup nor a body.
TEST_F(RunJobCalls, ARequestThatIsNoJsonStartsNothing) {
  const fs::path started = scripts_.dir() / "started";
  // The script leaves a file behind as soon as it runs, so the file's absence at the end shows
  // that no process was started.
  use(scripts_.script("echo started >> '" + started.string() + "'\ncat > /dev/null"));
  const CallOutcome outcome = start_run_job("{").wait();
  ASSERT_TRUE(outcome.answer);
  const Json answer = doc(*outcome.answer);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("the job is not JSON: ")) << *outcome.answer;

  // Nor does a call without its request, which fails as a call.
  EXPECT_EQ(call_run_job("{}").wait().rejected, "command run_job: missing argument \"request\" [J001]");

  // These counts cover both calls above: the one answered with an error and the one that failed
  // for want of its argument.
  EXPECT_EQ(bodies_, 0);
  EXPECT_EQ(lookups_, 0);
  EXPECT_FALSE(fs::exists(started));
}

// The row is replaced by hand here because the lookup that `use` installs cannot fail. The request
// has to be one that reads, or the call would be answered before the lookup. A failed lookup
// rejects the call with the bare message instead of answering an error object, and it does so
// before any body is handed over.
TEST_F(RunJobCalls, NoExecutableFailsTheCall) {
  table_.assign(command_table().begin(), command_table().end());
  for (Command& row : table_) {
    if (row.name == "run_job") {
      row.prepare = [](const Arguments& arguments) {
        return run_job(arguments.text(0), []() -> kiv_zuverur::Result<fs::path> {
          return kiv_zuverur::Error{"No such file or directory (os error 2)"};
        });
      };
    }
  }
  const CallOutcome outcome = start_run_job(R"({"qasm":""})").wait();
  EXPECT_EQ(outcome.rejected, "No such file or directory (os error 2)");
  EXPECT_EQ(bodies_, 0);
}

TEST_F(RunJobCalls, ABellPairComesBackSealedAndVerifies) {
  use(KIV_QUANTUM_DESKTOP_EXECUTABLE);
  const Json request = Json::object({{"qasm", kBell}, {"shots", 100}});
  const CallOutcome outcome = start_run_job(dump(request)).wait();
  ASSERT_TRUE(outcome.answer) << outcome.rejected.value_or("");
  const Json answer = doc(*outcome.answer);
  EXPECT_EQ(answer["status"], "done");
  EXPECT_EQ(answer["method"], "stabilizer");
  EXPECT_EQ(answer["request"], request);

  const Json& result = answer["result"];
  ASSERT_GE(result.size(), 2u);
  // Steps back from the end because the order of members matters here: the receipt comes last and
  // the energy note just before it. The size check above keeps the two steps inside the object.
  auto last = result.end();
  --last;
  EXPECT_EQ(last.key(), "receipt");
  --last;
  EXPECT_EQ(last.key(), "energy");
  EXPECT_EQ(dump(*last), R"({"unmetered":"the desktop app does not meter a run's energy"})");

  // Rebuilt from request and result alone, the same two members that run_job lends to its own
  // check, so both checks judge the same job.
  const Json job = Json::object({{"request", answer["request"]}, {"result", result}});
  const Json verified = doc(verify(dump(job)));
  EXPECT_EQ(verified["valid"], true) << dump(verified);
  // The answer carries that check as its last member, so the job need not be sent back.
  EXPECT_EQ((--answer.end()).key(), "checks");
  // Comparing the whole object also shows that there is no account check, since this request
  // carries no history.
  EXPECT_EQ(answer["checks"], Json::object({{"receipt", verified}})) << dump(answer["checks"]);
  const std::string did = doc(signer(state_))["did"];
  EXPECT_TRUE(did.starts_with("did:key:z6Mk")) << did;
  EXPECT_EQ(verified["signer"], did);
}

// What the window sends is the job that runs and is sealed: a whole number
// in any spelling is that number, and the sealed request verifies; a
// misspelt member or a number past 2^53 − 1 is refused, naming it, before
// anything is sealed.
TEST_F(RunJobCalls, NumbersAsWrittenAndMembersItKnowsAreWhatIsSealed) {
  use(KIV_QUANTUM_DESKTOP_EXECUTABLE);
  // An object left open after the program: each use appends its remaining members and the closing
  // brace. Writing the text by hand keeps spellings such as 1e2 and a repeated member, which
  // building it from a Json value would lose.
  const std::string bell = std::string(R"({"qasm":")") + kBell + R"(",)";
  // The two requests differ in spelling alone: 1e2 is 100 and 1000.000 is 1000. With the same seed
  // and shots the counts must agree too, which shows that the numbers were read alike before the
  // run and not just when sealed.
  const Json plain = doc(*start_run_job(bell + R"("shots":100,"seed":1000})").wait().answer);
  const Json spelled = doc(*start_run_job(bell + R"("shots":1e2,"seed":1000.000})").wait().answer);
  ASSERT_EQ(spelled["status"], "done") << dump(spelled);
  EXPECT_EQ(spelled["result"]["counts"], plain["result"]["counts"]);
  // Sealed as the numbers it ran, and verified so.
  EXPECT_EQ(spelled["request"], plain["request"]);
  EXPECT_EQ(spelled["checks"]["receipt"]["valid"], true) << dump(spelled["checks"]);

  // `members` completes the open object above, and `starts` is how the error must begin.
  struct Case {
    const char* members;
    const char* starts;
  };
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; it would round to
  // 9007199254740992 and another seed would run. It is tried as an integer and with a decimal
  // point because the two spellings are refused with different messages. For a nested member the
  // message gives the path, as in `compile.levle`.
  for (const Case& c : {
           Case{R"("shots":10,"nosie":{"depolarizing_1q":0.1}})", "`nosie` is no member of a job request"},
           Case{R"("shots":10,"compile":{"levle":2}})", "`compile.levle` is no member of a compile"},
           Case{R"("shots":10,"seed":7,"seed":8})", "`seed` is written twice"},
           Case{R"("shots":10,"seed":9007199254740993})", "`seed`: a whole number here must be within"},
           Case{R"("shots":10,"seed":9007199254740993.0})", "`seed`: a number here must be within"},
           Case{R"("shots":10,"options":{"max_bond":1e19}})", "`options.max_bond`: a number here must be within"},
       }) {
    const CallOutcome outcome = start_run_job(bell + c.members).wait();
    ASSERT_TRUE(outcome.answer) << c.members;
    const Json answer = doc(*outcome.answer);
    ASSERT_TRUE(answer.contains("error")) << c.members << ": " << *outcome.answer;
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.starts)) << *outcome.answer;
  }
}

// Each job meets the other before it answers, so both must run at once; each
// echoes what it was sent, so each answer shows it is its own.
TEST_F(RunJobCalls, TwoJobsAtOnceEachAnswerTheirOwnAndLeaveNoProcess) {
  const fs::path dir = scripts_.dir();
  // Each script reads its whole input, records its process id in a file, and then leaves a "here-"
  // file and looks for a second one. Its own file matches the pattern too, so a count of 2 means
  // that the other job is running as well. After 3000 looks with a 0.01 second sleep between them,
  // about 30 seconds, it gives up and reports together as false, so jobs run one after the other
  // fail the test instead of hanging it. The input is printed back unquoted, as JSON, under
  // "seen".
  use(scripts_.script("input=$(cat)\n"
                      "echo $$ > '" + (dir / "pid-").string() + "'$$\n"
                      "touch '" + (dir / "here-").string() + "'$$\n"
                      "together=false\n"
                      "for i in $(seq 1 3000); do\n"
                      "  set -- '" + dir.string() + "'/here-*\n"
                      "  if [ $# -ge 2 ]; then together=true; break; fi\n"
                      "  sleep 0.01\n"
                      "done\n"
                      "printf '{\"plan\":%s,\"result\":{\"together\":%s,\"seen\":%s}}\\n' '" +
                      std::string(kScriptPlan) + "' $together \"$input\""));
  // The requests differ in both members, so an answer given to the wrong call cannot pass. The
  // script does not run the program, so any text will do.
  const Json one = Json::object({{"qasm", "one"}, {"shots", 1}});
  const Json two = Json::object({{"qasm", "two"}, {"shots", 2}});
  const AwaitedCall first = start_run_job(dump(one));
  const AwaitedCall second = start_run_job(dump(two));
  for (const auto& [call, request] : {std::pair{&first, &one}, std::pair{&second, &two}}) {
    const CallOutcome outcome = call->wait();
    ASSERT_TRUE(outcome.answer) << outcome.rejected.value_or("");
    const Json answer = doc(*outcome.answer);
    ASSERT_EQ(answer["status"], "done") << *outcome.answer;
    EXPECT_EQ(answer["request"], *request);
    // The process is sent an object that holds the request as a member, hence the extra step into
    // "request".
    EXPECT_EQ(answer["result"]["seen"]["request"], *request);
    EXPECT_EQ(answer["result"]["together"], true);
  }

  int pids = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.path().filename().string().starts_with("pid-")) continue;
    // Stays 0 when the file cannot be read as a number, which the assertion below then catches.
    pid_t pid = 0;
    std::ifstream(entry.path()) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(desktop_testing::gone(pid)) << "process " << pid << " was left unwaited";
    ++pids;
  }
  // Without this count the loop would also pass if no script had written its process id.
  EXPECT_EQ(pids, 2);
  EXPECT_EQ(processes(), 0u);
}

TEST_F(RunJobCalls, ACancelEndsEveryRunningJob) {
  // With exec the sleep takes over the shell's own process, so ending the process that was started
  // ends the sleep as well and leaves no child behind.
  use(scripts_.script("cat > /dev/null\nexec sleep 300"));
  const AwaitedCall first = start_run_job(R"({"shots":1})");
  const AwaitedCall second = start_run_job(R"({"shots":2})");
  // Waits until both processes are listed, so that the cancel meets running jobs and not bodies
  // still waiting to start.
  ASSERT_TRUE(desktop_testing::eventually([&] { return processes() == 2; }));
  EXPECT_EQ(quick("cancel").answer, R"({"ok":true})");
  EXPECT_EQ(first.wait().answer, R"({"error":"cancelled"})");
  EXPECT_EQ(second.wait().answer, R"({"error":"cancelled"})");
  EXPECT_EQ(processes(), 0u);
}

// The window puts a call's stop flag in place as the call arrives. A cancel
// made after that, while the body still waits for a thread, was meant for
// this job: it answers "cancelled" and starts no process.
TEST_F(RunJobCalls, ACancelMadeBeforeTheBodyRanEndsItsJobUnstarted) {
  const fs::path started = scripts_.dir() / "started";
  use(scripts_.script("echo started >> '" + started.string() + "'\ncat > /dev/null\nexec sleep 300"));
  AwaitedCall call;
  Reply reply = call.reply();
  reply.stop = std::make_shared<const CallStop>(state_.cancelled);
  std::function<void()> held;
  // Keeps the body instead of running it, which fixes the order of events: the call is handed
  // over, then the cancel is made, and only then does the body get a thread.
  call_command(table_, state_, "run_job", dump(Json::object({{"request", R"({"shots":1})"}})), std::move(reply),
               [&](std::function<void()> task) { held = std::move(task); });
  ASSERT_TRUE(held);
  EXPECT_FALSE(call.answered());
  EXPECT_EQ(quick("cancel").answer, R"({"ok":true})");
  pool_.submit(std::move(held));
  EXPECT_EQ(call.wait().answer, R"({"error":"cancelled"})");
  EXPECT_FALSE(fs::exists(started));
  EXPECT_EQ(processes(), 0u);
}

TEST_F(RunJobCalls, AQuickCallAnswersWhileAJobRuns) {
  // The job lasts longer than the quick call needs, yet would end by itself after 5 seconds if the
  // cancel below did not reach it.
  use(scripts_.script("cat > /dev/null\nexec sleep 5"));
  const AwaitedCall job = start_run_job(R"({"shots":1})");
  ASSERT_TRUE(desktop_testing::eventually([&] { return processes() == 1; }));
  const CallOutcome said = quick("signer");
  ASSERT_TRUE(said.answer);
  EXPECT_EQ(*said.answer, signer(state_));
  // The job being still unanswered shows that the signer call did not wait for it.
  EXPECT_FALSE(job.answered());
  // Ended here rather than waited out.
  EXPECT_EQ(quick("cancel").answer, R"({"ok":true})");
  EXPECT_EQ(job.wait().answer, R"({"error":"cancelled"})");
}

// A run that carries the account of a version the application holds comes
// back with that account checked as `history` check_job would check it; one
// whose history the application does not hold comes back without it.
TEST_F(RunJobCalls, TheAccountOfAHeldVersionComesBackChecked) {
  use(KIV_QUANTUM_DESKTOP_EXECUTABLE);
  // The history command takes its own arguments as a JSON string, so `args` is dumped once by
  // itself and once more with the whole. A failed call yields null, on which the contains checks
  // below fail with a message.
  const auto history_call = [&](std::string_view name, const Json& args) {
    const CallOutcome outcome =
        desktop_testing::call_through_shell(table_, state_, "history", dump(Json::object({{"name", name}, {"args", dump(args)}})));
    EXPECT_TRUE(outcome.answer) << outcome.rejected.value_or("");
    return doc(outcome.answer.value_or("null"));
  };
  const Json started = history_call("start", Json::object({{"source", kBell}, {"by", Json::object({{"kind", "person"}})}, {"at", 1}}));
  ASSERT_TRUE(started.contains("history")) << dump(started);
  const Json account = history_call("attest", Json::object({{"history", started["history"]}, {"version", "v0"}}));
  ASSERT_TRUE(account.contains("head")) << dump(account);

  // Each case's account check holds, fails or cannot be made; none is made of a version held nowhere.
  struct Case {
    // `checked` is the expected outcome of the account check, or null where the answer must have
    // no account check at all.
    const char* name;
    Json qasm;
    Json account;
    const char* checked;
  };
  // Only the head is changed. It now names no version held here, so the check ends at the lookup
  // and the answer carries the receipt check alone.
  Json foreign = account;
  foreign["head"] = std::string(64, '0');
  // The head stays valid, so the held history is found, but inputs given as a text do not read.
  // The error becomes the value of the account check and does not fail the job.
  Json unread = account;
  unread["inputs"] = "n = 3";
  for (const Case& c : {Case{"its own program", kBell, account, "holds"},
                        Case{"another program", "OPENQASM 3.0; qubit q; bit c; c = measure q;", account, "fails"},
                        Case{"inputs that do not read", kBell, unread, "cannot be made"},
                        Case{"a version held nowhere", kBell, foreign, nullptr}}) {
    const Json request = Json::object({{"qasm", c.qasm}, {"shots", 10}, {"history", c.account}});
    const CallOutcome outcome = start_run_job(dump(request)).wait();
    ASSERT_TRUE(outcome.answer) << c.name << ": " << outcome.rejected.value_or("");
    const Json answer = doc(*outcome.answer);
    ASSERT_TRUE(answer.contains("checks")) << c.name << ": " << *outcome.answer;
    EXPECT_EQ(answer["checks"]["receipt"]["valid"], true) << c.name;
    if (c.checked == nullptr) {
      EXPECT_FALSE(answer["checks"].contains("account")) << c.name;
      continue;
    }
    // The same check made the long way, by sending the finished job back to the history command.
    // The answer must already carry exactly this value.
    const Json job = Json::object({{"request", answer["request"]}, {"result", answer["result"]}});
    const Json checked = history_call("check_job", Json::object({{"history", started["history"]}, {"job", job}}));
    EXPECT_EQ(answer["checks"]["account"], checked) << c.name;
    // Equality alone would also hold if both sides gave the same wrong verdict, so the verdict is
    // compared with the expected one as well. An error is looked for first, as such a value need
    // not have an "ok".
    const char* said = checked.contains("error") ? "cannot be made" : checked["ok"] == true ? "holds" : "fails";
    EXPECT_STREQ(said, c.checked) << c.name << ": " << dump(checked);
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
