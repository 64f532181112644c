#include "registry_open.hpp"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "backends/cloud_tasks.hpp"
#include "backends/native_turns.hpp"
#include "backends/open_protocol.hpp"
#include "backends/prx_circuits.hpp"
#include "backends/sampler_v2.hpp"
#include "base/fake_program.test.hpp"
#include "redacted_provider.hpp"

namespace kiv_zuverur_qpu::registry {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Every variable opening reads, unset for the test's scope, so that the
// machine's own settings never leak in; `set` sets one more.
class Environment {
 public:
  Environment() {
    for (const char* name :
         {"KIV_QPU_SAMPLER_CRN", "KIV_QPU_SAMPLER_BACKEND", "KIV_QPU_SAMPLER_IAM", "KIV_QPU_PRX_QC",
          "KIV_QPU_TURNS_BACKEND", "KIV_QPU_TURNS_NOISE", "KIV_QPU_TASKS_REGION", "KIV_QPU_TASKS_DEVICE",
          "KIV_QPU_TASKS_BUCKET", "KIV_QPU_TASKS_PREFIX", "KIV_QPU_TASKS_BASIS", "KIV_QPU_SAMPLER_API_KEY",
          "KIV_QPU_PRX_TOKEN", "KIV_QPU_TURNS_KEY", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN",
          "KIV_QPU_TEST_UNSET_VAR", "KIV_QPU_TEST_CREDENTIAL"}) {
      scoped_.emplace_back(name, nullptr);
    }
  }
  void set(const char* name, const char* value) { scoped_.emplace_back(name, value); }

 private:
  std::list<ScopedEnv> scoped_;
};

Entry entry_of(Kind::Value kind, Credential credential = {Credential::None{}}, Json settings = Json::object(),
               std::optional<std::string> endpoint = std::nullopt) {
  Entry entry;
  entry.name = "lab";
  entry.kind = Kind{kind};
  entry.credential = std::move(credential);
  entry.settings = std::move(settings);
  entry.endpoint = std::move(endpoint);
  return entry;
}

class Opening : public ::testing::Test {
 protected:
  kiv_zuverur::Result<job::Target> open_entry(const Entry& entry) const { return open(entry, stores); }
  std::string refusal(const Entry& entry) const {
    auto opened = open_entry(entry);
    return opened.ok() ? "(opened)" : opened.error().message;
  }
  std::vector<std::string> secrets(const Entry& entry) const {
    auto opened = open_entry(entry);
    if (!opened.ok()) return {"(refused) " + opened.error().message};
    std::vector<std::string> texts;
    for (const Secret& secret : opened->secrets) texts.push_back(secret.text);
    return texts;
  }

