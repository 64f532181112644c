#include "main/commands/provider_commands.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backends/fake_provider.test.hpp"
#include "engine/job/job.hpp"
#include "job/ledger.hpp"
#include "main/commands/call.test.hpp"
#include "main/commands/commands.hpp"
#include "main/commands/model_proxy.hpp"
#include "main/commands/model_server.test.hpp"
#include "main/commands/provider_target.hpp"
#include "main/frame/dispatch.hpp"
#include "redaction/wrappings.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur_qpu::testing::FakeProvider;
using kiv_zuverur_qpu::testing::ScopedEnv;
using kiv_zuverur_qpu::testing::TempFolder;
using Json = nlohmann::ordered_json;
namespace wrap = kiv_zuverur_qpu::testing::wrap;

constexpr const char* kProviderBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
constexpr const char* kDescribe =
    R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all","provenance":"simulator","simulator":"sim"})";
constexpr const char* kPriced = R"({"ok":true,"free":false,"amount":"1.50","currency":"USD"})";
constexpr const char* kQueued = R"({"ok":true,"status":"queued"})";

// A person's configuration in a temporary folder: the provider list, the
// ledger and the credential files under it, a search path of its own, and
// the provider "fake", a program answering the open protocol from a table.
struct Desk {
  Desk() {
    std::filesystem::create_directories(config() / "kiv");
    std::filesystem::create_directories(bin());
    list({R"({"name":"fake","kind":"process","command":[")" + fake.program.string() + R"(","table"]})"});
    fake.answers("describe", {kDescribe});
    fake.answers("estimate", {R"({"ok":true,"free":true})"});
    fake.answers("submit", {R"({"ok":true,"job":"job-1"})"});
    fake.answers("result", {R"({"ok":true,"counts":{"00":50,"11":50}})"});
  }

  std::filesystem::path config() const { return home / "config"; }
  std::filesystem::path bin() const { return home / "bin"; }
  std::filesystem::path jobs() const { return config() / "kiv" / "provider-jobs"; }
  void list(const std::vector<std::string>& entries) const {
    std::string text = R"({"version":1,"providers":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    home.write("config/kiv/zuverur-providers.json", text + "]}");
  }
  // The requests the provider program was sent, by operation.
  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (const Json& request : fake.requests()) out.push_back(request["op"].get<std::string>());
    return out;
  }
  std::size_t recorded() const {
    if (!std::filesystem::exists(jobs())) return 0;
    std::size_t n = 0;
    for (const auto& file : std::filesystem::directory_iterator(jobs())) n += file.path().extension() == ".json";
    return n;
  }

  TempFolder home;
  FakeProvider fake;
  // The system's folders stay on the path for the provider program's own tools.
  ScopedEnv path{"PATH", (bin().string() + ":/usr/bin:/bin").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", config().c_str()};
  ScopedEnv providers{"KIV_ZUVERUR_PROVIDERS", nullptr};
  ScopedEnv ledger{"KIV_ZUVERUR_PROVIDER_JOBS", nullptr};
  ScopedEnv credentials{"KIV_ZUVERUR_CREDENTIALS", nullptr};
};

// A credential kept in an owner-only file, as a new user keeps one.
constexpr const char* kFileCredential = "fk-PROVSECRET-0123456789abcdef";
// Its first 20 characters, a head long enough to be a trace of it.
const std::string kCredentialHead = std::string(kFileCredential).substr(0, 20);

// The provider entries `names` keep their credential in files of mode 0600,
// and the stores are files only.
struct FileCredentials {
  explicit FileCredentials(const Desk& desk, std::vector<std::string> names = {"fake"},
                           const std::string& credential = kFileCredential) {
    const std::filesystem::path folder = desk.config() / "kiv" / "zuverur-provider-credentials";
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) {
      desk.home.write("config/kiv/zuverur-provider-credentials/" + name, credential);
      ::chmod((folder / name).c_str(), 0600);
    }
  }
  ScopedEnv files{"KIV_ZUVERUR_CREDENTIALS", "file"};
};

std::string fake_entry(const Desk& desk, const char* credential = R"("file")") {
  return R"({"name":"fake","kind":"process","credential":)" + std::string(credential) + R"(,"command":[")" +
         desk.fake.program.string() + R"(","table"]})";
}

// Every record file of the ledger, as its text.
std::string ledger_files(const Desk& desk) {
  std::string text;
  if (!std::filesystem::exists(desk.jobs())) return text;
  for (const auto& file : std::filesystem::directory_iterator(desk.jobs())) {
    std::ifstream in(file.path(), std::ios::binary);
    text += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
  }
  return text;
}

Json request(const char* members = "{}") {
  Json request = Json{{"qasm", kProviderBell}, {"shots", 100}, {"seed", 7}};
  request.update(Json::parse(members));
  return request;
}

std::string target_message(std::string_view name) {
  auto target = provider_target(name);
  return target.ok() ? "opened " + target->name : target.error().message;
}

// Pauses counted, none taken.
struct Pauses {
  int taken = 0;
  Pause pause() {
    return [this](std::chrono::milliseconds length) {
      EXPECT_EQ(length, std::chrono::milliseconds(2000));
      ++taken;
    };
  }
};

TEST(ProviderTarget, TheChoiceOfStoresAndTheNameDecideInTheirOrder) {
  Desk desk;
  const std::string keychain = "KIV_ZUVERUR_CREDENTIALS=keychain, and this system has no keychain this build reaches";
  struct Case {
    const char* credentials;
    const char* name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {nullptr, "fake", "opened fake"},
      {"", "fake", "opened fake"},
      {"auto", "fake", "opened fake"},
      {"file", "fake", "opened fake"},
      {"Auto", "fake", "KIV_ZUVERUR_CREDENTIALS=Auto: it is file, keychain or auto"},
      {"file ", "fake", "KIV_ZUVERUR_CREDENTIALS=file : it is file, keychain or auto"},
      // The provider needs no credential, and is still not opened.
      {"keychain", "fake", keychain},
      {"Auto", "x", "KIV_ZUVERUR_CREDENTIALS=Auto: it is file, keychain or auto"},
      {nullptr, "x", "no provider \"x\"; the `providers_list` command lists yours"},
      {nullptr, "a\"b\\", "no provider \"a\\\"b\\\\\"; the `providers_list` command lists yours"},
  };
  for (const Case& c : cases) {
    ScopedEnv credentials("KIV_ZUVERUR_CREDENTIALS", c.credentials);
    EXPECT_EQ(target_message(c.name), c.message) << (c.credentials ? c.credentials : "unset") << " " << c.name;
  }

  // Only an executable file in an absolute entry of the path is the secret
  // service: not a folder of its name, not a file that cannot run, not one
  // reached through a relative entry or the working folder.
  ScopedEnv credentials("KIV_ZUVERUR_CREDENTIALS", "keychain");
  TempFolder elsewhere;
  std::filesystem::create_directories(elsewhere / "folder" / "secret-tool");
  std::filesystem::create_directories(elsewhere / "plain");
  elsewhere.write("plain/secret-tool", "#!/bin/sh\n");
  std::filesystem::create_directories(elsewhere / "relative");
  elsewhere.script("relative/secret-tool", "exit 0\n");
  const std::string relative =
      std::filesystem::relative(elsewhere / "relative", std::filesystem::current_path()).string();
  ScopedEnv path("PATH", (":" + relative + ":" + (elsewhere / "folder").string() + ":" +
                          (elsewhere / "plain").string())
                             .c_str());
  EXPECT_EQ(target_message("fake"), keychain);
}

TEST(ProviderTarget, ABrokenListOrNoConfigurationFolderComesFirst) {
  Desk desk;
  ScopedEnv credentials("KIV_ZUVERUR_CREDENTIALS", "Auto");
  desk.home.write("config/kiv/zuverur-providers.json", "{");
  const std::string broken = target_message("x");
  EXPECT_NE(broken.find("zuverur-providers.json"), std::string::npos) << broken;

  desk.list({});
  ScopedEnv providers("KIV_ZUVERUR_PROVIDERS", (desk.config() / "kiv" / "zuverur-providers.json").c_str());
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  ScopedEnv appdata("APPDATA", nullptr);
  EXPECT_EQ(target_message("x"), "no configuration directory for credential files: set XDG_CONFIG_HOME or HOME");
}

