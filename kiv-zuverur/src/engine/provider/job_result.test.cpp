/*
 * Checks the result document and its refusals by running small programs through read_named and
 * result_of with hand-made counts. request_of turns QASM text and a shot number into a Request,
 * measured_of turns a dense table into sparse counts with a provenance, and the tests compare the
 * document's members or the exact error text. The table must sum to the request's shots unless a
 * refusal is what the test wants. The last test covers the labels of CountsSource alone.
 */
#include "engine/provider/job_result.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "json.hpp"

namespace kiv_zuverur::engine::provider {
namespace {

// The JSON holds no provider, so "braket" serves as the fallback name read_named accepts.
Request request_of(const std::string& qasm, std::uint64_t shots) {
  Json json = Json::object();
  json["qasm"] = qasm;
  json["shots"] = shots;
  auto read = read_named(json, "braket");
  EXPECT_TRUE(read.ok()) << read.error().message;
  return std::move(read).value();
}

// The counts of a register as a table, one entry per register value, kept
// as the provider's sparse counts.
Measured measured_of(const std::vector<std::uint64_t>& table, std::string provenance = "simulator:sv1") {
  Measured measured;
  for (std::size_t value = 0; value < table.size(); ++value) {
    // Zeros are skipped, so the table's length means nothing to result_of: {5, 0, 0, 0, 5} becomes
    // the two entries 0 and 4.
    if (table[value] != 0) measured.counts[value] = table[value];
  }
  measured.provider = Json{{"name", "braket"}, {"provenance", std::move(provenance)}};
  measured.compiled = Json::object();
  measured.job = Json::object();
  measured.cost = Json::object();
  measured.energy = Json::object();
  return measured;
}

// Only 00 and 11 can come out, each with probability 1/2, so with 10 shots the table {5, 0, 0, 5}
// matches the exact distribution perfectly.
constexpr const char* kBellProgram = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// Only simulators and emulators may carry a suffix after a colon, and the words are
// case-sensitive, which is why "silicon:ankaa" and "Simulator" are refused.
TEST(ResultOf, ProvenanceGivesTheClassOrTheRefusal) {
  const Request bell = request_of(kBellProgram, 10);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"silicon", "measured"},
      {"simulator:sv1", "simulated"},
      {"emulator", "simulated"},
      {"silicon:ankaa", "the provider's provenance \"silicon:ankaa\" is not silicon, a simulator or an emulator"},
      {"Simulator", "the provider's provenance \"Simulator\" is not silicon, a simulator or an emulator"},
      {"", "the provider's provenance \"\" is not silicon, a simulator or an emulator"},
  };
  for (const auto& [provenance, expected] : cases) {
    auto document = result_of(bell, measured_of({5, 0, 0, 5}, provenance), Stated{});
    // One string holds either the class or the error message, so accepted and refused provenances
    // share the same table of cases.
    const std::string got = document.ok() ? document->at("accuracy").at("class").get<std::string>()
                                          : document.error().message;
    EXPECT_EQ(got, expected) << provenance;
  }
  Measured no_word = measured_of({5, 0, 0, 5});
  // A provenance that is not a string is refused with an ordinary error rather than throwing out
  // of the JSON library.
  no_word.provider = Json{{"provenance", 3}};
  EXPECT_EQ(result_of(bell, std::move(no_word), Stated{}).error().message,
            "the provider's provenance \"\" is not silicon, a simulator or an emulator");
}

TEST(ResultOf, ApproximateSimulatorIsSaidAndAnApproximateProcessorRefused) {
  const Request bell = request_of(kBellProgram, 10);
  Stated approximate;
  approximate.approximate = true;
  // The provenance here is the default "simulator:sv1"; the same statement about "silicon" is
  // refused below.
  const Json document = result_of(bell, measured_of({5, 0, 0, 5}), approximate).value();
  const Json& accuracy = document.at("accuracy");
  ASSERT_EQ(accuracy.size(), 3U);
  // The order of members is part of what is checked: class, then approximate, then note.
  EXPECT_EQ(accuracy.begin().key(), "class");
  EXPECT_EQ(std::next(accuracy.begin()).key(), "approximate");
  const std::string note = accuracy.at("note").get<std::string>();
  EXPECT_TRUE(note.ends_with("not what a device would; the provider states this simulator is approximate, so its "
                             "counts may depart from the program's exact distribution by more than the shots alone"))
      << note;
  EXPECT_EQ(result_of(bell, measured_of({5, 0, 0, 5}, "silicon"), approximate).error().message,
            "a processor's counts are not approximate; a simulator's may be");
}

