#include "transport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_program.test.hpp"
#include "loopback_server.test.hpp"

namespace kiv_zuverur_qpu::transport {
namespace {

using testing::LoopbackServer;
using testing::ScopedEnv;
using testing::TempFolder;

// A stand-in for curl that keeps a copy of its configuration file (with its
// path and mode) and of its standard input, then writes `err` to standard
// error and `out` to standard output and exits with the status in `code`.
class FakeCurl {
 public:
  FakeCurl() {
    folder.write("out", "{}\n200");
    folder.write("code", "0");
    folder.write("err", "");
    const std::string dir = folder.path().string();
    program = folder.script("curl", "dir='" + dir +
                                        "'\n"
                                        "printf '%s' \"$2\" > \"$dir/path\"\n"
                                        "printf '%s %s' \"$1\" \"$#\" > \"$dir/args\"\n"
                                        "cp \"$2\" \"$dir/config\"\n"
                                        "stat -c %a \"$2\" > \"$dir/mode\"\n"
                                        "cat > \"$dir/stdin\"\n"
                                        "cat \"$dir/err\" >&2\n"
                                        "cat \"$dir/out\"\n"
                                        "exit $(cat \"$dir/code\")\n");
  }
  Curl curl() const { return Curl(program, 120); }

  TempFolder folder;
  std::filesystem::path program;
};

Request post_with_odd_header() {
  Request request{Method::Post, "https://api.example.test/v1/jobs", {}, std::string("{\"a\":1}"), false};
  return std::move(request).header("X", "a\"b\\c");
}

TEST(Curl, WritesTheConfigurationAndFeedsTheBody) {
  FakeCurl fake;
  fake.folder.write("out", "{\"id\":\"j\"}\n201");
  auto response = fake.curl().send(post_with_odd_header());
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response.value().status, 201);
  EXPECT_EQ(response.value().body, "{\"id\":\"j\"}");
  EXPECT_EQ(fake.folder.read("config"),
            "url = \"https://api.example.test/v1/jobs\"\n"
            "request = \"POST\"\n"
            "header = \"X: a\\\"b\\\\c\"\n"
            "max-time = 120\n"
            "silent\n"
            "show-error\n"
            "write-out = \"\\n%{http_code}\"\n"
            "data-binary = \"@-\"\n");
  EXPECT_EQ(fake.folder.read("stdin"), "{\"a\":1}");
  EXPECT_EQ(fake.folder.read("mode"), "600\n");
  EXPECT_EQ(fake.folder.read("args"), "--config 2");
  EXPECT_FALSE(std::filesystem::exists(fake.folder.read("path")));
}

TEST(Curl, WithoutABodyNothingIsFedAndNoDataLineIsWritten) {
  FakeCurl fake;
  Request request{Method::Get, "https://api.example.test/v1/a", {}, std::nullopt, false};
  ASSERT_TRUE(fake.curl().send(std::move(request).header("Accept", "application/json")).ok());
  EXPECT_EQ(fake.folder.read("config"),
            "url = \"https://api.example.test/v1/a\"\n"
            "request = \"GET\"\n"
            "header = \"Accept: application/json\"\n"
            "max-time = 120\n"
            "silent\n"
            "show-error\n"
            "write-out = \"\\n%{http_code}\"\n");
  EXPECT_EQ(fake.folder.read("stdin"), "");

  // An empty body that is present is still sent.
  ASSERT_TRUE(fake.curl().send(Request{Method::Put, "https://x.test/", {}, std::string(), false}).ok());
  EXPECT_THAT(fake.folder.read("config"), ::testing::EndsWith("data-binary = \"@-\"\n"));
}

TEST(Curl, AFailedRunLeavesNoFileAndReportsCurlsError) {
  FakeCurl fake;
  fake.folder.write("out", "");
  // curl names itself once in the message, whether or not it said its name.
  const std::vector<std::pair<std::string, std::string>> errors = {
      {"  curl: (6) Could not resolve host: x.test\n", "transport: curl: (6) Could not resolve host: x.test"},
      {"curl: (28) Operation timed out after 120001 milliseconds with 0 bytes received\n",
       "transport: curl: (28) Operation timed out after 120001 milliseconds with 0 bytes received"},
      {"out of memory\n", "transport: curl: out of memory"},
  };
  fake.folder.write("code", "6");
  for (const auto& [err, message] : errors) {
    fake.folder.write("err", err);
    auto response = fake.curl().send(post_with_odd_header());
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().message(), message);
    EXPECT_FALSE(std::filesystem::exists(fake.folder.read("path")));
  }

