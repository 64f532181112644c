#include "engine/qec/sampled.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "zuverur_frame/detections.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_frame/zuverur_frame.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

struct Memory {
  zuverur_frame::Circuit circuit;
  zuverur_frame::ErrorModel model;
};

Memory memory(std::uint32_t distance, std::uint32_t rounds, double p) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(distance, rounds, p));
  if (!circuit) ADD_FAILURE() << circuit.error().display();
  auto model = zuverur_frame::error_model(*circuit);
  if (!model) ADD_FAILURE() << model.error().display();
  return {std::move(circuit).value(), std::move(model).value()};
}

// The shots of shard j, as the frame sampler draws them from the shard's seed.
zuverur_frame::Detections shard_shots(const zuverur_frame::Circuit& circuit, std::uint64_t shots, std::uint64_t seed,
                                      std::uint64_t shard) {
  const std::uint64_t first = shard * kShardShots;
  return zuverur_frame::sample(circuit, std::min(kShardShots, shots - first), shard_seed(seed, shard));
}

// The failures of every shard's shots, drawn from its own seed by the frame
// sampler, decoded one by one on this thread; none when a shot is refused.
std::optional<std::uint64_t> one_by_one(const zuverur_frame::Circuit& circuit, const Dec& dec, std::uint64_t shots,
                                        std::uint64_t seed) {
  std::uint64_t failures = 0;
  WorkspaceSlot slot;
  for (std::uint64_t shard = 0; shard * kShardShots < shots; ++shard) {
    const zuverur_frame::Detections events = shard_shots(circuit, shots, seed, shard);
    for (std::uint64_t s = 0; s < events.shots; ++s) {
      auto predicted = dec.run(events.fired(s), slot);
      if (!predicted) return std::nullopt;
      if ((predicted->observables & 1) != (events.flipped(0, s) ? 1u : 0u)) ++failures;
    }
  }
  return failures;
}

TEST(SampledFailures, ShardSeeds) {
  EXPECT_EQ(shard_seed(11, 0), 11u);
  EXPECT_EQ(shard_seed(11, 1), 11u ^ 0xd1b54a32d192ed03ULL);
  EXPECT_EQ(shard_seed(0, 3), 3 * 0xd1b54a32d192ed03ULL);
}

// The count is that of every shard's shots, drawn from its own seed by the
// frame sampler, decoded one by one; a sampling of one shard decodes the
// frame sampler's shots of the seed itself.
TEST(SampledFailures, EachShardDecodesTheFrameSamplersShotsOfItsSeed) {
  const Memory m = memory(3, 3, 0.03);
  auto dec = decoder_for("matching", m.model);
  ASSERT_TRUE(dec) << dec.error().message;
  for (const std::uint64_t shots : {std::uint64_t{700}, 3 * kShardShots + 100}) {
    const std::optional<std::uint64_t> expected = one_by_one(m.circuit, *dec, shots, 5);
    ASSERT_TRUE(expected);
    const auto counted = sampled_failures_on(m.circuit, *dec, shots, 5, 3);
    ASSERT_TRUE(counted) << counted.error().message;
    EXPECT_EQ(*counted, *expected) << shots << " shots";
    EXPECT_GT(*expected, 0u);
  }
}

// A few shots, fewer than a shard or a few shards, are shared out among the
// threads block by block: the count is the one thread's, and the same as
// the frame sampler's shots of the seed decoded one by one.
TEST(SampledFailures, FewShotsCountAlikeOnAnyNumberOfThreads) {
  const Memory m = memory(3, 3, 0.02);
  for (const char* name : {"matching", "correlated", "window"}) {
    auto dec = decoder_for(name, m.model);
    ASSERT_TRUE(dec) << name << ": " << dec.error().message;
    for (const std::uint64_t shots : {std::uint64_t{100}, std::uint64_t{1000}, 2 * kShardShots + 1}) {
      const std::optional<std::uint64_t> expected = one_by_one(m.circuit, *dec, shots, 3);
      ASSERT_TRUE(expected) << name;
      EXPECT_GT(*expected, 0u) << name << ", " << shots << " shots";
      for (const std::size_t threads : {1u, 2u, 4u}) {
        const auto counted = sampled_failures_on(m.circuit, *dec, shots, 3, threads);
        ASSERT_TRUE(counted) << name << ": " << counted.error().message;
        EXPECT_EQ(*counted, *expected) << name << ", " << shots << " shots on " << threads << " threads";
      }
    }
  }
}

