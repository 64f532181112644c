/*
 * Reads the `#!` notes of a program and finishes the program once its statements are known.
 * `lines_of` cuts the text so that a line's place gives its number, and `read_notes` turns the
 * note lines into checks and texts. `finish` then tests the checks against the number of
 * variables, settles the landscape by scaling declared weights or by sizing pins, and adds the
 * warnings last. It therefore needs the landscape, the run and the notes to be filled in already.
 * A refusal ends the work at the first problem, while a warning is only collected.
 */
#include "zuverur_landscape/program_notes.hpp"

#include <algorithm>
#include <cmath>

#include "text.hpp"
#include "zuverur_landscape/price.hpp"

namespace kiv_zuverur::zuverur_landscape::program {

namespace {

constexpr std::size_t kMostChecks = 16;
// This limit is on all checks together and is tighter than the ones for a single check: a grid of
// side 256 has 65536 items and uses it up, though `kMostSide` would allow 4096.
constexpr std::uint64_t kMostCheckItems = 65536;
constexpr std::uint64_t kMostPairs = 65536;
constexpr std::uint64_t kMostSide = 4096;
constexpr std::size_t kMostCells = 4096;
// The largest field or cost a landscape runs with.
constexpr std::int64_t kMostSize = 1099511627776;
// Above this share of their mean size, a declared weight keeps its sign.
constexpr double kKeptShare = 0.5;
// A relative error at or above this raises the "sizes-lost" warning.
constexpr double kLostSizes = 0.35;
// This and the next limit are compared with the cost divided by the number of couplings in the
// busiest row. The higher one is tried first, so a program gets at most one of the two warnings.
constexpr double kCostDominates = 0.5;
constexpr double kNarrowBand = 0.462098120373297;
constexpr std::size_t kListedUnconnected = 8;

// Trims spaces and tabs, the same blanks that split words. A text of blanks alone returns early,
// so the search from the back is sure to find something.
std::string_view trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

Refusal check_refusal(std::uint64_t line, std::string_view kind, std::string_view what) {
  return Refusal{line, "`#! check " + std::string(kind) + "` " + std::string(what)};
}

// Tests only the form of a check and its own limits. Whether it suits the number of variables is
// left to `fits`, because the notes are read without knowing that number.
Result<Check, Refusal> read_check(std::string_view text, std::uint64_t line) {
  const auto words = tokens(text);
  // A bare `#! check` has no words, so neither the first word nor the span after it may be taken
  // from the empty list. Its empty kind falls through to the refusal at the end.
  const std::string_view kind = words.empty() ? std::string_view{} : words.front();
  const std::span<const std::string_view> arguments =
      words.empty() ? std::span<const std::string_view>{} : std::span(words).subspan(1);
  if (kind == "different") {
    if (arguments.empty()) return check_refusal(line, kind, "needs at least one pair, like 0-1.");
    Different check;
    for (const auto pair : arguments) {
      // The first dash splits the pair, and `index` takes digits only. So "0-1-2" fails on its
      // right half "1-2", and "-1-2" fails on its empty left half.
      const auto dash = pair.find('-');
      const auto a = dash == std::string_view::npos ? std::nullopt : index(pair.substr(0, dash));
      const auto b = dash == std::string_view::npos ? std::nullopt : index(pair.substr(dash + 1));
      if (!a || !b) return check_refusal(line, kind, "takes pairs like 0-1.");
      check.pairs.emplace_back(*a, *b);
    }
    if (check.pairs.size() > kMostPairs) {
      return check_refusal(line, kind, "holds more than " + price::group(kMostPairs) + " pairs.");
    }
    return Check{std::move(check)};
  }
  if (kind == "permutation") {
    const auto side = arguments.empty() ? std::nullopt : index(arguments.front());
    if (!side || *side > kMostSide) return check_refusal(line, kind, "takes the grid's side, like 3.");
    return Check{Permutation{*side}};
  }
  if (kind == "balance") {
    const std::string per_variable = "takes one whole number per variable.";
    if (arguments.empty() || arguments.size() > kMostCells) return check_refusal(line, kind, per_variable);
    Balance check;
    for (const auto argument : arguments) {
      const auto number = whole_number(argument);
      if (!number) return check_refusal(line, kind, per_variable);
      // With sizes up to 2^40 and at most 4096 numbers, the piles differ by at most 2^52.
      if (*number > kMostSize || *number < -kMostSize) {
        return check_refusal(line, kind, "takes numbers of at most " + std::to_string(kMostSize) + " in size.");
      }
      check.numbers.push_back(*number);
    }
    return Check{std::move(check)};
  }
  if (kind == "matches") {
    const std::string_view state = arguments.empty() ? std::string_view{} : arguments.front();
    const bool reads = !state.empty() && state.size() <= kMostCells &&
                       state.find_first_not_of("+-0") == std::string_view::npos;
    if (!reads) return check_refusal(line, kind, "takes a state like +-0+.");
    Matches check;
    // One character stands for one variable, and what is neither "+" nor "-" can only be "0" after
    // the test above.
    for (const char c : state) check.planted.push_back(c == '+' ? 1 : c == '-' ? -1 : 0);
    return Check{std::move(check)};
  }
  return Refusal{line, "`#! check " + std::string(kind) +
                           "` is not a check this reader knows. It knows different, permutation, balance and matches."};
}

// The errors returned here carry no line, which `read_notes` adds. A text note given again
// replaces the earlier one.
Status read_note(Notes& notes, std::string_view name, std::string_view text) {
  // Runs in step with `kTextNames`: entry k of one belongs to entry k of the other, so both must
  // change together.
  std::optional<std::string>* const texts[] = {&notes.title, &notes.about, &notes.item,
                                               &notes.plus,  &notes.minus, &notes.zero};
  static constexpr std::string_view kTextNames[] = {"title", "about", "item", "plus", "minus", "zero"};
  for (std::size_t k = 0; k < std::size(kTextNames); ++k) {
    if (name != kTextNames[k]) continue;
    if (text.empty()) return Error{"`#! " + std::string(name) + "` needs some text after it."};
    *texts[k] = std::string(text);
    return success();
  }
  if (name == "expect") {
    if (text != "works" && text != "fails") return Error{"`#! expect` takes `works` or `fails`."};
    notes.expect = std::string(text);
    return success();
  }
  return Error{"`#! " + std::string(name) +
               "` is not something this reader knows. It knows title, about, item, plus, minus, zero, expect and "
               "check."};
}

// This test is what allows grading to index the cells without looking at their number. Pairs only
// need to stay inside the variables, while the other kinds must cover them exactly: a grid of side
// 3 fits 9 variables and no other number.
bool fits(const Check& check, std::size_t n) {
  if (const auto* different = std::get_if<Different>(&check)) {
    return std::all_of(different->pairs.begin(), different->pairs.end(),
                       [&](const auto& pair) { return pair.first < n && pair.second < n; });
  }
  if (const auto* grid = std::get_if<Permutation>(&check)) return items(*grid) == n;
  if (const auto* balance = std::get_if<Balance>(&check)) return balance->numbers.size() == n;
  return std::get<Matches>(check).planted.size() == n;
}

// The couplings are a full n x n matrix by rows, so the nonzero entries of row i are the couplings
// of variable i.
std::size_t busiest_row(const energy::Landscape& landscape) {
  std::size_t most = 0;
  for (std::size_t i = 0; i < landscape.n; ++i) {
    const auto row = landscape.couplings.begin() + static_cast<std::ptrdiff_t>(i * landscape.n);
    most = std::max(most, static_cast<std::size_t>(std::count_if(row, row + static_cast<std::ptrdiff_t>(landscape.n),
                                                                 [](std::int8_t c) { return c != 0; })));
  }
  return most;
}

// A field or the cost divided by the weights' mean size, rounded.
Result<std::int64_t, Refusal> quantised(double value, double scale, const std::string& what) {
  // Halves round away from zero: a field of 5 over a mean size of 2 gives 2.5 and becomes 3.
  const double q = std::round(value / scale);
  // The range is tested while the value is still a double, because converting one that does not
  // fit to an integer is undefined. A tiny scale can also make the quotient infinite.
  if (!std::isfinite(q) || std::fabs(q) > static_cast<double>(kMostSize)) {
    return Refusal{std::nullopt, "Quantising the weights divides " + what + " by their mean size, about " +
                                     text::shortest_exponent(scale) + ", and that gives a number above " +
                                     std::to_string(kMostSize) +
                                     ": the weights are too small beside the fields and the cost."};
  }
  return static_cast<std::int64_t>(q);
}

// Replaces weights of many sizes by couplings of -1, 0 and +1, and divides the fields and the cost
// by the weights' mean size so that they keep their proportion. Weights 1, -2 and 3 have a mean
// size of 2: the 1 is not above half of that and is dropped, the others become -1 and +1. The
// error is sqrt((1 + 0 + 1) / 14), about 0.38, which is enough for the warning.
Finished quantise(Program& program, std::span<const DeclaredWeight> declared) {
  const std::size_t n = program.landscape.n;
  energy::Weights weights;
  weights.n = n;
  weights.couplings.assign(n * n, 0.0);
  // Fields and cost are copied before any division, so `program.weights` can still give the energy
  // in the declared sizes.
  weights.fields = program.landscape.fields;
  weights.cost = program.landscape.cost;
  for (const auto& w : declared) {
    // Both halves of the matrix are written to keep it symmetric. A later weight for the same pair
    // replaces the earlier one.
    weights.couplings[w.first * n + w.second] = w.weight;
    weights.couplings[w.second * n + w.first] = w.weight;
  }
  Quantisation record;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Only the half above the diagonal is visited, so each pair counts once. Zero weights are
    // skipped here and below, so that `declared` equals `kept` plus `dropped` and the mean is not
    // pulled down.
    for (std::size_t j = i + 1; j < n; ++j) {
      const double w = weights.couplings[i * n + j];
      if (w == 0.0) continue;
      sum += std::fabs(w);
      ++record.declared;
    }
  }
  // With only zero weights there is no mean, and a scale of 1 leaves the fields and the cost as
  // they are.
  record.scale = record.declared == 0 ? 1.0 : sum / static_cast<double>(record.declared);

