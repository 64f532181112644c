#include "main/commands/model_credential.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fake_program.test.hpp"
#include "json.hpp"
#include "main/commands/call.test.hpp"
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

}  // namespace
}  // namespace kiv_zuverur_desktop
