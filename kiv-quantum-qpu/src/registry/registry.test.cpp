#include "registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/fake_program.test.hpp"

namespace kiv_zuverur_qpu::registry {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// The list {"version": 1, "providers": [entries...]} in a file; the answer
// of reading it.
kiv_zuverur::Result<Registry> load_list(const TempFolder& folder, const std::string& text) {
  folder.write("providers.json", text);
  return Registry::load(folder / "providers.json");
}

std::string list_of(const std::string& entries) { return R"({"version": 1, "providers": [)" + entries + "]}"; }

TEST(Registry, AListThatDoesNotReadAsAWholeIsRefusedNamingItsPath) {
  TempFolder folder;
  const std::string list = (folder / "providers.json").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"version": 2, "providers": []})", "a providers list of version 1"},
      {R"({"version": 1.0, "providers": []})", "a providers list of version 1"},
      {R"({"providers": []})", "a providers list of version 1"},
      {R"([1])", "a providers list of version 1"},
      {"{", "not JSON: "},
  };
  for (const auto& [text, message] : cases) {
    auto registry = load_list(folder, text);
    ASSERT_FALSE(registry.ok()) << text;
    const std::string expected = list + ": " + message;
    EXPECT_EQ(registry.error().message.substr(0, expected.size()), expected) << text;
    if (message != "not JSON: ") {
      EXPECT_EQ(registry.error().message, expected);
    }
  }
}

