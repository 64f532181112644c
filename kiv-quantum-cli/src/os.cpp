#include "os.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <string.h>

namespace kiv_zuverur_cli::os {

Error Error::from_errno(int number) {
  return Error{number, std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")"};
}

Error Error::from_code(const std::error_code& code) {
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return from_errno(code.value());
  }
  return Error{0, code.message()};
}

bool Error::not_found() const { return number == ENOENT; }
bool Error::already_exists() const { return number == EEXIST; }

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t sequence_length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = sequence_length(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

kiv_zuverur::Result<kiv_zuverur::Unit, Error> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    if (wrote == 0) return Error{0, "failed to write whole buffer"};
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return kiv_zuverur::Unit{};
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t n = sequence_length(bytes);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return lossy(path.native()); }

namespace {

// White space in the Unicode sense.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that starts at `text[i]` and its length in bytes; the text
// is valid UTF-8 where this is used, and anything else counts as no space.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + n > text.size()) return {0xFFFD, 1};
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  return {cp, n};
}

}  // namespace

std::string_view trim_white(std::string_view text) {
  while (!text.empty()) {
    auto [cp, n] = decode_at(text, 0);
    if (!is_space(cp)) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto [cp, n] = decode_at(text, start);
    if (!is_space(cp) || start + n != text.size()) break;
    text.remove_suffix(n);
  }
  return text;
}

Result<std::string> read_to_end(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int number = errno;
      explicit_bzero(buffer, sizeof buffer);
      return Error::from_errno(number);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  explicit_bzero(buffer, sizeof buffer);
  if (!valid_utf8(text)) return Error{0, "stream did not contain valid UTF-8"};
  return text;
}

namespace {

FileRefusal refusal(FileRefusal::Kind kind, Error error = {}) { return FileRefusal{kind, std::move(error)}; }

// Why a file of this kind is not read.
FileRefusal not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return refusal(FileRefusal::Kind::NotRegular, Error::from_errno(EISDIR));
  return refusal(FileRefusal::Kind::NotRegular, Error{0, "not a regular file"});
}

}  // namespace

kiv_zuverur::Result<FileBytes, FileRefusal> read_regular(const std::filesystem::path& path,
                                                         const BoundedRead& limits) {
  struct stat info {};
  const int looked = limits.follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (looked != 0) return refusal(FileRefusal::Kind::Unreachable, Error::from_errno(errno));
  if (S_ISLNK(info.st_mode)) return refusal(FileRefusal::Kind::Link);
  if (!S_ISREG(info.st_mode)) return not_regular(info.st_mode);
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (limits.follow_links ? 0 : O_NOFOLLOW);
  const Descriptor file(::open(path.c_str(), flags));
  if (file.get() < 0) {
    // A link put in the file's place since it was looked at.
    if (errno == ELOOP && !limits.follow_links) return refusal(FileRefusal::Kind::Link);
    return refusal(FileRefusal::Kind::Failed, Error::from_errno(errno));
  }
  // Whatever is open now is what gets judged, not what the path showed.
  if (::fstat(file.get(), &info) != 0) return refusal(FileRefusal::Kind::Failed, Error::from_errno(errno));
  if (!S_ISREG(info.st_mode)) return not_regular(info.st_mode);
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > limits.most_bytes) return refusal(FileRefusal::Kind::TooLarge);
  FileBytes read;
  read.permissions = static_cast<unsigned>(info.st_mode & 07777);
  // One allocation for the file as measured, so that no copy of what it holds
  // is left behind in memory given back while it grows.
  read.bytes.reserve(static_cast<std::size_t>(size) + 1);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int number = errno;
      explicit_bzero(buffer, sizeof buffer);
      return refusal(FileRefusal::Kind::Failed, Error::from_errno(number));
    }
    if (got == 0) break;
    // The file may have grown since it was measured.
    if (read.bytes.size() + static_cast<std::size_t>(got) > limits.most_bytes) {
      explicit_bzero(buffer, sizeof buffer);
      explicit_bzero(read.bytes.data(), read.bytes.size());
      return refusal(FileRefusal::Kind::TooLarge);
    }
    read.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  explicit_bzero(buffer, sizeof buffer);
  return read;
}

kiv_zuverur::Result<kiv_zuverur::Unit, Error> random_bytes(void* out, std::size_t count) {
  auto* p = static_cast<unsigned char*>(out);
  while (count > 0) {
    const ssize_t got = ::getrandom(p, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    p += got;
    count -= static_cast<std::size_t>(got);
  }
  return kiv_zuverur::Unit{};
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int Descriptor::close() { return ::close(std::exchange(fd_, -1)); }

}  // namespace kiv_zuverur_cli::os
