// The host's record of demoted kernels, one store per process. A demotion
// is kept under its member's key ("{id} {fingerprint}") with why it was
// made and the member's declared capacity.
//
// When KIV_LANDSCAPE_DEMOTIONS names a file, the store also keeps its
// demotions there, shared by every process naming the same file, so that a
// demotion outlives the process that found it. Each demotion is first
// written whole into a side file of its own beside the store file; the
// writer then tries for at most 5 s to lock the lock file and, holding it,
// merges the store file, every side file it finds and its own entry into a
// new store file that replaces the old one by a rename. A demotion whose
// merge fails stays in its side file for the next merge.
//
// A store that cannot keep its demotions says so once on standard error
// and reports every later recording as failed.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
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
  // With no path, or an empty one, the store keeps its demotions in memory
  // only. A path whose last component is no ordinary name (the root, ".",
  // "..") fails the store at once. Nothing on disk is touched yet.
  explicit Demotions(std::optional<std::string> path = std::nullopt);
  Demotions(const Demotions&) = delete;
  Demotions& operator=(const Demotions&) = delete;

  // Records a demotion under `key` unless one is there already, which then
  // stays, in memory and in the file. The error is why the demotion cannot
  // be kept past this process.
  Status record(const std::string& key, std::string_view reason, const Certified& member);

  // Records `message` as the store's failure when it is the first one,
  // writing the warning line; returns the message.
  std::string fail(const std::string& message);

  // What this process has recorded or merged so far.
  std::map<std::string, json::Json> entries() const;

  const std::optional<std::string>& path() const { return path_; }

 private:
  Result<Unit, std::string> merge(const std::string& path, const std::string& key, const json::Json& entry);

  std::optional<std::string> path_;
  mutable std::mutex entries_lock_;
  std::map<std::string, json::Json> entries_;
  std::mutex failure_lock_;
  std::optional<std::string> failure_;
};

// The process's store, built on the first call from KIV_LANDSCAPE_DEMOTIONS.
Demotions& demotions();

// The entry of one demotion: {"why": the reason cut to at most 1024 bytes
// on a character boundary, "capacity": the member's capacity or null}.
json::Json entry_of(std::string_view reason, const Certified& member);

// The store file's name (its last component, or "demotions" when that is no
// ordinary name; bytes that are not UTF-8 become U+FFFD) and its folder
// (the path without its last component, or ".").
struct Place {
  std::string name;
  std::string folder;
  bool operator==(const Place&) const = default;
};
Place place(std::string_view path);

// What a folder entry is to the store named `name`.
enum class Beside : std::uint8_t { temporary = 0, side = 1, other = 2 };
Beside beside(std::string_view name, std::string_view entry);

// A system error: its number (0 for the store's own refusals) and text,
// "{description} (os error {number})".
struct OsError {
  int number = 0;
  std::string text;
};
OsError os_error(int number);

// An open file descriptor, closed when dropped.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.release()) {}
  File& operator=(File&& other) noexcept;
  ~File();
  int fd() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

// Opens `path` with `flags` (and `mode` on creation), refusing to follow a
// final link or to block, and only when the open file is the regular file
// the path names.
Result<File, OsError> open_plain(const std::string& path, int flags, unsigned mode = 0);

}  // namespace kiv_zuverur::zuverur_landscape::member