TEST(ResultOf, CountsThatDoNotCoverTheRegisterOrTheShotsAreRefused) {
  const Request bell = request_of(kBellProgram, 10);
  // The sum of 10 is right, but value 4 lies beyond a two-qubit register, whose values are 0 to 3.
  // The message then counts outcomes up to the greatest value, 4 + 1 = 5; in the next two cases
  // the register is respected and it says 2^2 = 4.
  EXPECT_EQ(result_of(bell, measured_of({5, 0, 0, 0, 5}), Stated{}).error().message,
            "the provider's counts are 5 outcomes summing to 10, for 2 qubits and 10 shots");
  EXPECT_EQ(result_of(bell, measured_of({5, 0, 0, 4}), Stated{}).error().message,
            "the provider's counts are 4 outcomes summing to 9, for 2 qubits and 10 shots");
  EXPECT_EQ(result_of(bell, measured_of({5, 0, 6}), Stated{}).error().message,
            "the provider's counts are 4 outcomes summing to 11, for 2 qubits and 10 shots");
  // A count that would overflow 64 bits is summed whole.
  Measured huge = measured_of({});
  // The sum is 2^64 - 1 + 2 = 2^64 + 1. In 64 bits it would wrap to 1, and the message would name
  // a wrong total.
  huge.counts = {{0, UINT64_MAX}, {3, 2}};
  EXPECT_EQ(result_of(bell, std::move(huge), Stated{}).error().message,
            "the provider's counts are 4 outcomes summing to 18446744073709551617, for 2 qubits and 10 shots");
  // 2^n is a number, not a table: a register of 70 qubits is named whole.
  const Request wide = request_of("OPENQASM 3.0; qubit[70] q; bit[1] c; c[0] = measure q[0];", 10);
  // Nine counts against 10 shots force the refusal, whose text then has to print 2^70, far beyond
  // 64 bits.
  EXPECT_EQ(result_of(wide, measured_of({9}), Stated{}).error().message,
            "the provider's counts are 1180591620717411303424 outcomes summing to 9, for 70 qubits and 10 shots");
}

TEST(ResultOf, RegisterValuesBecomeBitStringsOfTheClassicalBits) {
  // Qubit 0 into bit 0, qubit 1 into bit 1: register 1 reads "01", 2 reads "10".
  const Json straight = result_of(request_of("OPENQASM 3.0; qubit[2] q; bit[2] c; c = measure q;", 10),
                                  measured_of({1, 4, 2, 3}), Stated{})
                            .value();
  // Keys come most frequent first, and classical bit 0 is the rightmost character. The table gives
  // register 1 four shots, so "01" leads.
  EXPECT_EQ(json::dump(straight.at("counts")), R"({"01":4,"11":3,"10":2,"00":1})");
  // Qubit 0 into bit 1 only: registers 1 and 3 both read "10" and are summed;
  // qubit 1 is measured into nothing and does not show.
  const Json crossed = result_of(request_of("OPENQASM 3.0; qubit[2] q; bit[2] c; c[1] = measure q[0];", 10),
                                 measured_of({1, 4, 2, 3}), Stated{})
                           .value();
  // Registers 1 and 3 add up to 4 + 3 = 7; registers 0 and 2, where qubit 0 read 0, add up to 1 +
  // 2 = 3.
  EXPECT_EQ(json::dump(crossed.at("counts")), R"({"10":7,"00":3})");
  // Outcomes are counted after the merging: four register values, two bit strings.
  EXPECT_EQ(crossed.at("distinct_outcomes"), 2);
}