// Each bad entry stands beside a good one: the good one is read, the bad
// one is kept aside, named, with what is wrong with it.
TEST(Registry, EachBadEntryIsSetAsideNamedAndSpoilsNoOther) {
  TempFolder folder;
  const std::string kinds = "sampler-v2, prx-circuits, native-turns, cloud-tasks, http, process";
  const std::string long_name(64, 'a');
  const std::string huge_name(2000000, 'a');
  const std::string good = R"({"name": "good", "kind": "process", "command": ["/opt/good"]})";
  struct Case {
    std::string entry;
    std::string name;  // as listed
    std::string problem;
  };
  const std::vector<Case> cases = {
      {R"({"kind": "http"})", "", R"(entry 1 has no name: each entry is an object with a text "name")"},
      {R"("lab")", "", R"(entry 1 has no name: each entry is an object with a text "name")"},
      {R"({"name": "a"})", "a", "a: its kind is one of " + kinds},
      {R"({"name": "a", "kind": 3})", "a", "a: its kind is one of " + kinds},
      {R"({"name": "a", "kind": "http", "credential": "vault"})", "a",
       R"(a: its credential is null, "keychain", "file" or {"env": NAME})"},
      {R"({"name": ")" + long_name + R"(", "kind": "process", "command": ["p"]})", long_name,
       "\"" + long_name + "\": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit"},
      // A name is shown cut, and a character that would reorder or hide the
      // text around it by its escape.
      {R"({"name": ")" + huge_name + R"(", "kind": "process", "command": ["p"]})", huge_name,
       "\"" + std::string(80, 'a') + "\xE2\x80\xA6 (2000000 characters)\": a provider's name is 1 to 63 of a-z, 0-9, "
       "'.', '_' and '-', starting with a letter or digit"},
      {R"({"name": "rtl\u202egnp.exe", "kind": "process", "command": ["p"]})", "rtl\xE2\x80\xAEgnp.exe",
       "\"rtl\\u{202e}gnp.exe\": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or "
       "digit"},
      {R"({"name": "rtl\u202egnp", "kind": "http", "credential": "vault"})", "rtl\xE2\x80\xAEgnp",
       R"(rtl\u{202e}gnp: its credential is null, "keychain", "file" or {"env": NAME})"},
      {R"({"name": "Lab", "kind": "process", "command": ["p"]})", "Lab",
       "\"Lab\": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit"},
      {R"({"name": "-lab", "kind": "process", "command": ["p"]})", "-lab",
       "\"-lab\": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit"},
      {R"({"name": "a", "kind": "cloud-tasks", "endpoint": "https://x"})", "a",
       "a: cloud-tasks takes no --endpoint: it reaches the service's own hosts for the region and the bucket"},
      {R"({"name": "a", "kind": "cloud-tasks", "settings": {"region": 1}})", "a", "a: the setting region is a name"},
      {R"({"name": "a", "kind": "cloud-tasks", "settings": {"region": "US"}})", "a",
       "a: the setting region: \"US\" is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens"},
      {R"({"name": "a", "kind": "cloud-tasks", "settings": {"region": "us-east-1", "bucket": "a..b"}})", "a",
       "a: the setting bucket: \"a..b\" is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and "
       "hyphens, starting and ending with a letter or a digit, with no two dots together, and not an address"},
      {R"({"name": "a", "kind": "process", "command": []})", "a",
       "a: a process provider has a command: the program and its arguments"},
      {R"({"name": "a", "kind": "process", "command": [""]})", "a",
       "a: a process provider has a command: the program and its arguments"},
      {R"({"name": "a", "kind": "http"})", "a", "a: an http provider has an --endpoint"},
      {R"({"name": "a", "kind": "sampler-v2", "endpoint": "ftp://x"})", "a",
       "a: ftp://x: an endpoint starts with https:// or http://"},
      {R"({"name": "a", "kind": "sampler-v2", "endpoint": "HTTPS://x"})", "a",
       "a: HTTPS://x: an endpoint starts with https:// or http://"},
      {R"({"name": "a", "kind": "http", "endpoint": "HTTP://127.0.0.1:9/p?token=TOKSECRET"})", "a",
       "a: HTTP://127.0.0.1:9/p?token=…: an endpoint starts with https:// or http://"},
      {R"({"name": "a", "kind": "http", "endpoint": "ftp://me:PWSECRET@example.test/p"})", "a",
       "a: ftp://example.test/p: an endpoint starts with https:// or http://"},
      {R"({"name": "a", "kind": "sampler-v2", "settings": {"apiKey": "x"}})", "a",
       "a: setting \"apiKey\" looks like a credential; a credential goes in the keychain (--credential-stdin) or an "
       "environment variable (--credential-env), never in the list"},
      {R"({"name": "a", "kind": "http", "endpoint": "https://x", "settings": {"AUTH_HEADER": "x"}})", "a",
       "a: setting \"AUTH_HEADER\" looks like a credential; a credential goes in the keychain (--credential-stdin) or "
       "an environment variable (--credential-env), never in the list"},
      {R"({"name": "a", "kind": "sampler-v2", "settings": {"region": "x", "pass_token": "y"}})", "a",
       "a: setting \"pass_token\" looks like a credential; a credential goes in the keychain (--credential-stdin) or "
       "an environment variable (--credential-env), never in the list"},
      {R"({"name": "a", "kind": "sampler-v2", "settings": {"region": "x"}})", "a",
       "a: sampler-v2 takes the settings crn, backend, iam, not \"region\""},
  };
  for (const Case& c : cases) {
    auto registry = load_list(folder, list_of(c.entry + ", " + good));
    ASSERT_TRUE(registry.ok()) << c.entry << ": " << registry.error().message;
    ASSERT_EQ(registry->entries.size(), 1u) << c.entry;
    EXPECT_EQ(registry->entries[0].name, "good");
    ASSERT_EQ(registry->unusable.size(), 1u) << c.entry;
    const Unusable& bad = registry->unusable[0];
    EXPECT_EQ(bad.name, c.name) << c.entry;
    EXPECT_EQ(bad.problem, c.problem) << c.entry;
    EXPECT_EQ(bad.usable_before, 0u) << c.entry;
    EXPECT_EQ(registry->refusal(bad), (folder / "providers.json").string() + ": " + c.problem);
    EXPECT_EQ(registry->unusable_named(c.name), c.name.empty() ? nullptr : &bad) << c.entry;
  }
}

