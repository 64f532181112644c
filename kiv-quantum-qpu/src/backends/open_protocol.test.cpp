/*
 * Checks the protocol client from both ends: the exact JSON it sends and the values or error
 * sentences it makes of each answer. Many tests are tables whose rows pair an answer, or a patch
 * to one good describe answer, with the expected result, and build a fresh provider per row where
 * a provider is needed, so no kept describe answer or queued answer leaks between rows. They run
 * over an in-process channel that records requests and replays answers; others use a fake provider
 * reached as a process or through a loopback HTTP server. Requests are often compared as dumped
 * text, so member order is part of what is fixed, and error sentences are compared word for word.
 */
#include "open_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/overloaded.hpp"
#include "fake_provider.test.hpp"

namespace kiv_zuverur_qpu::open_provider {
namespace {

using testing::FakeProvider;
using testing::LoopbackServer;

// What an in-process channel was sent and what it answers: per operation its
// answers in turn (the last one once they run out); an operation without
// answers gets the code "unsupported", as the fake provider program does.
struct Exchanges {
  // Requests in order of arrival, so front() is the first one the client made, even when a call
  // goes on to ask for something else.
  std::vector<Json> sent;
  std::map<std::string, std::deque<QpuResult<Json>>> answers;
};

// Stands in for a process or an HTTP endpoint. It does not check the request beyond needing a
// textual "op", and it hands answers over as they were queued, so reading "ok" is left to the
// client under test.
class Canned : public Channel {
 public:
  // The record is shared because the channel itself disappears into the provider, which owns it;
  // the test keeps its own handle to queue answers later and to read what was sent.
  explicit Canned(std::shared_ptr<Exchanges> exchanges) : exchanges_(std::move(exchanges)) {}
  QpuResult<Json> exchange(const Json& request) override {
    exchanges_->sent.push_back(request);
    // Looking up an operation nobody prepared creates an empty queue, which the next line turns
    // into the "unsupported" answer.
    auto& queue = exchanges_->answers[request["op"].get<std::string>()];
    if (queue.empty()) return QpuError{QpuError::Answered{"unsupported", "no answer"}};
    // The answer is copied out before the pop, which would destroy the element a reference points
    // to.
    QpuResult<Json> answer = queue.front();
    // The last element stays in the queue, so one prepared answer serves repeated calls: two
    // submits after a single queued answer both get the same job.
    if (queue.size() > 1) queue.pop_front();
    return answer;
  }
  std::string label() const override { return "canned"; }

 private:
  std::shared_ptr<Exchanges> exchanges_;
};

// A provider together with the record behind its channel. The members must stay in this order:
// they are initialised as declared, and the provider's channel is built from `exchanges`. A copy
// of that pointer goes to the channel, so both sides see the same queues.
struct CannedProvider {
  std::shared_ptr<Exchanges> exchanges = std::make_shared<Exchanges>();
  // The empty settings object keeps "settings" out of the requests, so the expected texts hold
  // only the envelope and the operation's members.
  OpenProvider provider{std::make_unique<Canned>(exchanges), Json::object()};

  // Appends to the operation's queue, so several calls for one operation give answers in turn. The
  // text must be valid JSON, since a parse failure throws and fails the test.
  void answer(const std::string& op, std::string_view text) { exchanges->answers[op].push_back(Json::parse(text)); }
  void answer(const std::string& op, QpuError error) { exchanges->answers[op].push_back(std::move(error)); }
};

// A program of `bits` classical bits: each logical qubit measured where it
// stands, no gates.
NativeProgram program_of(std::uint8_t bits) {
  NativeProgram program;
  program.basis = kiv_zuverur::zuverur_toolchain::native::kPrxCz;
  program.qubits = bits;
  for (std::uint16_t q = 0; q < bits; ++q) {
    // Both layouts are the identity, so with 2 bits each is [0, 1] and logical and physical
    // numbers agree before and after the run.
    program.layout.push_back(q);
    program.final_layout.push_back(q);
  }
  return program;
}

// The good describe answer that the patches start from. Place 3 is in no pair, so an isolated
// place is covered, and "move" is already among the gates, so a patch can add resonators without
// touching the gate list.
const Json kDescribed = Json::parse(R"({"ok": true, "qubits": 4, "native_gates": ["prx", "cz", "move"],
  "connectivity": [[0, 1], [1, 2]], "provenance": "silicon", "provider": "acme", "device": "q4"})");

// Applies a JSON merge patch to a copy. A null removes the member, an object is merged member by
// member, and a list replaces the old one whole. So {"connectivity": null} tests an absent member,
// not one holding null, and {"resonators": [4]} leaves the other members as they were.
Json described_with(std::string_view patch) {
  Json described = kDescribed;
  described.merge_patch(Json::parse(patch));
  return described;
}

TEST(OpenCall, SettingsGoLastAndOnlyWhenThereAreAny) {
  FakeProvider fake;
  fake.answers("status", {R"({"ok":true,"status":"done"})"});
  // Both providers talk to the same fake, so its request list holds the one with settings first
  // and the one without second.
  for (const Json& settings : {Json{{"a", "1"}}, Json::object()}) {
    OpenProvider provider(fake.table_channel(), settings);
    ASSERT_TRUE(provider.status("j1").ok());
  }
  const auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 2u);
  // Comparing the dumped text fixes the order as well as the members: envelope, then the
  // operation's own members, then settings.
  EXPECT_EQ(sent[0].dump(), R"({"protocol":"kiv.zuverur.provider/1","op":"status","job":"j1","settings":{"a":"1"}})");
  EXPECT_EQ(sent[1].dump(), R"({"protocol":"kiv.zuverur.provider/1","op":"status","job":"j1"})");
}

