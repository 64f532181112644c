/*
 * Checks that whatever a back-end answers, be it a result, an error or a job id, comes through
 * RedactedProvider with "…" in place of each credential. A test loads a scripted Speaking provider
 * with answers that hold a credential, its head or an address password, then calls the wrapper and
 * compares what comes out. Bench joins the two and keeps a pointer to the scripted side, so
 * answers can still be loaded after the wrapper owns it. Answers are loaded before the call that
 * reads them. The later tests cover the cut of long texts, job ids that are refused, and a
 * provenance that spells a credential only once joined.
 */
#include "redacted_provider.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "provider_job.test.hpp"

namespace kiv_zuverur_qpu {
namespace {

using testing::JobProvider;
using testing::kJobCredential;

// Defined before kHead, which is cut from it: constants in one file are initialized in the order
// they are written. It must be longer than 20 characters, or the head would be the whole
// credential and the cases about heads would prove nothing.
const std::string kCredential = kJobCredential;
// Its first 20 characters: a head long enough to be taken out too.
const std::string kHead = kCredential.substr(0, 20);
// Eight bytes, fewer than the 16 of a head, so it is taken out only where it stands whole.
const std::string kUserPassword = "PWSECRET";

// A provider that also states an execution record and speaks the open protocol.
class Speaking : public JobProvider {
 public:
  // Both answers are plain members, so each holds until a test replaces it; by default there is no
  // execution record and the open protocol answers an empty object.
  QpuResult<std::optional<Json>> execution_answer = std::optional<Json>{};
  QpuResult<Json> open_answer = Json::object();
  QpuResult<std::optional<Json>> execution(const NativeProgram&) override { return execution_answer; }
  // The optional is filled even when open_answer is an error, so a test may read through it
  // without asking first.
  std::optional<QpuResult<Json>> open_describe() override { return open_answer; }
  QpuResult<Json> open_call(std::string_view, Json) override { return open_answer; }
  bool can_cancel() override { return true; }
};

// Such a provider seen through a credential and an address's password.
struct Bench {
  Bench() {
    auto made = std::make_unique<Speaking>();
    // Taken before the move below, which leaves `made` null.
    provider = made.get();
    redacted = std::make_unique<RedactedProvider>(std::move(made),
                                                  std::vector<Secret>{Secret{kCredential}, Secret{kUserPassword}});
  }

