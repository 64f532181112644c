/*
 * Checks Pauli propagation at three levels: the CPU kernel called directly, the `pauli` entry
 * point that places a job, and the choice among accelerator members. Small circuits whose answer
 * is a plain cosine run through a body that is handed a `propagate` callback, so placement stays
 * hidden from the body. The member tests build a fake site whose runners either defer to the CPU
 * kernel or fail on demand, which makes fallback testable without a device. Refusal texts and
 * report fields are compared word for word, so a change of wording or of key order in the engine
 * shows up here.
 */
#include "engine/fabric/pauli.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/fabric/fabric.hpp"
#include "engine/fabric/fakes.test.hpp"
#include "engine/fabric/members.hpp"
#include "hash.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_spd/check.hpp"

namespace kiv_zuverur::engine::fabric {
namespace {

using Json = nlohmann::ordered_json;
namespace spd = zuverur_spd;

// exp(−iθ/2·X) on the register's last qubit, after a CX that carries the
// first qubit's |0⟩ onto it: ⟨Z_last⟩ = cos θ whatever the key width.
spd::RotCircuit tilted(std::uint32_t n, double theta) {
  // Starts with no operations on n qubits. It needs n of at least 2, since with n = 1 the CX below
  // would have one qubit as both control and target.
  spd::RotCircuit circuit{{}, n};
  // Carried back through this CX, Z on the last qubit becomes Z on the first and last together.
  // The term then touches both ends of the key, which is what makes the width matter.
  circuit.ops.push_back(spd::op::Cx{0, n - 1});
  circuit.ops.push_back(spd::op::Rotation{theta, {{n - 1, spd::kLetterX}}});
  return circuit;
}

// One term with coefficient 1.0, so the expected value needs no scaling.
std::vector<spd::ObservableTerm> z_on(std::uint32_t q) { return {{1.0, {{q, spd::kLetterZ}}}}; }

TEST(PauliCpuPropagate, EveryKeyWidthAndAnyThreadCountGiveTheSameAnswer) {
  // The sizes sit on both sides of a 64-bit word (64 and 65) and run up to 1024, the largest the
  // check below accepts. One qubit gets a bare rotation because `tilted` needs two.
  for (const std::uint32_t n : {1u, 64u, 65u, 200u, 300u, 1024u}) {
    const spd::RotCircuit circuit = n == 1 ? spd::RotCircuit{{spd::op::Rotation{0.3, {{0, spd::kLetterX}}}}, 1}
                                           : tilted(n, 0.3);
    const auto terms = z_on(n - 1);
    const auto alone = imp::cpu_propagate(circuit, terms, {std::nullopt, 0.0}, 100, 1);
    // Same call with 8 threads in place of 1; the 100 before it is the term cap.
    const auto shared = imp::cpu_propagate(circuit, terms, {std::nullopt, 0.0}, 100, 8);
    ASSERT_TRUE(alone.ok()) << n << ": " << alone.error().message;
    ASSERT_TRUE(shared.ok()) << n << ": " << shared.error().message;
    // The cosine is compared with a tolerance, about 0.9553 for 0.3, but the two runs must agree
    // exactly: a sum whose order depended on the thread count could differ in the last bit and
    // fail the next line.
    EXPECT_NEAR(alone->result.value, std::cos(0.3), 1e-15) << n;
    EXPECT_EQ(alone->result, shared->result) << n;
    EXPECT_EQ(alone->threshold_reached, 0.0) << n;
  }
}

TEST(PauliCpuPropagate, TheChecksMessagesComeBackUnchanged) {
  // One qubit past the limit, with an observable on qubit 0 that is in range, so that the width is
  // the one thing to refuse.
  EXPECT_EQ(imp::cpu_propagate(tilted(1025, 0.3), z_on(0), {}, 100, 2).error().message, "1025 qubits; at most 1024");
  // An empty letter list names no qubit, which makes the rotation's axis the identity.
  const spd::RotCircuit about_nothing{{spd::op::Rotation{0.3, {}}}, 2};
  EXPECT_EQ(imp::cpu_propagate(about_nothing, z_on(0), {}, 100, 2).error().message, "a rotation about the identity");
}

// A body that propagates ⟨Z1⟩ once and answers it as its one entry.
struct Body {
  // Counts attempts, not successes: it goes up before `propagate` runs, so a failed try is counted
  // as well. Tests pass the body through `std::ref` to read the count from their own object
  // afterwards.
  int calls = 0;
  Result<Json> operator()(const Propagation& propagate) {
    ++calls;
    const auto terms = z_on(1);
    // KIV_TRY returns the error from here at once, so a propagation failure becomes the body's own
    // result. On success the entry is cos 0.5, about 0.8776.
    KIV_TRY(const Propagated p, propagate(tilted(2, 0.5), terms, {std::nullopt, 0.0}, 10));
    return Json::array({p.result.value});
  }
};

TEST(PauliFabric, PlacesOnTheCpuReportsWhenAskedAndRefusesMembers) {
  // Read from the running host rather than written out, as the CPU must answer to its own id as
  // well as to the word "cpu".
  const std::string cpu_id = zuverur_fabric::detect_local().id;
  // The common tail of both refusals that find no member, which lists what could have been named.
  const std::string here = "the pauli method's members are cpu; this build reaches no accelerator for it (the "
                           "engine's zuverur_fabric_cuda feature)";
  struct Case {
    Json request;
    std::string answer;  // "report", "no report" or the refusal
  };
  // Absent and "auto" both run without a report, while naming the CPU either way gives one. The
  // other rows are refusals: J013 for a well-formed ask that cannot be placed, J003 for a value of
  // the wrong shape.
  const std::vector<Case> cases = {
      {Json::object(), "no report"},
      {Json::parse(R"({"fabric":"auto"})"), "no report"},
      {Json::parse(R"({"fabric":"cpu"})"), "report"},
      {Json{{"fabric", cpu_id}}, "report"},
      {Json::parse(R"({"fabric":"accelerator"})"),
       "fabric accelerator: no member certified for the pauli method here; " + here + " [J013]"},
      {Json::parse(R"({"fabric":"local/gpu-cuda-1"})"),
       "fabric: no member local/gpu-cuda-1 for the pauli method here; " + here + " [J013]"},
      {Json::parse(R"({"fabric":["cpu","cpu"]})"),
       "fabric: the pauli method's sum of terms runs on the CPU or on one member [J013]"},
      {Json::parse(R"({"fabric":7})"),
       "\"fabric\" is auto, cpu, accelerator, a member's id or key (a run's \"fabric\" record names the member "
       "it ran on), or a list of members, one for each partition of the state [J003]"},
  };
  for (const Case& c : cases) {
    Body body;
    const auto ran = pauli(c.request, 3, std::ref(body));
    if (!ran.ok()) {
      EXPECT_EQ(ran.error().message, c.answer) << c.request.dump();
      // A refusal must come before any work, so the body has not been entered.
      EXPECT_EQ(body.calls, 0) << c.request.dump();
      continue;
    }
    EXPECT_EQ(body.calls, 1);
    ASSERT_EQ(ran->entries.size(), 1u);
    EXPECT_NEAR(ran->entries[0].get<double>(), std::cos(0.5), 1e-15);
    // A run that should have been refused also fails here, since its expected answer is a refusal
    // text and neither of these two words.
    EXPECT_EQ(ran->report ? "report" : "no report", c.answer) << c.request.dump();
  }

  const auto ran = pauli(Json::parse(R"({"fabric":"cpu"})"), 1, Body{});
  ASSERT_TRUE(ran.ok() && ran->report);
  const Json& report = *ran->report;
  std::vector<std::string> keys;
  for (auto it = report.begin(); it != report.end(); ++it) keys.push_back(it.key());
  // `ordered_json` keeps insertion order, so this fixes the order of the fields as well as their
  // names. There is no "corpus" key in the CPU's record.
  EXPECT_EQ(keys, (std::vector<std::string>{"member", "key", "class", "implementation", "parity", "certificate",
                                            "generator", "cases", "kernel", "asked", "energy", "why"}));
  EXPECT_EQ(report["member"], cpu_id);
  EXPECT_EQ(report["key"], "cpu");
  EXPECT_EQ(report["class"], "cpu");
  EXPECT_EQ(report["implementation"], "reference");
  EXPECT_EQ(report["cases"], 0u);
  EXPECT_EQ(report["kernel"], "kiv.zuverur.spd/propagate");
  EXPECT_EQ(report["asked"], "cpu");
  EXPECT_EQ(report["energy"], unmetered());
  EXPECT_EQ(report["why"], "its sum of terms on the CPU, as the job asked");
  // The certificate is the propagation kernel's, not the state vector's.
  EXPECT_EQ(report["certificate"], imp::cpu_json("kiv.zuverur.spd/propagate")["certificate"]);
  // Guards against a report that takes the wrong kernel's certificate, which the equality above
  // would miss if both kernels shared one.
  EXPECT_NE(report["certificate"], imp::cpu_json("kiv.zuverur.sv/run")["certificate"]);
}

TEST(PauliFabric, TheBodysMessageComesBackUnchanged) {
  const auto failing = [](const Propagation& propagate) -> Result<Json> {
    // Qubit 5 does not exist in a circuit of two qubits, so the propagation fails inside the body.
    const auto terms = z_on(5);
    KIV_TRY(const Propagated p, propagate(tilted(2, 0.5), terms, {}, 10));
    return Json::array({p.result.value});
  };
  const auto ran = pauli(Json::parse(R"({"fabric":"cpu"})"), 2, failing);
  ASSERT_FALSE(ran.ok());
  // The expected text comes from the checker itself, so the test holds that nothing is added on
  // the way up without fixing the wording.
  const auto direct = zuverur_spd::check(tilted(2, 0.5), z_on(5));
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(ran.error().message, direct.error().message);
}

// A pauli member that propagates as the CPU does, or fails with `fails`.
imp::SpdMember pauli_fake(std::string id, std::string key, std::optional<std::string> fails = std::nullopt) {
  imp::SpdMember member;
  // The certificate uses `id` and `key` before they are moved into the member further down; moving
  // them first would leave these fields with moved-from strings.
  member.certificate = zuverur_fabric::Certificate::reference("kiv.zuverur.spd/propagate", id);
  member.certificate.implementation = "fake-" + key;
  member.certificate.generator = "fake pauli corpus";
  member.certificate.cases = 500;
  // Every corpus byte is 0x11, which prints as "11" repeated in the record checked at the end.
  member.certificate.corpus.fill(0x11);
  member.id = std::move(id);
  member.key = std::move(key);
  // `fails` is captured by value because the runner outlives this call.
  member.runner = [fails](const spd::RotCircuit& circuit, std::span<const spd::ObservableTerm> terms,
                          const spd::Truncation& truncation, std::uint64_t term_cap) -> Result<Propagated> {
    if (fails) return Error{*fails};
    return imp::cpu_propagate(circuit, terms, truncation, term_cap, 1);
  };
  return member;
}

// Members are tried in registry order, and the report must name both the one that answered and the
// one that failed before it.
TEST(PauliFabricMembers, AFailingMemberHandsTheSumToTheNext) {
  fabric_fakes::FakeSite fake;
  fake.spd.members.push_back(pauli_fake("local/gpu-p-000000000001", "gpu-p", "device reset"));
  fake.spd.members.push_back(pauli_fake("local/gpu-q-000000000002", "gpu-q"));
  const Json request = Json::parse(R"({"fabric":"accelerator"})");
  Body body;
  const auto ran = imp::pauli(fake.site(), request, 4, std::ref(body));
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  // The whole body is run again for the second member, so a body must be able to start over from
  // the beginning.
  EXPECT_EQ(body.calls, 2);
  EXPECT_NEAR(ran->entries[0].get<double>(), std::cos(0.5), 1e-15);
  ASSERT_TRUE(ran->report);
  // The fields are added in the order the report writes them, since comparing two `ordered_json`
  // objects takes key order into account.
  Json expected = imp::spd_json(fake.spd.members[1]);
  expected["kernel"] = "kiv.zuverur.spd/propagate";
  expected["asked"] = "accelerator";
  expected["energy"] = unmetered();
  expected["why"] = "its sum of terms on gpu-q (local/gpu-q-000000000002), certified bit-exact against the CPU; gpu-p "
                    "failed during the run first";
  Json entry = imp::spd_json(fake.spd.members[0]);
  entry["why"] = "device reset";
  expected["fell_back_from"] = Json::array({entry});
  EXPECT_EQ(*ran->report, expected);

  // Both failing: refused with both failures, and not run on the CPU.
  fake.spd.members[1] = pauli_fake("local/gpu-q-000000000002", "gpu-q", "out of memory");
  Body twice;
  const auto refused = imp::pauli(fake.site(), request, 4, std::ref(twice));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "fabric: gpu-p failed during the run: device reset; gpu-q failed during the run: "
                                     "out of memory [J013]");
  // One call for each member; a quiet fallback to the CPU would have made it three.
  EXPECT_EQ(twice.calls, 2);
}

TEST(PauliFabricMembers, DescriptionAndTheMembersANamePicks) {
  fabric_fakes::FakeSite fake;
  fake.spd.members.push_back(pauli_fake("local/gpu-p-000000000001", "gpu-p"));
  // Two members share the key gpu-p on purpose, so the key alone is ambiguous and the id is needed
  // to tell them apart.
  fake.spd.members.push_back(pauli_fake("local/gpu-p-000000000002", "gpu-p"));
  fake.spd.members.push_back(pauli_fake("local/npu-r-000000000003", "npu-r"));
  fake.spd.members.back().member_class = imp::MemberClass::Npu;
  // An unusable entry speaks for a whole backend, an unplaced one for a single device of it. Both
  // reasons must reach the refusal for an unknown name.
  fake.spd.unusable.push_back({{"backend", "cuda"}, {"why", "no driver"}});
  fake.spd.unplaced.push_back({{"backend", "opencl"}, {"key", "opencl-gpu-1002"}, {"why", "too old"}});
  // Turns either outcome into one string, the picked ids joined by spaces or the refusal, so each
  // case below is a single comparison.
  const auto picked = [&fake](Ask ask) -> std::string {
    const auto members = imp::spd_members(fake.site(), ask);
    if (!members.ok()) return members.error().message;
    std::string ids;
    for (const imp::SpdMember* member : *members) ids += (ids.empty() ? "" : " ") + member->id;
    return ids;
  };
  EXPECT_EQ(picked(Ask{Ask::Form::Accelerator, {}}),
            "local/gpu-p-000000000001 local/gpu-p-000000000002 local/npu-r-000000000003");
  EXPECT_EQ(picked(Ask{Ask::Form::Member, {"local/gpu-p-000000000002"}}), "local/gpu-p-000000000002");
  EXPECT_EQ(picked(Ask{Ask::Form::Member, {"npu-r"}}), "local/npu-r-000000000003");
  EXPECT_EQ(picked(Ask{Ask::Form::Member, {"gpu-p"}}),
            "fabric: 2 members have the key gpu-p; name one by its id (local/gpu-p-000000000001, "
            "local/gpu-p-000000000002) [J013]");
  EXPECT_EQ(picked(Ask{Ask::Form::Member, {"tpu"}}),
            "fabric: no member tpu for the pauli method here; the pauli method's members are cpu, gpu-p "
            "(local/gpu-p-000000000001), gpu-p (local/gpu-p-000000000002), npu-r (local/npu-r-000000000003); cuda: no "
            "driver; opencl opencl-gpu-1002 not placed: too old; this build reaches no accelerator for it (the "
            "engine's zuverur_fabric_cuda feature) [J013]");
  EXPECT_EQ(picked(Ask{Ask::Form::List, {"cpu", "cpu"}}),
            "fabric: the pauli method's sum of terms runs on the CPU or on one member [J013]");
  // The count is saved so that the check after the next call can show that an ask for the CPU is
  // refused here without looking up the members.
  const int looked = *fake.spd_asked;
  EXPECT_EQ(picked(Ask{Ask::Form::Cpu, {}}),
            "fabric: the pauli method's sum of terms runs on the CPU or on one member [J013]");
  EXPECT_EQ(*fake.spd_asked, looked);

  // The bare record has no "kernel", "asked", "energy" or "why"; those are added to it when a run
  // is reported.
  const Json record = imp::spd_json(fake.spd.members[2]);
  std::string corpus;
  // 32 bytes of 0x11 give 64 hex digits.
  for (int i = 0; i < 32; ++i) corpus += "11";
  Json expected = Json::object();
  expected["member"] = "local/npu-r-000000000003";
  expected["key"] = "npu-r";
  expected["class"] = "npu";
  expected["implementation"] = "fake-npu-r";
  expected["parity"] = Json::parse(R"({"tier":"bit-exact"})");
  expected["certificate"] = hash::hex(fake.spd.members[2].certificate.hash());
  expected["corpus"] = corpus;
  expected["generator"] = "fake pauli corpus";
  expected["cases"] = 500;
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric
