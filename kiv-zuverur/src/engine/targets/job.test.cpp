/*
 * Pins what a job on a device target refuses, records and answers, from the request down to the
 * counts. Small helpers build a request and a plan, and the tests pass them through preparation
 * alone or through the whole run. Targets without any figures serve where the noisy answer must
 * equal the ideal one, and a built-in target or a hand-set readout error where noise must show.
 * Messages and member lists are mostly compared in full, so rewording a refusal or reordering a
 * result fails here.
 */
#include "engine/targets/job.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/targets/library.hpp"
#include "engine/targets/placement.test.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::targets::job {
namespace {

namespace jobfx = placement_fixture;

// Ideally this reads "00" or "11", each with probability 1/2, so any other string in the counts
// comes from noise or a misplaced bit.
constexpr const char* kJobBell =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
// Ideally this reads "1" every time, which makes it the program for checks that need a single
// certain outcome.
constexpr const char* kJobFlip = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; x q[0]; c = measure q;";

// A chain of plain qubits offering rz, sx, x and cz with no figures at all,
// as a document a request can carry.
Target quiet_chain(std::uint16_t qubits) {
  Target target = jobfx::target_of(jobfx::Device{qubits, jobfx::chain(qubits), {}, {}});
  target.source.format = "kiv.zuverur.target/1";
  return target;
}

// A plain string converts to a JSON string here, so one helper serves both a built-in target's
// name and a whole document.
Json job_request(const char* qasm, const Json& target) {
  Json request = Json::object();
  request["qasm"] = qasm;
  request["target"] = target;
  return request;
}

// The memory is 2^30 bytes, 1 GiB; the test that varies the bound overwrites it on its own plan.
catalog::Plan job_plan(const char* method) {
  catalog::Plan plan;
  plan.method = method;
  plan.memory_bytes = std::uint64_t{1} << 30;
  return plan;
}

// The message is streamed only when the expectation fails, so the error is not asked for on a good
// result. After a failure the caller gets an empty object, and its next `at` throws, which ends
// the test.
Json ran_ok(const Json& request, const char* method) {
  auto result = run(request, job_plan(method));
  EXPECT_TRUE(result.ok()) << result.error().message;
  return result.ok() ? std::move(result).value() : Json::object();
}

// The JSON type keeps insertion order, so comparing this list checks the order of the members as
// well as their names.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
  return names;
}

std::uint64_t counted_shots(const Json& result) {
  std::uint64_t total = 0;
  for (const auto& [bits, count] : result.at("counts").items()) total += count.get<std::uint64_t>();
  return total;
}