  Environment environment;
  TempFolder folder;
  Stores stores{FileStore(folder / "credentials"), std::nullopt};
};

const Credential kEnvCredential{Credential::Env{"KIV_QPU_TEST_CREDENTIAL"}};

// The back-end behind an opened target, which sees it through its secrets.
const Provider& backend_of(const job::Target& target) {
  return dynamic_cast<const RedactedProvider&>(*target.provider).backend();
}

TEST_F(Opening, SamplerNeedsItsKeyCrnAndBackend) {
  using V = Kind::Value;
  EXPECT_EQ(refusal(entry_of(V::SamplerV2)),
            "sampler-v2 needs its API key: --credential-stdin, or KIV_QPU_SAMPLER_API_KEY");
  environment.set("KIV_QPU_SAMPLER_API_KEY", "  \t ");
  EXPECT_EQ(refusal(entry_of(V::SamplerV2)),
            "sampler-v2 needs its API key: --credential-stdin, or KIV_QPU_SAMPLER_API_KEY");
  environment.set("KIV_QPU_SAMPLER_API_KEY", " key-from-env ");
  EXPECT_EQ(refusal(entry_of(V::SamplerV2)), "sampler-v2 needs the setting crn (or KIV_QPU_SAMPLER_CRN)");
  EXPECT_EQ(refusal(entry_of(V::SamplerV2, {Credential::None{}}, {{"crn", "crn:1"}})),
            "sampler-v2 needs the setting backend (or KIV_QPU_SAMPLER_BACKEND)");
  environment.set("KIV_QPU_SAMPLER_BACKEND", "   ");
  EXPECT_EQ(refusal(entry_of(V::SamplerV2, {Credential::None{}}, {{"crn", "crn:1"}})),
            "sampler-v2 needs the setting backend (or KIV_QPU_SAMPLER_BACKEND)");

  environment.set("KIV_QPU_SAMPLER_CRN", " crn:env ");
  environment.set("KIV_QPU_SAMPLER_BACKEND", "ibm_env");
  auto target = open_entry(entry_of(V::SamplerV2, {Credential::None{}}, {{"backend", "ibm_entry"}}));
  ASSERT_TRUE(target.ok()) << target.error().message;
  const auto& sampler = dynamic_cast<const sampler_v2::SamplerV2&>(backend_of(*target));
  EXPECT_EQ(sampler.backend(), "ibm_entry");
  EXPECT_EQ(sampler.crn(), "crn:env");
  EXPECT_EQ(sampler.api(), sampler_v2::kApiEndpoint);
  EXPECT_EQ(sampler.iam(), sampler_v2::kIamEndpoint);
  ASSERT_EQ(target->secrets.size(), 1u);
  EXPECT_EQ(target->secrets[0].text, "key-from-env");
  EXPECT_EQ(target->memory_bytes, 8589934592u);
  EXPECT_EQ(target->name, "lab");
  EXPECT_EQ(target->kind, Kind{V::SamplerV2});

  // An entry's empty value is a value; it is not replaced by the variable.
  auto empty = open_entry(entry_of(V::SamplerV2, {Credential::None{}}, {{"backend", ""}}));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(dynamic_cast<const sampler_v2::SamplerV2&>(backend_of(*empty)).backend(), "");
}

TEST_F(Opening, SamplerEndpointsFromTheEntryAndTheIamSetting) {
  environment.set("KIV_QPU_SAMPLER_API_KEY", "key-from-env");
  environment.set("KIV_QPU_SAMPLER_IAM", "https://iam.example.com/identity/token");
  const Json settings = {{"crn", "c"}, {"backend", "b"}};
  auto target = open_entry(entry_of(Kind::Value::SamplerV2, {Credential::None{}}, settings, "http://127.0.0.1:9/api"));
  ASSERT_TRUE(target.ok()) << target.error().message;
  const auto& sampler = dynamic_cast<const sampler_v2::SamplerV2&>(backend_of(*target));
  EXPECT_EQ(sampler.api(), "http://127.0.0.1:9/api");
  EXPECT_EQ(sampler.iam(), "https://iam.example.com/identity/token");

  const std::string rule = ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";
  Json with_iam = settings;
  with_iam["iam"] = "http://example.com/token";
  EXPECT_EQ(refusal(entry_of(Kind::Value::SamplerV2, {Credential::None{}}, with_iam)),
            "lab: configuration: http://example.com/token" + rule);
  EXPECT_EQ(refusal(entry_of(Kind::Value::SamplerV2, {Credential::None{}}, settings, "http://example.com/api")),
            "lab: configuration: http://example.com/api" + rule);
  EXPECT_EQ(refusal(entry_of(Kind::Value::PrxCircuits, {Credential::None{}}, {{"qc", "garnet"}}, "http://example.com")),
            "prx-circuits needs its token: --credential-stdin, or KIV_QPU_PRX_TOKEN");
  environment.set("KIV_QPU_PRX_TOKEN", "prx-token");
  EXPECT_EQ(refusal(entry_of(Kind::Value::PrxCircuits, {Credential::None{}}, {{"qc", "garnet"}}, "http://example.com")),
            "lab: configuration: http://example.com" + rule);
  environment.set("KIV_QPU_TURNS_KEY", "turns-key");
  EXPECT_EQ(refusal(entry_of(Kind::Value::NativeTurns, {Credential::None{}}, Json::object(), "ftp://example.com")),
            "lab: configuration: ftp://example.com" + rule);
}

TEST_F(Opening, NamedCredentialThatGivesNothingIsNeverReplacedByTheKindsVariable) {
  environment.set("KIV_QPU_SAMPLER_API_KEY", "key-from-env");
  environment.set("KIV_QPU_SAMPLER_CRN", "c");
  environment.set("KIV_QPU_SAMPLER_BACKEND", "b");
  const Credential unset{Credential::Env{"KIV_QPU_TEST_UNSET_VAR"}};
  EXPECT_EQ(refusal(entry_of(Kind::Value::SamplerV2, unset)),
            "lab's credential, kept in environment ($KIV_QPU_TEST_UNSET_VAR), gives nothing: keep it again, or set "
            "what it names");
  EXPECT_EQ(refusal(entry_of(Kind::Value::CloudTasks, {Credential::File{}})),
            "lab's credential, kept in file (readable by you only; there is no keychain here), gives nothing: keep it "
            "again, or set what it names");

  // The open kinds run without one; the sampler's key in the environment is
  // still a credential the application holds, and never shown.
  EXPECT_EQ(secrets(entry_of(Kind::Value::Http, unset, Json::object(), "http://example.com")),
            std::vector<std::string>{"key-from-env"});
  Entry process = entry_of(Kind::Value::Process, {Credential::File{}});
  process.command = {"/bin/true"};
  EXPECT_EQ(secrets(process), std::vector<std::string>{"key-from-env"});
}

// A target also removes every credential the application holds in its
// environment: the cloud kinds' variables and those other entries name, once
// each, after its own.
TEST_F(Opening, EveryCredentialVariableHeldIsAmongTheSecrets) {
  environment.set("AWS_SECRET_ACCESS_KEY", "aws-secret-0123");
  environment.set("KIV_QPU_TEST_CREDENTIAL", " other-provider-key ");
  ASSERT_TRUE(stores.file.set("lab", "aws-secret-0123").ok());
  Entry process = entry_of(Kind::Value::Process, {Credential::File{}});
  process.command = {"/bin/true"};
  auto target = open(process, stores, {"KIV_QPU_TEST_CREDENTIAL", "KIV_QPU_TEST_UNSET_VAR"});
  ASSERT_TRUE(target.ok()) << target.error().message;
  std::vector<std::string> texts;
  for (const Secret& secret : target->secrets) texts.push_back(secret.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"aws-secret-0123", "other-provider-key"}));
  EXPECT_EQ(target->redact("saw other-provider-key"), "saw …");
}

