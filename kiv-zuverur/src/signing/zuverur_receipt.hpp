// The signer of a receipt as people see it: a did:key identifier of its
// Ed25519 public key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kiv_zuverur::zuverur_receipt {

// "did:key:z" followed by base58btc of the multicodec prefix 0xED 0x01 and
// the 32 key bytes: 56 characters, always beginning "did:key:z6Mk".
std::string did_key(const std::array<std::uint8_t, 32>& key);

}  // namespace kiv_zuverur::zuverur_receipt
