/*
 * Pins what the planner answers for a job: the method chosen, the memory and work priced, the
 * bound on the result, and the exact refusal texts with their codes. Most planning tests build a
 * form by hand and pass it through planned() or refusal() into plan_form, so no program text is
 * parsed; the tests on pulse, targets, contracts and end-to-end reading start from request JSON
 * instead. The last group checks the memory an intent's check needs, which plan_form folds into a
 * plan. The tests share the built-in registry and write nothing to it, so they can run in any
 * order. Expected texts are compared word for word, so rewording a refusal means changing them
 * here too.
 */
#include "engine/planner/plan.hpp"

#include <gtest/gtest.h>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/request/sampled.hpp"
#include "qasm/elab/read.hpp"
#include "numeric/quantum.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::catalog {
namespace {

using Json = nlohmann::ordered_json;
using K = qasm::Kind;

using testing::form_of;
using testing::k16GiB;

// H then Cx is a Clifford circuit of two qubits, so "auto" can settle on the stabilizer; tests
// that need another path change the method, the noise or the shots of the form returned.
Request bell(std::uint64_t shots = 1024, std::string method = "auto") {
  return form_of(2, {qasm::Op{K::H, {0}, {}}, qasm::Op{K::Cx, {0, 1}, {}}}, shots, std::move(method));
}

// Starts after the reading of the form, so `request` matters only for members such as "fabric",
// "intent" or "verdict" that planning reads from the JSON. The empty last argument means the form
// carries no channel uses, even where a test sets noise.
Result<Planned> planned(const Request& form, const Json& request = Json::object(), std::uint64_t bytes = k16GiB) {
  return plan_form(registry::builtins(), request, bytes, form, {});
}

// A job that plans comes back as "planned " and its method, so an expected refusal that does not
// happen fails with the name of the method that took the job.
std::string refusal(const Request& form, const Json& request = Json::object(), std::uint64_t bytes = k16GiB) {
  const auto p = planned(form, request, bytes);
  return p.ok() ? "planned " + p->plan.method : p.error().message;
}

// The size test must come first: with a shorter `s` the unsigned subtraction would wrap and
// compare() would throw out_of_range.
bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(Planning, AutoTakesTheFirstMethodThatPlans) {
  const auto plan = planned(bell());
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->plan.method, "stabilizer");
  // No "; not ..." follows here, because the stabilizer is the first method "auto" tries for
  // counts and so nothing refused before it.
  EXPECT_EQ(plan->plan.why, "Clifford circuit: the stabilizer tableau of 2 qubits");
  // The plan's JSON has exactly its five members, in order.
  const Json json = plan->plan.json();
  // Json is an ordered_json, which iterates in insertion order, so this catches members that
  // change places as well as ones added or dropped.
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"method", "why", "memory_bytes", "work", "qubits"}));
}

TEST(Planning, AutoSaysWhyTheMethodsBeforeRefused) {
  // An angle of 0.3 is neither Clifford nor dyadic, so the stabilizer and then exact refuse, and
  // statevector is the third method tried.
  const Request form = form_of(1, {qasm::Op{K::Rx, {0}, {0.3}}}, 100);
  const auto plan = planned(form);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->plan.method, "statevector");
  // The reasons are taken from the same checks the methods quote, so only the words each method
  // puts around them are fixed here.
  const auto clifford = qasm::Program::clifford(form.program.ops);
  const auto dyadic = form.program.dyadic();
  ASSERT_FALSE(clifford.ok());
  ASSERT_FALSE(dyadic.ok());
  EXPECT_EQ(plan->plan.why, "dense double-precision state vector of 1 qubits; not stabilizer: stabilizer needs a "
                            "Clifford circuit: " +
                                clifford.error().message + "; exact: exact needs dyadic angles: " +
                                dyadic.error().message);
}

