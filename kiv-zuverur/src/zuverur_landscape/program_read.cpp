// The ruxML reader: the size check, the note pass, the statement pass, the
// end checks and the finishing steps, in that order; the first refusal met
// ends the reading.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/program.hpp"
#include "zuverur_landscape/program_notes.hpp"

namespace kiv_zuverur::zuverur_landscape::program {

namespace {

// This is 2^40, and the value itself is still accepted. The finishing step refuses quantised
// numbers and pin fields above the same size, so the two places have to agree.
constexpr std::int64_t kLargestSize = 1099511627776;  // of a field or the cost
constexpr double kLargestWeight = 1e12;
constexpr std::uint32_t kMostRestarts = 100000;
constexpr std::uint32_t kMostSteps = 1000000;

// The typographic minus sign, used here for the text of refusals and not for reading input.
const std::string kMinus = "\u2212";
// Shared because the clash can be met from either side: `pin` refuses after a weight, and `weight`
// refuses after a pin.
const std::string kWeightOrPin =
    "A program uses `weight` or `pin`, and not both: the size of a pin is worked out from couplings of \u00b11.";
// Also met from both sides, in the two halves of `pair`.
const std::string kWeightOrCoupling =
    "A program uses `weight`, or `agree`, `oppose` and `couple`, and not both: `weight` goes through quantisation, "
    "and the others do not.";

// Accepts the bare sign alone, so `+1` is no sign here.
std::optional<int> sign_of(std::string_view word) {
  if (word == "+") return 1;
  if (word == "-") return -1;
  return std::nullopt;
}

// What the statement pass keeps while it reads.
class StatementPass {
 public:
  // Keeps a reference and writes the landscape, warnings and run settings straight into the
  // program, which must outlive the pass. After a refusal the program is left partly filled, and
  // `read` then returns the refusal instead of it.
  explicit StatementPass(Program& program) : program_(program) {}

  // Needs at least one word, since it looks at the first without checking; `read` skips lines that
  // have none.
  Result<Unit, Refusal> statement(std::span<const std::string_view> words, std::uint64_t line);

  bool declared() const { return declared_; }
  bool has_run() const { return has_run_; }
  const std::vector<DeclaredWeight>& weights() const { return weights_; }
  const std::vector<std::optional<Pin>>& pins() const { return pins_; }

 private:
  using Done = Result<Unit, Refusal>;

  Done vars(std::span<const std::string_view> words);
  Done cost(std::span<const std::string_view> words);
  Done field_or_lean(std::span<const std::string_view> words, bool lean);
  Done pin(std::span<const std::string_view> words);
  Done pair(std::span<const std::string_view> words);
  Done price(std::span<const std::string_view> words);
  Done run(std::span<const std::string_view> words);

  // The variable a word names, or the refusal `takes` for a word that is no
  // index, or the range message.
  Result<std::size_t, Refusal> variable(std::string_view word, const std::string& takes) const;
  Refusal refused(std::string message) const { return Refusal{line_, std::move(message)}; }