// Each request breaks a rule of the preparation, and the one with both an unknown target and a
// "noise" member breaks two: it must hear about the target, which fixes the order of those checks.
TEST(TargetJobPrepare, RefusesInTheOrderOfItsChecks) {
  const Json line = "synthetic-line-5";
  struct Case {
    Json request;
    std::string message;  // the whole refusal, or its start when `prefix`
    bool prefix = false;
  };
  Json with_noise = job_request(kJobBell, line);
  // An empty object already counts as giving noise; only its presence matters, not what it holds.
  with_noise["noise"] = Json::object();
  Json unknown_with_noise = job_request(kJobBell, "no-such-target");
  unknown_with_noise["noise"] = Json::object();
  Json no_target = Json::object();
  no_target["qasm"] = kJobBell;
  Json amplitudes = job_request(kJobBell, line);
  amplitudes["amplitudes"] = Json::array({"00"});
  // Three cases share this refusal, one for each way of not measuring at the end: a gate after a
  // measurement, a reset after a gate, and a gate conditioned on a measured bit.
  const std::string at_end =
      "a run on a target takes programs whose measurements all come at the end: this one measures a qubit and then "
      "acts on it, resets one after its first gate, or acts on measured bits";
  // The case with the non-dyadic angle has to stay last, since the checks after the loop take it
  // with `back()`. The prefix flag is for messages that go on with text from elsewhere: the list
  // of built-in names, or the angle's own diagnostic.
  const std::vector<Case> cases = {
      {with_noise,
       "a job with a target takes its noise from the target's calibration: give \"noise\" or \"target\", not both"},
      {unknown_with_noise, "no built-in target named \"no-such-target\"; the built-in targets are ", true},
      {no_target, "\"target\" is a target document (kiv.zuverur.target/1) or a built-in target's name"},
      {amplitudes, "a run on a target is noisy: it answers counts and expectation values, not amplitudes"},
      {job_request("OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0];",
                   line),
       at_end},
      {job_request("OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; h q[0]; reset q[0];", line), at_end},
      {job_request("OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[1] c; c[0] = measure q[0]; "
                   "if (c[0]) x q[1];",
                   line),
       at_end},
      {job_request("OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; rz(0.3) q[0];", line),
       "a run on a target compiles the program exactly to the device's own gates, so every angle must be a dyadic "
       "multiple of 2π (2πm/2^k): ",
       true},
  };
  for (const Case& c : cases) {
    const auto prepared = prepare(c.request);
    ASSERT_FALSE(prepared.ok()) << c.request.dump();
    const std::string& got = prepared.error().message;
    if (c.prefix) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the message begins with the expected text.
      EXPECT_EQ(got.rfind(c.message, 0), 0u) << got;
    } else {
      EXPECT_EQ(got, c.message) << c.request.dump();
    }
  }
  // The dyadic refusal carries the reader's own diagnostic after its colon.
  const auto rz = prepare(cases.back().request);
  EXPECT_NE(rz.error().message.find("is not a dyadic multiple of 2π"), std::string::npos) << rz.error().message;
  // The code in brackets is six characters long, hence the 6; it must be the very end of the
  // message.
  EXPECT_EQ(rz.error().message.substr(rz.error().message.size() - 6), "[Q500]");
}

// A null "noise" and an empty "amplitudes" list count as not given, so neither triggers its
// refusal. The angle π/4 is 2π·1/2^3 and so dyadic, unlike the 0.3 refused above.
TEST(TargetJobPrepare, PassesNullNoiseEmptyAmplitudesAndDyadicAngles) {
  Json request = job_request(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; rz(pi/4) q[0]; h q[1]; c = measure q;",
      "synthetic-line-5");
  request["noise"] = nullptr;
  request["amplitudes"] = Json::array();
  const auto prepared = prepare(request);
  ASSERT_TRUE(prepared.ok()) << prepared.error().message;
  EXPECT_EQ(prepared->target.name, "synthetic-line-5");
  // The map has an entry for each of the two program qubits, which is what turning an outcome into
  // bits looks up.
  EXPECT_EQ(prepared->noise.map.size(), 2u);
  // There is always one channel group more than there are ops, so the valid group indices run from
  // 0 to the number of ops inclusive.
  EXPECT_EQ(prepared->noise.channels.size(), prepared->noise.ops.size() + 1);
}

// The run is filled in by hand with just the parts the reading uses: the bit count, the
// measurement pairs and the qubit map. Everything else stays at its default, and no target is
// needed.
TEST(TargetJobReads, WritesEachMeasuredBitAtItsPlaceAndNothingElse) {
  Prepared run;
  run.form.program.bit_count = 3;
  run.form.program.pairs = {{0, 0}, {2, 2}};
  run.noise.map = {0, 1, 2};
  // Simulated qubit 0 is the outcome's highest bit: q0 read 1, q2 read 0.
  EXPECT_EQ(reads(run, 0b100, 3), "001");
  // Here q2 sits at simulated qubit 2, shift 0, and reads 1; it writes c2, the first character of
  // three.
  EXPECT_EQ(reads(run, 0b001, 3), "100");
  EXPECT_EQ(reads(run, 0b111, 3), "101");  // c1 is written by no measurement
  // Program qubits land on other simulated qubits after routing.
  run.noise.map = {2, 5, 0};
  // Now q0 is at simulated qubit 2 and reads the lowest bit, 1, into c0. In the next line q2, at
  // simulated qubit 0, reads the highest bit into c2. The entry 5 belongs to q1, which is not
  // measured, so it is never looked at.
  EXPECT_EQ(reads(run, 0b001, 3), "001");
  EXPECT_EQ(reads(run, 0b100, 3), "100");
  // A qubit with no place in the map leaves its bit alone.
  run.noise.map = {1};
  // With n = 2, q0 is at simulated qubit 1 and reads the low bit: 0 in the first word, 1 in the
  // second. The map has no entry for q2, so c2 stays 0 both times.
  EXPECT_EQ(reads(run, 0b10, 2), "000");
  EXPECT_EQ(reads(run, 0b01, 2), "001");
}