  // The result is built aside, so a refusal below leaves the program unchanged.
  energy::Landscape landscape(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto field = quantised(static_cast<double>(program.landscape.fields[i]), record.scale,
                                 "the field of variable " + std::to_string(i));
    if (!field) return field.error();
    landscape.fields[i] = *field;
  }
  const auto cost = quantised(static_cast<double>(program.landscape.cost), record.scale, "the cost");
  if (!cost) return cost.error();
  // A negative cost is raised to 0 after rounding.
  landscape.cost = std::max<std::int64_t>(*cost, 0);

  double error = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double w = weights.couplings[i * n + j];
      if (w == 0.0) continue;
      if (std::fabs(w) > kKeptShare * record.scale) {
        const int c = w > 0.0 ? 1 : -1;
        landscape.couple(i, j, c);
        ++record.kept;
        // A kept weight now stands for the mean size with its sign, so its error is the distance
        // to that. A dropped one loses its whole size.
        error += (w - record.scale * c) * (w - record.scale * c);
      } else {
        ++record.dropped;
        error += w * w;
      }
      total += w * w;
    }
  }
  record.relative_error = total > 0.0 ? std::sqrt(error / total) : 0.0;
  // Written as a negation so that NaN warns too. Squares of very large weights can overflow, and
  // infinity over infinity is NaN.
  if (!(record.relative_error < kLostSizes)) {
    program.warnings.push_back(
        {std::nullopt,
         "The sizes of these weights matter, and the couplings keep only their signs. Of " +
             std::to_string(record.declared) + " weights, " + std::to_string(record.kept) + " were kept as a sign and " +
             std::to_string(record.dropped) + " were dropped, with a relative error of " +
             text::fixed(record.relative_error, 2) + ". Expect a poor answer on the weights you declared.",
         "sizes-lost"});
  }
  program.landscape = std::move(landscape);
  program.quantisation = record;
  program.weights = std::move(weights);
  return Unit{};
}

