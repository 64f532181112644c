// A job run as the job process runs it, in a process of its own: the request
// read from its text, planned and run, and the answer line written out (to
// nowhere). The parent reads the child's processor time and peak memory as
// the system counts them for a whole process.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/catalog/catalog.hpp"
#include "engine/job/job.hpp"
#include "json.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::bench {

struct ProcessFigures {
  double cpu_seconds = 0;   // user and system time of the child
  double wall_seconds = 0;  // from the fork to the child's end
  double peak_mib = 0;      // the child's largest resident set
  bool ok = false;          // the job answered with a result
  std::string refusal;      // when it did not: the error it gave, as written
};

// Runs the request text (one JSON object) as a job in a forked child on
// `threads` processors. Call it from a single-threaded parent.
inline ProcessFigures job_in_child(const std::string& request_text, std::size_t threads) {
  int reasons[2] = {-1, -1};
  const bool told = ::pipe(reasons) == 0;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (told) ::close(reasons[0]);
    // The job process's own allocator settings (the desktop's worker).
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 64 << 20);
    const zuverur_sv::ProcessorOverride processors(threads);
    bool answered = false;
    {
      auto request = json::parse(request_text);
      if (request) {
        auto ran = engine::job::plan_and_run_with(*request, std::uint64_t{1} << 30);
        if (ran) {
          json::Json answer = json::Json::object();
          answer["plan"] = ran->first.json();
          answer["result"] = std::move(ran->second);
          // Written out in pieces as the job process writes its line.
          std::size_t written = 0;
          json::dump_in_pieces(answer, [&](std::string_view piece) { written += piece.size(); });
          answered = written > 0;
        } else if (told) {
          const std::string& why = ran.error().message;
          for (std::size_t sent = 0; sent < why.size();) {
            const ssize_t n = ::write(reasons[1], why.data() + sent, why.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
          }
        }
      }
    }
    ::_exit(answered ? 0 : 1);
  }
  ProcessFigures out;
  if (told) ::close(reasons[1]);
  if (pid < 0) {
    if (told) ::close(reasons[0]);
    return out;
  }
  // Read before the wait: a long reason must not hold the child on a full pipe.
  if (told) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(reasons[0], buffer, sizeof buffer)) > 0;) out.refusal.append(buffer, static_cast<std::size_t>(n));
    ::close(reasons[0]);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return out;
  out.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  out.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

}  // namespace kiv_zuverur::bench
