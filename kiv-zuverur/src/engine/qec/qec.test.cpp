#include "engine/qec/qec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "engine/qec/code.hpp"
#include "engine/qec/request.hpp"
#include "engine/qec/sampled.hpp"
#include "engine/qec/threshold.hpp"
#include "json.hpp"
#include "pool.hpp"
#include "zuverur_frame/detections.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/line_texts.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_ldpc/bp_osd.hpp"
#include "zuverur_match/matching_graph.hpp"
#include "zuverur_match/zuverur_window.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

const char* const kDecoderNames[] = {"matching", "correlated", "union_find", "bp_osd", "window"};

// The model of a detector-error-model text.
zuverur_frame::ErrorModel dem(std::string_view text) {
  const auto numbered = zuverur_qec_text::lines(text);
  std::size_t position = 0;
  auto items = zuverur_qec_text::dem_block(numbered, position, false, 0, 0);
  if (!items) ADD_FAILURE() << items.error().display();
  zuverur_qec_text::DemWalk walk;
  auto done = walk.items(items.value_or({}), 0);
  if (!done) ADD_FAILURE() << done.error().display();
  return walk.finish();
}

// Detector r in round r for each of `rounds` rounds, each with a way out,
// neighbours joined, and the lines given after them.
std::string rounds_text(int rounds, std::string_view more = "") {
  std::string text;
  for (int r = 0; r < rounds; ++r) {
    const std::string d = "D" + std::to_string(r);
    text += "detector(0, " + std::to_string(r) + ") " + d + "\nerror(0.01) " + d + " L0\n";
    if (r > 0) text += "error(0.01) D" + std::to_string(r - 1) + " " + d + "\n";
  }
  return text + std::string(more);
}

// One shot through a fresh decoder of that name; the decoder must build.
Result<Prediction> one_shot(std::string_view name, const zuverur_frame::ErrorModel& model,
                            std::span<const std::uint32_t> fired) {
  auto dec = decoder_for(name, model);
  if (!dec) return Error{"not built: " + dec.error().message};
  WorkspaceSlot slot;
  return dec->run(fired, slot);
}

std::string refusal_of(std::string_view name, const zuverur_frame::ErrorModel& model, const Json& args = Json::object()) {
  auto dec = decoder_for(name, model, read_window(json::member_or_null(args, "window")));
  return dec ? std::string("built") : dec.error().message;
}

TEST(QecDecoders, NamesAndGraphlikeModels) {
  const auto graphlike = dem(rounds_text(3));
  for (const char* name : kDecoderNames) EXPECT_EQ(refusal_of(name, graphlike), "built") << name;

  // One part touching three detectors.
  const auto hyper = dem(rounds_text(3, "error(0.1) D0 D1 D2 ^ L1\n"));
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"matching", "matching: the model is not graphlike (Hyperedge(3)): a mechanism touches more than two detectors "
                   "in a part; use bp_osd, or a decomposed model [J009]"},
      {"correlated", "correlated: the model is not graphlike (Hyperedge(3)): a mechanism touches more than two "
                     "detectors in a part; use bp_osd, or a decomposed model [J009]"},
      {"union_find", "union_find: the model is not graphlike (Hyperedge(3)): a mechanism touches more than two "
                     "detectors in a part; use bp_osd, or a decomposed model [J009]"},
      {"bp_osd", "built"},
      {"window", "window: the window at round 0: Hyperedge(3) [J009]"},
      {"Matching", "decoder Matching: at circuit level the decoders are matching, correlated, union_find, bp_osd and "
                   "window [J009]"},
      {"", "decoder : at circuit level the decoders are matching, correlated, union_find, bp_osd and window [J009]"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.name, hyper), c.expected) << c.name;
}

TEST(QecDecoders, WindowOptions) {
  const auto model = dem(rounds_text(10));
  const struct {
    const char* args;
    std::uint32_t commit, buffer;
    std::uint64_t budget_ns;
  } cases[] = {
      {R"({})", 2, 3, 1000},
      {R"({"window": 5})", 2, 3, 1000},
      {R"({"window": null})", 2, 3, 1000},
      {R"({"window": {"commit": 4, "buffer": 6, "budget_ns": 7}})", 4, 6, 7},
      // Not whole numbers: the defaults stay.
      {R"({"window": {"commit": 2.0, "buffer": -1, "budget_ns": "7"}})", 2, 3, 1000},
      {R"({"window": {"commit": 4.5, "buffer": true}})", 2, 3, 1000},
      // Past the 32-bit range a member is held at its largest value, never
      // wrapped to a small one.
      {R"({"window": {"commit": 4294967297, "buffer": 18446744073709551615, "budget_ns": 18446744073709551615}})",
       4294967295U, 4294967295U, 18446744073709551615ULL},
      {R"({"window": {"commit": 4294967296}})", 4294967295U, 3, 1000},
  };
  for (const auto& c : cases) {
    auto dec = decoder_for("window", model, read_window(json::member_or_null(Json::parse(c.args), "window")));
    ASSERT_TRUE(dec.ok()) << c.args << ": " << dec.error().message;
    const auto& stream = *std::get<std::shared_ptr<const zuverur_window::StreamDecoder>>(dec->decoder);
    EXPECT_EQ(stream.commit, c.commit) << c.args;
    EXPECT_EQ(stream.buffer, c.buffer) << c.args;
    EXPECT_EQ(stream.budget_ns, c.budget_ns) << c.args;
  }
}

