#include "target_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "target_store.test.hpp"

namespace kiv_zuverur_cli::target_store {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kNoMissing =
    "no target \"missing\": not one you keep, not a built-in (synthetic-line-5, synthetic-ring-8, "
    "synthetic-heavy-hex-27, synthetic-all-5), and not a file";

class TargetStore : public TargetFolderTest {};

std::string message_of(const kiv_zuverur::Result<Target>& result) {
  return result.ok() ? "(target " + result->name + ")" : result.error().message;
}

TEST_F(TargetStore, FolderFollowsTheVariablesInOrder) {
  struct Case {
    std::optional<const char*> targets, xdg, home, appdata;
    std::optional<const char*> folder;
  };
  const Case cases[] = {
      {"rel/t", "/cfg", "/home/p", "/ad", "rel/t"},
      {"", "/cfg", "/home/p", "/ad", "/cfg/kiv/quantum-targets"},
      {std::nullopt, "", "/home/p", "/ad", "/home/p/.config/kiv/quantum-targets"},
      {std::nullopt, std::nullopt, "", "/ad", "/ad/kiv/quantum-targets"},
      {std::nullopt, std::nullopt, std::nullopt, "", "kiv/quantum-targets"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<const char*> values[] = {c.targets, c.xdg, c.home, c.appdata};
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (values[i]) {
        ::setenv(kVariables[i], *values[i], 1);
      } else {
        ::unsetenv(kVariables[i]);
      }
    }
    const auto folder = store_dir();
    EXPECT_EQ(folder.has_value(), c.folder.has_value());
    if (folder && c.folder) {
      EXPECT_EQ(folder->string(), *c.folder);
    }
  }
}

TEST_F(TargetStore, ListsJsonNamesSortedByBytes) {
  for (const char* file : {"b.json", "a.json", "A.json", "notes.txt", "x.JSON"}) write_file(store_ / file, document("t"));
  EXPECT_EQ(all_kept(), (std::vector<std::string>{"A", "a", "b"}));

  fs::create_directory(store_ / "old.json");
  write_file(store_ / ".json", document("nameless"));
  write_file(store_ / "broken.json", "{");
  ASSERT_EQ(::mkfifo((store_ / "pipe.json").c_str(), 0600), 0);
  const std::vector<Entry> entries = listing();
  std::vector<std::string> shown;
  for (const Entry& e : entries) shown.push_back(e.name + " " + message_of(e.target));
  const std::string broken = (store_ / "broken.json").string();
  EXPECT_EQ(shown, (std::vector<std::string>{
                       " (target nameless)", "A (target t)", "a (target t)", "b (target t)",
                       "broken " + broken + ": not JSON: parse error at line 1, column 2: syntax error while parsing "
                                            "object key - unexpected end of input; expected string literal",
                       "old gone", "pipe gone"}));
  EXPECT_EQ(message_of(target("")), "(target nameless)");
}

TEST_F(TargetStore, AMissingFolderOrNoneKeepsNothing) {
  ::setenv("KIV_ZUVERUR_TARGETS", (root_ / "absent").c_str(), 1);
  EXPECT_TRUE(all_kept().empty());
  EXPECT_TRUE(std::holds_alternative<NotKept>(kept("mine")));

  ::unsetenv("KIV_ZUVERUR_TARGETS");
  EXPECT_FALSE(store_dir());
  EXPECT_TRUE(listing().empty());
  // Without a folder a name still resolves as a path.
  write_file(root_ / "t.json", document("by-path"));
  EXPECT_EQ(message_of(target((root_ / "t.json").string())), "(target by-path)");
  EXPECT_EQ(message_of(target("missing")), kNoMissing);
}

TEST_F(TargetStore, AKeptFileHidesTheBuiltInEvenWhenItDoesNotRead) {
  write_file(store_ / "synthetic-line-5.json", "\"secret words, not JSON");
  const std::string path = (store_ / "synthetic-line-5.json").string();
  Json request = {{"qasm", "OPENQASM 3.0;"}, {"target", "synthetic-line-5"}};
  const Json before = request;
  const auto status = resolve_in(request);
  ASSERT_FALSE(status.ok());
  const std::string& message = status.error().message;
  EXPECT_EQ(message.rfind(path + ": not JSON: ", 0), 0u) << message;
  // What the file holds is never shown.
  EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  EXPECT_EQ(request, before);
  EXPECT_EQ(message_of(target("synthetic-line-5")), message);
}

TEST_F(TargetStore, ResolveInReplacesKeptNamesInPlaceAndLeavesTheRest) {
  write_file(store_ / "mine.json", document("my-device"));
  Json request = {{"qasm", "x"}, {"target", "mine"}, {"shots", 10}};
  ASSERT_TRUE(resolve_in(request).ok());
  EXPECT_EQ(request["target"], Target::from_json(Json::parse(document("my-device")))->to_json());
  std::vector<std::string> keys;
  for (const auto& [key, value] : request.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"qasm", "target", "shots"}));

  const Json unchanged[] = {
      {{"qasm", "x"}, {"target", "synthetic-ring-8"}},
      {{"qasm", "x"}, {"target", {{"format", "anything"}}}},
      {{"qasm", "x"}, {"target", 5}},
      {{"qasm", "x"}},
      Json::array({"mine"}),
  };
  for (Json value : unchanged) {
    const Json before = value;
    EXPECT_TRUE(resolve_in(value).ok()) << kiv_zuverur::json::dump(before);
    EXPECT_EQ(value, before);
  }
}