  fake.folder.write("code", "0");
  fake.folder.write("out", "no status here");
  auto unread = fake.curl().send(post_with_odd_header());
  ASSERT_FALSE(unread.ok());
  EXPECT_EQ(unread.error().message(), "transport: curl wrote no status");
  EXPECT_FALSE(std::filesystem::exists(fake.folder.read("path")));
}

// Standard error is read while standard output is, so a child that fills
// one pipe before writing the other does not stall; a large body is fed
// whole.
TEST(Curl, LargeStreamsGoThroughWhole) {
  FakeCurl fake;
  fake.folder.write("err", std::string(300000, 'e'));
  fake.folder.write("out", std::string(200000, 'o') + "\n200");
  const std::string body(1 << 20, 'b');
  auto response = fake.curl().send(Request{Method::Post, "https://x.test/", {}, body, false});
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response.value().body, std::string(200000, 'o'));
  EXPECT_EQ(fake.folder.read("stdin").size(), body.size());
}

// A body of exactly the bound is the answer; one byte more is refused with
// the bound named, whatever curl's exit status.
TEST(Curl, ABodyPastTheBoundIsRefused) {
  FakeCurl fake;
  const Request get{Method::Get, "https://x.test/", {}, std::nullopt, false};
  for (const std::string code : {"0", "22"}) {
    fake.folder.write("code", code);
    fake.folder.write("out", std::string(1000, 'o') + "\n200");
    auto within = Curl(fake.program, 120, 1000).send(get);
    if (code == "0") {
      ASSERT_TRUE(within.ok()) << within.error().message();
      EXPECT_EQ(within.value().body.size(), 1000u);
    }
    fake.folder.write("out", std::string(1001, 'o') + "\n200");
    auto past = Curl(fake.program, 120, 1000).send(get);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error().message(),
              "transport: the provider's answer is larger than 1000 bytes, the most one answer may hold");
  }
}

// A body that never ends is refused once it passes the bound: curl is ended
// rather than read to the end, and its configuration file goes all the same.
TEST(Curl, AnEndlessBodyIsRefusedAtTheBound) {
  FakeCurl fake;
  const std::string dir = fake.folder.path().string();
  const auto endless =
      fake.folder.script("endless-curl", "printf '%s' \"$2\" > '" + dir + "/path'\ncat > /dev/null\nexec yes\n");
  auto response = Curl(endless, 120).send(Request{Method::Get, "https://x.test/", {}, std::nullopt, false});
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "transport: the provider's answer is larger than " +
                                            std::to_string(kMostAnswerBytes) + " bytes, the most one answer may hold");
  EXPECT_EQ(kMostAnswerBytes, 67108864u);
  EXPECT_FALSE(std::filesystem::exists(fake.folder.read("path")));
}

// The number in a configuration file's name "kiv-qpu-{pid}-{n}.cfg".
std::uint64_t file_number(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string head = "kiv-qpu-" + std::to_string(::getpid()) + "-";
  EXPECT_EQ(name.substr(0, head.size()), head) << name;
  return std::stoull(name.substr(head.size()));
}

TEST(Curl, ARefusedRequestMakesNoFileAndTakesNoNumber) {
  FakeCurl fake;
  ASSERT_TRUE(fake.curl().send(post_with_odd_header()).ok());
  const std::uint64_t before = file_number(fake.folder.read("path"));

  std::vector<Request> refused = {
      Request{Method::Get, "https://x.test/\nheader = \"Evil: 1\"", {}, std::nullopt, false},
      Request{Method::Get, "https://x.test/", {}, std::nullopt, false}.header("X", "a\rb"),
      Request{Method::Get, "https://x.test/", {}, std::nullopt, false}.header("X", std::string("a\0b", 3)),
  };
  for (const Request& request : refused) {
    auto response = fake.curl().send(request);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().message(), "transport: a request header holds a line break");
  }
  // The refusal names the address without its user part.
  for (const char* url : {"http://example.invalid/jobs", "http://me:PWSECRET@example.invalid/jobs"}) {
    Request exposed{Method::Post, url, {}, std::string("{}"), true};
    auto response = fake.curl().send(exposed);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().message(),
              "transport: http://example.invalid/jobs is not https: a credential goes only over https, or plain http "
              "to this computer");
  }

  ASSERT_TRUE(fake.curl().send(post_with_odd_header()).ok());
  EXPECT_EQ(file_number(fake.folder.read("path")), before + 1);
}

