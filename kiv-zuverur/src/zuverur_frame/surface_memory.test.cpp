/*
 * Checks the surface code's circuit text on two levels. The earlier tests compare the text itself,
 * whole for the smallest patch and by line prefix for other distances, rounds and noise strengths.
 * The last two pass it through parse, sample and error_model, so the writer, the reader, the
 * sampler and the model are held against one another. Small helpers pick lines from the text and
 * turn a model into firing rates that samples can be compared with.
 */
#include "zuverur_frame/surface_memory.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>

#include "zuverur_frame/detections.hpp"
#include "zuverur_frame/error_model.hpp"

namespace kiv_zuverur::zuverur_frame {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The head is matched from the first column, so lines inside a REPEAT are found only when it
// carries their four spaces. In "R " the trailing blank keeps REPEAT out.
std::vector<std::string> starting_with(const std::string& text, std::string_view head) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with(head)) out.push_back(line);
  }
  return out;
}

TEST(SurfaceCodeMemory, SmallestPatchWhole) {
  // Seven records exist at the end: checks 2, 7 and 12 take 0 to 2, data 1, 3, 6 and 8 take 3 to
  // 6. So the last detector's rec[-6] is record 1, check 7's own result, and the observable's
  // rec[-4] and rec[-3] are data qubits 1 and 3.
  EXPECT_EQ(surface_code_memory(2, 1, 0),
            "QUBIT_COORDS(1, 1) 1\n"
            "QUBIT_COORDS(2, 0) 2\n"
            "QUBIT_COORDS(3, 1) 3\n"
            "QUBIT_COORDS(1, 3) 6\n"
            "QUBIT_COORDS(2, 2) 7\n"
            "QUBIT_COORDS(3, 3) 8\n"
            "QUBIT_COORDS(2, 4) 12\n"
            "R 1 3 6 8 2 7 12\n"
            "TICK\n"
            "H 2 12\n"
            "TICK\n"
            "CX 2 3 8 7\n"
            "TICK\n"
            "CX 2 1 3 7\n"
            "TICK\n"
            "CX 12 8 6 7\n"
            "TICK\n"
            "CX 12 6 1 7\n"
            "TICK\n"
            "H 2 12\n"
            "TICK\n"
            "MR 2 7 12\n"
            "DETECTOR(2, 2, 0) rec[-2]\n"
            "M 1 3 6 8\n"
            "DETECTOR(2, 2, 1) rec[-1] rec[-2] rec[-3] rec[-4] rec[-6]\n"
            "OBSERVABLE_INCLUDE(0) rec[-3] rec[-4]\n");
}

TEST(SurfaceCodeMemory, CallersKeepToTheLeastPatch) {
  EXPECT_DEATH((void)surface_code_memory(1, 3, 0), "distance ≥ 2 and at least one round");
  EXPECT_DEATH((void)surface_code_memory(3, 0, 0), "distance ≥ 2 and at least one round");
}

TEST(SurfaceCodeMemory, DistanceThreeLayout) {
  const std::string text = surface_code_memory(3, 1, 0);
  EXPECT_EQ(starting_with(text, "R "), std::vector<std::string>{"R 1 3 5 8 10 12 15 17 19 2 9 11 13 14 16 18 25"});
  EXPECT_EQ(starting_with(text, "H ").front(), "H 2 11 16 25");
  // X checks such as 2 and 16 are controls, Z checks such as 14 and 9 are targets. Checks 13 and
  // 25 sit this layer out, which leaves six pairs for eight checks.
  EXPECT_EQ(starting_with(text, "CX ").front(), "CX 2 3 16 17 11 12 15 14 10 9 19 18");
  EXPECT_EQ(starting_with(text, "MR "), std::vector<std::string>{"MR 2 9 11 13 14 16 18 25"});
  EXPECT_EQ(starting_with(text, "OBSERVABLE_INCLUDE"),
            std::vector<std::string>{"OBSERVABLE_INCLUDE(0) rec[-7] rec[-8] rec[-9]"});
  // Z checks only, in construction order: the left edge's first.
  EXPECT_EQ(starting_with(text, "DETECTOR").front(), "DETECTOR(0, 4, 0) rec[-4]");
}

TEST(SurfaceCodeMemory, Rounds) {
  struct Case {
    std::uint32_t rounds;
    std::size_t repeats, shifts, closing, indented;
  };
  // d = 2 has three checks: the later rounds' detectors cover all of them.
  const Case cases[] = {{1, 0, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 1, 1, 1, 18}, {7, 1, 1, 1, 18}};
  for (const Case& c : cases) {
    const std::string text = surface_code_memory(2, c.rounds, 0);
    SCOPED_TRACE(c.rounds);
    EXPECT_EQ(starting_with(text, "REPEAT").size(), c.repeats);
    if (c.repeats != 0) {
      EXPECT_EQ(starting_with(text, "REPEAT").front(), "REPEAT " + std::to_string(c.rounds - 1) + " {");
    }
    EXPECT_EQ(starting_with(text, "SHIFT_COORDS").size() + starting_with(text, "    SHIFT_COORDS").size(), c.shifts);
    EXPECT_EQ(starting_with(text, "}").size(), c.closing);
    EXPECT_EQ(starting_with(text, "    ").size(), c.indented);
    EXPECT_EQ(starting_with(text, "        ").size(), 0u);
    const std::string later = c.repeats != 0 ? "    DETECTOR" : "DETECTOR";
    if (c.rounds > 1) {
      // A round adds three records, so check 2's latest result is rec[-3] and the one from the
      // round before is rec[-6].
      EXPECT_EQ(starting_with(text, later + "(2, 0, 0)"), std::vector<std::string>{later + "(2, 0, 0) rec[-3] rec[-6]"});
    }
  }
}

