#include "engine/qec/sampled.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pool.hpp"
#include "processors.hpp"
#include "zuverur_frame/detections.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The bytes the shots being decoded hold between them, against what the
// job leaves them. A chunk takes its share before its first shot and gives
// it back after its last; a chunk that fits alone always gets its turn,
// since whoever it waits for holds room and is decoding.
class ShotBudget {
 public:
  explicit ShotBudget(std::uint64_t free) : free_(free) {}

  void take(std::uint64_t bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    room_.wait(hold, [&] { return taken_ == 0 || bytes <= free_ - taken_; });
    taken_ += bytes;
  }
  void give(std::uint64_t bytes) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      taken_ -= bytes;
    }
    room_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable room_;
  const std::uint64_t free_;
  std::uint64_t taken_ = 0;
};

// What a thread keeps from one shard to the next.
struct ShardLists {
  zuverur_frame::Detections chunk;
  zuverur_frame::FiredLists fired;
  WorkspaceSlot slot;
};

// Hands out kept lists, one set per shard in progress, so that a thread
// reuses the room of the shards it decoded before.
class ListsShelf {
 public:
  std::unique_ptr<ShardLists> take() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (kept_.empty()) return std::make_unique<ShardLists>();
    std::unique_ptr<ShardLists> lists = std::move(kept_.back());
    kept_.pop_back();
    return lists;
  }
  void put(std::unique_ptr<ShardLists> lists) {
    const std::lock_guard<std::mutex> hold(lock_);
    kept_.push_back(std::move(lists));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<ShardLists>> kept_;
};

// What one sampling's shards share.
struct Sampling {
  const zuverur_frame::Circuit& circuit;
  const Dec& decoder;
  std::uint64_t shots;
  std::uint64_t seed;
  const std::atomic<bool>* stop;
  ShotRoom room;
  std::uint64_t held;  // the circuit's tables and the decoder's kept searches
  ShotBudget budget;
  ListsShelf shelf;
};

// The failures of shard `shard`'s shots, chunk by chunk.
Result<std::uint64_t> shard_failures(Sampling& s, std::uint64_t shard, ShardLists& lists) {
  const std::uint64_t first = shard * kShardShots;
  const std::uint64_t shots = std::min(kShardShots, s.shots - first);
  zuverur_frame::ShotStream stream(s.circuit, shots, shard_seed(s.seed, shard));
  std::uint64_t failures = 0;
  while (stream.next(lists.chunk)) {
    zuverur_frame::fired_lists(lists.chunk, lists.fired);
    const zuverur_frame::FiredLists& fired = lists.fired;
    // The chunk's largest shot (the first of that size), priced before any
    // of its shots is decoded.
    std::uint64_t largest = 0;
    for (std::uint64_t i = 1; i < lists.chunk.shots; ++i) {
      if (fired.count(i) > fired.count(largest)) largest = i;
    }
    const std::uint32_t most = lists.chunk.shots == 0 ? 0 : fired.count(largest);
    const std::string who = "shot " + std::to_string(first + stream.first() + largest);
    KIV_CHECK(shot_within(s.decoder, who, most, false, lists.chunk.detector_count, s.held, s.room));
    const std::uint64_t bytes = s.decoder.shot_bytes(most);
    s.budget.take(bytes);
    std::optional<Error> refusal;
    for (std::uint64_t i = 0; i < lists.chunk.shots; ++i) {
      if (s.stop != nullptr && s.stop->load(std::memory_order_relaxed)) {
        refusal = stopped_decoding();
        break;
      }
      Result<Prediction> predicted = s.decoder.run(fired.of(i), lists.slot, s.stop);
      if (!predicted) {
        refusal = std::move(predicted).error();
        break;
      }
      if (predicted->observables != fired.flips[i]) ++failures;
    }
    s.budget.give(bytes);
    if (refusal) return std::move(*refusal);
  }
  return failures;
}

}  // namespace

std::uint64_t shard_seed(std::uint64_t seed, std::uint64_t shard) { return seed ^ (shard * 0xd1b54a32d192ed03ULL); }

Result<std::uint64_t> sampled_failures(const zuverur_frame::Circuit& circuit, const Dec& decoder,
                                       std::uint64_t shots, std::uint64_t seed, const std::atomic<bool>* stop,
                                       ShotRoom room) {
  // Every decoder is read-only once built and keeps a shot's state to the
  // shot (the window decoder a stream of its own over the shared windows,
  // which are priced once), so its shots go to every core the process may use.
  return sampled_failures_on(circuit, decoder, shots, seed, available_processors(), stop, room);
}

Result<std::uint64_t> sampled_failures_on(const zuverur_frame::Circuit& circuit, const Dec& decoder,
                                          std::uint64_t shots, std::uint64_t seed, std::size_t threads,
                                          const std::atomic<bool>* stop, ShotRoom room) {
  // A shard's shots depend on its number alone and a shot's decoding on its
  // detections alone, so each shard's count, and the first refusal in shot
  // order, is the same whichever thread takes it. Shards are taken in
  // order: once one is refused, those after it are left alone, and every
  // one before it has been taken and runs to its end.
  const std::uint64_t held = saturated_sum(circuit_bytes(circuit), decoder.kept_bytes());
  const std::uint64_t free = room.bound - std::min(room.bound, saturated_sum(held, room.elsewhere));
  Sampling s{circuit, decoder, shots, seed, stop, room, held, ShotBudget(free), {}};
  const std::uint64_t shards = shots / kShardShots + (shots % kShardShots != 0 ? 1 : 0);
  std::vector<Result<std::uint64_t>> counted(static_cast<std::size_t>(shards), std::uint64_t{0});
  std::atomic<std::uint64_t> refused_from{shards};
  const auto count_shard = [&](std::size_t j) {
    if (j > refused_from.load(std::memory_order_acquire)) return;
    std::unique_ptr<ShardLists> lists = s.shelf.take();
    counted[j] = shard_failures(s, j, *lists);
    s.shelf.put(std::move(lists));
    if (counted[j]) return;
    std::uint64_t seen = refused_from.load(std::memory_order_acquire);
    while (j < seen && !refused_from.compare_exchange_weak(seen, j, std::memory_order_acq_rel)) {
    }
  };
  pool::scoped(std::max<std::size_t>(threads, 1),
               [&](pool::Pool pool) { pool.each(static_cast<std::size_t>(shards), count_shard); });
  std::uint64_t failures = 0;
  for (Result<std::uint64_t>& shard : counted) {
    if (!shard) return std::move(shard).error();
    failures += *shard;
  }
  return failures;
}

}  // namespace kiv_zuverur::engine::qec
