/*
 * Checks the region and bucket texts that a back-end is opened with, and builds the back-end once
 * both pass. The check functions turn a yes-or-no shape test into either nothing or a refusal
 * sentence quoting the text, and create wraps the first refusal as a configuration error. The
 * shape tests share one splitter that keeps empty parts, which is how misplaced separators are
 * found. The tests look at the text alone, so passing them does not show that a region or bucket
 * exists.
 */
#include "cloud_tasks.hpp"

#include <algorithm>

#include "text.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

namespace {

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of `text` between separators, empty ones included.
std::vector<std::string_view> parts_between(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // The loop ends only after pushing the piece that follows the last separator, so the result
  // holds at least one part: empty text gives one empty part, and "a--b" split at '-' gives "a",
  // "", "b".
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool reads_as_region(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return is_lower_or_digit(c) || c == '-'; })) return false;
  const auto parts = parts_between(text, '-');
  // Two parts mean at least one hyphen. A leading, trailing or doubled hyphen shows up as an empty
  // part, so "-us-east" splits into "", "us", "east" and is refused.
  return parts.size() >= 2 && std::none_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); });
}

bool is_address(std::string_view text) {
  const auto parts = parts_between(text, '.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](std::string_view p) {
           return !p.empty() && std::all_of(p.begin(), p.end(), is_digit);
         });
}

bool reads_as_bucket(std::string_view text) {
  // The length test has to come first: front() and back() below need a text that is not empty.
  if (text.size() < 3 || text.size() > 63) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return is_lower_or_digit(c) || c == '.' || c == '-'; })) {
    return false;
  }
  return is_lower_or_digit(text.front()) && is_lower_or_digit(text.back()) &&
         text.find("..") == std::string_view::npos && !is_address(text);
}

}  // namespace

std::vector<Secret> Keys::parts() const {
  std::vector<Secret> secrets = {Secret{access_key_id}, Secret{secret_access_key}};
  if (session_token) secrets.push_back(Secret{*session_token});
  return secrets;
}

std::optional<std::string> check_region(std::string_view text) {
  if (reads_as_region(text)) return std::nullopt;
  return kiv_zuverur::text::quoted(text) +
         " is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens";
}

std::optional<std::string> check_bucket(std::string_view text) {
  if (reads_as_bucket(text)) return std::nullopt;
  return kiv_zuverur::text::quoted(text) +
         " is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and hyphens, starting and ending with "
         "a letter or a digit, with no two dots together, and not an address";
}

QpuResult<CloudTasks> CloudTasks::create(std::unique_ptr<transport::Transport> transport, Keys keys, std::string region,
                                         std::string device_arn, std::string bucket) {
  // Both checks run before the loop starts, and their order in the list decides which refusal is
  // reported when both fail. They must stay above the moves below, which empty region and bucket.
  for (const auto& refusal : {check_region(region), check_bucket(bucket)}) {
    if (refusal) return QpuError{QpuError::Configuration{*refusal}};
  }
  CloudTasks tasks;
  tasks.transport_ = std::move(transport);
  tasks.keys_ = std::move(keys);
  tasks.region_ = std::move(region);
  tasks.device_arn_ = std::move(device_arn);
  tasks.bucket_ = std::move(bucket);
  return tasks;
}

}  // namespace kiv_zuverur_qpu::cloud_tasks
