/*
 * Tests a debugger's probe from the outside: each case builds a small program, steps to a position
 * and checks the JSON answer or the state's digest. The programs pass through `probed_at`, which
 * starts a debugger and moves it, and mostly through `answer_of`, which takes the probe and
 * unwraps its result. Expected numbers come from states simple enough to work out by hand, such as
 * a Bell pair or a flipped qubit. Key lists are compared in order, so moving a member of the
 * answer fails a test even when its value is unchanged.
 */
#include "engine/debug/probe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/debugger.hpp"
#include "engine/debug/prepared.test.hpp"
#include "hash.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

// A position counts executed steps, so 0 is the state before the first gate, and declarations do
// not count. The helper returns a value, which rules out the fatal ASSERT macros: a failed start
// is recorded with ADD_FAILURE and an empty debugger is handed back.
Debugger probed_at(const std::string& body, std::size_t position, const char* method = "auto",
                   const char* noise = nullptr) {
  auto debugger = Debugger::start(prepared_for(body, method, noise), {});
  if (!debugger.ok()) {
    ADD_FAILURE() << debugger.error().message;
    return Debugger{};
  }
  EXPECT_TRUE(debugger->go_to(position).ok());
  return std::move(debugger).value();
}

// A refused probe is recorded as a failure and becomes a null JSON value, so tests that expect a
// refusal call `probe` themselves and read the error.
Json answer_of(const Debugger& debugger, const Probe& probe = {}) {
  auto answer = debugger.probe(probe);
  if (!answer.ok()) ADD_FAILURE() << answer.error().message;
  return answer.ok() ? std::move(answer).value() : Json();
}

// Two steps: position 1 stands after the H, with qubit 0 in |+⟩, and position 2 after the CX, with
// the pair entangled.
constexpr const char* kBellSteps = "qubit[2] q;\nh q[0];\ncx q[0], q[1];\n";

TEST(DebugProbe, ABellStateOnTheStateVector) {
  const Json answer = answer_of(probed_at(kBellSteps, 2, "statevector"));
  EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"ok", "method", "accuracy", "qubits", "bits", "position",
                                                       "at_end", "next", "last", "decisions", "outcomes", "weight",
                                                       "classical", "bloch", "entanglement", "state"}));
  const Json& state = answer["state"];
  EXPECT_EQ(keys_of(state),
            (std::vector<std::string>{"digest", "norm", "purity", "nonzero", "of", "amplitudes"}));
  // Only indices 0 (00) and 3 (11) of the four carry weight. When their p ties, the lower index is
  // listed first.
  EXPECT_EQ(state["nonzero"], 2);
  EXPECT_EQ(state["of"], 4);
  ASSERT_EQ(state["amplitudes"].size(), 2u);
  EXPECT_EQ(state["amplitudes"][0]["bits"], "00");
  EXPECT_EQ(state["amplitudes"][1]["bits"], "11");
  ASSERT_EQ(answer["bloch"].size(), 2u);
  // Half of a Bell pair is maximally mixed, so each qubit's Bloch vector shrinks to the origin.
  // The same mixing gives one full bit of entropy across the cut.
  for (const Json& bloch : answer["bloch"]) EXPECT_NEAR(bloch["length"].get<double>(), 0.0, 1e-12);
  EXPECT_EQ(answer["entanglement"]["cut"], Json::array({0}));
  EXPECT_NEAR(answer["entanglement"]["entropy_bits"].get<double>(), 1.0, 1e-12);
  EXPECT_EQ(answer["entanglement"]["schmidt_rank"], 2);

  // One qubit has no cut.
  EXPECT_TRUE(answer_of(probed_at("qubit q;\nx q;\n", 1))["entanglement"].is_null());
}

