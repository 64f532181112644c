#include "keys.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kiv_zuverur_cli::keys {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
// The public key RFC 8032 gives for that secret key (test 1).
constexpr const char* kPublicHex = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

std::string hex_of(const kiv_zuverur::sig::PublicKey& key) {
  static constexpr char d[] = "0123456789abcdef";
  std::string out;
  for (auto b : key) {
    out.push_back(d[b >> 4]);
    out.push_back(d[b & 0xF]);
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class KeyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmora-keys-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> entries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST(KeyFrom, ReadsTheDigitsWhateverTheCaseAndSpaceAround) {
  const std::string upper = [] {
    std::string s = kHex;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  for (const std::string& text : {std::string(kHex), std::string(kHex) + "\n", "  \n\t" + std::string(kHex) + " \r\n",
                                  upper + "\n", "\xE3\x80\x80" + std::string(kHex) + "\xC2\xA0"}) {
    auto key = key_from("k", text);
    ASSERT_TRUE(key.ok()) << text;
    EXPECT_EQ(hex_of(key->public_key()), kPublicHex) << text;
  }
}

TEST(KeyFrom, RefusesAnythingButSixtyFourDigits) {
  const std::string hex = kHex;
  for (const std::string& text : {hex.substr(0, 63), hex + "0", hex.substr(0, 63) + "g", "+" + hex.substr(1),
                                  std::string(), hex.substr(0, 32) + " " + hex.substr(32)}) {
    auto key = key_from("/some/where/zuverur-key", text);
    ASSERT_FALSE(key.ok()) << text;
    EXPECT_EQ(key.error().message, "/some/where/zuverur-key: a key file holds 64 hex digits");
  }
}

TEST(Fresh, EachKeyIsNewAndSigns) {
  const auto a = fresh();
  const auto b = fresh();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->public_key(), b->public_key());
  const std::array<std::uint8_t, 3> message = {1, 2, 3};
  EXPECT_EQ(kiv_zuverur::sig::verify_strict(a->public_key(), message, a->sign(message)), kiv_zuverur::sig::kValid);
}

TEST_F(KeyFile, FirstStartMakesTheFoldersAndAnOwnerOnlyFile) {
  const fs::path path = dir_ / "config" / "kiv" / "zuverur-key";
  auto key = open_at({path, false});
  ASSERT_TRUE(key.ok()) << key.error().message;

  const std::string text = read_file(path);
  ASSERT_EQ(text.size(), 65u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 64u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // No temporary sibling is left beside it.
  EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"zuverur-key"});

  // The key held is the key written, and a second start reads the same one.
  auto again = open_at({path, false});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(hex_of(again->public_key()), hex_of(key->public_key()));
  EXPECT_EQ(hex_of(key_from(path, text)->public_key()), hex_of(key->public_key()));
}

TEST_F(KeyFile, AnExplicitPathIsNeverCreated) {
  const fs::path path = dir_ / "missing-key";
  auto key = open_at({path, true});
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().message, path.string() + ": No such file or directory (os error 2)");
  EXPECT_TRUE(entries(dir_).empty());
}

TEST_F(KeyFile, AKeyFileThatDoesNotDecodeIsLeftUntouched) {
  const fs::path path = dir_ / "zuverur-key";
  write_file(path, "not a key\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  auto key = open_at({path, false});
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().message, path.string() + ": a key file holds 64 hex digits");
  EXPECT_EQ(read_file(path), "not a key\n");
  EXPECT_EQ(entries(dir_).size(), 1u);
}

TEST_F(KeyFile, AFileOfAnotherKindIsAnErrorNotANewKey) {
  // A folder where the key file should be: reading fails for a reason other
  // than a missing file, so nothing is created.
  const fs::path path = dir_ / "zuverur-key";
  fs::create_directory(path);
  auto key = open_at({path, false});
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().message, path.string() + ": Is a directory (os error 21)");
}

