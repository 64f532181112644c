// The answers of jobs whose page went away while they ran. A job outlives
// the page that started it (its web process died, or the page was loaded
// again): the job process goes on, and its answer would reach a request the
// web engine has stopped. The shell keeps such an answer instead, one per
// command (a newer one replaces it), until the page shown now asks for it;
// a page that asks while such a job still runs is answered when it ends.
// Used on one thread, the window's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur_desktop {

class KeptAnswers {
 public:
  using Reply = std::function<void(std::string answer)>;

  // Whether calls of `command` are jobs whose answers are kept: a job's
  // answer is the one whose loss the person notices (a result and its place
  // in the history); the other commands' pages ask again when they are
  // shown.
  static bool keeps(std::string_view command);

  // The page now shown; each page load counts as a new page.
  std::uint64_t page() const { return page_; }

  // A page load began: the page shown until now has gone. Its questions go
  // unanswered (their requests went with it).
  void page_left();

  // The page now shown called a job of `command`.
  void started(std::string_view command);

  // The job of `command` that page `made_by` called has its answer. True
  // when that page is still shown: the caller answers it as usual. Else the
  // answer goes to the shown page's question for it, or is kept for one.
  bool ended(std::string_view command, std::uint64_t made_by, std::string answer);

  // The shown page asks for the answer of a job of `command` that a page
  // before it started: given at once when one is kept (and then no longer
  // kept); when such a job still runs, given as it ends; else "null".
  void ask(std::string_view command, Reply reply);

  // Whether a job of `command` that a page before the shown one started
  // still runs: the page shown now tells the person so at once (the job
  // shown running, with Cancel, and no second one started beside it).
  bool still_running(std::string_view command) const { return orphan_running(command); }

 private:
  struct Question {
    std::string command;
    Reply reply;
  };

  bool orphan_running(std::string_view command) const;
  // Once no job of `command` from a page gone runs, its other questions
  // have nothing left to wait for.
  void answer_the_rest_if_none_runs(std::string_view command);

  std::uint64_t page_ = 0;
  // The pages whose job calls of each command still run, one entry a call.
  std::map<std::string, std::multiset<std::uint64_t>, std::less<>> running_;
  std::map<std::string, std::string, std::less<>> kept_;
  std::vector<Question> questions_;
};

}  // namespace kiv_zuverur_desktop