TEST(Planning, AutoRefusesWhenEveryMethodRefuses) {
  // Each noisy method has its own ground to refuse: 40 qubits is past the 14 of density_matrix and
  // the 32 of trajectories, and Rx by 0.3 is not Clifford. The stabilizer reports the circuit
  // here, not the amplitude damping it does not model either.
  Request form = form_of(40, {qasm::Op{K::Rx, {0}, {0.3}}}, 100);
  form.noise = BuiltinNoise{0, 0, 0.1, 0, 0};
  const std::string got = refusal(form);
  // rfind with position 0 can match only at the start, so this asks that the text begins with
  // these words.
  EXPECT_EQ(got.rfind("no method takes this job — density_matrix: density_matrix holds at most 14 qubits", 0), 0u)
      << got;
  EXPECT_NE(got.find("; stabilizer: stabilizer needs a Clifford circuit: "), std::string::npos) << got;
  EXPECT_NE(got.find("; trajectories: trajectories holds at most 32 qubits"), std::string::npos) << got;
  EXPECT_TRUE(ends_with(got, "[J012]")) << got;
}

// A noisy job that asks for amplitudes: the reason that decides (no noisy
// method answers amplitudes) comes first, once buried behind qubit limits
// that a job of two qubits is within; each method's own follows it.
TEST(Planning, AutoSaysFirstTheReasonThatDecides) {
  Request form = form_of(2, {qasm::Op{K::H, {0}, {}}, qasm::Op{K::Cx, {0, 1}, {}}}, 0);
  form.noise = BuiltinNoise{0.1, 0, 0, 0, 0};
  form.amplitudes = {"00"};
  EXPECT_EQ(refusal(form),
            "no method takes this job — no built-in method that models noise answers amplitudes (a noisy state is a "
            "mixture, with no amplitude to give): ask for counts or expectation values, or leave out the noise; "
            "density_matrix: density_matrix answers counts and expectations, not amplitudes; stabilizer: stabilizer "
            "answers counts and expectations; trajectories: trajectories answers counts and expectations, not "
            "amplitudes [J012]");
  // Named rather than chosen, the method gives its own reason alone, without the list "auto"
  // builds, and the code is J011 instead of J012.
  form.method = "density_matrix";
  EXPECT_EQ(refusal(form), "density_matrix answers counts and expectations, not amplitudes [J011]");
}

TEST(Planning, NamedMethodsAndTheirCodes) {
  // The list names the built-in methods in order, so adding, removing or moving one changes this
  // text and its copy in ReadEndToEnd.
  EXPECT_EQ(
      refusal(bell(10, "nosuch")),
      "unknown method nosuch; the methods here are exact, statevector, statevector_single, stabilizer, pauli, mps, "
      "stabilizer_rank, tensor_network, cutrank, cutrank_single, density_matrix, trajectories, pulse, each listed "
      "with the qubits it holds by the methods command [J010]");
  Request noisy = bell(10, "statevector");
  // No rate is given: that the form holds a noise model at all is enough for the refusal.
  noisy.noise = BuiltinNoise{};
  EXPECT_EQ(refusal(noisy), "statevector does not model noise [J061]");
  // At 16 bytes an amplitude, 30 qubits take 16 · 2^30 bytes, the whole of a 16 GiB job before
  // anything else is counted, so the limit is 29.
  EXPECT_EQ(refusal(form_of(30, {qasm::Op{K::H, {0}, {}}}, 10, "statevector")),
            "statevector holds at most 29 qubits in a job's memory [J011]");
  // This limit is the method's own: 48 · 2^27 bytes and 128 MiB are about 6.1 GiB, which the job
  // has, so the text does not speak of a job's memory.
  EXPECT_EQ(refusal(form_of(27, {qasm::Op{K::H, {0}, {}}}, 10, "exact")), "exact holds at most 26 qubits [J011]");
  // A refusal that ends with a reading code gains J011 after it.
  const std::string q = refusal(form_of(1, {qasm::Op{K::Rx, {0}, {0.3}}}, 10, "exact"));
  EXPECT_TRUE(ends_with(q, "] [J011]")) << q;
  EXPECT_EQ(refusal::codes_in(refusal::from_text(q)).back(), "J011");
  // A stabilizer refusal carrying J061 stays as it is.
  Request damped = bell(10, "stabilizer");
  damped.noise = BuiltinNoise{0, 0, 0.2, 0, 0};
  EXPECT_EQ(refusal(damped),
            "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping [J061]");

  const auto sv = planned(form_of(29, {qasm::Op{K::H, {0}, {}}}, 0, "statevector"));
  ASSERT_TRUE(sv.ok()) << sv.error().message;
  // The amplitudes take 16 · 2^29 = 8589934592 bytes, and the plan holds 536870912 more, a
  // sixteenth of that.
  EXPECT_EQ(sv->plan.memory_bytes, 9126805504u);
}