TEST(QecDecoders, WindowRefusals) {
  zuverur_frame::ErrorModel fewer = dem(rounds_text(3));
  fewer.coords.pop_back();
  zuverur_frame::ErrorModel bare = dem(rounds_text(3));
  bare.coords[0].clear();
  const struct {
    zuverur_frame::ErrorModel model;
    const char* args;
    const char* expected;
  } cases[] = {
      {dem(rounds_text(3)), R"({"window": {"commit": 0}})", "window: a window must commit at least one round [J009]"},
      {dem("detector(1, 2.5) D0\nerror(0.1) D0"), "{}", "window: detector 0's last coordinate 2.5 is not a round [J009]"},
      {dem("detector(-1) D0"), "{}", "window: detector 0's last coordinate -1 is not a round [J009]"},
      {dem("detector(4294967295) D0"), "{}", "window: detector 0's last coordinate 4294967295 is not a round [J009]"},
      {dem("detector(3) D0\ndetector(7) D1\nerror(0.1) D0 D1"), "{}",
       "window: a mechanism spans 4 rounds; the buffer must be at least that (3 given) [J009]"},
      {dem("error(0.1) D0"), "{}", "window: every detector needs coordinates whose last is its round [J009]"},
      {fewer, "{}", "window: every detector needs coordinates whose last is its round [J009]"},
      {bare, "{}", "window: detector 0 has no coordinates [J009]"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of("window", c.model, Json::parse(c.args)), c.expected) << c.expected;
  // The last round a detector may have; one window over all of it builds,
  // billions of one-round windows would not fit.
  const auto last = dem("detector(4294967294) D0");
  EXPECT_EQ(refusal_of("window", last, Json::parse(R"({"window": {"commit": 4294967294}})")), "built");
  const std::string far = refusal_of("window", last, Json::parse(R"({"window": {"commit": 1, "buffer": 0}})"));
  EXPECT_TRUE(far.starts_with("window: 4294967295 windows of 1 committed rounds hold at least ")) << far;
  EXPECT_TRUE(far.ends_with(" they may hold [J009]")) << far;
}

// The decoders that hold more than a matching graph are priced before they
// are built at no less than they then hold: one byte less beside the model
// refuses them, naming the decoder, and twice it builds them.
TEST(QecDecoders, EachIsRefusedBelowWhatItHoldsBesideTheModel) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(5, 5, 0.01));
  ASSERT_TRUE(circuit.ok());
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model.ok());
  const std::uint64_t beside = zuverur_frame::model_bytes(*model);
  for (const std::string name : {"correlated", "bp_osd", "window"}) {
    auto built = decoder_for(name, *model);
    ASSERT_TRUE(built.ok()) << name << ": " << built.error().message;
    const std::uint64_t held = built->held_bytes();
    ASSERT_GT(held, 0U) << name;
    auto under = decoder_for(name, *model, {}, beside + held - 1);
    ASSERT_FALSE(under.ok()) << name;
    EXPECT_TRUE(under.error().message.starts_with(name + ": ")) << under.error().message;
    EXPECT_TRUE(under.error().message.ends_with(" [J009]")) << under.error().message;
    EXPECT_TRUE(decoder_for(name, *model, {}, 2 * (beside + held)).ok()) << name;
  }
  // The window decoder's copy of the model is priced before it is made.
  auto no_copy = decoder_for("window", *model, {}, 2 * beside - 1);
  ASSERT_FALSE(no_copy.ok());
  EXPECT_TRUE(no_copy.error().message.starts_with("window: its tables for ")) << no_copy.error().message;
}

// Nothing fired: no decoder predicts a flip, and each says how it got there.
TEST(QecDecoders, NothingFired) {
  const auto model = dem(rounds_text(10));
  const Json windows = Json::parse(R"([
    {"first": 0, "end": 5, "committed": 2, "fired": 0, "applied": 0},
    {"first": 2, "end": 7, "committed": 2, "fired": 0, "applied": 0},
    {"first": 4, "end": 9, "committed": 2, "fired": 0, "applied": 0},
    {"first": 6, "end": 10, "committed": 4, "fired": 0, "applied": 0}])");
  const struct {
    const char* name;
    Json detail;
  } cases[] = {
      {"matching", Json::object()},
      {"correlated", Json::parse(R"({"first_pass": [], "reweighted": 0, "second_taken": false, "costs": [null, null]})")},
      {"union_find", Json::object()},
      {"bp_osd", Json::parse(R"({"converged": true, "iterations": 1})")},
      {"window", Json{{"windows", windows}}},
  };
  for (const auto& c : cases) {
    auto dec = decoder_for(c.name, model);
    ASSERT_TRUE(dec.ok()) << c.name;
    WorkspaceSlot slot;
    auto got = dec->run({}, slot);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message;
    EXPECT_EQ(got->observables, 0U) << c.name;
    EXPECT_EQ(got->detail.dump(), c.detail.dump()) << c.name;
  }
}

TEST(QecDecoders, OneFaultEachDecoder) {
  // A fault in round 4 between D4 and D5 flips L1, the ways out flip L0.
  const auto model = dem(rounds_text(10, "error(0.02) D4 D5 L1\n"));
  const std::uint32_t fired[] = {4, 5};
  for (const char* name : kDecoderNames) {
    auto dec = decoder_for(name, model);
    ASSERT_TRUE(dec.ok()) << name;
    WorkspaceSlot slot;
    for (int again = 0; again < 2; ++again) {
      auto got = dec->run(fired, slot);
      ASSERT_TRUE(got.ok()) << name << ": " << got.error().message;
      EXPECT_EQ(got->observables, 2U) << name;
    }
    // Only the union-find decoder keeps a workspace between shots.
    EXPECT_EQ(slot.has_value(), std::string_view(name) == "union_find") << name;
  }
}

TEST(QecDecoders, MatchingOffersPairsOnlyWhenStrictlyCheaper) {
  // D0 and D1 each leave by one edge (L0 and L1); their pair path runs over
  // D2. At equal cost both go to the boundary.
  const struct {
    const char* second_half;
    std::uint64_t observables;
  } cases[] = {
      {"0.1", 3},  // pair 2w, ways out w + w
      {"0.2", 0},  // a cheaper second half: the pair
  };
  for (const auto& c : cases) {
    const auto model = dem(std::string("error(0.1) D0 L0\nerror(0.1) D1 L1\nerror(0.1) D0 D2\nerror(") + c.second_half +
                           ") D2 D1\n");
    const std::uint32_t fired[] = {0, 1};
    auto got = one_shot("matching", model, fired);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got->observables, c.observables) << c.second_half;
  }
}

