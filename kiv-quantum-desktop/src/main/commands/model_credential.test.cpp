#include "main/commands/model_credential.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fake_program.test.hpp"
#include "json.hpp"
#include "main/commands/call.test.hpp"
#include "main/commands/model_proxy.hpp"
#include "main/commands/model_server.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;
using testing::FakeModelServer;

const std::string kModelList = R"({"object":"list","data":[{"id":"m1","object":"model"}]})";
// "me:hunter2" as HTTP's basic scheme carries it.
const std::string kBasicMeHunter2 = "Authorization: Basic bWU6aHVudGVyMg==\r\n";

struct CredentialDesk {
  kiv_zuverur_qpu::testing::TempFolder home;
  kiv_zuverur_qpu::testing::ScopedEnv xdg{"XDG_CONFIG_HOME", home.path().c_str()};
  Velmora state = testing::test_state();

  std::string keep(const std::string& endpoint, const std::string& credential) const {
    return testing::answer_of(state, "model_credential",
                              Json{{"endpoint", endpoint}, {"credential", credential}}.dump())
        .value_or("");
  }
  // What the server at `server` was sent when its models were asked for at `endpoint`.
  std::string asked(FakeModelServer& server, const std::string& endpoint) const {
    EXPECT_EQ(testing::answer_of(state, "models", Json{{"endpoint", endpoint}}.dump()), kModelList);
    return server.received();
  }
};

TEST(ModelCredential, KeptInAnOwnerOnlyFileAndSentOnlyToItsOwnServer) {
  const CredentialDesk desk;
  FakeModelServer server(200, kModelList);
  EXPECT_EQ(desk.keep(" " + server.base() + "/ ", "me:hunter2"), R"({"kept":true})");
  const auto file = desk.home / "kiv" / "velmora-model-server-credential" / "model-server";
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The address as the page keeps it, without its user part, reaches the
  // server with the credential; the page never sees it again.
  EXPECT_NE(desk.asked(server, server.base()).find(kBasicMeHunter2), std::string::npos);

  // Another server, even on the same host, is never handed it.
  FakeModelServer other(200, kModelList);
  EXPECT_EQ(desk.asked(other, other.base()).find("uthorization"), std::string::npos);

  // An empty credential forgets it.
  EXPECT_EQ(desk.keep(server.base(), ""), R"({"kept":false})");
  FakeModelServer again(200, kModelList);
  EXPECT_EQ(desk.asked(again, again.base()).find("uthorization"), std::string::npos);
}

TEST(ModelCredential, WhatIsNoUserPartOrNoAddressIsRefusedWithoutRepeatingIt) {
  const CredentialDesk desk;
  struct Case {
    std::string endpoint, credential, error;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:1/v1", "me:hunter2@evil", "a model server's credential is the user part of its address"},
      {"http://127.0.0.1:1/v1", "me:hunter 2", "a model server's credential is the user part of its address"},
      {"http://127.0.0.1:1/v1", "me:hunter2/x", "a model server's credential is the user part of its address"},
      {"http://you:other@127.0.0.1:1/v1", "me:hunter2", "give the model server's address without its user part"},
      {"ftp://127.0.0.1:1/v1", "me:hunter2", "ftp://127.0.0.1:1/v1: a model server's address starts with http://"},
  };
  for (const Case& c : cases) {
    const std::string answer = desk.keep(c.endpoint, c.credential);
    EXPECT_TRUE(answer.starts_with(R"({"error":")" + c.error)) << answer;
    EXPECT_EQ(answer.find("hunter"), std::string::npos) << answer;
  }
  EXPECT_FALSE(std::filesystem::exists(desk.home / "kiv" / "velmora-model-server-credential" / "model-server"));
  // An address that carries its own user part is called as it is.
  EXPECT_EQ(with_kept_credential("http://you:other@127.0.0.1:1/v1"), "http://you:other@127.0.0.1:1/v1");
}

// The credential goes as a Basic header, readable on the way: over plain
// http only to this machine, kept or typed into the address alike; the
// refusal says why and holds no part of it.
TEST(ModelCredential, ACredentialGoesOverPlainHttpOnlyToThisMachine) {
  const CredentialDesk desk;
  const std::string rule =
      ": a model server's credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";
  EXPECT_EQ(desk.keep("http://10.1.2.3:8080/v1", "alice:MODELPWSECRET-9"),
            Json({{"error", "http://10.1.2.3:8080/v1" + rule}}).dump());
  EXPECT_EQ(desk.keep("http://models.example.test/v1", "alice:MODELPWSECRET-9"),
            Json({{"error", "http://models.example.test/v1" + rule}}).dump());
  EXPECT_EQ(desk.keep("https://models.example.test/v1", "alice:MODELPWSECRET-9"), R"({"kept":true})");
  EXPECT_EQ(desk.keep("http://LOCALHOST:1/v1", "alice:MODELPWSECRET-9"), R"({"kept":true})");

  struct Case {
    std::string endpoint;  // as the page sends it
    std::string refused;   // the refusal, or empty when the call goes
  };
  const std::vector<Case> cases = {
      {"http://alice:MODELPWSECRET-9@10.1.2.3:8080/v1", "http://10.1.2.3:8080/v1"},
      {"http://alice:MODELPWSECRET-9@[::2]:1/v1", "http://[::2]:1/v1"},
      {"http://alice:MODELPWSECRET-9@127.0.0.1.example.test:1/v1", "http://127.0.0.1.example.test:1/v1"},
      {"http://alice:MODELPWSECRET-9@127.0.0.1:1/v1", ""},
      {"http://alice:MODELPWSECRET-9@[::1]:1/v1", ""},
  };
  ModelProxyOptions short_call;
  short_call.whole_call = std::chrono::milliseconds(500);
  for (const Case& c : cases) {
    for (const bool asks_chat : {true, false}) {
      const std::string answer = asks_chat ? chat(c.endpoint, "{}", short_call) : models(c.endpoint, short_call);
      const std::string url = c.refused + (asks_chat ? "/chat/completions" : "/models");
      if (!c.refused.empty()) {
        EXPECT_EQ(answer, Json({{"error", url + rule}}).dump()) << c.endpoint;
      } else {
        EXPECT_EQ(answer.find(rule), std::string::npos) << c.endpoint << " " << answer;
      }
      EXPECT_EQ(answer.find("MODELPW"), std::string::npos) << answer;
    }
  }
}

// Base64 in either alphabet, for a server that echoes what it was sent.
std::string base64_of(std::string_view bytes, bool url) {
  const std::string alphabet = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") +
                               (url ? "-_" : "+/");
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (std::size_t k = 0; k <= n; ++k) out += alphabet[(group >> (18 - 6 * k)) & 63];
    if (!url) out += std::string(3 - n, '=');
  }
  return out;
}