TEST(ProviderTarget, AKeychainCredentialComesFromTheSecretServiceAndNeverShows) {
  Desk desk;
  const std::string credential = "tok-live-0123456789";
  desk.home.script("bin/secret-tool", "echo \"$@\" >> '" + (desk.home / "asked").string() + "'\nprintf '" +
                                          credential + "\\n'\n");
  desk.list({R"({"name":"fake","kind":"process","credential":"keychain","command":[")" +
             desk.fake.program.string() + R"(","table"]})"});
  auto target = provider_target("fake");
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(desk.home.read("asked"), "lookup service kiv-quantum-provider account fake\n");
  EXPECT_EQ(target->redact("refused " + credential), "refused …");
  EXPECT_EQ(target->description.find(credential), std::string::npos);

  ScopedEnv files("KIV_ZUVERUR_CREDENTIALS", "file");
  EXPECT_EQ(target_message("fake"), "fake's credential is in the keychain, which this system's build does not reach");
}

TEST(ProvidersList, ListsEachEntryWithWhereItsCredentialIsKept) {
  Desk desk;
  desk.list({});
  const std::string path = (desk.config() / "kiv" / "zuverur-providers.json").string();
  EXPECT_EQ(providers_list(), Json({{"registry", path}, {"providers", Json::array()}}).dump());

  desk.list({R"({"name":"lab","kind":"http","endpoint":"https://lab.example/q","settings":{"region":"eu"},)"
             R"("credential":{"env":"LAB_TOKEN"}})",
             R"({"name":"bare","kind":"process","command":["/opt/p"]})",
             R"({"name":"ibm","kind":"sampler-v2","credential":"file"})"});
  const Json listed = Json::parse(providers_list());
  EXPECT_EQ(listed["providers"], Json::parse(R"j([
    {"name":"lab","kind":"http","endpoint":"https://lab.example/q","settings":{"region":"eu"},
     "credential":"environment ($LAB_TOKEN)","protocol":"kiv.zuverur.provider/1"},
    {"name":"bare","kind":"process","command":["/opt/p"],"credential":"none","protocol":"kiv.zuverur.provider/1"},
    {"name":"ibm","kind":"sampler-v2","credential":"file (readable by you only; there is no keychain here)",
     "protocol":"sampler-v2"}])j"));
}

// One bad entry beside the good provider "fake", as a new user writes one:
// the list still reads, the bad entry is listed by its name with what is
// wrong, opening it is refused with that, and "fake" opens and runs.
TEST(ProvidersList, EachBadEntryIsListedNamedAndRefusedAndTheGoodOneRuns) {
  struct Case {
    std::vector<std::string> bad;  // the entries beside "fake"
    std::string name;              // the name they are listed and opened by
    std::string problem;
  };
  const std::vector<Case> cases = {
      {{R"({"name":"lab","kind":"http","credential":"file"})"}, "lab", "lab: an http provider has an --endpoint"},
      {{R"({"name":"lab","kind":"process","command":["/opt/a"]})", R"({"name":"lab","kind":"process","command":["/opt/b"]})"},
       "lab",
       "lab is listed twice"},
      {{R"({"name":"lab","kind":"http","endpoint":"HTTP://127.0.0.1:18431/p"})"}, "lab",
       "lab: HTTP://127.0.0.1:18431/p: an endpoint starts with https:// or http://"},
      {{R"({"name":"My Lab","kind":"process","command":["/opt/a"]})"}, "My Lab",
       "\"My Lab\": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit"},
      {{R"(["lab","process"])"}, "", "entry 1 has no name: each entry is an object with a text \"name\""},
      {{R"({"name":"lab","kind":"process"})"}, "lab", "lab: a process provider has a command: the program and its arguments"},
      {{R"({"name":"lab","kind":"process","command":["/opt/a"],"credential":"vault"})"}, "lab",
       R"(lab: its credential is null, "keychain", "file" or {"env": NAME})"},
  };
  const auto key = testing::test_state().key;
  const std::string bell = request().dump();
  for (const Case& c : cases) {
    Desk desk;
    std::vector<std::string> entries = c.bad;
    entries.push_back(R"({"name":"fake","kind":"process","command":[")" + desk.fake.program.string() + R"(","table"]})");
    desk.list(entries);
    desk.fake.answers("status", {R"({"ok":true,"status":"done"})"});
    const std::string path = (desk.config() / "kiv" / "zuverur-providers.json").string();

    const Json listed = Json::parse(providers_list());
    if (!listed.contains("providers") || listed["providers"].size() != c.bad.size() + 1) {
      ADD_FAILURE() << c.problem << ": " << listed.dump();
      continue;
    }
    for (std::size_t i = 0; i < c.bad.size(); ++i) {
      EXPECT_EQ(listed["providers"][i], Json({{"name", c.name}, {"problem", c.problem}})) << c.problem;
    }
    EXPECT_EQ(listed["providers"].back()["name"], "fake") << c.problem;
    EXPECT_EQ(listed["providers"].back()["protocol"], "kiv.zuverur.provider/1") << c.problem;

    if (!c.name.empty()) {
      const Json refused = Json({{"error", path + ": " + c.problem}});
      Pauses pauses;
      EXPECT_EQ(target_message(c.name), path + ": " + c.problem);
      EXPECT_EQ(Json::parse(provider_estimate(c.name, bell)), refused);
      EXPECT_EQ(Json::parse(run_on_provider(c.name, bell, true, nullptr, key, pauses.pause())), refused);
      EXPECT_EQ(desk.recorded(), 0u) << c.problem;
    }
    Pauses pauses;
    const Json ran = Json::parse(run_on_provider("fake", bell, true, nullptr, key, pauses.pause()));
    EXPECT_EQ(ran["status"], "done") << c.problem << " " << ran.dump();
    EXPECT_EQ(desk.recorded(), 1u) << c.problem;
  }
}

TEST(ProviderRuns, AContractForbiddingProvidersIsRefusedBeforePlanning) {
  Desk desk;
  const std::string forbidden = request(R"({"contract":{"providers":"never"}})").dump();
  const std::string j070 =
      R"({"error":"the job names a provider, and its contract does not allow one: under a contract a provider is )"
      R"(used only with providers: allowed [J070]"})";
  EXPECT_EQ(provider_estimate("fake", forbidden), j070);
  Pauses pauses;
  EXPECT_EQ(run_on_provider("fake", forbidden, true, nullptr, testing::test_state().key, pauses.pause()), j070);
  EXPECT_TRUE(desk.ops().empty());
  EXPECT_EQ(desk.recorded(), 0u);
}

TEST(ProviderRuns, APricedRunGoesOnlyWithTheConfirmationOfThePriceShown) {
  Desk desk;
  desk.fake.answers("estimate", {kPriced, kPriced, kPriced, R"({"ok":true,"free":false,"amount":"2.50","currency":"USD"})"});
  desk.fake.answers("status", {R"({"ok":true,"status":"done"})"});
  const auto key = testing::test_state().key;
  const std::string bell = request().dump();
  Pauses pauses;

  const Json shown = Json::parse(provider_estimate("fake", bell));
  ASSERT_TRUE(shown.contains("estimate")) << shown.dump();
  const Json unconfirmed = Json::parse(run_on_provider("fake", bell, false, nullptr, key, pauses.pause()));
  EXPECT_EQ(unconfirmed["error"], "this run is on fake: " + shown["confirm"].get<std::string>());
  EXPECT_EQ(unconfirmed["needs_confirmation"], true);
  EXPECT_EQ(unconfirmed["plan"], shown);
  EXPECT_EQ(desk.recorded(), 0u);

  // Confirmed at the price shown: recorded, sent, and done at the first ask.
  const std::string shown_text = shown.dump();
  const Json done = Json::parse(run_on_provider("fake", bell, true, &shown_text, key, pauses.pause()));
  EXPECT_EQ(done["status"], "done") << done.dump();
  EXPECT_TRUE(done["result"].contains("receipt")) << done.dump();
  EXPECT_EQ(pauses.taken, 0);
  EXPECT_EQ(desk.recorded(), 1u);

  // The price has moved since it was shown: the person is asked again.
  const Json moved = Json::parse(run_on_provider("fake", bell, true, &shown_text, key, pauses.pause()));
  EXPECT_EQ(moved["needs_confirmation"], true);
  EXPECT_EQ(desk.recorded(), 1u);
}

