#include "main/commands/user_dirs.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop::user_dirs {
namespace {

namespace fs = std::filesystem;

TEST(UserDirs, TheDocumentsLineOfTheFile) {
  const fs::path home = "/home/ada";
  struct Case {
    std::string text;
    std::optional<fs::path> named;
  };
  for (const Case& c : std::vector<Case>{
           {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", home / "Documents"},
           // As a desktop in another language writes it, beside the other folders.
           {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
            home / "Dokumente"},
           {"XDG_DOCUMENTS_DIR=\"/data/papers\"", fs::path("/data/papers")},
           {"  XDG_DOCUMENTS_DIR = \"$HOME/My Files\"  # moved\n", home / "My Files"},
           {"XDG_DOCUMENTS_DIR=\"$HOME/a \\\"b\\\" \\$c\"\n", home / "a \"b\" $c"},
           // The home folder itself: a desktop with no documents folder of its own.
           {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
           {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
           // The last line counts, as when the file is read by a shell.
           {"XDG_DOCUMENTS_DIR=\"$HOME/one\"\nXDG_DOCUMENTS_DIR=\"$HOME/two\"\n", home / "two"},
           {"XDG_DOCUMENTS_DIR=\"$HOME/one\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", home / "one"},
           // Lines of no form the file takes name nothing.
           {"", std::nullopt},
           {"# XDG_DOCUMENTS_DIR=\"$HOME/commented\"\n", std::nullopt},
           {"XDG_DOCUMENTS_DIR=\"Documents\"\n", std::nullopt},
           {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", std::nullopt},
           {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", std::nullopt},
           {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", std::nullopt},
           {"XDG_DOCUMENTS_DIRS=\"$HOME/x\"\n", std::nullopt},
           {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", std::nullopt},
       }) {
    EXPECT_EQ(documents_named_in(c.text, home), c.named) << c.text;
  }
}

class DocumentsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmora-user-dirs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    home_ = (root_ / "home").string();
    config_ = (root_ / "config").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& folder, const std::string& text) {
    fs::create_directories(folder);
    std::ofstream(folder / "user-dirs.dirs") << text;
  }

  fs::path root_;
  std::string home_, config_;
};

TEST_F(DocumentsFolder, TheFileThenTheEnvironmentThenDocuments) {
  EXPECT_EQ(documents_folder({home_.c_str()}).value(), root_ / "home" / "Documents");
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, nullptr, "/elsewhere"}).value(), fs::path("/elsewhere"));
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, nullptr, "relative"}).value(), root_ / "home" / "Documents");

  write(root_ / "home" / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, nullptr, "/elsewhere"}).value(), root_ / "home" / "Dokumente");
  // XDG_CONFIG_HOME names where the file lies; an empty one counts as unset.
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, config_.c_str()}).value(), root_ / "home" / "Documents");
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, ""}).value(), root_ / "home" / "Dokumente");
  write(root_ / "config", "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, config_.c_str()}).value(), root_ / "home" / "Documentos");

  // A file without the documents line leaves the choice to what follows.
  write(root_ / "config", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(documents_folder({home_.c_str(), nullptr, config_.c_str()}).value(), root_ / "home" / "Documents");
  EXPECT_EQ(documents_folder({nullptr, nullptr, config_.c_str()}).error().message, "no home folder to save in");
}

}  // namespace
}  // namespace kiv_zuverur_desktop::user_dirs