  // Not owned: it points into the provider that `redacted` holds, and is valid only as long as
  // that lives.
  Speaking* provider = nullptr;
  std::unique_ptr<RedactedProvider> redacted;
};

// The tests only pass it along; no expectation depends on what it holds.
NativeProgram program() {
  NativeProgram program;
  program.basis = 0;
  program.qubits = 1;
  return program;
}

TEST(RedactedProvider, EveryTextOfEveryAnswerComesWithoutTheCredentials) {
  Bench bench;
  Speaking& p = *bench.provider;
  const std::string& c = kCredential;
  p.devices.push(Device{kiv_zuverur::zuverur_fabric::Simulator{"sim " + c}, "dev-" + c, testing::line_of(2), 0});
  Details details;
  details.protocol = "proto-" + c;
  // Only the head here, as a service that shortens a key might repeat it; it must go as the whole
  // one does.
  details.calibration = "cal-" + kHead;
  // The password is joined to "USD" with nothing between, so a match cannot depend on spaces or
  // word ends.
  details.billing = Billing{Billing::PerUnit{"shot-" + c, "1.5", "USD" + kUserPassword}};
  // The credential is also an object key, and a head sits inside a nested array: keys and deep
  // values are both cleaned, while the number 3 stays as it is.
  details.device = Json{{"device", "dev-" + c}, {c, {{"names", {"q " + kHead, 3}}}}};
  details.free_tier = Json{{"note", c}};
  details.extra = Json{{"said", "by " + c}};
  p.details_answer = details;
  Estimate estimate = testing::usd("2");
  estimate.unit = "unit " + c;
  estimate.note = "note " + c;
  p.estimate_answer = std::optional<Estimate>{estimate};
  p.statuses.push(JobStatus{JobStatus::Ended{"failed", "the key " + c + " expired"}});
  p.names_answer = std::optional<QubitNames>{QubitNames{{0, "QB-" + c}}};
  StatedCounts stated;
  stated.info.calibration = "cal-" + c;
  stated.info.charge = Cost{"3", "EUR " + c};
  stated.execution = Json{{"note", "ran as " + c}};
  p.stated.push(stated);
  p.execution_answer = std::optional<Json>{Json{{"note", c}}};
  p.open_answer = Json{{"ok", true}, {"echo", c}};
  RedactedProvider& seen = *bench.redacted;

  const Device device = seen.device().value();
  EXPECT_EQ(device.name, "dev-…");
  EXPECT_EQ(std::get<kiv_zuverur::zuverur_fabric::Simulator>(device.provenance).name, "sim …");
  const Details read = seen.details().value();
  EXPECT_EQ(read.protocol, "proto-…");
  EXPECT_EQ(read.calibration, "cal-…");
  EXPECT_EQ(read.billing, (Billing{Billing::PerUnit{"shot-…", "1.5", "USD…"}}));
  EXPECT_EQ(read.device, Json::parse(R"({"device": "dev-…", "…": {"names": ["q …", 3]}})"));
  EXPECT_EQ(read.free_tier, (Json{{"note", "…"}}));
  EXPECT_EQ(read.extra, (Json{{"said", "by …"}}));
  const Estimate priced = seen.estimate(program(), 10).value().value();
  EXPECT_EQ(priced.unit, "unit …");
  EXPECT_EQ(priced.note, "note …");
  EXPECT_EQ(priced.amount, "2");
  EXPECT_EQ(seen.status("job-1").value(), (JobStatus{JobStatus::Ended{"failed", "the key … expired"}}));
  EXPECT_EQ(seen.qubit_names(program()).value(), (std::optional<QubitNames>{QubitNames{{0, "QB-…"}}}));
  const StatedCounts counted = seen.counts_stated("job-1", program(), 10, std::nullopt).value();
  EXPECT_EQ(counted.info.calibration, "cal-…");
  EXPECT_EQ(counted.info.charge, (Cost{"3", "EUR …"}));
  EXPECT_EQ(counted.execution, (Json{{"note", "ran as …"}}));
  EXPECT_EQ(seen.execution(program()).value(), (Json{{"note", "…"}}));
  EXPECT_EQ(seen.open_describe()->value(), Json::parse(R"({"ok": true, "echo": "…"})"));
  EXPECT_EQ(seen.open_call("x", Json::object()).value(), Json::parse(R"({"ok": true, "echo": "…"})"));
  EXPECT_TRUE(seen.can_cancel());
  // Ids go to the back-end as they are.
  EXPECT_EQ(p.calls, (std::vector<std::string>{"device", "status job-1", "counts_stated job-1 10"}));
}

TEST(RedactedProvider, EveryErrorComesWithoutTheCredentials) {
  Bench bench;
  Speaking& p = *bench.provider;
  // Two credentials in one message: each leaves its own "…", and the text between them stays.
  const QpuError error{QpuError::Answered{"denied", "the key " + kCredential + " / " + kUserPassword + " is wrong"}};
  const std::string shown = "the provider answered denied: the key … / … is wrong";
  p.devices.push(error);
  p.details_answer = error;
  p.estimate_answer = error;
  p.submits.push(error);
  p.statuses.push(error);
  p.counts_answers.push(error);
  p.cancels.push(error);
  p.names_answer = error;
  p.stated.push(error);
  p.execution_answer = error;
  p.open_answer = error;
  RedactedProvider& seen = *bench.redacted;
  // One row for each override that can fail; can_cancel returns a bare bool and has none. A new
  // override that returns a QpuResult needs a row here, or its errors go unchecked.
  const std::vector<std::pair<std::string, std::function<QpuError()>>> calls = {
      {"device", [&] { return seen.device().error(); }},
      {"details", [&] { return seen.details().error(); }},
      {"estimate", [&] { return seen.estimate(program(), 1).error(); }},
      {"submit", [&] { return seen.submit(program(), 1).error(); }},
      {"submit_seeded", [&] { return seen.submit_seeded(program(), 1, 7).error(); }},
      {"status", [&] { return seen.status("j").error(); }},
      {"counts", [&] { return seen.counts("j", program()).error(); }},
      {"cancel", [&] { return seen.cancel("j").error(); }},
      {"qubit_names", [&] { return seen.qubit_names(program()).error(); }},
      {"counts_stated", [&] { return seen.counts_stated("j", program(), 1, std::nullopt).error(); }},
      {"execution", [&] { return seen.execution(program()).error(); }},
      {"open_describe", [&] { return seen.open_describe()->error(); }},
      {"open_call", [&] { return seen.open_call("x", Json::object()).error(); }},
  };
  for (const auto& [name, call] : calls) {
    const QpuError answered = call();
    // The kind of the error must survive the cleaning, not only its words: an error of another
    // kind could carry the same message.
    EXPECT_TRUE(std::holds_alternative<QpuError::Answered>(answered.value)) << name;
    EXPECT_EQ(answered.message(), shown) << name;
  }
}

// A long text is shown cut to its first 400 characters, but only once its
// credentials are out: a credential a service wrote across the place of the
// cut, its first bytes before it (too few to be known as its head), shows
// none of them; and what holds none is still cut.
TEST(RedactedProvider, ALongTextIsCutOnlyOnceItsCredentialsAreOut) {
  Bench bench;
  Speaking& p = *bench.provider;
  // With 395 characters before it, the credential has its first five bytes inside the 400. Cutting
  // first would leave those five, too short for a head, in the shown text.
  const std::string before(395, 'x');
  const std::string across = before + kCredential + " and more";
  const std::string shown = before + "… and more";
  Estimate estimate = testing::usd("2");
  estimate.note = across;
  p.estimate_answer = std::optional<Estimate>{estimate};
  p.statuses.push(JobStatus{JobStatus::Ended{"failed", across}});
  p.statuses.push(JobStatus{JobStatus::Ended{"failed", std::string(1000, 'r')}});
  p.submits.push(QpuError{QpuError::HttpStatus{401, across}});
  p.cancels.push(QpuError{QpuError::Answered{"denied", across}});
  RedactedProvider& seen = *bench.redacted;
  // 402 bytes are 400 characters: 395 of "x", the "…" that is one character but three bytes in
  // UTF-8, and the four of " and".
  EXPECT_EQ(seen.estimate(program(), 1).value()->note, shown.substr(0, 402));
  EXPECT_EQ(seen.status("j").value(), (JobStatus{JobStatus::Ended{"failed", shown.substr(0, 402)}}));
  EXPECT_EQ(seen.status("j").value(), (JobStatus{JobStatus::Ended{"failed", std::string(400, 'r')}}));
  // The limit counts the service's text alone; "HTTP 401: " comes on top of it.
  EXPECT_EQ(seen.submit(program(), 1).error().message(), "HTTP 401: " + shown.substr(0, 402));
  EXPECT_EQ(seen.cancel("j").error().message(), "the provider answered denied: " + shown.substr(0, 402));
}

TEST(RedactedProvider, AJobIdHoldingACredentialOrNamingNoJobIsNotKept) {
  // `answer` is the id itself when it is accepted, otherwise the message of the error.
  struct Case {
    std::string id;
    std::string answer;
  };
  // The message does not quote the id, unlike the one for a blank id, since quoting would show the
  // credential.
  const std::string refused = "unexpected answer: submit: the provider's id of the job holds a credential, so it is not kept";
  const auto names_none = [](const std::string& quoted) {
    return "unexpected answer: submit: the provider's id of the job, " + quoted +
           ", is blank or holds a control character, so it names no job";
  };
  const std::vector<Case> cases = {
      {"job-1", "job-1"},
      {"job-" + kCredential, refused},
      {"job-" + kHead, refused},
      {kUserPassword, refused},
      // A cut-off part shorter than the 16 bytes of a head is no trace.
      {"job-PWSECRE", "job-PWSECRE"},
      {"", names_none(R"("")")},
      {"  \t", names_none(R"("  \t")")},
      {"job\n1", names_none(R"("job\n1")")},
  };
  for (const Case& c : cases) {
    // A new bench for each id, so that no answer of an earlier case is left in the queue.
    Bench bench;
    bench.provider->submits.push(c.id);
    const auto plain = bench.redacted->submit(program(), 1);
    // submit_seeded must refuse the same ids as submit; the one id pushed above serves both calls.
    const auto seeded = bench.redacted->submit_seeded(program(), 1, std::nullopt);
    EXPECT_EQ(plain.ok() ? plain.value() : plain.error().message(), c.answer) << c.id;
    EXPECT_EQ(seeded.ok() ? seeded.value() : seeded.error().message(), c.answer) << c.id;
  }
}

// "simulator:" joined to a name that alone is no credential may spell one.
TEST(RedactedProvider, AProvenanceThatSpellsACredentialOnceJoinedKeepsOnlyItsWord) {
  struct Case {
    Provenance provenance;
    std::string shown;
  };
  // The secret below is "simulator:" and this name, so the name alone does not match it. The
  // emulator case keeps the name whole, because "emulator:sim-0123456789" does not contain the
  // secret.
  const std::string name = "sim-0123456789";
  const std::vector<Case> cases = {
      {kiv_zuverur::zuverur_fabric::Simulator{"sim-1"}, "simulator:sim-1"},
      {kiv_zuverur::zuverur_fabric::Simulator{name}, "simulator:…"},
      {kiv_zuverur::zuverur_fabric::Emulator{name}, "emulator:" + name},
      {kiv_zuverur::zuverur_fabric::Silicon{}, "silicon"},
  };
  for (const Case& c : cases) {
    // Built without Bench, whose credentials are fixed. The device is pushed first, since `made`
    // is empty once the wrapper takes it.
    auto made = std::make_unique<Speaking>();
    made->devices.push(Device{c.provenance, "dev", testing::line_of(2), 0});
    RedactedProvider seen(std::move(made), {Secret{"simulator:" + name}});
    const auto device = seen.device();
    // Stops the test on an error, before the next line reads a device that is not there.
    ASSERT_TRUE(device.ok());
    EXPECT_EQ(provenance_text(device->provenance), c.shown);
  }
}

}  // namespace
}  // namespace kiv_zuverur_qpu