TEST(QecDecoders, UnmatchableShots) {
  // D0 and D1 are joined to each other and nothing else.
  const auto model = dem("detector(0) D0\ndetector(0) D1\nerror(0.1) D0 D1 L0\n");
  const std::uint32_t fired[] = {0};
  for (const char* name : {"matching", "correlated", "union_find", "window"}) {
    auto got = one_shot(name, model, fired);
    ASSERT_FALSE(got.ok()) << name;
    EXPECT_EQ(got.error().message, "the detectors cannot be matched (Unmatchable) [J009]") << name;
  }
  // Belief propagation never fails a shot.
  auto got = one_shot("bp_osd", model, fired);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->detail.dump(), R"({"converged":false,"iterations":200})");
}

// The second pass: given the pair (0, 1), the decomposed mechanism's way
// out of D2 becomes likely; the model explains that answer more cheaply.
TEST(QecDecoders, CorrelatedDetail) {
  const auto model = dem("error(0.02) D0 D1 ^ D2 L0\nerror(0.01) D0 D1\nerror(0.2) D2 D3\nerror(0.2) D3\n");
  const std::uint32_t fired[] = {0, 1, 2};
  auto got = one_shot("correlated", model, fired);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->observables, 1U);
  // The model lists the pair's own mechanism first; the edge's chance merges
  // in that order.
  const double pair = (0.02 + 0.01) - (0.01 + 0.01) * 0.02;
  const std::int64_t first = zuverur_match::weight_of(pair) + 2 * zuverur_match::weight_of(0.2);
  const std::int64_t second = zuverur_match::weight_of(0.02);
  const Json expected = {{"first_pass", Json::array()}, {"reweighted", 1}, {"second_taken", true},
                         {"costs", {first, second}}};
  EXPECT_EQ(got->detail.dump(), expected.dump());
}

TEST(QecDecoders, BpOsdTakesHyperedges) {
  const auto model = dem("error(0.1) D0 D1 D2 L0\nerror(0.01) D0\nerror(0.01) D1\nerror(0.01) D2\n");
  const std::uint32_t fired[] = {0, 1, 2};
  auto got = one_shot("bp_osd", model, fired);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->observables, 1U);
  EXPECT_EQ(got->detail.dump(), R"({"converged":true,"iterations":1})");
}

