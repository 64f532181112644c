#include "open_provider.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "base/loopback_server.test.hpp"
#include "fake_provider.test.hpp"

namespace kiv_zuverur_qpu::open_provider {
namespace {

TEST(BasisNamed, ExactFamilyNamesOnly) {
  const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
      {"rzsxxcz", 0}, {"prxcz", 1},         {"gpizz", 2},    {"prxrzxx", 3},  {" gpizz", std::nullopt},
      {"PRXCZ", std::nullopt}, {"prxcz ", std::nullopt}, {"", std::nullopt}, {"gpi", std::nullopt},
  };
  for (const auto& [text, basis] : cases) EXPECT_EQ(basis_named(text), basis) << text;
}

TEST(Channels, LabelNameWhereTheyLead) {
  const Http http(std::make_unique<transport::Curl>(), "https://provider.test/v1", std::nullopt);
  EXPECT_EQ(http.label(), "https://provider.test/v1");
  const Process process({"/opt/provider", "--mode", "fast"}, Secret{"cred-123"}, std::chrono::seconds(120));
  EXPECT_EQ(process.label(), "/opt/provider --mode fast");
}

}  // namespace
}  // namespace kiv_zuverur_qpu::open_provider

namespace kiv_zuverur_qpu::open_provider {
namespace {

using testing::FakeProvider;
using testing::LoopbackServer;
using testing::ScopedEnv;
using testing::TempFolder;

const Json kRequest = Json::parse(R"({"protocol":"kiv.zuverur.provider/1","op":"status"})");

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(ProcessChannel, OneChildServesManyExchanges) {
  FakeProvider fake;
  Process channel = fake.channel("answer");
  for (int n = 1; n <= 3; ++n) {
    auto answer = channel.exchange(kRequest);
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(answer.value()["n"], n);
    EXPECT_EQ(answer.value()["pid"], fake.pid());
  }
  EXPECT_EQ(fake.starts(), 1u);
}

TEST(ProcessChannel, ExtraLinesAnswerTheNextRequests) {
  FakeProvider fake;
  Process channel = fake.channel("two");
  for (int line = 1; line <= 3; ++line) {
    auto answer = channel.exchange(kRequest);
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(answer.value()["line"], line);
  }
}

TEST(ProcessChannel, AChildThatEndsWithoutAnswerIsStartedAgain) {
  FakeProvider fake;
  Process channel = fake.channel("exit");
  for (std::size_t starts = 1; starts <= 2; ++starts) {
    auto answer = channel.exchange(kRequest);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(), "transport: the provider's process ended without an answer (exit status: 0)");
    EXPECT_EQ(fake.starts(), starts);
  }
}

TEST(ProcessChannel, ABadLineLeavesTheChildRunning) {
  FakeProvider fake;
  Process channel = fake.channel("word");
  auto bad = channel.exchange(kRequest);
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.error().message(),
              ::testing::StartsWith("unexpected answer: the provider's answer is not one line of JSON: "));
  auto good = channel.exchange(kRequest);
  ASSERT_TRUE(good.ok()) << good.error().message();
  EXPECT_EQ(good.value()["n"], 2);
  EXPECT_EQ(fake.starts(), 1u);
}

TEST(ProcessChannel, ASilentChildIsEndedAfterTheTimeLimit) {
  FakeProvider fake;
  Process channel = fake.channel("hang");
  auto answer = channel.exchange(kRequest);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "transport: the provider's process gave no answer within 1 s, and was ended");
  EXPECT_TRUE(gone(fake.pid()));
}

TEST(ProcessChannel, DroppingTheChannelEndsItsChild) {
  FakeProvider fake;
  pid_t pid = 0;
  {
    Process channel = fake.channel("answer");
    ASSERT_TRUE(channel.exchange(kRequest).ok());
    pid = fake.pid();
    EXPECT_FALSE(gone(pid));
  }
  EXPECT_TRUE(gone(pid));
}

TEST(ProcessChannel, TheChildGetsOnlyItsOwnCredential) {
  FakeProvider fake;
  const ScopedEnv leak("KIV_PROVIDER_CREDENTIAL", "leak");
  const ScopedEnv qpu("KIV_QPU_X", "1");
  const ScopedEnv aws("AWS_SECRET_ACCESS_KEY", "s");
  const auto seen = [&](std::optional<Secret> credential) {
    Process channel = fake.channel("env", std::move(credential));
    EXPECT_TRUE(channel.exchange(kRequest).ok());
    std::vector<std::string> ours;
    std::istringstream lines(fake.folder.read("env"));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("KIV_") || line.starts_with("AWS_")) ours.push_back(line);
    }
    return ours;
  };
  EXPECT_EQ(seen(std::nullopt), std::vector<std::string>{});
  EXPECT_EQ(seen(Secret{"cred-123"}), std::vector<std::string>{"KIV_PROVIDER_CREDENTIAL=cred-123"});
}

// A provider program `name` of one shell line, answering every request with
// what `answer` writes.
std::string answering(const TempFolder& folder, std::string_view name, const std::string& answer) {
  return folder.script(name, "while IFS= read -r line; do " + answer + "; done\n").string();
}

