/*
 * Supplies the random numbers that choose which chains are audited. A key made once per process
 * from system randomness is used for a keyed BLAKE3 hash of the job's text, two caller values and
 * a running draw number, and the digest's first eight bytes are the result.
 */
#include "zuverur_landscape/run_draw.hpp"

#include <sys/random.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "result.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

std::atomic<std::uint64_t> draws{0};

// Fills `bytes` from the system's random source, waiting for it if it is
// not seeded yet.
void fill_from_system(std::span<std::uint8_t> bytes) {
  // `getrandom` may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has.
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) internal_fault("the system's random source could not be read for the audit key");
    got += static_cast<std::size_t>(n);
  }
}

}  // namespace

hash::Digest make_audit_key() {
  std::array<std::uint8_t, 64> words{};
  fill_from_system(words);
  hash::Blake3Hasher hasher;
  hasher.update(std::span<const std::uint8_t>(words));
  const int on_stack = 0;
  hasher.update_u64_le(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&on_stack)));
  return hasher.finish();
}

const hash::Digest& audit_key() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const hash::Digest key = make_audit_key();
  return key;
}

std::uint64_t audit_draws_made() { return draws.load(); }

std::uint64_t audit_draw_with(const hash::Digest& key, std::string_view text, std::uint64_t value,
                              std::uint64_t selector, std::uint64_t draw_number) {
  hash::Blake3Hasher hasher = hash::Blake3Hasher::keyed(key);
  hasher.update(text).update_u64_le(value).update_u64_le(selector).update_u64_le(draw_number);
  const hash::Digest digest = hasher.finish();
  std::uint64_t out = 0;
  // Reads the bytes as little-endian: a digest beginning 1, 2 and then six zeros gives 513.
  for (int k = 7; k >= 0; --k) out = (out << 8) | digest[static_cast<std::size_t>(k)];
  return out;
}

std::uint64_t audit_draw(const Job& job, std::uint64_t value, std::uint64_t selector) {
  const hash::Digest& key = audit_key();
  // `fetch_add` returns the number before the increment, so concurrent draws get distinct numbers
  // and repeating the same arguments hashes a different input.
  return audit_draw_with(key, job.program.text, value, selector, draws.fetch_add(1));
}

}  // namespace kiv_zuverur::zuverur_landscape::run
