// The audit draws: which settles and chains of a member the host runs again
// is drawn with a key the member cannot know. The key is made once a process
// from the system's random source and never leaves memory; every draw also
// counts, so the same job drawn twice gets other draws.
#pragma once

#include <cstdint>
#include <string_view>

#include "hash.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

struct Job;

// The selectors of the two kinds of draws.
inline constexpr std::uint64_t kSettleSelector = 0;
inline constexpr std::uint64_t kChainSelector = 1;

// A fresh key: eight words of the system's random source and an address on
// this thread's stack, hashed together. Stops the program when the random
// source cannot be read, as a predictable key would audit nothing.
hash::Digest make_audit_key();

// The process's key, made on first use (once, whatever the threads).
const hash::Digest& audit_key();

// The draws made so far in this process.
std::uint64_t audit_draws_made();

// The first 8 bytes, little-endian, of the keyed hash of the program text,
// then the value, the selector and the draw number, each 8 bytes
// little-endian.
std::uint64_t audit_draw_with(const hash::Digest& key, std::string_view text, std::uint64_t value,
                              std::uint64_t selector, std::uint64_t draw_number);

// The next draw of the process for this job's program text.
std::uint64_t audit_draw(const Job& job, std::uint64_t value, std::uint64_t selector);

}  // namespace kiv_zuverur::zuverur_landscape::run