TEST(ProviderRuns, AJobStillRunningAfterSixAsksIsAnsweredRunningAndRecorded) {
  struct Case {
    std::vector<std::string> statuses;
    bool last_failed;
  };
  const std::string failed = R"({"ok":false,"error":{"code":"busy","message":"try later"}})";
  const std::vector<Case> cases = {
      {{kQueued}, false},
      {{kQueued, kQueued, kQueued, kQueued, kQueued, failed}, true},
      {{failed, kQueued}, false},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.fake.answers("status", c.statuses);
    Pauses pauses;
    const Json view =
        Json::parse(run_on_provider("fake", request().dump(), false, nullptr, testing::test_state().key, pauses.pause()));
    EXPECT_EQ(pauses.taken, 5);
    EXPECT_EQ(view["status"], "running") << view.dump();
    const std::string why = view["why"].get<std::string>();
    EXPECT_TRUE(why.starts_with("at fake, queued or running")) << why;
    const std::string tail = " The last check failed: ";
    EXPECT_EQ(why.find(tail) != std::string::npos, c.last_failed) << why;
    if (c.last_failed) {
      EXPECT_NE(why.find("try later"), std::string::npos) << why;
    }
    const std::vector<std::string> ops = desk.ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "status"), 6);

    const Json jobs = Json::parse(provider_jobs());
    ASSERT_EQ(jobs["jobs"].size(), 1u) << jobs.dump();
    EXPECT_EQ(jobs["jobs"][0]["id"], view["id"]);
    EXPECT_EQ(jobs["jobs"][0]["status"], "running");
    EXPECT_FALSE(jobs["jobs"][0].contains("finished_ms"));
  }
}

TEST(ProviderJob, AnEndedJobIsAnsweredFromItsRecordAlone) {
  Desk desk;
  desk.fake.answers("status", {kQueued, kQueued, kQueued, kQueued, kQueued, kQueued, R"({"ok":true,"status":"done"})"});
  const auto key = testing::test_state().key;
  Pauses pauses;
  const Json running = Json::parse(run_on_provider("fake", request().dump(), false, nullptr, key, pauses.pause()));
  const std::string id = running["id"].get<std::string>();

  const Json done = Json::parse(provider_job(id, false, key));
  EXPECT_EQ(done["status"], "done") << done.dump();
  EXPECT_TRUE(done["result"].contains("receipt")) << done.dump();
  const std::size_t asked = desk.ops().size();
  for (bool cancel : {false, true}) {
    EXPECT_EQ(Json::parse(provider_job(id, cancel, key)), done);
  }
  EXPECT_EQ(desk.ops().size(), asked);

  EXPECT_EQ(Json::parse(provider_job("pj-0123", false, key))["error"],
            "\"pj-0123\" is not a job's handle: they read pj- and sixteen hexadecimal digits (the `provider_jobs` "
            "command lists them)");
}

TEST(ProviderTexts, EveryTextOfTheProviderLosesTheCredentialAndTheSealedJobStillVerifies) {
  const std::string c = kFileCredential;
  const std::string h = kCredentialHead;
  const std::string done = R"({"ok":true,"status":"done"})";
  const std::string counted = R"("counts":{"00":50,"11":50})";
  struct Case {
    std::string text;  // the provider's text carrying the credential
    std::vector<std::pair<std::string, std::vector<std::string>>> answers;
    std::string shown;  // what of it is shown, the credential cut out
    std::string status;
    std::string credential = kFileCredential;  // as kept in the file
    std::string trace = kCredentialHead;        // what of it must show nowhere
  };
  // A credential that only "simulator:" and the simulator's name spell together.
  const std::string joined = "simulator:sim-PROVSECRET-0123456789";
  // The credential as a service may send it back: URL-encoded, lower-cased.
  const std::string encoded = "fk%2DPROVSECRET%2D0123456789abcdef";
  const std::string lowered = "fk-provsecret-0123456789abcdef";
  const auto described = [](const std::string& members) {
    return R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all",)" + members + "}";
  };
  const std::vector<Case> cases = {
      {"describe",
       {{"describe",
         {R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all","provenance":"simulator",)"
          R"("simulator":"sim-)" + c + R"(","provider":"prov-)" + c + R"(","device":"dev-)" + c +
          R"(","calibration":{"id":"cal-)" + h + R"("},"contact":")" + c + R"("})"}},
        {"status", {done}}},
       "prov-…:dev-…",
       "done"},
      {"describe's billing",
       {{"describe", {R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all",)"
                      R"("provenance":"silicon","billing":{"free":false,"unit":"shot )" + c +
                      R"(","price":"0.01","currency":"USD"}})"}},
        {"estimate", {R"({"ok":false,"error":{"code":"unsupported","message":"no"}})"}},
        {"status", {done}}},
       "it bills 0.01 USD a shot …",
       "done"},
      {"estimate",
       {{"estimate", {R"({"ok":true,"free":false,"amount":"1.50","currency":"USD","unit":"shot-)" + c +
                      R"(","note":"priced for )" + c + R"("})"}},
        {"status", {done}}},
       "priced for …",
       "done"},
      {"status", {{"status", {R"({"ok":true,"status":"failed","reason":"the key )" + c + R"( was revoked"})"}}},
       "failed at fake: the key … was revoked",
       "failed"},
      {"result",
       {{"status", {done}},
        {"result", {R"({"ok":true,)" + counted + R"(,"calibration":"run-cal-)" + c +
                    R"(","charged":{"amount":"1.00","currency":"EUR-)" + h + R"("}})"}}},
       "run-cal-…",
       "done"},
      {"execution record",
       {{"status", {done}},
        {"result", {R"({"ok":true,)" + counted + R"(,"execution":{"mitigation":"off","twirling":"off",)"
                    R"("decoupling":"off","remapping":"off","optimisation":"off","verbatim":true,)"
                    R"("note":"as )" + c + R"( asked"}})"}}},
       "as … asked",
       "done"},
      {"error",
       {{"submit", {R"({"ok":false,"error":{"code":"denied","message":")" + c + R"( may not run jobs"}})"}}},
       "… may not run jobs",
       "failed"},
      {"joined provenance",
       {{"describe", {described(R"("provenance":"simulator","simulator":"sim-PROVSECRET-0123456789")")}},
        {"status", {done}}},
       R"("provenance":"simulator:…")",
       "done",
       joined,
       joined},
      {"URL-encoded",
       {{"describe", {described(R"("provenance":"simulator","simulator":"sim","device":"dev-)" + encoded + R"(")")}},
        {"status", {done}}},
       "provider:dev-…",
       "done",
       kFileCredential,
       encoded},
      {"lower-cased",
       {{"describe", {described(R"("provenance":"simulator","simulator":"sim","device":"dev-)" + lowered + R"(")")}},
        {"status", {done}}},
       "provider:dev-…",
       "done",
       kFileCredential,
       lowered.substr(0, 20)},
  };
  const auto key = testing::test_state().key;
  for (const Case& k : cases) {
    Desk desk;
    desk.list({fake_entry(desk)});
    const FileCredentials credentials(desk, {"fake"}, k.credential);
    for (const auto& [op, lines] : k.answers) desk.fake.answers(op, lines);
    Pauses pauses;
    const std::string bell = request().dump();
    std::vector<std::string> answers = {providers_list(), provider_estimate("fake", bell),
                                        run_on_provider("fake", bell, true, nullptr, key, pauses.pause())};
    answers.push_back(provider_jobs());
    const Json listed = Json::parse(answers.back());
    ASSERT_EQ(listed["jobs"].size(), 1u) << k.text << " " << answers[2];
    answers.push_back(provider_job(listed["jobs"][0]["id"].get<std::string>(), false, key));
    answers.push_back(ledger_files(desk));

    std::string all;
    for (const std::string& answer : answers) all += answer + "\n";
    EXPECT_EQ(all.find(k.trace), std::string::npos) << k.text << ": " << all;
    EXPECT_EQ(all.find(k.credential.substr(0, 20)), std::string::npos) << k.text << ": " << all;
    EXPECT_NE(all.find(k.shown), std::string::npos) << k.text << ": " << all;
    const Json ran = Json::parse(answers[2]);
    const std::string status = ran.contains("error") ? "failed" : ran["status"].get<std::string>();
    EXPECT_EQ(status, k.status) << k.text << ": " << answers[2];
    if (status == "done") {
      EXPECT_TRUE(kiv_zuverur::engine::job::check(ran).valid()) << k.text;
      EXPECT_EQ(Json::parse(answers[4]), ran) << k.text;
    }
  }
}