TEST(QecDecoders, ObservableLists) {
  EXPECT_EQ(obs_list(0), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(obs_list(0b1011), (std::vector<std::uint32_t>{0, 1, 3}));
  EXPECT_EQ(obs_list(std::uint64_t{1} << 63), (std::vector<std::uint32_t>{63}));
}

// The answer to a decode request text; a refusal fails the test.
Json decoded(const char* request) {
  const Result<Json> answer = decode(Json::parse(request));
  if (!answer) ADD_FAILURE() << request << ": " << answer.error().message;
  return answer ? *answer : Json();
}

std::vector<std::string> keys_in(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

TEST(QecDecodeRequest, RefusalsInTheOrderTheyArise) {
  const std::string no_input =
      R"(give "code" (with "syndrome" or "error"), or "memory", "circuit" or "model" (with "detectors" or "shots"))"
      " [J009]";
  const std::string memory = "memory: a distance from 2 to 11, rounds from 1 to 50, and p from 0 to 0.5 [J009]";
  const std::string shots = R"("shots" is from 1 to 2000000 [J009])";
  const std::string needs_circuit =
      R"(sampling needs a circuit ("memory" or "circuit"); a model alone says how faults happen, not which did)"
      " [J009]";
  const struct {
    const char* request;
    std::string message;
  } cases[] = {
      {"[1]", no_input},
      {"{}", no_input},
      {R"({"circuit": 5})", no_input},
      {R"({"memory": null, "circuit": null})", no_input},
      {R"({"memory": {"distance": 12}})", memory},
      {R"({"memory": {"distance": 4294967299}})", memory},
      {R"({"memory": {"distance": 1}})", memory},
      {R"({"memory": {"rounds": 51}})", memory},
      {R"({"memory": {"p": 0.6}})", memory},
      {R"({"memory": true})", R"(give "detectors" (the fired ones) or "shots" (to sample and decode) [J009])"},
      {R"({"memory": true, "shots": 0})", shots},
      {R"({"memory": true, "shots": 2000001})", shots},
      {R"({"memory": true, "shots": "10"})", shots},
      {R"({"memory": true, "shots": 1.5})", shots},
      {R"({"model": "error(0.1) D0 L0", "shots": 0})", shots},
      {R"({"model": "error(0.1) D0 L0", "shots": 2000000})", needs_circuit},
      {R"({"memory": true, "detectors": [0, 1000]})", R"("detectors": 1000 is not below 24 [J009])"},
      {R"({"memory": true, "detectors": 3})", R"("detectors" is a list of indices [J009])"},
      {R"({"memory": true, "decoder": "nearest", "detectors": []})",
       "decoder nearest: at circuit level the decoders are matching, correlated, union_find, bp_osd and window "
       "[J009]"},
  };
  for (const auto& c : cases) {
    const Result<Json> answer = decode(Json::parse(c.request));
    ASSERT_FALSE(answer.ok()) << c.request;
    EXPECT_EQ(answer.error().message, c.message) << c.request;
  }
  // Unreadable texts are named with their own reader's message.
  const Result<Json> circuit = decode(Json::parse(R"({"circuit": "NOPE 0", "shots": 1})"));
  ASSERT_FALSE(circuit.ok());
  EXPECT_TRUE(circuit.error().message.starts_with("circuit: line 1: ")) << circuit.error().message;
  EXPECT_TRUE(circuit.error().message.ends_with(" [J009]")) << circuit.error().message;
  const Result<Json> model = decode(Json::parse(R"({"model": "error(0.1) D0\nerror(2) D1", "detectors": []})"));
  ASSERT_FALSE(model.ok());
  EXPECT_TRUE(model.error().message.starts_with("model: line 2: ")) << model.error().message;
}

// A decode reads one input: another given beside it is said as passed over,
// never taken silently for the one decoded.
TEST(QecDecodeRequest, AnInputBesideTheOneReadIsNoted) {
  const struct {
    const char* request;
    std::vector<std::string> notes;
  } cases[] = {
      {R"({"memory": {"rounds": 1}, "circuit": "DETECTOR", "model": 3, "detectors": []})",
       {"circuit: the decode reads its memory; passed over", "model: the decode reads its memory; passed over"}},
      {R"({"circuit": 5, "model": "error(0.1) D0 L0", "detectors": []})",
       {"circuit 5 is not a string: the model used"}},
      {R"({"model": "error(0.1) D0 L0", "detectors": []})", {}},
  };
  for (const auto& c : cases) {
    const Result<Json> answer = decode(Json::parse(c.request));
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer->value("notes", Json::array()), Json(c.notes)) << c.request;
  }
}

TEST(QecDecodeRequest, MemoryDefaults) {
  const Json given = decoded(R"({"memory": true, "detectors": []})");
  EXPECT_EQ(decoded(R"({"memory": {}, "detectors": []})"), given);
  EXPECT_EQ(decoded(R"({"memory": {"distance": 3, "rounds": 3, "p": 0.001}, "detectors": []})"), given);
  EXPECT_NE(decoded(R"({"memory": {"distance": 3, "rounds": 4, "p": 0.001}, "detectors": []})"), given);
  EXPECT_NE(decoded(R"({"memory": {"distance": 3, "rounds": 3, "p": 0}, "detectors": []})"), given);
  // Rounds follow the distance.
  EXPECT_EQ(decoded(R"({"memory": {"distance": 2}, "detectors": []})"),
            decoded(R"({"memory": {"distance": 2, "rounds": 2}, "detectors": []})"));
  EXPECT_NE(decoded(R"({"memory": {"distance": 2}, "detectors": []})"),
            decoded(R"({"memory": {"distance": 2, "rounds": 3}, "detectors": []})"));
}

// Every number runs as written (a whole number in any spelling is that
// number), or what ran instead is said in "notes".
TEST(QecDecodeRequest, NumbersRunAsWrittenOrAreSaid) {
  const struct {
    const char* request;
    const char* same_as;  // the request it runs as; its answer has no notes
    std::vector<std::string> notes;
  } cases[] = {
      {R"({"memory": {"distance": 5.0, "rounds": 2e0}, "detectors": [1.0, 3e0]})",
       R"({"memory": {"distance": 5, "rounds": 2}, "detectors": [1, 3]})",
       {}},
      {R"({"memory": {"distance": 5.5}, "detectors": []})",
       R"({"memory": {"distance": 3}, "detectors": []})",
       {"memory.distance 5.5 is not a whole number: 3 used"}},
      {R"({"memory": {"distance": 5, "rounds": "2"}, "detectors": []})",
       R"({"memory": {"distance": 5, "rounds": 5}, "detectors": []})",
       {R"(memory.rounds "2" is not a number: the distance used)"}},
      {R"({"memory": {"p": "0.1"}, "detectors": []})",
       R"({"memory": {"p": 0.001}, "detectors": []})",
       {R"(memory.p "0.1" is not a number: 0.001 used)"}},
      {R"({"memory": 7, "detectors": []})",
       R"({"memory": {}, "detectors": []})",
       {"memory 7 is not an object: distance 3, 3 rounds and p 0.001 used"}},
      {R"({"memory": true, "decoder": 5, "detectors": []})",
       R"({"memory": true, "detectors": []})",
       {"decoder 5 is not a string: matching used"}},
      {R"({"memory": {"p": 0.02}, "shots": 2e1, "seed": 3.0})",
       R"({"memory": {"p": 0.02}, "shots": 20, "seed": 3})",
       {}},
      {R"({"memory": {"p": 0.02}, "shots": 20, "seed": -1})",
       R"({"memory": {"p": 0.02}, "shots": 20, "seed": 1})",
       {"seed -1 is below 0: 1 used"}},
      {R"({"memory": {"p": 0.02}, "shots": 20, "seed": 1.5})",
       R"({"memory": {"p": 0.02}, "shots": 20})",
       {"seed 1.5 is not a whole number: 1 used"}},
      {R"({"memory": {"rounds": 10}, "decoder": "window", "window": {"commit": 4.0}, "detectors": []})",
       R"({"memory": {"rounds": 10}, "decoder": "window", "window": {"commit": 4}, "detectors": []})",
       {}},
      {R"({"memory": {"rounds": 10}, "decoder": "window", "window": {"commit": 4294967297}, "detectors": []})",
       R"({"memory": {"rounds": 10}, "decoder": "window", "window": {"commit": 4294967295}, "detectors": []})",
       {"window.commit 4294967297 is past 4294967295: 4294967295 used"}},
  };
  for (const auto& c : cases) {
    Json answer = decoded(c.request);
    EXPECT_EQ(answer.value("notes", Json::array()), Json(c.notes)) << c.request;
    answer.erase("notes");
    EXPECT_EQ(answer, decoded(c.same_as)) << c.request;
  }
  // A window option past 32 bits is one window over every round, never the
  // low bits' one-round windows.
  const Json wide =
      decoded(R"({"memory": {"rounds": 10}, "decoder": "window", "window": {"commit": 4294967297}, "detectors": []})");
  EXPECT_EQ(wide["detail"]["windows"].size(), 1u) << wide.dump();
}

TEST(QecDecodeRequest, OneShotOfGivenDetectors) {
  const Json answer = decoded(R"({"memory": true, "detectors": [3, 1, 3]})");
  EXPECT_EQ(keys_in(answer), (std::vector<std::string>{"decoder", "detectors", "observables", "mechanisms", "fired",
                                                       "predicted", "detail"}));
  EXPECT_EQ(answer["decoder"], "matching");
  EXPECT_EQ(answer["detectors"], 24);
  EXPECT_EQ(answer["observables"], 1);
  EXPECT_EQ(answer["fired"], Json::parse("[1, 3]"));
  EXPECT_TRUE(answer["predicted"].is_array());
  EXPECT_EQ(answer["detail"], Json::object());

  // A model decodes given detectors; the chain's ends point at L0.
  const Json chain = decoded(R"({"model": "error(0.1) D0 L0\nerror(0.1) D0 D1\nerror(0.2) D1",
                                 "decoder": "union_find", "detectors": [0]})");
  EXPECT_EQ(chain["decoder"], "union_find");
  EXPECT_EQ(chain["mechanisms"], 3);
  EXPECT_EQ(chain["predicted"], Json::parse("[0]"));
  EXPECT_EQ(decoded(R"({"model": "error(0.1) D0 L0", "detectors": []})")["predicted"], Json::array());
}

