/*
 * Turns the command line into one role, runs it and returns the process's exit status. The worker,
 * the update roles and the window itself are handed to other modules, while the self-test and the
 * preparation of the window are carried out here. The self-test sends a small job to a worker
 * process and checks the receipt and the result that come back. Opening the window needs the
 * memory budget, the signing key and the configuration, in that order, and the first that fails
 * ends the start.
 */
#include "main/startup.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/job/job.hpp"
#include "json.hpp"
#include "keys.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/state.hpp"
#include "main/shell/app_config.hpp"
#include "main/updater/update.hpp"
#include "main/window_module.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;

// 1 GiB, or 1073741824 bytes. The self-test passes this fixed amount and does not read the memory
// setting itself.
constexpr std::uint64_t kSelfTestJobBytes = 1ull << 30;

int check_failed(const std::string& cause) {
  std::fprintf(stderr, "check failed: %s\n", cause.c_str());
  return 1;
}

// Stops the application before its window: `line` on the standard error and,
// started from a launcher, where nobody reads the standard error, `headline`
// and `why` in a window of its own, so the person sees why nothing opens and
// what to mend. Status 1 either way.
int stop_before_the_window(const std::string& line, const std::string& headline, const std::string& why) {
  std::fprintf(stderr, "kiv-quantum-desktop: %s\n", line.c_str());
  std::fflush(stderr);
  // When say() returns true the process ends here through _Exit, which runs no destructors or exit
  // handlers and is not bound to flush stdio, hence the flush of all streams first. Otherwise the
  // status goes back through run().
  if (window_module::say(headline, why)) {
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return 1;
}

// Looks at which outcomes occur, not how often: 1000 shots may split unevenly between 00 and 11,
// but a single 01 fails.
bool only_bell_keys(const Json& counts) {
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it.key() != "00" && it.key() != "11") return false;
  }
  return true;
}

}  // namespace

bool automation_asked(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (argument == kAutomationArgument) return true;
  }
  return false;
}

// Only the first argument can name a role, and what follows a role is not looked at here: `check
// --automation` is Check, but `--automation check` is Unknown, because without a role every
// argument must be the automation option.
Role role_of(std::span<const std::string> arguments) {
  if (arguments.empty()) return Role::Application;
  const std::string& first = arguments.front();
  if (first == "worker") return Role::Worker;
  if (first == "check") return Role::Check;
  if (first == "update-status") return Role::UpdateStatus;
  if (first == "verify-update") return Role::VerifyUpdate;
  if (first == "--help" || first == "-h") return Role::Help;
  if (first == "--version") return Role::Version;
  // The application takes one option: the argument a WebDriver starts it with.
  for (const std::string& argument : arguments) {
    if (argument != kAutomationArgument) return Role::Unknown;
  }
  return Role::Application;
}

std::string usage() {
  return "Usage: kiv-quantum-desktop [ROLE | OPTION]\n"
         "\n"
         "Velmora, a workbench for quantum programs. With no argument it opens its window.\n"
         "\n"
         "Roles (the first argument):\n"
         "  worker                          run one job: the job message on standard input, one answer\n"
         "                                  line on standard output (the window starts one per job)\n"
         "  check                           run a Bell pair in a job process and verify its receipt,\n"
         "                                  without a window or a signing key\n"
         "  update-status                   say whether this copy updates itself\n"
         "  verify-update FILE SIG VERSION  check an update file against its minisign signature\n"
         "\n"
         "Options:\n"
         "  --help, -h                      print this text and end\n"
         "  --version                       print the version and end\n"
         "  --automation                    open the window for a WebDriver session to drive it\n"
         "\n"
         "Environment:\n"
         "  KIV_ZUVERUR_MEMORY_GB           the memory one job may use, a decimal number of GiB (16 when\n"
         "                                  unset); any other value stops the start\n"
         "  KIV_ZUVERUR_KEY                 a signing-key file to use, which must exist (by default the\n"
         "                                  key is kiv/zuverur-key in XDG_CONFIG_HOME or ~/.config,\n"
         "                                  made on the first start)\n";
}