// A line of exactly the bound is an answer; a longer one is refused with the
// bound named, and its child is ended.
TEST(ProcessChannel, ALinePastTheBoundIsRefusedAndEndsTheChild) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  // {"n":"…"} of `width` bytes in all before its line feed.
  const auto line_of = [&](std::size_t width) {
    return "echo $$ > '" + dir + "/pid'; printf '{\"n\":\"%s\"}\\n' $(head -c " + std::to_string(width - 8) +
           " /dev/zero | tr '\\0' x)";
  };
  Process within({answering(folder, "within", line_of(100))}, std::nullopt, std::chrono::seconds(10), 100);
  auto answer = within.exchange(kRequest);
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ(answer.value()["n"].get<std::string>().size(), 92u);

  Process past({answering(folder, "past", line_of(101))}, std::nullopt, std::chrono::seconds(10), 100);
  auto refused = past.exchange(kRequest);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "transport: reading the provider's answer: a line larger than 100 bytes, the most one answer may hold");
  EXPECT_TRUE(gone(static_cast<pid_t>(std::stol(folder.read("pid")))));
}

// A line that never ends is refused once it passes the bound, long before
// the time limit: it is never held whole.
TEST(ProcessChannel, AnEndlessLineIsRefusedAtTheBound) {
  TempFolder folder;
  Process channel({answering(folder, "endless", "exec cat /dev/zero")}, std::nullopt, std::chrono::minutes(10));
  auto refused = channel.exchange(kRequest);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "transport: reading the provider's answer: a line larger than " +
                                           std::to_string(transport::kMostAnswerBytes) +
                                           " bytes, the most one answer may hold");
}

// Lines the provider writes unasked wait for the exchanges after; together
// they are held to the same bound.
TEST(ProcessChannel, LinesWaitingPastTheBoundAreRefused) {
  TempFolder folder;
  // It stays to take the requests after its lines were refused.
  Process channel({answering(folder, "flood", "yes '{}'; exec sleep 60")}, std::nullopt, std::chrono::seconds(10),
                  300);
  std::size_t answered = 0;
  for (;; ++answered) {
    auto answer = channel.exchange(kRequest);
    if (!answer.ok()) {
      EXPECT_EQ(answer.error().message(),
                "transport: reading the provider's answer: lines not yet asked for, larger than 300 bytes together, "
                "the most one answer may hold");
      break;
    }
    ASSERT_LE(answered, 100000u) << "the lines were never refused";
  }
  EXPECT_GE(answered, 1u);
}

TEST(HttpChannel, PostsCompactJsonWithTheBearerOnlyWhenThereIsOne) {
  LoopbackServer server;
  server.answer("POST", "/provider", {200, R"({"ok":true,"status":"done"})"});
  const auto sent_headers = [&](std::optional<Secret> credential) {
    Http channel(std::make_unique<transport::Curl>("curl", 20), server.url("/provider"), std::move(credential));
    auto answer = channel.exchange(kRequest);
    EXPECT_TRUE(answer.ok()) << answer.error().message();
    const auto received = server.received().back();
    EXPECT_EQ(received.body, kRequest.dump());
    std::vector<std::string> ours;
    for (const auto& [name, value] : received.headers) {
      if (name == "Content-Type" || name == "Accept" || name == "Authorization") ours.push_back(name + ": " + value);
    }
    return ours;
  };
  EXPECT_EQ(sent_headers(Secret{"cred-123"}),
            (std::vector<std::string>{"Content-Type: application/json", "Accept: application/json",
                                      "Authorization: Bearer cred-123"}));
  EXPECT_EQ(sent_headers(std::nullopt),
            (std::vector<std::string>{"Content-Type: application/json", "Accept: application/json"}));
}

TEST(HttpChannel, ErrorsComeBackWithoutTheCredential) {
  LoopbackServer server;
  server.answer("POST", "/provider", {500, "bad token cred-123 for you"});
  Http channel(std::make_unique<transport::Curl>("curl", 20), server.url("/provider"), Secret{"cred-123"});
  auto answer = channel.exchange(kRequest);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "HTTP 500: bad token \xE2\x80\xA6 for you");

  Http exposed(std::make_unique<transport::Curl>("curl", 20), "http://example.invalid/cred-123", Secret{"cred-123"});
  EXPECT_EQ(exposed.exchange(kRequest).error().message(),
            "transport: http://example.invalid/\xE2\x80\xA6 is not https: a credential goes only over https, or plain "
            "http to this computer");
}

TEST(Redact, EveryTextOfTheErrorButACompileError) {
  const std::optional<Secret> credential = Secret{"cred-123"};
  const std::string e = "\xE2\x80\xA6";
  const std::vector<std::pair<QpuError, std::string>> cases = {
      {QpuError{QpuError::Configuration{"cred-123"}}, "configuration: " + e},
      {QpuError{QpuError::Transport{"x cred-123"}}, "transport: x " + e},
      {QpuError{QpuError::HttpStatus{401, "cred-123"}}, "HTTP 401: " + e},
      {QpuError{QpuError::Unexpected{"cred-123"}}, "unexpected answer: " + e},
      {QpuError{QpuError::Job{"cred-123", "cred-123", "cred-123"}}, "job " + e + " " + e + ": " + e},
      {QpuError{QpuError::Timeout{"cred-123"}}, "job " + e + " did not finish in time"},
      {QpuError{QpuError::Counts{"cred-123"}}, "counts: " + e},
      {QpuError{QpuError::Answered{"cred-123", "cred-123"}}, "the provider answered " + e + ": " + e},
      {QpuError{QpuError::Unsupported{"cred-123"}}, "unsupported: " + e},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(redact(error, credential).message(), text);
    EXPECT_EQ(redact(error, std::nullopt), error);
  }
}

}  // namespace
}  // namespace kiv_zuverur_qpu::open_provider
