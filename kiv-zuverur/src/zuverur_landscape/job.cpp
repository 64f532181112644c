#include "zuverur_landscape/job.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "json.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

namespace {

constexpr std::uint64_t kDefaultSeed = 1;
constexpr std::size_t kMostSeedDigits = 20;
constexpr std::uint32_t kDefaultSeeds = 20;
constexpr std::uint64_t kMostSeeds = 100000;
constexpr std::size_t kMostTemperatures = 64;

// A number, or a decimal in a string; nothing for anything else.
std::optional<double> temperature_value(const nlohmann::ordered_json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return program::decimal(value.get_ref<const std::string&>());
  return std::nullopt;
}

constexpr std::string_view kTalkLinks = R"ruxml(# Talks in a series follow each other, so they share a room.
agree 0 1
agree 1 2
agree 3 4
agree 4 5
agree 6 7
agree 7 8
agree 9 10
agree 10 11
# Talks with a shared audience must not clash, so they take different rooms.
oppose 0 3
oppose 1 4
oppose 2 5
oppose 6 9
oppose 7 10
oppose 8 11
oppose 0 6
oppose 3 9
)ruxml";
constexpr std::string_view kSelectionLinks = R"ruxml(vars 14
# Six of the items belong together: four on one side, two on the other.
agree 1 4
oppose 1 6
agree 1 9
oppose 1 11
agree 1 13
oppose 4 6
agree 4 9
oppose 4 11
agree 4 13
oppose 6 9
agree 6 11
oppose 6 13
oppose 9 11
agree 9 13
oppose 11 13
# Every item taken costs this much, so the eight unrelated ones stay out.
)ruxml";
constexpr std::string_view kGrid2x2 = R"ruxml(vars 4
# Cell r*2+c says worker r takes job c. Two cells of one row or one column exclude each other.
oppose 0 1
oppose 2 3
oppose 0 2
oppose 1 3
# Every cell would like to be chosen.
field 0 2
field 1 2
field 2 2
field 3 2
cost 1
)ruxml";

