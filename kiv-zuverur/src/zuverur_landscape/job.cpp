/*
 * Turns the optional settings of a landscape request into checked values, and serves the example
 * programs held in the carried data files. Each reader treats an absent member like a null one and
 * falls back to a default; otherwise it returns the value or an `Error` whose message names the
 * rule that was broken. The examples are read once, on the first call of `examples()`, and
 * `examples_list()` then takes each title, about and expect line out of the program text with
 * `note()`.
 */
#include "zuverur_landscape/job.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "data_files.hpp"
#include "json.hpp"
#include "result.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

namespace {

constexpr std::uint64_t kDefaultSeed = 1;
// The largest 64-bit value, 18446744073709551615, has 20 digits. Some 20-digit numbers are still
// too large, so this limit does not replace the overflow check in `seed_of`.
constexpr std::size_t kMostSeedDigits = 20;
constexpr std::uint32_t kDefaultSeeds = 20;
constexpr std::uint64_t kMostSeeds = 100000;
constexpr std::size_t kMostTemperatures = 64;

// A number, or a decimal in a string; nothing for anything else.
std::optional<double> temperature_value(const nlohmann::ordered_json& value) {
  // Whole numbers pass here too and become doubles. A JSON `true` is not a number, so it falls
  // through to nothing.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return program::decimal(value.get_ref<const std::string&>());
  return std::nullopt;
}

// The examples are carried as the files "landscape/{name}.ruxml", listed in
// the job's order by "landscape/examples.json".
constexpr std::string_view kExampleFolder = "landscape";
constexpr std::string_view kExampleOrder = "landscape/examples.json";
constexpr std::string_view kProgramExtension = ".ruxml";

// The JSON name belongs to the list parsed in `built_examples` and is destroyed when that returns,
// so an `Example` must not keep a view of it.
Example carried_example(const nlohmann::ordered_json& name) {
  if (!name.is_string()) internal_fault("the landscape examples are listed by name");
  // For the name "talks" the path is "landscape/talks.ruxml"; the view taken below skips 10
  // characters and keeps 5.
  const std::string path =
      std::string(kExampleFolder) + "/" + name.get_ref<const std::string&>() + std::string(kProgramExtension);
  const data_files::File* file = data_files::find(path);
  // `file` is dereferenced next, so the code relies on this call not returning.
  if (!file) internal_fault("every landscape example listed is carried");
  // The name is kept as a view of the carried file's name, which lives as
  // long as the program does.
  const std::string_view carried_name =
      file->name.substr(kExampleFolder.size() + 1, name.get_ref<const std::string&>().size());
  return Example{carried_name, std::string(file->bytes)};
}

std::vector<Example> built_examples() {
  const data_files::File* order = data_files::find(kExampleOrder);
  if (!order) internal_fault("the landscape examples' order is carried");
  // With exceptions turned off, malformed text gives a discarded value, which is not an array, so
  // the one check below covers both bad JSON and the wrong kind of JSON.
  const auto names = nlohmann::ordered_json::parse(order->bytes, nullptr, false);
  if (!names.is_array()) internal_fault("the landscape examples' order is a JSON list");
  std::vector<Example> examples;
  for (const auto& name : names) examples.push_back(carried_example(name));
  return examples;
}

}  // namespace

