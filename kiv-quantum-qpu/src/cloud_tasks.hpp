// The Amazon Braket back-end (kind "cloud-tasks"): its keys, and the checks
// of the region and the results bucket it is opened with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "absent_backend.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

struct Keys {
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;

  // The keys as secrets to remove from messages: access key id, secret
  // access key, then the session token when there is one.
  std::vector<Secret> parts() const;
};

// None for 1 to 32 lower-case letters, digits and hyphens with at least one
// hyphen and no empty part between hyphens (us-east-1); else the refusal.
std::optional<std::string> check_region(std::string_view text);

// None for a bucket's name: 3 to 63 lower-case letters, digits, dots and
// hyphens, starting and ending with a letter or digit, no two dots together,
// and not an address (four dot-separated numbers); else the refusal.
std::optional<std::string> check_bucket(std::string_view text);

// least form: every operation answers unsupported until the back-end is built.
class CloudTasks : public AbsentBackend {
 public:
  // Checks the region, then the bucket; the first refusal is the
  // configuration error. The key prefix is "kiv-quantum" and no basis is
  // fixed.
  static QpuResult<CloudTasks> create(std::unique_ptr<transport::Transport> transport, Keys keys, std::string region,
                                      std::string device_arn, std::string bucket);

  std::string prefix = "kiv-quantum";  // the key prefix of the results in the bucket
  std::optional<std::uint8_t> basis;   // the native family to use, when fixed

 private:
  CloudTasks() : AbsentBackend("the Amazon Braket back-end (cloud-tasks)") {}

  std::unique_ptr<transport::Transport> transport_;
  Keys keys_;
  std::string region_;
  std::string device_arn_;
  std::string bucket_;
};

}  // namespace kiv_zuverur_qpu::cloud_tasks
