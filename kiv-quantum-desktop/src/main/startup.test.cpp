#include "main/startup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "json.hpp"
#include "main/frame/state.hpp"
#include "main/shell/app_config.hpp"
#include "main/shell/window_grants.hpp"
#include "main/window_module.hpp"

namespace kiv_zuverur_desktop {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

TEST(RoleOf, OnlyTheExactFirstArgumentChoosesASubCommand) {
  using A = std::vector<std::string>;
  struct Case {
    A arguments;
    Role role;
  };
  for (const Case& c : std::vector<Case>{
           {A{}, Role::Application},
           {A{"--automation"}, Role::Application},
           {A{"worker"}, Role::Worker},
           {A{"check", "further", "words"}, Role::Check},
           {A{"update-status"}, Role::UpdateStatus},
           {A{"verify-update", "f", "s", "1.0"}, Role::VerifyUpdate},
           {A{"--help"}, Role::Help},
           {A{"-h", "check"}, Role::Help},
           {A{"--version"}, Role::Version},
           {A{"Check"}, Role::Unknown},
           {A{"worker "}, Role::Unknown},
           {A{"", "worker"}, Role::Unknown},
           {A{"--automation", "bell.qasm"}, Role::Unknown},
           {A{"--Help"}, Role::Unknown},
       }) {
    EXPECT_EQ(role_of(c.arguments), c.role) << (c.arguments.empty() ? "none" : c.arguments.front());
  }
}

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The executable itself, started with `arguments`, exactly the environment
// `env` and `input` on its standard input.
class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmora-exe-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Ran start(std::vector<std::string> arguments, std::vector<std::string> env, const std::string& input = "") {
    std::ofstream(dir_ / "stdin", std::ios::binary) << input;
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir_ / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    arguments.insert(arguments.begin(), KIV_QUANTUM_DESKTOP_EXECUTABLE);
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The sanitizers' settings pass through, so that a test build behaves the
    // same when started from here.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    Ran ran;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = slurp(out);
    ran.err = slurp(err);
    return ran;
  }

  std::string home() const { return "HOME=" + (dir_ / "home").string(); }
  fs::path key_file() const { return dir_ / "home" / ".config" / "kiv" / "zuverur-key"; }

  fs::path dir_;
};

TEST_F(Executable, AWorkerGivenNoJsonAnswersOneLineAndSucceeds) {
  // Text that is not JSON and bytes that are not text at all are the same
  // fault of the message, with the same code.
  for (const std::string input : {"not json", "{\"request\":\"\xFF\xFE\"}"}) {
    const Ran ran = start({"worker"}, {home()}, input);
    EXPECT_EQ(ran.status, 0);
    ASSERT_FALSE(ran.out.empty());
    EXPECT_EQ(ran.out.find('\n'), ran.out.size() - 1);
    const Json answer = kiv_zuverur::json::parse(ran.out).value();
    ASSERT_EQ(answer.size(), 2u);
    const std::string error = answer["error"].get<std::string>();
    EXPECT_EQ(error.rfind("the job did not arrive: ", 0), 0u) << ran.out;
    EXPECT_TRUE(error.ends_with(" [J001]")) << ran.out;
    EXPECT_EQ(answer["codes"], Json::array({"J001"})) << ran.out;
  }
  // The job process never touches the key file.
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(Executable, AWorkerRunsABellPair) {
  const Ran ran = start({"worker"}, {home()},
                        R"({"request":{"qasm":"OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; h q[0]; cx q[0], q[1];","shots":100},"job_bytes":1073741824})");
  EXPECT_EQ(ran.status, 0);
  const Json answer = kiv_zuverur::json::parse(ran.out).value();
  ASSERT_TRUE(answer.contains("plan")) << ran.out;
  EXPECT_EQ(answer["plan"]["method"], "stabilizer");
  const Json& counts = answer["result"]["counts"];
  ASSERT_TRUE(counts.is_object());
  std::uint64_t total = 0;
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    EXPECT_TRUE(it.key() == "00" || it.key() == "11") << it.key();
    total += it.value().get<std::uint64_t>();
  }
  EXPECT_EQ(total, 100u);
}

TEST_F(Executable, TheSelfTestNeedsNoKeyAndLeavesNone) {
  const Ran ran = start({"check", "more", "words"}, {home()});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  const std::string line =
      "check: a Bell pair ran in the worker on the stabilizer tableau, only 00 and 11, \xE2\x9F\xA8Z0 Z1\xE2\x9F\xA9 = 1, "
      "and its receipt verifies (";
  ASSERT_EQ(ran.out.rfind(line, 0), 0u) << ran.out;
  // The milliseconds as JSON, then the end of the line.
  const std::string rest = ran.out.substr(line.size());
  ASSERT_GE(rest.size(), 5u) << ran.out;
  EXPECT_EQ(rest.substr(rest.size() - 5), " ms)\n");
  const auto elapsed = kiv_zuverur::json::parse(rest.substr(0, rest.size() - 5));
  ASSERT_TRUE(elapsed.ok()) << ran.out;
  EXPECT_TRUE(elapsed->is_number_unsigned()) << ran.out;
  EXPECT_FALSE(fs::exists(key_file()));
  EXPECT_FALSE(fs::exists(dir_ / "home"));
}

