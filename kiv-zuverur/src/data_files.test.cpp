/*
 * Checks the embedded data files against the source folder on disk, which KIV_ZUVERUR_DATA_FOLDER
 * names at build time. The first test compares names, then bytes; the second compares the binary
 * searches of find and under with near-miss names and a plain scan over all().
 */
#include "data_files.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::data_files {
namespace {

// The files of the data folder on disk that the build carries: all but
// READMEs and hidden files, by their paths below the folder.
std::vector<std::string> names_on_disk(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    // The second test catches dot names deeper down, so course/.cache/x is left out along with
    // .cache/x.
    const bool hidden = name.starts_with(".") || name.find("/.") != std::string::npos;
    if (entry.is_regular_file() && !hidden && entry.path().filename() != "README.md") names.push_back(name);
  }
  // Directory iteration has no fixed order; sorting gives the byte order all() promises, which the
  // list comparison relies on.
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_whole(const std::filesystem::path& path) {
  // Binary mode prevents newline translation, which would break the byte comparison on some
  // platforms.
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(DataFiles, CarriesEveryFileOfTheFolderByteForByte) {
  const std::filesystem::path folder = KIV_ZUVERUR_DATA_FOLDER;
  std::vector<std::string> carried;
  for (const File& file : all()) carried.emplace_back(file.name);
  ASSERT_EQ(carried, names_on_disk(folder));
  for (const File& file : all()) {
    EXPECT_EQ(file.bytes, read_whole(folder / file.name)) << file.name;
    // Compares addresses: find must return the element of the carried array itself, not an equal
    // copy.
    EXPECT_EQ(find(file.name), &file) << file.name;
    if (file.name.ends_with(".json")) {
      EXPECT_TRUE(json::read(file.bytes).ok()) << file.name;
    }
  }
}

TEST(DataFiles, FindsWholeNamesOnlyAndListsAFoldersFilesAtAnyDepth) {
  for (std::string_view name : {"", "course", "course/", "course/course.jso", "course/course.json/", "zzz"}) {
    EXPECT_EQ(find(name), nullptr) << name;
  }
  // Names such as cours and course/lessons/bel stop short of a slash, so they must not match
  // course/ or course/lessons/bell/.
  for (std::string_view folder : {"course", "course/lessons", "course/lessons/bell", "course/lessons/bel", "cours",
                                  "landscape", "targets", "", "course/course.json"}) {
    std::vector<std::string_view> expected;
    for (const File& file : all()) {
      if (file.name.starts_with(std::string(folder) + "/")) expected.push_back(file.name);
    }
    std::vector<std::string_view> listed;
    for (const File& file : under(folder)) listed.push_back(file.name);
    EXPECT_EQ(listed, expected) << folder;
  }
  // A fixed count keeps the loop above from passing on empty lists alone.
  EXPECT_EQ(under("course/lessons/bell").size(), 3u);
}

}  // namespace
}  // namespace kiv_zuverur::data_files
