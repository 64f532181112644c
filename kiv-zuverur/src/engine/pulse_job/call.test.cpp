/*
 * Exercises both pulse calls from the outside: which names and members they accept, when waveforms
 * are thinned, and what a check says of a sealed job before and after it is changed. The sealed
 * job is made in the test by planning, running and sealing, so the check has a real receipt to
 * verify.
 */
#include "engine/pulse_job/call.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>

#include "engine/compile/counts.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/pulse/programs.test.hpp"
#include "engine/receipt.hpp"
#include "engine/methods/runner.hpp"
#include "engine/sets/sealed.test.hpp"

namespace kiv_zuverur::engine::pulse {
namespace {

// 4 GiB, well above the 32 MiB base of a small pulse run, so memory refuses none of these jobs.
constexpr std::uint64_t kBudget = std::uint64_t{1} << 32;

// Gives a fixed text when the call succeeds, so a test can compare acceptance and refusal in the
// same way.
std::string call_refused(std::string_view name, const Json& document) {
  const auto answer = call(name, document, kBudget);
  return answer.ok() ? std::string("(answered)") : answer.error().message;
}

// A program whose three waveforms hold `last` + 4024 samples in all.
std::string long_waveforms(int last) {
  // The two fixed lengths add up to 4024. They also show two cases of thinning: 3000 needs a step
  // of 3, while 1024 is the longest waveform still shown whole.
  return std::string(testing::kPorts) + "defcal x $0 { play(q0, constant(0.1, 3000dt)); play(q0, constant(0.1, 1024dt)); " +
         "play(q0, constant(0.1, " + std::to_string(last) + "dt)); }\nx $0;\n";
}

TEST(PulseCall, OperationsAndScheduleMembers) {
  // Operation names are matched with their case, so a capital letter makes an unknown call.
  EXPECT_EQ(call_refused("Schedule", Json::object()), "no pulse call Schedule: schedule or check [J040]");
  const Json program = Json{{"qasm", testing::on_qubits_01()}, {"method", "pulse"}};
  EXPECT_EQ(call_refused("schedule", program), "(answered)");
  Json with_shots = program;
  with_shots["shots"] = 3;
  EXPECT_EQ(call_refused("schedule", with_shots), "\"shots\": a schedule takes qasm and pulse [J040]");
  EXPECT_EQ(call("schedule", Json::array(), kBudget).error().code(), "J001");
  // 2^53 + 1, the first whole number a double cannot hold. The J005 shows that the number is
  // refused before the missing request and result, which would give J040.
  EXPECT_EQ(call("check", Json{{"x", std::uint64_t{9007199254740993}}}, kBudget).error().code(), "J005");

  const Json answer = call("schedule", program, kBudget).value();
  EXPECT_EQ(answer["answer"], "schedule");
  EXPECT_EQ(answer["schema"], "kiv.zuverur.pulse/1");
  EXPECT_FALSE(answer.contains("decimated"));
  EXPECT_EQ(answer["calibration"]["program"], compile::hash_hex(testing::on_qubits_01()));
}

TEST(PulseCall, LongWaveformsAreThinned) {
  // 61512 + 4024 = 65536 samples, exactly the limit, so nothing is thinned.
  const Json whole = call("schedule", Json{{"qasm", long_waveforms(61512)}}, kBudget).value();
  EXPECT_FALSE(whole.contains("decimated"));
  EXPECT_FALSE(whole["waveforms"][0].contains("samples_every"));

  // One sample more, 65537 in all, thins the whole answer.
  const Json thinned = call("schedule", Json{{"qasm", long_waveforms(61513)}}, kBudget).value();
  EXPECT_EQ(thinned["decimated"],
            "the waveforms hold 65537 samples, more than 65536: each is drawn from every k-th sample (samples_every), "
            "which a run does not do");
  // Waveforms are told apart by length, so the test does not depend on their order.
  for (const Json& w : thinned["waveforms"]) {
    if (w["length"] == 3000) {
      EXPECT_EQ(w["samples"].size(), 1000u);
      EXPECT_EQ(w["samples_every"], 3);
    } else if (w["length"] == 1024) {
      EXPECT_EQ(w["samples"].size(), 1024u);
      EXPECT_EQ(w["samples_every"], 1);
    } else {
      // For 61513 samples the step is (61513 + 1023) / 1024 = 61, which keeps 1009.
      EXPECT_LE(w["samples"].size(), 1024u);
    }
  }
}

Json sealed_pulse_job() {
  const Json request = Json{{"qasm", testing::on_qubits_01()}, {"method", "pulse"}, {"shots", 16}};
  const auto planned = plan(request, kBudget);
  std::optional<Json> noted;
  Json result = run::run_noting(request, planned.value(), noted).value();
  // Sealing comes last because the receipt covers the finished result; a change to it after this
  // line breaks the signature.
  receipt::seal_into(engine::testing::key_of(7), request, result);
  return Json{{"request", request}, {"result", std::move(result)}};
}

TEST(PulseCall, CheckOfAnUntouchedAndOfAChangedJob) {
  Json job = sealed_pulse_job();
  Json answer = call("check", job, kBudget).value();
  EXPECT_EQ(answer["verified"], true) << answer.dump();
  EXPECT_EQ(answer["differences"], Json::array());
  EXPECT_EQ(answer["statement"],
            "the receipt verifies, the program is the one its digest names, and running the request again here gives "
            "the same result, bit for bit");
  EXPECT_EQ(answer["density_hash"]["given"], answer["density_hash"]["recomputed"]);
  const std::string signer = answer["signer"].get<std::string>();
  EXPECT_EQ(signer.rfind("did:key:z", 0), 0u);
  // The signer the first check reported is accepted as the expected one, so the two forms agree.
  EXPECT_TRUE(call("check", job, kBudget, signer).ok());
  EXPECT_EQ(call("check", job, kBudget, "did:key:zOther").error().message,
            "the receipt is signed by " + signer + ", not by the expected did:key:zOther [J040]");

  // One change inside "pulse" and one at the top level, both after sealing. The differences list
  // them in byte order, the nested one with its parent's name, while the statement speaks of the
  // signature alone, since that failure ranks first.
  job["result"]["pulse"]["density_hash"] = "0";
  job["result"]["shots"] = 17;
  answer = call("check", job, kBudget).value();
  EXPECT_EQ(answer["signature"], false);
  EXPECT_EQ(answer["verified"], false);
  EXPECT_EQ(answer["differences"], Json::parse(R"(["pulse.density_hash", "shots"])"));
  EXPECT_EQ(answer["statement"], "the receipt does not verify: the result is not the one its key sealed");

  // The method is tested before the receipt, so this job needs no seal to reach its refusal.
  EXPECT_EQ(call_refused("check", Json{{"request", Json{{"method", "statevector"}}}, {"result", Json::object()}}),
            "the job is not a pulse run: its request's method is not \"pulse\" [J040]");
  EXPECT_EQ(call("check", Json{{"request", job["request"]}}, kBudget).error().code(), "J040");
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
