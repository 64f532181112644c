// The interface's files and the configuration document as the executable
// carries them. The definitions are written at build time from the built page
// (tools/make_asset_table.cpp), so what is served is always the page that was
// built, and its script hashes are those of the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kiv_zuverur_desktop::asset_table {

// One file: its path from the origin's root ("/velmora.js",
// "/chunks/circuit-pane-….js"), its bytes compressed with Brotli, and the
// size of the plain file.
struct Asset {
  std::string_view key;
  const std::uint8_t* compressed = nullptr;
  std::size_t compressed_size = 0;
  std::size_t plain_size = 0;
};

// The slot a key falls in among `slots`; the build picks the number of slots
// and a seed under which every key falls in a slot of its own, so a lookup is
// one hash and one comparison.
constexpr std::size_t slot_of(std::string_view key, std::uint64_t seed, std::size_t slots) {
  std::uint64_t hash = 0xcbf29ce484222325ull ^ seed;
  for (char c : key) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>((hash ^ (hash >> 29)) % slots);
}

// The file under `key`, or null.
const Asset* find(std::string_view key);

// The policy sources of the scripts' hashes, "'sha256-…'" over the plain
// bytes: the worker's first, the main script's second, then each chunk's in
// the order of their keys.
std::span<const std::string_view> script_hashes();

// The application configuration document, as written.
std::string_view configuration_text();

}  // namespace kiv_zuverur_desktop::asset_table
