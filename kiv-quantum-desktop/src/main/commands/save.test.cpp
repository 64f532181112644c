/*
 * Checks how a requested name and some bytes become a new file in the save folder, first through
 * leaf_of and save_as and then through the save commands. The fixture gives each test a temporary
 * root with the save folder inside it, so that anything written outside the folder can be seen.
 * The later tests find the folder from the environment instead, and those that use the process's
 * own variables point HOME at the root and restore it afterwards. Cases within a test often build
 * on each other, because a name saved once is taken for the next save.
 */
#include "main/commands/save.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {
namespace {

namespace fs = std::filesystem;

// Opened as binary so that line endings come back as they were written. A file that cannot be
// opened also reads as empty text, so an empty result does not show that the file exists.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sorted because a directory is listed in no fixed order.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the directory's real name over the six X characters, so the pattern has to be
    // a string that can be changed.
    std::string pattern = (fs::temp_directory_path() / "velmora-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "Velmora";
    fs::create_directory(folder_);
  }
  // Removing the tree deletes the links in it without following them.
  void TearDown() override { fs::remove_all(root_); }

  // For saves that should succeed. A failure is recorded with its message and gives an empty path,
  // so the caller's comparison fails too and no value is read from an error.
  fs::path saved(std::string_view name, std::string_view bytes) {
    auto path = save_as(folder_, name, bytes);
    EXPECT_TRUE(path.ok()) << (path.ok() ? "" : path.error().message);
    return path.ok() ? path.value() : fs::path();
  }

  fs::path root_;
  fs::path folder_;
};

TEST(LeafOf, KeepsOnlyTheLastComponent) {
  struct Case {
    std::string requested;
    std::string leaf;
  };
  // Empty and "." components are skipped, but ".." is kept as the last one: "a/./" gives "a",
  // while "a/../" ends on ".." and becomes "untitled" instead of going back to a folder. Only a
  // whole component counts, so "..x" is an ordinary name, and a backslash does not separate
  // folders.
  for (const Case& c : std::vector<Case>{
           {"bell.qasm", "bell.qasm"},
           {"../../elsewhere/x.txt", "x.txt"},
           {"/etc/passwd", "passwd"},
           {"drawings/", "drawings"},
           {"a/./", "a"},
           {"./b", "b"},
           {"..x", "..x"},
           {"a\\..\\b", "a\\..\\b"},
           {"", "untitled"},
           {"/", "untitled"},
           {"//", "untitled"},
           {".", "untitled"},
           {"..", "untitled"},
           {"a/..", "untitled"},
           {"a/../", "untitled"},
       }) {
    EXPECT_EQ(leaf_of(c.requested), c.leaf) << c.requested;
  }
}

TEST_F(SaveFolder, ATakenNameGetsTheNextNumberBeforeItsExtension) {
  const std::vector<std::string> texts{"first", "second", "third"};
  std::vector<std::string> written;
  for (const std::string& text : texts) written.push_back(saved("bell.qasm", text).filename().string());
  EXPECT_EQ(written, (std::vector<std::string>{"bell.qasm", "bell-2.qasm", "bell-3.qasm"}));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(contents(folder_ / written[i]), texts[i]);

  struct Case {
    std::string requested;
    std::string second;
  };
  // The number goes before the last dot. "archive.tar.gz" splits into "archive.tar" and ".gz",
  // "notes" has no extension, ".hidden" has an empty stem and so becomes "-2.hidden", and "end."
  // has the extension ".".
  for (const Case& c : std::vector<Case>{
           {"archive.tar.gz", "archive.tar-2.gz"},
           {"notes", "notes-2"},
           {".hidden", "-2.hidden"},
           {"end.", "end-2."},
       }) {
    EXPECT_EQ(saved(c.requested, "1").filename(), c.requested);
    EXPECT_EQ(saved(c.requested, "2"), folder_ / c.second) << c.requested;
  }
}

TEST_F(SaveFolder, FoldersInTheNameNeverLeaveTheFolder) {
  // With this folder in place "a/.." would be a valid path to the save folder itself, if it were
  // used as a path.
  fs::create_directories(folder_ / "a");
  EXPECT_EQ(saved("../../elsewhere/x.txt", "x"), folder_ / "x.txt");
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
  std::vector<std::string> untitled;
  // All three names come down to "untitled", so they compete for one name and are numbered in
  // turn.
  for (const char* name : {"", "/", "a/.."}) untitled.push_back(saved(name, name).filename().string());
  EXPECT_EQ(untitled, (std::vector<std::string>{"untitled", "untitled-2", "untitled-3"}));
  EXPECT_EQ(entries(root_), (std::vector<std::string>{"Velmora"}));
}