// A plan never takes more than the job's memory: exact plans 48·2^n + 128 MiB,
// which at 26 qubits is three times a 1 GiB job; auto goes on to a method
// that fits.
TEST(Planning, APlanPastTheJobsMemoryIsRefused) {
  constexpr std::uint64_t k1GiB = std::uint64_t{1} << 30;
  // T is not Clifford, which keeps the stabilizer out, but its angle is dyadic, so exact gets as
  // far as judging the size.
  const std::vector<qasm::Op> ht = {qasm::Op{K::H, {0}, {}}, qasm::Op{K::T, {0}, {}}};
  // At 24 qubits exact needs 48 · 2^24 + 128 MiB = 939524096 bytes, within the 1073741824 of the
  // job; at 25 the first term alone is 1610612736.
  EXPECT_EQ(refusal(form_of(26, ht, 10, "exact"), Json::object(), k1GiB),
            "exact holds at most 24 qubits in a job's memory [J011]");
  const auto fits = planned(form_of(24, ht, 10, "exact"), Json::object(), k1GiB);
  ASSERT_TRUE(fits.ok()) << fits.error().message;
  EXPECT_LE(fits->plan.memory_bytes, k1GiB);

  const auto chosen = planned(form_of(26, ht, 10), Json::object(), k1GiB);
  ASSERT_TRUE(chosen.ok()) << chosen.error().message;
  EXPECT_LE(chosen->plan.memory_bytes, k1GiB);
  EXPECT_NE(chosen->plan.why.find("exact: exact holds at most 24 qubits in a job's memory"), std::string::npos)
      << chosen->plan.why;

  // Any method's plan, whatever its own limits say: mps at bond 64 on 4000
  // qubits plans 1.32 GB.
  EXPECT_EQ(refusal(form_of(4000, ht, 10, "mps"), Json::object(), k1GiB),
            "mps needs 1318584320 bytes for this job, more than the 1073741824 bytes of a job's memory [J011]");
}

// Calls plan_one directly, with neither the rank order of "auto" nor plan_form's later steps, and
// gives the job a channel use, which planned() leaves empty.
TEST(Planning, PlanOneChecksNoiseAndChannels) {
  const registry::Registry& r = registry::builtins();
  Request form = bell(10);
  form.noise = BuiltinNoise{0, 0, 0.2, 0, 0};
  const Json request = Json::object();
  const std::vector<Use> uses = {{2, {0.2}}};
  const registry::Job job = registry::Job::create(r, request, k16GiB, form, uses);
  const registry::Entry* dm = r.identity(registry::ComponentKind::Method, "density_matrix");
  // identity() gives a pointer, and the lines below follow it, so the test has to stop here if the
  // name is not registered.
  ASSERT_NE(dm, nullptr);
  EXPECT_TRUE(plan_one(*dm->method(), job).ok());
  const registry::Entry* pauli = r.identity(registry::ComponentKind::Method, "pauli");
  EXPECT_EQ(plan_one(*pauli->method(), job).error().message, "pauli does not model noise [J061]");
}

TEST(Planning, FabricPlacementsAskStatevectorAlone) {
  // The circuit is Clifford and the method is "auto", yet with a placement no other method is
  // tried. The refusal of statevector is quoted without its J011, and J013 stands in its place.
  const std::string got = refusal(form_of(30, {qasm::Op{K::H, {0}, {}}}, 10), Json::parse(R"({"fabric":"m1"})"));
  EXPECT_EQ(got,
            "fabric: only the statevector method is placed on the fabric's members, and it cannot take this job: "
            "statevector holds at most 29 qubits in a job's memory [J013]");
}

TEST(Planning, IntentsThatDoNotReadAreRefusedEvenWhenAMethodPlans) {
  // bell() plans by itself, so the J020 can come only from the intent: one that does not read
  // fails the whole plan instead of being skipped.
  const std::string got = refusal(bell(), Json::parse(R"({"intent":{"kind":"nothing"}})"));
  EXPECT_EQ(refusal::codes_in(refusal::from_text(got)).back(), "J020") << got;
}

