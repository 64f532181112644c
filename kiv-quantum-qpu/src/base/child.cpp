#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>

extern char** environ;

namespace kiv_zuverur_qpu::child {

namespace {

bool is_executable_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

os::Result<std::filesystem::path> find_program(const std::filesystem::path& program) {
  const std::string name = program.string();
  if (name.find('/') != std::string::npos) {
    if (is_executable_file(program)) return program;
    return os::Error::from_errno(ENOENT);
  }
  if (!name.empty()) {
    const char* path = std::getenv("PATH");
    std::string_view entries = path == nullptr ? "" : path;
    while (true) {
      const std::size_t colon = entries.find(':');
      const std::string_view entry = entries.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') {
        const std::filesystem::path candidate = std::filesystem::path(entry) / program;
        if (is_executable_file(candidate)) return candidate;
      }
      if (colon == std::string_view::npos) break;
      entries.remove_prefix(colon + 1);
    }
  }
  return os::Error::from_errno(ENOENT);
}

Running::Running(Running&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)) {}

Running::~Running() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  kill_and_reap();
}

void Running::close_input() { close_fd(in_); }

int Running::take_output() { return std::exchange(out_, -1); }

void Running::kill_and_reap() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

os::Result<int> Running::wait() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return os::Error::from_errno(errno);
  }
  pid_ = -1;
  return status;
}

bool Running::Finished::succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

os::Result<Running::Finished> Running::finish(std::size_t most_out) {
  close_input();
  Finished finished;
  std::array<char, 65536> buffer{};
  while (out_ >= 0 || err_ >= 0) {
    if (finished.out.size() > most_out) {
      close_fd(out_);
      close_fd(err_);
      kill_and_reap();
      finished.out_over = true;
      return finished;
    }
    std::array<pollfd, 2> watched = {pollfd{out_, POLLIN, 0}, pollfd{err_, POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return os::Error::from_errno(errno);
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      int& fd = i == 0 ? out_ : err_;
      std::string& into = i == 0 ? finished.out : finished.err;
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got > 0) {
        into.append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close_fd(fd);
      }
    }
  }
  finished.out_over = finished.out.size() > most_out;
  auto status = wait();
  if (!status.ok()) return std::move(status).error();
  finished.status = status.value();
  return finished;
}

void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::vector<std::string> environment_without(const std::vector<std::string_view>& prefixes,
                                             const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    const bool dropped = (os::valid_utf8(name) && std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) {
                           return name.starts_with(p);
                         })) ||
                         std::find(names.begin(), names.end(), name) != names.end();
    if (!dropped) kept.emplace_back(text);
  }
  return kept;
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = ::sigabbrev_np(signal);
    return "signal: " + std::to_string(signal) + (name == nullptr ? "" : " (SIG" + std::string(name) + ")");
  }
  return "wait status: " + std::to_string(status);
}

os::Result<Running> start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const Options& options) {
  const auto& environment = options.environment;
  ignore_broken_pipes();
  // Every pipe end is closed on exec: the child keeps only the three it is
  // given, and a child started by another thread at the same time none.
  std::array<int, 6> ends = {-1, -1, -1, -1, -1, -1};
  const auto close_all = [&] {
    for (int& fd : ends) close_fd(fd);
  };
  for (std::size_t i = 0; i < 3; ++i) {
    if (::pipe2(&ends[2 * i], O_CLOEXEC) != 0) {
      const int number = errno;
      close_all();
      return os::Error::from_errno(number);
    }
  }
  // ends: [0] stdin read, [1] stdin write, [2] stdout read, [3] stdout write,
  // [4] stderr read, [5] stderr write.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[3], 1);
  if (options.pipe_error) {
    posix_spawn_file_actions_adddup2(&actions, ends[5], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }

  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words = environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(ends[0]);
  close_fd(ends[3]);
  close_fd(ends[5]);
  if (failed != 0) {
    close_all();
    return os::Error::from_errno(failed);
  }
  if (!options.pipe_error) close_fd(ends[4]);
  return Running(pid, std::exchange(ends[1], -1), std::exchange(ends[2], -1), std::exchange(ends[4], -1));
}

}  // namespace kiv_zuverur_qpu::child