TEST(QecDecodeRequest, SampledShots) {
  const Json answer = decoded(R"({"memory": {"p": 0.01}, "detectors": null, "shots": 10})");
  EXPECT_EQ(keys_in(answer), (std::vector<std::string>{"decoder", "detectors", "observables", "mechanisms", "shots",
                                                       "seed", "failures", "rate", "stderr"}));
  EXPECT_EQ(answer["shots"], 10);
  EXPECT_EQ(answer["seed"], 1);
  const double rate = answer["rate"].get<double>();
  EXPECT_EQ(rate, answer["failures"].get<double>() / 10.0);
  EXPECT_EQ(answer["stderr"].get<double>(), std::sqrt((1.0 - rate) * rate / 10.0));
  EXPECT_EQ(decoded(R"({"memory": {"p": 0.01}, "shots": 10, "seed": 1})"), answer);

  // Enough noise makes failures, and the seed picks the shots.
  const Json noisy = decoded(R"({"memory": {"p": 0.03}, "shots": 400, "seed": 5})");
  EXPECT_GT(noisy["failures"].get<std::uint64_t>(), 0u) << noisy.dump();
  EXPECT_EQ(decoded(R"({"memory": {"p": 0.03}, "shots": 400, "seed": 6})")["seed"], 6);
}

// Shots of hundreds to thousands of fired detectors, as threshold studies
// ask for at and above the threshold: each request answers with its
// failures, or is refused before any shot is decoded, naming the bound. A
// shot is priced at the detectors it decodes: in a memory of one basis, the
// half of them that can flip its observable (the refusals name all it
// fires).
TEST(QecDecodeRequest, DenseShotsAnswerOrAreRefusedNamingTheBound) {
  const std::uint64_t gib = kWindowMemoryBytes, quarter = gib / 4, eighth = gib / 8;
  const std::string held = "more than the 268435456 bytes a decoding holds here [J009]";
  const struct {
    bool sweep;
    const char* request;
    std::uint64_t memory_bytes;
    std::vector<std::uint64_t> failures;  // per point, when answered
    std::string refusal;
  } cases[] = {
      {true, R"({"distances": [11], "p": [0.02], "shots": 10})", kWindowMemoryBytes, {3}, ""},
      {false, R"({"memory": {"distance": 11, "rounds": 11, "p": 0.02}, "shots": 13})", kWindowMemoryBytes, {8}, ""},
      {false, R"({"memory": {"distance": 11, "rounds": 11, "p": 0.05}, "shots": 1})", kWindowMemoryBytes, {1}, ""},
      {false, R"({"memory": {"distance": 9, "rounds": 9, "p": 0.1}, "shots": 2})", kWindowMemoryBytes, {0}, ""},
      {false, R"({"memory": {"distance": 7, "rounds": 20, "p": 0.2}, "shots": 1})", kWindowMemoryBytes, {1}, ""},
      {false, R"({"memory": {"distance": 5, "rounds": 30, "p": 0.5}, "shots": 1})", kWindowMemoryBytes, {0}, ""},
      {false,
       R"({"memory": {"distance": 5, "rounds": 50, "p": 0.5}, "decoder": "correlated", "shots": 1})",
       kWindowMemoryBytes,
       {1},
       ""},
      // Far above the threshold a shot's cheapest covers often tie; this one's
      // chosen cover fails at distance 11.
      {true, R"({"distances": [9, 11], "p": [0.3], "shots": 1})", kWindowMemoryBytes, {1, 1}, ""},
      {false, R"({"memory": {"distance": 11, "rounds": 50, "p": 0.5}, "shots": 1})", gib, {1}, ""},
      {false,
       R"({"memory": {"distance": 11, "rounds": 50, "p": 0.5}, "shots": 1000})",
       quarter,
       {},
       "a shot fires about 3220 of the 6000 detectors: about 299295982 bytes to decode, " + held},
      {true,
       R"({"distances": [11], "p": [0.5], "rounds": 50, "shots": 10})",
       quarter,
       {},
       "distance 11 at p 0.5: a shot fires about 3220 of the 6000 detectors: about 299302318 bytes to decode, " + held},
      {false,
       R"({"memory": {"distance": 11, "rounds": 50, "p": 0.05}, "shots": 100})",
       eighth,
       {},
       "a shot fires about 2690 of the 6000 detectors: about 191089620 bytes to decode, more than the 134217728 "
       "bytes a decoding holds here [J009]"},
  };
  for (const auto& c : cases) {
    const Json request = Json::parse(c.request);
    const Result<Json> answer = c.sweep ? threshold(request, nullptr, c.memory_bytes) : decode(request, c.memory_bytes);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(answer.ok()) << c.request;
      EXPECT_EQ(answer.error().message, c.refusal) << c.request;
      continue;
    }
    ASSERT_TRUE(answer.ok()) << c.request << ": " << answer.error().message;
    std::vector<std::uint64_t> failures;
    if (c.sweep) {
      for (const Json& point : (*answer)["points"]) failures.push_back(point["failures"].get<std::uint64_t>());
    } else {
      failures.push_back((*answer)["failures"].get<std::uint64_t>());
    }
    EXPECT_EQ(failures, c.failures) << c.request;
  }
}