// Gives every pin one field, larger by 1 than the largest field, the coupling scale and the cost
// together. With 3, 4 and 2 for these, a pinned variable gets a field of 10 or -10.
Finished size_pins(Program& program, std::span<const std::optional<Pin>> pins) {
  energy::Landscape& landscape = program.landscape;
  std::int64_t largest = 0;
  for (const std::int64_t field : landscape.fields) largest = std::max(largest, field < 0 ? -field : field);
  // Every term is within 2^40, so the sum cannot overflow.
  const std::int64_t size =
      largest + static_cast<std::int64_t>(landscape.coupling_scale()) + landscape.cost + 1;
  if (size > kMostSize) {
    // The refusal names the earliest line with a pin. At least one pin must be present for that
    // line to be real, which `finish` makes sure of.
    std::uint64_t first = UINT64_MAX;
    for (const auto& pin : pins) {
      if (pin) first = std::min(first, pin->line);
    }
    return Refusal{first, "A `pin` here needs a field of " + price::group(static_cast<std::uint64_t>(size)) +
                              ", above " + std::to_string(kMostSize) +
                              ": the other fields or the cost are too large beside it."};
  }
  for (std::size_t i = 0; i < pins.size(); ++i) {
    // The field is replaced and not added to, so an earlier field on a pinned variable has no
    // effect beyond its part in `largest`. There may be no more pins than variables.
    if (pins[i]) landscape.fields[i] = pins[i]->sign * size;
  }
  return Unit{};
}

