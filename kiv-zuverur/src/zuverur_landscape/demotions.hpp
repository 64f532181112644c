// The host's record of demoted kernels, one store per process. A demotion
// is kept under its member's key ("{id} {fingerprint}") with why it was
// made and the member's declared capacity. A store that cannot keep its
// demotions says so once on standard error and reports every later
// recording as failed.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_landscape::member {

class Certified;

// The most bytes of a demotion's reason that are kept.
inline constexpr std::size_t kMostReasonBytes = 1024;

class Demotions {
 public:
  // A store that keeps its demotions in memory only.
  Demotions();

  // Records a demotion under `key` unless one is there already, which then
  // stays. The error is the store's failure.
  Status record(const std::string& key, std::string_view reason, const Certified& member);

  // Records `message` as the store's failure when it is the first one,
  // writing the warning line; returns the message.
  std::string fail(const std::string& message);

  // What this process has recorded so far.
  std::map<std::string, json::Json> entries() const;

 private:
  mutable std::mutex entries_lock_;
  std::map<std::string, json::Json> entries_;
  std::mutex failure_lock_;
  std::optional<std::string> failure_;
};

// The entry of one demotion: {"why": the reason cut to at most 1024 bytes
// on a character boundary, "capacity": the member's capacity or null}.
json::Json entry_of(std::string_view reason, const Certified& member);

}  // namespace kiv_zuverur::zuverur_landscape::member
