#include "keys.hpp"
#include "hash.hpp"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace kiv_zuverur_cli::keys {

using kiv_zuverur::Error;
using kiv_zuverur::Result;
using kiv_zuverur::Unit;

namespace {

constexpr std::string_view kNoHome = "no HOME to keep a key in: pass --key FILE";

// Text that held a secret is overwritten before its memory is given back.
struct SecretText {
  std::string text;
  SecretText() = default;
  explicit SecretText(std::string t) : text(std::move(t)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { explicit_bzero(text.data(), text.size()); }
};

struct SecretSeed {
  std::array<std::uint8_t, 32> bytes{};
  SecretSeed() = default;
  SecretSeed(const SecretSeed&) = delete;
  SecretSeed& operator=(const SecretSeed&) = delete;
  ~SecretSeed() { explicit_bzero(bytes.data(), bytes.size()); }
};

std::string failure(const std::filesystem::path& path, const os::Error& error) {
  return os::path_text(path) + ": " + error.text;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The most bytes a key file is read to: 64 digits, a line end and room for
// white space around them. A path that names something larger (or endless,
// such as a device) is no key file, and is never read whole.
constexpr std::size_t kMostKeyFileBytes = 4096;

// Why the key file at `path` is not read, or its text.
using KeyText = std::variant<std::string, os::Error, Error>;

// Reads the key file as the owner's private file: the file itself (no
// symbolic link at the path), a regular file, small, and unreadable and
// unwritable for anyone but its owner. A missing file is an os::Error so that
// the caller can tell it apart.
KeyText read_key_text(const std::filesystem::path& path) {
  const std::string shown = os::path_text(path);
  auto read = os::read_regular(path, os::BoundedRead{kMostKeyFileBytes, false});
  if (!read.ok()) {
    os::FileRefusal refused = std::move(read).error();
    switch (refused.kind) {
      case os::FileRefusal::Kind::Unreachable:
        return std::move(refused.error);
      case os::FileRefusal::Kind::Link:
        return Error{shown + ": a symbolic link; a private key is read only from a file of its own: put the key file "
                             "itself at this path"};
      case os::FileRefusal::Kind::TooLarge:
        return Error{shown + ": more than " + std::to_string(kMostKeyFileBytes) +
                     " bytes; a key file holds 64 hex digits"};
      case os::FileRefusal::Kind::NotRegular:
      case os::FileRefusal::Kind::Failed:
        return Error{failure(path, refused.error)};
    }
  }
  os::FileBytes file = std::move(read).value();
  SecretText held(std::move(file.bytes));
  // A secret that others could read or replace is no longer the owner's own.
  if ((file.permissions & 077) != 0) return Error{shown + ": others can read or write it; `chmod 600` it"};
  if (!os::valid_utf8(held.text)) return Error{shown + ": stream did not contain valid UTF-8"};
  return std::exchange(held.text, std::string());
}

// Decodes what reading the key file at `path` came to.
Result<SigningKey> key_of(const std::filesystem::path& path, KeyText text) {
  if (auto* failed = std::get_if<os::Error>(&text)) return Error{failure(path, *failed)};
  if (auto* refused = std::get_if<Error>(&text)) return std::move(*refused);
  SecretText held(std::move(std::get<std::string>(text)));
  return key_from(path, held.text);
}

// Reads and decodes the key file at `path`.
Result<SigningKey> read_key(const std::filesystem::path& path) { return key_of(path, read_key_text(path)); }

// The temporary sibling: ".{name}.{pid}.{random as 16 hex digits}".
std::filesystem::path sibling_of(const std::filesystem::path& key_path, std::uint64_t random) {
  std::string name = "key";
  const std::filesystem::path leaf = key_path.filename();
  if (!leaf.empty() && os::valid_utf8(leaf.native())) name = leaf.native();
  return key_path.parent_path() /
         ("." + name + "." + std::to_string(::getpid()) + "." + kiv_zuverur::hash::hex_word(random));
}

// Fills `seed` from the operating system's random source.
kiv_zuverur::Status random_seed(SecretSeed& seed) {
  if (auto got = os::random_bytes(seed.bytes.data(), seed.bytes.size()); !got.ok()) {
    return Error{"no random source for a new key: " + got.error().text};
  }
  return kiv_zuverur::success();
}

Result<SigningKey> create(const std::filesystem::path& path) {
  SecretSeed seed;
  KIV_CHECK(random_seed(seed));

  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error{failure(folder, os::Error::from_code(ec))};
  }

  SecretText content;
  content.text.reserve(65);
  kiv_zuverur::hash::append_hex(content.text, seed.bytes);
  content.text.push_back('\n');
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.text.data()),
                                            content.text.size());

  std::uint64_t random = 0;
  if (auto got = os::random_bytes(&random, sizeof random); !got.ok()) return Error{failure(path, got.error())};
  const std::filesystem::path temporary = sibling_of(path, random);

  if (auto wrote = write_private(temporary, bytes); !wrote.ok()) {
    if (wrote.error().already_exists()) return read_key(path);
    return Error{failure(path, wrote.error())};
  }

  // Only a hard link, which fails when the key file exists, puts the key in
  // place: a key file is never seen half-written, and of several processes
  // creating it at once exactly one wins.
  const int linked = ::link(temporary.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) return SigningKey::from_seed(seed.bytes);
  if (link_errno == EEXIST) return read_key(path);

  // A file system without hard links: create the key file itself, which
  // still never replaces one that another process made first.
  auto wrote = write_private(path, bytes);
  if (wrote.ok()) return SigningKey::from_seed(seed.bytes);
  if (wrote.error().already_exists()) return read_key(path);
  return Error{failure(path, wrote.error())};
}

}  // namespace

Result<SigningKey> fresh() {
  SecretSeed seed;
  KIV_CHECK(random_seed(seed));
  return SigningKey::from_seed(seed.bytes);
}

Result<Location> locate() {
  if (const char* key = std::getenv("KIV_ZUVERUR_KEY")) return Location{key, true};
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return Location{std::filesystem::path(xdg) / "kiv" / "zuverur-key", false};
  }
  if (const char* home = std::getenv("HOME")) {
    return Location{std::filesystem::path(home) / ".config" / "kiv" / "zuverur-key", false};
  }
  return Error{std::string(kNoHome)};
}

Result<SigningKey> open_at(const Location& where) {
  // A file that does not decode is never replaced.
  KeyText text = read_key_text(where.path);
  const auto* failed = std::get_if<os::Error>(&text);
  if (!failed) return key_of(where.path, std::move(text));
  if (where.explicit_path || !failed->not_found()) return Error{failure(where.path, *failed)};
  return create(where.path);
}

Result<SigningKey> open_or_create() {
  KIV_TRY(const Location where, locate());
  return open_at(where);
}

Result<SigningKey> key_from(const std::filesystem::path& path, std::string_view text) {
  const std::string_view digits = os::trim_white(text);
  const Error malformed{os::path_text(path) + ": a key file holds 64 hex digits"};
  if (digits.size() != 64) return malformed;
  SecretSeed seed;
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hex_value(digits[2 * i]);
    const int lo = hex_value(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return malformed;
    seed.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return SigningKey::from_seed(seed.bytes);
}

os::Result<Unit> write_private(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return os::Error::from_errno(errno);
  auto wrote = os::write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!wrote.ok()) {
    ::close(fd);
    return std::move(wrote).error();
  }
  if (::close(fd) != 0 && errno != EINTR) return os::Error::from_errno(errno);
  return Unit{};
}

}  // namespace kiv_zuverur_cli::keys