TEST(OpenCall, AnswersCarryABooleanOkAndProviderErrorsTheirCode) {
  const std::string long_message(1000, 'm');
  std::string accents;
  // Each of these characters takes two bytes in UTF-8, so the text is 1000 bytes long. The
  // expected message keeps 800 of them, which is 400 characters: the limit counts characters, and
  // a cut after 400 bytes would keep only 200. The plain text of 1000 letters is cut to 400 as
  // well.
  for (int i = 0; i < 500; ++i) accents += "\xC3\xA9";
  // The first rows have no boolean "ok" and are unexpected answers. The rest are refusals by the
  // provider, where a missing or non-text code reads as "internal" and a missing message as an
  // empty text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"ok": "yes"})", R"(unexpected answer: an answer carries "ok": true or false)"},
      {R"([])", R"(unexpected answer: an answer carries "ok": true or false)"},
      {R"({"status": "done"})", R"(unexpected answer: an answer carries "ok": true or false)"},
      {R"({"ok": false})", "the provider answered internal: "},
      {R"({"ok": false, "error": {"code": 7, "message": "busy"}})", "the provider answered internal: busy"},
      {R"({"ok": false, "error": {"code": "not_found", "message": ")" + long_message + R"("}})",
       "the provider answered not_found: " + long_message.substr(0, 400)},
      {R"({"ok": false, "error": {"code": "x", "message": ")" + accents + R"("}})",
       "the provider answered x: " + accents.substr(0, 800)},
  };
  for (const auto& [answer, message] : cases) {
    CannedProvider canned;
    canned.answer("op", answer);
    // The fields are a list rather than an object, so nothing is added and the request is the bare
    // envelope.
    auto called = canned.provider.call("op", Json::array({1}));
    ASSERT_FALSE(called.ok()) << answer;
    EXPECT_EQ(called.error().message(), message);
    EXPECT_EQ(canned.exchanges->sent.front().dump(), R"({"protocol":"kiv.zuverur.provider/1","op":"op"})");
  }
  // A member named like the envelope's replaces its value in place.
  CannedProvider canned;
  // The answer is queued under "other" because the request's "op" is replaced before the channel
  // sees it; an answer queued under "op" would not be found.
  canned.answer("other", R"({"ok": true, "x": 1})");
  EXPECT_EQ(canned.provider.open_call("op", Json{{"y", 2}, {"op", "other"}}).value().dump(), R"({"ok":true,"x":1})");
  // "op" keeps its place in the envelope although the fields name it after "y"; only "y" is
  // appended.
  EXPECT_EQ(canned.exchanges->sent.front().dump(), R"({"protocol":"kiv.zuverur.provider/1","op":"other","y":2})");
}

TEST(OpenDescribe, AskedUntilItFirstSucceeds) {
  FakeProvider fake;
  // The first answer is a failure and the second a success. Keeping the failure would make the
  // second device() fail too; not keeping the success would add requests for the later calls.
  fake.answers("describe", {R"({"ok":false,"error":{"code":"busy","message":"later"}})", kDescribed.dump()});
  OpenProvider provider(fake.table_channel(), Json::object());
  EXPECT_EQ(provider.device().error().message(), "the provider answered busy: later");
  ASSERT_TRUE(provider.device().ok());
  ASSERT_TRUE(provider.device().ok());
  ASSERT_TRUE(provider.details().ok());
  EXPECT_EQ(provider.open_describe()->value(), kDescribed);
  // One request for the failed device() and one for the first that succeeds. The third device(),
  // details() and open_describe() are all served from the kept answer.
  EXPECT_EQ(fake.requests().size(), 2u);
}