TEST_F(SaveFolder, NumbersAreTriedOnlyOnceThePlainNameIsTaken) {
  // Takes the second name in advance. The first save gets the plain name without looking at it;
  // the next finds tries 1 and 2 taken and writes number 3.
  std::ofstream(folder_ / "bell-2.qasm") << "kept";
  EXPECT_EQ(saved("bell.qasm", "new"), folder_ / "bell.qasm");
  EXPECT_EQ(saved("bell.qasm", "newer"), folder_ / "bell-3.qasm");
  EXPECT_EQ(contents(folder_ / "bell-2.qasm"), "kept");
}

TEST_F(SaveFolder, ALinkInTheFolderIsNeverFollowed) {
  // A link to nowhere and a link to a file outside: the first save would
  // create the one's target, the second overwrite the other's.
  const fs::path nowhere = root_ / "outside" / "created.qasm";
  fs::create_directories(root_ / "outside");
  fs::create_symlink(nowhere, folder_ / "bell.qasm");
  const fs::path victim = root_ / "outside" / "victim.txt";
  std::ofstream(victim) << "untouched";
  fs::create_symlink(victim, folder_ / "notes.txt");

  // Exclusive creation counts the link itself as the existing entry, wherever it points, so both
  // saves move on to number 2.
  EXPECT_EQ(saved("bell.qasm", "new"), folder_ / "bell-2.qasm");
  EXPECT_EQ(saved("notes.txt", "new"), folder_ / "notes-2.txt");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(contents(victim), "untouched");
  EXPECT_EQ(contents(folder_ / "bell-2.qasm"), "new");
}

TEST_F(SaveFolder, TheBytesAreKeptExactlyAndForTheOwnerAlone) {
  // The length is given because the text holds a NUL byte, where a plain C string would end. The
  // carriage return and line feed would show any conversion of line endings.
  const std::string bytes = std::string("{\"not\": json\r\n\0\xff", 15);
  const fs::path path = saved("job.json", bytes);
  EXPECT_EQ(contents(path), bytes);
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SaveFolder, FailuresNameTheirPath) {
  // The folder is opened before a file name is tried, so the message names the folder and not the
  // file.
  const auto missing = save_as(root_ / "missing", "bell.qasm", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, (root_ / "missing").string() + ": No such file or directory (os error 2)");
  // As a C string this name would end at the NUL and a file called "a" would be created, so it is
  // refused before anything is opened.
  const auto nul = save_as(folder_, std::string("a\0b", 3), "x");
  ASSERT_FALSE(nul.ok());
  EXPECT_TRUE(nul.error().message.ends_with(": file name contained an unexpected NUL byte")) << nul.error().message;
  EXPECT_TRUE(entries(folder_).empty());
}

TEST_F(SaveFolder, NamesThatShowAsNothingOrBreakALineAreRefusedWithTheRule) {
  const std::string blank = ": file name is only white space; a file name needs a visible character";
  const std::string broken = ": file name contained a line break; a file name stays on one line";
  struct Case {
    std::string requested;
    std::string ending;
  };
  // The leaf is what is judged, so "notes/ " is refused for its last component, a single space.
  // The line break is looked for before white space, which is why "\n" gets the line break message
  // although it is white space as well.
  for (const Case& c : std::vector<Case>{
           {" ", blank},
           {"   ", blank},
           {"\t", blank},
           {"notes/ ", blank},
           {"bell\n.qasm", broken},
           {"bell.qasm\n", broken},
           {"a\rb", broken},
           {"\n", broken},
       }) {
    const auto refused = save_as(folder_, c.requested, "x");
    ASSERT_FALSE(refused.ok()) << c.requested;
    EXPECT_TRUE(refused.error().message.ends_with(c.ending)) << refused.error().message;
  }
  EXPECT_TRUE(entries(folder_).empty());
  // Spaces inside or around a visible name are the person's own.
  EXPECT_EQ(saved(" my bell .qasm", "x"), folder_ / " my bell .qasm");
}

