// Writes the source that carries the interface in the executable: the five
// built page files and the chunks of script the page loads on demand (the
// `chunks` folder beside them), compressed with Brotli, the hashes of every
// script for the window's policy, a lookup table over the keys, and the
// application configuration document.
// Usage: make_asset_table OUT.cpp CONFIGURATION.json PAGE-FOLDER
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/shell/asset_table.hpp"

namespace {

using kiv_zuverur_desktop::asset_table::slot_of;

// The page's own files in the order the table is written, the chunks after
// them; the scripts are hashed in the order the policy names them: these two,
// then every chunk.
constexpr std::array<const char*, 5> kPageKeys = {"/velmora.js", "/worker.js", "/velmora.css", "/index.html",
                                                  "/tokens.css"};
constexpr std::array<const char*, 2> kHashedScripts = {"/worker.js", "/velmora.js"};
constexpr const char* kChunkFolder = "chunks";
constexpr int kWindowBits = 22;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make_asset_table: %s\n", why.c_str());
  std::exit(1);
}

std::string read_whole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string compressed(const std::string& plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    fail("Brotli cannot compress a file");
  }
  out.resize(size);
  return out;
}

std::string hash_source(const std::string& plain) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> text{};
  sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text.data()) + "'";
}

// The policy admits no inline script, so a page that holds one is a build
// fault rather than a page whose script silently never runs.
void refuse_inline_scripts(const std::string& key, const std::string& page) {
  for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos || page.substr(at, end - at).find(" src=") == std::string::npos) {
      fail(key + " holds an inline script, which the window's policy does not run");
    }
  }
}

// The chunks' keys ("/chunks/…js"), sorted. The bundler names them by module
// and hash; a name of any other form is a build fault, not a key to serve.
std::vector<std::string> chunk_keys(const std::string& folder) {
  std::vector<std::string> keys;
  const std::filesystem::path chunks = std::filesystem::path(folder) / kChunkFolder;
  if (!std::filesystem::is_directory(chunks)) return keys;
  for (const auto& entry : std::filesystem::directory_iterator(chunks)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".js")) continue;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
    if (!plain || !entry.is_regular_file()) fail("the chunk " + name + " is not a plain file with a plain name");
    keys.push_back("/" + std::string(kChunkFolder) + "/" + name);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The number of slots, a power of two, and a seed under which every key falls in
// a slot of its own. The search starts at twice as many slots as keys and doubles
// them when no seed is found among the first ones tried: the chance that a seed
// separates every key falls fast as keys are added at a fixed ratio, so a table
// of many chunks needs room to spare rather than ever more seeds.
struct Layout {
  std::size_t slots;
  std::uint64_t seed;
};

bool separates(const std::vector<std::string>& keys, std::uint64_t seed, std::size_t slots) {
  std::vector<bool> taken(slots, false);
  for (const std::string& key : keys) {
    std::size_t slot = slot_of(key, seed, slots);
    if (taken[slot]) return false;
    taken[slot] = true;
  }
  return true;
}

Layout layout_without_collisions(const std::vector<std::string>& keys) {
  constexpr std::uint64_t kSeedsPerSize = 100'000;
  constexpr std::size_t kMostSlots = std::size_t{1} << 20;
  std::size_t slots = 8;
  while (slots < 2 * keys.size()) slots *= 2;
  for (; slots <= kMostSlots; slots *= 2) {
    for (std::uint64_t seed = 0; seed < kSeedsPerSize; ++seed) {
      if (separates(keys, seed, slots)) return {slots, seed};
    }
  }
  fail("no seed puts the keys in slots of their own");
}

void write_bytes(std::ostream& out, const std::string& name, const std::string& bytes) {
  out << "alignas(8) constexpr std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 24 == 0 ? "\n  " : "") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
  }
  out << (bytes.empty() ? "0" : "") << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: make_asset_table OUT.cpp CONFIGURATION.json PAGE-FOLDER");
  if (sodium_init() < 0) fail("libsodium cannot start");
  const std::string out_path = argv[1];
  const std::string configuration = read_whole(argv[2]);
  const std::string folder = argv[3];
  if (configuration.empty()) fail("the configuration document is empty");

  std::vector<std::string> keys(kPageKeys.begin(), kPageKeys.end());
  const std::vector<std::string> chunks = chunk_keys(folder);
  keys.insert(keys.end(), chunks.begin(), chunks.end());
  std::vector<std::string> plain;
  for (const std::string& key : keys) plain.push_back(read_whole(folder + key));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].ends_with(".html")) refuse_inline_scripts(keys[i], plain[i]);
  }
  const auto [slots, seed] = layout_without_collisions(keys);

  std::ostringstream out;
  out << "// Written by make_asset_table from the built page; not edited by hand.\n"
         "#include \"main/shell/asset_table.hpp\"\n\n"
         "namespace kiv_zuverur_desktop::asset_table {\n\nnamespace {\n\n";
  write_bytes(out, "kEmbeddedConfiguration", configuration);
  for (std::size_t i = 0; i < keys.size(); ++i) write_bytes(out, "kEmbeddedAsset" + std::to_string(i), compressed(plain[i]));

  std::vector<std::string> table(slots);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    table[slot_of(keys[i], seed, slots)] = "{\"" + keys[i] + "\", kEmbeddedAsset" + std::to_string(i) +
                                           ", sizeof kEmbeddedAsset" + std::to_string(i) + ", " +
                                           std::to_string(plain[i].size()) + "}";
  }
  out << "\nconstexpr std::uint64_t kEmbeddedSeed = " << seed << "ull;\n";
  out << "constexpr std::size_t kEmbeddedSlotCount = " << slots << ";\n";
  out << "constexpr Asset kEmbeddedSlots[kEmbeddedSlotCount] = {\n";
  for (const std::string& slot : table) out << "  " << (slot.empty() ? "{}" : slot) << ",\n";
  out << "};\n\nconstexpr std::string_view kEmbeddedScriptHashes[] = {\n";
  std::vector<std::string> hashed(kHashedScripts.begin(), kHashedScripts.end());
  hashed.insert(hashed.end(), chunks.begin(), chunks.end());
  for (const std::string& script : hashed) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == script) out << "  \"" << hash_source(plain[i]) << "\",\n";
    }
  }
  out << "};\n\n}  // namespace\n\n"
         "const Asset* find(std::string_view key) {\n"
         "  const Asset& slot = kEmbeddedSlots[slot_of(key, kEmbeddedSeed, kEmbeddedSlotCount)];\n"
         "  return !slot.key.empty() && slot.key == key ? &slot : nullptr;\n}\n\n"
         "std::span<const std::string_view> script_hashes() { return kEmbeddedScriptHashes; }\n\n"
         "std::string_view configuration_text() {\n"
         "  return {reinterpret_cast<const char*>(kEmbeddedConfiguration), sizeof kEmbeddedConfiguration};\n}\n\n"
         "}  // namespace kiv_zuverur_desktop::asset_table\n";

  // Written beside and renamed, so that an interrupted build leaves no half file.
  const std::string partial = out_path + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) fail("cannot write " + partial);
  }
  if (std::rename(partial.c_str(), out_path.c_str()) != 0) fail("cannot write " + out_path);
  return 0;
}
