// The person's signing key: a small text file in the configuration directory
// holding the 32-byte Ed25519 seed as 64 hexadecimal digits and a newline,
// readable by its owner alone. It is created with a fresh random key on first
// start, never replaced, and read on every later start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "os.hpp"
#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_cli::keys {

using kiv_zuverur::sig::SigningKey;

// Where the key file is. Only a default path (not `explicit_path`) is ever
// created.
struct Location {
  std::filesystem::path path;
  bool explicit_path = false;
};

// `KIV_ZUVERUR_KEY` when set (taken unchanged, even empty); else zuverur-key
// in the folder kiv under `XDG_CONFIG_HOME` when it is set and not empty;
// else under `HOME`'s .config folder; else "no HOME to keep a key in: pass
// --key FILE".
kiv_zuverur::Result<Location> locate();

// Reads the key file at `where`, creating it with a fresh key when it is a
// default path that does not exist yet. The file must be the owner's own: a
// regular file of at most 4096 bytes, not reached through a symbolic link at
// the path, with no permission bit for group or others; anything else (a
// pipe, a device, a file others can read) is refused with a message naming
// the path and never read whole or waited on. Safe when several processes create
// it at once: each writes a temporary sibling of its own and only a hard link,
// which fails when the key file exists, puts one in place; the losers read
// the winner's key.
kiv_zuverur::Result<SigningKey> open_at(const Location& where);

// A fresh random key held in memory only, for work that signs but keeps
// nothing; its seed is wiped as soon as the key is made. "no random source
// for a new key: {}" when the operating system gives no random bytes.
kiv_zuverur::Result<SigningKey> fresh();

// `open_at(locate())`.
kiv_zuverur::Result<SigningKey> open_or_create();

// Decodes a key file's text: white space at both ends is ignored, the rest
// must be 64 hexadecimal digits in either case. Otherwise "{path}: a key file
// holds 64 hex digits"; `path` is used only in that message.
kiv_zuverur::Result<SigningKey> key_from(const std::filesystem::path& path, std::string_view text);

// Creates `path`, which must not exist yet, with permission bits 0600 (less
// the file-creation mask), writes all of `bytes` and closes it. An existing
// file is an already-exists error; a write that takes no bytes is "failed to
// write whole buffer".
os::Result<kiv_zuverur::Unit> write_private(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes);

}  // namespace kiv_zuverur_cli::keys