// Looks at the landscape as it will run, so it must come after quantising or sizing the pins. A
// pin then counts as a field, which keeps the "cold-start" and "unconnected" warnings away from
// pinned variables.
void warn_about(Program& program) {
  const energy::Landscape& landscape = program.landscape;
  // The busiest row counts as at least 1, which avoids a division by zero without couplings. A
  // cost of 2 with 4 couplings gives 0.5 and the first warning, and 13 with 28 gives about 0.464
  // and the second.
  const double per_active =
      static_cast<double>(landscape.cost) / static_cast<double>(std::max<std::size_t>(busiest_row(landscape), 1));
  if (per_active >= kCostDominates) {
    program.warnings.push_back(
        {std::nullopt,
         "The cost per active variable is high enough that leaving everything out may be the lowest energy. This "
         "check does not read the fields, so it can warn of a program its fields hold together, and that then solves.",
         "cost-dominates"});
  } else if (per_active >= kNarrowBand) {
    program.warnings.push_back({std::nullopt,
                                "The cost per active variable sits in a narrow band where settling gets much harder "
                                "as a problem grows. This check is a rule of thumb, exact only for dense couplings.",
                                "narrow-band"});
  }
  const bool no_field =
      std::all_of(landscape.fields.begin(), landscape.fields.end(), [](std::int64_t f) { return f == 0; });
  if (std::holds_alternative<Minimize>(program.run) && no_field) {
    program.warnings.push_back({std::nullopt,
                                "`minimize` starts with every variable at 0. With no field or pin, nothing moves it: "
                                "the answer is all 0, whatever the couplings say.",
                                "cold-start"});
  }
  // A cost already favours 0 for a variable that nothing else touches, so the rest applies only at
  // a cost of 0. Because of this return, a warning that does not depend on the cost belongs above
  // it.
  if (landscape.cost != 0) return;
  std::vector<std::size_t> unconnected;
  for (std::size_t i = 0; i < landscape.n; ++i) {
    const auto row = landscape.couplings.begin() + static_cast<std::ptrdiff_t>(i * landscape.n);
    const bool coupled = std::any_of(row, row + static_cast<std::ptrdiff_t>(landscape.n), [](std::int8_t c) { return c != 0; });
    if (landscape.fields[i] == 0 && !coupled) unconnected.push_back(i);
  }
  // When no variable at all has a coupling or a field, listing them would single out nothing, so
  // no warning is given.
  if (unconnected.empty() || unconnected.size() == landscape.n) return;
  if (unconnected.size() == 1) {
    program.warnings.push_back({std::nullopt,
                                "Variable " + std::to_string(unconnected.front()) +
                                    " has no coupling and no field, so nothing in the program decides it.",
                                "unconnected"});
    return;
  }
  std::string listed;
  for (std::size_t k = 0; k < std::min(unconnected.size(), kListedUnconnected); ++k) {
    if (k > 0) listed += ", ";
    listed += std::to_string(unconnected[k]);
  }
  // Ten such variables are shown as the first eight "and 2 more".
  if (unconnected.size() > kListedUnconnected) {
    listed += " and " + std::to_string(unconnected.size() - kListedUnconnected) + " more";
  }
  program.warnings.push_back(
      {std::nullopt, "Variables " + listed + " have no coupling and no field, so nothing in the program decides them.",
       "unconnected"});
}

}  // namespace

