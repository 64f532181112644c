/*
 * Runs small OpenQASM programs through the distribution check and pins the JSON records it
 * returns, down to the wording of the reasons. Source text is read into a program, the check runs
 * in-process against a stated distribution, and the tests look at the verdict, distance, listed
 * outcomes and gaps. Cases where the check gives way and the arithmetic of the memory bound are
 * pinned too. Values that carry floating-point rounding are compared within a margin or rounded
 * first; whole records and key order are compared as dumped text.
 */
#include "engine/verdict/distribution.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/catalog/catalog.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::verdict {
namespace {

// 1 GiB covers the fixed 256 MiB plus the state of the small programs here; without noise it would
// admit 25 qubits (784 MiB) but not 26 (1312 MiB).
constexpr std::uint64_t kPlenty = std::uint64_t{1} << 30;
constexpr std::uint64_t kOneMiB = std::uint64_t{1} << 20;

// Returns a value, so it cannot use ASSERT_*; a program that does not read is recorded as a
// failure and an empty one is returned, and the test runs on.
qasm::Program exact_program(const std::string& body) {
  auto reading = qasm::read_with("OPENQASM 3.0;\n" + body, qasm::Inputs{});
  if (!reading.ok()) ADD_FAILURE() << reading.error().to_string();
  return reading.ok() ? reading->program : qasm::Program{};
}

// The record of a distribution intent against the program `body`.
Json checked(const std::string& body, const char* distribution, std::uint64_t bound = kPlenty,
             const catalog::BuiltinNoise* noise = nullptr) {
  // No tolerance member is given, so the check falls back to its default, which the texts below
  // show as 0.000000001.
  const Json intent = Json::object({{"distribution", Json::parse(distribution)}});
  const auto record = verdict::distribution(intent, exact_program(body), noise, bound);
  if (!record.ok()) ADD_FAILURE() << record.error().message;
  return record.ok() ? *record : Json();
}

constexpr const char* kBellByBits = "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; c[1] = measure q[1];";

TEST(ExactDistribution, TheBellPairHoldsByTheStateVector) {
  const Json record = checked(kBellByBits, R"({"00": 0.5, "11": 0.5})");
  EXPECT_EQ(record["outcome"], "holds");
  EXPECT_EQ(record["strength"], "proof");
  EXPECT_EQ(record["how"], "statevector");
  EXPECT_LT(record["distance"].get<double>(), 1e-15);
  EXPECT_EQ(record["outcomes"], 2);
  // rfind from position 0 tests for a prefix; the digits of the distance that follow depend on
  // rounding and are left out.
  EXPECT_EQ(record["why"].get<std::string>().rfind(
                "the exact distribution of the measured bits is within 0.000000001 of the intent's (total variation "
                "distance ",
                0),
            0u)
      << record["why"];
  EXPECT_NE(record["why"].get<std::string>().find("), computed by the state vector, in double precision"),
            std::string::npos);
  EXPECT_FALSE(record.contains("largest_gaps"));
}

TEST(ExactDistribution, EachBitReadsTheQubitMeasuredIntoItLast) {
  const struct {
    const char* body;
    const char* exact;
  } cases[] = {
      {"qubit[2] q; bit[2] c; x q[0]; c[0] = measure q[0]; c[1] = measure q[1];", R"({"01":1.0})"},
      {"qubit[2] q; bit[2] c; x q[0]; c[1] = measure q[0]; c[0] = measure q[1];", R"({"10":1.0})"},
      // Two measurements into one bit: the later one is what the bit holds.
      {"qubit[2] q; bit[1] c; x q[1]; c[0] = measure q[1]; c[0] = measure q[0];", R"({"0":1.0})"},
      {"qubit[2] q; bit[1] c; x q[1]; c[0] = measure q[0]; c[0] = measure q[1];", R"({"1":1.0})"},
      // Bit 1 is written by no qubit and stays '0'; the outcomes still come
      // in byte order.
      {"qubit[2] q; bit[3] c; h q[0]; h q[1]; c[2] = measure q[1]; c[0] = measure q[0];",
       R"({"000":0.25,"001":0.25,"100":0.25,"101":0.25})"},
  };
  for (const auto& c : cases) {
    // The empty stated distribution makes each of these checks fail with distance 0.5; only the
    // computed distribution matters here.
    const Json record = checked(c.body, "{}");
    // Must stop the test when the key is missing: operator[] on a const Json needs the key to
    // exist.
    ASSERT_TRUE(record.contains("distribution")) << c.body;
    Json exact = record["distribution"];
    // Rounding to 12 decimals turns a value such as 0.2500000000000001 into 0.25, so the dumped
    // texts can match.
    for (auto& [key, p] : exact.items()) p = std::round(p.get<double>() * 1e12) / 1e12;
    Json expected = Json::parse(c.exact);
    // Ordered JSON dumps its keys as inserted, so this checks the outcome order as well as the
    // values.
    EXPECT_EQ(exact.dump(), expected.dump()) << c.body;
  }
}

// With no bit read there are 2^0 = 1 outcomes: every basis state has code 0, and their
// probabilities sum to 1 under a key of zero characters.
TEST(ExactDistribution, NoBitsMakeOneOutcomeTheEmptyKey) {
  qasm::Program bare = exact_program("qubit[2] q; h q[0];");
  bare.pairs.clear();
  bare.bit_count = 0;
  const auto record = verdict::distribution(Json::object({{"distribution", {{"", 1}}}}), bare, nullptr, kPlenty);
  ASSERT_TRUE(record.ok()) << record.error().message;
  EXPECT_EQ((*record)["outcome"], "holds");
  EXPECT_EQ((*record)["outcomes"], 1);
  EXPECT_NEAR((*record)["distribution"][""].get<double>(), 1.0, 1e-15);
}

// The differences are 0 for 00 and 0.5 for both 01 and 11, so the distance is (0.5 + 0.5) / 2. The
// tied gaps keep outcome order, and 00 is listed despite its zero gap because fewer than four rows
// exist.
TEST(ExactDistribution, AFailureListsTheLargestGapsInOrder) {
  const Json record = checked(kBellByBits, R"({"00": 0.5, "01": 0.5})");
  EXPECT_EQ(record["outcome"], "fails");
  EXPECT_EQ(record["strength"], "proof");
  EXPECT_DOUBLE_EQ(record["distance"].get<double>(), 0.5);
  EXPECT_EQ(record["why"],
            "the exact distribution of the measured bits is 0.5000 from the intent's in total variation distance, "
            "past the tolerance 0.000000001, computed by the state vector, in double precision; the largest gaps: "
            "01 0.0000 against 0.5, 11 0.5000 against 0, 00 0.5000 against 0.5");
  ASSERT_EQ(record["largest_gaps"].size(), 3u);
  EXPECT_EQ(record["largest_gaps"][0].dump(), R"({"outcome":"01","program":0.0,"intent":0.5})");
  EXPECT_EQ(record.back().dump(), record["largest_gaps"].dump());
}

// 128 outcomes exceed the 64 that a record lists. The stated outcome has the gap 1 - 1/128; the
// other 127 tie at 1/128, and the list stops at four.
TEST(ExactDistribution, ManyOutcomesAreCountedNotListed) {
  std::string body = "qubit[7] q; bit[7] c;";
  for (int i = 0; i < 7; ++i) body += " h q[" + std::to_string(i) + "];";
  body += " c = measure q;";
  const Json record = checked(body, R"({"0000001": 1})");
  EXPECT_EQ(record["outcome"], "fails");
  EXPECT_EQ(record["outcomes"], 128);
  EXPECT_FALSE(record.contains("distribution"));
  ASSERT_EQ(record["largest_gaps"].size(), 4u);
  EXPECT_EQ(record["largest_gaps"][0]["outcome"], "0000001");
}

TEST(ExactDistribution, AStatedImpossibleOutcomeAddsNothing) {
  // The row for 01 compares 0 with 0, which leaves the sum unchanged.
  const Json record = checked(kBellByBits, R"({"00": 0.5, "11": 0.5, "01": 0})");
  EXPECT_EQ(record["outcome"], "holds");
  EXPECT_LT(record["distance"].get<double>(), 1e-15);
}

TEST(ExactDistribution, WhereTheCheckGivesWay) {
  // A non-null pointer alone selects the density matrix, even with default noise values.
  const catalog::BuiltinNoise quiet{};
  // The order of the checks shows here: 27 qubits also exceed the bound but report the width, and
  // the 30-qubit program reports its mid-way measurement. In the 3-qubit case the need is 1056
  // bytes above 256 MiB and the bound 1 byte above, so both print as 257 MiB.
  const struct {
    std::string body;
    std::uint64_t bound;
    const catalog::BuiltinNoise* noise;
    std::string why;
  } cases[] = {
      {"qubit[27] q; h q[0];", 1u << 30, nullptr,
       "27 qubits: wider than this check computes a distribution (26 qubits)"},
      // 16.5 · 2^25 + 2^28 bytes: 784 MiB, and nothing is allocated.
      {"qubit[25] q; h q[0];", 512 * kOneMiB, nullptr,
       "25 qubits: the state vector needs about 784 MiB, more than this job was admitted with (512 MiB)"},
      {"qubit[17] q; h q[0];", std::uint64_t{1} << 40, &quiet,
       "17 qubits under noise: the density matrix needs about 270592 MiB, more than this job was admitted with "
       "(1048576 MiB)"},
      {"qubit[3] q; h q[0];", 256 * kOneMiB + 1, &quiet,
       "3 qubits under noise: the density matrix needs about 257 MiB, more than this job was admitted with (257 MiB)"},
      {"qubit[30] q; bit c; h q[0]; c = measure q[0]; if (c) x q[1];", 1u << 30, nullptr,
       "the program measures in the middle, resets after a gate or acts on what it measured; this check computes the "
       "distribution of programs whose measurements all come at the end"},
  };
  for (const auto& c : cases) {
    const Json record = checked(c.body, R"({"0": 1})", c.bound, c.noise);
    // Comparing the whole dump also proves that no distance, outcome count or distribution is
    // added to an unchecked record.
    EXPECT_EQ(record.dump(), Json::object({{"kind", "distribution"},
                                           {"outcome", "unchecked"},
                                           {"strength", "none"},
                                           {"how", "none"},
                                           {"why", c.why},
                                           {"tolerance", 1e-9}})
                                 .dump())
        << c.body;
  }
}

TEST(ExactDistribution, UnderNoiseTheDensityMatrixAndTheReadoutFlip) {
  catalog::BuiltinNoise noise{};
  noise.readout = 0.125;
  // x leaves the qubit in 1, and the readout flip moves 0.125 of that to 0. The stated tolerance
  // replaces the default.
  const Json intent = Json::object({{"distribution", {{"0", 0.125}, {"1", 0.875}}}, {"tolerance", 1e-12}});
  const auto record =
      verdict::distribution(intent, exact_program("qubit q; bit c; x q; c = measure q;"), &noise, kPlenty);
  ASSERT_TRUE(record.ok()) << record.error().message;
  EXPECT_EQ((*record)["how"], "density_matrix");
  EXPECT_EQ((*record)["outcome"], "holds") << (*record)["why"];
  EXPECT_NE((*record)["why"].get<std::string>().find(
                "computed by the density matrix under the run's noise, in double precision"),
            std::string::npos);
  EXPECT_EQ((*record)["tolerance"], 1e-12);
}

TEST(ExactDistribution, TheMemoryNeed) {
  // 16 bytes per amplitude, a thirty-second of that (2^29 / 32 = 2^24), then the fixed 256 MiB.
  EXPECT_EQ(exact_distribution_bytes(25, false), 16 * (std::uint64_t{1} << 25) + (std::uint64_t{1} << 24) + 256 * kOneMiB);
  EXPECT_EQ(exact_distribution_bytes(26, false) / kOneMiB, 1312u);
  // Noise doubles the exponent: 2^32 entries at 16.5 bytes are 67584 MiB, plus 256.
  EXPECT_EQ(exact_distribution_bytes(16, true) / kOneMiB, 67840u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::verdict