TEST(Curl, TheFirstFileOfAProcessIsNumberedZeroAndOrphansAreRemoved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: the statement runs in a new run of this test program.
  EXPECT_EXIT(
      {
        // The folder goes before `_exit`, which runs no destructor.
        bool passed = false;
        {
          TempFolder tmp;
          ::setenv("TMPDIR", tmp.path().c_str(), 1);
          // A process that has ended, and one that runs (this one's parent).
          const pid_t ended = ::fork();
          if (ended == 0) ::_exit(0);
          ::waitpid(ended, nullptr, 0);
          const std::string orphan = "kiv-qpu-" + std::to_string(ended) + "-4.cfg";
          const std::string alive = "kiv-qpu-" + std::to_string(::getppid()) + "-4.cfg";
          tmp.write(orphan, "header = \"Authorization: Bearer x\"\n");
          tmp.write(alive, "");
          tmp.write("kiv-qpu-x-4.cfg", "");
          auto file = Private::create("text");
          const bool named_zero =
              file.ok() && file.value().path() == tmp / ("kiv-qpu-" + std::to_string(::getpid()) + "-0.cfg");
          const bool swept = !std::filesystem::exists(tmp / orphan) && std::filesystem::exists(tmp / alive) &&
                             std::filesystem::exists(tmp / "kiv-qpu-x-4.cfg");
          passed = named_zero && swept;
        }
        ::_exit(passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Private, IsOwnerOnlyAndRemovedWhenDropped) {
  std::filesystem::path path;
  {
    auto file = Private::create("secret text");
    ASSERT_TRUE(file.ok()) << file.error().message();
    path = file.value().path();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Quoted, EscapesBackslashesThenQuotes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\\\"", "\"\\\\\\\"\""},
      {"tab\there \xC3\xA9", "\"tab\there \xC3\xA9\""},
  };
  for (const auto& [text, expected] : cases) {
    auto value = transport::quoted(text);
    ASSERT_TRUE(value.ok()) << text;
    EXPECT_EQ(value.value(), expected);
  }
}

TEST(SplitStatus, TheLastLineIsTheStatus) {
  struct Case {
    std::string output;
    std::optional<std::pair<std::uint16_t, std::string>> response;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"abc\n201", std::pair<std::uint16_t, std::string>{201, "abc"}, ""},
      {"abc\n\n200", std::pair<std::uint16_t, std::string>{200, "abc\n"}, ""},
      {"\n204", std::pair<std::uint16_t, std::string>{204, ""}, ""},
      {"x\n +200 ", std::pair<std::uint16_t, std::string>{200, "x"}, ""},
      {"x\n404", std::pair<std::uint16_t, std::string>{404, "x"}, ""},
      {"x\n500", std::pair<std::uint16_t, std::string>{500, "x"}, ""},
      {"x\n65535", std::pair<std::uint16_t, std::string>{65535, "x"}, ""},
      {"x\n000", std::nullopt, "transport: no response"},
      {"x\n70000", std::nullopt, "transport: curl wrote no status"},
      {"x\n-1", std::nullopt, "transport: curl wrote no status"},
      {"x\nok", std::nullopt, "transport: curl wrote no status"},
      {"x\n+", std::nullopt, "transport: curl wrote no status"},
      {"x\n", std::nullopt, "transport: curl wrote no status"},
      {"x\n2 00", std::nullopt, "transport: curl wrote no status"},
      {"x\n200\xFF", std::nullopt, "transport: curl wrote no status"},
      {"200", std::nullopt, "transport: curl wrote no status"},
  };
  for (const Case& c : cases) {
    auto response = split_status(c.output);
    if (c.response) {
      ASSERT_TRUE(response.ok()) << c.output << ": " << response.error().message();
      EXPECT_EQ(response.value().status, c.response->first) << c.output;
      EXPECT_EQ(response.value().body, c.response->second) << c.output;
    } else {
      ASSERT_FALSE(response.ok()) << c.output;
      EXPECT_EQ(response.error().message(), c.error) << c.output;
    }
  }
}

TEST(RefuseExposedCredential, OnlyHttpsOrThisComputer) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://api.example.test/v1", true},
      {"HTTPS://api.example.test/v1", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://localhost/x", true},
      {"http://LOCALHOST:9", true},
      {"http://[::1]:9/x", true},
      {"http://example.invalid", false},
      {"http://localhost.example.test/", false},
      {"http://127.0.0.1@example.test/", false},
      {"http://127.0.0.1.example.test/", false},
      {"ftp://127.0.0.1/", false},
      {"api.example.test", false},
  };
  for (const auto& [url, allowed] : cases) {
    EXPECT_EQ(refuse_exposed_credential(Request{Method::Get, url, {}, std::nullopt, true}).has_value(), !allowed)
        << url;
    EXPECT_FALSE(refuse_exposed_credential(Request{Method::Get, url, {}, std::nullopt, false}).has_value()) << url;
  }
}