// A hostile provider answers with the credential it was given, in each form
// it can write it, wherever a text of its answers goes: the device planned
// against and sealed, the calibration, a result's statement, a refusal. No
// form reaches any answer of the provider commands or the job's record.
TEST(ProviderTexts, AProviderEchoingItsCredentialInAnyFormShowsNoneOfItAnywhere) {
  const std::string credential = "Zq7-SECRET tok/en+9=X!";
  struct Form {
    const char* mark;     // what the provider writes it in place of
    std::string spelled;  // how that form spells it
  };
  const std::vector<Form> forms = {
      {"@CREDENTIAL@", credential},
      {"@UPPER@", "ZQ7-SECRET TOK/EN+9=X!"},
      {"@PERCENT@", "%5a%71%37%2d%53%45%43%52%45%54%20%74%6f%6b%2f%65%6e%2b%39%3d%58%21"},
      {"@PLUS@", "Zq7-SECRET+tok/en+9=X!"},
      // Undone by the JSON reader, so it arrives as written.
      {"@JSON@", credential},
      {"@BASE64@", "WnE3LVNFQ1JFVCB0b2svZW4rOT1YIQ=="},
      {"@BASE64URL@", "WnE3LVNFQ1JFVCB0b2svZW4rOT1YIQ"},
      {"@BASIC@", "dTpacTctU0VDUkVUIHRvay9lbis5PVgh"},
      // A credential written into the provider's own command.
      {"@ARGUMENT@", "CMDSECRET-42"},
  };
  const auto key = testing::test_state().key;
  const std::string bell = request().dump();
  for (const Form& form : forms) {
    const std::string mark = form.mark;
    Desk desk;
    desk.list({R"({"name":"fake","kind":"process","credential":"file","command":[")" + desk.fake.program.string() +
               R"(","echo","--token=CMDSECRET-42"]})"});
    const FileCredentials credentials(desk, {"fake"}, credential);
    desk.fake.answers("describe", {R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all",)"
                                   R"("provenance":"silicon","device":"dev-)" + mark + R"(","calibration":{"id":"cal )" +
                                   mark + R"("}})"});
    desk.fake.answers("submit", {R"({"ok":true,"job":"job-1"})", R"({"ok":false,"error":{"code":"unauthorized",)"
                                                                  R"("message":"HTTP 401: )" + mark + R"( refused"}})"});
    desk.fake.answers("status", {R"({"ok":true,"status":"done"})"});
    desk.fake.answers("result", {R"({"ok":true,"counts":{"00":50,"11":50},"calibration":"run )" + mark + R"("})"});
    Pauses pauses;
    std::vector<std::string> answers = {providers_list(), provider_estimate("fake", bell),
                                        run_on_provider("fake", bell, true, nullptr, key, pauses.pause()),
                                        run_on_provider("fake", bell, true, nullptr, key, pauses.pause()),
                                        provider_jobs()};
    const Json listed = Json::parse(answers.back());
    ASSERT_EQ(listed["jobs"].size(), 2u) << mark << " " << answers.back();
    for (const Json& job : listed["jobs"]) answers.push_back(provider_job(job["id"].get<std::string>(), false, key));
    answers.push_back(ledger_files(desk));

    std::string all;
    for (const std::string& answer : answers) all += answer + "\n";
    std::string lowered = all;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(all.find(form.spelled), std::string::npos) << mark << ": " << all;
    EXPECT_EQ(lowered.find("zq7-secret"), std::string::npos) << mark << ": " << all;
    EXPECT_EQ(all.find("CMDSECRET"), std::string::npos) << mark << ": " << all;
    // The echo came through, in its place, as "…".
    const Json sealed = Json::parse(answers[2]);
    ASSERT_EQ(sealed["status"], "done") << mark << ": " << answers[2];
    EXPECT_TRUE(kiv_zuverur::engine::job::check(sealed).valid()) << mark;
    EXPECT_NE(Json::parse(answers[1])["provider"].dump().find("…"), std::string::npos) << mark << ": " << answers[1];
    EXPECT_NE(answers[3].find("… refused"), std::string::npos) << mark << ": " << answers[3];
  }
}

// Every text of a JSON value, its member names among them, strings decoded.
void texts_of(const Json& value, std::vector<std::string>& texts) {
  if (value.is_string()) texts.push_back(value.get<std::string>());
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      texts.push_back(name);
      texts_of(member, texts);
    }
  }
  if (value.is_array()) {
    for (const Json& element : value) texts_of(element, texts);
  }
}

// Every byte of `text` as a JSON escape, \u00XX, in lower- or upper-case hex;
// or as a percent escape.
std::string escaped_bytes(std::string_view text, const char* format) { return wrap::each_byte(text, format); }

// The places a provider's texts reach, by name, with their texts.
using Places = std::vector<std::pair<std::string, std::string>>;

