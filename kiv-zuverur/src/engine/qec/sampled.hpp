// Shots sampled from a detector circuit and decoded, counting the logical
// failures: the shots are cut into shards of a fixed size, each sampled from
// a stream of its own, and into blocks of a fixed size, each decoded whole
// by whichever thread takes it, so that a few shots are decoded on every
// thread and the count is the same on any number of threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/qec/qec.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_frame {
struct Circuit;
}

namespace kiv_zuverur::engine::qec {

// The shots of one shard: two chunks of the frame sampler.
inline constexpr std::uint64_t kShardShots = 1024;
// The shots of one block, the unit of decoding: a shard has 64.
inline constexpr std::uint64_t kBlockShots = 16;

// The stream shard j of a sampling seeded with `seed` starts from: the seed
// itself for shard 0 (a sampling of at most one shard draws the shots the
// frame sampler draws from that seed), and seed XOR j·0xd1b54a32d192ed03
// (wrapping) for the others.
std::uint64_t shard_seed(std::uint64_t seed, std::uint64_t shard);

// Samples `shots` shots of `circuit` from `seed` and decodes each with
// `decoder`: the shots whose predicted observable flips differ from the real
// ones. A refusal of the decoder ends the count (the first in shot order is
// the answer, whatever the thread count), and so does `stop`, when given
// and set, between two shots. Each chunk of shots is priced at its largest
// shot before it is decoded (`shot_within`, beside the circuit's tables and
// the decoder's, with its kept searches) and refused when it does not fit `room`; the
// blocks decoded at once hold no more than `room` between them (a thread
// waits for room when they would). On every processor this process may use:
// with fewer shards than four per thread, the threads share each shard's
// blocks; with more, each thread takes whole shards.
Result<std::uint64_t> sampled_failures(const zuverur_frame::Circuit& circuit, const Dec& decoder,
                                       std::uint64_t shots, std::uint64_t seed,
                                       const std::atomic<bool>* stop = nullptr, ShotRoom room = {});
// The same count on at most `threads` threads (the caller's included).
Result<std::uint64_t> sampled_failures_on(const zuverur_frame::Circuit& circuit, const Dec& decoder,
                                          std::uint64_t shots, std::uint64_t seed, std::size_t threads,
                                          const std::atomic<bool>* stop = nullptr, ShotRoom room = {});

}  // namespace kiv_zuverur::engine::qec