TEST_F(Executable, TheApplicationWithoutAKeyStopsBeforeAnyWindow) {
  const Ran no_home = start({}, {});
  EXPECT_EQ(no_home.status, 1);
  EXPECT_EQ(no_home.err, "kiv-quantum-desktop: no signing key: no HOME to keep a key in: pass --key FILE\n");

  const fs::path bad = dir_ / "bad-key";
  std::ofstream(bad) << "0123\n";
  fs::permissions(bad, fs::perms::owner_read | fs::perms::owner_write);
  const Ran malformed = start({}, {"KIV_ZUVERUR_KEY=" + bad.string()});
  EXPECT_EQ(malformed.status, 1);
  EXPECT_EQ(malformed.err, "kiv-quantum-desktop: no signing key: " + bad.string() + ": a key file holds 64 hex digits\n");
  EXPECT_EQ(slurp(bad), "0123\n");
}

// Where a display is named, a key or a memory setting that cannot be used is
// also said in a window of its own; a display that cannot be reached shows
// nothing, and the application still stops at once with its line on the
// standard error.
TEST_F(Executable, ARefusalBeforeTheWindowWithADisplayThatCannotBeReachedStillStopsWithItsLine) {
  const fs::path bad = dir_ / "bad-key";
  std::ofstream(bad) << "0123\n";
  fs::permissions(bad, fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::string setting;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"KIV_ZUVERUR_KEY=" + bad.string(),
       "kiv-quantum-desktop: no signing key: " + bad.string() + ": a key file holds 64 hex digits\n"},
      {"KIV_ZUVERUR_MEMORY_GB=8G", "kiv-quantum-desktop: " + budget_from("8G").error().message + "\n"},
  };
  for (const Case& c : cases) {
    for (const char* display : {"DISPLAY=:none-such", "WAYLAND_DISPLAY=none-such"}) {
      const Ran ran = start({}, {home(), c.setting, display, "XDG_RUNTIME_DIR=" + dir_.string()});
      EXPECT_EQ(ran.status, 1) << c.setting << " " << display;
      EXPECT_EQ(ran.err, c.err) << display;
    }
  }
  // The memory setting is read first: its refusal makes no key.
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(Executable, AKeyFileThatIsNoPrivateFileStopsTheApplicationAtOnce) {
  // A test that hung here would be the failure: a pipe waited on for a
  // writer, or a device read without end.
  fs::create_directories(key_file().parent_path());
  const std::string stop = "kiv-quantum-desktop: no signing key: " + key_file().string();
  struct Case {
    std::function<void()> plant;
    std::string err;
  };
  const std::vector<Case> cases = {
      {[&] { ASSERT_EQ(::mkfifo(key_file().c_str(), 0600), 0); }, stop + ": not a regular file\n"},
      {[&] { fs::create_symlink("/dev/zero", key_file()); },
       stop + ": a symbolic link; a private key is read only from a file of its own: put the key file itself at this "
              "path\n"},
      {[&] {
         std::ofstream(key_file()) << std::string(64, 'a') << "\n";
         fs::permissions(key_file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
       },
       stop + ": others can read or write it; `chmod 600` it\n"},
  };
  for (const Case& c : cases) {
    fs::remove(key_file());
    c.plant();
    const Ran ran = start({}, {home()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, c.err);
  }
  const Ran device = start({}, {"KIV_ZUVERUR_KEY=/dev/zero"});
  EXPECT_EQ(device.status, 1);
  EXPECT_EQ(device.err, "kiv-quantum-desktop: no signing key: /dev/zero: not a regular file\n");
}

TEST_F(Executable, TheApplicationMakesItsKeyThenStopsWhenNoDisplayLetsTheWindowOpen) {
  // The environment is exactly this, so DISPLAY and WAYLAND_DISPLAY are unset.
  const Ran ran = start({}, {home(), "KIV_ZUVERUR_MEMORY_GB=0.5"});
  EXPECT_EQ(ran.status, 101);
  EXPECT_NE(ran.err.find("the window opens"), std::string::npos) << ran.err;
  ASSERT_TRUE(fs::exists(key_file()));
  EXPECT_EQ(fs::file_size(key_file()), 65u);
  EXPECT_EQ(fs::status(key_file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Executable, HelpPrintsTheRolesAndOptionsBeforeAnyKeyOrWindow) {
  // No display either: a help that went on to the window would end 101.
  const Ran ran = start({"--help"}, {home()});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, usage());
  EXPECT_EQ(ran.err, "");
  for (const char* named : {"worker", "check", "update-status", "verify-update FILE SIG VERSION", "--help", "--version",
                            "--automation", "KIV_ZUVERUR_MEMORY_GB"}) {
    EXPECT_NE(ran.out.find(named), std::string::npos) << named;
  }
  EXPECT_FALSE(fs::exists(dir_ / "home"));
}

TEST_F(Executable, AnUnknownArgumentEndsWithTheUsageBeforeAnyKeyOrWindow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;
  };
  for (const Case& c : std::vector<Case>{
           {{"--hlep"}, "\"--hlep\""},
           {{"Check"}, "\"Check\""},
           {{"bell.qasm"}, "\"bell.qasm\""},
           {{"--automation", "--verbose"}, "\"--verbose\""},
       }) {
    const Ran ran = start(c.arguments, {home()});
    EXPECT_EQ(ran.status, 2) << c.named;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "kiv-quantum-desktop: unknown argument " + c.named + "\n\n" + usage());
    EXPECT_FALSE(fs::exists(dir_ / "home")) << c.named;
  }
}

TEST_F(Executable, VersionPrintsTheOneVersionThePageAndTheResultsShow) {
  const Ran ran = start({"--version"}, {home()});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  const std::string prefix = "kiv-quantum-desktop (Velmora) ";
  ASSERT_TRUE(ran.out.starts_with(prefix) && ran.out.ends_with("\n")) << ran.out;
  const std::string version = ran.out.substr(prefix.size(), ran.out.size() - prefix.size() - 1);
  EXPECT_TRUE(is_semantic_version(version)) << version;
  EXPECT_FALSE(fs::exists(dir_ / "home"));

  // The page asks the shell for the application's version.
  const auto config = build_config_on_its_thread();
  ASSERT_TRUE(config.ok()) << config.error().message;
  EXPECT_EQ(window_grants::answer_shell_command("plugin:app|version", config.value()).value(), "\"" + version + "\"");
  // A result names the engine that made it.
  const Ran job = start({"worker"}, {home()},
                        R"({"request":{"qasm":"OPENQASM 3.0; include \"stdgates.inc\"; qubit q; h q;","shots":1}})");
  const Json answer = kiv_zuverur::json::parse(job.out).value();
  EXPECT_EQ(answer["result"]["engine"]["version"], version) << job.out;
}