TEST(ResultOf, DocumentMembersInOrderAndTheIdealComparison) {
  const Json document = result_of(request_of(kBellProgram, 10), measured_of({5, 0, 0, 5}), Stated{}).value();
  std::string keys;
  // Json iterates in insertion order, so this string pins the order in which result_of writes its
  // members; adding or moving one there means changing the expected text.
  for (auto it = document.begin(); it != document.end(); ++it) keys += it.key() + " ";
  EXPECT_EQ(keys,
            "method qubits gates accuracy shots provider calibration compiled job ideal cost energy counts_source "
            "execution counts distinct_outcomes omitted_shots engine schema ");
  // The h and the cx count; the measurement does not.
  EXPECT_EQ(document.at("gates"), 2);
  // Stated{} leaves counts_source empty, and the document then calls the counts the vendor's own.
  EXPECT_EQ(document.at("counts_source"), "vendor_counts");
  Stated probabilities;
  probabilities.counts_source = CountsSource{CountsSource::Value::Probabilities};
  EXPECT_EQ(result_of(request_of(kBellProgram, 10), measured_of({5, 0, 0, 5}), probabilities).value().at("counts_source"),
            "probabilities");
  const Json& ideal = document.at("ideal");
  EXPECT_EQ(ideal.at("computed"), true);
  EXPECT_NEAR(ideal.at("total_variation_distance").get<double>(), 0.0, 1e-12);
  EXPECT_NEAR(ideal.at("hellinger_fidelity").get<double>(), 1.0, 1e-12);
  EXPECT_EQ(ideal.at("ideal_outcomes"), 2);
  // Two outcomes of probability 1/2: 0.5 * 2 * sqrt(2 * 1/4 / (pi * 10)).
  EXPECT_NEAR(ideal.at("sampling_tvd_expected").get<double>(), std::sqrt(0.5 / (3.141592653589793 * 10)), 1e-15);

  // A provider that gave "01" for a program that never does is half away.
  const Json off = result_of(request_of(kBellProgram, 10), measured_of({5, 5, 0, 0}), Stated{}).value();
  // Half the sum of the differences: "00" agrees at 1/2, "01" has 1/2 too much and "11" 1/2 too
  // little, so (0 + 0.5 + 0.5) / 2 = 0.5.
  EXPECT_NEAR(off.at("ideal").at("total_variation_distance").get<double>(), 0.5, 1e-12);
}

TEST(ResultOf, TooManyQubitsForTheExactDistributionIsSaidNotRefused) {
  // 22 is kMostIdealQubits, the last size that gets the comparison. At 23 the document is still
  // built, with the reason in place of the distances.
  for (const std::uint32_t n : {22U, 23U}) {
    const std::string qasm = "OPENQASM 3.0; qubit[" + std::to_string(n) + "] q; bit[1] c; c[0] = measure q[0];";
    const Json ideal = result_of(request_of(qasm, 3), measured_of({3}), Stated{}).value().at("ideal");
    if (n == 22) {
      EXPECT_EQ(ideal.at("computed"), true);
    } else {
      EXPECT_EQ(json::dump(ideal),
                R"({"computed":false,"why":"23 qubits; the exact distribution is set beside a result of at most 22"})");
    }
  }
}

TEST(ResultOf, MostFrequentOutcomesAreKeptAndTheRestCountedAsOmitted) {
  // 17 measured qubits, 65537 outcomes seen: two shots each, except the
  // last register value, seen once.
  const std::string qasm = "OPENQASM 3.0; qubit[17] q; bit[17] c; c = measure q;";
  for (const std::size_t seen : {std::size_t{65536}, std::size_t{65537}}) {
    std::vector<std::uint64_t> counts(std::size_t{1} << 17, 0);
    std::uint64_t shots = 0;
    // The inner assignment sets the count, and its value is then added to shots, so the request's
    // shots match the table: 2 * 65535 + 1 = 131071 for 65536 outcomes, 131073 for 65537.
    for (std::size_t i = 0; i < seen; ++i) shots += counts[i] = i + 1 == seen ? 1 : 2;
    const Json document = result_of(request_of(qasm, shots), measured_of(counts), Stated{}).value();
    EXPECT_EQ(document.at("distinct_outcomes"), seen);
    EXPECT_EQ(document.at("counts").size(), std::min<std::size_t>(seen, kMostKeptOutcomes));
    // One outcome past the limit drops the least frequent, the one seen once, so a single shot is
    // omitted.
    EXPECT_EQ(document.at("omitted_shots"), seen > kMostKeptOutcomes ? 1 : 0);
    // Equal counts in ascending bit-string order.
    EXPECT_EQ(document.at("counts").begin().key(), std::string(17, '0'));
  }
}