TEST_F(KeyFile, OnlyAnOwnerOnlyRegularFileOfItsOwnIsRead) {
  // Each of these is answered at once with a message naming the path: none
  // is waited on, read without end, or used as a key.
  const fs::path owned = dir_ / "owned-key";
  write_file(owned, std::string(kHex) + "\n");
  fs::permissions(owned, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path link = dir_ / "link";
  fs::create_symlink(owned, link);
  const fs::path padded = dir_ / "padded";
  write_file(padded, std::string(kHex) + std::string(4096, ' '));
  fs::permissions(padded, fs::perms::owner_read | fs::perms::owner_write);

  const std::string mend = ": others can read or write it; `chmod 600` it";
  struct Case {
    fs::path path;
    unsigned mode;  // 0 leaves the file's mode alone
    std::string message;
  };
  const std::vector<Case> cases = {
      {pipe, 0, pipe.string() + ": not a regular file"},
      {"/dev/zero", 0, "/dev/zero: not a regular file"},
      {link, 0,
       link.string() + ": a symbolic link; a private key is read only from a file of its own: put the key file itself "
                       "at this path"},
      {padded, 0, padded.string() + ": more than 4096 bytes; a key file holds 64 hex digits"},
      {owned, 0644, owned.string() + mend},
      {owned, 0666, owned.string() + mend},
      {owned, 0640, owned.string() + mend},
      {owned, 0602, owned.string() + mend},
  };
  for (const Case& c : cases) {
    if (c.mode != 0) {
      ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
    }
    for (const bool explicit_path : {true, false}) {
      auto key = open_at({c.path, explicit_path});
      ASSERT_FALSE(key.ok()) << c.path;
      EXPECT_EQ(key.error().message, c.message);
    }
  }
  // Once mended as the message says, the same file is the key.
  ASSERT_EQ(::chmod(owned.c_str(), 0600), 0);
  auto key = open_at({owned, true});
  ASSERT_TRUE(key.ok()) << key.error().message;
  EXPECT_EQ(hex_of(key->public_key()), kPublicHex);
  EXPECT_EQ(read_file(owned), std::string(kHex) + "\n");
}

TEST_F(KeyFile, ProcessesCreatingAtOnceEndWithOneKey) {
  const fs::path path = dir_ / "kiv" / "zuverur-key";
  constexpr int kProcesses = 8;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < kProcesses; ++i) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      // Every process starts creating when the gate closes.
      (void)::read(gate[0], &c, 1);
      auto key = open_at({path, false});
      const std::string answer = key.ok() ? hex_of(key->public_key()) : "error: " + key.error().message;
      (void)::write(out[1], answer.data(), answer.size());
      ::_exit(0);
    }
    ::close(out[1]);
    children.emplace_back(pid, out[0]);
  }
  ::close(gate[0]);
  ::close(gate[1]);

  std::set<std::string> keys;
  for (auto [pid, fd] : children) {
    std::string answer;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    keys.insert(answer);
  }
  ASSERT_EQ(keys.size(), 1u) << *keys.begin();
  const std::string text = read_file(path);
  auto kept = key_from(path, text);
  ASSERT_TRUE(kept.ok());
  // The key every process holds is the one in the file: no loser kept its own.
  EXPECT_EQ(*keys.begin(), hex_of(kept->public_key()));
  EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"zuverur-key"});
}

TEST_F(KeyFile, WritePrivateNeverReplacesAFile) {
  const fs::path path = dir_ / "secret";
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
  ASSERT_TRUE(write_private(path, bytes).ok());
  auto again = write_private(path, std::vector<std::uint8_t>{'x'});
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().already_exists());
  EXPECT_EQ(read_file(path), "abc");
}

// The key location, read from the environment.
class KeyLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"KIV_ZUVERUR_KEY", "XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(KeyLocation, FirstRuleThatAppliesWins) {
  ::setenv("HOME", "/home/p", 1);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  auto where = locate();
  ASSERT_TRUE(where.ok());
  EXPECT_EQ(where->path, "/home/p/.config/kiv/zuverur-key");
  EXPECT_FALSE(where->explicit_path);

  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(locate()->path, "/cfg/kiv/zuverur-key");

  ::setenv("KIV_ZUVERUR_KEY", "", 1);
  EXPECT_EQ(locate()->path, "");
  EXPECT_TRUE(locate()->explicit_path);
}

TEST_F(KeyLocation, NoHomeNoKey) {
  ::setenv("XDG_CONFIG_HOME", "", 1);
  auto where = locate();
  ASSERT_FALSE(where.ok());
  EXPECT_EQ(where.error().message, "no HOME to keep a key in: pass --key FILE");
  EXPECT_FALSE(open_or_create().ok());
}

}  // namespace
}  // namespace kiv_zuverur_cli::keys
