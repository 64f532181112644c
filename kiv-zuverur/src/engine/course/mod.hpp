// The built-in course: its documents as the executable carries them, loaded
// and checked once per process into one read-only `Course`, its outline in a
// locale, the normalisation of locales and the course's interface strings.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::course {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kEnglish = "en";
inline constexpr std::string_view kChinese = "zh-CN";

// One lesson's texts as carried: its id, its exercise document (JSON) and its
// Markdown text in each locale.
struct Row {
  std::string_view id;
  std::string_view exercise;
  std::string_view text_en;
  std::string_view text_zh_cn;
};

// Every text of a course as carried, the lessons in course order.
struct Embedded {
  std::string_view course;
  std::span<const Row> rows;
  std::string_view strings_en;
  std::string_view strings_zh_cn;
};

struct Lesson {
  Json exercise;
  std::string_view id;  // borrowed from the carried texts, as are the two below
  std::string_view text_en;
  std::string_view text_zh_cn;
  std::size_t unit = 0;  // 0-based index of the unit that lists it
};

struct Course {
  std::vector<Lesson> lessons;  // in course order
  std::array<Json, 2> strings;  // the interface strings, en then zh-CN
  Json document;                // the course document, kept whole
};

// Reads and checks a course's texts; the message of the first fault met.
Result<Course> load_from(const Embedded& texts);

// `load_from` of the texts this executable carries.
Result<Course> load();

// The built-in course, loaded by the first caller on any thread; every
// caller, then and later, gets the same course or the same message.
Result<std::shared_ptr<const Course>> loaded();

// A lesson's place in a loaded course: the course shared with every caller
// and the lesson's index in it (its number is index + 1).
struct Position {
  std::shared_ptr<const Course> course;
  std::size_t index = 0;

  const Lesson& lesson() const { return course->lessons[index]; }
};

// The lesson of the built-in course whose id is exactly `id`; the load's
// message when the course did not load.
Result<Position> find(std::string_view id);

// The same in a given course.
Result<Position> find_in(std::shared_ptr<const Course> course, std::string_view id);

// Checks that `value` (null when absent) holds a non-blank text for each of
// the two locales and nothing else, each message starting with `label`.
Status localized(const Json* value, std::string_view label);

// "zh-CN" for the names of Simplified Chinese ("zh", "zh_CN.UTF-8",
// "zh-Hans", ...), "en" for anything else.
std::string_view locale(std::string_view requested);

using Pairs = std::span<const std::pair<std::string_view, std::string_view>>;

// The built-in course's interface string `key` in `locale` (the Chinese table
// only for exactly "zh-CN"), falling back to English and then to the key
// itself, with each pair's "{name}" placeholders filled in order.
std::string say(std::string_view locale, std::string_view key, Pairs pairs = {});
std::string say(std::string_view locale, std::string_view key,
                std::initializer_list<std::pair<std::string_view, std::string_view>> pairs);

// The same lookup in the strings of `course`.
std::string say_in(const Course& course, std::string_view locale, std::string_view key, Pairs pairs = {});

// The outline "kiv.zuverur.course/1" of the built-in course in the locale
// `requested` normalises to; the load's message when it did not load.
Result<Json> course(std::string_view requested);

// The outline of a loaded course.
Json outline_of(const Course& course, std::string_view requested);

}  // namespace kiv_zuverur::engine::course
