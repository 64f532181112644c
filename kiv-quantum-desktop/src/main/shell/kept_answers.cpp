/*
 * Routes a job's answer by comparing the page that started it with the page shown now. Calls are
 * entered by started and removed by ended, which must be given the page number current at the
 * start. Raising that number in page_left turns every call still running into an orphan without
 * touching its entry.
 */
#include "main/shell/kept_answers.hpp"

#include <utility>

namespace kiv_zuverur_desktop {

bool KeptAnswers::keeps(std::string_view command) { return command == "run_job"; }

void KeptAnswers::page_left() {
  ++page_;
  // Dropped after the list is emptied: a reply let go of may answer its
  // (gone) request at once.
  std::vector<Question> gone = std::move(questions_);
  questions_.clear();
}

void KeptAnswers::started(std::string_view command) {
  auto found = running_.find(command);
  if (found == running_.end()) found = running_.emplace(std::string(command), std::multiset<std::uint64_t>{}).first;
  found->second.insert(page_);
}

bool KeptAnswers::orphan_running(std::string_view command) const {
  const auto found = running_.find(command);
  // The multiset is sorted, so its first entry is the oldest page; if that one is not before the
  // shown page, none is.
  return found != running_.end() && !found->second.empty() && *found->second.begin() < page_;
}

bool KeptAnswers::ended(std::string_view command, std::uint64_t made_by, std::string answer) {
  if (auto found = running_.find(command); found != running_.end()) {
    // Erasing by iterator removes a single call. Erasing by value would drop both entries of {1,
    // 1} when only one of page 1's two jobs had ended.
    if (auto call = found->second.find(made_by); call != found->second.end()) found->second.erase(call);
  }
  if (made_by == page_) return true;
  for (auto question = questions_.begin(); question != questions_.end(); ++question) {
    if (question->command != command) continue;
    Reply reply = std::move(question->reply);
    // The question leaves the list before its reply runs, so a reply that calls back in finds
    // consistent state.
    questions_.erase(question);
    reply(std::move(answer));
    answer_the_rest_if_none_runs(command);
    return false;
  }
  kept_.insert_or_assign(std::string(command), std::move(answer));
  return false;
}

void KeptAnswers::answer_the_rest_if_none_runs(std::string_view command) {
  if (orphan_running(command)) return;
  // Replies are collected first and called after the loop, so none can change questions_ while it
  // is being walked.
  std::vector<Reply> waiting;
  for (auto question = questions_.begin(); question != questions_.end();) {
    if (question->command == command) {
      waiting.push_back(std::move(question->reply));
      question = questions_.erase(question);
    } else {
      ++question;
    }
  }
  for (Reply& reply : waiting) reply("null");
}

void KeptAnswers::ask(std::string_view command, Reply reply) {
  if (auto found = kept_.find(command); found != kept_.end()) {
    std::string answer = std::move(found->second);
    kept_.erase(found);
    reply(std::move(answer));
    return;
  }
  if (orphan_running(command)) {
    questions_.push_back(Question{std::string(command), std::move(reply)});
    return;
  }
  reply("null");
}

}  // namespace kiv_zuverur_desktop