TEST(ResultOf, AmongEqualCountsTheGreatestBitStringsAreLeftOut) {
  // 65537 outcomes of one shot each: the greatest, "1" and sixteen "0", goes.
  const std::string qasm = "OPENQASM 3.0; qubit[17] q; bit[17] c; c = measure q;";
  Measured measured = measured_of({});
  // Value 65536 is 2^16, the only one here with the 17th bit set, and therefore the greatest bit
  // string.
  for (std::uint64_t value = 0; value <= 65536; ++value) measured.counts[value] = 1;
  measured.counts[5] = 3;  // the most frequent comes first
  // 65536 outcomes of one shot plus the one of three make 65539 shots.
  const Json document = result_of(request_of(qasm, 65539), std::move(measured), Stated{}).value();
  const Json& counts = document.at("counts");
  EXPECT_EQ(counts.size(), kMostKeptOutcomes);
  // Register value 5 is binary 101, padded to the 17 classical bits.
  EXPECT_EQ(counts.begin().key(), "00000000000000101");
  EXPECT_EQ(std::next(counts.begin()).key(), std::string(17, '0'));
  EXPECT_FALSE(counts.contains("1" + std::string(16, '0')));
  EXPECT_TRUE(counts.contains("0" + std::string(16, '1')));
  EXPECT_EQ(document.at("distinct_outcomes"), 65537);
  EXPECT_EQ(document.at("omitted_shots"), 1);
  // The distances count the outcome left out: uniform counts over 2^16 + 1
  // outcomes against a program that always reads all zeros.
  EXPECT_NEAR(document.at("ideal").at("total_variation_distance").get<double>(), 1.0 - 1.0 / 65539, 1e-12);
}

TEST(ResultOf, NoClassicalBitsGiveTheEmptyBitString) {
  // A program the reader gives no measured bits (the reader itself
  // measures every qubit of a program that measures none).
  Request request = request_of("OPENQASM 3.0; qubit[2] q; h q[0];", 10);
  // Both fields are cleared after reading, since they describe the same mapping from qubits to
  // classical bits.
  request.program.bit_count = 0;
  request.program.pairs.clear();
  const Json document = result_of(request, measured_of({3, 7}), Stated{}).value();
  // With no bits to tell them apart, registers 0 and 1 fall into one outcome of 3 + 7 = 10 shots.
  // The exact distribution likewise has a single outcome of probability 1, although q[0] is in
  // superposition.
  EXPECT_EQ(json::dump(document.at("counts")), R"({"":10})");
  EXPECT_EQ(document.at("ideal").at("ideal_outcomes"), 1);
  EXPECT_NEAR(document.at("ideal").at("total_variation_distance").get<double>(), 0.0, 1e-15);
  EXPECT_NEAR(document.at("ideal").at("hellinger_fidelity").get<double>(), 1.0, 1e-15);
}

TEST(CountsSource, LabelsReadBackExactly) {
  for (const auto value : {CountsSource::Value::Shots, CountsSource::Value::VendorCounts,
                           CountsSource::Value::Probabilities}) {
    EXPECT_EQ(CountsSource::from_label(CountsSource{value}.label()), CountsSource{value});
  }
  // Labels are matched exactly, so a capital letter is enough to get nothing back.
  EXPECT_EQ(CountsSource::from_label("Shots"), std::nullopt);
  EXPECT_EQ(CountsSource{CountsSource::Value::VendorCounts}.label(), "vendor_counts");
}

}  // namespace
}  // namespace kiv_zuverur::engine::provider