TEST(SampledFailures, DoNotDependOnTheThreadCount) {
  // Shards and chunks of them, the last of each partial.
  const Memory m = memory(3, 3, 0.02);
  const std::uint64_t shots = 4 * kShardShots + 700;
  for (const char* name : {"matching", "correlated", "union_find", "bp_osd"}) {
    auto dec = decoder_for(name, m.model);
    ASSERT_TRUE(dec) << name << ": " << dec.error().message;
    const auto alone = sampled_failures_on(m.circuit, *dec, shots, 11, 1);
    ASSERT_TRUE(alone) << name << ": " << alone.error().message;
    EXPECT_GT(*alone, 0u) << name;
    for (const std::size_t threads : {2u, 4u, 8u}) {
      const auto shared = sampled_failures_on(m.circuit, *dec, shots, 11, threads);
      ASSERT_TRUE(shared) << name;
      EXPECT_EQ(*shared, *alone) << name << " on " << threads << " threads";
    }
  }
}

// Each chunk of shots is priced at its largest shot before any is decoded,
// the shot whose detectors the decoder decodes are the most (in a memory of
// one basis, those that can flip its observable): with room for that shot
// on one thread only, the shots are decoded one at a time and count as they
// do on every core; with a byte less, the first chunk is refused, naming
// its largest shot, all it fires, and the bound.
TEST(SampledFailures, AChunkIsDecodedOnlyWhereItsLargestShotFits) {
  const Memory m = memory(3, 3, 0.05);
  const std::uint64_t shots = 700, seed = 5;
  const zuverur_frame::Detections events = zuverur_frame::sample(m.circuit, shots, seed);
  // The decoder's own tables are held beside the shots too: the window
  // decoder's copy of the model, the correlated tables.
  for (const std::string name : {"matching", "window", "correlated"}) {
    auto dec = decoder_for(name, m.model);
    ASSERT_TRUE(dec) << dec.error().message;
    const auto everywhere = sampled_failures_on(m.circuit, *dec, shots, seed, 8);
    ASSERT_TRUE(everywhere) << everywhere.error().message;

    std::size_t most = 0, first_largest = 0, most_in_first_chunk = 0;
    for (std::uint64_t shot = 0; shot < shots; ++shot) {
      const std::vector<std::uint32_t> fired = events.fired(shot);
      const std::size_t decoded = dec->decoded_count(fired);
      ASSERT_LE(decoded, fired.size());
      most = std::max(most, decoded);
      if (shot < 512 && (shot == 0 || decoded > most_in_first_chunk)) {
        most_in_first_chunk = decoded;
        first_largest = shot;
      }
    }
    const std::uint64_t one_thread =
        circuit_bytes(m.circuit) + dec->held_bytes() + dec->kept_bytes() + dec->shot_bytes(most);
    ASSERT_GT(dec->shot_bytes(most), 0u);
    ASSERT_EQ(dec->shot_bytes(most_in_first_chunk), dec->shot_bytes(most));
    const auto one_at_a_time = sampled_failures_on(m.circuit, *dec, shots, seed, 8, nullptr, ShotRoom{one_thread, 0});
    ASSERT_TRUE(one_at_a_time) << name << ": " << one_at_a_time.error().message;
    EXPECT_EQ(*one_at_a_time, *everywhere) << name;

    const auto none = sampled_failures_on(m.circuit, *dec, shots, seed, 8, nullptr, ShotRoom{one_thread - 1, 0});
    ASSERT_FALSE(none) << name;
    EXPECT_EQ(none.error().message,
              "shot " + std::to_string(first_largest) + " fires " + std::to_string(events.fired(first_largest).size()) +
                  " of the 24 detectors: about " + std::to_string(one_thread) + " bytes to decode, more than the " +
                  std::to_string(one_thread - 1) + " bytes a decoding holds here [J009]")
        << name;
  }
}

