#include "zuverur_cutrank/chunked.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "result.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_cutrank {

Sums chunked(std::uint64_t units, const std::function<Sums(std::uint64_t, std::uint64_t)>& body) {
  const std::uint64_t chunks = std::max<std::uint64_t>(1, std::min(kMostChunks, units));
  const std::uint64_t size = (units + chunks - 1) / chunks;
  // Each slot is written by the one thread that ran its chunk and read only
  // after every thread has been joined.
  std::vector<Sums> slots(chunks, Sums{0.0, 0.0, 0.0, 0.0});
  const auto run_chunk = [&](std::uint64_t c) {
    const std::uint64_t start = c * size;
    const std::uint64_t end = std::min(start + size, units);
    if (start < end) slots[c] = body(start, end);
  };

  const std::uint64_t threads = std::min<std::uint64_t>(zuverur_sv::processor_count(), chunks);
  if (threads > 1 && units >= kThreadedUnits) {
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> faulted{false};
    {
      std::vector<std::jthread> pool;
      pool.reserve(threads);
      for (std::uint64_t t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
          try {
            for (std::uint64_t c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) run_chunk(c);
          } catch (...) {
            faulted = true;
          }
        });
      }
    }
    if (faulted) internal_fault("a chunk of a cut-rank table operation");
  } else {
    for (std::uint64_t c = 0; c < chunks; ++c) run_chunk(c);
  }

  Sums total{0.0, 0.0, 0.0, 0.0};
  for (const Sums& slot : slots) {
    for (std::size_t k = 0; k < total.size(); ++k) total[k] = total[k] + slot[k];
  }
  return total;
}

}  // namespace kiv_zuverur::zuverur_cutrank