// The window decoder's shots share its windows across threads, each shot on
// a stream of its own: every shot gets the answer and window reports it gets
// alone, and the sampled count does not move with the thread count.
TEST(QecDecoders, WindowShotsDoNotDependOnTheThreadCount) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(3, 12, 0.02));
  ASSERT_TRUE(circuit) << circuit.error().display();
  auto model = zuverur_frame::error_model(*circuit);
  ASSERT_TRUE(model) << model.error().display();
  auto dec = decoder_for("window", *model);
  ASSERT_TRUE(dec) << dec.error().message;
  ASSERT_GT(std::get<std::shared_ptr<const zuverur_window::StreamDecoder>>(dec->decoder)->windows.size(), 3u);

  const zuverur_frame::Detections shots = zuverur_frame::sample(*circuit, 700, 3);
  std::vector<Prediction> alone;
  WorkspaceSlot slot;
  for (std::uint64_t shot = 0; shot < shots.shots; ++shot) {
    auto predicted = dec->run(shots.fired(shot), slot);
    ASSERT_TRUE(predicted) << "shot " << shot << ": " << predicted.error().message;
    alone.push_back(std::move(predicted).value());
  }
  const std::size_t n = alone.size();
  std::vector<Prediction> shared(n);
  pool::scoped(8, [&](pool::Pool pool) {
    pool.split(n, 8, [&](std::size_t start, std::size_t end) {
      WorkspaceSlot own;
      for (std::size_t shot = start; shot < end; ++shot) {
        auto predicted = dec->run(shots.fired(shot), own);
        if (predicted) shared[shot] = std::move(predicted).value();
      }
    });
  });
  std::size_t flipping = 0;
  for (std::size_t shot = 0; shot < n; ++shot) {
    EXPECT_EQ(shared[shot].observables, alone[shot].observables) << "shot " << shot;
    EXPECT_EQ(shared[shot].detail, alone[shot].detail) << "shot " << shot;
    if (alone[shot].observables != 0) ++flipping;
  }
  EXPECT_GT(flipping, 0u);

  // Two chunks and a part of a third, so shares end inside and across chunks.
  const auto counted = sampled_failures_on(*circuit, *dec, 1300, 11, 1);
  ASSERT_TRUE(counted) << counted.error().message;
  EXPECT_GT(*counted, 0u);
  for (const std::size_t threads : {2u, 3u, 8u}) {
    const auto on_threads = sampled_failures_on(*circuit, *dec, 1300, 11, threads);
    ASSERT_TRUE(on_threads) << on_threads.error().message;
    EXPECT_EQ(*on_threads, *counted) << "on " << threads << " threads";
  }
  const auto on_every_core = sampled_failures(*circuit, *dec, 1300, 11);
  ASSERT_TRUE(on_every_core) << on_every_core.error().message;
  EXPECT_EQ(*on_every_core, *counted);
}

TEST(QecDecodeRequest, InputsTakeTheirTurn) {
  // A code wins over a memory experiment.
  const Json on_code = decoded(R"({"code": "surface:3", "memory": true, "error": [4]})");
  EXPECT_EQ(on_code["code"], "surface:3");
  // A null memory falls through to the circuit.
  const Json circuit = decoded(R"({"memory": null, "circuit": "R 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]",
                                   "detectors": [0]})");
  EXPECT_EQ(circuit["detectors"], 1);
  EXPECT_EQ(circuit["observables"], 0);
  EXPECT_EQ(circuit["predicted"], Json::array());
}

