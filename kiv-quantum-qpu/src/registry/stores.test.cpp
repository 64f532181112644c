/*
 * Tests both stores against real temporary folders, with a shell script playing the secret
 * service's program. The script and the tests talk through files in one folder: answer() sets what
 * the next run returns, and args and stdin show what that run received. Error messages are mostly
 * compared in full, so rewording one in the stores means changing it here too.
 */
#include "stores.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/fake_program.test.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::registry {
namespace {

using testing::TempFolder;

const std::string kNameRule = ": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit";

// A stand-in for secret-tool that keeps its arguments (one a line) and its
// standard input, then writes `err` and `out` and exits with `code`.
class FakeSecretTool {
 public:
  // The default answer is a silent success. The script reads these files at run time, so answer()
  // can change the outcome without writing the script again.
  FakeSecretTool() {
    folder.write("out", "");
    folder.write("err", "");
    folder.write("code", "0");
    const std::string dir = folder.path().string();
    program = folder.script("secret-tool", "dir='" + dir + R"('
printf '%s\n' "$@" > "$dir/args"
cat > "$dir/stdin"
cat "$dir/err" >&2
cat "$dir/out"
exit $(cat "$dir/code")
)");
  }
  SecretService store() const { return SecretService(program); }
  void answer(std::string out, std::string err, int code) {
    folder.write("out", out);
    folder.write("err", err);
    folder.write("code", std::to_string(code));
  }

  TempFolder folder;
  std::filesystem::path program;
};

TEST(Stores, RefuseBadNamesBeforeTouchingAnything) {
  TempFolder folder;
  FakeSecretTool tool;
  const FileStore files(folder / "credentials");
  const SecretService keychain = tool.store();
  const std::vector<const Store*> stores = {&files, &keychain};
  // Each name breaks the rule in its own way: a slash, a leading dot, an upper-case letter, no
  // characters, a leading dash, and 64 characters where 63 is the limit.
  for (const std::string& name : std::vector<std::string>{"a/b", "..", "../x", "Lab", "", "-x", std::string(64, 'a')}) {
    for (const Store* store : stores) {
      const std::string expected = kiv_zuverur::text::quoted(name) + kNameRule;
      EXPECT_EQ(store->get(name).error().message, expected);
      EXPECT_EQ(store->set(name, "secret").error().message, expected);
      EXPECT_EQ(store->remove(name).error().message, expected);
    }
  }
  // Neither the folder that set would create nor the script's args file exists, so the refusals
  // came before any work.
  EXPECT_FALSE(std::filesystem::exists(folder / "credentials"));
  EXPECT_FALSE(std::filesystem::exists(tool.folder / "args"));
}

TEST(FileStore, KeepsTheCredentialByteForByteInAnOwnerOnlyFile) {
  TempFolder folder;
  const FileStore store(folder / "kiv" / "credentials");
  // The folder does not exist yet either; ENOENT covers both cases, for get and for remove.
  EXPECT_EQ(store.get("lab").value(), std::nullopt);
  EXPECT_TRUE(store.remove("lab").ok());
  // The trailing newline must survive here, whereas SecretService::get would strip it.
  ASSERT_TRUE(store.set("lab", "tok-1\n").ok());
  EXPECT_EQ(store.get("lab").value(), "tok-1\n");
  struct stat info {};
  ::stat((folder / "kiv" / "credentials").c_str(), &info);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ::stat((folder / "kiv" / "credentials" / "lab").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_TRUE(store.remove("lab").ok());
  EXPECT_EQ(store.get("lab").value(), std::nullopt);
}

TEST(FileStore, RefusesFilesOthersCanReadAndLinks) {
  TempFolder folder;
  const FileStore store(folder.path());
  const std::string path = (folder / "lab").string();
  folder.write("lab", "tok");
  // Group read, other read, and group read with write: one stray bit is enough for refusal.
  for (const mode_t mode : {0640, 0604, 0660}) {
    ::chmod(path.c_str(), mode);
    EXPECT_EQ(store.get("lab").error().message, path + ": others can read it; `chmod 600` it, or add the provider again");
  }
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(store.get("lab").value(), "tok");

  // The target was just read successfully, so the refusal can only come from the link.
  std::filesystem::create_symlink(folder / "lab", folder / "linked");
  auto linked = store.get("linked");
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().message.substr(0, (folder / "linked").string().size() + 2), (folder / "linked").string() + ": ");
}

TEST(SecretService, LooksUpWithItsExactArguments) {
  FakeSecretTool tool;
  struct Case {
    std::string out, err;
    int code;
    std::optional<std::string> credential;  // when the lookup succeeds
    std::string error;
  };
  // An empty answer with exit code 0 is an empty credential, while the same silence with code 1 is
  // no credential. The byte 0xFF never occurs in valid UTF-8.
  const std::vector<Case> cases = {
      {"abc\r\n", "", 0, "abc", ""},
      {"abc\n\n", "", 0, "abc\n", ""},
      {"", "", 0, "", ""},
      {"", "", 1, std::nullopt, ""},
      {"", "x \n", 1, std::nullopt, "the secret service did not answer: x"},
      {"\xFF", "", 0, std::nullopt, "the secret service gave a credential that is not text"},
  };
  for (const Case& c : cases) {
    tool.answer(c.out, c.err, c.code);
    auto got = tool.store().get("lab");
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().message;
      EXPECT_EQ(got.value(), c.credential) << c.out;
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().message, c.error);
    }
  }
  // Each run overwrites args and stdin, so these show the last lookup only.
  EXPECT_EQ(tool.folder.read("args"), "lookup\nservice\nkiv-quantum-provider\naccount\nlab\n");
  EXPECT_EQ(tool.folder.read("stdin"), "");
}

TEST(SecretService, StoresTheCredentialOnStandardInputAndClears) {
  FakeSecretTool tool;
  ASSERT_TRUE(tool.store().set("lab", "tok 1").ok());
  // The label contains spaces yet fills one line, which shows it was passed as a single argument.
  EXPECT_EQ(tool.folder.read("args"), "store\n--label\nkiv-quantum provider lab\nservice\nkiv-quantum-provider\naccount\nlab\n");
  EXPECT_EQ(tool.folder.read("stdin"), "tok 1");
  tool.answer("", " locked\n", 1);
  EXPECT_EQ(tool.store().set("lab", "t").error().message, "the secret service did not keep the credential: locked");
  EXPECT_EQ(tool.store().remove("lab").error().message, "the secret service did not remove the credential: locked");
  EXPECT_EQ(tool.folder.read("args"), "clear\nservice\nkiv-quantum-provider\naccount\nlab\n");
  // The same exit code as before, now without text, turns the removal into a success.
  tool.answer("", "", 1);
  EXPECT_TRUE(tool.store().remove("lab").ok());

  const SecretService missing(tool.folder / "no-such-tool");
  // Only the 20-character prefix from service_error is compared, as the rest is the system's own
  // wording.
  EXPECT_EQ(missing.get("lab").error().message.substr(0, 20), "the secret service: ");
}

}  // namespace
}  // namespace kiv_zuverur_qpu::registry