namespace {

// A JSON whole number 0 or above, read from text (unsigned) or built in
// code (signed), so that -0 and a request made in code read as given.
std::optional<std::uint64_t> whole_at_least_zero(const nlohmann::ordered_json& value) {
  // The unsigned case must come first: `is_number_integer` is true for unsigned values as well,
  // and one above the signed 64-bit maximum would turn negative when read as signed. A float such
  // as 5.0 matches neither case.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

Result<std::uint64_t> seed_of(const nlohmann::ordered_json& request) {
  const auto& seed = json::member_or_null(request, kSeedMember);
  if (seed.is_null()) return kDefaultSeed;
  if (const auto whole = whole_at_least_zero(seed)) return *whole;
  if (seed.is_string()) {
    const auto& digits = seed.get_ref<const std::string&>();
    std::uint64_t value = 0;
    // `from_chars` alone would read "12x" as 12 and stop without an error, so every character is
    // checked first. The length counts leading zeros: 1 written with 21 digits is refused.
    const bool only_digits = !digits.empty() && digits.size() <= kMostSeedDigits &&
                             std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (only_digits) {
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // 18446744073709551616 passes the digit check but is out of range here, and so falls through
      // to the error below.
      if (error == std::errc{}) return value;
    }
  }
  return Error{"A seed must be a whole number, 0 or above, of at most 20 digits."};
}

Result<std::optional<double>> temperature_of(const nlohmann::ordered_json& request) {
  const auto& temperature = json::member_or_null(request, kTemperatureMember);
  // An empty optional inside a successful result keeps "not given" apart from both a given 0 and
  // an error.
  if (temperature.is_null()) return std::optional<double>{};
  if (const auto value = temperature_value(temperature)) return std::optional<double>{*value};
  return Error{"A temperature is a number, or a decimal like \"0.5\" in a string."};
}

Result<std::uint32_t> seeds_of(const nlohmann::ordered_json& request) {
  const auto& seeds = json::member_or_null(request, kSeedsMember);
  if (seeds.is_null()) return kDefaultSeeds;
  const auto whole = whole_at_least_zero(seeds);
  if (!whole) return Error{"The number of seeds must be a whole number."};
  const std::uint64_t count = *whole;
  // The range is checked on the 64-bit count, before the cast: 4294967297 narrowed first would
  // become 1 and pass.
  if (count == 0 || count > kMostSeeds) {
    return Error{"The number of seeds must be between 1 and " + price::group(kMostSeeds) + "."};
  }
  return static_cast<std::uint32_t>(count);
}

Result<std::vector<double>> temperatures_of(const nlohmann::ordered_json& request, const program::Program& program) {
  const auto& given = json::member_or_null(request, kTemperaturesMember);
  if (given.is_null()) {
    std::vector<double> ladder = {0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    const double usual = run::default_temperature(program.landscape);
    const double busiest = static_cast<double>(program.landscape.coupling_scale());
    for (const double extra : {usual, busiest}) {
      // The search also sees an extra added on the previous pass, so two equal extras go in once.
      // Equality is exact: values that differ only by rounding both stay.
      if (std::find(ladder.begin(), ladder.end(), extra) == ladder.end()) ladder.push_back(extra);
    }
    std::sort(ladder.begin(), ladder.end());
    return ladder;
  }
  const Error not_a_list{"`temperatures` is a list of numbers."};
  if (!given.is_array()) return not_a_list;
  std::vector<double> out;
  // The whole list is read before its length is judged, so a list that is both too long and holds
  // a bad entry gets the `not_a_list` message. Order and duplicates are kept.
  for (const auto& value : given) {
    const auto temperature = temperature_value(value);
    if (!temperature) return not_a_list;
    out.push_back(*temperature);
  }
  if (out.empty() || out.size() > kMostTemperatures) {
    return Error{"A sweep takes between 1 and " + std::to_string(kMostTemperatures) + " temperatures."};
  }
  return out;
}

std::span<const Example> examples() {
  // Initialised once, even if several threads call at the same time, and never changed afterwards,
  // so the returned span stays valid.
  static const std::vector<Example> kExamples = built_examples();
  return kExamples;
}

std::optional<std::string> note(std::string_view text, std::string_view key) {
  const std::string start = "#! " + std::string(key) + " ";
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // On a last line without a line feed, `find` gives `npos`, the largest value, and `min` cuts
    // it to the text's end. `pos` then becomes one past the size and ends the loop.
    const auto feed = std::min(text.find('\n', pos), text.size());
    const std::string_view line = text.substr(pos, feed - pos);
    if (line.starts_with(start)) {
      std::string_view rest = line.substr(start.size());
      const auto first = rest.find_first_not_of(" \t\r\n\f\v");
      // A matching line with only white space after the key gives an empty string, not nothing,
      // and later lines are not tried.
      if (first == std::string_view::npos) return std::string();
      // For " Two rooms " the first kept index is 1 and the last is 9, so 9 characters remain. The
      // second search cannot fail, because the first one found a character.
      rest = rest.substr(first, rest.find_last_not_of(" \t\r\n\f\v") - first + 1);
      return std::string(rest);
    }
    pos = feed + 1;
  }
  return std::nullopt;
}

nlohmann::ordered_json examples_list() {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // A missing note becomes null, while an empty one stays an empty string.
  const auto or_null = [](std::optional<std::string> text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  for (const auto& example : examples()) {
    out.push_back({{"name", example.name},
                   {"title", or_null(note(example.text, "title"))},
                   {"about", or_null(note(example.text, "about"))},
                   {"expect", or_null(note(example.text, "expect"))},
                   {"program", example.text}});
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_landscape::job