// What a decoding reads is priced before its tables are built: the text
// and its lines before they are read, its items as they are read, a block
// that unrolls past what they leave after its first pass, a model's
// detectors by their count against the memory a decoding holds, and a
// circuit's qubits by those it uses, not the highest index it names.
TEST(QecDecodeRequest, TablesArePricedBeforeTheyAreBuilt) {
  const struct {
    const char* request;
    std::uint64_t memory_bytes;
    std::string message;
  } refused[] = {
      // Operations are held at 108 bytes each (36, thrice for the moment
      // their lists grow), blocks priced whole before they unroll.
      {R"({"circuit": "REPEAT 100000000 {\nX_ERROR(0.1) 0\n}", "shots": 10})", kWindowMemoryBytes,
       "circuit: line 1: the circuit unrolls to more than 9942049 operations and passes through its blocks, which "
       "take more than the 1073741341 bytes it may hold [J009]"},
      {R"({"circuit": "M 0 1 2 3 4 5\nDETECTOR rec[-1]", "shots": 10})", 1140,
       "circuit: line 2: the circuit unrolls to more than 5 operations and passes through its blocks, which take "
       "more than the 582 bytes it may hold [J009]"},
      {R"({"circuit": "M 0 1\nDETECTOR rec[-1]", "shots": 10})", 570,
       "circuit: line 2: the text's items read so far take more than the 484 bytes they may hold [J009]"},
      {R"({"circuit": "M 0 1\nDETECTOR rec[-1]", "shots": 10})", 60,
       "circuit: its text of 22 bytes and its lines take about 86 bytes to decode, more than the 60 bytes a "
       "decoding holds here [J009]"},
      {R"({"model": "error(0.1) D0 L0", "detectors": []})", 40,
       "model: its text of 16 bytes and its lines take about 48 bytes to decode, more than the 40 bytes a decoding "
       "holds here [J009]"},
      {R"({"model": "repeat 100000000 {\nerror(0.1) D0\n}", "detectors": []})", kWindowMemoryBytes,
       "model: line 1: the blocks unroll to more than 50000000 instructions [J009]"},
      {R"({"model": "error(0.1) D16777215 L0", "detectors": []})", kWindowMemoryBytes,
       "model: detector 16777215 makes 16777216 detectors, about 4294967296 bytes to decode, more than the "
       "1073741824 bytes a decoding holds here [J009]"},
      {R"({"model": "error(0.1) D4095 L0", "detectors": []})", (1 << 20) - 1,
       "model: detector 4095 makes 4096 detectors, about 1048576 bytes to decode, more than the 1048575 bytes a "
       "decoding holds here [J009]"},
      {R"({"circuit": "M 0 1 2 3 4 5\nDETECTOR rec[-1]", "shots": 10})", 1320,
       "circuit: 1 detectors, 6 measurements and 6 qubits in use take about 1984 bytes to decode, more than the 1320 "
       "bytes a decoding holds here [J009]"},  // The model of a memory of 50 rounds holds some 34 MB beside tables
      // of 2 MB: its walk stops within the 16 MiB.
      {R"({"memory": {"distance": 11, "rounds": 50, "p": 0.01}, "shots": 10})", 16 << 20,
       "the error model of its 6000 detectors takes, beside their tables, more than the 16777216 bytes a decoding "
       "holds here [J009]"},
      {R"({"circuit": "X_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]", "shots": 10})", 1150,
       "circuit: the error model of its 1 detectors takes, beside their tables, more than the 1150 bytes a decoding "
       "holds here [J009]"},
  };
  for (const auto& c : refused) {
    const Result<Json> answer = decode(Json::parse(c.request), c.memory_bytes);
    ASSERT_FALSE(answer.ok()) << c.request;
    EXPECT_EQ(answer.error().message, c.message) << c.request;
  }
  // A sweep's models are held the same way, beside the tables of its points.
  const Result<Json> swept = threshold(Json::parse(R"({"distances": [11], "p": [0.01], "rounds": 50, "shots": 10})"),
                                       nullptr, 16 << 20);
  ASSERT_FALSE(swept.ok());
  EXPECT_EQ(swept.error().message,
            "distance 11 at p 0.01: the error model of its 6000 detectors takes, beside the points' tables, more "
            "than the 16777216 bytes a decoding holds here [J009]");
  EXPECT_TRUE(decode(Json::parse(R"({"circuit": "X_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]", "shots": 10})"), 4096).ok());
  // A circuit naming qubit 16,777,215 holds the tables of the one qubit it
  // uses: it decodes within a mebibyte, as its twin on qubit 0 does.
  const char* sparse =
      R"({"circuit": "X_ERROR(0.1) 16777215\nM 16777215\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(0) rec[-1]",)"
      R"( "shots": 5120})";
  const char* twin =
      R"({"circuit": "X_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(0) rec[-1]", "shots": 5120})";
  const Result<Json> packed = decode(Json::parse(sparse), 1 << 20);
  ASSERT_TRUE(packed.ok()) << packed.error().message;
  EXPECT_EQ(*packed, decode(Json::parse(twin), 1 << 20).value());
  EXPECT_EQ((*packed)["shots"], 5120);
  // A model of the detectors its budget holds, beside its mechanisms,
  // decodes; a byte less is refused before any decoder is built.
  const Json one = Json::parse(R"({"model": "error(0.1) D4095 L0", "detectors": [4095]})");
  const std::uint64_t holds = 4096 * kBytesPerDetector + zuverur_frame::model_bytes(dem("error(0.1) D4095 L0"));
  EXPECT_TRUE(decode(one, holds).ok());
  const Result<Json> short_of_it = decode(one, holds - 1);
  ASSERT_FALSE(short_of_it.ok());
  EXPECT_EQ(short_of_it.error().message,
            "model: the error model of its 4096 detectors takes, beside their tables, more than the " +
                std::to_string(holds - 1) + " bytes a decoding holds here [J009]");
  // A short text of a long block of new mechanisms ends where they pass the
  // memory, not at the end of the block.
  const Result<Json> long_block = decode(
      Json::parse(R"({"model": "repeat 3000000 {\nerror(0.01) D0 D1 L0\nshift_detectors 1\n}", "detectors": [0]})"),
      1 << 20);
  ASSERT_FALSE(long_block.ok());
  EXPECT_EQ(long_block.error().message,
            "model: line 2: the model's mechanisms and coordinates so far take more than the 1048576 bytes it may "
            "hold [J009]");
}

// bp_osd finds its check matrix's rank on a dense matrix of every detector
// by every mechanism, and each shot's ordered statistics reduce another: a
// long chain is refused before the decoder is built where they would pass
// the memory, and decodes where they fit.
TEST(QecDecodeRequest, BpOsdsDenseMatricesArePriced) {
  std::string chain;
  for (int d = 0; d + 1 < 3000; ++d) chain += "error(0.05) D" + std::to_string(d) + " D" + std::to_string(d + 1) + "\n";
  chain += "error(0.05) D2999 L0\n";
  Json request = Json::object();
  request["model"] = chain;
  request["detectors"] = Json::array({10, 11});
  request["decoder"] = "bp_osd";
  const auto model = dem(chain);
  // Beside the model and the tables a model's detectors are priced at.
  const std::uint64_t build = zuverur_ldpc::BpOsd::build_bytes(model) + zuverur_frame::model_bytes(model) +
                              std::uint64_t{3000} * kBytesPerDetector;
  // The dense rows alone: 3000 of 3000 bits.
  ASSERT_GT(build, std::uint64_t{3000} * 3000 / 8);
  const Result<Json> refused = decode(request, build - 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "bp_osd: its tables for 3000 detectors and 3000 mechanisms, beside the model, "
                                     "take about " + std::to_string(build) + " bytes to decode, more than the " +
                                         std::to_string(build - 1) + " bytes a decoding holds here [J009]");
  const Result<Json> answered = decode(request, 2 * build);
  ASSERT_TRUE(answered.ok()) << answered.error().message;
  EXPECT_EQ((*answered)["predicted"], Json::array());
}

// The kept path searches are held at the bytes their rows take: a
// distance-11 memory keeps every detector's row within a quarter of 24 MiB,
// which a row of every detector per detector (40 MiB) would overrun, so
// nothing is searched again and nothing needs saying; the count is the one
// an ample budget gives.
TEST(QecDecodeRequest, KeptSearchesArePricedAtWhatTheyHold) {
  const Json request = Json::parse(R"({"memory": {"distance": 11, "p": 0.005}, "shots": 300, "seed": 2})");
  const std::uint64_t small = std::uint64_t{24} << 20;
  const auto source = zuverur_frame::parse(zuverur_frame::surface_code_memory(11, 11, 0.005));
  ASSERT_TRUE(source.ok());
  const auto model = zuverur_frame::error_model(*source);
  ASSERT_TRUE(model.ok());
  ASSERT_GT(model->detectors * zuverur_match::PathCache::table_bytes(model->detectors + 1), small / 4);
  const Result<Json> held = decode(request, small);
  ASSERT_TRUE(held.ok()) << held.error().message;
  EXPECT_FALSE(held->contains("notes")) << held->dump();
  const Result<Json> ample = decode(request, std::uint64_t{16} << 30);
  ASSERT_TRUE(ample.ok()) << ample.error().message;
  EXPECT_EQ(*held, *ample);
}