TEST(DeviceOf, ReadsTheDescribeAnswerStepByStep) {
  auto device = device_of(kDescribed);
  ASSERT_TRUE(device.ok()) << device.error().message();
  EXPECT_EQ(device->name, "acme:q4");
  EXPECT_EQ(device->basis, kiv_zuverur::zuverur_toolchain::native::kPrxCz);
  // Each listed pair is entered in both directions: [0, 1] and [1, 2] give place 1 the neighbours
  // 0 and 2, while place 3 gets an empty list.
  EXPECT_EQ(device->coupling.neighbours, (std::vector<std::vector<std::uint16_t>>{{1}, {0, 2}, {1}, {}}));
  EXPECT_EQ(device->provenance, Provenance{kiv_zuverur::zuverur_fabric::Silicon{}});

  auto all = device_of(described_with(R"({"connectivity": "all", "resonators": [2, 3], "moves": [[0, 2], [1, 3]]})"));
  ASSERT_TRUE(all.ok()) << all.error().message();
  // "all" joins all places except two resonators with each other. With 2 and 3 as resonators, each
  // of them has only 0 and 1 as neighbours, while 0 and 1 also have one another.
  EXPECT_EQ(all->coupling.neighbours, (std::vector<std::vector<std::uint16_t>>{{1, 2, 3}, {0, 2, 3}, {0, 1}, {0, 1}}));
  EXPECT_EQ(all->coupling.resonators.size(), 2u);

  // The null removes "provider" and 5 is not a text, so each half of the name falls back to its
  // own plain word. The simulator has no name either and gets a general description.
  auto simulated = device_of(described_with(R"({"provenance": "simulator", "provider": null, "device": 5})"));
  ASSERT_TRUE(simulated.ok());
  EXPECT_EQ(simulated->name, "provider:device");
  EXPECT_EQ(simulated->provenance, Provenance{kiv_zuverur::zuverur_fabric::Simulator{"a provider's simulator"}});
  auto emulated = device_of(described_with(R"({"provenance": "emulator", "emulator": "em-1"})"));
  EXPECT_EQ(emulated->provenance, Provenance{kiv_zuverur::zuverur_fabric::Emulator{"em-1"}});

  const std::string gate_sets = " hold none of the sets the compiler targets: rz sx x cz, prx cz, gpi gpi2 zz, or prx rz xx";
  // Each row patches the good answer into one the reader refuses, and gives the sentence after the
  // common prefix. Counts must be whole numbers in JSON, so 4.0 is refused, and 65536 is one more
  // than a 16-bit number holds. The 3 among the gate names is left out of the quoted list rather
  // than reported by itself. The 4097 row shows that "all" has a lower limit of its own than the
  // qubit count.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"qubits": 0})", "`qubits` is the device's qubit count"},
      {R"({"qubits": 65536})", "`qubits` is the device's qubit count"},
      {R"({"qubits": 4.0})", "`qubits` is the device's qubit count"},
      {R"({"native_gates": "prx cz"})", "`native_gates` lists the device's gates"},
      {R"({"native_gates": ["gpi", 3, "zz"]})", R"(the native gates ["gpi", "zz"])" + gate_sets},
      {R"({"resonators": [4]})", "the resonator 4 is not one of the device's places"},
      {R"({"resonators": "2"})", "`resonators` lists the places that are computational resonators"},
      {R"({"moves": [[0, 2, 1]]})", "the move [0,2,1] is not [qubit, resonator]"},
      {R"({"resonators": [2], "native_gates": ["prx", "cz"]})", "a device with resonators lists move among its native gates"},
      {R"({"qubits": 4097, "connectivity": "all"})", "4097 qubits all connected; at most 4096 are taken"},
      {R"({"connectivity": [[1, 1]]})", "the pair [1,1] is not two of the device's qubits"},
      {R"({"connectivity": [[0, 4]]})", "the pair [0,4] is not two of the device's qubits"},
      {R"({"connectivity": "ring"})", R"(`connectivity` is "all" or a list of qubit pairs)"},
      {R"({"connectivity": null})", R"(`connectivity` is "all" or a list of qubit pairs)"},
      {R"({"native_gates": ["gpi", "gpi2", "zz", "move"], "resonators": [3]})",
       "a device with resonators runs move and cz on them; its native gates hold gpi gpi2 zz"},
      {R"({"provenance": "quantum"})", R"(`provenance` is "silicon", "simulator" or "emulator")"},
  };
  for (const auto& [patch, sentence] : refused) {
    auto read = device_of(described_with(patch));
    ASSERT_FALSE(read.ok()) << patch;
    EXPECT_EQ(read.error().message(), "unexpected answer: describe: " + sentence) << patch;
  }
  // The coupling's own refusals are compile errors; "moves" of another type
  // count as absent.
  EXPECT_EQ(device_of(described_with(R"({"resonators": [1, 2]})")).error().message(),
            "compiling for the device: coupling map: pair (1, 2) joins two resonators");
  // The answer names no resonators, so place 1 cannot be the target of a move even though 0 and 1
  // are coupled.
  EXPECT_EQ(device_of(described_with(R"({"moves": [[0, 1]]})")).error().message(),
            "compiling for the device: coupling map: move (0, 1): 1 is not a resonator");
  EXPECT_TRUE(device_of(described_with(R"({"moves": "none"})")).ok());
}