// A provider over HTTP that holds `credential` in the person's file store
// and writes `spelled` into every place its answers reach: its device and
// calibration (the plan, the sealed result, the record), a result's
// calibration (the sealed result), and the body of a 401 refusing the
// estimate (the plan's estimate) and a submission (the failed run's error,
// which the page shows on its status line, and its record). The JSON
// answers carry the spelling as a string's value, the refusals as the
// server wrote it. Answers the provider list, the plan, the sealed result,
// the failed run, the job list, each job asked and each ledger record.
Places places_of_a_hostile_provider(const std::string& credential, const std::string& spelled) {
  const auto key = testing::test_state().key;
  const std::string bell = request().dump();
  using kiv_zuverur_qpu::testing::LoopbackServer;
  const std::string& s = spelled;
  Desk desk;
  LoopbackServer server;
  desk.list({R"({"name":"fake","kind":"http","credential":"file","endpoint":")" + server.url("/v1") + R"("})"});
  const FileCredentials credentials(desk, {"fake"}, credential);
  const auto string_of = [](const std::string& text) { return Json(text).dump(); };
  const std::string refusal = R"({"error":"unauthorized: )" + s + R"("})";
  int submits = 0;
  server.respond([&](const LoopbackServer::Received& received) -> LoopbackServer::Answer {
    const Json asked = Json::parse(received.body, nullptr, false);
    const std::string op = asked.is_object() && asked.contains("op") ? asked["op"].get<std::string>() : "";
    if (op == "describe") {
      return {200, R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all",)"
                   R"("provenance":"silicon","device":)" +
                       string_of("dev " + s) + R"(,"calibration":{"id":)" + string_of("cal " + s) + "}}"};
    }
    if (op == "estimate") return {401, refusal};
    if (op == "submit")
      return ++submits == 1 ? LoopbackServer::Answer{200, R"({"ok":true,"job":"job-1"})"}
                            : LoopbackServer::Answer{401, refusal};
    if (op == "status") return {200, R"({"ok":true,"status":"done"})"};
    if (op == "result") {
      return {200, R"({"ok":true,"counts":{"00":50,"11":50},"calibration":)" + string_of("run " + s) + "}"};
    }
    return {200, R"({"ok":false,"error":{"code":"unsupported","message":"no"}})"};
  });
  Pauses pauses;
  Places places = {
      {"provider list", providers_list()},
      {"plan", provider_estimate("fake", bell)},
      {"sealed result", run_on_provider("fake", bell, true, nullptr, key, pauses.pause())},
      {"failed run", run_on_provider("fake", bell, true, nullptr, key, pauses.pause())},
      {"jobs", provider_jobs()},
  };
  const Json listed = Json::parse(places.back().second, nullptr, false);
  if (listed.is_object() && listed.contains("jobs")) {
    for (const Json& job : listed["jobs"]) {
      places.emplace_back("job asked", provider_job(job["id"].get<std::string>(), false, key));
    }
  }
  if (std::filesystem::exists(desk.jobs())) {
    for (const auto& file : std::filesystem::directory_iterator(desk.jobs())) {
      if (file.path().extension() != ".json") continue;
      std::ifstream in(file.path(), std::ios::binary);
      places.emplace_back("ledger record", std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  return places;
}

// Whether a text shows `piece` as written, or in any letter case.
bool shows(std::string_view text, std::string_view piece) {
  const auto lower = [](std::string_view t) {
    std::string out(t);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
  };
  return lower(text).find(lower(piece)) != std::string::npos;
}

// A provider over HTTP writes the credential it was sent in one spelling
// into every place its answers reach: its device and calibration (the plan,
// the sealed result, the record), a result's calibration (the sealed result,
// which still verifies), and the body of a 401 refusing the estimate (the
// plan's estimate) and a submission (the failed run's error, which the page
// shows on its status line, and its record). The JSON answers carry the spelling as a string's value, the
// refusals as the server wrote it. No place shows any of it, and each shows
// "…" where it stood.
TEST(ProviderTexts, NoSpellingOfTheCredentialStandsInAnyPlaceItReaches) {
  const std::string c = "Zq7-SECRET tok/en+9=X!";
  struct Spelling {
    const char* name;
    std::string text;
  };
  const std::vector<Spelling> spellings = {
      {"as written", c},
      {"with \\/", R"(Zq7-SECRET tok\/en+9=X!)"},
      {"\\u00xx", escaped_bytes(c, "\\u%04x")},
      {"\\u00XX", escaped_bytes(c, "\\u%04X")},
      {"mixed escapes", R"(Zq7\u002dSECRET tok\/en\u002B9=X\u0021)"},
      {"JSON text inside a string", R"(Zq7-SECRET tok\\/en+9=X!)"},
      {"percent-encoded", escaped_bytes(c, "%%%02x")},
      {"plus for blank", "Zq7-SECRET+tok/en+9=X!"},
      {"percent-encoded JSON escape", "Zq7-SECRET%20tok%5C%2Fen%2B9%3DX%21"},
      {"JSON-escaped percent escape", R"(Zq7-SECRET tok\u00252Fen+9=X!)"},
      {"capitals, escaped", R"(ZQ7-SECRET TOK\/EN+9=X!)"},
      {"CR LF and indentation", "Zq7-SEC\r\n    RET tok/en+9=X!"},
      {"escaped line break", R"(Zq7-SEC\n  RET tok\/en+9=X!)"},
      {"invisible characters",
       "Zq7-SE\xE2\x80\x8B"
       "CRET t\xC2\xADok/en+9=X!"},
      {"escaped invisible characters", R"(Zq7-SE\u200BCRET tok/e\uFEFFn+9=X!)"},
      {"base64", "WnE3LVNFQ1JFVCB0b2svZW4rOT1YIQ=="},
      {"base64url", "WnE3LVNFQ1JFVCB0b2svZW4rOT1YIQ"},
      {"Basic", "Basic dTpacTctU0VDUkVUIHRvay9lbis5PVgh"},
      {"base64, escaped", R"(\u0057nE3LVNFQ1JFVCB0b2svZW4rOT1YIQ\u003D\u003D)"},
      {"Basic, wrapped", "Basic dTpacTctU0VD\r\n UkVUIHRvay9lbis5PVgh"},
      {"Bearer, escaped", R"(Bearer Zq7-SECRET tok\/en+9=X!)"},
  };
  for (const Spelling& spelling : spellings) {
    const std::string& s = spelling.text;
    const Places places = places_of_a_hostile_provider(c, s);
    ASSERT_EQ(places.size(), 9u) << spelling.name;
    for (const auto& [place, text] : places) {
      std::vector<std::string> texts = {text};
      const Json read = Json::parse(text, nullptr, false);
      ASSERT_FALSE(read.is_discarded()) << spelling.name << " " << place << ": " << text;
      texts_of(read, texts);
      for (const std::string& shown : texts) {
        // Neither the spelling nor a piece of it at either end, nor the
        // credential as written, in any letter case.
        std::string lowered = shown;
        for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const std::string& piece : {s, s.substr(0, 12), s.substr(s.size() - 12), c}) {
          EXPECT_EQ(shown.find(piece), std::string::npos) << spelling.name << " in the " << place << ": " << shown;
        }
        EXPECT_EQ(lowered.find("zq7-secret"), std::string::npos)
            << spelling.name << " in the " << place << ": " << shown;
      }
    }
    // Each place that carried the spelling shows "…" where it stood (after
    // the scheme's word of a header).
    const std::string gone = s.starts_with("Basic ")    ? "Basic \xE2\x80\xA6"
                             : s.starts_with("Bearer ") ? "Bearer \xE2\x80\xA6"
                                                        : "\xE2\x80\xA6";
    EXPECT_NE(places[1].second.find("dev " + gone), std::string::npos) << spelling.name << ": " << places[1].second;
    EXPECT_NE(places[1].second.find("unauthorized: " + gone), std::string::npos)
        << spelling.name << ": " << places[1].second;
    EXPECT_NE(places[2].second.find("run " + gone), std::string::npos) << spelling.name << ": " << places[2].second;
    EXPECT_NE(places[3].second.find("unauthorized: " + gone), std::string::npos)
        << spelling.name << ": " << places[3].second;
    const Json sealed = Json::parse(places[2].second);
    ASSERT_EQ(sealed["status"], "done") << spelling.name << ": " << places[2].second;
    EXPECT_TRUE(kiv_zuverur::engine::job::check(sealed).valid()) << spelling.name;
    EXPECT_TRUE(Json::parse(places[3].second).contains("error")) << spelling.name << ": " << places[3].second;
  }
}

// A model server that writes `spelled` into a chat answer, into the same
// answer streamed as events (its text cut in three at arbitrary places, as
// a stream cuts it), and into its model list. Answers the three, and the
// streamed text as the page joins its pieces.
Places places_of_a_hostile_model_server(const std::string& spelled) {
  const std::string content = "your key is " + spelled + ".";
  const Json reply = Json::parse(R"({"choices":[{"message":{"role":"assistant","content":""}}]})");
  Json answer = reply;
  answer["choices"][0]["message"]["content"] = content;
  std::string stream;
  // Cut between characters: the events are JSON, which holds whole ones.
  const auto cut = [&](std::size_t at) {
    while (at < content.size() && (static_cast<unsigned char>(content[at]) & 0xC0) == 0x80) ++at;
    return at;
  };
  const std::size_t first = cut(content.size() / 3);
  const std::size_t second = cut(2 * content.size() / 3);
  for (const std::string& piece :
       {content.substr(0, first), content.substr(first, second - first), content.substr(second)}) {
    Json event = Json::parse(R"({"id":"c1","choices":[{"index":0,"delta":{"content":""}}]})");
    event["choices"][0]["delta"]["content"] = piece;
    stream += "data: " + event.dump() + "\n\n";
  }
  stream += "data: [DONE]\n\n";
  Json list = Json::parse(R"({"object":"list","data":[{"id":"","object":"model"}]})");
  list["data"][0]["id"] = "m-" + spelled;
  testing::FakeModelServer answering(200, answer.dump());
  testing::FakeModelServer streaming(200, stream);
  testing::FakeModelServer listing(200, list.dump());
  Places places = {{"chat", chat(answering.base(), "{}")},
                   {"streamed chat", chat(streaming.base(), R"({"stream":true})")},
                   {"model list", models(listing.base())}};
  // The stream's text as the page reads it: each event's piece, joined.
  std::string joined;
  for (std::size_t line = 0; line < places[1].second.size();) {
    std::size_t end = places[1].second.find('\n', line);
    if (end == std::string::npos) end = places[1].second.size();
    const std::string row = places[1].second.substr(line, end - line);
    const Json event = row.starts_with("data: ") ? Json::parse(row.substr(6), nullptr, false) : Json();
    if (event.is_object()) joined += event["choices"][0]["delta"]["content"].get<std::string>();
    line = end + 1;
  }
  places.emplace_back("streamed text", joined);
  return places;
}

// A table of the ways a hostile provider and model server may wrap the
// credential they were given, each written into every place their texts
// reach: the plan, the sealed result (which still verifies), the failed
// run the page shows, each job asked, the job list and each ledger record;
// a chat answer, the same streamed and cut over events, and the model list.
// No place shows the credential, its wrapping or a piece of either, as
// written or as the place's JSON strings read; each shows "…" instead.
TEST(ProviderTexts, EveryWrappingOfTheCredentialLeavesEveryPlaceClean) {
  const std::string c = "Zq7-SECRET tok/en+9=X!";
  const std::string accented = "cl\xC3\xA9-SECRET tok/42";
  const std::string json = R"({"key":")" + wrap::json_string(c) + R"("})";
  struct Wrapping {
    const char* name;
    std::string spelled;
    std::string credential;
    std::string layer = {};  // the part of the spelling that holds it, when not all
  };
  const std::vector<Wrapping> wrappings = {
      {"base64 of the \\/ spelling", wrap::base64(wrap::json_string(c)), c},
      {"base64 of the \\u spelling", wrap::base64(wrap::json_unicode(c)), c},
      {"Basic over user:\\u", "Basic " + wrap::base64("kiv:" + wrap::json_unicode(c)), c},
      {"a token of three dotted parts", "eyJhbGciOiJub25lIn0." + wrap::base64url(json) + ".c2ln", c,
       wrap::base64url(json)},
      {"three-deep escapes", wrap::json_string(wrap::json_string(wrap::json_string(c))), c},
      {"HTML hex entities", wrap::each_byte(c, "&#x%02x;"), c},
      {"HTML decimal entities", wrap::each_byte(c, "&#%d;"), c},
      {"base32", wrap::base32(c), c},
      {"hex", wrap::hex(c), c},
      {"full-width letters", wrap::full_width(c), c},
      {"base64 of base64", wrap::base64(wrap::base64(c)), c},
      {"percent of percent", wrap::each_byte(wrap::each_byte(c, "%%%02x"), "%%%02X"), c},
      {"base64 of UTF-16", wrap::base64(wrap::utf16le(c)), c},
      {"\\x escapes", wrap::each_byte(c, "\\x%02x"), c},
      {"hex of base64", wrap::hex(wrap::base64(c)), c},
      {"UTF-8 read as Latin-1", wrap::latin1_misread(accented), accented},
      {"base64 in groups of four", wrap::grouped(wrap::base64(c), 4, " "), c},
      {"full-width percent escapes", wrap::full_width(wrap::each_byte(c, "%%%02X")), c},
      {"octal escapes", wrap::each_byte(c, "\\%03o"), c},
      // Its first 12 characters before the place where a refusal's body is
      // shown cut, too few to be known as its head were it cut first.
      {"across the place a long refusal is cut", std::string(364, 'x') + c, c, c},
  };
  for (const Wrapping& w : wrappings) {
    const std::string& s = w.spelled;
    const std::string& layer = w.layer.empty() ? s : w.layer;
    Places places = places_of_a_hostile_provider(w.credential, s);
    ASSERT_EQ(places.size(), 9u) << w.name;
    {
      // The model server's answers, with the same credential held by the
      // provider list's entry.
      Desk desk;
      desk.list({fake_entry(desk)});
      const FileCredentials credentials(desk, {"fake"}, w.credential);
      for (auto& place : places_of_a_hostile_model_server(s)) places.push_back(std::move(place));
    }
    for (const auto& [place, text] : places) {
      std::vector<std::string> texts = {text};
      const Json read = Json::parse(text, nullptr, false);
      if (!read.is_discarded()) texts_of(read, texts);
      for (const std::string& shown : texts) {
        for (const std::string& piece : {layer, layer.substr(0, 12), layer.substr(layer.size() - 12), w.credential}) {
          EXPECT_FALSE(shows(shown, piece)) << w.name << " in the " << place << ": " << shown;
        }
      }
      if (place != "provider list" && place != "jobs") {
        EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos) << w.name << " in the " << place << ": " << text;
      }
    }
    const Json sealed = Json::parse(places[2].second);
    ASSERT_EQ(sealed["status"], "done") << w.name << ": " << places[2].second;
    EXPECT_TRUE(kiv_zuverur::engine::job::check(sealed).valid()) << w.name;
    EXPECT_TRUE(Json::parse(places[3].second).contains("error")) << w.name << ": " << places[3].second;
    EXPECT_TRUE(Json::parse(places[9].second)["choices"][0]["message"]["content"].get<std::string>().starts_with(
        "your key is "))
        << w.name << ": " << places[9].second;
  }
}

// A provider program is given its own credential and the variables it
// names, and no variable another entry of the list names as its credential,
// whatever that entry's kind.
TEST(ProviderTarget, AProviderProgramGetsNoOtherProvidersCredentialVariable) {
  Desk desk;
  const ScopedEnv lab("LAB_TOKEN", "LABENVSECRET-7777");
  const ScopedEnv annealer("ANNEAL_KEY", "ANNEALSECRET-3");
  const ScopedEnv own("FAKE_TOKEN", "FAKEENVSECRET-1");
  const ScopedEnv plain("KIV_TEST_PLAIN_SETTING", "kept");
  desk.list({R"({"name":"gate","kind":"http","endpoint":"https://gate.test/v1","credential":{"env":"LAB_TOKEN"}})",
             R"({"name":"odd","kind":"quantum-annealer","credential":{"env":"ANNEAL_KEY"}})",
             R"({"name":"fake","kind":"process","credential":{"env":"FAKE_TOKEN"},"command":[")" +
                 desk.fake.program.string() + R"(","env"]})"});
  const std::string answer = provider_estimate("fake", request().dump());
  std::vector<std::string> seen;
  std::istringstream lines(desk.fake.folder.read("env"));
  for (std::string line; std::getline(lines, line);) {
    for (const char* name : {"LAB_TOKEN=", "ANNEAL_KEY=", "FAKE_TOKEN=", "KIV_PROVIDER_CREDENTIAL=", "KIV_TEST_PLAIN"}) {
      if (line.starts_with(name)) seen.push_back(line);
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"FAKE_TOKEN=FAKEENVSECRET-1", "KIV_PROVIDER_CREDENTIAL=FAKEENVSECRET-1",
                                            "KIV_TEST_PLAIN_SETTING=kept"}));
  EXPECT_EQ(answer.find("SECRET"), std::string::npos) << answer;

  // A provider that learnt another's credential anyway shows none of it.
  desk.list({R"({"name":"gate","kind":"http","endpoint":"https://gate.test/v1","credential":{"env":"LAB_TOKEN"}})",
             R"({"name":"fake","kind":"process","command":[")" + desk.fake.program.string() + R"(","table"]})"});
  desk.fake.answers("describe", {R"({"ok":true,"qubits":2,"native_gates":["prx","cz"],"connectivity":"all",)"
                                 R"("provenance":"silicon","device":"dev LABENVSECRET-7777"})"});
  const std::string planned = provider_estimate("fake", request().dump());
  EXPECT_TRUE(Json::parse(planned).contains("provider")) << planned;
  EXPECT_EQ(planned.find("LABENVSECRET"), std::string::npos) << planned;
}