TEST_F(Opening, CredentialFromItsStore) {
  EXPECT_EQ(refusal(entry_of(Kind::Value::NativeTurns, {Credential::Keychain{}})),
            "lab's credential is in the keychain, which this system's build does not reach");

  ASSERT_TRUE(stores.file.set("lab", "stored key").ok());
  EXPECT_EQ(secrets(entry_of(Kind::Value::NativeTurns, {Credential::File{}})), std::vector<std::string>{"stored key"});

  environment.set("KIV_QPU_TEST_CREDENTIAL", "  from-variable\n");
  EXPECT_EQ(secrets(entry_of(Kind::Value::NativeTurns, kEnvCredential)), std::vector<std::string>{"from-variable"});

  // A store's own refusal is passed on unchanged.
  std::filesystem::permissions(folder / "credentials" / "lab", std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  const auto stored = stores.file.get("lab");
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(refusal(entry_of(Kind::Value::NativeTurns, {Credential::File{}})), stored.error().message);

  const std::string tool = folder.script("secret-tool", "printf 'from keychain'\n").string();
  const Stores with_keychain{FileStore(folder / "credentials"), SecretService(tool)};
  auto target = open(entry_of(Kind::Value::NativeTurns, {Credential::Keychain{}}), with_keychain);
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->secrets.front().text, "from keychain");
}