std::vector<Example> built_examples() {
  return {
      {"talks",
       std::string(R"ruxml(#! title Twelve talks, two rooms
#! about Twelve talks go into room A or room B, or are left out. Talks in a series share a room, talks with a shared audience take different rooms, and every talk that runs costs 1.
#! item talk
#! plus room A
#! minus room B
#! zero left out
#! expect works
vars 12
)ruxml") +
         std::string(kTalkLinks) +
         R"ruxml(cost 1
solve restarts=8 steps=40
)ruxml"},
      {"clusters",
       std::string(R"ruxml(#! title Eight people, two teams, one quarrel
#! about Eight people split into two teams. Friends agree and rivals oppose; three of the rivalries form a triangle, so one of them cannot be kept apart, and the lowest energy gives it up.
#! item person
#! plus team one
#! minus team two
#! expect works
vars 8
# Four pairs of friends.
agree 0 1
agree 2 3
agree 4 5
agree 6 7
# Rivals between the pairs.
oppose 1 2
oppose 3 4
oppose 5 6
oppose 7 0
# The quarrel: a triangle of rivals that two teams cannot keep apart.
oppose 0 2
oppose 2 4
oppose 4 0
solve
)ruxml")},
      {"selection",
       std::string(R"ruxml(#! title Six of fourteen that belong together
#! about Fourteen items, of which six are linked by agreements and oppositions. Taking an item costs 1, so only the linked six are worth taking, in the pattern the check states.
#! item item
#! check matches 0+00+0-00+0-0+
#! expect works
)ruxml") +
         std::string(kSelectionLinks) +
         R"ruxml(cost 1
solve
)ruxml"},
      {"chain",
       std::string(R"ruxml(#! title A chain with one end held
#! about Eight variables in a chain of agreements and oppositions, the first one pinned to +. Settling carries the pin down the chain one link a sweep.
#! check matches +++--++-
#! expect works
vars 8
pin 0 +
agree 0 1
agree 1 2
oppose 2 3
agree 3 4
oppose 4 5
agree 5 6
oppose 6 7
minimize
)ruxml")},
      {"assign-2x2",
       std::string(R"ruxml(#! title Two workers, two jobs
#! about Two workers and two jobs: each worker takes one job and each job gets one worker. The lowest energy is one of the two assignments.
#! item cell
#! plus chosen
#! zero not chosen
#! check permutation 2
#! expect works
)ruxml") +
         std::string(kGrid2x2) +
         R"ruxml(solve
)ruxml"},
      {"blocks",
       std::string(R"ruxml(#! title Sixty-four variables in eight blocks
#! about Sixty-four variables in eight blocks of eight. Each block agrees within itself and opposes its neighbours, so the blocks alternate.
#! check matches ++++++++--------++++++++--------++++++++--------++++++++--------
#! expect works
vars 64
# Inside each block of eight, every variable agrees with the next, round a ring.
agree 0 1
agree 1 2
agree 2 3
agree 3 4
agree 4 5
agree 5 6
agree 6 7
agree 7 0
agree 8 9
agree 9 10
agree 10 11
agree 11 12
agree 12 13
agree 13 14
agree 14 15
agree 15 8
agree 16 17
agree 17 18
agree 18 19
agree 19 20
agree 20 21
agree 21 22
agree 22 23
agree 23 16
agree 24 25
agree 25 26
agree 26 27
agree 27 28
agree 28 29
agree 29 30
agree 30 31
agree 31 24
agree 32 33
agree 33 34
agree 34 35
agree 35 36
agree 36 37
agree 37 38
agree 38 39
agree 39 32
agree 40 41
agree 41 42
agree 42 43
agree 43 44
agree 44 45
agree 45 46
agree 46 47
agree 47 40
agree 48 49
agree 49 50
agree 50 51
agree 51 52
agree 52 53
agree 53 54
agree 54 55
agree 55 48
agree 56 57
agree 57 58
agree 58 59
agree 59 60
agree 60 61
agree 61 62
agree 62 63
agree 63 56
# Neighbouring blocks oppose each other.
oppose 7 8
oppose 15 16
oppose 23 24
oppose 31 32
oppose 39 40
oppose 47 48
oppose 55 56
solve restarts=8 steps=200
)ruxml")},
      {"assign-3x3",
       std::string(R"ruxml(#! title Three workers, three jobs: this fails
#! about The same construction on three workers and three jobs. Here the lowest energy no longer respects the assignment: arrangements that are no assignment reach it too.
#! item cell
#! plus chosen
#! zero not chosen
#! check permutation 3
#! expect fails
vars 9
# Cell r*3+c says worker r takes job c. Two cells of one row or one column exclude each other.
oppose 0 1
oppose 0 2
oppose 1 2
oppose 3 4
oppose 3 5
oppose 4 5
oppose 6 7
oppose 6 8
oppose 7 8
oppose 0 3
oppose 0 6
oppose 3 6
oppose 1 4
oppose 1 7
oppose 4 7
oppose 2 5
oppose 2 8
oppose 5 8
# Every cell would like to be chosen.
field 0 2
field 1 2
field 2 2
field 3 2
field 4 2
field 5 2
field 6 2
field 7 2
field 8 2
cost 1
solve steps=60
)ruxml")},
      {"colour-six",
       std::string(R"ruxml(#! title Three colours, six regions: this fails
#! about Six regions to colour with three colours, +, - and 0, so that neighbours differ. Opposing neighbours pushes them to opposite signs, and 0 has no opposite: the landscape cannot say three colours.
#! item region
#! plus red
#! minus green
#! zero blue
#! check different 0-1 1-2 2-0 3-4 4-5 5-3 0-3 1-4 2-5
#! expect fails
vars 6
# Neighbouring regions.
oppose 0 1
oppose 1 2
oppose 2 0
oppose 3 4
oppose 4 5
oppose 5 3
oppose 0 3
oppose 1 4
oppose 2 5
solve
)ruxml")},
      {"colour-four",
       std::string(R"ruxml(#! title Three colours, four regions: this fails
#! about The same colouring on four regions. Two triangles share an edge, and no pair of signs colours a triangle.
#! item region
#! plus red
#! minus green
#! zero blue
#! check different 0-1 1-2 2-0 1-3 2-3
#! expect fails
vars 4
# Neighbouring regions.
oppose 0 1
oppose 1 2
oppose 2 0
oppose 1 3
oppose 2 3
solve
)ruxml")},
      {"piles",
       std::string(R"ruxml(#! title Two equal piles: this fails
#! about Eight numbers to split into two piles of equal sum. The sizes of the weights carry the problem, and quantisation keeps only their signs.
#! item number
#! plus left pile
#! minus right pile
#! zero left out
#! check balance 2 7 3 9 4 1 6 8
#! expect fails
vars 8
# Two piles of equal sum: the weight of a pair is minus the product of its numbers.
weight 0 1 -14
weight 0 2 -6
weight 0 3 -18
weight 0 4 -8
weight 0 5 -2
weight 0 6 -12
weight 0 7 -16
weight 1 2 -21
weight 1 3 -63
weight 1 4 -28
weight 1 5 -7
weight 1 6 -42
weight 1 7 -56
weight 2 3 -27
weight 2 4 -12
weight 2 5 -3
weight 2 6 -18
weight 2 7 -24
weight 3 4 -36
weight 3 5 -9
weight 3 6 -54
weight 3 7 -72
weight 4 5 -4
weight 4 6 -24
weight 4 7 -32
weight 5 6 -6
weight 5 7 -8
weight 6 7 -48
solve
)ruxml")},
      {"cold-constraint",
       std::string(R"ruxml(#! title Two workers, two jobs, deterministic: this fails
#! about The two-by-two assignment, settled at temperature 0. Every cell is chosen at once, then every cell drops out at once, and the settle flips between the two for ever.
#! item cell
#! plus chosen
#! zero not chosen
#! check permutation 2
#! expect fails
)ruxml") +
         std::string(kGrid2x2) +
         R"ruxml(minimize
)ruxml"},
      {"cold-start",
       std::string(R"ruxml(#! title Twelve talks, deterministic: this fails
#! about The twelve talks, settled at temperature 0. Every talk starts left out, and with no field nothing moves it.
#! item talk
#! plus room A
#! minus room B
#! zero left out
#! expect fails
vars 12
)ruxml") +
         std::string(kTalkLinks) +
         R"ruxml(cost 1
minimize
)ruxml"},
      {"too-costly",
       std::string(R"ruxml(#! title The six of fourteen, at too high a cost: this fails
#! about The selection of six from fourteen, with every item costing 3. Taking an item now costs more than its links give back, and leaving everything out wins.
#! item item
#! check matches 0+00+0-00+0-0+
#! expect fails
)ruxml") +
         std::string(kSelectionLinks) +
         R"ruxml(cost 3
solve
)ruxml"},
      {"typo",
       std::string(R"ruxml(#! title A typing mistake: this fails
#! about Three variables and a misspelt statement. The reader refuses the program and suggests the statement it was meant to be.
#! expect fails
vars 3
agree 0 1
oppos 1 2
solve
)ruxml")},
  };
}

}  // namespace

namespace {

// A JSON whole number 0 or above, read from text (unsigned) or built in
// code (signed), so that -0 and a request made in code read as given.
std::optional<std::uint64_t> whole_at_least_zero(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

Result<std::uint64_t> seed_of(const nlohmann::ordered_json& request) {
  const auto& seed = json::member_or_null(request, "seed");
  if (seed.is_null()) return kDefaultSeed;
  if (const auto whole = whole_at_least_zero(seed)) return *whole;
  if (seed.is_string()) {
    const auto& digits = seed.get_ref<const std::string&>();
    std::uint64_t value = 0;
    const bool only_digits = !digits.empty() && digits.size() <= kMostSeedDigits &&
                             std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (only_digits) {
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (error == std::errc{}) return value;
    }
  }
  return Error{"A seed must be a whole number, 0 or above, of at most 20 digits."};
}

Result<std::optional<double>> temperature_of(const nlohmann::ordered_json& request) {
  const auto& temperature = json::member_or_null(request, "temperature");
  if (temperature.is_null()) return std::optional<double>{};
  if (const auto value = temperature_value(temperature)) return std::optional<double>{*value};
  return Error{"A temperature is a number, or a decimal like \"0.5\" in a string."};
}

Result<std::uint32_t> seeds_of(const nlohmann::ordered_json& request) {
  const auto& seeds = json::member_or_null(request, "seeds");
  if (seeds.is_null()) return kDefaultSeeds;
  const auto whole = whole_at_least_zero(seeds);
  if (!whole) return Error{"The number of seeds must be a whole number."};
  const std::uint64_t count = *whole;
  if (count == 0 || count > kMostSeeds) {
    return Error{"The number of seeds must be between 1 and " + price::group(kMostSeeds) + "."};
  }
  return static_cast<std::uint32_t>(count);
}

Result<std::vector<double>> temperatures_of(const nlohmann::ordered_json& request, const program::Program& program) {
  const auto& given = json::member_or_null(request, "temperatures");
  if (given.is_null()) {
    std::vector<double> ladder = {0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    const double usual = run::default_temperature(program.landscape);
    const double busiest = static_cast<double>(program.landscape.coupling_scale());
    for (const double extra : {usual, busiest}) {
      if (std::find(ladder.begin(), ladder.end(), extra) == ladder.end()) ladder.push_back(extra);
    }
    std::sort(ladder.begin(), ladder.end());
    return ladder;
  }
  const Error not_a_list{"`temperatures` is a list of numbers."};
  if (!given.is_array()) return not_a_list;
  std::vector<double> out;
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
  static const std::vector<Example> kExamples = built_examples();
  return kExamples;
}

std::optional<std::string> note(std::string_view text, std::string_view key) {
  const std::string start = "#! " + std::string(key) + " ";
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto feed = std::min(text.find('\n', pos), text.size());
    const std::string_view line = text.substr(pos, feed - pos);
    if (line.starts_with(start)) {
      std::string_view rest = line.substr(start.size());
      const auto first = rest.find_first_not_of(" \t\r\n\f\v");
      if (first == std::string_view::npos) return std::string();
      rest = rest.substr(first, rest.find_last_not_of(" \t\r\n\f\v") - first + 1);
      return std::string(rest);
    }
    pos = feed + 1;
  }
  return std::nullopt;
}

nlohmann::ordered_json examples_list() {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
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