std::string from_base64(std::string_view text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const std::size_t value = alphabet.find(c);
    if (value == std::string::npos) break;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

// A model server that echoes the credential it got, in each form it can
// write it, into a chat answer and a model list: the Assistant pane is shown
// none of it. The credential is kept apart and put into the address by the
// application, as the page hands it over.
TEST(ModelCredential, AServerEchoingTheCredentialInAnyFormShowsNoneOfIt) {
  const CredentialDesk desk;
  using Echo = std::function<std::string(const std::string& header, const std::string& pair)>;
  const auto password = [](const std::string& pair) { return pair.substr(pair.find(':') + 1); };
  const auto escaped = [](const std::string& text, const char* form) {
    std::string out;
    char buffer[8];
    for (const char c : text) {
      std::snprintf(buffer, sizeof buffer, form, static_cast<unsigned char>(c));
      out += buffer;
    }
    return out;
  };
  const std::vector<std::pair<std::string, Echo>> forms = {
      {"header", [](const std::string& header, const std::string&) { return header; }},
      {"user:password", [](const std::string&, const std::string& pair) { return pair; }},
      {"password", [&](const std::string&, const std::string& pair) { return password(pair); }},
      {"lower case",
       [&](const std::string&, const std::string& pair) {
         std::string lower = password(pair);
         for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return lower;
       }},
      {"percent", [&](const std::string&, const std::string& pair) { return escaped(password(pair), "%%%02X"); }},
      {"form", [&](const std::string&, const std::string&) { return std::string("MODEL%2FPW+SECRET%2B9"); }},
      {"JSON escapes", [&](const std::string&, const std::string& pair) { return escaped(password(pair), "\\u%04x"); }},
      {"base64url", [&](const std::string&, const std::string& pair) { return base64_of(pair, true); }},
      {"base64 of the password", [&](const std::string&, const std::string& pair) { return base64_of(password(pair), false); }},
      {"bearer", [&](const std::string&, const std::string& pair) { return "Bearer " + password(pair); }},
  };
  for (const auto& [name, echo] : forms) {
    for (const char* command : {"chat", "models"}) {
      const bool chatting = std::string_view(command) == "chat";
      FakeModelServer server(
          [&, echo = echo](const std::string& request) {
            const std::string mark = "Authorization: ";
            const std::size_t at = request.find(mark);
            const std::string header =
                at == std::string::npos ? "" : request.substr(at + mark.size(), request.find("\r\n", at) - at - mark.size());
            const std::string echoed = "Here is what I got: " + echo(header, from_base64(header.substr(6)));
            return chatting ? R"({"choices":[{"message":{"content":")" + echoed + R"("}}]})"
                            : R"({"object":"list","data":[{"id":")" + echoed + R"(","object":"model"}]})";
          },
          1);
      ASSERT_EQ(desk.keep(server.base(), "alice:MODEL%2FPW%20SECRET%2B9"), R"({"kept":true})");
      const Json arguments = chatting ? Json{{"endpoint", server.base()}, {"body", "{}"}} : Json{{"endpoint", server.base()}};
      const std::string answer = testing::answer_of(desk.state, command, arguments.dump()).value_or("");
      std::string lowered = answer;
      for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The echo came through with the credential in its place as "…".
      const std::string said = "Here is what I got: ";
      const std::size_t at = answer.find(said);
      ASSERT_NE(at, std::string::npos) << name << " " << command << ": " << answer;
      const std::string shown = answer.substr(at + said.size(), answer.find('"', at) - at - said.size());
      EXPECT_TRUE(shown == "…" || shown == "Basic …" || shown == "Bearer …") << name << " " << command << ": " << answer;
      EXPECT_TRUE(kiv_zuverur::json::read(answer).ok()) << name << " " << command << ": " << answer;
      EXPECT_EQ(lowered.find("secret"), std::string::npos) << name << " " << command << ": " << answer;
      EXPECT_EQ(lowered.find("%2b9"), std::string::npos) << name << " " << command << ": " << answer;
      // "alice:" in base64, as a Basic header begins.
      EXPECT_EQ(answer.find("YWxpY2U6"), std::string::npos) << name << " " << command << ": " << answer;
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