TEST_F(Opening, NativeTurnsDefaultsToTheSimulatorWithoutNoise) {
  environment.set("KIV_QPU_TURNS_KEY", "turns-key");
  auto plain = open_entry(entry_of(Kind::Value::NativeTurns));
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  const auto& turns = dynamic_cast<const native_turns::NativeTurns&>(backend_of(*plain));
  EXPECT_EQ(turns.backend(), "simulator");
  EXPECT_EQ(turns.noise(), std::nullopt);

  environment.set("KIV_QPU_TURNS_BACKEND", "qpu.aria-1");
  environment.set("KIV_QPU_TURNS_NOISE", "aria-1");
  auto set = open_entry(entry_of(Kind::Value::NativeTurns));
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(dynamic_cast<const native_turns::NativeTurns&>(backend_of(*set)).backend(), "qpu.aria-1");
  EXPECT_EQ(dynamic_cast<const native_turns::NativeTurns&>(backend_of(*set)).noise(), "aria-1");

  environment.set("KIV_QPU_PRX_TOKEN", "prx-token");
  EXPECT_EQ(refusal(entry_of(Kind::Value::PrxCircuits)), "prx-circuits needs the setting qc (or KIV_QPU_PRX_QC)");
  auto prx = open_entry(entry_of(Kind::Value::PrxCircuits, {Credential::None{}}, {{"qc", "garnet"}}));
  ASSERT_TRUE(prx.ok());
  EXPECT_EQ(dynamic_cast<const prx_circuits::PrxCircuits&>(backend_of(*prx)).qc(), "garnet");
  EXPECT_EQ(dynamic_cast<const prx_circuits::PrxCircuits&>(backend_of(*prx)).endpoint(), prx_circuits::kApiEndpoint);
}

const Json kTasksSettings = {{"region", "us-east-1"}, {"device", "arn:aws:braket:::device/qpu/x"}, {"bucket", "my-results"}};

TEST_F(Opening, CloudTasksCredentialForms) {
  const std::string form = "configuration: cloud-tasks takes its credential as id:secret or id:secret:token";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"id", {"(refused) " + form}},
      {":sec", {"(refused) " + form}},
      {"id::tok", {"(refused) " + form}},
      {"id:", {"(refused) " + form}},
      {"id:sec", {"id:sec", "id", "sec"}},
      {"id:sec:", {"id:sec:", "id", "sec"}},
      {"id:sec:tok:en", {"id:sec:tok:en", "id", "sec", "tok:en"}},
  };
  for (const auto& [credential, expected] : cases) {
    environment.set("KIV_QPU_TEST_CREDENTIAL", credential.c_str());
    EXPECT_EQ(secrets(entry_of(Kind::Value::CloudTasks, kEnvCredential, kTasksSettings)), expected) << credential;
  }
}

TEST_F(Opening, CloudTasksKeysFromTheEnvironment) {
  const Entry tasks = entry_of(Kind::Value::CloudTasks, {Credential::None{}}, kTasksSettings);
  const std::string needs =
      "configuration: cloud-tasks needs its keys: --credential-stdin, or AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY";
  environment.set("AWS_SECRET_ACCESS_KEY", "secret-key");
  environment.set("AWS_SESSION_TOKEN", "session");
  EXPECT_EQ(refusal(tasks), needs);
  environment.set("AWS_ACCESS_KEY_ID", "");
  EXPECT_EQ(refusal(tasks), needs);
  environment.set("AWS_ACCESS_KEY_ID", " AKID ");
  environment.set("AWS_SECRET_ACCESS_KEY", nullptr);
  EXPECT_EQ(refusal(tasks), "configuration: AWS_SECRET_ACCESS_KEY is not set");
  environment.set("AWS_SECRET_ACCESS_KEY", " secret-key ");
  // The keys as taken, then the id as the variable reads trimmed, which a
  // message may hold without the blanks.
  EXPECT_EQ(secrets(tasks), (std::vector<std::string>{" AKID ", "secret-key", "session", "AKID"}));
  environment.set("AWS_SESSION_TOKEN", "   ");
  EXPECT_EQ(secrets(tasks), (std::vector<std::string>{" AKID ", "secret-key", "AKID"}));
}