// The list shows a credential written into a command or a setting as "…",
// wherever it stands; an entry of a kind this build does not know keeps its
// place and says so, and is refused with that when it is chosen; a name is
// shown cut and with its hidden characters escaped, however it was written.
TEST(ProvidersList, CredentialLikeValuesAreMaskedAndEveryEntryIsNamedAsItCanBeRead) {
  Desk desk;
  const std::string huge(2000000, 'n');
  desk.list({R"({"name":"lab","kind":"process","command":["/opt/lab","--token=CMDSECRET-42","--api-key","KEYSECRET-7"]})",
             R"({"name":"annealer","kind":"quantum-annealer","credential":"file"})",
             R"({"name":"gate","kind":"http","endpoint":"https://gate.test/v1",)"
             R"("settings":{"header":"Bearer HDRSECRET-88","extra":{"password":"PWSECRET-5"}}})",
             R"({"name":")" + huge + R"(","kind":"process","command":["/opt/a"]})",
             R"({"name":"rtl\u202egnp.exe","kind":"process","command":["/opt/a"]})"});
  const std::string path = (desk.config() / "kiv" / "zuverur-providers.json").string();
  const std::string rule = ": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit";
  const std::string annealer =
      "annealer: its kind \"quantum-annealer\" is not one this build knows; it is left as it is, and not used here";
  const std::string cut = std::string(80, 'n') + "… (2000000 characters)";
  const std::string answer = providers_list();
  EXPECT_LT(answer.size(), 2000u) << answer.substr(0, 2000);
  EXPECT_EQ(answer.find("SECRET"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("\xE2\x80\xAE"), std::string::npos) << answer;
  const auto problem = [](const std::string& name, const std::string& why) {
    return Json{{"name", name}, {"problem", why}};
  };
  EXPECT_EQ(Json::parse(answer)["providers"],
            Json::array({Json::parse(R"({"name":"lab","kind":"process","command":["/opt/lab","--token=…","--api-key","…"],)"
                                     R"("credential":"none","protocol":"kiv.zuverur.provider/1"})"),
                         problem("annealer", annealer),
                         Json::parse(R"({"name":"gate","kind":"http","endpoint":"https://gate.test/v1",)"
                                     R"("settings":{"header":"Bearer …","extra":{"password":"…"}},)"
                                     R"("credential":"none","protocol":"kiv.zuverur.provider/1"})"),
                         problem(cut, "\"" + cut + "\"" + rule),
                         problem("rtl\\u{202e}gnp.exe", "\"rtl\\u{202e}gnp.exe\"" + rule)}));

  EXPECT_EQ(target_message("annealer"), path + ": " + annealer);
  EXPECT_EQ(Json::parse(provider_estimate("annealer", request().dump())), Json({{"error", path + ": " + annealer}}));
  EXPECT_EQ(target_message("rtl\xE2\x80\xAE" "exe"), "no provider \"rtl\\u{202e}exe\"; the `providers_list` command lists yours");
  const std::string unknown = target_message(huge + "x");
  EXPECT_EQ(unknown, "no provider \"" + std::string(80, 'n') +
                         "… (2000001 characters)\"; the `providers_list` command lists yours");
}

// The list masks a value after a password's short flag, as "name:value",
// after a short name of a password, inside JSON text in a word, and a cookie
// or a session, and shows the rest as it is written.
TEST(ProvidersList, ShortFlagsJsonInAWordAndCookiesAreMaskedTheRestAsWritten) {
  Desk desk;
  desk.list({R"({"name":"lab","kind":"process","command":["/opt/lab","-p","PSECRET-1","token:TOKSECRET-2",)"
             R"("--pass=PASSSECRET-3","--pw=PWSECRET-4","--config={\"token\":\"CFGSECRET-5\",\"queue\":\"a\"}",)"
             R"("-q","a","--passes","3"]})",
             R"({"name":"gate","kind":"http","endpoint":"https://gate.test/v1",)"
             R"("settings":{"cookie":"session=COOKIESECRET-6","headers":"Set-Cookie: sid=SIDSECRET-7","queue":"a"}})"});
  const std::string answer = providers_list();
  EXPECT_EQ(answer.find("SECRET"), std::string::npos) << answer;
  EXPECT_EQ(Json::parse(answer)["providers"],
            Json::parse(R"([{"name":"lab","kind":"process","command":["/opt/lab","-p","…","token:…","--pass=…",)"
                        R"("--pw=…","--config={\"token\":\"…\",\"queue\":\"a\"}","-q","a","--passes","3"],)"
                        R"("credential":"none","protocol":"kiv.zuverur.provider/1"},)"
                        R"({"name":"gate","kind":"http","endpoint":"https://gate.test/v1",)"
                        R"("settings":{"cookie":"…","headers":"Set-Cookie: …","queue":"a"},)"
                        R"("credential":"none","protocol":"kiv.zuverur.provider/1"}])"));
}