TEST(SurfaceCodeMemory, NoiseLines) {
  struct Case {
    double p;
    const char* written;
  };
  // The text is only searched here, not parsed: parse refuses a DEPOLARIZE1 above 0.75, so
  // strength 1 would not get through it. The 1e-7 case holds the writer to plain decimals without
  // an exponent.
  const Case cases[] = {{0.001, "0.001"}, {1e-7, "0.0000001"}, {0.5, "0.5"}, {1, "1"}};
  for (const Case& c : cases) {
    const std::string text = surface_code_memory(2, 2, c.p);
    const std::string p = std::string("(") + c.written + ") ";
    EXPECT_EQ(starting_with(text, "R "), (std::vector<std::string>{"R 1 3 6 8", "R 2 7 12"}));
    // Preparation, then per round: data, two H's, four CX layers, the
    // measurement before and after; then the data before their measurement.
    EXPECT_EQ(starting_with(text, "X_ERROR" + p).size(), 2u + 2 * 2 + 1) << c.written;
    EXPECT_EQ(starting_with(text, "DEPOLARIZE1" + p).size(), 2u * 3) << c.written;
    EXPECT_EQ(starting_with(text, "DEPOLARIZE2" + p + "2 3 8 7").size(), 2u) << c.written;
  }
  const std::string quiet = surface_code_memory(3, 3, 0);
  EXPECT_EQ(quiet.find("ERROR"), std::string::npos);
  EXPECT_EQ(quiet.find("DEPOLARIZE"), std::string::npos);
}

// The chance that a detector fires, from the model: the chance of an odd
// number of the independent mechanisms that flip it.
std::vector<double> predicted_rates(const ErrorModel& model) {
  // Holds the product of 1 - 2p over the mechanisms that flip a detector; the chance of an odd
  // number is (1 - product) / 2. For 0.1 and 0.2 the product is 0.8 * 0.6 = 0.48, giving 0.26,
  // which equals 0.1 * 0.8 + 0.2 * 0.9. An untouched detector ends at 0.
  std::vector<double> keep(model.detectors, 1.0);
  for (const Mechanism& m : model.mechanisms) {
    for (const std::uint32_t d : m.detectors) keep[d] *= 1 - 2 * m.probability;
  }
  for (double& k : keep) k = (1 - k) / 2;
  return keep;
}

TEST(SurfaceCodeMemory, ReadsModelsAndSamples) {
  for (const std::uint32_t d : {3u, 5u}) {
    for (std::uint32_t r = 1; r <= 3; ++r) {
      SCOPED_TRACE(testing::Message() << "d = " << d << ", r = " << r);
      auto quiet = parse(surface_code_memory(d, r, 0));
      ASSERT_TRUE(quiet.ok()) << quiet.error().display();
      // The Z checks, half of d * d - 1, give detectors in the first round and again against the
      // final data; each later round compares all checks with the round before. For d = 3 and r =
      // 2 that is 4 * 2 + 8 = 16.
      EXPECT_EQ(quiet->detectors.size(), (d * d - 1) / 2 * 2 + (r - 1) * (d * d - 1));
      const Detections events = sample(*quiet, 1000, r);
      for (std::uint64_t shot = 0; shot < 1000; ++shot) ASSERT_TRUE(events.fired(shot).empty()) << shot;
      for (std::uint64_t shot = 0; shot < 1000; ++shot) ASSERT_FALSE(events.flipped(0, shot)) << shot;

      auto noisy = parse(surface_code_memory(d, r, 0.001));
      ASSERT_TRUE(noisy.ok()) << noisy.error().display();
      const auto model = error_model(*noisy);
      ASSERT_TRUE(model.ok()) << model.error().display();
      EXPECT_FALSE(model->mechanisms.empty());
      EXPECT_EQ(model->coords.size(), model->detectors);
    }
  }
}

TEST(SurfaceCodeMemory, SampledRatesMatchTheModel) {
  // Each detector's firing rate over many shots agrees with what the model
  // predicts, within five standard errors: the sampler and the model each
  // carry every error to the detectors in their own way.
  auto circuit = parse(surface_code_memory(3, 3, 0.01));
  ASSERT_TRUE(circuit.ok());
  const auto model = error_model(*circuit);
  ASSERT_TRUE(model.ok());
  const std::vector<double> rates = predicted_rates(*model);
  constexpr std::uint64_t kShots = 20000;
  const Detections events = sample(*circuit, kShots, 11);
  for (std::uint32_t det = 0; det < model->detectors; ++det) {
    std::uint64_t fired = 0;
    for (std::uint64_t j = 0; j < events.words; ++j) {
      std::uint64_t word = events.detection_bits[det * events.words + j];
      // Shots are packed 64 to a word, and 20000 leaves 32 in the last, so only its low 32 bits
      // count. Without the remainder test, a multiple of 64 would mask the whole last word away.
      if (j + 1 == events.words && kShots % 64 != 0) word &= (std::uint64_t{1} << (kShots % 64)) - 1;
      fired += static_cast<std::uint64_t>(std::popcount(word));
    }
    const double rate = static_cast<double>(fired) / kShots;
    const double spread = std::sqrt(rates[det] * (1 - rates[det]) / kShots);
    EXPECT_NEAR(rate, rates[det], 5 * spread) << "detector " << det;
    // Keeps the comparison from passing on nothing: a predicted rate of 0 would make the spread 0
    // and agree with a detector that did not fire.
    EXPECT_GT(rates[det], 0.01) << "detector " << det;
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_frame