TEST_F(Opening, CloudTasksSettings) {
  environment.set("KIV_QPU_TEST_CREDENTIAL", "id:secret");
  const auto with = [](std::initializer_list<std::pair<const char*, const char*>> changes) {
    Json settings = kTasksSettings;
    for (const auto& [name, value] : changes) {
      if (value == nullptr) {
        settings.erase(name);
      } else {
        settings[name] = value;
      }
    }
    return entry_of(Kind::Value::CloudTasks, kEnvCredential, settings);
  };
  const std::vector<std::pair<Entry, std::string>> cases = {
      {with({{"region", nullptr}}), "cloud-tasks needs the setting region (or KIV_QPU_TASKS_REGION)"},
      {with({{"device", nullptr}}), "cloud-tasks needs the setting device, the device's ARN (or KIV_QPU_TASKS_DEVICE)"},
      {with({{"bucket", nullptr}}),
       "cloud-tasks needs the setting bucket, your own results bucket (or KIV_QPU_TASKS_BUCKET)"},
      {with({{"region", "US"}}),
       "configuration: \"US\" is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens"},
      {with({{"basis", "foo"}}), "no basis \"foo\": rzsxxcz, prxcz, gpizz or prxrzxx"},
      {with({{"basis", "a\"b"}}), "no basis \"a\\\"b\": rzsxxcz, prxcz, gpizz or prxrzxx"},
  };
  for (const auto& [entry, expected] : cases) EXPECT_EQ(refusal(entry), expected);

  auto plain = open_entry(with({}));
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(dynamic_cast<const cloud_tasks::CloudTasks&>(backend_of(*plain)).prefix, "kiv-quantum");
  EXPECT_EQ(dynamic_cast<const cloud_tasks::CloudTasks&>(backend_of(*plain)).basis, std::nullopt);

  environment.set("KIV_QPU_TASKS_PREFIX", "runs/2026");
  environment.set("KIV_QPU_TASKS_BASIS", "gpizz");
  auto set = open_entry(with({}));
  ASSERT_TRUE(set.ok()) << set.error().message;
  EXPECT_EQ(dynamic_cast<const cloud_tasks::CloudTasks&>(backend_of(*set)).prefix, "runs/2026");
  EXPECT_EQ(dynamic_cast<const cloud_tasks::CloudTasks&>(backend_of(*set)).basis, 2);
}

TEST_F(Opening, HttpEndpointRules) {
  environment.set("KIV_QPU_TEST_CREDENTIAL", "bearer-credential");
  const std::string rule = ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";
  const std::vector<std::pair<std::string, std::string>> with_credential = {
      {"http://example.com", "lab: configuration: http://example.com" + rule},
      {"http://LOCALHOST:8080", "(opened)"},
      {"http://127.0.0.1", "(opened)"},
      {"http://[::1]", "(opened)"},
      {"https://example.com", "(opened)"},
      {"http://user@127.0.0.1",
       "lab: configuration: http://127.0.0.1: an http address holds no user part (user:password@, not shown); keep "
       "the credential in the keychain (--credential-stdin) or an environment variable (--credential-env)"},
      {"http://127.0.0.01", "lab: configuration: http://127.0.0.01" + rule},
      {"HTTP://127.0.0.1", "configuration: HTTP://127.0.0.1: a provider's endpoint starts with https:// or http://"},
  };
  for (const auto& [endpoint, expected] : with_credential) {
    EXPECT_EQ(refusal(entry_of(Kind::Value::Http, kEnvCredential, Json::object(), endpoint)), expected) << endpoint;
    // A user part in the address is a credential of its own.
    const bool refused_alone = endpoint.starts_with("HTTP:") || endpoint.find('@') != std::string::npos;
    EXPECT_EQ(refusal(entry_of(Kind::Value::Http, {Credential::None{}}, Json::object(), endpoint)),
              refused_alone ? expected : "(opened)")
        << endpoint;
  }
  EXPECT_EQ(refusal(entry_of(Kind::Value::Http)), "configuration: : a provider's endpoint starts with https:// or http://");

  auto target = open_entry(entry_of(Kind::Value::Http, kEnvCredential, {{"x", "1"}}, "https://example.com/p"));
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(target->secrets.front().text, "bearer-credential");
  const auto& provider = dynamic_cast<const open_provider::OpenProvider&>(backend_of(*target));
  EXPECT_EQ(provider.channel().label(), "https://example.com/p");

  // Over https a user part goes with the request, is kept among the secrets
  // after the credential, and is shown nowhere.
  auto inline_user = open_entry(entry_of(Kind::Value::Http, kEnvCredential, Json::object(), "https://me:PWSECRET@example.com/p"));
  ASSERT_TRUE(inline_user.ok()) << inline_user.error().message;
  EXPECT_EQ(secrets(entry_of(Kind::Value::Http, kEnvCredential, Json::object(), "https://me:PWSECRET@example.com/p")),
            (std::vector<std::string>{"bearer-credential", "me:PWSECRET", "PWSECRET"}));
  EXPECT_EQ(dynamic_cast<const open_provider::OpenProvider&>(backend_of(*inline_user)).channel().label(),
            "https://example.com/p");
  EXPECT_EQ(inline_user->description,
            R"({"kind":"http","endpoint":"https://example.com/p","command":[],"settings":{},)"
            R"j("credential":"environment ($KIV_QPU_TEST_CREDENTIAL)"})j");
  EXPECT_EQ(refusal(entry_of(Kind::Value::Http, {Credential::None{}}, Json::object(), "ftp://me:PWSECRET@example.com/p")),
            "configuration: ftp://example.com/p: a provider's endpoint starts with https:// or http://");

  // A query parameter named like a credential is one too; others are not.
  const std::string tokened = "http://127.0.0.1:9/p?v=1234&token=TOKSECRET-abc123XYZ&api_key=k-5678";
  EXPECT_EQ(secrets(entry_of(Kind::Value::Http, kEnvCredential, Json::object(), tokened)),
            (std::vector<std::string>{"bearer-credential", "TOKSECRET-abc123XYZ", "k-5678"}));
  auto with_token = open_entry(entry_of(Kind::Value::Http, kEnvCredential, Json::object(), tokened));
  ASSERT_TRUE(with_token.ok()) << with_token.error().message;
  EXPECT_EQ(with_token->redact("GET /p?token=TOKSECRET%2Dabc123XYZ"), "GET /p?token=…");
  EXPECT_EQ(with_token->description,
            R"({"kind":"http","endpoint":"http://127.0.0.1:9/p?v=…&token=…&api_key=…","command":[],"settings":{},)"
            R"j("credential":"environment ($KIV_QPU_TEST_CREDENTIAL)"})j");
}