TEST(Planning, AnIntentsCheckRaisesThePlansMemory) {
  // A distribution intent on 2 qubits: 16 · 4 bytes, a 32nd more, and 256 MiB.
  const Json intent = Json::parse(R"({"intent":{"distribution":{"00":0.5,"11":0.5}}})");
  const auto raised = planned(bell(), intent);
  ASSERT_TRUE(raised.ok()) << raised.error().message;
  // 64 + 2 + 268435456 bytes: the plan shows exactly the check's need, with nothing added for the
  // run itself.
  EXPECT_EQ(raised->plan.memory_bytes, 268435522u);
  // Within a smaller job the check's need counts as nothing here.
  const auto plain = planned(bell(), Json::object(), std::uint64_t{200} << 20);
  // 200 MiB is less than the 256 MiB part of the need alone, so the need comes back as 0 and the
  // plan keeps the run's own memory.
  const auto small = planned(bell(), intent, std::uint64_t{200} << 20);
  ASSERT_TRUE(plain.ok() && small.ok()) << (plain.ok() ? small : plain).error().message;
  EXPECT_EQ(small->plan.memory_bytes, plain->plan.memory_bytes);
}

// The form gains one request at a time, so each step shows which case wins over those already
// present: noise over counts, counts over amplitudes, amplitudes over expectations. A form that
// asks for nothing counts as amplitudes.
TEST(Planning, AutoCases) {
  Request form = bell(0);
  EXPECT_EQ(auto_case(form), registry::AutoCase::Amplitudes);
  form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
  EXPECT_EQ(auto_case(form), registry::AutoCase::Expectations);
  form.amplitudes = {"00"};
  EXPECT_EQ(auto_case(form), registry::AutoCase::Amplitudes);
  form.shots = 1;
  EXPECT_EQ(auto_case(form), registry::AutoCase::Counts);
  form.noise = BuiltinNoise{};
  EXPECT_EQ(auto_case(form), registry::AutoCase::Noise);
}

TEST(Planning, RoadsThatDoNotReadTheForm) {
  const registry::Registry& r = registry::builtins();
  // The pulse method plans from the request alone: no "qasm" is needed.
  const auto pulse = plan_plain_bounded(r, Json::parse(R"({"method":"pulse"})"), k16GiB);
  ASSERT_FALSE(pulse.ok());
  EXPECT_EQ(pulse.error().message,
            "a job needs \"qasm\": a pulse program (OpenPulse calibrations on physical qubits) [J001]");
  // Nor is its "noise" read into channel uses: no channel check runs for it,
  // and the pulse run refuses the member itself.
  const auto noisy =
      plan_plain_bounded(r, Json::parse(R"({"method":"pulse","noise":{"no_such_channel":2}})"), k16GiB);
  ASSERT_FALSE(noisy.ok());
  EXPECT_EQ(noisy.error().message.rfind("\"noise\": a pulse run takes qasm, shots, seed, pulse and target", 0), 0u)
      << noisy.error().message;
  // A run on a device target runs on the processor.
  const auto placed = plan_plain_bounded(r, Json::parse(R"({"target":"t","fabric":"accelerator"})"), k16GiB);
  EXPECT_EQ(placed.error().message,
            "fabric: a job on a device target runs on the CPU, as the device's simulation; give fabric cpu, or leave "
            "it out [J013]");
  // On the CPU it is planned under the target's noise, with the run's record.
  const Json on_line = Json::parse(
      R"({"qasm":"OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; )"
      R"(c = measure q;","target":"synthetic-line-5"})");
  const auto device = plan_plain_bounded(r, on_line, k16GiB);
  ASSERT_TRUE(device.ok()) << device.error().message;
  // Without a target the same circuit goes to the stabilizer, as ReadEndToEnd shows; the noise
  // taken from the device is what moves "auto" to density_matrix.
  EXPECT_EQ(device->plan.method, "density_matrix");
  ASSERT_TRUE(device->plan.target.has_value());
  EXPECT_EQ(device->plan.target->at("name"), "synthetic-line-5");
  EXPECT_NE(device->plan.why.find(", under the noise of the target synthetic-line-5 (calibration "), std::string::npos)
      << device->plan.why;
  // The checks match the text around the calibration and the list of physical qubits but not their
  // values, so a change in either does not fail the test.
  EXPECT_NE(device->plan.why.find("): the program compiled to rzsxxcz on physical qubits ["), std::string::npos)
      << device->plan.why;
  // A contract goes to the route planner, which reads it first.
  const auto bad = plan_bounded_in(r, Json::parse(R"({"contract":[]})"), k16GiB);
  EXPECT_EQ(refusal::codes_in(bad.error()).back(), "J070");
  const auto good = plan_bounded_in(
      r, Json::parse(R"({"qasm":"OPENQASM 3.0; qubit[1] q; bit[1] c; h q[0]; c = measure q;","shots":10,)"
                     R"("method":"statevector","contract":{"exactness":"exact"}})"),
      k16GiB);
  ASSERT_TRUE(good.ok()) << good.error().message;
  EXPECT_EQ(good->plan.method, "statevector");
  // The named method leaves one route that can meet the contract; the 13 depends on what the
  // registry holds, so a new built-in method can change it.
  EXPECT_TRUE(good->plan.why.ends_with("; the cheapest of the 1 of 13 routes that meet the contract"))
      << good->plan.why;
  // No host brings a provider here, so none can be named under a contract.
  const auto provider = plan_bounded_in(
      r, Json::parse(R"({"qasm":"OPENQASM 3.0; qubit[1] q;","provider":"braket","contract":{"providers":"allowed"}})"),
      k16GiB);
  EXPECT_EQ(refusal::codes_in(provider.error()).back(), "J002") << provider.error().message;
  // Without a program the form refuses.
  EXPECT_EQ(plan(Json::parse("[]"), k16GiB).error().message, "a job needs \"qasm\": an OpenQASM 3 program [J001]");
}

