#include "zuverur_frame/error_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "zuverur_frame/lowered.test.hpp"
#include "zuverur_frame/surface_memory.hpp"

namespace kiv_zuverur::zuverur_frame {
namespace {

using testing_circuits::lowered;
using testing_circuits::U32s;

using Part = Mechanism::Part;

ErrorModel model_of(std::string_view text) {
  auto m = error_model(lowered(text));
  if (!m) ADD_FAILURE() << text << ": " << m.error().display();
  return m.ok() ? std::move(m).value() : ErrorModel{};
}

// A Bell pair on (0, 1) undone after the noise: detector 0 reads qubit 1 (an
// X or Y error on qubit 0 flips it), detector 1 reads qubit 0 (Z or Y).
constexpr const char* kBellAround = "R 0 1\nH 0\nCX 0 1\n{}\nCX 0 1\nH 0\nM 0 1\nDETECTOR rec[-1]\nDETECTOR rec[-2]";

std::string around(std::string_view noise) {
  std::string text = kBellAround;
  text.replace(text.find("{}"), 2, noise);
  return text;
}

TEST(ErrorModel, XorIntoIsTheSymmetricDifference) {
  struct Case {
    Symptoms set, add, expected;
  };
  const Case cases[] = {
      {{}, {2, 7}, {2, 7}},
      {{1, 3, 5}, {}, {1, 3, 5}},
      {{1, 3, 5}, {3, 4}, {1, 4, 5}},
      {{0, 9}, {0, 9}, {}},
      {{4}, {1, 2, 8}, {1, 2, 4, 8}},
  };
  for (const Case& c : cases) {
    Symptoms set = c.set;
    xor_into(set, c.add);
    EXPECT_EQ(set, c.expected);
  }
}

TEST(ErrorModel, Mechanisms) {
  struct Case {
    std::string text;
    std::vector<Mechanism> expected;
  };
  const double d1 = 0.0003334445185803059;
  const Case cases[] = {
      {"R 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]", {{0.1, {0}, 0, {{{0}, 0}}, std::nullopt}}},
      // Flips of the same symptoms combine as the chance of an odd number.
      {"R 0\nX_ERROR(0.1) 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]",
       {{(0.1 + 0.1) - (0.1 + 0.1) * 0.1, {0}, 0, {{{0}, 0}}, std::nullopt}}},
      // A Z error on |0> changes nothing.
      {"R 0\nZ_ERROR(0.3) 0\nM 0\nDETECTOR rec[-1]", {}},
      // The Y of depolarizing noise is its X and its Z at once: it goes to
      // their two edges, not to one of its own.
      {around("DEPOLARIZE1(0.001) 0"),
       {{d1, {0}, 0, {{{0}, 0}}, std::nullopt},
        {d1, {0, 1}, 0, {{{0}, 0}, {{1}, 0}}, std::nullopt},
        {d1, {1}, 0, {{{1}, 0}}, std::nullopt}}},
      {around("DEPOLARIZE1(0.75) 0"),
       {{0.5, {0}, 0, {{{0}, 0}}, std::nullopt},
        {0.5, {0, 1}, 0, {{{0}, 0}, {{1}, 0}}, std::nullopt},
        {0.5, {1}, 0, {{{1}, 0}}, std::nullopt}}},
      // A Y error alone has no X or Z of its own to go to: one edge.
      {around("Y_ERROR(0.1) 0"), {{0.1, {0, 1}, 0, {{{0, 1}, 0}}, std::nullopt}}},
      // The Y error's X half flips detectors 0 and 1, its Z half 2 and 3.
      {"R 0 1\nH 0\nCX 0 1\nY_ERROR(0.1) 0\nCX 0 1\nH 0\nM 0 1\n"
       "DETECTOR rec[-1]\nDETECTOR rec[-1]\nDETECTOR rec[-2]\nDETECTOR rec[-2]",
       {{0.1, {0, 1, 2, 3}, 0, {{{0, 1}, 0}, {{2, 3}, 0}}, std::nullopt}}},
      // Halves too wide as well: one part per qubit's set.
      {"R 0 1\nH 0\nCX 0 1\nY_ERROR(0.1) 0\nCX 0 1\nH 0\nM 0 1\n"
       "DETECTOR rec[-1]\nDETECTOR rec[-1]\nDETECTOR rec[-1]\nDETECTOR rec[-2]",
       {{0.1, {0, 1, 2, 3}, 0, {{{0, 1, 2}, 0}, {{3}, 0}}, std::nullopt}}},
      // A measurement flip is never split, however many detectors it feeds.
      {"R 0\nM(0.2) 0\nDETECTOR rec[-1]\nDETECTOR rec[-1]\nDETECTOR rec[-1]",
       {{0.2, {0, 1, 2}, 0, {{{0, 1, 2}, 0}}, std::nullopt}}},
      // A measurement listed twice by one detector cancels.
      {"R 0\nM(0.2) 0\nDETECTOR rec[-1] rec[-1]", {}},
      {"R 0\nX_ERROR(0.1) 0\nM 0\nOBSERVABLE_INCLUDE(2) rec[-1]", {{0.1, {}, 4, {{{}, 4}}, std::nullopt}}},
      {"R 0\nX_ERROR(0.25) 0\nOBSERVABLE_INCLUDE(0) Z0", {{0.25, {}, 1, {{{}, 1}}, std::nullopt}}},
      {"RX 0\nX_ERROR(0.25) 0\nOBSERVABLE_INCLUDE(0) X0", {}},
      // Different tags stay apart; no tag sorts first.
      {"R 0\nX_ERROR[b](0.1) 0\nX_ERROR(0.2) 0\nX_ERROR[a](0.3) 0\nM 0\nDETECTOR rec[-1]",
       {{0.2, {0}, 0, {{{0}, 0}}, std::nullopt}, {0.3, {0}, 0, {{{0}, 0}}, "a"}, {0.1, {0}, 0, {{{0}, 0}}, "b"}}},
      // A correlated error acts through its carrier as one mechanism; Z⊗Z
      // keeps the Bell pair.
      {around("E(0.05) X0 Z1"), {{0.05, {0, 1}, 0, {{{0, 1}, 0}}, std::nullopt}}},
      {around("E(0.05) Z0 Z1"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ErrorModel model = model_of(c.text);
    ASSERT_EQ(model.mechanisms.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Mechanism& got = model.mechanisms[i];
      const Mechanism& want = c.expected[i];
      EXPECT_DOUBLE_EQ(got.probability, want.probability) << i;
      EXPECT_EQ(got.detectors, want.detectors) << i;
      EXPECT_EQ(got.observables, want.observables) << i;
      EXPECT_EQ(got.parts, want.parts) << i;
      EXPECT_EQ(got.tag, want.tag) << i;
    }
  }
}

TEST(ErrorModel, EqualErrorsFoldInWalkOrder) {
  // X flips of qubits 0 and 1 (detectors 0 and 1) under tags a, b and none,
  // interleaved. The walk meets them last line first and folds each one
  // into its mechanism as the chance of an odd number; rounding makes that
  // order visible (folding first line first ends two units in the last
  // place away for the untagged flips of qubit 0).
  struct Flip {
    std::uint32_t qubit;
    std::optional<std::string> tag;
    const char* p;
  };
  const Flip flips[] = {
      {0, {}, "0.1"},  {0, "a", "0.2"}, {1, {}, "0.3"},   {0, {}, "0.23"},  {0, "a", "0.07"},
      {0, {}, "0.37"}, {1, {}, "0.12"}, {0, {}, "0.011"}, {0, "a", "0.41"}, {0, {}, "0.3"},
      {0, {}, "0.05"}, {1, {}, "0.08"}, {0, {}, "0.17"},  {0, "b", "0.25"},
  };
  std::string text = "R 0 1\n";
  for (const Flip& f : flips) {
    text += "X_ERROR" + (f.tag ? "[" + *f.tag + "]" : "") + "(" + f.p + ") " + std::to_string(f.qubit) + "\n";
  }
  text += "M 0 1\nDETECTOR rec[-2]\nDETECTOR rec[-1]";

  // By detector, then tag with none first: the model's order.
  std::map<std::pair<std::uint32_t, std::optional<std::string>>, double> expected;
  for (auto f = std::rbegin(flips); f != std::rend(flips); ++f) {
    const double fresh = std::stod(f->p);
    const auto [kept, first] = expected.try_emplace({f->qubit, f->tag}, fresh);
    if (!first) kept->second = (fresh + kept->second) - (kept->second + kept->second) * fresh;
  }
  const ErrorModel model = model_of(text);
  ASSERT_EQ(model.mechanisms.size(), expected.size());
  auto want = expected.begin();
  for (const Mechanism& got : model.mechanisms) {
    EXPECT_EQ(got.detectors, (U32s{want->first.first}));
    EXPECT_EQ(got.tag, want->first.second);
    EXPECT_EQ(got.probability, want->second) << got.detectors[0] << " " << got.tag.value_or("-");
    ++want;
  }
}

TEST(ErrorModel, EqualSymptomsSplitOtherwiseStayApart) {
  // A flip of qubit 2's result and a Y error on qubit 0 both flip detectors
  // 0, 1 and 2: the flip as one part, the Y error by halves. Each keeps its
  // own parts, whichever the walk meets first, so that each adds to the
  // edges it flips; equal parts still merge.
  const std::string bell = "H 0\nCX 0 1\nY_ERROR(0.1) 0\nCX 0 1\nH 0\nM 0 1\n";
  const std::string flip = "M(0.2) 2\n";
  const std::vector<Mechanism> expected = {
      {0.1, {0, 1, 2}, 0, {{{0, 1}, 0}, {{2}, 0}}, std::nullopt},
      {0.2, {0, 1, 2}, 0, {{{0, 1, 2}, 0}}, std::nullopt},
  };
  const std::string texts[] = {
      "R 0 1 2\n" + bell + flip + "DETECTOR rec[-2] rec[-1]\nDETECTOR rec[-2] rec[-1]\nDETECTOR rec[-3] rec[-1]",
      "R 0 1 2\n" + flip + bell + "DETECTOR rec[-3] rec[-1]\nDETECTOR rec[-3] rec[-1]\nDETECTOR rec[-3] rec[-2]",
  };
  for (const std::string& text : texts) EXPECT_EQ(model_of(text).mechanisms, expected) << text;
}

// Two Bell pairs, (0, 1) and (2, 3), undone after two-qubit depolarizing
// noise on qubits 0 and 2: qubit 0's X part flips detectors 0 and 1 (no
// fault flips either alone), its Z part nothing; qubit 2's X part flips
// detector 2 and the observable, its Z part detector 3. Every fault that
// is an X and a Z at once, or flips more than two detectors, is cut into the
// pieces the channel's own faults flip: one or two detectors, with their
// observables.
TEST(ErrorModel, ChannelFaultsGoToThePiecesTheChannelFlips) {
  const ErrorModel model = model_of(
      "R 0 1 2 3\nH 0 2\nCX 0 1 2 3\nDEPOLARIZE2(0.01) 0 2\nCX 0 1 2 3\nH 0 2\nM 0 1 2 3\n"
      "DETECTOR rec[-3]\nDETECTOR rec[-3]\nDETECTOR rec[-1]\nDETECTOR rec[-2]\nOBSERVABLE_INCLUDE(0) rec[-1]");
  // Each symptom set comes from two of the fifteen faults (qubit 0's Y acts
  // as its X), each at the rate (1 - (1 - 16p/15)^(1/8))/2.
  const double rate = (1.0 - std::sqrt(std::sqrt(std::sqrt(1.0 + 0.01 * -16.0 / 15.0)))) * 0.5;
  const double p = (rate + rate) - (rate + rate) * rate;
  const std::vector<Mechanism> expected = {
      // X or Y on qubit 0.
      {p, {0, 1}, 0, {{{0, 1}, 0}}, std::nullopt},
      // ...with X on qubit 2: the pair, and the piece of qubit 2's X alone.
      {p, {0, 1, 2}, 1, {{{0, 1}, 0}, {{2}, 1}}, std::nullopt},
      // ...with Y on qubit 2.
      {p, {0, 1, 2, 3}, 1, {{{0, 1}, 0}, {{2}, 1}, {{3}, 0}}, std::nullopt},
      // ...with Z on qubit 2.
      {p, {0, 1, 3}, 0, {{{0, 1}, 0}, {{3}, 0}}, std::nullopt},
      // X on qubit 2 (Z or nothing on qubit 0).
      {p, {2}, 1, {{{2}, 1}}, std::nullopt},
      // Y on qubit 2: its X piece and its Z piece, not an edge from 2 to 3.
      {p, {2, 3}, 1, {{{2}, 1}, {{3}, 0}}, std::nullopt},
      {p, {3}, 0, {{{3}, 0}}, std::nullopt},
  };
  EXPECT_EQ(model.mechanisms, expected);
}

TEST(ErrorModel, ExactRates) {
  // The three flips of one-qubit depolarizing noise, each at its exact rate.
  const ErrorModel one = model_of(around("DEPOLARIZE1(0.001) 0"));
  ASSERT_EQ(one.mechanisms.size(), 3u);
  for (const Mechanism& m : one.mechanisms) EXPECT_EQ(m.probability, 0.0003334445185803059);

  // Two Bell pairs read both X and Z of qubits 0 and 2: all fifteen
  // two-qubit Paulis are told apart, each at half at the channel's limit.
  const ErrorModel two = model_of(
      "R 0 1 2 3\nH 0 2\nCX 0 1 2 3\nDEPOLARIZE2(0.9375) 0 2\nCX 0 1 2 3\nH 0 2\nM 0 1 2 3\n"
      "DETECTOR rec[-3]\nDETECTOR rec[-4]\nDETECTOR rec[-1]\nDETECTOR rec[-2]");
  ASSERT_EQ(two.mechanisms.size(), 15u);
  for (const Mechanism& m : two.mechanisms) EXPECT_EQ(m.probability, 0.5);
  // X⊗X flips the X readers of both qubits; Y⊗Y all four, each of them a
  // piece that a fault of the channel flips alone.
  EXPECT_EQ(two.mechanisms.front().detectors, (U32s{0}));
  const auto yy = std::find_if(two.mechanisms.begin(), two.mechanisms.end(),
                               [](const Mechanism& m) { return m.detectors.size() == 4; });
  ASSERT_NE(yy, two.mechanisms.end());
  EXPECT_EQ(yy->parts, (std::vector<Part>{{{0}, 0}, {{1}, 0}, {{2}, 0}, {{3}, 0}}));
}

// Two Bell pairs whose detectors read X and Z of qubits 0 and 2 (0 and 1,
// 2 and 3): each Pauli of one qubit flips one detector. A fault of one
// half, X⊗X or Z⊗Z, is an edge of its own, joining two checks of one kind;
// one that is an X and a Z at once goes to its pieces.
TEST(ErrorModel, AFaultOfOneHalfKeepsItsEdge) {
  const ErrorModel model = model_of(
      "R 0 1 2 3\nH 0 2\nCX 0 1 2 3\nDEPOLARIZE2(0.01) 0 2\nCX 0 1 2 3\nH 0 2\nM 0 1 2 3\n"
      "DETECTOR rec[-3]\nDETECTOR rec[-4]\nDETECTOR rec[-1]\nDETECTOR rec[-2]");
  const struct {
    U32s detectors;
    std::vector<Part> parts;
  } cases[] = {
      {{0, 2}, {{{0, 2}, 0}}},                      // X⊗X
      {{1, 3}, {{{1, 3}, 0}}},                      // Z⊗Z
      {{0, 3}, {{{0}, 0}, {{3}, 0}}},               // X⊗Z
      {{0, 1}, {{{0}, 0}, {{1}, 0}}},               // Y⊗I
      {{0, 1, 2}, {{{0}, 0}, {{1}, 0}, {{2}, 0}}},  // Y⊗X
  };
  for (const auto& c : cases) {
    const auto m = std::find_if(model.mechanisms.begin(), model.mechanisms.end(),
                                [&](const Mechanism& m) { return m.detectors == c.detectors; });
    ASSERT_NE(m, model.mechanisms.end()) << testing::PrintToString(c.detectors);
    EXPECT_EQ(m->parts, c.parts) << testing::PrintToString(c.detectors);
  }
}

TEST(ErrorModel, WideProductsSplitByQubit) {
  // Qubit 0's X error feeds detectors 0 and 1, qubit 2's detector 2: X⊗X
  // touches three, its X half too, so each qubit's set is a part of its own.
  const ErrorModel model = model_of(
      "R 0 1 2 3\nH 0 2\nCX 0 1 2 3\nDEPOLARIZE2(0.01) 0 2\nCX 0 1 2 3\nH 0 2\nM 0 1 2 3\n"
      "DETECTOR rec[-3]\nDETECTOR rec[-3]\nDETECTOR rec[-1]");
  const auto xx = std::find_if(model.mechanisms.begin(), model.mechanisms.end(),
                               [](const Mechanism& m) { return m.detectors == U32s{0, 1, 2}; });
  ASSERT_NE(xx, model.mechanisms.end());
  EXPECT_EQ(xx->parts, (std::vector<Part>{{{0, 1}, 0}, {{2}, 0}}));
}

TEST(ErrorModel, Refusals) {
  struct Case {
    const char* text;
    std::uint64_t op;
  };
  const Case cases[] = {
      // The H turns the detector's X-sensitivity into a Z-sensitivity.
      {"R 0\nH 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]", 0},
      {"R 0\nMX 0\nDETECTOR rec[-1]", 0},
      // A Z measurement after an H: the first measurement cannot fix it.
      {"R 0\nM 0\nH 0\nM 0\nDETECTOR rec[-1]", 1},
      // The reset half of MR checks as a reset.
      {"R 0\nH 0\nMR 0\nH 0\nM 0\nDETECTOR rec[-1]", 2},
      {"R 0\nOBSERVABLE_INCLUDE(0) X0", 0},
  };
  for (const Case& c : cases) {
    auto model = error_model(lowered(c.text));
    ASSERT_FALSE(model.ok()) << c.text;
    EXPECT_EQ(model.error(), FrameError::not_deterministic(c.op)) << c.text;
  }
  EXPECT_EQ(FrameError::not_deterministic(0).display(),
            "a detector or observable is not deterministic (it anticommutes with op 0)");
}

// A model built within a memory is the one built without a bound; past it
// the walk ends where it stands. The noise below comes after a detector its
// first reset leaves random, which a walk that went on to the start would
// report instead.
TEST(ErrorModel, HeldWithinTheMemoryGiven) {
  const Circuit memory = lowered(surface_code_memory(5, 5, 0.01));
  const ErrorModel whole = error_model(memory).value();
  const std::uint64_t bytes = model_bytes(whole);
  ASSERT_GT(whole.mechanisms.size(), 1000u);
  EXPECT_EQ(error_model(memory, 2 * bytes).value(), whole);
  for (const std::uint64_t most : {bytes - 1, bytes / 2, std::uint64_t{0}}) {
    auto held = error_model(memory, most);
    ASSERT_FALSE(held.ok()) << most;
    EXPECT_EQ(held.error(), FrameError::held(most));
  }
  EXPECT_EQ(FrameError::held(4096).display(), "the error model takes more than the 4096 bytes it may hold");

  const Circuit random_first =
      lowered("R 0\nH 0\nM 0\nDETECTOR rec[-1]\nREPEAT 2000 {\nX_ERROR(0.1) 1\nM 1\nDETECTOR rec[-1]\n}");
  EXPECT_EQ(error_model(random_first).error(), FrameError::not_deterministic(0));
  EXPECT_EQ(error_model(random_first, 65536).error(), FrameError::held(65536));
}

TEST(ErrorModel, CountsAndCoordinates) {
  const ErrorModel plain = model_of("R 0 1\nM 0 1\nDETECTOR rec[-1]\nDETECTOR rec[-2]\nOBSERVABLE_INCLUDE(1) rec[-1]");
  EXPECT_TRUE(plain.mechanisms.empty());
  EXPECT_TRUE(plain.coords.empty());
  EXPECT_EQ(plain.detectors, 2u);
  EXPECT_EQ(plain.observables, 2u);

  const ErrorModel placed = model_of("R 0 1\nM 0 1\nDETECTOR rec[-1]\nSHIFT_COORDS(1)\nDETECTOR(2, 3) rec[-2]");
  EXPECT_EQ(placed.coords, (std::vector<std::vector<double>>{{}, {3, 3}}));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_frame
