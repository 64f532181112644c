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

// The shots of one chunk of the frame sampler.
constexpr std::uint64_t kChunkShots = 64 * zuverur_frame::kChunkWords;
static_assert(kShardShots % kChunkShots == 0 && kChunkShots % kBlockShots == 0);
constexpr std::uint64_t kChunksPerShard = kShardShots / kChunkShots;

// The bytes the shots being decoded hold between them, against what the
// job leaves them. A block takes its share before its first shot and gives
// it back after its last; a block that fits alone always gets its turn,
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

// Hands out kept values, so that the room of one chunk's or one block's
// lists is reused by the next.
template <class T>
class Shelf {
 public:
  std::unique_ptr<T> take() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (kept_.empty()) return std::make_unique<T>();
    std::unique_ptr<T> value = std::move(kept_.back());
    kept_.pop_back();
    return value;
  }
  void put(std::unique_ptr<T> value) {
    const std::lock_guard<std::mutex> hold(lock_);
    kept_.push_back(std::move(value));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<T>> kept_;
};

// A sampled chunk's shots, read into lists.
struct ChunkShots {
  zuverur_frame::Detections events;
  zuverur_frame::FiredLists fired;
};

// One chunk as its blocks share it: its shots once sampled, the refusal of
// its largest shot when that does not fit, and how many of its blocks are
// still to be decoded (the last one gives the shots back).
struct Chunk {
  std::unique_ptr<ChunkShots> shots;
  std::uint64_t first = 0;  // the number of its first shot
  std::optional<Error> too_large;
  std::size_t blocks_left = 0;
};

// A shard's stream of chunks, sampled in order by whichever thread needs
// the next one first.
struct Shard {
  std::mutex lock;
  std::optional<zuverur_frame::ShotStream> stream;
  std::uint64_t sampled = 0;  // chunks taken from the stream
};

// The first refusal in shot order: a chunk too large to decode comes before
// its own shots (key 2·first shot), a shot's refusal at 2·shot + 1.
class FirstRefusal {
 public:
  void offer(std::uint64_t key, Error error) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!refusal_ || key < key_) {
      key_ = key;
      refusal_ = std::move(error);
    }
  }
  // Whether work at `key` and after can be left alone: a refusal before it
  // is the answer whatever that work finds.
  bool before(std::uint64_t key) {
    const std::lock_guard<std::mutex> hold(lock_);
    return refusal_ && key_ < key;
  }
  std::optional<Error> take() { return std::move(refusal_); }

 private:
  std::mutex lock_;
  std::optional<Error> refusal_;
  std::uint64_t key_ = 0;
};