TEST_F(SaveFolder, TheFolderLiesInTheDocumentsFolderAndIsMadeWhenNeeded) {
  // Kept in named strings because the environment is given as plain pointers, which must stay
  // valid during the calls.
  const std::string home = (root_ / "home").string(), profile = (root_ / "profile").string();
  using Env = user_dirs::Environment;
  // The first pointer is the home folder and the second is used when that one is null or empty.
  // With neither there is nowhere to save.
  EXPECT_EQ(save_dir_under(Env{home.c_str(), profile.c_str()}).value(), root_ / "home" / "Documents" / "Velmora");
  EXPECT_TRUE(fs::is_directory(root_ / "home" / "Documents" / "Velmora"));
  EXPECT_EQ(save_dir_under(Env{nullptr, profile.c_str()}).value(), root_ / "profile" / "Documents" / "Velmora");
  EXPECT_EQ(save_dir_under(Env{"", profile.c_str()}).value(), root_ / "profile" / "Documents" / "Velmora");
  EXPECT_EQ(save_dir_under(Env{}).error().message, "no home folder to save in");

  // A desktop that names the documents folder otherwise is followed.
  fs::create_directories(root_ / "home" / ".config");
  std::ofstream(root_ / "home" / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(save_dir_under(Env{home.c_str()}).value(), root_ / "home" / "Dokumente" / "Velmora");
  EXPECT_TRUE(fs::is_directory(root_ / "home" / "Dokumente" / "Velmora"));

  // A regular file in the home folder's place makes creating the folders fail. The message names
  // the whole folder that was wanted, not the part that stood in the way.
  std::ofstream(root_ / "file") << "";
  const std::string file = (root_ / "file").string();
  EXPECT_EQ(save_dir_under(Env{file.c_str()}).error().message,
            file + "/Documents/Velmora: Not a directory (os error 20)");
}

// HOME for the life of one test, and no other variable that would place the
// documents folder elsewhere; each as it was afterwards.
class HomeFor {
 public:
  explicit HomeFor(const fs::path& home) {
    for (const char* name : kNames) {
      // The old value is copied into a string before the variable is removed, since the pointer
      // from getenv may not stay valid after that.
      if (const char* old = std::getenv(name)) old_.emplace_back(name, old);
      ::unsetenv(name);
    }
    ::setenv("HOME", home.c_str(), 1);
  }
  // Clears the names first and then sets back only those that had a value, so a variable that was
  // unset before the test ends up unset and not empty.
  ~HomeFor() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : old_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"};
  std::vector<std::pair<std::string, std::string>> old_;
};

TEST_F(SaveFolder, TheSaveCommandsAnswerThePathWritten) {
  const HomeFor home(root_);
  const Velmora state = Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{3}), 1);
  // Found through HOME, so this is not the fixture's folder_, which lies directly under the root.
  const fs::path folder = root_ / "Documents" / "Velmora";
  struct Case {
    std::string command;
    std::string arguments;
    fs::path written;
    std::string bytes;
  };
  // The order matters: the third case gets "bell-2.qasm" only because the second has already taken
  // "bell.qasm". The job text is written as it is, without being read as JSON.
  for (const Case& c : std::vector<Case>{
           {"save_job", R"({"name":"run.json","job":"not json at all"})", folder / "run.json", "not json at all"},
           {"save_program", R"({"name":"../bell.qasm","text":"OPENQASM 3.0;\n"})", folder / "bell.qasm",
            "OPENQASM 3.0;\n"},
           {"save_program", R"({"name":"bell.qasm","text":"h q;"})", folder / "bell-2.qasm", "h q;"},
       }) {
    std::optional<std::string> answer;
    // A task that is handed over runs at once on this thread, so the answer is there when the call
    // returns. A call that fails instead of answering fails the test.
    call_command(command_table(), state, c.command, c.arguments,
                 Reply{[&](std::string text) { answer = std::move(text); }, [](std::string) { FAIL(); }},
                 [](std::function<void()> task) { task(); });
    kiv_zuverur::json::Json expected = kiv_zuverur::json::Json::object();
    expected["path"] = c.written.string();
    // If no answer came, the empty optional compares unequal and the test fails without reading a
    // missing value.
    EXPECT_EQ(answer, kiv_zuverur::json::dump(expected)) << c.arguments;
    EXPECT_EQ(contents(c.written), c.bytes);
  }
}

// A right-to-left override in a save name would show "rtl…gnp.exe" as
// "rtl…exe.png": the file keeps the name asked for, and every text that shows
// it writes the override as its escape.
TEST_F(SaveFolder, ANameThatWouldReorderItsTextIsShownEscaped) {
  const HomeFor home(root_);
  const fs::path folder = root_ / "Documents" / "Velmora";
  // The three bytes E2 80 AE are the UTF-8 form of U+202E, the right-to-left override.
  const std::string name = "rtl\xE2\x80\xAEgnp.exe";
  const std::string answer = save_command(name, "x");
  EXPECT_EQ(answer, kiv_zuverur::json::dump(kiv_zuverur::json::Json{{"path", (folder / "rtl\\u{202e}gnp.exe").string()}}));
  // The file is found under the raw name, so the escape is used in the answer alone and not on
  // disk.
  EXPECT_EQ(contents(folder / name), "x");
  // The added line break gets the name refused, which shows the escaping in an error message too;
  // the break itself appears there as a backslash and an n.
  const auto refused = save_as(folder, name + "\n", "x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, (folder / "rtl\\u{202e}gnp.exe\\n").string() +
                                         ": file name contained a line break; a file name stays on one line");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