// Disjoint supports give the extremes: the spread sums to 2, halved to 1, and every product is 0.
// Equal halves give √0.25 + √0.25 = 1 and no spread. Two empty distributions never enter the walk
// and keep both sums at 0.
TEST(TargetJobDistance, TakesTheUnionOfBothSupports) {
  struct Case {
    Distribution a, b;
    double spread, fidelity;
  };
  const std::vector<Case> cases = {
      {{{"0", 1.0}}, {{"1", 1.0}}, 1.0, 0.0},
      {{{"0", 0.5}, {"1", 0.5}}, {{"0", 0.5}, {"1", 0.5}}, 0.0, 1.0},
      {{}, {}, 0.0, 0.0},
      {{{"00", 0.25}, {"11", 0.75}}, {{"11", 1.0}}, 0.25, 0.75},
  };
  for (const Case& c : cases) {
    const auto [spread, fidelity] = distance(c.a, c.b);
    EXPECT_DOUBLE_EQ(spread, c.spread);
    EXPECT_NEAR(fidelity, c.fidelity, 1e-15);
    // Swapping the arguments must give exactly the same doubles: |x - y| and x·y do not depend on
    // the order, and the strings are visited in the same sequence either way.
    EXPECT_EQ(distance(c.b, c.a), distance(c.a, c.b));
  }
}

// Two programs are prepared on one target, so whatever differs between their records comes from
// the program and whatever agrees comes from the target.
TEST(TargetJobRecord, NamesTheTargetByItsHashAndDiffersBetweenProgramsOnlyInPlacementAndNoise) {
  const auto bell = prepare(job_request(kJobBell, "synthetic-line-5"));
  const auto flip = prepare(job_request(kJobFlip, "synthetic-line-5"));
  ASSERT_TRUE(bell.ok()) << bell.error().message;
  ASSERT_TRUE(flip.ok()) << flip.error().message;
  const Json a = target_json(*bell);
  const Json b = target_json(*flip);
  EXPECT_EQ(member_names(a),
            (std::vector<std::string>{"name", "hash", "hash_is", "calibration", "source", "placement", "noise"}));
  EXPECT_EQ(a.at("name"), "synthetic-line-5");
  EXPECT_EQ(a.at("hash"), library::get("synthetic-line-5")->hash());
  EXPECT_EQ(a.at("hash_is"), "BLAKE3 of the target document's RFC 8785 text");
  EXPECT_EQ(a.at("calibration"), bell->target.to_json().at("calibration"));
  EXPECT_EQ(a.at("source"), bell->target.to_json().at("source"));
  EXPECT_EQ(a.at("placement"), layout::placement_json(bell->placement));
  EXPECT_EQ(a.at("noise"), bell->noise.summary);
  // These five members are the target's alone, which lets results of different programs be
  // recognised as coming from the same device.
  for (const char* same : {"name", "hash", "hash_is", "calibration", "source"}) EXPECT_EQ(a.at(same), b.at(same));
  // One program has two qubits and the other has one, so their placements cannot coincide.
  EXPECT_NE(a.at("placement"), b.at("placement"));

  // A calibration that states neither identifier nor timestamp is {}.
  const auto quiet = prepare(job_request(kJobBell, quiet_chain(3).to_json()));
  ASSERT_TRUE(quiet.ok()) << quiet.error().message;
  const Json record = target_json(*quiet);
  EXPECT_EQ(record.at("calibration"), Json::object());
  EXPECT_EQ(record.at("hash_is"), a.at("hash_is"));
}