TEST(DebugProbe, ChosenQubitsAreOneToSixDistinctQubitsOfTheProgram) {
  const Debugger eight = probed_at("qubit[8] q;\nh q[0];\n", 0, "statevector");
  // One case for each way to be refused: a repeated qubit, an empty list, seven qubits where six
  // are the limit, and qubit 8 where the last one is 7.
  const std::vector<std::vector<std::uint32_t>> refused = {{0, 0}, {}, {0, 1, 2, 3, 4, 5, 6}, {8}};
  for (const auto& qubits : refused) {
    Probe probe;
    probe.qubits = qubits;
    probe.cut = std::vector<std::uint32_t>{9};  // asked for too, and never reached
    auto answer = eight.probe(probe);
    ASSERT_FALSE(answer.ok()) << qubits.size();
    // The cut {9} is out of range too, so this message also shows that the qubits are checked
    // before the cut.
    EXPECT_EQ(answer.error().message, "probe.qubits: from 1 to 6 of the program's 8 qubits, each once");
  }
  Probe probe;
  probe.qubits = std::vector<std::uint32_t>{1, 0};
  const Json answer = answer_of(probed_at(kBellSteps, 1, "statevector"), probe);
  // The reduced state sits right after "bloch", whose index is 13, and moves "entanglement" from
  // 14 to 15.
  EXPECT_EQ(keys_of(answer)[14], "reduced");
  EXPECT_EQ(answer["reduced"]["qubits"], Json::array({1, 0}));
  // After H on qubit 0, the reduced state of [1, 0] is |0⟩⟨0| ⊗ |+⟩⟨+|.
  EXPECT_NEAR(answer["reduced"]["matrix"][1][1][0].get<double>(), 0.5, 1e-12);
  // With qubit 1 listed first, index 1 means qubit 1 = 0 and qubit 0 = 1, while index 2 means the
  // reverse. Reading the list in the other order would exchange the 0.5 and the 0.
  EXPECT_NEAR(answer["reduced"]["matrix"][2][2][0].get<double>(), 0.0, 1e-12);
}

TEST(DebugProbe, FourteenQubitsWithoutACutGetTheCutsNote) {
  // The default cut takes the first 7 of 14 qubits and leaves 7, so neither side is within six.
  // The refusal arrives as a note inside an answer that otherwise succeeds.
  const Json answer = answer_of(probed_at("qubit[14] q;\nh q[0];\n", 1, "statevector"));
  EXPECT_EQ(answer["entanglement"],
            (Json{{"note", "the entanglement across a cut is computed here when one side has at most 6 qubits"}}));
}

TEST(DebugProbe, WhereThePathStandsAndWhatItRecorded) {
  const std::string body = "qubit[2] q;\nbit[2] c;\nx q[1];\nc[0] = measure q[0];\nc[1] = measure q[1];\n";
  const Json start = answer_of(probed_at(body, 0));
  EXPECT_TRUE(start["last"].is_null());
  EXPECT_EQ(start["next"]["step"], 0);
  EXPECT_FALSE(start["at_end"]);

  Probe probe;
  probe.length = true;
  probe.outline = true;
  const Debugger end = probed_at(body, 3);
  const Json answer = answer_of(end, probe);
  // The highest bit is written first: c[1] = 1, then c[0] = 0. The "outcomes" list below runs the
  // other way, in the order of measurement.
  EXPECT_EQ(answer["classical"], "10");
  EXPECT_TRUE(answer["at_end"]);
  EXPECT_TRUE(answer["next"].is_null());
  EXPECT_EQ(answer["last"]["step"], 2);
  EXPECT_EQ(answer["position"], 3);
  EXPECT_EQ(answer["length"], answer["position"]);
  EXPECT_EQ(answer["outline"].size(), 3u);
  EXPECT_EQ(answer["outcomes"], Json::array({0, 1}));
  // Both measurements are certain, each with p = 1, so the path keeps its whole weight.
  EXPECT_EQ(answer["weight"], 1.0);
  ASSERT_EQ(answer["decisions"].size(), 2u);
  // The decision's position is the one it was taken from: two steps had run before the second
  // measurement. That measurement is the body's fifth line, and the expected 6 counts one line
  // ahead of the body.
  EXPECT_EQ(answer["decisions"][1], Json::parse(R"({"position": 2, "step": 2, "kind": "measure", "line": 6,
      "qubit": 1, "bit": 1, "outcome": 1, "p": 1.0, "by": "certain"})"));

  // The length is where the path ends, found on a copy.
  const Debugger middle = probed_at(body, 1);
  // Finding the length means running on to the end at 3, yet the debugger itself must still stand
  // at 1 with one executed step.
  EXPECT_EQ(answer_of(middle, probe)["length"], 3);
  EXPECT_EQ(middle.position, 1u);
  EXPECT_EQ(middle.executed.size(), 1u);
}