// With room for the first chunk's largest shot only, a later chunk with a
// larger one is refused: whatever the thread count, the answer names the
// first such chunk in shot order, even though another thread may find a
// later chunk too large long before the first thread has decoded its way
// there: within one shard (1000 shots, whose blocks the threads share) and
// across shards (2048). 1000 detectors of their own, each fired by its own
// error, which flips the observable too, so that every shot fires about 400
// of them, all decoded, and each is priced at its own size.
TEST(SampledFailures, TheFirstRefusalInShotOrderWhateverTheThreads) {
  std::string text = "R";
  for (int q = 0; q < 1000; ++q) text += " " + std::to_string(q);
  text += "\nX_ERROR(0.4)";
  for (int q = 0; q < 1000; ++q) text += " " + std::to_string(q);
  text += "\nM";
  for (int q = 0; q < 1000; ++q) text += " " + std::to_string(q);
  text += "\n";
  for (int q = 0; q < 1000; ++q) text += "DETECTOR rec[-" + std::to_string(q + 1) + "]\n";
  text += "OBSERVABLE_INCLUDE(0)";
  for (int q = 0; q < 1000; ++q) text += " rec[-" + std::to_string(q + 1) + "]";
  text += "\n";
  auto circuit = zuverur_frame::parse(text);
  ASSERT_TRUE(circuit) << circuit.error().display();
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model) << model.error().display();
  auto dec = decoder_for("matching", *model);
  ASSERT_TRUE(dec) << dec.error().message;

  for (const std::uint64_t shots : {std::uint64_t{1000}, 2 * kShardShots}) {
    // Per chunk in shot order: its largest shot (the first of that size).
    const std::uint64_t seed = 4;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> largest;  // (fired, shot)
    for (std::uint64_t shard = 0; shard * kShardShots < shots; ++shard) {
      const zuverur_frame::Detections events = shard_shots(*circuit, shots, seed, shard);
      for (std::uint64_t start = 0; start < events.shots; start += 512) {
        std::pair<std::uint64_t, std::uint64_t> most{0, 0};
        for (std::uint64_t s = start; s < std::min(events.shots, start + 512); ++s) {
          if (events.fired(s).size() > most.first) most = {events.fired(s).size(), shard * kShardShots + s};
        }
        largest.push_back(most);
      }
    }
    const std::uint64_t room_for = largest[0].first;
    const auto refused = std::find_if(largest.begin(), largest.end(), [&](const auto& chunk) {
      return dec->shot_bytes(chunk.first) > dec->shot_bytes(room_for);
    });
    ASSERT_NE(refused, largest.end()) << shots << " shots";
    const std::uint64_t held = circuit_bytes(*circuit) + dec->kept_bytes();
    const ShotRoom room{held + dec->shot_bytes(room_for), 0};
    const std::string expected = "shot " + std::to_string(refused->second) + " fires " +
                                 std::to_string(refused->first) + " of the 1000 detectors: about " +
                                 std::to_string(held + dec->shot_bytes(refused->first)) +
                                 " bytes to decode, more than the " + std::to_string(room.bound) +
                                 " bytes a decoding holds here [J009]";
    for (const std::size_t threads : {1u, 2u, 4u}) {
      const auto counted = sampled_failures_on(*circuit, *dec, shots, seed, threads, nullptr, room);
      ASSERT_FALSE(counted) << shots << " shots on " << threads << " threads";
      EXPECT_EQ(counted.error().message, expected) << shots << " shots on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