// A run on a device target is priced as the methods price it: its shots'
// draws and tallies count, spread over any basis state by the device's
// readout errors, and trajectories stop at their method's limit.
TEST(Planning, ARunOnATargetPricesItsReadingsAndKeepsTheTrajectoriesLimit) {
  const registry::Registry& r = registry::builtins();
  // Only the method and the shots vary between calls. The 9 qubits are within the 14 of
  // density_matrix and the 32 of trajectories, so no qubit limit decides the outcome.
  const auto on_target = [&](const char* method, std::uint64_t shots) {
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[9] q; bit[9] c;";
    for (int q = 0; q < 9; ++q) qasm += " h q[" + std::to_string(q) + "];";
    for (int q = 0; q + 1 < 9; ++q) qasm += " cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "];";
    qasm += " c = measure q;";
    Json request = {{"qasm", qasm}, {"method", method}, {"shots", shots}, {"target", "synthetic-heavy-hex-27"}};
    return plan_plain_bounded(r, request, k16GiB);
  };
  const auto few = on_target("density_matrix", 1000);
  const auto many = on_target("density_matrix", 1000000);
  ASSERT_TRUE(few.ok()) << few.error().message;
  ASSERT_TRUE(many.ok()) << many.error().message;
  // A million shots are a few hundred units each, over any of 2^9 states.
  EXPECT_GT(many->plan.work - few->plan.work, 100000000u);
  // The work of the circuit cancels in the difference, leaving the price of 999000 more shots; the
  // two limits hold that to between about 100 and 1000 units a shot.
  EXPECT_LT(many->plan.work - few->plan.work, 1000000000u);
  const auto held = on_target("trajectories", 1000);
  ASSERT_TRUE(held.ok()) << held.error().message;
  EXPECT_LE(held->plan.work, kTrajectoriesMost);
  // The shots are the number of trajectories, so a thousand times as many take the same circuit
  // past the limit that the 1000-shot run keeps.
  const auto past = on_target("trajectories", 1000000);
  ASSERT_FALSE(past.ok());
  const std::string& said = past.error().message;
  EXPECT_NE(said.find("trajectories: "), std::string::npos) << said;
  EXPECT_NE(said.find(" over 1000000 trajectories is more work than one job may take ("), std::string::npos) << said;
  EXPECT_NE(said.find(", at most 3000000000); ask for fewer shots or trajectories"), std::string::npos) << said;
}