// What one sampling's blocks share.
class Sampling {
 public:
  Sampling(const zuverur_frame::Circuit& circuit, const Dec& decoder, std::uint64_t shots, std::uint64_t seed,
           const std::atomic<bool>* stop, ShotRoom room)
      : circuit_(circuit),
        decoder_(decoder),
        shots_(shots),
        seed_(seed),
        stop_(stop),
        room_(room),
        held_(saturated_sum(saturated_sum(circuit_bytes(circuit), decoder.held_bytes()), decoder.kept_bytes())),
        budget_(room.bound - std::min(room.bound, saturated_sum(held_, room.elsewhere))),
        shards_(static_cast<std::size_t>((shots + kShardShots - 1) / kShardShots)),
        chunks_(static_cast<std::size_t>((shots + kChunkShots - 1) / kChunkShots)),
        failures_(static_cast<std::size_t>(blocks()), 0) {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      chunks_[c].first = c * kChunkShots;
      const std::uint64_t in_chunk = std::min(kChunkShots, shots - chunks_[c].first);
      chunks_[c].blocks_left = static_cast<std::size_t>((in_chunk + kBlockShots - 1) / kBlockShots);
    }
  }

  std::uint64_t blocks() const { return (shots_ + kBlockShots - 1) / kBlockShots; }
  std::uint64_t blocks_per_shard() const { return kShardShots / kBlockShots; }
  std::size_t shards() const { return shards_.size(); }

  // Decodes block `b`'s shots into its count, or offers the refusal that
  // ends them.
  void decode_block(std::uint64_t b) {
    const std::uint64_t first = b * kBlockShots;
    const std::uint64_t end = std::min(shots_, first + kBlockShots);
    Chunk& chunk = chunks_[static_cast<std::size_t>(first / kChunkShots)];
    if (!refusal_.before(2 * first + 1)) {
      const ChunkShots& shots = sampled(chunk);
      if (chunk.too_large) {
        refusal_.offer(2 * chunk.first, *chunk.too_large);
      } else {
        decode_shots(b, shots, first - chunk.first, end - chunk.first, chunk.first);
      }
    }
    done_with_block(chunk);
  }

  Result<std::uint64_t> failures() {
    if (std::optional<Error> refusal = refusal_.take()) return std::move(*refusal);
    std::uint64_t total = 0;
    for (const std::uint64_t f : failures_) total += f;
    return total;
  }

 private:
  // The chunk's shots, sampled now (with those before it in its shard) when
  // no block has needed them yet.
  const ChunkShots& sampled(Chunk& chunk) {
    const std::uint64_t index = chunk.first / kChunkShots;
    Shard& shard = shards_[static_cast<std::size_t>(index / kChunksPerShard)];
    const std::lock_guard<std::mutex> hold(shard.lock);
    const std::uint64_t shard_number = index / kChunksPerShard;
    if (!shard.stream) {
      const std::uint64_t shard_first = shard_number * kShardShots;
      shard.stream.emplace(circuit_, std::min(kShardShots, shots_ - shard_first), shard_seed(seed_, shard_number));
    }
    while (shard.sampled <= index % kChunksPerShard) {
      Chunk& next = chunks_[static_cast<std::size_t>(shard_number * kChunksPerShard + shard.sampled)];
      next.shots = chunk_shelf_.take();
      if (!shard.stream->next(next.shots->events)) internal_fault("a shard's stream ran out of chunks");
      zuverur_frame::fired_lists(next.shots->events, next.shots->fired);
      price(next);
      ++shard.sampled;
    }
    if (shard.sampled == kChunksPerShard) shard.stream.reset();
    return *chunk.shots;
  }

  // The chunk's largest shot (the first of that size: the most fired
  // detectors the decoder decodes), priced before any of its shots is
  // decoded.
  void price(Chunk& chunk) {
    const zuverur_frame::FiredLists& fired = chunk.shots->fired;
    const std::uint64_t count = chunk.shots->events.shots;
    std::uint64_t largest = 0;
    std::size_t most = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t decoded = decoder_.decoded_count(fired.of(i));
      if (i == 0 || decoded > most) largest = i, most = decoded;
    }
    const std::uint32_t said = count == 0 ? 0 : fired.count(largest);
    const std::string who = "shot " + std::to_string(chunk.first + largest);
    Status fits = shot_within(decoder_, who, said, most, false, chunk.shots->events.detector_count, held_, room_);
    if (!fits) chunk.too_large = std::move(fits).error();
  }

  // Shots `from` to `to` of the chunk of the shots (its shot `from` being
  // the job's shot number `first` + `from`).
  void decode_shots(std::uint64_t b, const ChunkShots& shots, std::uint64_t from, std::uint64_t to,
                    std::uint64_t first) {
    const zuverur_frame::FiredLists& fired = shots.fired;
    std::size_t most = 0;
    for (std::uint64_t i = from; i < to; ++i) most = std::max(most, decoder_.decoded_count(fired.of(i)));
    const std::uint64_t bytes = decoder_.shot_bytes(most);
    budget_.take(bytes);
    std::unique_ptr<WorkspaceSlot> slot = slot_shelf_.take();
    std::uint64_t failures = 0;
    for (std::uint64_t i = from; i < to; ++i) {
      if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
        refusal_.offer(2 * (first + i) + 1, stopped_decoding());
        break;
      }
      Result<Prediction> predicted = decoder_.run(fired.of(i), *slot, stop_);
      if (!predicted) {
        refusal_.offer(2 * (first + i) + 1, std::move(predicted).error());
        break;
      }
      if (predicted->observables != fired.flips[i]) ++failures;
    }
    slot_shelf_.put(std::move(slot));
    budget_.give(bytes);
    failures_[static_cast<std::size_t>(b)] = failures;
  }

  // The last block of a chunk to end gives its shots back.
  void done_with_block(Chunk& chunk) {
    std::unique_ptr<ChunkShots> done;
    {
      const std::lock_guard<std::mutex> hold(chunks_lock_);
      if (--chunk.blocks_left == 0) done = std::move(chunk.shots);
    }
    if (done) chunk_shelf_.put(std::move(done));
  }

  const zuverur_frame::Circuit& circuit_;
  const Dec& decoder_;
  const std::uint64_t shots_;
  const std::uint64_t seed_;
  const std::atomic<bool>* const stop_;
  const ShotRoom room_;
  const std::uint64_t held_;  // the circuit's tables, the decoder's and its kept searches
  ShotBudget budget_;
  std::vector<Shard> shards_;
  std::vector<Chunk> chunks_;
  std::mutex chunks_lock_;
  std::vector<std::uint64_t> failures_;  // per block
  FirstRefusal refusal_;
  Shelf<ChunkShots> chunk_shelf_;
  Shelf<WorkspaceSlot> slot_shelf_;
};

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
  // detections alone, so each block's count, and the first refusal in shot
  // order, is the same whichever thread takes it. Blocks are taken in shot
  // order; once a refusal is found, the blocks after it are left alone.
  // With shards enough to keep every thread busy, a thread takes a whole
  // shard, sampling and decoding it chunk by chunk without waiting for
  // another; with fewer, the threads share out each shard's blocks, and
  // whichever needs a chunk first samples it.
  threads = std::max<std::size_t>(threads, 1);
  Sampling s(circuit, decoder, shots, seed, stop, room);
  const bool whole_shards = s.shards() >= 4 * threads;
  const std::uint64_t units = whole_shards ? s.shards() : s.blocks();
  const auto decode_unit = [&](std::size_t unit) {
    if (!whole_shards) return s.decode_block(unit);
    const std::uint64_t first = unit * s.blocks_per_shard();
    for (std::uint64_t b = first; b < std::min(s.blocks(), first + s.blocks_per_shard()); ++b) s.decode_block(b);
  };
  pool::scoped(std::min<std::size_t>(threads, static_cast<std::size_t>(std::max<std::uint64_t>(units, 1))),
               [&](pool::Pool pool) { pool.each(static_cast<std::size_t>(units), decode_unit); });
  return s.failures();
}

}  // namespace kiv_zuverur::engine::qec
