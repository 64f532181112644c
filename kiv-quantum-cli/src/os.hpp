// Operating-system errors and paths as messages write them: an error as the
// system's description followed by " (os error N)", a path as text with bytes
// that are not UTF-8 shown as U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "result.hpp"

namespace kiv_zuverur_cli::os {

// An operating-system error: its number (0 for a failure the system did not
// number, such as a short write) and its text for messages.
struct Error {
  int number = 0;
  std::string text;

  // From an errno value: "No such file or directory (os error 2)".
  static Error from_errno(int number);
  static Error from_code(const std::error_code& code);
  bool not_found() const;
  bool already_exists() const;
};

template <class T>
using Result = kiv_zuverur::Result<T, Error>;

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);

// `text` (valid UTF-8) without white space, in the Unicode sense, at either
// end.
std::string_view trim_white(std::string_view text);

// A path as messages show it.
std::string path_text(const std::filesystem::path& path);

// Reads the descriptor to its end, as UTF-8 text. Bytes that are not UTF-8
// fail with "stream did not contain valid UTF-8" (number 0). The buffer it
// reads through is wiped, since secrets pass through here.
Result<std::string> read_to_end(int fd);

// A regular file read whole with a bound, for files whose path comes from
// the person or the environment: a pipe, device or socket put in the file's
// place is never opened for reading (opened without blocking and judged again
// on the open descriptor), and a file larger than the bound is never read.
struct BoundedRead {
  std::size_t most_bytes = 0;
  // False: a symbolic link at the path itself is refused rather than read.
  bool follow_links = true;
};

struct FileBytes {
  std::string bytes;
  unsigned permissions = 0;  // the file's permission bits (mode & 07777)
};

struct FileRefusal {
  enum class Kind {
    Unreachable,  // the path's status cannot be read: `error` says why (a missing file among them)
    Link,         // a symbolic link, when links are not followed
    NotRegular,   // a folder ("Is a directory"), pipe, device or socket: `error` says which
    TooLarge,     // more than `most_bytes`
    Failed,       // opening or reading failed: `error` says why
  };
  Kind kind;
  Error error;
};

// The bytes of the regular file at `path` (not checked as UTF-8), or why
// they were not read.
kiv_zuverur::Result<FileBytes, FileRefusal> read_regular(const std::filesystem::path& path, const BoundedRead& limits);

// Writes all of `bytes` to the descriptor, again after an interruption; a
// write that takes no bytes is "failed to write whole buffer" (number 0). The
// descriptor stays open.
kiv_zuverur::Result<kiv_zuverur::Unit, Error> write_all(int fd, std::string_view bytes);

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes it now, so that a failure to close is reported.
  int close();

 private:
  int fd_;
};

// `count` bytes from the operating system's random source.
kiv_zuverur::Result<kiv_zuverur::Unit, Error> random_bytes(void* out, std::size_t count);

}  // namespace kiv_zuverur_cli::os