// Each step returns at the first failure with its cause on the standard error and status 1; the
// receipt is verified before anything in the result is read.
int self_test() {
  const auto executable = running_executable();
  if (!executable.ok()) return check_failed(executable.error().message);

  // A key of its own for each run, never written anywhere: a secret carried
  // in the program would let anyone forge what the self-test signs, and the
  // signer it reports is compared with nothing.
  auto fresh = kiv_zuverur_cli::keys::fresh();
  if (!fresh.ok()) return check_failed(fresh.error().message);
  const kiv_zuverur::sig::SigningKey& key = fresh.value();
  Json request = Json::object();
  // h and cx leave the qubits in a Bell pair, so measuring gives 00 or 11. Both have even parity,
  // which makes the expectation of Z0 Z1 exactly 1. The gates are all Clifford gates, which is
  // what lets a stabilizer method run the circuit.
  request["qasm"] = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
  request["shots"] = 1000;
  request["observables"] = Json::array({"Z0 Z1"});

  // A slot and a flag of its own: the self-test shares nothing.
  auto answer = run_in_worker(executable.value(), request, kSelfTestJobBytes, key, std::make_shared<WorkerSlot>(),
                              std::make_shared<CancelFlag>());
  if (!answer.ok()) return check_failed(answer.error().message);
  const Json& done = answer.value();

  auto verified = kiv_zuverur::engine::job::verify(done);
  if (!verified.ok()) return check_failed(verified.error().message);

  const Json* result = kiv_zuverur::json::member(done, "result");
  const Json* counts = result ? kiv_zuverur::json::member(*result, "counts") : nullptr;
  // A non-null `counts` also means that `result` is non-null, which the later reads through
  // `*result` rely on.
  if (!counts || !counts->is_object()) return check_failed("no counts");

  // An ok Result from verify() is not enough: the flag in its value must be true as well.
  bool right = verified.value().first && kiv_zuverur::json::string_member(done, "method") == "stabilizer" &&
               only_bell_keys(*counts);
  const Json* expectations = kiv_zuverur::json::member(*result, "expectations");
  const Json* value = expectations && expectations->is_array() && !expectations->empty()
                          ? kiv_zuverur::json::member(expectations->front(), "value")
                          : nullptr;
  // Evaluated left to right, so a missing or non-numeric value fails before get() is reached.
  right = right && value && value->is_number() && value->get<double>() == 1.0;
  if (!right) return check_failed("the Bell pair came back wrong: " + kiv_zuverur::json::dump(done));

  const Json* elapsed = kiv_zuverur::json::member(*result, "elapsed_ms");
  // A missing time does not fail the check; it is printed as null.
  std::printf(
      "check: a Bell pair ran in the worker on the stabilizer tableau, only 00 and 11, \xE2\x9F\xA8Z0 Z1\xE2\x9F\xA9 = 1, "
      "and its receipt verifies (%s ms)\n",
      elapsed ? kiv_zuverur::json::dump(*elapsed).c_str() : "null");
  return 0;
}

int application(std::span<const std::string> arguments) {
  // Read before the key: a start that stops leaves nothing made behind it.
  const auto budget = memory_budget();
  if (!budget.ok()) {
    return stop_before_the_window(budget.error().message, "Velmora cannot start: its memory setting cannot be used",
                                  budget.error().message);
  }
  auto key = kiv_zuverur_cli::keys::open_or_create();
  if (!key.ok()) {
    return stop_before_the_window("no signing key: " + key.error().message,
                                  "Velmora cannot start: its signing key cannot be used", key.error().message);
  }
  Velmora state = Velmora::make(key.value(), budget.value());
  auto config = build_config_on_its_thread();
  // A configuration that fails to build gives a line on the standard error and status 101, without
  // the message window the two stops above try to show.
  if (!config.ok()) {
    std::fprintf(stderr, "kiv-quantum-desktop: %s\n", config.error().message.c_str());
    return 101;
  }
  // The state is moved from, so nothing after this call may rely on its contents.
  return window_module::open(std::move(state), config.value(), automation_asked(arguments));
}

// The signal is ignored before the role is chosen, so this holds for each role and not only for
// the window.
int run(std::span<const std::string> arguments) {
  // Writing to a job process that has died must fail as an error, not end
  // the application.
  ::signal(SIGPIPE, SIG_IGN);
  switch (role_of(arguments)) {
    case Role::Worker:
      return worker_main();
    case Role::Check:
      return self_test();
    case Role::UpdateStatus:
      return update_status();
    case Role::VerifyUpdate: {
      // Drops the word verify-update and passes on what follows, by the usage text FILE SIG
      // VERSION. The role was matched on the first argument, so the span holds at least that one.
      auto checked = verify_update(arguments.subspan(1));
      if (checked.ok()) return 0;
      std::fprintf(stderr, "verify-update failed: %s\n", checked.error().message.c_str());
      return 1;
    }
    case Role::Application:
      return application(arguments);
    case Role::Help: std::fputs(usage().c_str(), stdout); return 0;
    case Role::Version: std::printf("kiv-quantum-desktop (Velmora) %s\n", application_version().c_str()); return 0;
    case Role::Unknown: {
      // The search always finds one: role_of answers Unknown only after meeting an argument other
      // than the automation option, so the iterator can be dereferenced below. For `--automation
      // foo` it names foo.
      const auto unknown = std::find_if(arguments.begin(), arguments.end(),
                                        [](const std::string& argument) { return argument != kAutomationArgument; });
      std::fprintf(stderr, "kiv-quantum-desktop: unknown argument %s\n\n%s",
                   kiv_zuverur::text::quoted(kiv_zuverur::text::excerpt(*unknown)).c_str(), usage().c_str());
      return 2;
    }
  }
  // Reached only by a Role value that has no case above.
  return 1;
}

}  // namespace kiv_zuverur_desktop
