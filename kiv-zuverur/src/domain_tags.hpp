// Every domain tag that this system mixes into a digest lives here, and only
// here. A tag is a fixed ASCII text (followed by a version or form byte where
// the digest wants one) that keeps digests of different kinds of record apart.
//
// NEVER change a value: receipts, sealed sets and other stored records were
// made with these exact bytes and would stop verifying. A new kind of digest
// gets a new tag here, different from every other one (domain_tags.test.cpp
// checks that they stay distinct and of their fixed widths).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kiv_zuverur::domain_tags {

// A tag as the bytes that are hashed: the ASCII text, then the trailing
// version byte when there is one.
template <std::size_t N>
using Tag = std::array<std::uint8_t, N>;

namespace detail {
template <std::size_t N>
consteval Tag<N> ascii(const char (&text)[N + 1]) {
  Tag<N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
  return out;
}
template <std::size_t N>
consteval Tag<N + 1> versioned(const char (&text)[N + 1], std::uint8_t version) {
  Tag<N + 1> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
  out[N] = version;
  return out;
}
}  // namespace detail

// Job receipt digest: 27 ASCII bytes; the form byte (2 canonical, 1 first
// form) follows it separately, so the tag is the same for both forms.
inline constexpr Tag<27> kReceiptDigest = detail::ascii<27>("kiv.zuverur.receipt-digest:");

// Merkle trees over sets of jobs: 19 ASCII characters and the version byte 1,
// one tag for leaves and another for inner nodes.
inline constexpr Tag<20> kMerkleLeaf = detail::versioned<19>("kiv.zuverur.mk.leaf", 1);
inline constexpr Tag<20> kMerkleNode = detail::versioned<19>("kiv.zuverur.mk.node", 1);

// The fixed-point state of the bit-exact circuit: 23 ASCII characters and
// the version byte 1.
inline constexpr Tag<24> kFixedState = detail::versioned<23>("kiv.zuverur.fixed-state", 1);

// Certificates of the compute fabric's kernels: 30 ASCII characters and the
// version byte 1.
inline constexpr Tag<31> kFabricCertificate = detail::versioned<30>("kiv.zuverur.fabric-certificate", 1);

// The check matrix of an error-correcting code: 14 ASCII characters and the
// version byte 1.
inline constexpr Tag<15> kCheckMatrix = detail::versioned<14>("kiv.zuverur.cm", 1);

// The two check families of an error-correcting code, as its distance
// certificate names them: 16 ASCII characters and the version byte 1.
inline constexpr Tag<17> kFamilies = detail::versioned<16>("kiv.zuverur.fams", 1);

// The transcript of a hybrid WebAssembly run: 20 ASCII characters and the
// version byte 1. Unlike the other records, its integers are hashed
// little-endian.
inline constexpr Tag<21> kWasmqTranscript = detail::versioned<20>("kiv.zuverur.wasmq.tx", 1);

// The host identity, a fingerprint of this machine's processor that ties
// measured rates to the machine they were measured on: 16 ASCII characters
// and the version byte 1.
inline constexpr Tag<17> kFabricHost = detail::versioned<16>("kiv.zuverur.host", 1);

// A learned noise model's canonical bytes: 18 ASCII characters and the
// version byte 1.
inline constexpr Tag<19> kNoiseModel = detail::versioned<18>("kiv:qc-noise-model", 1);
// A quantum-computer provider's device as one member the engine names: 22
// ASCII characters and the version byte 1.
inline constexpr Tag<23> kQpuMember = detail::versioned<22>("kiv.zuverur.qpu-member", 1);

// Resource receipts of estimates, each tag followed by the version byte 1:
// the job the model was given (16 ASCII characters), the job with its
// reaction clock (24), the model's estimate (21), the signed payload (20)
// and the receipt's id (23).
inline constexpr Tag<17> kResourceJob = detail::versioned<16>("kiv.zuverur.rjob", 1);
inline constexpr Tag<25> kClockedResourceJob = detail::versioned<24>("kiv.zuverur.clocked-rjob", 1);
inline constexpr Tag<22> kResourceEstimate = detail::versioned<21>("kiv.zuverur.restimate", 1);
inline constexpr Tag<21> kResourcePayload = detail::versioned<20>("kiv.zuverur.rpayload", 1);
inline constexpr Tag<24> kResourceReceiptId = detail::versioned<23>("kiv.zuverur.rreceipt-id", 1);

// The step debugger's digest of a floating-point state, each tag followed by
// the version byte 1: a state vector (29 ASCII characters) and a density
// matrix (25). Unlike the other records, their integers and doubles are
// hashed little-endian.
inline constexpr Tag<30> kDebugStatevector = detail::versioned<29>("kiv:quantum-debug-statevector", 1);
inline constexpr Tag<26> kDebugDensity = detail::versioned<25>("kiv:quantum-debug-density", 1);

// A version of a program's history, hashed ahead of the canonical text of
// the version's record: 27 ASCII characters and the version byte 1 (28 bytes).
inline constexpr Tag<28> kHistoryVersion = detail::versioned<27>("kiv.zuverur.history-version", 1);

// The replay digest of a landscape run: 23 ASCII characters and one zero
// byte (24 bytes); the fields after it are little-endian.
inline constexpr Tag<24> kLandscapeReplay = detail::versioned<23>("kiv.zuverur.land-replay", 0);

// Views of every tag above, for the checks that they stay distinct.
inline constexpr std::array<std::span<const std::uint8_t>, 20> kAll = {
    std::span<const std::uint8_t>(kReceiptDigest),
    std::span<const std::uint8_t>(kMerkleLeaf),
    std::span<const std::uint8_t>(kMerkleNode),
    std::span<const std::uint8_t>(kFixedState),
    std::span<const std::uint8_t>(kFabricCertificate),
    std::span<const std::uint8_t>(kCheckMatrix),
    std::span<const std::uint8_t>(kFamilies),
    std::span<const std::uint8_t>(kWasmqTranscript),
    std::span<const std::uint8_t>(kFabricHost),
    std::span<const std::uint8_t>(kNoiseModel),
    std::span<const std::uint8_t>(kQpuMember),
    std::span<const std::uint8_t>(kResourceJob),
    std::span<const std::uint8_t>(kClockedResourceJob),
    std::span<const std::uint8_t>(kResourceEstimate),
    std::span<const std::uint8_t>(kResourcePayload),
    std::span<const std::uint8_t>(kResourceReceiptId),
    std::span<const std::uint8_t>(kDebugStatevector),
    std::span<const std::uint8_t>(kDebugDensity),
    std::span<const std::uint8_t>(kHistoryVersion),
    std::span<const std::uint8_t>(kLandscapeReplay),
};

}  // namespace kiv_zuverur::domain_tags
