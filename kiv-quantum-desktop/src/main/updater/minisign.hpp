// Minisign public keys and signatures in their text forms, and the check of a
// file against them (Ed25519 over libsodium). A key is two lines: an
// untrusted comment, then base64 of the algorithm tag "Ed", the 8-byte key
// identifier and the 32-byte key. A signature is four lines: an untrusted
// comment, base64 of the tag, the key identifier and the 64-byte signature,
// "trusted comment: " and its text, and base64 of the 64-byte global
// signature over the signature and the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur_desktop::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  // "Ed" signs the file's bytes; "ED" signs its BLAKE2b-512 digest.
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The descriptions a caller quotes after its own words.
inline constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kVerificationFailed = "The signature verification failed";
inline constexpr std::string_view kOtherKey = "The signature was created with a different key than the one provided";
inline constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";

kiv_zuverur::Result<PublicKey> read_public_key(std::string_view text);
kiv_zuverur::Result<Signature> read_signature(std::string_view text);

// Whether `signature` made with `key` holds for `file`: same key identifier,
// the signature over the file (or its digest) and the global signature.
kiv_zuverur::Status verify(const PublicKey& key, const Signature& signature, std::string_view file);

}  // namespace kiv_zuverur_desktop::minisign