TEST(DebugProbe, TheDensityMatrixShowsTheNoiseFreePathOnlyUnderNoise) {
  const Json noiseless = answer_of(probed_at(kBellSteps, 2, "density_matrix"));
  EXPECT_FALSE(noiseless.contains("ideal"));
  EXPECT_EQ(keys_of(noiseless["state"]),
            (std::vector<std::string>{"digest", "trace", "purity", "nonzero", "of", "probabilities"}));
  EXPECT_NEAR(noiseless["entanglement"]["log_negativity"].get<double>(), 1.0, 1e-12);

  const Json noisy = answer_of(probed_at(kBellSteps, 2, "auto", R"({"depolarizing_2q": 0.15})"));
  // "ideal" is placed before "state", so the state stays the last member with or without noise.
  EXPECT_EQ(keys_of(noisy).back(), "state");
  const Json& ideal = noisy["ideal"];
  EXPECT_EQ(keys_of(ideal), (std::vector<std::string>{"probabilities", "fidelity", "bloch", "note"}));
  EXPECT_EQ(ideal["probabilities"].size(), 2u);
  // The CX's depolarizing leaves the Bell state with weight 0.85, and three of
  // the fifteen Pauli pairs (XX, YY, ZZ, 0.01 each) map it to itself.
  EXPECT_NEAR(ideal["fidelity"].get<double>(), 0.88, 1e-12);
}

TEST(DebugProbe, TheDigestOfAFloatingPointStateIsTaggedLittleEndian) {
  // x on qubit 0 and y on qubit 2: amplitude i at index 0b101, qubit 0 the
  // high bit. b3sum of the tag, the byte 1, 03 00 00 00 and the sixteen doubles.
  const Json answer = answer_of(probed_at("qubit[3] q;\nx q[0];\ny q[2];\n", 2, "statevector"));
  EXPECT_EQ(answer["state"]["digest"], "d90f80b588008c6630bf91b5372bcdb0dcd86f3646b825b9783b354b349e2c12");

  // The exact method's digest is the fixed-point state's own hash.
  const Debugger exact = probed_at("qubit[3] q;\nx q[0];\ny q[2];\n", 2, "exact");
  // `std::get` throws if the exact method holds another form of state, so this line checks the
  // representation as well as the hash.
  EXPECT_EQ(answer_of(exact)["state"]["digest"],
            hash::hex(std::get<quantum::StateVector>(exact.state.form).statevector_hash()));
  // A density matrix hashes under its own tag.
  EXPECT_NE(hash::hex(digest(probed_at("qubit q;\n", 0, "density_matrix").state)),
            hash::hex(digest(probed_at("qubit q;\n", 0, "statevector").state)));
}

TEST(DebugProbe, TheDigestIsTheSameOnOneThreadAndOnEight) {
  // Sixteen H and sixteen RZ gates, a measurement and a last H make 34 steps, so position 34 is
  // the end. A measurement needs a probability summed over many amplitudes, where a different
  // split between threads could round differently, and a single changed bit would change the
  // digest.
  std::string body = "qubit[16] q;\nbit c;\n";
  for (int q = 0; q < 16; ++q) body += "h q[" + std::to_string(q) + "];\nrz(0.3) q[" + std::to_string(q) + "];\n";
  body += "c = measure q[3];\nh q[3];\n";
  std::string digests[2];
  const std::size_t threads[2] = {1, 8};
  for (int i = 0; i < 2; ++i) {
    // The override has to outlive both the run and the probe, so it is declared before them and
    // ends with each turn of the loop.
    const zuverur_sv::ProcessorOverride processors(threads[i]);
    digests[i] = answer_of(probed_at(body, 34, "statevector"))["state"]["digest"];
  }
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