TEST(Curl, FindsTheProgramOnlyInAbsolutePathEntries) {
  TempFolder folder;
  folder.script("fake-curl-program", "printf 'x\\n200'\n");
  folder.write("not-executable", "");
  const std::string relative = std::filesystem::relative(folder.path()).string();
  const Request request{Method::Get, "https://x.test/", {}, std::nullopt, false};
  {
    const ScopedEnv path("PATH", ("relative/nowhere:" + relative + "::" + folder.path().string()).c_str());
    auto found = Curl("fake-curl-program", 5).send(request);
    ASSERT_TRUE(found.ok()) << found.error().message();
    EXPECT_EQ(found.value().body, "x");
  }
  {
    const ScopedEnv path("PATH", relative.c_str());
    auto missing = Curl("fake-curl-program", 5).send(request);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "transport: fake-curl-program: No such file or directory (os error 2)");
  }
  const ScopedEnv path("PATH", folder.path().c_str());
  EXPECT_EQ(Curl("not-executable", 5).send(request).error().message(),
            "transport: not-executable: No such file or directory (os error 2)");
  EXPECT_EQ(Curl(folder / "not-executable", 5).send(request).error().message(),
            "transport: " + (folder / "not-executable").string() + ": No such file or directory (os error 2)");
}

TEST(Curl, RealCurlOnLoopbackKeepsTheBodyByteForByte) {
  LoopbackServer server;
  const std::string body("line\n\0tail\n", 11);
  server.answer("POST", "/v1/jobs?x=1", {201, body});
  server.answer("GET", "/missing", {404, "{\"error\":\"no\"}"});
  Request request{Method::Post, server.url("/v1/jobs?x=1"), {}, std::string("{\"shots\":10}"), true};
  request = std::move(request).header("Content-Type", "application/json").header("Authorization", "Bearer cred-123");
  auto response = Curl("curl", 20).send(request);
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response.value().status, 201);
  EXPECT_EQ(response.value().body, body);

  auto missing = Curl("curl", 20).send(Request{Method::Get, server.url("/missing"), {}, std::nullopt, false});
  ASSERT_TRUE(missing.ok()) << missing.error().message();
  EXPECT_EQ(missing.value().status, 404);

  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/v1/jobs?x=1");
  EXPECT_EQ(received[0].body, "{\"shots\":10}");
  EXPECT_EQ(received[0].header("Authorization"), "Bearer cred-123");
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  EXPECT_EQ(received[1].method, "GET");
  EXPECT_EQ(received[1].body, "");
}

TEST(Curl, RealCurlAtAClosedPortGivesItsOneLineError) {
  // A port that was just free: nothing listens there.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  auto response = Curl("curl", 20).send(Request{Method::Get, url, {}, std::nullopt, false});
  ASSERT_FALSE(response.ok());
  const std::string message = response.error().message();
  // curl names itself once.
  EXPECT_THAT(message, ::testing::StartsWith("transport: curl: (7) "));
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::transport