// The refused method is a real one elsewhere, but it has no place for noise. The request itself is
// good, so the refusal comes from the choice of method alone.
TEST(TargetJobRun, RefusesAMethodThatIsNotNoisy) {
  const auto refused = run(job_request(kJobBell, "synthetic-line-5"), job_plan("statevector"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "a run on a target runs on density_matrix or trajectories, not statevector");
  // Preparation comes first: its refusal is the run's.
  Json with_noise = job_request(kJobBell, "synthetic-line-5");
  with_noise["noise"] = Json::object();
  // The method given here is an allowed one, and the run must pass the preparation's message on
  // unchanged, with nothing put in front of it.
  EXPECT_EQ(run(with_noise, job_plan("density_matrix")).error().message, prepare(with_noise).error().message);
}

// Without figures the noise model changes nothing, so both methods must give the ideal Bell
// answer. The test also fixes the shape of each result: its members, their order and the wording
// of its notes.
TEST(TargetJobRun, ABellPairOnAFigureFreeTargetMatchesItsIdealDistribution) {
  Json request = job_request(kJobBell, quiet_chain(3).to_json());
  request["shots"] = 200;
  request["observables"] = Json::array({"Z0 Z1"});
  const Json dm = ran_ok(request, "density_matrix");
  EXPECT_EQ(member_names(dm),
            (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "counts", "distinct_outcomes",
                                      "omitted_shots", "expectations", "ideal", "target"}));
  EXPECT_EQ(dm.at("method"), "density_matrix");
  // The device has three qubits, but only the two that the program is placed on are simulated.
  EXPECT_EQ(dm.at("qubits"), 2);
  EXPECT_EQ(dm.at("accuracy").at("class"), "exact");
  const Json& ideal = dm.at("ideal");
  EXPECT_EQ(ideal.at("computed"), true);
  EXPECT_NEAR(ideal.at("total_variation_distance").get<double>(), 0.0, 1e-12);
  EXPECT_NEAR(ideal.at("hellinger_fidelity").get<double>(), 1.0, 1e-12);
  EXPECT_EQ(counted_shots(dm), 200u);
  for (const auto& [bits, count] : dm.at("counts").items()) EXPECT_TRUE(bits == "00" || bits == "11") << bits;
  EXPECT_EQ(dm.at("expectations").at(0).at("observable"), "Z0 Z1");
  // Both outcomes, 00 and 11, have even parity, so Z0 Z1 is +1 in each and its mean is 1.
  EXPECT_NEAR(dm.at("expectations").at(0).at("value").get<double>(), 1.0, 1e-12);
  // The record in the result must equal one made from a fresh preparation of the same request, so
  // preparing has to be repeatable.
  EXPECT_EQ(dm.at("target"), target_json(prepare(request).value()));

  const Json tr = ran_ok(request, "trajectories");
  EXPECT_EQ(member_names(tr),
            (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "expectations", "counts",
                                      "distinct_outcomes", "omitted_shots", "shots", "ideal", "target"}));
  EXPECT_EQ(tr.at("accuracy").at("class"), "estimate");
  EXPECT_EQ(member_names(tr.at("accuracy")),
            (std::vector<std::string>{"class", "trajectories", "histories", "gate_applications", "note"}));
  // Both notes carry the noise record's own model sentence.
  const std::string model = dm.at("target").at("noise").at("model").get<std::string>();
  EXPECT_EQ(dm.at("accuracy").at("note"),
            "the noisy state under the target's noise model, exactly: " + model +
                "; counts are seeded samples of its distribution, each bit misread by its qubit's assignment errors; "
                "expectation values are of the state before the measurement, with no readout error");
  EXPECT_EQ(tr.at("accuracy").at("note"),
            "each shot an independent noisy trajectory in law under the target's noise model: " + model +
                "; each bit misread by its qubit's assignment errors; expectation values are means over the "
                "trajectories with their standard errors, of the state before the measurement");
  EXPECT_EQ(member_names(tr.at("expectations").at(0)),
            (std::vector<std::string>{"observable", "coefficient", "value", "stderr"}));
  EXPECT_EQ(tr.at("shots"), 200);
  EXPECT_EQ(counted_shots(tr), 200u);
  // Every trajectory gives the same value, so there is no scatter and the error is exactly 0, not
  // merely small.
  EXPECT_EQ(tr.at("expectations").at(0).at("stderr"), 0.0);
}