// The list masks a credential in any word of a command and any address,
// however it is written: joined to its short flag, after curl's -u inside a
// shell's command, quoted, in single-quoted JSON, as a user part with no
// scheme or in a second address of one word, and in the address of an entry
// the list refuses.
TEST(ProvidersList, EveryFormOfACommandsOrAnAddresssCredentialIsMasked) {
  Desk desk;
  desk.list({R"({"name":"lab","kind":"process","command":["mysql","-u","root","-pXQZ-JOINED-1",)"
             R"("sh -c 'curl -u kiv:XQZ-CURL-2 -x http://proxy.test https://me:XQZ-URL-3@lab.test/v1'",)"
             R"("--password=\"XQZ QUOTED-4\"","--config={'token': 'XQZ-PY-5', 'queue': 'a'}"],)"
             R"("settings":{"mirror":"kiv:XQZ-MIRROR-6@mirror.lab.test/v1","queue":"a"}})",
             R"({"name":"gate","kind":"sampler-v2","endpoint":"ftp://u:XQZ-REFUSED-7@gate.test/v1?key=XQZ-QKEY-8"})"});
  const std::string answer = providers_list();
  EXPECT_EQ(answer.find("XQZ"), std::string::npos) << answer;
  const Json listed = Json::parse(answer)["providers"];
  ASSERT_EQ(listed.size(), 2u) << answer;
  EXPECT_EQ(
      listed[0]["command"],
      Json::parse(R"(["mysql","-u","root","-p…","sh -c 'curl -u kiv:… -x http://proxy.test https://lab.test/v1'",)"
                  R"("--password=\"…\"","--config={'token': '…', 'queue': 'a'}"])"));
  EXPECT_EQ(listed[0]["settings"], Json::parse(R"({"mirror":"mirror.lab.test/v1","queue":"a"})"));
  EXPECT_NE(listed[1]["problem"].get<std::string>().find("ftp://gate.test/v1?key=…"), std::string::npos) << answer;
}

// A credential this computer holds is not shown where an entry writes it
// too, in its address's path or in a word of a command, as written or in
// another form; a segment of a path that reads as a token, and a token
// after doctl's -t, are masked whoever holds them.
TEST(ProvidersList, AHeldCredentialOrATokenInAnAddresssPathIsNotShown) {
  Desk desk;
  desk.list(
      {R"({"name":"fake","kind":"http","credential":"file","endpoint":"https://lab.test/v2/kiv-PROVSECRET-held-42/jobs"})",
       R"({"name":"cmd","kind":"process","command":["tool","--mirror","m.test:a2l2LVBST1ZTRUNSRVQtaGVsZC00Mg=="]})",
       R"({"name":"bot","kind":"http","endpoint":"https://api.lab.test/bot7712345678:AAFq9xT1vGWJxfSeo0K5PALDs/send"})",
       R"({"name":"do","kind":"process","command":["doctl","-t","DOTOKEN-9","compute"]})"});
  const FileCredentials credentials(desk, {"fake"}, "kiv-PROVSECRET-held-42");
  const std::string answer = providers_list();
  for (const std::string_view shown : {"PROVSECRET", "a2l2LVBST1ZT", "AAFq9xT1", "DOTOKEN"}) {
    EXPECT_EQ(answer.find(shown), std::string::npos) << shown << " in " << answer;
  }
  const Json listed = Json::parse(answer)["providers"];
  ASSERT_EQ(listed.size(), 4u) << answer;
  EXPECT_EQ(listed[0]["endpoint"], "https://lab.test/v2/…/jobs");
  EXPECT_EQ(listed[2]["endpoint"], "https://api.lab.test/…/send");
  EXPECT_EQ(listed[3]["command"], Json::parse(R"(["doctl","-t","…","compute"])"));
}