TEST_F(Opening, ProcessNamesItsProgram) {
  for (const std::vector<std::string>& command : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    Entry process = entry_of(Kind::Value::Process);
    process.command = command;
    EXPECT_EQ(refusal(process), "configuration: a process provider names its program");
  }
}

TEST_F(Opening, DescriptionSaysHowTheEntryWasOpenedWithoutItsCredential) {
  environment.set("KIV_QPU_TEST_CREDENTIAL", "tok-1234-secret");
  Entry process = entry_of(Kind::Value::Process, kEnvCredential, {{"mode", "fast"}, {"a", ""}});
  process.command = {"/opt/provider", "--x"};
  auto target = open_entry(process);
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->description,
            R"({"kind":"process","endpoint":null,"command":["/opt/provider","--x"],"settings":{"mode":"fast","a":""},)"
            R"x("credential":"environment ($KIV_QPU_TEST_CREDENTIAL)"})x");

  environment.set("KIV_QPU_SAMPLER_API_KEY", "sampler-key-1234");
  auto sampler = open_entry(entry_of(Kind::Value::SamplerV2, {Credential::None{}}, {{"crn", "c"}, {"backend", "b"}},
                                     "https://api.example.com"));
  ASSERT_TRUE(sampler.ok());
  EXPECT_EQ(sampler->description,
            R"({"kind":"sampler-v2","endpoint":"https://api.example.com","command":[],"settings":{"crn":"c","backend":"b"},)"
            R"("credential":"none"})");
  EXPECT_EQ(sampler->description.find("sampler-key-1234"), std::string::npos);
}

TEST_F(Opening, RedactingRemovesTheWholeCredentialBeforeItsParts) {
  environment.set("KIV_QPU_TEST_CREDENTIAL", "AKIDEXAMPLE:wJalrXUtnFEMI:tok:en-long");
  auto target = open_entry(entry_of(Kind::Value::CloudTasks, kEnvCredential, kTasksSettings));
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->redact("sent AKIDEXAMPLE:wJalrXUtnFEMI:tok:en-long; id AKIDEXAMPLE, key wJalrXUtnFEMI"),
            "sent …; id …, key …");
}

}  // namespace
}  // namespace kiv_zuverur_qpu::registry