// The state is always 1 before the measurement, so the counts show the readout error by itself,
// while the expectation value must not see it.
TEST(TargetJobRun, ReadoutErrorsMoveTheCountsButNotTheExpectationValues) {
  Target one = jobfx::target_of(jobfx::Device{1, {}, {}, {}});
  one.source.format = "kiv.zuverur.target/1";
  // The second figure is the one at work here: the chance of reading 0 when the qubit is 1. The
  // first does not come into play, since the qubit is never 0.
  one.qubits[0].readout = Readout{0.02, 0.05};
  Json request = job_request(kJobFlip, one.to_json());
  request["shots"] = 1000;
  request["seed"] = 7;
  request["observables"] = Json::array({"Z0"});
  const Json first = ran_ok(request, "density_matrix");
  // The noisy distribution is P(0) = 0.05, P(1) = 0.95 against the ideal
  // {"1": 1}: a distance of 0.05 and a fidelity of 0.95.
  EXPECT_NEAR(first.at("ideal").at("total_variation_distance").get<double>(), 0.05, 1e-12);
  EXPECT_NEAR(first.at("ideal").at("hellinger_fidelity").get<double>(), 0.95, 1e-12);
  EXPECT_NEAR(first.at("expectations").at(0).at("value").get<double>(), -1.0, 1e-12);
  EXPECT_EQ(counted_shots(first), 1000u);
  // The default covers a result with no "0" at all, where `at` would throw instead of letting the
  // bound below fail.
  const std::uint64_t zeros = first.at("counts").value("0", std::uint64_t{0});
  // The mean is 1000·0.05 = 50 with a standard deviation of about 6.9, so the bounds 20 and 90 are
  // more than four deviations away on either side.
  EXPECT_GT(zeros, 20u);
  EXPECT_LT(zeros, 90u);
  // Seeded: the same counts every run.
  for (int again = 0; again < 2; ++again) EXPECT_EQ(ran_ok(request, "density_matrix").at("counts"), first.at("counts"));

  // With no shots: expectation values and the distance, no counts.
  request["shots"] = 0;
  // "ideal" stays in this list although nothing is sampled: the density matrix yields the noisy
  // distribution itself, and the distance is taken from that.
  const Json quiet = ran_ok(request, "density_matrix");
  EXPECT_EQ(member_names(quiet),
            (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "expectations", "ideal", "target"}));
}

// The option beats the shots when it is a whole number, and is held between 1 and 1000000: 0
// becomes 1 and 2000000 becomes 1000000. The value 2.5 is not whole, so it is passed over and the
// 100 shots decide, as they do with no option.
TEST(TargetJobRun, TrajectoryCountFollowsShotsAndTheOption) {
  struct Case {
    Json options;
    std::uint64_t shots;
    std::uint64_t runs;
  };
  const std::vector<Case> cases = {
      {{{"trajectories", 5000}}, 100, 5000},
      {{{"trajectories", 0}}, 100, 1},
      {{{"trajectories", 2000000}}, 100, 1000000},
      {{{"trajectories", 2.5}}, 100, 100},
      {Json::object(), 100, 100},
  };
  for (const Case& c : cases) {
    Json request = job_request(kJobFlip, quiet_chain(1).to_json());
    request["shots"] = c.shots;
    request["options"] = c.options;
    const Json result = ran_ok(request, "trajectories");
    EXPECT_EQ(result.at("accuracy").at("trajectories"), c.runs) << c.options.dump();
    // Each trajectory gives one shot, so "shots" and the sum of the counts report the trajectories
    // run, 5000 in the first case, and not the 100 requested.
    EXPECT_EQ(result.at("shots"), c.runs) << c.options.dump();
    EXPECT_EQ(counted_shots(result), c.runs) << c.options.dump();
    EXPECT_EQ(result.at("ideal").at("total_variation_distance"), 0.0);
  }
  // No shots and no option: 1000 trajectories for the expectation values,
  // and neither counts nor "shots" nor "ideal".
  Json request = job_request(kJobFlip, quiet_chain(1).to_json());
  request["observables"] = Json::array({"Z0"});
  request["shots"] = 0;
  // Unlike the density matrix, trajectories know the noisy distribution only through their
  // samples, so with no shots there is nothing to compare and "ideal" is missing too.
  const Json result = ran_ok(request, "trajectories");
  EXPECT_EQ(member_names(result),
            (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "expectations", "target"}));
  EXPECT_EQ(result.at("accuracy").at("trajectories"), 1000);
  EXPECT_EQ(result.at("expectations").at(0).at("value"), -1.0);
}

