#include "zuverur_window.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zuverur_frame/zuverur_frame.hpp"
#include "zuverur_frame/surface_memory.hpp"

namespace kiv_zuverur::zuverur_window {
namespace {

using Part = zuverur_frame::Mechanism::Part;

// The memory of a job with the default budget.
constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;

struct RoundMechanism {
  double p = 0.0;
  std::vector<Part> parts;  // the mechanism's detectors are those of its parts
};

// A model whose detector d lies in round rounds[d] (its only coordinate).
zuverur_frame::ErrorModel round_model(std::vector<double> rounds, std::vector<RoundMechanism> mechanisms) {
  zuverur_frame::ErrorModel model;
  model.detectors = static_cast<std::uint32_t>(rounds.size());
  model.observables = 2;
  for (double r : rounds) model.coords.push_back({0.5, r});
  for (const RoundMechanism& w : mechanisms) {
    zuverur_frame::Mechanism m;
    m.probability = w.p;
    m.parts = w.parts;
    for (const Part& part : w.parts) zuverur_frame::xor_into(m.detectors, part.detectors);
    model.mechanisms.push_back(std::move(m));
  }
  return model;
}

// One detector per round, each joined to the next and to the boundary.
zuverur_frame::ErrorModel round_chain_model(std::uint32_t rounds) {
  std::vector<double> at;
  std::vector<RoundMechanism> mechanisms;
  for (std::uint32_t r = 0; r < rounds; ++r) {
    at.push_back(r);
    mechanisms.push_back({0.01, {Part{{r}, 1}}});
    if (r + 1 < rounds) mechanisms.push_back({0.02, {Part{{r, r + 1}, 0}}});
  }
  return round_model(at, mechanisms);
}

std::string window_refusal(const zuverur_frame::ErrorModel& model, std::uint32_t commit, std::uint32_t buffer) {
  auto decoder = StreamDecoder::create(model, commit, buffer, 1000, kJobBytes);
  return decoder ? "accepted" : decoder.error().message;
}

TEST(StreamDecoder, RefusesWhatItCannotWindow) {
  zuverur_frame::ErrorModel uncoordinated = round_chain_model(2);
  uncoordinated.coords.clear();
  zuverur_frame::ErrorModel one_bare = round_chain_model(2);
  one_bare.coords[1].clear();
  const auto at = [](double r) { return round_model({0, 1, 2, 3, r}, {}); };
  const struct {
    zuverur_frame::ErrorModel model;
    std::uint32_t commit, buffer;
    std::string expected;
  } cases[] = {
      {round_chain_model(3), 0, 3, "a window must commit at least one round"},
      {round_model({3, 6}, {{0.1, {Part{{0, 1}, 0}}}}), 1, 2,
       "a mechanism spans 3 rounds; the buffer must be at least that (2 given)"},
      {at(2.5), 1, 0, "detector 4's last coordinate 2.5 is not a round"},
      {at(-1), 1, 0, "detector 4's last coordinate -1 is not a round"},
      {at(4294967296.0), 1, 0, "detector 4's last coordinate 4294967296 is not a round"},
      {at(4294967295.0), 1, 0, "detector 4's last coordinate 4294967295 is not a round"},
      {at(std::numeric_limits<double>::quiet_NaN()), 1, 0, "detector 4's last coordinate NaN is not a round"},
      {uncoordinated, 1, 1, "every detector needs coordinates whose last is its round"},
      {one_bare, 1, 1, "detector 1 has no coordinates"},
      {round_model({0, 0, 2, 2, 2}, {{0.1, {Part{{0}, 0}}}, {0.1, {Part{{2, 3, 4}, 0}}}}), 1, 0,
       "the window at round 2: Hyperedge(3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_refusal(c.model, c.commit, c.buffer), c.expected);
}

TEST(StreamDecoder, CountsItsWindowsAsItCutsThem) {
  struct Case {
    std::uint64_t rounds;
    std::uint32_t commit, buffer;
  };
  for (const Case c : {Case{10, 2, 3}, Case{5, 2, 3}, Case{6, 2, 3}, Case{7, 1, 1}, Case{12, 4, 4}, Case{1, 1, 5}}) {
    auto decoder = StreamDecoder::create(round_chain_model(static_cast<std::uint32_t>(c.rounds)), c.commit, c.buffer,
                                         1000, kJobBytes);
    ASSERT_TRUE(decoder.ok()) << decoder.error().message;
    EXPECT_EQ(window_count(c.rounds, c.commit, c.buffer), decoder->windows.size()) << c.rounds;
  }
  EXPECT_EQ(window_count(0, 2, 3), 0u);
  EXPECT_EQ(window_count(std::uint64_t{1} << 32, 1, 0), std::uint64_t{1} << 32);
}

TEST(StreamDecoder, KeepsItsWindowsWithinTheJobsMemory) {
  // One detector in the last round of the range, committed a round at a
  // time, would cut 2^32 windows: refused before any is built.
  const auto far = round_model({0.0, 4294967294.0}, {{0.1, {Part{{0}, 1}}}, {0.1, {Part{{1}, 1}}}});
  auto refused = StreamDecoder::create(far, 1, 0, 1000, kJobBytes);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().message.starts_with("4294967295 windows of 1 committed rounds hold at least "))
      << refused.error().message;
  EXPECT_TRUE(refused.error().message.ends_with(", more than the 1.0 GiB they may hold")) << refused.error().message;

  // Windows few enough to pass the count, whose graphs, beside the
  // detectors' rounds, pass the budget as the last is built.
  const auto chain = round_chain_model(400);
  auto within = StreamDecoder::create(chain, 1, 1, 1000, kJobBytes);
  ASSERT_TRUE(within.ok()) << within.error().message;
  std::uint64_t held = within->rounds.capacity() * sizeof(std::uint32_t);
  for (const Window& w : within->windows) held += held_bytes(w);
  auto short_of_it = StreamDecoder::create(chain, 1, 1, 1000, held - 1);
  ASSERT_FALSE(short_of_it.ok());
  EXPECT_TRUE(short_of_it.error().message.starts_with("the windows up to round 400 hold at least "))
      << short_of_it.error().message;
  EXPECT_TRUE(StreamDecoder::create(chain, 1, 1, 1000, held).ok());
}

// The last round 4294967294 is a round: the count of rounds reaches the
// top of the 32-bit range.
TEST(StreamDecoder, TheLastRoundOfTheRange) {
  const auto model = round_model({4294967294.0}, {{0.1, {Part{{0}, 1}}}});
  auto decoder = StreamDecoder::create(model, 4294967294U, 0, 1000, kJobBytes);
  ASSERT_TRUE(decoder.ok()) << decoder.error().message;
  EXPECT_EQ(decoder->total_rounds, 4294967295U);
  ASSERT_EQ(decoder->windows.size(), 2U);
  EXPECT_EQ(decoder->windows[1].start, 4294967294U);
  EXPECT_EQ(decoder->windows[1].end, 4294967295U);
  EXPECT_EQ(decoder->windows[1].commit, 1U);
  Stream stream(std::make_shared<const StreamDecoder>(std::move(decoder).value()));
  const std::uint32_t fired[] = {0};
  const auto answer = decode_shot(stream, fired);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, 1U);
}

TEST(StreamDecoder, WindowsAndWhenTheyAreDecoded) {
  using Bounds = std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>;
  const struct {
    std::uint32_t rounds, commit, buffer;
    std::vector<Bounds> windows;
    std::vector<std::uint64_t> decoded_after;
  } cases[] = {
      {10, 2, 3, {{0, 5, 2}, {2, 7, 2}, {4, 9, 2}, {6, 10, 4}}, {5, 7, 9, 10}},
      {5, 2, 3, {{0, 5, 5}}, {5}},
      {4, 2, 3, {{0, 4, 4}}, {4}},
      {0, 2, 3, {}, {}},
  };
  for (const auto& c : cases) {
    auto decoder = StreamDecoder::create(round_chain_model(c.rounds), c.commit, c.buffer, 1000, kJobBytes);
    ASSERT_TRUE(decoder.ok()) << decoder.error().message;
    EXPECT_EQ(decoder->total_rounds, c.rounds);
    std::vector<Bounds> windows;
    for (const Window& w : decoder->windows) windows.emplace_back(w.start, w.end, w.commit);
    EXPECT_EQ(windows, c.windows) << c.rounds << " rounds";
    // Every detector fired: the chain pairs them up or sends them out, and
    // nothing is left flagged at the end.
    std::vector<std::uint32_t> fired;
    for (std::uint32_t d = 0; d < c.rounds; ++d) fired.push_back(d);
    const auto shared = std::make_shared<const StreamDecoder>(std::move(decoder).value());
    Stream stream(shared);
    std::vector<std::uint64_t> decoded_after;
    const auto answer = decode_shot(stream, fired, &decoded_after);
    ASSERT_TRUE(answer.ok()) << answer.error().debug();
    EXPECT_EQ(decoded_after, c.decoded_after) << c.rounds << " rounds";
    EXPECT_EQ(std::count(stream.syndrome().begin(), stream.syndrome().end(), true), 0);
    EXPECT_EQ(*answer, c.rounds % 2);
    // A quiet shot goes through every window with nothing to do.
    Stream quiet(shared);
    const auto nothing = decode_shot(quiet, {});
    ASSERT_TRUE(nothing.ok());
    EXPECT_EQ(*nothing, 0U);
    EXPECT_EQ(quiet.reports().size(), c.windows.size());
    for (const WindowReport& r : quiet.reports()) EXPECT_EQ(r.fired + r.applied, 0U);
  }
}

// Rounds 0, 1, 2 with commit 1 and buffer 1: windows [0, 2) committing round
// 0, then [1, 3). D0's cheapest way out runs over D1: the window applies
// the edge (D0, D1), hands D1 over, and leaves D1's way out to the next.
TEST(StreamDecoder, AnEdgeOutOfTheCommittedRoundsHandsItsFarDetectorOn) {
  const auto model = round_model({0, 1, 2}, {{0.001, {Part{{0}, 0}}},
                                             {0.1, {Part{{0, 1}, 2}}},
                                             {0.1, {Part{{1}, 1}}},
                                             {0.001, {Part{{1, 2}, 0}}},
                                             {0.1, {Part{{2}, 0}}}});
  auto decoder = StreamDecoder::create(model, 1, 1, 1000, kJobBytes);
  ASSERT_TRUE(decoder.ok()) << decoder.error().message;
  Stream stream(std::make_shared<const StreamDecoder>(std::move(decoder).value()));
  stream.flip(0);
  const auto first = stream.window();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, (WindowReport{1, 1, 0, 2, 1}));
  EXPECT_EQ(stream.syndrome(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(stream.observables(), 2U);
  const auto second = stream.window();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, (WindowReport{1, 1, 1, 3, 2}));
  EXPECT_EQ(stream.syndrome(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(stream.observables(), 3U);
  EXPECT_TRUE(stream.finished());
  EXPECT_EQ(stream.reports().size(), 2U);
}

TEST(StreamDecoder, AFailedWindowLeavesTheStreamAsItWas) {
  // D1 has no way out and nothing to pair with.
  const auto model = round_model({0, 0}, {{0.1, {Part{{0}, 1}}}});
  auto decoder = StreamDecoder::create(model, 1, 0, 1000, kJobBytes);
  ASSERT_TRUE(decoder.ok());
  Stream stream(std::make_shared<const StreamDecoder>(std::move(decoder).value()));
  stream.flip(1);
  const auto report = stream.window();
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error(), zuverur_match::MatchError::unmatchable());
  EXPECT_FALSE(stream.finished());
  EXPECT_TRUE(stream.reports().empty());
  EXPECT_EQ(stream.syndrome(), (std::vector<bool>{false, true}));
}

TEST(StreamDecoder, WindowModelsKeepWhatStartsInside) {
  // D0, D1 in round 0; D2 in round 1; D3 in round 2. Window [1, 3).
  const auto model = round_model({0, 0, 1, 2}, {{0.1, {Part{{0, 2}, 1}}},
                                                {0.2, {Part{{2, 3}, 0}, Part{{3}, 2}}},
                                                {0.3, {Part{{3}, 0}, Part{{}, 1}}}});
  std::vector<std::uint32_t> rounds = {0, 0, 1, 2};
  const WindowModel w = window_model(model, rounds, 1, 3);
  EXPECT_EQ(w.detectors, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(w.model.detectors, 2U);
  EXPECT_EQ(w.model.observables, 2U);
  EXPECT_TRUE(w.model.coords.empty());
  ASSERT_EQ(w.model.mechanisms.size(), 2U);  // the first starts in round 0
  EXPECT_EQ(w.model.mechanisms[0].probability, 0.2);
  EXPECT_EQ(w.model.mechanisms[0].detectors, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(w.model.mechanisms[0].parts, (std::vector<Part>{Part{{0, 1}, 0}, Part{{1}, 2}}));
  EXPECT_EQ(w.model.mechanisms[1].parts, (std::vector<Part>{Part{{1}, 0}, Part{{}, 1}}));
  // Cut at round 2, the second mechanism loses D3: the part of D3 alone
  // keeps only its observable, and the third starts past the window.
  const WindowModel cut = window_model(model, rounds, 1, 2);
  ASSERT_EQ(cut.model.mechanisms.size(), 1U);
  EXPECT_EQ(cut.model.mechanisms[0].parts, (std::vector<Part>{Part{{0}, 0}, Part{{}, 2}}));
}

// A rotated surface-code memory at distance 3 over 4 rounds, decoded window
// by window: every single error is still corrected.
TEST(StreamDecoder, SingleErrorsOfASurfaceCodeMemoryBySlidingWindows) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(3, 4, 0.001));
  ASSERT_TRUE(circuit.ok());
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model.ok());
  auto decoder = StreamDecoder::create(*model, 1, 2, 1000, kJobBytes);
  ASSERT_TRUE(decoder.ok()) << decoder.error().message;
  EXPECT_GT(decoder->windows.size(), 1U);
  const auto shared = std::make_shared<const StreamDecoder>(std::move(decoder).value());
  for (const zuverur_frame::Mechanism& m : model->mechanisms) {
    Stream stream(shared);
    const auto answer = decode_shot(stream, m.detectors);
    ASSERT_TRUE(answer.ok()) << answer.error().debug();
    EXPECT_EQ(*answer, m.observables) << testing::PrintToString(m.detectors);
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_window