  Program& program_;
  // Set at the start of each statement, so the handlers can put the line on refusals and warnings
  // without being passed it.
  std::uint64_t line_ = 0;
  bool declared_ = false;
  bool has_run_ = false;
  // A `couple` of 0 is recorded too, so it counts as a coupling when a later `weight` is refused.
  std::unordered_map<std::uint64_t, std::uint64_t> coupled_;  // unordered pair -> line that last set it
  std::unordered_map<std::uint64_t, std::uint64_t> weighted_;  // unordered pair -> line that last weighed it
  // Kept in reading order with repeats still in it: `weight 0 1 3` and then `weight 1 0 -2` leave
  // two entries for one pair. The later one has to win when the list is finished.
  std::vector<DeclaredWeight> weights_;
  // One entry per variable, empty until a `field` or `lean` names it. The line is kept rather than
  // the value because a field of 0 must still contradict a later `pin`.
  std::vector<std::optional<std::uint64_t>> field_lines_;
  std::vector<std::optional<Pin>> pins_;
};

// Gives a pair one key whichever way round it is written: 1 and 0, like 0 and 1, give 0 *
// kMostVariables + 1. Keys of different pairs cannot meet, because both indices are below
// kMostVariables. That rests on `vars` capping the count and `variable` checking the range.
std::uint64_t pair_key(std::size_t u, std::size_t v) {
  return static_cast<std::uint64_t>(std::min(u, v)) * kMostVariables + std::max(u, v);
}

Result<std::size_t, Refusal> StatementPass::variable(std::string_view word, const std::string& takes) const {
  const auto value = index(word);
  if (!value) return refused(takes);
  // Compared before the cast to a size. With `vars 4` the last valid index is 3, and every later
  // use of the index to reach `fields`, `field_lines_` or `pins_` relies on this check.
  if (*value >= program_.landscape.n) {
    return refused("Variable " + std::to_string(*value) + " is out of range: only " +
                   std::to_string(program_.landscape.n) + " are declared.");
  }
  return static_cast<std::size_t>(*value);
}

// The order of the checks decides which refusal a faulty line gets. Anything after the run line is
// refused first, even an unknown word; then unknown names; then names that need `vars`. The
// handlers can therefore assume a known name and, where they use variables, a declared landscape.
Result<Unit, Refusal> StatementPass::statement(std::span<const std::string_view> words, std::uint64_t line) {
  line_ = line;
  const std::string_view name = words.front();
  if (has_run_) return refused("A statement comes after the run line, which must be last.");
  static constexpr std::string_view kNeedVars[] = {"agree", "oppose", "couple", "weight", "pin", "lean", "field",
                                                   "cost"};
  // `price`, `solve` and `minimize` are not in the list, so they pass before `vars`. A program of
  // just `solve` gets through here and is refused at the end of `read` for having no `vars`.
  const bool needs_vars = std::find(std::begin(kNeedVars), std::end(kNeedVars), name) != std::end(kNeedVars);
  if (!needs_vars && name != "vars" && name != "price" && name != "solve" && name != "minimize") {
    const auto [nearest, distance] = suggest(name);
    // A nearest name more than two edits away is left out of the message.
    const std::string suggestion = distance <= 2 ? " Did you mean `" + std::string(nearest) + "`?" : "";
    return refused("`" + std::string(name) + "` is not a statement ruxML knows." + suggestion);
  }
  if (needs_vars && !declared_) return refused("`" + std::string(name) + "` comes before `vars N`.");
  if (name == "vars") return vars(words);
  if (name == "cost") return cost(words);
  if (name == "field") return field_or_lean(words, false);
  if (name == "lean") return field_or_lean(words, true);
  if (name == "pin") return pin(words);
  if (name == "price") return price(words);
  if (name == "solve" || name == "minimize") return run(words);
  // What is left at this point is `agree`, `oppose`, `couple` or `weight`.
  return pair(words);
}

Result<Unit, Refusal> StatementPass::vars(std::span<const std::string_view> words) {
  if (declared_) return refused("`vars` is already declared.");
  // The word count is tested first, so `vars` alone gives no number instead of reaching past the
  // end.
  const auto n = words.size() == 2 ? index(words[1]) : std::nullopt;
  if (!n) return refused("`vars` takes one whole number.");
  if (*n == 0) return refused("`vars` must be at least 1.");
  if (*n > kMostVariables) {
    return refused(std::to_string(*n) + " variables is more than this takes, which is " +
                   std::to_string(kMostVariables) + ".");
  }
  declared_ = true;
  // Replaces the empty landscape and sizes the per-variable lists to match. Nothing is lost, since
  // statements that touch variables are refused until now and a second `vars` is refused above.
  program_.landscape = energy::Landscape(*n);
  field_lines_.assign(*n, std::nullopt);
  pins_.assign(*n, std::nullopt);
  return Unit{};
}

// Takes 0 up to kLargestSize. A second `cost` replaces the first without a warning.
Result<Unit, Refusal> StatementPass::cost(std::span<const std::string_view> words) {
  const auto c = words.size() == 2 ? whole_number(words[1]) : std::nullopt;
  if (!c) return refused("`cost` takes one whole number.");
  if (*c < 0) return refused("`cost` cannot be negative.");
  if (*c > kLargestSize) return refused("That `cost` is too large to run here.");
  program_.landscape.cost = *c;
  return Unit{};
}

// A `lean` is a field of +1 or -1, so the two share storage and the rule against pins. A later one
// for the same variable replaces the earlier without a warning.
Result<Unit, Refusal> StatementPass::field_or_lean(std::span<const std::string_view> words, bool lean) {
  const std::string name = lean ? "lean" : "field";
  const std::string takes = lean ? "`lean` takes a variable and + or " + kMinus + ", like `lean 0 +`."
                                 : "`field` takes a variable and a whole number, like `field 0 2`.";
  if (words.size() < 2) return refused(takes);
  KIV_TRY(const std::size_t v, variable(words[1], takes));
  std::int64_t value = 0;
  if (lean) {
    const auto sign = words.size() == 3 ? sign_of(words[2]) : std::nullopt;
    if (!sign) return refused(takes);
    value = *sign;
  } else {
    const auto h = words.size() == 3 ? whole_number(words[2]) : std::nullopt;
    if (!h) return refused(takes);
    if (*h > kLargestSize || *h < -kLargestSize) return refused("That `field` is too large to run here.");
    value = *h;
  }
  // The opposite order, a `pin` after a field, is caught in `pin` by way of `field_lines_`. Both
  // checks are needed, because a pin's own field is worked out later and would compete with this
  // value.
  if (pins_[v]) return refused("Variable " + std::to_string(v) + " is pinned, which this `" + name + "` contradicts.");
  program_.landscape.fields[v] = value;
  field_lines_[v] = line_;
  return Unit{};
}

// Records the sign and line and leaves the landscape alone. The size of the field depends on all
// couplings, the other fields and the cost, which may still follow, so it is settled in `finish`.
Result<Unit, Refusal> StatementPass::pin(std::span<const std::string_view> words) {
  const std::string takes = "`pin` takes a variable and + or " + kMinus + ", like `pin 0 +`.";
  if (words.size() < 2) return refused(takes);
  KIV_TRY(const std::size_t v, variable(words[1], takes));
  const auto sign = words.size() == 3 ? sign_of(words[2]) : std::nullopt;
  if (!sign) return refused(takes);
  if (!weights_.empty()) return refused(kWeightOrPin);
  if (field_lines_[v]) {
    return refused("Variable " + std::to_string(v) + " already has a field or lean from line " +
                   std::to_string(*field_lines_[v]) + ", which contradicts this `pin`.");
  }
  // Pinning again with the same sign is accepted and moves the recorded line to the later one; the
  // opposite sign is refused.
  if (pins_[v] && pins_[v]->sign != *sign) {
    return refused("Variable " + std::to_string(v) + " is pinned both ways: on line " + std::to_string(pins_[v]->line) +
                   ", and here.");
  }
  pins_[v] = Pin{line_, *sign};
  return Unit{};
}

// Handles the four statements that join two variables. `agree` and `oppose` take three words,
// `couple` and `weight` four. Unweighted couplings go into the landscape at once, while weights
// are collected, because their scale is a mean over all of them.
Result<Unit, Refusal> StatementPass::pair(std::span<const std::string_view> words) {
  const std::string_view name = words.front();
  const bool weight = name == "weight";
  const bool valued = weight || name == "couple";
  std::string described = "two variables";
  if (name == "couple") described = "two variables and " + kMinus + "1, 0 or +1, like `couple 0 1 -1`";
  if (weight) described = "two variables and a number, like `weight 0 1 -2.5`";
  const std::string takes = "`" + std::string(name) + "` takes " + described + ".";
  if (words.size() != (valued ? 4u : 3u)) return refused(takes);
  KIV_TRY(const std::size_t u, variable(words[1], takes));
  KIV_TRY(const std::size_t v, variable(words[2], takes));
  if (u == v) return refused("`" + std::string(name) + "` needs two different variables.");
  const std::uint64_t key = pair_key(u, v);

  if (weight) {
    const auto w = weight_number(words[3]);
    if (!w) return refused(takes);
    // The finiteness test is needed beside the size test: a NaN compares false with any limit and
    // would pass the second one.
    if (!std::isfinite(*w) || std::fabs(*w) > kLargestWeight) {
      return refused("A `weight` must be an ordinary number, no larger than a million million.");
    }
    if (!coupled_.empty()) return refused(kWeightOrCoupling);
    // Looks at the whole list, so one pin on any variable refuses the weight, even if the pair
    // does not include it.
    if (std::any_of(pins_.begin(), pins_.end(), [](const auto& p) { return p.has_value(); })) {
      return refused(kWeightOrPin);
    }
    if (weighted_.contains(key)) {
      program_.warnings.push_back({line_,
                                   "`weight` sets the pair " + std::string(words[1]) + " and " +
                                       std::string(words[2]) + " again. The last one wins.",
                                   "pair-repeated"});
    }
    weighted_[key] = line_;
    weights_.push_back({line_, u, v, *w});
    return Unit{};
  }

  if (!weights_.empty()) return refused(kWeightOrCoupling);
  // For `couple` this starting value is replaced just below by the number given.
  int c = name == "agree" ? 1 : -1;
  if (name == "couple") {
    const auto given = whole_number(words[3]);
    if (!given || *given < -1 || *given > 1) return refused("A coupling is " + kMinus + "1, 0 or +1.");
    c = static_cast<int>(*given);
  }
  if (const auto earlier = coupled_.find(key); earlier != coupled_.end()) {
    program_.warnings.push_back({line_,
                                 "`" + std::string(name) + "` sets the pair " + std::string(words[1]) + " and " +
                                     std::string(words[2]) + " again, after line " + std::to_string(earlier->second) +
                                     ". The last one wins.",
                                 "pair-repeated"});
  }
  coupled_[key] = line_;
  program_.landscape.couple(u, v, c);
  return Unit{};
}

// Checks the word, warns and changes nothing else. Words after the second are not looked at.
Result<Unit, Refusal> StatementPass::price(std::span<const std::string_view> words) {
  const bool known = words.size() >= 2 && (words[1] == "measured" || words[1] == "modelled" || words[1] == "modeled");
  if (!known) return refused("`price` takes `measured` or `modelled`.");
  program_.warnings.push_back(
      {line_, "`price` has no effect here: every answer gives the board's rate and the modelled one.", "price-ignored"});
  return Unit{};
}

Result<Unit, Refusal> StatementPass::run(std::span<const std::string_view> words) {
  const std::string_view name = words.front();
  static constexpr std::string_view kSolveKeys[] = {"t0", "restarts", "steps"};
  static constexpr std::string_view kMinimizeKeys[] = {"steps"};
  const bool solve = name == "solve";
  // The two key lists differ in length, so both are turned into the same span type for the
  // conditional to have one type.
  const std::span<const std::string_view> allowed =
      solve ? std::span<const std::string_view>(kSolveKeys) : std::span<const std::string_view>(kMinimizeKeys);
  KIV_TRY(const KeyValues values, key_values(name, words.subspan(1), allowed, line_));
  if (solve) {
    // Starts from the defaults of `Solve`, and `t0` changes only if the line gives it.
    Solve line;
    const auto t0 = std::find_if(values.begin(), values.end(), [](const auto& kv) { return kv.first == "t0"; });
    if (t0 != values.end()) {
      const auto temperature = decimal(t0->second);
      if (!temperature) return refused("`t0=` takes a number like 0.5, not `" + std::string(t0->second) + "`.");
      // A number that reads can still be refused here; `check_temperature` supplies the message
      // and `refused` adds the line.
      if (auto wrong = check_temperature(*temperature)) return refused(*wrong);
      line.t0 = *temperature;
    }
    KIV_TRY(line.restarts, whole(values, "restarts", line.restarts, kMostRestarts, line_));
    KIV_TRY(line.steps, whole(values, "steps", line.steps, kMostSteps, line_));
    program_.run = line;
  } else {
    Minimize line;
    KIV_TRY(line.steps, whole(values, "steps", line.steps, kMostSteps, line_));
    program_.run = line;
  }
  // Set once the whole line has been accepted; from then on any further statement is refused.
  has_run_ = true;
  program_.run_line = line_;
  return Unit{};
}

}  // namespace

// `lines` and the words cut from it are views into `text`, so the caller's text must stay alive
// and unchanged for the whole call.
Result<Program, Refusal> read(std::string_view text) {
  if (text.size() > kMostBytes) {
    return Refusal{std::nullopt, "The program is " + price::group(text.size()) +
                                     " bytes long, and the most this takes is " + price::group(kMostBytes) + "."};
  }
  const auto lines = lines_of(text);
  Program program;
  KIV_TRY(program.notes, read_notes(lines));

  StatementPass pass(program);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Drops everything from the first `#`: `agree 0 1 # why` leaves `agree 0 1`, and a line
    // without one is kept whole. A `#!` note leaves no words and is skipped, so notes may also
    // stand after the run line.
    const std::string_view statement = lines[k].substr(0, lines[k].find('#'));
    const auto words = tokens(statement);
    if (words.empty()) continue;
    if (auto read = pass.statement(words, k + 1); !read) return read.error();
  }
  // Tested before the run line, so an empty text is told about `vars` first.
  if (!pass.declared()) {
    return Refusal{std::nullopt, "The program is empty. Its first statement must be `vars N`, with N the number of variables."};
  }
  if (!pass.has_run()) {
    return Refusal{std::nullopt, "The program never says to run. Its last line must be `solve` or `minimize`."};
  }
  // Must wait until the last statement, since weights and pins are sized from the whole program.
  // The arguments refer to lists inside `pass`, which is still alive here.
  if (auto finished = finish(program, pass.weights(), pass.pins()); !finished) return finished.error();
  // Stores a copy, so the program keeps its source after the caller's buffer is gone.
  program.text = std::string(text);
  return program;
}

}  // namespace kiv_zuverur::zuverur_landscape::program