// Results are compared as whole JSON documents, doubles included, so even a changed order of
// summation between processor counts would fail. The seed is fixed; a different one could rightly
// give other counts.
TEST(TargetJobRun, BothMethodsGiveTheSameAnswerOnAnyNumberOfProcessors) {
  Json request = job_request(kJobBell, "synthetic-line-5");
  request["shots"] = 3000;
  request["seed"] = 11;
  request["observables"] = Json::array({"Z0 Z1", "X0"});
  Json on_two;
  Json density_on_two;
  {
    // The override lives only until the end of this block, so the loop below sets its own counts
    // with none left in force from here.
    const zuverur_sv::ProcessorOverride two(2);
    on_two = ran_ok(request, "trajectories");
    density_on_two = ran_ok(request, "density_matrix");
  }
  for (const std::size_t processors : {1, 8, 64}) {
    const zuverur_sv::ProcessorOverride more(processors);
    EXPECT_EQ(ran_ok(request, "trajectories"), on_two) << processors;
    EXPECT_EQ(ran_ok(request, "density_matrix"), density_on_two) << processors;
  }
  // The job's memory only bounds how many states are held at once: the
  // answer is the same from the smallest bound to a large one.
  for (const std::uint64_t memory : {std::uint64_t{0}, std::uint64_t{300} << 20, std::uint64_t{64} << 30}) {
    catalog::Plan plan = job_plan("trajectories");
    plan.memory_bytes = memory;
    const auto bounded = run(request, plan);
    ASSERT_TRUE(bounded.ok()) << bounded.error().message;
    // Only these members and the number of histories are compared, not the whole answer as in the
    // loop above.
    for (const char* member : {"counts", "expectations", "shots", "ideal"}) {
      EXPECT_EQ(bounded->at(member), on_two.at(member)) << memory << " " << member;
    }
    EXPECT_EQ(bounded->at("accuracy").at("histories"), on_two.at("accuracy").at("histories")) << memory;
  }
  // The device's noise shows: more than one outcome, more than one history.
  EXPECT_GT(on_two.at("distinct_outcomes").get<std::uint64_t>(), 2u);
  EXPECT_GT(on_two.at("accuracy").at("histories").get<std::uint64_t>(), 1u);
  EXPECT_GT(on_two.at("ideal").at("total_variation_distance").get<double>(), 0.0);
}

// Programs whose placement moves their qubits around: on a target with no
// figures every method must land each measured bit where the ideal
// distribution has it, and each letter of an observable on its program qubit.
TEST(TargetJobRun, AFigureFreeTargetAnswersEachBitAndLetterAtItsOwnPlace) {
  struct Case {
    const char* qasm;
    std::uint16_t device;
    const char* outcome;
    double z0;  // ⟨0.5·Z0⟩
    double z2;  // ⟨Z2⟩
  };
  // The last program is traced as q1 = 1, then q0 = 1, then q2 = 1, then q1 back to 0, which reads
  // "101". Its gates join all three pairs of qubits, and a chain of three has only two links, so
  // the circuit must be routed. The third program writes q2 to c0 and q0 to c1, so bits and qubits
  // have different numbers: the string is "01" while Z2 is -1.
  const std::vector<Case> cases = {
      {"OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; x q[0]; c = measure q;", 3, "001", -0.5, 1.0},
      {"OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; x q[0]; cx q[0], q[2]; c = measure q;", 3,
       "101", -0.5, -1.0},
      {"OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[2] c; x q[2]; c[0] = measure q[2]; "
       "c[1] = measure q[0];",
       4, "01", 0.5, -1.0},
      {"OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; x q[1]; cx q[1], q[0]; cx q[0], q[2]; "
       "cx q[2], q[1]; c = measure q;",
       3, "101", -0.5, -1.0},
  };
  for (const Case& c : cases) {
    Json request = job_request(c.qasm, quiet_chain(c.device).to_json());
    request["shots"] = 50;
    // The value includes the coefficient: Z0 on a flipped qubit is -1 and is reported as -0.5.
    request["observables"] = Json::array({Json{{"pauli", "Z0"}, {"coeff", 0.5}}, "Z2"});
    for (const char* method : {"density_matrix", "trajectories"}) {
      const Json result = ran_ok(request, method);
      // A single entry holding all 50 shots: one misplaced bit in one shot would add a second
      // string and fail.
      EXPECT_EQ(result.at("counts"), Json({{c.outcome, 50}})) << c.qasm << " " << method;
      EXPECT_NEAR(result.at("ideal").at("total_variation_distance").get<double>(), 0.0, 1e-12)
          << c.qasm << " " << method;
      EXPECT_NEAR(result.at("ideal").at("hellinger_fidelity").get<double>(), 1.0, 1e-12) << c.qasm << " " << method;
      const Json& expectations = result.at("expectations");
      EXPECT_EQ(expectations.at(0).at("observable"), "Z0");
      EXPECT_EQ(expectations.at(0).at("coefficient"), 0.5);
      EXPECT_NEAR(expectations.at(0).at("value").get<double>(), c.z0, 1e-12) << c.qasm << " " << method;
      EXPECT_NEAR(expectations.at(1).at("value").get<double>(), c.z2, 1e-12) << c.qasm << " " << method;
    }
  }
}