// A memory of distance 25 (15,600 detectors; a shot fires some 1,300, half
// of them of the basis that can flip its observable, and offers tens of
// thousands of pairs) decodes within a quarter of a GiB, every row its shots
// search kept there, with the very answer an ample budget gives.
TEST(QecDecodeRequest, ADistance25MemoryDecodesInAQuarterGiB) {
  Json request = Json::object();
  request["circuit"] = zuverur_frame::surface_code_memory(25, 25, 0.005);
  request["shots"] = 4;
  request["seed"] = 3;
  const Result<Json> small = decode(request, std::uint64_t{1} << 28);
  ASSERT_TRUE(small.ok()) << small.error().message;
  EXPECT_FALSE(small->contains("notes")) << small->dump();
  EXPECT_EQ(*small, decode(request, std::uint64_t{16} << 30).value());
}

// Where a quarter of the job's memory cannot keep the searches a shot makes,
// the answer is the same and says so: a chain of 6000 detectors whose ends
// alone lead out, so that each fired detector's row marks thousands of
// others, its links flipping two observables in turn (so that a row keeps a
// mask for each), and beside it a pair of detectors with no way out (so
// that rows keep every mark's length), decoded in the least memory that
// holds the model's tables, a quarter for the searches and the shot.
TEST(QecDecodeRequest, SearchesThatDoNotFitAreNoted) {
  std::string chain = "error(0.001) D0 L0\nerror(0.001) D5999\nerror(0.01) D6000 D6001\n";
  for (int d = 0; d + 1 < 6000; ++d) {
    chain += "error(0.1) D" + std::to_string(d) + " D" + std::to_string(d + 1) + " L" + std::to_string(d % 2) + "\n";
  }
  Json request = Json::object();
  request["model"] = chain;
  Json fired = Json::array();
  for (int d = 7; d < 6000; d += 30) fired.push_back(d);
  request["detectors"] = fired;

  auto model = dem(chain);
  auto dec = decoder_for("matching", model, {}, std::uint64_t{16} << 30);
  ASSERT_TRUE(dec) << dec.error().message;
  const Result<Json> ample = decode(request, std::uint64_t{16} << 30);
  ASSERT_TRUE(ample.ok()) << ample.error().message;
  EXPECT_FALSE(ample->contains("notes"));
  std::vector<std::uint32_t> listed(fired.begin(), fired.end());
  WorkspaceSlot slot;
  ASSERT_TRUE(dec->run(listed, slot));
  const auto& graph = std::get<zuverur_match::MatchingGraph>(dec->decoder);
  ASSERT_EQ(graph.kept_paths.rows(), listed.size() - 1);
  const std::uint64_t sources = listed.size() - 1;
  // Beside the searches' limit: the slots and the packed lists.
  const std::uint64_t beside =
      dec->kept_bytes(sources) - sources * zuverur_match::PathCache::table_bytes(graph.boundary + 1);
  const std::uint64_t rows = graph.kept_paths.held_bytes() - beside;
  const std::uint64_t budget = (6002 * kBytesPerDetector + beside + dec->shot_bytes(listed.size())) * 4 / 3 + 64;
  ASSERT_LT(budget / 4, rows);
  const Result<Json> noted = decode(request, budget);
  ASSERT_TRUE(noted.ok()) << noted.error().message;
  EXPECT_EQ((*noted)["predicted"], (*ample)["predicted"]);
  ASSERT_TRUE(noted->contains("notes")) << noted->dump();
  const std::string note = (*noted)["notes"][0];
  const std::string start = "the kept path searches of ";
  EXPECT_EQ(note.substr(0, start.size()), start) << note;
  EXPECT_NE(note.find(" of the 6002 detectors filled the " + std::to_string(budget / 4) +
                      " bytes they may hold (a quarter of the job's memory); the others were searched again for "
                      "each shot that fired them, which is slower"),
            std::string::npos)
      << note;
  EXPECT_EQ(keys_in(*noted), (std::vector<std::string>{"decoder", "detectors", "observables", "mechanisms", "fired",
                                                       "predicted", "detail", "notes"}));
}

// A set stop flag ends the sampling before its first shot, the sweep before
// its first point and the certificate search at its first node.
TEST(QecDecodeRequest, AStopFlagEndsTheLongOperations) {
  const std::atomic<bool> stop{true};
  const std::string stopped = "the decoding was stopped before it ended [J009]";
  const Result<Json> decoding =
      decode(Json::parse(R"({"memory": {"distance": 11, "rounds": 50, "p": 0.5}, "shots": 1000})"), kWindowMemoryBytes,
             &stop);
  ASSERT_FALSE(decoding.ok());
  EXPECT_EQ(decoding.error().message, stopped);
  for (const char* sweep : {R"({"family": "surface", "distances": [3], "p": [0.01], "shots": 100})",
                            R"({"family": "toric", "distances": [3], "p": [0.01], "shots": 100})"}) {
    const Result<Json> swept = threshold(Json::parse(sweep), &stop);
    ASSERT_FALSE(swept.ok()) << sweep;
    EXPECT_EQ(swept.error().message, stopped) << sweep;
  }
  // Inside one shot too: a matching decoder looks at it between its path
  // searches and between the stages of its matching.
  for (const char* name : {"matching", "correlated"}) {
    auto dec = decoder_for(name, dem(rounds_text(3)));
    ASSERT_TRUE(dec.ok()) << name;
    WorkspaceSlot slot;
    const std::vector<std::uint32_t> fired = {0, 2};
    const Result<Prediction> shot = dec->run(fired, slot, &stop);
    ASSERT_FALSE(shot.ok()) << name;
    EXPECT_EQ(shot.error().message, stopped) << name;
  }
  const Result<Json> certified = code(Json::parse(R"({"code": "bb:288"})"), &stop);
  ASSERT_FALSE(certified.ok());
  EXPECT_EQ(certified.error().message, "the distance search was stopped before it ended [J009]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
