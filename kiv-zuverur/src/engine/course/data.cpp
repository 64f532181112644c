#include "engine/course/data.hpp"

#include <string>
#include <vector>

#include "data_files.hpp"

namespace kiv_zuverur::engine::course::data {

namespace {

// The course's files in the data folder: the course document, the interface
// strings of each locale, and one folder per lesson holding its exercise
// document and its lesson text in each locale.
constexpr std::string_view kCourse = "course/course.json";
constexpr std::string_view kStringsEn = "course/locales/en.json";
constexpr std::string_view kStringsZhCn = "course/locales/zh-CN.json";
constexpr std::string_view kLessons = "course/lessons";
constexpr std::string_view kExercise = "exercise.json";
constexpr std::string_view kTextEn = "en.md";
constexpr std::string_view kTextZhCn = "zh-CN.md";

// A file that is not carried reads as empty: the load then refuses the
// document it should have held, and the texts are checked by the tests.
std::string_view carried(std::string_view name) {
  const data_files::File* file = data_files::find(name);
  return file ? file->bytes : std::string_view();
}

// One row per lesson folder that holds an exercise, in the order of the
// folders' names; the course document gives the lessons their order.
std::vector<Row> lesson_rows() {
  std::vector<Row> rows;
  for (const data_files::File& file : data_files::under(kLessons)) {
    const std::string_view below = file.name.substr(kLessons.size() + 1);
    const std::size_t slash = below.find('/');
    if (slash == std::string_view::npos || below.substr(slash + 1) != kExercise) continue;
    const std::string folder(file.name.substr(0, file.name.size() - kExercise.size()));
    rows.push_back(Row{below.substr(0, slash), file.bytes, carried(folder + std::string(kTextEn)),
                       carried(folder + std::string(kTextZhCn))});
  }
  return rows;
}

}  // namespace

const Embedded& builtin() {
  static const std::vector<Row> rows = lesson_rows();
  static const Embedded texts{carried(kCourse), rows, carried(kStringsEn), carried(kStringsZhCn)};
  return texts;
}

}  // namespace kiv_zuverur::engine::course::data