// A noise model that does not fit its simulated qubits is refused before
// anything is simulated, by both methods alike, naming the group, readout
// pair or op at fault.
TEST(TargetJobRun, RefusesANoiseModelThatFailsItsChecks) {
  const auto bell = prepare(job_request(kJobBell, quiet_chain(3).to_json()));
  ASSERT_TRUE(bell.ok()) << bell.error().message;
  const noise::DeviceNoise& base = bell->noise;
  const auto n = static_cast<std::uint32_t>(base.qubits.size());
  const std::size_t ops = base.ops.size();
  // The cases below change channel group 1, op 1 and readout pair 1, so these sizes must be there
  // before any of them is indexed.
  ASSERT_GE(n, 2u);
  ASSERT_GE(ops, 2u);
  ASSERT_EQ(base.channels.size(), ops + 1);
  ASSERT_EQ(base.readout.size(), n);
  using zuverur_noisy::Channel;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(noise::DeviceNoise&)> change;
    std::string message;  // "" when the model passes
  };
  // The number in the message is the index of the group, readout pair or op that fails, whichever
  // of the three it is.
  const auto bad = [](std::uint64_t index) { return "BadGate(" + std::to_string(index) + ")"; };
  // Valid qubits are 0 to n - 1, so n is the first one outside. The sizes work the same way: ops +
  // 2 groups put the first surplus one at ops + 1, and an added readout pair has index n. NaN has
  // cases of its own because every ordered comparison with it is false, so a check for "below 0 or
  // above 1" would let it through.
  const std::vector<Case> cases = {
      {"a group too many", [&](noise::DeviceNoise& m) { m.channels.resize(ops + 2); }, bad(ops + 1)},
      {"a readout pair too many", [&](noise::DeviceNoise& m) { m.readout.emplace_back(0.0, 0.0); }, bad(n)},
      {"a channel beyond the qubits",
       [&](noise::DeviceNoise& m) { m.channels[1].push_back(Channel{Channel::Depolarizing1q{n, 0.1}}); }, bad(1)},
      {"a pair channel on one qubit twice",
       [&](noise::DeviceNoise& m) { m.channels[0].push_back(Channel{Channel::Depolarizing2q{1, 1, 0.1}}); }, bad(0)},
      {"a pair channel beyond the qubits",
       [&](noise::DeviceNoise& m) { m.channels[ops].push_back(Channel{Channel::Depolarizing2q{0, n, 0.1}}); },
       bad(ops)},
      {"a probability above 1",
       [&](noise::DeviceNoise& m) { m.channels[ops].push_back(Channel{Channel::Dephasing{0, 1.5}}); }, bad(ops)},
      {"a negative damping rate",
       [&](noise::DeviceNoise& m) { m.channels[1].push_back(Channel{Channel::AmplitudeDamping{1, -0.1}}); }, bad(1)},
      {"a probability that is not a number",
       [&](noise::DeviceNoise& m) { m.channels[0].push_back(Channel{Channel::Depolarizing1q{0, nan}}); }, bad(0)},
      {"a readout probability that is not a number", [&](noise::DeviceNoise& m) { m.readout[1].second = nan; },
       bad(1)},
      {"a readout probability above 1", [&](noise::DeviceNoise& m) { m.readout[0].first = 1.01; }, bad(0)},
      {"an op beyond the qubits", [&](noise::DeviceNoise& m) { m.ops[1].qubits[0] = n; }, bad(1)},
      {"the bounds themselves",
       [&](noise::DeviceNoise& m) {
         // Exactly 0 and exactly 1 are still probabilities, so the range includes both ends and
         // this model must run under both methods.
         m.channels[0].push_back(Channel{Channel::Depolarizing1q{0, 1.0}});
         m.channels[0].push_back(Channel{Channel::AmplitudeDamping{1, 0.0}});
         m.readout[0] = {1.0, 0.0};
       },
       ""},
  };
  for (const Case& c : cases) {
    // Every case starts from a new copy, so one case's damage does not reach the next.
    Prepared changed = *bell;
    c.change(changed.noise);
    for (const char* method : {"density_matrix", "trajectories"}) {
      const auto result = run_prepared(changed, job_plan(method));
      if (c.message.empty()) {
        EXPECT_TRUE(result.ok()) << c.what << " " << method << ": " << result.error().message;
      } else {
        ASSERT_FALSE(result.ok()) << c.what << " " << method;
        EXPECT_EQ(result.error().message, c.message) << c.what << " " << method;
      }
    }
  }
  // The density matrix's own size limit comes before the checks.
  Prepared wide = *bell;
  // Seventeen is one more than the density matrix takes. The model also gets a probability of 2,
  // so it is wrong in two ways: the density matrix reports the size first, while trajectories have
  // no such limit at this size and report group 0.
  wide.noise.qubits.resize(17);
  wide.noise.channels[0].push_back(Channel{Channel::Dephasing{0, 2.0}});
  EXPECT_EQ(run_prepared(wide, job_plan("density_matrix")).error().message, "TooLarge");
  EXPECT_EQ(run_prepared(wide, job_plan("trajectories")).error().message, bad(0));
}