TEST(Planning, ReadEndToEnd) {
  // Reads the program by itself first, so that a fault in the reader shows as one and not as a
  // wrong method further down.
  const auto bell_reads = qasm::read("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n");
  ASSERT_TRUE(bell_reads.ok()) << bell_reads.error().to_string();
  const auto plan_of = [](const char* request) {
    const auto p = plan(Json::parse(request), k16GiB);
    return p.ok() ? p->method : p.error().message;
  };
  // The raw string keeps its own quotes and each \n as two characters; the JSON parser turns them
  // into line breaks once the text is set into a request.
  const char* bell_text = R"("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n")";
  EXPECT_EQ(plan_of((std::string(R"({"qasm":)") + bell_text + "}").c_str()), "stabilizer");
  // A null contract counts as none, so the job is planned the plain way and not refused as an
  // unreadable contract.
  EXPECT_EQ(plan_of((std::string(R"({"contract":null,"qasm":)") + bell_text + "}").c_str()), "stabilizer");
  EXPECT_EQ(plan_of((std::string(R"({"method":"statevector","qasm":)") + bell_text + "}").c_str()), "statevector");
  EXPECT_EQ(
      plan_of((std::string(R"({"method":"nosuch","qasm":)") + bell_text + "}").c_str()),
      "unknown method nosuch; the methods here are exact, statevector, statevector_single, stabilizer, pauli, mps, "
      "stabilizer_rank, tensor_network, cutrank, cutrank_single, density_matrix, trajectories, pulse, each listed "
      "with the qubits it holds by the methods command [J010]");
}

TEST(ResultBound, CanonicalLengths) {
  EXPECT_EQ(canonical_len(Json::object()), 2u);
  EXPECT_EQ(canonical_len(Json::array()), 2u);
  EXPECT_EQ(canonical_len(Json::parse("[1,2]")), 5u);
  EXPECT_EQ(canonical_len(Json::parse(R"({"a":null})")), 10u);
  EXPECT_EQ(canonical_len(Json("\u00e9")), 4u);
  EXPECT_EQ(canonical_len(Json(std::string(1, '\x01'))), 8u);
  // Counted as the five characters 1e+21, not as 22 digits.
  EXPECT_EQ(canonical_len(Json(1e21)), 5u);
  EXPECT_EQ(canonical_len(Json::parse("12345678901234567890")), 20u);
  // The line break is written back as the two characters \n, so "x\n" takes 5 bytes with its
  // quotes, and the whole is 5 + 1 + 4 + 1 + 5 + 1 + 5 + 2 = 24.
  EXPECT_EQ(canonical_len(Json::parse(R"({"a":[true,false,"x\n"]})")), 24u);
}

TEST(ResultBound, CountsAndVerdict) {
  // 1,000 shots on 3 measured bits: e = 8, D = 25, counts 225.
  Request form = form_of(3, {qasm::Op{K::Rx, {0}, {0.3}}}, 1000);
  const Plan sv = try_method("statevector", 3, 1, 1, "w");
  // e is the smaller of 2^3 outcomes and 1000 shots. D is (log10(1000 / 8) + 1) · 8 = 24.8 rounded
  // up, the most digits the counts can hold; each outcome adds its 3 bits and 4 bytes more, so 25
  // + 7 · 8 + 144 = 225.
  EXPECT_EQ(result_bound(Json::object(), form, sv)[0], 225u);
  form.shots = 0;
  EXPECT_EQ(result_bound(Json::object(), form, sv)[0], 0u);
  // A noiseless stabilizer job measuring 40 qubits after 5 Hadamards: 32 outcomes.
  Request wide = form_of(40, std::vector<qasm::Op>(5, qasm::Op{K::H, {0}, {}}), 1000);
  const Plan tableau = try_method("stabilizer", 40, 1, 1, "w");
  // log10(31.25) + 1 is 2.495, times 32 is 79.8, so 80 digits; with 44 · 32 + 144 the bound is
  // 1632.
  const double digits = std::ceil((std::log10(1000.0 / 32.0) + 1.0) * 32.0);
  EXPECT_EQ(result_bound(Json::object(), wide, tableau)[0], static_cast<std::uint64_t>(digits) + 44 * 32 + 144);
  // Any other method counts every measured bit: e is the 1,000 shots.
  const Plan dense = try_method("statevector", 40, 1, 1, "w");
  // With 1000 outcomes for 1000 shots each count is a single digit, hence 1000 digits and 45144
  // bytes in all.
  EXPECT_EQ(result_bound(Json::object(), wide, dense)[0], 1000u + 44 * 1000 + 144);
  // An empty intent list without a verdict asks for none; with one it does.
  const ResultBound none = result_bound(Json::parse(R"({"intent":[],"verdict":false})"), form, sv);
  EXPECT_EQ(none[1], 0u);
  form.verdict_bytes = 1000;
  form.repaired = Json::parse(R"({"qasm":"x","repairs":[],"needs_person":false})");
  form.notes.emplace_back("a note", "Q013", qasm::diag::Location{2, 1, 6});
  const std::uint64_t notes = canonical_len(form.notes[0].to_json()) + 1;
  const ResultBound asked = result_bound(Json::parse(R"({"intent":[],"verdict":true})"), form, sv);
  // The repaired program and the notes count towards the verdict's part, and the notes count once
  // more in a part of their own, checked next.
  EXPECT_EQ(asked[1], 1000u + canonical_len(*form.repaired) + notes + 16384);
  EXPECT_EQ(asked[2], notes);
  EXPECT_EQ(asked[3], 0u);
  EXPECT_GT(asked[4], none[4]);
}