TEST(BasisOf, FirstSetTheNamesHoldWins) {
  using N = std::vector<std::string>;
  // The order of the sets decides, not the order of the names. The first row holds both rz sx x cz
  // and prx cz and gives 0; the second holds prx cz and prx rz xx and gives 1, although rz and xx
  // are there too. A set held in part gives none, and case matters.
  const std::vector<std::pair<N, std::optional<std::uint8_t>>> cases = {
      {{"rz", "sx", "x", "cz", "prx"}, 0}, {{"prx", "cz", "rz", "xx"}, 1}, {{"gpi", "gpi2", "zz", "h"}, 2},
      {{"prx", "rz", "xx"}, 3},            {{"gpi", "zz"}, std::nullopt},  {{"PRX", "CZ"}, std::nullopt},
  };
  for (const auto& [names, basis] : cases) EXPECT_EQ(basis_of(names), basis) << ::testing::PrintToString(names);
}

TEST(DetailsOf, BillingByTheFirstRuleThatApplies) {
  const std::string unread =
      "the provider's billing is not free, names no unit, decimal price and currency, and does not say it sets no "
      "price (`{\"free\": false, \"priced\": false}`)";
  const std::string priced =
      "the provider's billing names `priced`, which only the form with no price has: `{\"free\": false, \"priced\": "
      "false}`, and no unit, price or currency";
  const auto unknown = [](std::string note) { return Billing{Billing::Unknown{std::move(note)}}; };
  // "free": true wins even when a unit is present. The form without a price must say both "free":
  // false and "priced": false and nothing more: adding a unit, or leaving out "free", makes the
  // billing unknown with the note about `priced`. Other incomplete or malformed billing gets the
  // general note, such as a price of "1e3" or an empty unit.
  const std::vector<std::pair<std::string, Billing>> cases = {
      {R"({"billing": null})", unknown("the provider states no billing")},
      {R"({"billing": "free"})", unknown(unread)},
      {R"({"billing": {"free": true, "unit": "shot"}})", Billing{Billing::Free{}}},
      {R"({"billing": {"free": false, "priced": false}})", Billing{Billing::NoPrice{}}},
      {R"({"billing": {"free": false, "priced": false, "unit": "shot"}})", unknown(priced)},
      {R"({"billing": {"priced": false}})", unknown(priced)},
      {R"({"billing": {"unit": "shot", "price": "0.01", "currency": "EUR"}})", Billing{Billing::PerUnit{"shot", "0.01", "EUR"}}},
      {R"({"billing": {"unit": "shot", "price": "1e3", "currency": "EUR"}})", unknown(unread)},
      {R"({"billing": {"unit": "", "price": "1", "currency": "EUR"}})", unknown(unread)},
  };
  for (const auto& [patch, billing] : cases) EXPECT_EQ(details_of(described_with(patch)).billing, billing) << patch;

  // The free tier is read from inside "billing", while the calibration stands beside it.
  const Details details = details_of(described_with(
      R"({"calibration": {"id": "cal-7"}, "billing": {"free": true, "free_tier": {"minutes": 10}}})"));
  EXPECT_EQ(details.protocol, "kiv.zuverur.provider/1");
  EXPECT_EQ(details.calibration, "cal-7");
  EXPECT_EQ(details.free_tier, Json::parse(R"({"minutes": 10})"));
  EXPECT_EQ(details.device["calibration"]["id"], "cal-7");
  // A numeric identifier is dropped, not turned into the text "7".
  EXPECT_EQ(details_of(described_with(R"({"calibration": {"id": 7}})")).calibration, std::nullopt);
}