// Walks both size limits from each side: 21 qubits run as trajectories without an ideal
// distribution, 20 run with one, and the density matrix refuses the 21 outright.
TEST(TargetJobRun, TheIdealDistributionStopsAtTwentyQubits) {
  std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[21] q; bit[21] c; x q[0]; c = measure q;";
  Json request = job_request(qasm.c_str(), quiet_chain(21).to_json());
  request["shots"] = 4;
  const Json result = ran_ok(request, "trajectories");
  // The whole object is compared, so no distance or fidelity may stand beside the reason.
  EXPECT_EQ(result.at("ideal"),
            Json::parse(R"({"computed": false, "why": "21 qubits; the ideal distribution is set beside a result of at )"
                        R"(most 20"})"));
  // Bit 0 is written last, so flipping q0 puts the 1 after twenty zeros.
  EXPECT_EQ(result.at("counts").at(std::string(20, '0') + "1"), 4);
  // The density matrix stops at 16 simulated qubits.
  EXPECT_EQ(run(request, job_plan("density_matrix")).error().message, "TooLarge");

  // Twenty qubits are still within it.
  const std::string twenty =
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[20] q; bit[20] c; x q[19]; c = measure q;";
  Json within = job_request(twenty.c_str(), quiet_chain(20).to_json());
  within["shots"] = 4;
  const Json computed = ran_ok(within, "trajectories");
  EXPECT_EQ(computed.at("ideal").at("computed"), true);
  EXPECT_NEAR(computed.at("ideal").at("total_variation_distance").get<double>(), 0.0, 1e-12);
  // Here q19 is flipped, the highest of twenty, and its bit is the first character.
  EXPECT_EQ(computed.at("counts").at("1" + std::string(19, '0')), 4);
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::job