// Gives at least one line, even for empty text, and a text ending in a line feed has an empty last
// line. The lines are views into `text`.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const auto feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    std::string_view line = text.substr(start, feed - start);
    // A carriage return right before the feed belongs to the line ending and would otherwise
    // become part of the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    start = feed + 1;
  }
}

Result<Notes, Refusal> read_notes(std::span<const std::string_view> lines) {
  Notes notes;
  std::uint64_t items_so_far = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::uint64_t line = k + 1;
    const std::string_view start = trimmed(lines[k]);
    // Blanks may stand before the mark, and all other lines are passed over here.
    if (start.substr(0, 2) != "#!") continue;
    const std::string_view rest = trimmed(start.substr(2));
    const std::string_view name = rest.substr(0, rest.find_first_of(" \t"));
    const std::string_view text = trimmed(rest.substr(name.size()));
    if (name != "check") {
      if (auto read = read_note(notes, name, text); !read) return Refusal{line, read.error().message};
      continue;
    }
    // Tested before the check is read, so a seventeenth check line is refused for the count
    // whatever it holds.
    if (notes.checks.size() == kMostChecks) {
      return Refusal{line, "A program has at most " + std::to_string(kMostChecks) + " `#! check` lines."};
    }
    KIV_TRY(Check check, read_check(text, line));
    // Counted before the check is moved into the notes, since a moved-from check no longer has its
    // items.
    const std::uint64_t counted = items(check);
    // The sum saturates, so it cannot wrap round to a small number and pass the limit.
    items_so_far = counted > UINT64_MAX - items_so_far ? UINT64_MAX : items_so_far + counted;
    notes.checks.push_back(std::move(check));
    if (items_so_far > kMostCheckItems) {
      return Refusal{line, "The `#! check` lines hold more than " + price::group(kMostCheckItems) +
                               " items between them, which is the most a program may."};
    }
  }
  return notes;
}

// Refusals about the checks come first, before anything in the program is changed.
Finished finish(Program& program, std::span<const DeclaredWeight> weights, std::span<const std::optional<Pin>> pins) {
  for (const auto& check : program.notes.checks) {
    if (!fits(check, program.landscape.n)) {
      return Refusal{std::nullopt, "A `#! check` line does not fit this program's " +
                                       std::to_string(program.landscape.n) + " variables."};
    }
  }
  // Starts as a success, which stands when the program has neither weights nor pins.
  Finished sized = Unit{};
  // Only one of the two steps runs: pins are sized here when no weight is declared.
  if (!weights.empty()) {
    sized = quantise(program, weights);
  } else if (std::any_of(pins.begin(), pins.end(), [](const auto& pin) { return pin.has_value(); })) {
    sized = size_pins(program, pins);
  }
  if (!sized) return sized;
  // Reached only when nothing was refused. A "sizes-lost" warning from `quantise` therefore stands
  // before the ones added here.
  warn_about(program);
  return Unit{};
}

}  // namespace kiv_zuverur::zuverur_landscape::program
