// Job processes of our own making for the tests of the job road: small shell
// scripts in a folder of their own that read their input like the real job
// process and then answer, fail or hang as each test needs.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace kiv_zuverur_desktop::desktop_testing {

class JobScripts {
 public:
  JobScripts() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-jobs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no folder for the job scripts";
    dir_ = pattern;
  }
  JobScripts(const JobScripts&) = delete;
  JobScripts& operator=(const JobScripts&) = delete;
  ~JobScripts() { std::filesystem::remove_all(dir_); }

  const std::filesystem::path& dir() const { return dir_; }

  std::filesystem::path script(const std::string& body) {
    const std::filesystem::path path = dir_ / ("job-" + std::to_string(++scripts_));
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // A job process that reads its input, then prints `line`.
  std::filesystem::path answering(const std::string& line) {
    return script("cat > /dev/null\ncat <<'ANSWER'\n" + line + "\nANSWER");
  }

 private:
  std::filesystem::path dir_;
  int scripts_ = 0;
};

// Waits, a millisecond at a time and for a minute at most, until `done`.
inline bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Whether `pid` names no process at all, not even one that ended and was
// never waited for.
inline bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace kiv_zuverur_desktop::desktop_testing