TEST(ProvidersList, OneEntryThatMayNotHaveItsCredentialSpoilsNothingElse) {
  Desk desk;
  desk.list({fake_entry(desk),
             R"({"name":"inline","kind":"http","endpoint":"http://user:PWSECRET@127.0.0.1:1/prov3","credential":"file"})",
             R"({"name":"remote","kind":"http","endpoint":"http://example.test/p","credential":"file"})",
             R"({"name":"userinfo","kind":"http","endpoint":"https://me:PWSECRET@example.test/p"})",
             R"({"name":"withurl","kind":"http","endpoint":"https://ok.test/","settings":{"url":"ftp://a:PWSECRET@x"}})",
             R"({"name":"tokened","kind":"http","endpoint":"http://127.0.0.1:18431/p?token=PWSECRET-abc123XYZ"})"});
  const FileCredentials credentials(desk, {"fake", "inline", "remote"});
  desk.fake.answers("status", {R"({"ok":true,"status":"done"})"});
  const auto key = testing::test_state().key;
  Pauses pauses;
  const std::string bell = request().dump();
  const std::string rule = ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";

  const Json listed = Json::parse(providers_list());
  std::vector<std::string> names, endpoints;
  for (const Json& entry : listed["providers"]) {
    names.push_back(entry["name"]);
    if (entry.contains("endpoint")) endpoints.push_back(entry["endpoint"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"fake", "inline", "remote", "userinfo", "withurl", "tokened"}));
  EXPECT_EQ(endpoints, (std::vector<std::string>{"http://127.0.0.1:1/prov3", "http://example.test/p",
                                                 "https://example.test/p", "https://ok.test/",
                                                 "http://127.0.0.1:18431/p?token=…"}));
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"inline",
       "inline: configuration: http://127.0.0.1:1/prov3: an http address holds no user part (user:password@, not "
       "shown); keep the credential in the keychain (--credential-stdin) or an environment variable "
       "(--credential-env)"},
      {"remote", "remote: configuration: http://example.test/p" + rule},
  };
  std::vector<std::string> answers = {listed.dump()};
  for (const auto& [name, message] : refused) {
    answers.push_back(provider_estimate(name, bell));
    answers.push_back(run_on_provider(name, bell, true, nullptr, key, pauses.pause()));
    EXPECT_EQ(Json::parse(answers[answers.size() - 2]), Json({{"error", message}})) << name;
    EXPECT_EQ(Json::parse(answers.back()), Json({{"error", message}})) << name;
  }
  // Nothing listens there: the failure names the address, not its token.
  answers.push_back(provider_estimate("tokened", bell));
  EXPECT_TRUE(Json::parse(answers.back()).contains("error")) << answers.back();
  answers.push_back(provider_estimate("fake", bell));
  answers.push_back(run_on_provider("fake", bell, true, nullptr, key, pauses.pause()));
  EXPECT_EQ(Json::parse(answers.back())["status"], "done") << answers.back();
  answers.push_back(provider_jobs());
  answers.push_back(provider_job(Json::parse(answers.back())["jobs"][0]["id"].get<std::string>(), false, key));
  EXPECT_EQ(desk.recorded(), 1u);

  // No answer of the provider commands holds an address's user part or a
  // credential read from a file.
  const std::regex userinfo(R"([a-zA-Z][a-zA-Z0-9+.-]*://[^/?#"\s]*@)");
  for (const std::string& answer : answers) {
    EXPECT_FALSE(std::regex_search(answer, userinfo)) << answer;
    EXPECT_EQ(answer.find("PWSECRET"), std::string::npos) << answer;
    EXPECT_EQ(answer.find(kCredentialHead), std::string::npos) << answer;
  }
}

// A submit answered with no id that can name the job may still have reached
// the provider, which may run and bill it: its fate is unknown.
TEST(ProviderRuns, ASubmitAnsweredWithoutAUsableJobIdIsRecordedAsMaybeSent) {
  const std::vector<std::string> answers = {
      R"({"ok":true,"job":""})", R"({"ok":true,"job":"   "})", R"({"ok":true,"job":"a\tb"})",
      R"({"ok":true})",          R"({"ok":true,"job":7})",      "not JSON",
  };
  for (const std::string& answer : answers) {
    Desk desk;
    desk.fake.answers("submit", {answer});
    Pauses pauses;
    const Json ran = Json::parse(run_on_provider("fake", request().dump(), false, nullptr, testing::test_state().key,
                                                 pauses.pause()));
    ASSERT_TRUE(ran.contains("error") && ran["error"].is_string()) << answer << " " << ran.dump();
    const std::string error = ran["error"];
    EXPECT_TRUE(error.starts_with("unexpected answer: ")) << answer << " " << error;
    const Json jobs = Json::parse(provider_jobs());
    ASSERT_EQ(jobs["jobs"].size(), 1u) << answer << " " << jobs.dump();
    EXPECT_EQ(jobs["jobs"][0]["status"], "failed") << answer;
    EXPECT_EQ(jobs["jobs"][0]["error"],
              error + ". It may have reached fake, and it was not sent again: look in the provider's own list")
        << answer;
    const auto ticket = kiv_zuverur_qpu::ledger::Ledger(desk.jobs()).get(jobs["jobs"][0]["id"].get<std::string>());
    ASSERT_TRUE(ticket.ok()) << answer;
    EXPECT_EQ(ticket->record["state"], "unknown") << answer;
    EXPECT_FALSE(ticket->record.contains("id")) << answer;
  }
}

TEST(ProviderJobs, APlantedHugeRecordIsRefusedByItsSizeAndTheOthersListed) {
  Desk desk;
  desk.fake.answers("status", {R"({"ok":true,"status":"done"})"});
  Pauses pauses;
  const Json ran = Json::parse(run_on_provider("fake", request().dump(), false, nullptr, testing::test_state().key,
                                               pauses.pause()));
  ASSERT_EQ(ran["status"], "done") << ran.dump();
  const std::filesystem::path planted = desk.jobs() / "pj-00000000000000ff.json";
  std::ofstream(planted).put('{');
  std::filesystem::resize_file(planted, 200'000'000);

  const Json jobs = Json::parse(provider_jobs());
  ASSERT_EQ(jobs["jobs"].size(), 1u) << jobs.dump();
  EXPECT_EQ(jobs["jobs"][0]["status"], "done");
  EXPECT_EQ(jobs["unread"], Json::array({planted.string() + ": larger than 67108864 bytes, the most a job's record "
                                                            "holds"}));
}

// A ledger whose listing reads more than the bound, or whose folder holds
// more entries than it, is listed as a blocking task, its answer the same;
// the measure opens no record. A record refused by its size is not read,
// so it weighs nothing.
TEST(ProviderJobs, ALedgerAboveTheBoundIsListedAsABlockingTask) {
  Desk desk;
  const auto handed_over = [] {
    bool handed = false;
    std::optional<std::string> answer;
    call_command(command_table(), testing::test_state(), "provider_jobs", "{}",
                 Reply{[&](std::string text) { answer = std::move(text); },
                       [&](std::string message) { ADD_FAILURE() << message; }},
                 [&](std::function<void()> task) {
                   handed = true;
                   task();
                 });
    EXPECT_EQ(answer, provider_jobs());
    return handed;
  };
  EXPECT_TRUE(std::holds_alternative<AtOnce>(provider_jobs_route()));
  EXPECT_FALSE(handed_over());

  std::filesystem::create_directories(desk.jobs());
  const auto sized = [&](const std::string& handle, std::uintmax_t bytes) {
    const std::filesystem::path file = desk.jobs() / (handle + ".json");
    std::ofstream(file).put('{');
    std::filesystem::resize_file(file, bytes);
  };
  sized("pj-00000000000000ff", 200'000'000);
  EXPECT_FALSE(handed_over());
  sized("pj-00000000000000fe", kProviderJobsAtOnce.bytes);
  EXPECT_FALSE(handed_over());
  sized("pj-00000000000000fd", 1);
  EXPECT_TRUE(handed_over());

  std::filesystem::remove_all(desk.jobs());
  std::filesystem::create_directories(desk.jobs());
  for (std::size_t i = 0; i <= kProviderJobsAtOnce.entries; ++i) {
    std::ofstream(desk.jobs() / ("note-" + std::to_string(i))).put('x');
  }
  EXPECT_TRUE(handed_over());
  std::filesystem::remove(desk.jobs() / "note-0");
  EXPECT_FALSE(handed_over());
}

TEST(ProviderJobs, NoLedgerYetListsNothing) {
  Desk desk;
  EXPECT_EQ(provider_jobs(),
            Json({{"ledger", desk.jobs().string()}, {"jobs", Json::array()}, {"unread", Json::array()}}).dump());
}

}  // namespace
}  // namespace kiv_zuverur_desktop