TEST(OpenEstimate, PricesAsStated) {
  const std::string not_free = "unexpected answer: estimate: a job that is not free has a decimal `amount` and a `currency`";
  struct Case {
    std::string answer;
    // None here with an empty `error` means the call succeeds without an estimate, which is how
    // "unsupported" is told apart from a failure.
    std::optional<Estimate> estimate;
    std::string error;
  };
  // The expected values are built by copying this one and changing it; fields left alone keep the
  // defaults of Estimate.
  Estimate priced;
  priced.amount = "0.30";
  priced.currency = "USD";
  Estimate free_run = priced;
  free_run.seconds = 2.5;
  free_run.amount = "0";
  free_run.currency = "EUR";
  free_run.unit = "shot";
  free_run.free = true;
  // The amount has 18 decimals, more than a double can keep apart from 12, so it passes only if
  // the text is carried through unchanged. The note of 1000 letters comes back whole, unlike the
  // message of a provider's error.
  Estimate bound = priced;
  bound.amount = "12.000000000000000001";
  bound.note = std::string(1000, 'n');
  bound.at_least = true;
  // Optional members that do not fit are ignored: seconds of -1 and "at_least": "yes" leave the
  // plain price. On the free row "at_least": true has no effect, since `free_run` does not set
  // that field. The amount and currency are required only when the job is not free, and "free"
  // itself must be a boolean.
  const std::vector<Case> cases = {
      {R"({"ok": true, "free": false, "amount": "0.30", "currency": "USD", "seconds": -1, "at_least": "yes"})", priced, ""},
      {R"({"ok": true, "free": true, "amount": "0", "currency": "EUR", "unit": "shot", "seconds": 2.5, "at_least": true})",
       free_run, ""},
      {R"({"ok": true, "free": false, "amount": "12.000000000000000001", "currency": "USD", "at_least": true, "note": ")" +
           std::string(1000, 'n') + R"("})",
       bound, ""},
      {R"({"ok": true, "free": false, "amount": "1.", "currency": "USD"})", std::nullopt, not_free},
      {R"({"ok": true, "free": false, "amount": ".5", "currency": "USD"})", std::nullopt, not_free},
      {R"({"ok": true, "free": false, "amount": "-1", "currency": "USD"})", std::nullopt, not_free},
      {R"({"ok": true, "free": false, "amount": "1e3", "currency": "USD"})", std::nullopt, not_free},
      {R"({"ok": true, "free": false, "amount": "1", "currency": ""})", std::nullopt, not_free},
      {R"({"ok": true, "free": "no"})", std::nullopt, "unexpected answer: estimate: `free` is true or false"},
      {R"({"ok": false, "error": {"code": "unsupported", "message": "no prices"}})", std::nullopt, ""},
      {R"({"ok": false, "error": {"code": "busy", "message": "later"}})", std::nullopt, "the provider answered busy: later"},
  };
  for (const auto& [answer, estimate, error] : cases) {
    CannedProvider canned;
    canned.answer("estimate", answer);
    auto read = canned.provider.estimate(program_of(1), 100);
    if (!error.empty()) {
      ASSERT_FALSE(read.ok()) << answer;
      EXPECT_EQ(read.error().message(), error);
    } else {
      ASSERT_TRUE(read.ok()) << read.error().message();
      EXPECT_EQ(read.value(), estimate) << answer;
    }
  }
}

TEST(OpenEstimate, DecimalAmounts) {
  // The longest accepted amount has 30 digits before the stop and 18 after; one more on either
  // side is refused. A stop needs digits on both sides, so "1." and ".5" fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", true}, {"0.30", true}, {std::string(30, '9') + "." + std::string(18, '9'), true},
      {std::string(31, '9'), false}, {"1." + std::string(19, '0'), false}, {"1.", false}, {".5", false},
      {"-1", false}, {"+1", false}, {"1e3", false}, {" 1", false}, {"1.2.3", false}, {"", false},
  };
  for (const auto& [text, decimal] : cases) EXPECT_EQ(is_decimal_amount(text), decimal) << text;
  EXPECT_EQ(cost_of(Json::parse(R"({"amount": "2.50", "currency": "CHF"})")), (Cost{"2.50", "CHF"}));
  // A JSON number is refused even if it has the right value, because the amount must be a text
  // that can be kept as written.
  EXPECT_EQ(cost_of(Json::parse(R"({"amount": 2.5, "currency": "CHF"})")), std::nullopt);
  EXPECT_EQ(cost_of(Json::parse(R"(["2.50", "CHF"])")), std::nullopt);
}

