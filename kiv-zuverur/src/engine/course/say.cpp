#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {

namespace {

// Every "{name}" in `text` replaced by `value`, left to right, the inserted
// value never scanned again.
std::string filled(const std::string& text, std::string_view name, std::string_view value) {
  const std::string placeholder = "{" + std::string(name) + "}";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
    out.append(text, from, at - from);
    out.append(value);
    from = at + placeholder.size();
  }
  out.append(text, from);
  return out;
}

}  // namespace

std::string say_in(const Course& course, std::string_view locale, std::string_view key, Pairs pairs) {
  const Json& english = course.strings[0];
  const Json* found = locale == kChinese ? json::member(course.strings[1], key) : nullptr;
  if (!found) found = json::member(english, key);
  std::string text = found && found->is_string() ? found->get<std::string>() : std::string(key);
  for (const auto& [name, value] : pairs) text = filled(text, name, value);
  return text;
}

std::string say(std::string_view locale, std::string_view key, Pairs pairs) {
  auto course = loaded();
  if (!course.ok()) return std::string(key);
  return say_in(*course.value(), locale, key, pairs);
}

std::string say(std::string_view locale, std::string_view key,
                std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  return say(locale, key, Pairs(pairs.begin(), pairs.size()));
}

}  // namespace kiv_zuverur::engine::course