TEST_F(Executable, AMemoryBudgetThatDoesNotReadStopsTheStartBeforeAnyKey) {
  for (const char* value : {"8G", "4 ", "0"}) {
    const Ran ran = start({}, {home(), std::string("KIV_ZUVERUR_MEMORY_GB=") + value});
    EXPECT_EQ(ran.status, 1) << value;
    EXPECT_EQ(ran.err, "kiv-quantum-desktop: " + budget_from(value).error().message + "\n");
    EXPECT_NE(ran.err.find("KIV_ZUVERUR_MEMORY_GB is \"" + std::string(value) + "\": it takes "), std::string::npos);
    EXPECT_FALSE(fs::exists(key_file())) << value;
  }
}

TEST_F(Executable, OnlyTheWindowModuleLoadsTheWebEngine) {
  // The dynamic loader lists what the executable would load and stops: the
  // job process, started for every job, must not pay for GTK and the web view.
  const Ran ran = start({"worker"}, {home(), "LD_TRACE_LOADED_OBJECTS=1"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.out.find("libc.so"), std::string::npos) << ran.out;
  for (const char* library : {"libgtk-3", "libwebkit2gtk", "libsoup", "libcurl"}) {
    EXPECT_EQ(ran.out.find(library), std::string::npos) << library << " in\n" << ran.out;
  }
  EXPECT_TRUE(fs::exists(window_module::path_beside(KIV_QUANTUM_DESKTOP_EXECUTABLE)));
}

TEST_F(Executable, UpdateStatusSaysWhyThisBuildDoesNotUpdateItself) {
  // A build from source carries the release key but no installer kind.
  const Ran status = start({"update-status", "ignored"}, {home()});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(status.out,
            "{\"installed_by\":null,\"updates_itself\":false,\"why_not\":\"this copy was not installed by its own "
            "installer (it was built from source, or unpacked by a package manager), so it is updated the way it "
            "came\"}\n");
  EXPECT_EQ(status.err, "");
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(Executable, VerifyUpdateWantsExactlyThreeArguments) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"verify-update", "a", "b"},
                                                    std::vector<std::string>{"verify-update", "a", "b", "1.0", "d"}}) {
    const Ran verify = start(arguments, {home()});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out, "");
    EXPECT_EQ(verify.err, "verify-update failed: usage: kiv-quantum-desktop verify-update FILE SIG VERSION\n");
  }
  const Ran device = start({"verify-update", "/dev/zero", "x", "1.0"}, {home()});
  EXPECT_EQ(device.status, 1);
  EXPECT_EQ(device.err, "verify-update failed: /dev/zero: not a regular file\n");
  const Ran missing = start({"verify-update", (dir_ / "none").string(), "b", "1.0"}, {home()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "verify-update failed: " + (dir_ / "none").string() + ": No such file or directory (os error 2)\n");
  EXPECT_FALSE(fs::exists(key_file()));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