TEST(OpenJobs, SubmitStatusAndCancel) {
  CannedProvider canned;
  canned.answer("submit", R"({"ok": true, "job": "j-1"})");
  EXPECT_EQ(canned.provider.submit(program_of(1), 10).value(), "j-1");
  EXPECT_EQ(canned.provider.submit_seeded(program_of(1), 10, 7).value(), "j-1");
  // A reference into the shared record, taken after both submits, so it already holds the two
  // requests.
  const auto& sent = canned.exchanges->sent;
  ASSERT_EQ(sent.size(), 2u);
  // Lists the member names in the order they were written, which lets the test compare a request's
  // shape without spelling out the whole program.
  const auto names = [](const Json& request) {
    std::vector<std::string> out;
    for (const auto& [name, value] : request.items()) out.push_back(name);
    return out;
  };
  EXPECT_EQ(names(sent[0]), (std::vector<std::string>{"protocol", "op", "program", "shots"}));
  // A seed goes after the shots and only when one was given; the plain submit above has no "seed"
  // member at all, not a null one.
  EXPECT_EQ(names(sent[1]), (std::vector<std::string>{"protocol", "op", "program", "shots", "seed"}));
  EXPECT_EQ(sent[1]["seed"], 7);
  EXPECT_EQ(sent[1]["program"]["format"], "kiv.native/1");

  CannedProvider nameless;
  // An empty job name counts as none, and the error quotes the whole answer, including the member
  // "queue" that the client does not use.
  nameless.answer("submit", R"({"ok": true, "job": "", "queue": "east"})");
  EXPECT_EQ(nameless.provider.submit(program_of(1), 10).error().message(),
            R"(unexpected answer: submit: the answer names the `job`: {"ok":true,"job":"","queue":"east"})");

  const std::string bad_word = "unexpected answer: status: `status` is queued, running, done, failed or cancelled";
  // Flattens a status or an error into one text so that both kinds of outcome fit the same table.
  const auto shown = [](const QpuResult<JobStatus>& status) -> std::string {
    if (!status.ok()) return status.error().message();
    return std::visit(Overloaded{
                          [](const JobStatus::Pending&) { return std::string("waiting"); },
                          [](const JobStatus::Done&) { return std::string("done"); },
                          [](const JobStatus::Ended& e) { return "ended " + e.state + ": " + e.reason; },
                      },
                      status->value);
  };
  // Queued and running both read as pending. A reason matters only for a job that ended without a
  // result: it is kept at its full 500 letters, and one that is not a text becomes empty. The
  // words are matched exactly, so "Done" is refused like a missing status.
  const std::vector<std::pair<std::string, std::string>> statuses = {
      {R"({"ok": true, "status": "queued"})", "waiting"},
      {R"({"ok": true, "status": "running"})", "waiting"},
      {R"({"ok": true, "status": "done", "reason": "x"})", "done"},
      {R"({"ok": true, "status": "failed", "reason": ")" + std::string(500, 'r') + R"("})",
       "ended failed: " + std::string(500, 'r')},
      {R"({"ok": true, "status": "cancelled", "reason": 3})", "ended cancelled: "},
      {R"({"ok": true, "status": "Done"})", bad_word},
      {R"({"ok": true})", bad_word},
  };
  for (const auto& [answer, status] : statuses) {
    CannedProvider asked;
    asked.answer("status", answer);
    EXPECT_EQ(shown(asked.provider.status("j-1")), status) << answer;
  }

  CannedProvider refusing;
  refusing.answer("cancel", R"({"ok": false, "error": {"code": "unsupported", "message": "runs cannot stop"}})");
  // For cancel, "unsupported" becomes an error of its own with the provider's message, not the
  // usual "the provider answered ..." sentence that the next case gets.
  EXPECT_EQ(refusing.provider.cancel("j-1").error().message(), "unsupported: runs cannot stop");
  CannedProvider failing;
  failing.answer("cancel", R"({"ok": false, "error": {"code": "not_found", "message": "no j-1"}})");
  EXPECT_EQ(failing.provider.cancel("j-1").error().message(), "the provider answered not_found: no j-1");
  CannedProvider cancelling;
  cancelling.answer("cancel", R"({"ok": true})");
  EXPECT_TRUE(cancelling.provider.cancel("j-1").ok());
}

TEST(OpenJobs, CanCancelUnlessTheDeviceSaysFalse) {
  // These answers lack qubits, gates and couplings, so the flag must be read from the raw describe
  // answer; going through the device would fail. The text "no" is not the boolean false and still
  // leaves cancelling possible.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, true},
      {R"({"ok": true, "cancels": "no"})", true},
      {R"({"ok": true})", true},
      {R"({"ok": true, "cancels": false})", false},
  };
  for (const auto& [described, can] : cases) {
    CannedProvider canned;
    // With nothing queued, describe gets "unsupported", and a failed describe must not take the
    // ability to cancel away.
    if (described) canned.answer("describe", *described);
    EXPECT_EQ(canned.provider.can_cancel(), can) << described.value_or("(describe fails)");
  }
}