TEST(ResultBound, APlannedJobCarriesOne) {
  const auto p = planned(bell(1000));
  ASSERT_TRUE(p.ok());
  ASSERT_TRUE(p->bound.has_value());
  // Two bits, but the stabilizer's single Hadamard leaves two outcomes.
  const double digits = std::ceil((std::log10(500.0) + 1.0) * 2.0);
  EXPECT_EQ((*p->bound)[0], static_cast<std::uint64_t>(digits) + 6 * 2 + 144);
}

TEST(CutRankForm, AutoPlansACliffordCircuitThenOneLayerByCutRank) {
  // H and a chain of 39 Cx leave the 40 qubits in a state that any cut divides into just two
  // terms, which is the 1 bit in the text below. The layer of Rx by 0.3 then rules out the
  // stabilizer, and 40 qubits are past statevector's 29.
  std::vector<qasm::Op> ops{qasm::Op{K::H, {0}, {}}};
  for (std::uint32_t q = 1; q < 40; ++q) ops.push_back(qasm::Op{K::Cx, {q - 1, q}, {}});
  for (std::uint32_t q = 0; q < 40; ++q) ops.push_back(qasm::Op{K::Rx, {q}, {0.3}});
  const auto planned =
      plan_form(registry::builtins(), Json::object(), testing::k16GiB, testing::form_of(40, ops, 1000), {});
  ASSERT_TRUE(planned.ok()) << planned.error().message;
  EXPECT_EQ(planned->plan.method, "cutrank");
  EXPECT_EQ(planned->plan.memory_bytes, 268436770u);
  // Auto adds why the methods before it refused.
  const std::string why =
      "Clifford circuit then one layer of one-qubit gates on 40 qubits: summed exactly by cut-rank, the widest cut 1 "
      "bits, the table in double precision; not stabilizer: ";
  // Only the beginning is compared, because the refusals of the methods tried earlier follow it.
  EXPECT_EQ(planned->plan.why.substr(0, why.size()), why);
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::verdict {
namespace {

Json intent_doc(const char* text) { return Json::parse(text); }

TEST(Intents, TheSampledRequest) {
  const Json request = intent_doc(R"({"qasm": "other", "method": "auto", "noise": null, "target": {"name": "t"},
      "shots": 5, "seed": 9, "intent": {}, "options": {"a": 1}, "params": null, "compile": {}})");
  const Json intent = intent_doc(R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 0.5, "shots": 300})");
  // The program is the one passed in, not the request's "other"; the shots are the intent's, and
  // the seed, method, options and target are the request's. The null noise and params, the intent
  // and "compile" are left out. dump() also fixes the order of the members.
  EXPECT_EQ(sampled_request(intent, request, "qubit q;").dump(),
            R"({"qasm":"qubit q;","shots":300,"seed":9,"method":"auto","options":{"a":1},"target":{"name":"t"}})");
  Json seeded = intent;
  seeded["seed"] = 4;
  // A seed in the intent goes before the request's 9.
  EXPECT_EQ(sampled_request(seeded, request, "")["seed"], 4);
  // A negative or fractional seed falls back to 1, while 2.0 is a whole number and is kept as 2;
  // shots the intent does not give become 1 as well.
  EXPECT_EQ(sampled_request(intent, intent_doc(R"({"seed": -5})"), "")["seed"], 1);
  EXPECT_EQ(sampled_request(intent, intent_doc(R"({"seed": 2.0})"), "")["seed"], 2);
  EXPECT_EQ(sampled_request(intent, intent_doc(R"({"seed": 2.5})"), "")["seed"], 1);
  EXPECT_EQ(sampled_request(intent_doc(R"({"sampled": {}})"), Json::object(), "")["shots"], 1);
}

TEST(Intents, MemoryOfOneIntentsCheck) {
  const registry::Registry& reg = registry::builtins();
  const std::uint64_t big = std::uint64_t{16} << 30;
  const Json request = Json::object();
  const Json distribution = intent_doc(R"({"distribution": {"0": 1}})");
  const Json equivalent = intent_doc(R"({"equivalent": "qubit q;"})");
  // The result is read without a check because intent_memory_in answers a need it cannot meet with
  // 0, not with an error.
  const auto need = [&](const Json& intent, bool noise, std::uint32_t qubits, std::uint64_t bound) {
    return *intent_memory_in(reg, request, noise, qubits, bound, intent);
  };
  // 16 · 2^10 = 16384 bytes of amplitudes, a 32nd more (512) and 256 MiB.
  EXPECT_EQ(need(distribution, false, 10, big), 268452352u);
  EXPECT_EQ(need(distribution, false, 26, big), 1073741824u + 33554432u + 268435456u);
  // 16 · 2^27 bytes are only 2 GiB of the 16 GiB given, so the 0 comes from a limit of 26 qubits
  // on this check, not from the bound.
  EXPECT_EQ(need(distribution, false, 27, big), 0u);
  // From a density matrix: 16 · 4^n bytes.
  EXPECT_EQ(need(distribution, true, 10, big), 16777216u + 524288u + 268435456u);
  // 16 · 4^40 is 2^84, more than 64 bits hold, so the size must not be left to wrap into a small
  // need that looks as if it fits.
  EXPECT_EQ(need(distribution, true, 40, big), 0u);
  EXPECT_EQ(need(equivalent, false, 30, big), 205520896u);
  // The bound is inclusive: a need equal to it is kept, and one byte less turns it into 0.
  EXPECT_EQ(need(equivalent, false, 30, 205520896u), 205520896u);
  EXPECT_EQ(need(equivalent, false, 30, 205520895u), 0u);
  // Two vectors of 16 · 2^1 = 32 bytes, each with its 32nd of 1 byte, and 64 MiB.
  EXPECT_EQ(need(intent_doc(R"({"prepares": "qubit q;"})"), false, 1, big), 2u * (32u + 1u) + 67108864u);
}

TEST(Intents, MemoryOfASampledIntentIsItsRunsPlan) {
  const registry::Registry& reg = registry::builtins();
  const std::uint64_t big = std::uint64_t{16} << 30;
  const Json intent = intent_doc(R"({"sampled": {"00": 0.5, "11": 0.5}, "test": "g_test", "alpha": 0.01, "shots": 100})");
  Json request = intent_doc(R"({"method": "statevector"})");
  request["qasm"] = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
  // Plans the very request the intent's check would run, so the expected memory follows the
  // planner's pricing instead of a number written here.
  const auto planned = catalog::plan_bounded_in(reg, sampled_request(intent, request, request["qasm"].get<std::string>()), big);
  ASSERT_TRUE(planned.ok()) << planned.error().message;
  EXPECT_GT(planned->plan.memory_bytes, 0u);
  EXPECT_EQ(*intent_memory_in(reg, request, false, 2, big, intent), planned->plan.memory_bytes);
  // A run that does not plan, or a plan past the bound, needs nothing here.
  EXPECT_EQ(*intent_memory_in(reg, Json::object(), false, 2, big, intent), 0u);
  EXPECT_EQ(*intent_memory_in(reg, request, false, 2, planned->plan.memory_bytes - 1, intent), 0u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::verdict