TEST_F(TargetStore, NamesNeverLeaveTheFolder) {
  fs::create_directory(store_ / "a");
  write_file(store_ / "a" / "b.json", document("inside-a-folder"));
  write_file(root_ / "x.json", document("outside"));
  for (const char* name : {"../x", "a/b", "a\\b", ".", ".."}) {
    EXPECT_FALSE(safe_name(name)) << name;
    EXPECT_TRUE(std::holds_alternative<NotKept>(kept(name))) << name;
    Json request = {{"target", name}};
    const auto status = resolve_in(request);
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_EQ(status.error().message.rfind("no target ", 0), 0u) << status.error().message;
    EXPECT_EQ(request["target"], name);
  }
  EXPECT_FALSE(safe_name(std::string_view("a\0b", 3)));
  EXPECT_TRUE(safe_name(""));
  EXPECT_TRUE(safe_name("..."));
}

TEST_F(TargetStore, NothingAnswersGivesTheNoTargetMessage) {
  EXPECT_EQ(message_of(target("missing")), kNoMissing);
  EXPECT_EQ(message_of(target("a\n\"b")).substr(0, 20), "no target \"a\\n\\\"b\": ");
  // A relative path is not read as a file, even where one is.
  write_file(store_ / "rel.json", document("rel"));
  const fs::path was = fs::current_path();
  fs::current_path(store_);
  const std::string relative = message_of(target("rel.json"));
  fs::current_path(was);
  EXPECT_EQ(relative.rfind("no target \"rel.json\"", 0), 0u) << relative;
  EXPECT_EQ(message_of(target(root_.string())).rfind("no target ", 0), 0u);
}

TEST_F(TargetStore, AFileNamedByPathIsImportedAndBoundInSize) {
  const fs::path good = root_ / "device.json";
  write_file(good, document("from-file"));
  Json request = {{"target", good.string()}};
  ASSERT_TRUE(resolve_in(request).ok());
  EXPECT_EQ(request["target"]["name"], "from-file");

  const fs::path text = root_ / "notes";
  write_file(text, "\"password=hunter2\n");
  const std::string refused = message_of(target(text.string()));
  EXPECT_EQ(refused.rfind(text.string() + ": not JSON: ", 0), 0u) << refused;
  EXPECT_EQ(refused.find("hunter2"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("password"), std::string::npos) << refused;

  const fs::path huge = root_ / "huge.json";
  write_file(huge, "");
  fs::resize_file(huge, kMostFileBytes + 1);
  EXPECT_EQ(message_of(target(huge.string())), huge.string() + ": a target file holds at most 16777216 bytes (16 MiB)");
  fs::copy_file(huge, store_ / "huge.json");
  EXPECT_EQ(message_of(target("huge")),
            (store_ / "huge.json").string() + ": a target file holds at most 16777216 bytes (16 MiB)");

  // A description nested past the importer's depth is refused before it is read.
  const fs::path deep = root_ / "deep.json";
  write_file(deep, std::string(65, '[') + std::string(65, ']'));
  EXPECT_EQ(message_of(target(deep.string())),
            deep.string() + ": a device description is nested more than 64 levels deep; at most 64 are read");

  write_file(root_ / "latin1.json", "\"caf\xe9\"");
  EXPECT_EQ(message_of(target((root_ / "latin1.json").string())),
            (root_ / "latin1.json").string() + ": stream did not contain valid UTF-8");
}

TEST_F(TargetStore, AMemberGivenTwiceIsRefusedByName) {
  // The general reader would take the last value and read a target named
  // "second" from either file.
  std::string twice = document("first");
  twice.insert(twice.find("\"source\""), R"("name": "second", )");
  write_file(store_ / "twice.json", twice);
  write_file(root_ / "twice.json", twice);
  const std::string said = ": the member \"name\" is given twice in one object";
  EXPECT_EQ(message_of(target("twice")), (store_ / "twice.json").string() + said);
  EXPECT_EQ(message_of(target((root_ / "twice.json").string())), (root_ / "twice.json").string() + said);
  // Nested objects are held to it too; one name in two objects is fine.
  std::string nested = document("nested");
  nested.replace(nested.find(R"({"format": "hand"})"), 18, R"({"format": "hand", "format": "other"})");
  write_file(store_ / "nested.json", nested);
  EXPECT_EQ(message_of(target("nested")),
            (store_ / "nested.json").string() + ": the member \"format\" is given twice in one object");
  write_file(store_ / "once.json", document("once"));
  EXPECT_EQ(message_of(target("once")), "(target once)");
}

TEST_F(TargetStore, KeptFilesAreTargetDocumentsOnlyWhileAPathIsImported) {
  const std::string description = R"({"backend_name": "b", "configuration": {}})";
  write_file(store_ / "published.json", description);
  write_file(root_ / "published.json", description);
  const std::string kept_message = message_of(target("published"));
  EXPECT_EQ(kept_message, (store_ / "published.json").string() +
                              ": a target document says \"format\": \"kiv.zuverur.target/1\" (the `target` "
                              "command reads the formats devices publish)");
  const std::string path = (root_ / "published.json").string();
  const std::string path_message = message_of(target(path));
  EXPECT_EQ(path_message.rfind(path + ": ", 0), 0u);
  EXPECT_NE(path_message, kept_message);

  // A kept symbolic link is read through.
  fs::create_symlink(root_ / "linked-doc", store_ / "linked.json");
  write_file(root_ / "linked-doc", document("linked"));
  EXPECT_EQ(message_of(target("linked")), "(target linked)");
}

}  // namespace
}  // namespace kiv_zuverur_cli::target_store