TEST(Registry, ANameListedTwiceOpensNeitherEntryAndCountsUnknownKinds) {
  TempFolder folder;
  auto registry = load_list(folder, list_of(R"(
    {"name": "dup", "kind": "quantum-annealer"},
    {"name": "lab", "kind": "process", "command": ["/opt/lab"]},
    {"name": "twice", "kind": "process", "command": ["/opt/a"]},
    {"name": "dup", "kind": "http", "endpoint": "https://x"},
    {"name": "twice", "kind": "http", "endpoint": "https://y"}
  )"));
  ASSERT_TRUE(registry.ok()) << registry.error().message;
  ASSERT_EQ(registry->entries.size(), 1u);
  EXPECT_EQ(registry->entries[0].name, "lab");
  ASSERT_EQ(registry->unusable.size(), 3u);
  const std::vector<std::pair<std::string, std::size_t>> expected = {{"twice", 1}, {"dup", 1}, {"twice", 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(registry->unusable[i].name, expected[i].first);
    EXPECT_EQ(registry->unusable[i].problem, expected[i].first + " is listed twice");
    EXPECT_EQ(registry->unusable[i].usable_before, expected[i].second);
  }
  EXPECT_EQ(registry->unknown.size(), 1u);
}

TEST(Registry, ReadsEntriesAndKeepsUnknownKindsAside) {
  TempFolder folder;
  auto registry = load_list(folder, list_of(R"(
    {"name": "lab", "kind": "process", "command": ["/opt/lab", 3, "--fast"], "credential": {"env": "LAB_KEY", "x": 1},
     "settings": {"mode": "b", "depth": 2}, "other": true},
    {"name": "annealer", "kind": "quantum-annealer", "credential": "file"},
    {"name": "cloud.1", "kind": "cloud-tasks", "credential": "keychain",
     "settings": {"region": "us-east-1", "bucket": "results", "basis": "prxcz"}},
    {"name": "local", "kind": "http", "endpoint": "http://127.0.0.1:9/p", "credential": "file"},
    {"name": "ibm", "kind": "sampler-v2", "endpoint": 7}
  )"));
  ASSERT_TRUE(registry.ok()) << registry.error().message;
  const Registry& r = registry.value();
  ASSERT_EQ(r.entries.size(), 4u);
  EXPECT_EQ(r.entries[0].name, "lab");
  EXPECT_EQ(r.entries[0].kind, Kind{Kind::Value::Process});
  EXPECT_EQ(r.entries[0].command, (std::vector<std::string>{"/opt/lab", "--fast"}));
  EXPECT_EQ(r.entries[0].credential, Credential{Credential::Env{"LAB_KEY"}});
  EXPECT_EQ(r.entries[0].settings.dump(), R"({"mode":"b","depth":2})");
  EXPECT_EQ(r.entries[1].credential, Credential{Credential::Keychain{}});
  EXPECT_EQ(r.entries[2].endpoint, "http://127.0.0.1:9/p");
  EXPECT_EQ(r.entries[3].endpoint, std::nullopt);
  EXPECT_EQ(r.entries[3].credential, Credential{Credential::None{}});
  ASSERT_EQ(r.unknown.size(), 1u);
  EXPECT_EQ(r.unknown[0]["name"], "annealer");
  EXPECT_EQ(r.problems, std::vector<std::string>{"annealer: its kind \"quantum-annealer\" is not one this build "
                                                 "knows; it is left as it is, and not used here"});
}

// An entry of a kind this build does not know keeps its place among the
// others and says why it is not used; every variable any entry names as its
// credential is known, so that no provider program is given another's.
TEST(Registry, UnknownKindsKeepTheirPlaceAndEveryCredentialVariableIsKnown) {
  TempFolder folder;
  auto registry = load_list(folder, list_of(R"(
    {"name": "a", "kind": "process", "command": ["/opt/a"], "credential": {"env": "A_TOKEN"}},
    {"name": "annealer", "kind": "quantum-annealer", "credential": {"env": "ANNEAL_KEY"}},
    {"name": "Bad", "kind": "process", "command": ["/opt/b"], "credential": {"env": "BAD_KEY"}},
    {"name": "later\u202e", "kind": "quantum-\u2066x"},
    {"name": "b", "kind": "http", "endpoint": "https://b.test", "credential": {"env": "A_TOKEN"}}
  )"));
  ASSERT_TRUE(registry.ok()) << registry.error().message;
  const Registry& r = registry.value();
  const std::string path = (folder / "providers.json").string();
  ASSERT_EQ(r.entries.size(), 2u);
  ASSERT_EQ(r.unusable.size(), 1u);
  EXPECT_EQ(r.unusable[0].usable_before, 1u);
  ASSERT_EQ(r.unknown_places.size(), 2u);
  EXPECT_EQ(r.unknown_places[0].usable_before, 1u);
  EXPECT_EQ(r.unknown_places[0].unusable_before, 0u);
  EXPECT_EQ(r.unknown_places[1].usable_before, 1u);
  EXPECT_EQ(r.unknown_places[1].unusable_before, 1u);
  EXPECT_EQ(r.problems[1], "later\\u{202e}: its kind \"quantum-\\u{2066}x\" is not one this build knows; it is left as "
                           "it is, and not used here");
  EXPECT_EQ(r.credential_variables, (std::vector<std::string>{"A_TOKEN", "ANNEAL_KEY", "BAD_KEY"}));
  EXPECT_EQ(r.refusal_named("annealer"), path + ": annealer: its kind \"quantum-annealer\" is not one this build "
                                                "knows; it is left as it is, and not used here");
  EXPECT_EQ(r.refusal_named("Bad"), path + ": " + r.unusable[0].problem);
  EXPECT_EQ(r.refusal_named("a"), std::nullopt);
  EXPECT_EQ(r.refusal_named("none"), std::nullopt);
}

TEST(Registry, AnEntryWhoseCredentialMayNotGoToItsEndpointLoadsWithTheOthers) {
  // Where a credential may be sent is checked when the entry is opened, and
  // only that entry is then refused.
  TempFolder folder;
  auto registry = load_list(folder, list_of(R"(
    {"name": "remote", "kind": "http", "endpoint": "http://example.test/p", "credential": "keychain"},
    {"name": "inline", "kind": "http", "endpoint": "http://user:PWSECRET@127.0.0.1:1/prov3", "credential": "file"},
    {"name": "lab", "kind": "process", "command": ["/opt/lab"]}
  )"));
  ASSERT_TRUE(registry.ok()) << registry.error().message;
  ASSERT_EQ(registry->entries.size(), 3u);
  EXPECT_EQ(registry->entries[0].name, "remote");
  EXPECT_EQ(registry->entries[2].name, "lab");
}

TEST(Credential, Describe) {
  EXPECT_EQ(Credential{Credential::None{}}.describe(), "none");
  EXPECT_EQ(Credential{Credential::Keychain{}}.describe(), "keychain");
  EXPECT_EQ(Credential{Credential::File{}}.describe(), "file (readable by you only; there is no keychain here)");
  EXPECT_EQ(Credential{Credential::Env{"LAB_KEY"}}.describe(), "environment ($LAB_KEY)");
}

TEST(Kind, ParseExactWords) {
  for (const std::string_view word : kKindWords) EXPECT_EQ(Kind::parse(word)->word(), word);
  EXPECT_EQ(Kind::parse("HTTP"), std::nullopt);
  EXPECT_EQ(Kind::parse(" http"), std::nullopt);
}

TEST(Registry, WhereTheListIs) {
  TempFolder folder;
  const std::string home = folder.path().string();
  {
    const ScopedEnv list("KIV_ZUVERUR_PROVIDERS", "");
    const ScopedEnv xdg("XDG_CONFIG_HOME", "");
    const ScopedEnv h("HOME", home.c_str());
    auto registry = Registry::load_default();
    ASSERT_TRUE(registry.ok()) << registry.error().message;
    EXPECT_EQ(registry.value().path, folder / ".config" / "kiv" / "zuverur-providers.json");
    EXPECT_TRUE(registry.value().entries.empty());
    EXPECT_EQ(config_dir(), folder / ".config");
  }
  {
    const ScopedEnv list("KIV_ZUVERUR_PROVIDERS", (folder / "mine.json").c_str());
    folder.write("mine.json", list_of(R"({"name": "p", "kind": "process", "command": ["p"]})"));
    auto registry = Registry::load_default();
    ASSERT_TRUE(registry.ok()) << registry.error().message;
    EXPECT_EQ(registry.value().entries.size(), 1u);
  }
  {
    const ScopedEnv list("KIV_ZUVERUR_PROVIDERS", nullptr);
    const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv h("HOME", nullptr);
    const ScopedEnv appdata("APPDATA", nullptr);
    EXPECT_EQ(Registry::load_default().error().message,
              "no configuration directory: set XDG_CONFIG_HOME or HOME, or KIV_ZUVERUR_PROVIDERS to the list's path");
    const ScopedEnv app("APPDATA", "");
    EXPECT_EQ(config_dir(), std::filesystem::path(""));
  }
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WritePrivate, MakesOwnerOnlyFoldersAndFilesAndNoTemporaryStays) {
  TempFolder folder;
  const std::filesystem::path path = folder / "a" / "b" / "record.json";
  ASSERT_TRUE(write_private(path, "first").ok());
  ASSERT_TRUE(write_private(path, "second").ok());
  EXPECT_EQ(folder.read("a/b/record.json"), "second");
  EXPECT_EQ(mode_of(folder / "a"), 0700u);
  EXPECT_EQ(mode_of(folder / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(path), 0600u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "a" / "b")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"record.json"});
}

TEST(WritePrivate, TwoWritersOfOneFileLeaveOneWholeVersion) {
  TempFolder folder;
  const std::filesystem::path path = folder / "record.json";
  const std::string a(5000, 'a');
  const std::string b(7000, 'b');
  std::atomic<bool> failed{false};
  const auto writer = [&](const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      if (!write_private(path, text).ok()) failed = true;
    }
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string text = folder.read("record.json");
    if (!text.empty()) seen.insert(text);
  }
  first.join();
  second.join();
  EXPECT_FALSE(failed);
  for (const std::string& text : seen) EXPECT_TRUE(text == a || text == b) << text.size();
  const std::string last = folder.read("record.json");
  EXPECT_TRUE(last == a || last == b);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::registry