TEST(OpenResult, CountsAndWhatTheProviderStates) {
  CannedProvider canned;
  canned.answer("result", R"({"ok": true, "counts": {"00": 10, "11": 6, "10": 1, "01": 0},
    "energy": {"kwh": 0.25}, "charged": {"amount": "1.50", "currency": "USD"}, "counts_source": "shots",
    "execution": {"mitigation": "off", "twirling": "none", "decoupling": "unknown", "remapping": "off",
                  "optimisation": "none", "verbatim": true, "note": null, "extra": 1}})");
  // The result itself has no calibration, so the "cal-3" expected below can come only from this
  // describe answer.
  canned.answer("describe", R"({"ok": true, "calibration": {"id": "cal-3"}})");
  auto stated = canned.provider.counts_stated("j-1", program_of(2), 17, std::nullopt);
  ASSERT_TRUE(stated.ok()) << stated.error().message();
  // The leftmost character is the highest bit, so "10" is outcome 2 and "11" is 3. "01" was
  // counted zero times and gets no entry. The remaining 10, 6 and 1 add up to the 17 shots asked
  // for.
  EXPECT_EQ(stated->counts, (Counts{{0, 10}, {2, 1}, {3, 6}}));
  EXPECT_EQ(stated->info, (JobInfo{0.25, "cal-3", Cost{"1.50", "USD"}}));
  EXPECT_EQ(stated->source, CountsSource{CountsSource::Value::Shots});
  // The execution is rebuilt rather than passed on: "stated_by" is put first, the null note is
  // left out and the unknown member "extra" is dropped.
  EXPECT_EQ(stated->execution->dump(),
            R"({"stated_by":"provider","mitigation":"off","twirling":"none","decoupling":"unknown","remapping":"off",)"
            R"("optimisation":"none","verbatim":true})");
  // The result is the first thing asked for, so describe is not needed to fetch it.
  EXPECT_EQ(canned.exchanges->sent.front().dump(), R"({"protocol":"kiv.zuverur.provider/1","op":"result","job":"j-1"})");

  struct Case {
    std::string answer;
    std::uint8_t bits;
    std::string error;  // empty: read
  };
  const std::string r = "unexpected answer: result: ";
  // The row with 27 bits also has a bad outcome and a bad count, which shows that the width is
  // checked before the entries. With 0 bits the empty string is the one valid outcome. A null
  // source or execution counts as absent, and an unusable calibration or energy is ignored, while
  // a source or execution of the wrong form fails the whole reading. A verbatim run contradicts
  // remapping being on.
  const std::vector<Case> cases = {
      {R"({"counts": {"0a": 1}})", 2, R"(counts: outcome "0a" for 2 bits)"},
      {R"({"counts": {"000": 1}})", 2, R"(counts: outcome "000" for 2 bits)"},
      {R"({"counts": {"11": 1.5}})", 2, R"(counts: the count of "11" is not a whole number)"},
      {R"({"counts": {"11": -1}})", 2, R"(counts: the count of "11" is not a whole number)"},
      {R"({"counts": {"x": 1.5}})", 27, "counts: 27 bits; counts over at most 26 are read"},
      {R"({"counts": [["00", 1]]})", 2, r + "`counts` is an object of bit strings"},
      {R"({"counts": {"": 4}})", 0, ""},
      {R"({"counts": {}, "counts_source": null, "execution": null, "calibration": "c", "energy": {"kwh": -1}})", 2, ""},
      {R"({"counts": {}, "counts_source": "exact"})", 2, r + "`counts_source` is shots, vendor_counts or probabilities"},
      {R"({"counts": {}, "execution": []})", 2, r + "`execution` is an object"},
      {R"({"counts": {}, "execution": {"mitigation": "off", "twirling": "default", "decoupling": "off",
          "remapping": "off", "optimisation": "off", "verbatim": false}})",
       2, r + "`execution.twirling` is off, on, none or unknown"},
      {R"({"counts": {}, "execution": {"mitigation": "off", "twirling": "off", "decoupling": "off",
          "remapping": "off", "optimisation": "off"}})",
       2, r + "`execution.verbatim` is true or false"},
      {R"({"counts": {}, "execution": {"mitigation": "off", "twirling": "off", "decoupling": "off",
          "remapping": "off", "optimisation": "off", "verbatim": false, "note": 5}})",
       2, r + "`execution.note` is a sentence"},
      {R"({"counts": {}, "execution": {"mitigation": "off", "twirling": "off", "decoupling": "off",
          "remapping": "on", "optimisation": "off", "verbatim": true}})",
       2, r + "a program run as written is neither remapped nor optimised"},
  };
  for (const auto& [answer, bits, error] : cases) {
    CannedProvider asked;
    Json ok = Json::parse(answer);
    // Added here so the rows hold only the members they test; without it every row would stop at
    // the check of the envelope.
    ok["ok"] = true;
    asked.answer("result", ok.dump());
    auto read = asked.provider.counts_stated("j", program_of(bits), 1, std::nullopt);
    if (error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error().message();
      // An answer that does not say where its counts come from is taken as the vendor's counts.
      EXPECT_EQ(read->source, CountsSource{CountsSource::Value::VendorCounts}) << answer;
      EXPECT_EQ(read->execution, std::nullopt);
      EXPECT_EQ(read->info.service_kwh, std::nullopt);
      // Of the rows that read, only the one with 0 bits has a count, the 4 under the empty
      // outcome.
      EXPECT_EQ(read->counts, (bits == 0 ? Counts{{0, 4}} : Counts{}));
    } else {
      ASSERT_FALSE(read.ok()) << answer;
      EXPECT_EQ(read.error().message(), error);
    }
  }
}

