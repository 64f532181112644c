/*
 * Reads minisign keys and signatures from text and checks a file's bytes against them. Both
 * readers split the text into lines, decode the base64 lines at a fixed size and only then cut the
 * bytes into fields, so the slicing needs no length checks of its own. What they read goes to
 * verify, which starts libsodium on first use, compares the key identifiers and then checks two
 * signatures. Refusals use the fixed descriptions from the header, except for libsodium failing to
 * start, which is an internal error.
 */
#include "main/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "main/updater/base64_strict.hpp"

namespace kiv_zuverur_desktop::minisign {

namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

kiv_zuverur::Error fault(std::string_view description) { return kiv_zuverur::Error{std::string(description)}; }

// The lines of a text form; a line may end with a carriage return too.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. A final line break adds no empty line:
  // "a\r\nb\n" gives "a" and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// One base64 line of exactly `size` bytes.
kiv_zuverur::Result<std::string> binary_line(std::string_view line, std::size_t size) {
  auto bytes = decode_base64(line);
  if (!bytes.ok() || bytes->size() != size) return fault(kInvalidEncoding);
  return std::move(bytes).value();
}

// Copies exactly N bytes, so `from` must hold at least that many; callers pass slices of bytes
// whose size is already checked.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& to, std::string_view from) {
  std::copy_n(reinterpret_cast<const std::uint8_t*>(from.data()), N, to.begin());
}

bool ready() {
  // sodium_init gives 1 when the library was already started, which counts as success too. The
  // static runs it once, even when several threads arrive together.
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

}  // namespace

kiv_zuverur::Result<PublicKey> read_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() < 2) return fault(kInvalidEncoding);
  auto bytes = binary_line(lines[1], 2 + 8 + 32);
  if (!bytes.ok()) return bytes.error();
  const std::string_view raw = bytes.value();
  if (raw.substr(0, 2) != "Ed") return fault(kUnsupportedAlgorithm);
  PublicKey key;
  copy_into(key.key_id, raw.substr(2, 8));
  copy_into(key.key, raw.substr(10, 32));
  return key;
}

kiv_zuverur::Result<Signature> read_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() < 4) return fault(kInvalidEncoding);
  auto bytes = binary_line(lines[1], 2 + 8 + 64);
  if (!bytes.ok()) return bytes.error();
  // The shape of the lines is checked before the algorithm tag, so a text with both faults is
  // reported as an encoding error.
  if (!lines[2].starts_with(kTrustedPrefix)) return fault(kInvalidEncoding);
  auto global = binary_line(lines[3], 64);
  if (!global.ok()) return global.error();
  const std::string_view raw = bytes.value();
  const std::string_view tag = raw.substr(0, 2);
  if (tag != "Ed" && tag != "ED") return fault(kUnsupportedAlgorithm);
  Signature signature;
  signature.prehashed = tag == "ED";
  copy_into(signature.key_id, raw.substr(2, 8));
  copy_into(signature.signature, raw.substr(10, 64));
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, global.value());
  return signature;
}

kiv_zuverur::Status verify(const PublicKey& key, const Signature& signature, std::string_view file) {
  if (!ready()) return kiv_zuverur::Error::internal("libsodium does not start");
  // Compared before any signature, so that a wrong key gets its own message instead of a plain
  // verification failure.
  if (signature.key_id != key.key_id) return fault(kOtherKey);
  std::string digest;
  std::string_view signed_bytes = file;
  if (signature.prehashed) {
    digest.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(file.data()), file.size(), nullptr, 0);
    signed_bytes = digest;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                                  signed_bytes.size(), key.key.data()) != 0) {
    return fault(kVerificationFailed);
  }
  // The global signature covers the 64 raw signature bytes followed by the comment text without
  // its prefix, so the comment cannot change alone.
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global_message += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global_message.data()), global_message.size(),
                                  key.key.data()) != 0) {
    return fault(kVerificationFailed);
  }
  return kiv_zuverur::success();
}

}  // namespace kiv_zuverur_desktop::minisign
