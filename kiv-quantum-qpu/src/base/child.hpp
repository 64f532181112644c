// Child programs the provider library runs (curl, a provider's own program,
// the secret service's tool): finding the program without trusting relative
// search-path entries, starting it with pipes on its standard streams, and
// collecting what it writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os.hpp"

namespace kiv_zuverur_qpu::child {

namespace os = kiv_zuverur_cli::os;

// A program named with a slash is taken as it is; a bare name is looked up
// only in the absolute entries of PATH, so that a relative entry (or an empty
// one, meaning the working folder) never decides which program runs. Either
// way it must be an executable regular file; else the error of a missing file.
os::Result<std::filesystem::path> find_program(const std::filesystem::path& program);

// A started child with pipes to its standard input, output and error.
class Running {
 public:
  Running(pid_t pid, int in, int out, int err) : pid_(pid), in_(in), out_(out), err_(err) {}
  Running(Running&& other) noexcept;
  Running& operator=(Running&&) = delete;
  Running(const Running&) = delete;
  // A child still running when this is dropped is killed and reaped.
  ~Running();

  pid_t pid() const { return pid_; }
  int input() const { return in_; }
  int output() const { return out_; }
  // Closes the child's standard input: it sees the end of its input.
  void close_input();
  // Takes the child's standard output away from this object (the caller
  // then owns and closes it).
  int take_output();
  // Kills the child and reaps it.
  void kill_and_reap();

  // Reads standard output and standard error together to their ends (so
  // that neither pipe fills up while the other is read), then waits for the
  // child. Standard input is closed first. Standard output is held only up
  // to `most_out` bytes: once it goes past them the child is killed and
  // reaped at once, and `out_over` says so (`out` then holds what was read).
  struct Finished {
    std::string out;
    std::string err;
    int status = 0;  // as waitpid reports it
    bool out_over = false;
    bool succeeded() const;
  };
  os::Result<Finished> finish(std::size_t most_out = std::numeric_limits<std::size_t>::max());

  // Waits for the child to end; its status as waitpid reports it.
  os::Result<int> wait();

 private:

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// How a child is started besides its program and arguments.
struct Options {
  // Replaces the application's own environment when given ("NAME=value").
  std::optional<std::vector<std::string>> environment;
  // False: standard error goes to the null device instead of a pipe.
  bool pipe_error = true;
};

// Starts `program` (a path) with `arguments` (not counting the program
// itself), its standard input and output piped.
os::Result<Running> start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const Options& options = {});

// The application's environment as "NAME=value" entries, less every
// variable whose name is UTF-8 and begins with one of `prefixes`, and every
// variable named exactly as one of `names`.
std::vector<std::string> environment_without(const std::vector<std::string_view>& prefixes,
                                             const std::vector<std::string>& names = {});

// How a child ended, in words: "exit status: 3", "signal: 9 (SIGKILL)".
std::string status_text(int status);

// Writing to a child that has gone fails with an error instead of ending the
// application with SIGPIPE.
void ignore_broken_pipes();

}  // namespace kiv_zuverur_qpu::child