// One whole job: the same answers give the same requests and the same
// counts whether the provider is a program or an HTTP service.
TEST(OpenWholeJob, TheSameOverAProcessAndOverHttp) {
  FakeProvider fake;
  fake.answers("describe", {R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all",)"
                            R"("provenance":"simulator","simulator":"sim","calibration":{"id":"c-1"}})"});
  fake.answers("estimate", {R"({"ok":true,"free":true})"});
  fake.answers("submit", {R"({"ok":true,"job":"job-9"})"});
  // Two answers for two polls: queued, then done. Both runs expect to see them in this order, so
  // the second channel has to start again at the first.
  fake.answers("status", {R"({"ok":true,"status":"queued"})", R"({"ok":true,"status":"done"})"});
  fake.answers("result", {R"({"ok":true,"counts":{"01":3,"10":5},"energy":{"kwh":0.5}})"});
  LoopbackServer server;
  // The handler holds `fake` by reference. The server is declared after it and so is destroyed
  // first, which keeps the reference valid while requests can still come in.
  server.respond([&](const LoopbackServer::Received& received) { return fake.http_answer(received); });

  const NativeProgram program = program_of(2);
  // Each run has its own provider, so describe is asked again over the second channel instead of
  // being taken from the first run's kept answer.
  const auto run = [&](std::unique_ptr<Channel> channel) {
    OpenProvider provider(std::move(channel), Json{{"region", "eu"}});
    EXPECT_EQ(provider.device().value().name, "provider:device");
    EXPECT_TRUE(provider.estimate(program, 20).value()->free);
    EXPECT_EQ(provider.submit_seeded(program, 20, 7).value(), "job-9");
    EXPECT_EQ(provider.status("job-9").value(), JobStatus{JobStatus::Pending{}});
    EXPECT_EQ(provider.status("job-9").value(), JobStatus{JobStatus::Done{}});
    // This call and qubit_names() give none without a request of their own, which the count of six
    // below depends on.
    EXPECT_EQ(provider.execution(program).value(), std::nullopt);
    EXPECT_EQ(provider.qubit_names(program).value(), std::nullopt);
    // The calibration "c-1" comes from the describe answer kept since device(), so no further
    // describe is sent.
    return provider.counts_stated("job-9", program, 20, std::nullopt);
  };
  auto by_process = run(fake.table_channel());
  auto by_http = run(std::make_unique<Http>(std::make_unique<transport::Curl>("curl", 20), server.url("/provider"),
                                            std::nullopt));
  ASSERT_TRUE(by_process.ok()) << by_process.error().message();
  ASSERT_TRUE(by_http.ok()) << by_http.error().message();
  for (const StatedCounts* stated : {&by_process.value(), &by_http.value()}) {
    // "01" is outcome 1 and "10" is outcome 2, whichever channel carried the counts.
    EXPECT_EQ(stated->counts, (Counts{{1, 3}, {2, 5}}));
    EXPECT_EQ(stated->info, (JobInfo{0.5, "c-1", std::nullopt}));
    EXPECT_EQ(stated->source, CountsSource{CountsSource::Value::VendorCounts});
    EXPECT_EQ(stated->execution, std::nullopt);
  }

  const auto by_process_sent = fake.requests();
  const auto by_http_received = server.received();
  // Describe, estimate, submit, two polls and the result make six. The fake's own list must not
  // include the requests that reached it through the server, or it would hold twelve.
  ASSERT_EQ(by_process_sent.size(), 6u);
  ASSERT_EQ(by_http_received.size(), 6u);
  for (std::size_t i = 0; i < by_process_sent.size(); ++i) {
    // The HTTP body must equal the process request byte for byte, so neither channel may reorder,
    // add or reformat members.
    EXPECT_EQ(by_process_sent[i].dump(), by_http_received[i].body);
    EXPECT_EQ(by_process_sent[i]["settings"], Json({{"region", "eu"}}));
  }
  // Index 2 is the submit, after describe and estimate.
  EXPECT_EQ(by_process_sent[2]["seed"], 7);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::open_provider
