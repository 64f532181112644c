// Signing of the Amazon Braket back-end's requests (AWS Signature Version 4)
// and its small text helpers: percent-encoding of a path segment, the
// request time stamp, SHA-256 and HMAC-SHA-256, and the idempotency token.
// Nothing here performs I/O or fails.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qpu.hpp"
#include "base/transport.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

struct Keys {
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;

  // The keys as secrets to remove from messages: access key id, secret
  // access key, then the session token when there is one.
  std::vector<Secret> parts() const;
};

// Every byte outside A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two
// upper-case hexadecimal digits; "/" included, so an ARN fits one segment.
std::string encode(std::string_view text);

// Each piece of a path between "/" (empty pieces too) passed through
// `encode`, joined again by "/".
std::string encode_segments(std::string_view path);

// The UTC time as 20150830T123600Z, whole seconds; a time before 1970 is
// the epoch's stamp.
std::string now_stamp(std::chrono::system_clock::time_point time);

// 64 lower-case hexadecimal digits of the SHA-256 of the bytes.
std::string hex_sha256(std::string_view bytes);

using Mac = std::array<std::uint8_t, 32>;

// HMAC-SHA-256 (a 64-byte block; a longer key is hashed first).
Mac hmac(std::string_view key, std::string_view message);

// The request with its signature: "Authorization", "x-amz-date",
// "x-amz-content-sha256" and, with a session token, "x-amz-security-token"
// appended after its own headers. `s3` signs for the object store, whose
// canonical path is the URL's path as it stands; every other service's path
// segments are encoded once more. The request must be complete: nothing
// may change it after signing.
transport::Request sign_with(transport::Request request, std::string_view service, std::string_view region,
                             const Keys& keys, std::string stamp, bool s3);

// An idempotency token of 36 characters, shaped 8-4-4-4-12 like a UUID:
// BLAKE3 of the text, the process id and the time in nanoseconds, so that
// every call gives a fresh one.
std::string client_token(std::string_view text);

}  // namespace kiv_zuverur_qpu::cloud_tasks
