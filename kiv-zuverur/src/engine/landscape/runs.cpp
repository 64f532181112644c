// The rules of each landscape operation's answer: a run's figures against
// its request, recomputing the program's digest, the state's hash and the
// replay digest from the documents alone; a replay's lines, one a seed; and
// the rows of a sweep or comparison against the member and the plans the
// request gives.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <string>

#include "engine/landscape/rules.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "zuverur_landscape/job.hpp"
#include "zuverur_landscape/program.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::engine::landscape {

namespace {

using namespace reading;
namespace zl = zuverur_landscape;
using Mode = zl::run::Plan::Mode;

// Held as a double like the limits below and turned into 64 bits where it is used.
constexpr double kDefaultSeed = 1;
constexpr double kMostRestarts = 100000;
constexpr double kMostSweeps = 1000000;
// A double holds this power of two exactly but not the largest 64-bit integer, so ranges are
// tested as below it rather than up to the maximum.
constexpr double kTwoTo63 = 9223372036854775808.0;

const Json& field(const Json& object, std::string_view key) { return json::member_or_null(object, key); }

// Any value other than the three words gives nullopt, which callers compare or test as a failed
// rule instead of falling back to a mode.
std::optional<Mode> mode_of(const Json& value) {
  if (is_string(value, "settle")) return Mode::settle;
  if (is_string(value, "quench")) return Mode::quench;
  if (is_string(value, "sample")) return Mode::sample;
  return std::nullopt;
}

// Quench and sample share one kernel and settle has its own, so a kernel name alone doesn't tell
// quench from sample.
std::string_view kernel_of(Mode mode) { return mode == Mode::settle ? kSettleKernel : kSampleKernel; }

// The request's seed: its "seed" in the seed form when given, else 1.
Seed request_seed(const Json& request) {
  if (!given(request, "seed")) return {true, static_cast<std::uint64_t>(kDefaultSeed)};
  return seed_value(field(request, "seed"));
}

// A seed as a run document writes it: decimal digits that fit 64 bits.
std::optional<std::uint64_t> written_seed(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  std::uint64_t seed = 0;
  // Without this test an empty text would pass the loop and read as seed 0.
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the sum can't wrap. With 1844674407370955161 read so far, a
    // next digit 5 still fits and gives 18446744073709551615, while a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (seed > (UINT64_MAX - digit) / 10) return std::nullopt;
    seed = seed * 10 + digit;
  }
  return seed;
}

// The energy when it is a whole number of 64 bits read as a double; an
// integer keeps its exact value.
std::optional<std::int64_t> energy_of(const Json& value) {
  if (!whole(value)) return std::nullopt;
  const double x = value.get<double>();
  // The range is half open: -2^63 is accepted and 2^63 refused, since converting a double outside
  // the 64-bit range is undefined behaviour.
  if (x < -kTwoTo63 || x >= kTwoTo63) return std::nullopt;
  // Above 2^53 a double can't hold each integer, so an energy written as an integer is taken
  // directly rather than through x. The replay digest needs its exact digits.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return static_cast<std::int64_t>(x);
}

bool verdict_word(const Json& value) { return one_of(value, {"unchecked", "solved", "missed", "failed"}); }

bool joules_form(const Json& joules) {
  // field() gives null for a missing key, so presence is asked for separately: "metered" may be
  // null but may not be left out.
  if (!is_string(field(joules, "kind"), "priced") || !present(joules, "metered")) return false;
  const Json& metered = field(joules, "metered");
  return metered.is_null() ||
         (metered.is_object() && count(field(metered, "joules_micro")) && count(field(metered, "window_us")));
}

// Ties "reached" and the verdict to the truth. With a lowest of -12, an energy of -12 needs
// reached true and solved or failed, while -10 needs reached false and missed or failed.
bool reached_holds(const Json& result, std::optional<std::int64_t> energy) {
  const Json& truth = field(result, "truth");
  const Json& verdict = field(result, "verdict");
  const Json* reached = json::member(result, "reached");
  // Without a truth object nothing can be said to be missed, so "reached" must be there as null
  // and the other three verdicts stay open.
  if (!truth.is_object()) return reached != nullptr && reached->is_null() && verdict_word(verdict) &&
                                 !is_string(verdict, "missed");
  if (reached == nullptr || !reached->is_boolean()) return false;
  const auto lowest = number(field(truth, "lowest"));
  // An energy that couldn't be read, or a truth without a lowest, counts as no hit, and the number
  // is dereferenced only once energy is known to be set.
  const bool hit = energy && lowest && *number(field(result, "energy")) == *lowest;
  if (reached->get<bool>() != hit) return false;
  // With a truth to compare against, "unchecked" is no longer an answer.
  if (!verdict_word(verdict) || is_string(verdict, "unchecked")) return false;
  return hit ? one_of(verdict, {"solved", "failed"}) : one_of(verdict, {"missed", "failed"});
}

constexpr std::uint64_t kDefaultSeeds = 20;
constexpr double kMostReplaySeeds = 100000;
// The length of the two hexadecimal fields of a replay line. The last one holds only this many
// leading digits of the full replay digest.
constexpr std::size_t kLineDigits = 16;

// The same four words as verdict_word, for a slice of a replay line instead of a JSON value.
bool verdict_text(std::string_view text) {
  return text == "unchecked" || text == "solved" || text == "missed" || text == "failed";
}

using Fields = std::array<std::string_view, 7>;

// Splits a line at each single blank; false unless it gives seven fields.
bool seven_fields(std::string_view line, Fields& fields) {
  std::size_t count = 0;
  for (;;) {
    // Refuses an eighth field before it is written past the end of the array.
    if (count == fields.size()) return false;
    const std::size_t blank = line.find(' ');
    fields[count++] = line.substr(0, blank);
    // The last field runs to the end of the line. Two blanks in a row give an empty field that
    // counts towards the seven, and what may be empty is left to the caller's checks.
    if (blank == std::string_view::npos) return count == fields.size();
    line.remove_prefix(blank + 1);
  }
}

// Hands `each` the index and fields of every line, in order, while it
// agrees; false unless the text is `seeds` lines of seven fields, each
// ending with a line feed.
template <class Each>
bool each_line(const Json& lines, std::uint64_t seeds, Each&& each) {
  if (!lines.is_string()) return false;
  std::string_view text = lines.get_ref<const std::string&>();
  if (text.empty() || text.back() != '\n') return false;
  // The closing line feed is dropped so that the split doesn't end with an extra empty line.
  text.remove_suffix(1);
  Fields fields;
  for (std::uint64_t index = 0;; ++index) {
    const std::size_t feed = text.find('\n');
    // The index is tested first, so a text with more lines than seeds stops at the first surplus
    // line, before `each` sees it.
    if (index >= seeds || !seven_fields(text.substr(0, feed), fields) || !each(index, fields)) return false;
    // Too few lines fail here: with 3 seeds and 2 lines, the last index is 1 and 2 is not 3.
    if (feed == std::string_view::npos) return index + 1 == seeds;
    text.remove_prefix(feed + 1);
  }
}

// Whether every line has its seed (the first plus its index, wrapping) and
// fields of their forms, with states of one length.
bool replay_lines_hold(const Json& lines, std::uint64_t first, std::uint64_t seeds) {
  std::optional<std::size_t> cells;
  return each_line(lines, seeds, [&](std::uint64_t index, const Fields& fields) {
    const auto state = state_cells(fields[2]);
    // The first line sets the length and later lines must match it.
    if (!state || (cells && *cells != state->size())) return false;
    cells = state->size();
    // One leading minus is taken off, as the digit check covers only the digits. Whether the value
    // fits 64 bits is tested later, when the digests are recomputed.
    const std::string_view energy = fields[3].starts_with('-') ? fields[3].substr(1) : fields[3];
    // The seed is compared as text, so a leading zero is refused. The unsigned sum wraps: after
    // 18446744073709551615 the next line must say 0.
    return fields[0] == std::to_string(first + index) && lower_hex(fields[1], kLineDigits) && digits(energy) &&
           verdict_text(fields[4]) && digits(fields[5]) && lower_hex(fields[6], kLineDigits);
  });
}

// The number of seeds a request asks for: 20 when it gives none, none when
// it gives a number of no form.
std::optional<std::uint64_t> seeds_asked(const Json& request) {
  if (!given(request, "seeds")) return kDefaultSeeds;
  const Json& seeds = field(request, "seeds");
  // The upper bound also keeps the count well inside the 32 bits that sweep_rows_follow casts it
  // to.
  if (!whole_within(seeds, 1, kMostReplaySeeds)) return std::nullopt;
  return static_cast<std::uint64_t>(seeds.get<double>());
}

// Gives nullopt when the program is missing, not a string or can't be read; each caller then
// reports its rule as not held.
std::optional<zl::program::Program> program_of(const Json& request) {
  const auto text = json::string_member(request, "program");
  if (!text) return std::nullopt;
  auto read = zl::program::read(*text);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// The plan of the request's run, at its temperature when it gives one.
std::optional<zl::run::Plan> plan_of(const Json& request, const zl::program::Program& program) {
  std::optional<double> temperature;
  if (given(request, "temperature")) {
    temperature = temperature_value(field(request, "temperature"));
    // A temperature that is given but has no valid form ends here. Passing it on as nullopt would
    // look the same as a request that gives none.
    if (!temperature) return std::nullopt;
  }
  auto plan = zl::run::Plan::of(program, temperature);
  if (!plan) return std::nullopt;
  return *plan;
}

// Whether each line's replay digest is the one its seed, state and energy
// give under the request's program and plan.
bool replay_digests_hold(const Json& request, const Json& lines, std::uint64_t first, std::uint64_t seeds) {
  // The plan is built from the request, so a line can't bring its own mode or temperature into the
  // digest.
  const auto program = program_of(request);
  if (!program) return false;
  const auto plan = plan_of(request, *program);
  if (!plan) return false;
  return each_line(lines, seeds, [&](std::uint64_t index, const Fields& fields) {
    const auto state = state_cells(fields[2]);
    std::int64_t energy = 0;
    const auto [end, error] = std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), energy);
    // from_chars stops at the first character it can't use and reports values out of range, so
    // both the error and the end are checked: the whole field must be one 64-bit number.
    if (!state || error != std::errc{} || end != fields[3].data() + fields[3].size()) return false;
    const std::string digest = zl::run::replay_digest(program->text, first + index, *plan, *state, energy);
    return fields[6] == std::string_view(digest).substr(0, kLineDigits);
  });
}

// The first stated pair of `kernel`.
const Pair* pair_of(const std::vector<Pair>& pairs, std::string_view kernel) {
  // The pointer leads into the caller's vector and is valid only as long as that vector is
  // unchanged; null means that the kernel isn't stated.
  for (const Pair& pair : pairs) {
    if (pair.kernel == kernel) return &pair;
  }
  return nullptr;
}

bool compare_row_holds(const Json& row, const std::vector<Pair>& pairs) {
  const Json& classical = field(row, "classical");
  if (!classical.is_boolean()) return false;
  // A classical solver has no parity to state, but the key must still be there, as null.
  if (classical.get<bool>()) return present(row, "parity") && field(row, "parity").is_null();
  // Both emulator rows are held to the sampling kernel's parity, the deterministic one included.
  const Pair* sampling = pair_of(pairs, kSampleKernel);
  return sampling != nullptr && is_string(field(row, "parity"), sampling->parity);
}

bool sweep_row_holds(const Json& row, const std::vector<Pair>& pairs) {
  const Json& kernel = field(row, "kernel");
  if (!kernel.is_string()) return false;
  const Pair* named = pair_of(pairs, kernel.get_ref<const std::string&>());
  const auto mode = mode_of(field(row, "mode"));
  // Settle and the settle kernel must come together or not at all: a quench row on the sampling
  // kernel passes, a settle row on it fails.
  return named != nullptr && is_string(field(row, "parity"), named->parity) && mode &&
         (*mode == Mode::settle) == (kernel.get_ref<const std::string&>() == kSettleKernel);
}

// Whether the rows are, in order, the points the request's sweep plans.
bool sweep_rows_follow(const Json& request, const Json& rows) {
  const auto program = program_of(request);
  if (!program) return false;
  const auto temperatures = zl::job::temperatures_of(request, *program);
  const auto seeds = seeds_asked(request);
  if (!temperatures || !seeds) return false;
  const auto points = zl::run::sweep_plans(*program, *temperatures, static_cast<std::uint32_t>(*seeds));
  // The sizes must agree before the loop, which uses one index for both lists.
  if (!points || points->size() != rows.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& point = (*points)[i];
    const Json& row = rows[i];
    const auto temperature = number(field(row, "temperature"));
    // An optional without a value never equals a plain value, so a missing mode or run count fails
    // here without a test of its own.
    if (!(temperature && *temperature == point.temperature && mode_of(field(row, "mode")) == point.plan.mode &&
          number(field(row, "runs")) == static_cast<double>(point.runs))) {
      return false;
    }
  }
  return true;
}

// Whether the rows are the comparison's five solvers in order, each run
// with every seed, the first sampling at the plan's temperature.
bool compare_rows_follow(const Json& request, const Json& rows) {
  const auto program = program_of(request);
  if (!program) return false;
  const auto temperature = zl::job::temperature_of(request);
  const auto seeds = seeds_asked(request);
  if (!temperature || !seeds) return false;
  const auto plan = zl::run::compare_plan(*program, *temperature);
  if (!plan) return false;
  // The temperature is part of the first solver's name, so that row matches only when its text
  // shows the plan's temperature in the same form.
  const std::string solvers[] = {"emulator, sampling, starting at " + zl::run::shown_temperature(plan->temperature),
                                 "emulator, deterministic", "simulated annealing", "tabu search", "greedy descent"};
  if (rows.size() != std::size(solvers)) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json& row = rows[i];
    // Rows 0 and 1 are the emulator's and must say classical false; rows 2 to 4 must say true.
    if (!(is_string(field(row, "solver"), solvers[i]) && field(row, "classical") == Json(i >= 2) &&
          number(field(row, "runs")) == static_cast<double>(*seeds))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Each check adds its own problem and the rest still run, so one answer can collect several.
// Values that couldn't be read are carried on as empty optionals for the later checks to test.
void run_rule(const Json& request, const Json& result, Problems& problems) {
  const auto add = [&problems](std::string_view text) { add_rule(problems, 10, text); };

  const Json& program = field(request, "program");
  // The digest is taken over the program's text exactly as sent, without reading it as a program,
  // so a change in spacing alone gives another digest.
  const auto digest = program.is_string() ? std::optional<std::string>(hash::hex(hash::blake3(
                                                program.get_ref<const std::string&>())))
                                          : std::nullopt;
  if (!(digest && is_string(field(result, "program_digest"), *digest))) {
    add("the program's digest is not the request's program's");
  }

  const Seed seed = request_seed(request);
  if (!(seed.good && is_string(field(result, "seed"), std::to_string(seed.value)))) add("the seed is not the request's");

  const auto mode = mode_of(field(result, "mode"));
  if (!(mode && is_string(field(field(result, "member"), "kernel"), kernel_of(*mode)))) {
    add("the mode is not one of the three, or not the one the kernel runs");
  }

  const auto temperature = number(field(result, "temperature"));
  // Settle and quench need exactly 0 and sample anything above it; without a known mode no
  // temperature fits.
  const bool temperature_fits =
      mode && temperature && (*mode == Mode::sample ? *temperature > 0.0 : *temperature == 0.0);
  if (!temperature_fits) add("the temperature is not 0 for a deterministic run and above 0 for a sampling run");
  if (given(request, "temperature")) {
    const auto asked = temperature_value(field(request, "temperature"));
    if (!(asked && temperature && *asked == *temperature)) add("the temperature is not the request's");
  }

  const Json& restarts = field(result, "restarts");
  const bool restarts_usable = whole_within(restarts, 1, kMostRestarts);
  // The range is tested first so that the number is read only when it is one. The settle condition
  // stays out of restarts_usable, so the digest can still be checked when only that condition
  // fails.
  if (!(restarts_usable && (mode != Mode::settle || restarts.get<double>() == 1.0))) {
    add("the restarts are not from 1 to 100,000, and 1 for a settle");
  }
  const Json& sweeps = field(result, "sweeps");
  const bool sweeps_usable = whole_within(sweeps, 1, kMostSweeps);
  if (!sweeps_usable) add("the sweeps are not from 1 to 1,000,000");

  const auto state = cells(field(result, "state"));
  const auto variables = number(field(result, "variables"));
  if (!(state && variables && *variables == static_cast<double>(state->size()))) {
    add("the state is not 1 to 4096 cells of +, - and 0, as many as the variables");
  }

  const auto energy = energy_of(field(result, "energy"));
  if (!energy) add("the energy is not a whole number of 64 bits");

  // Hashes the cells as read above, so a state that can't be read is reported here as well.
  if (!(state && is_string(field(result, "state_hash"), zl::run::state_hash(*state)))) add("the state's hash is not its state's");

  // The digest is recomputed from the seed the answer states, not the request's. A wrong seed with
  // a digest that matches it is then reported once, as a wrong seed.
  const auto stated_seed = written_seed(field(result, "seed"));
  // All inputs must be usable before any is dereferenced or cast below. A temperature is required
  // only for sampling; the other modes use 0 when none can be read.
  const bool digest_usable = program.is_string() && stated_seed && mode &&
                             (*mode != Mode::sample || temperature) && restarts_usable && sweeps_usable && state &&
                             energy;
  bool digest_holds = false;
  if (digest_usable) {
    const std::string replay = zuverur_landscape::run::replay_digest(
        program.get_ref<const std::string&>(), *stated_seed, *mode, temperature.value_or(0.0),
        static_cast<std::uint64_t>(restarts.get<double>()), static_cast<std::uint32_t>(sweeps.get<double>()), *state,
        *energy);
    digest_holds = is_string(field(result, "replay"), replay);
  }
  // Also reported when an input was unusable and no digest could be computed.
  if (!digest_holds) add("the replay digest is not the one the program, the plan, the state and the energy give");

  if (!joules_form(field(result, "joules"))) add("the joules are not priced, with a meter's reading or null beside them");
  if (!verdict_word(field(result, "verdict"))) add("the verdict is not one of the four");
  const Json* truth = json::member(result, "truth");
  // A missing truth is refused, while an explicit null is accepted as no known lowest.
  if (!(truth != nullptr && (truth->is_null() || number(field(*truth, "lowest"))))) {
    add("the truth is not null or an object with the lowest energy");
  }
  if (!reached_holds(result, energy)) {
    add("whether the lowest was reached, and the verdict, are not what the truth and the energy give");
  }
}

void replay_rule(const Json& request, const Json& result, Problems& problems) {
  const auto asked = seeds_asked(request);
  const auto stated_seeds = number(field(result, "seeds"));
  if (!(asked && stated_seeds && *stated_seeds == static_cast<double>(*asked))) {
    add_rule(problems, 11, "the seeds are not the request's");
  }
  const Seed seed = request_seed(request);
  // If the seed count or the seed has no valid form, there is nothing to hold the lines against
  // and they count as not held.
  const bool lines_hold = asked && seed.good && replay_lines_hold(field(result, "lines"), seed.value, *asked);
  if (!lines_hold) add_rule(problems, 11, "the lines are not one a seed, each of its seven fields");
  // Runs only on lines whose form holds, so a malformed line gives one problem and not a second
  // about its digest.
  if (lines_hold && !replay_digests_hold(request, field(result, "lines"), seed.value, *asked)) {
    add_rule(problems, 11, "a line's replay digest is not the one the program, the plan, its state and its energy give");
  }
}

void row_rule(const Json& request, const Json& result, std::string_view op, const std::vector<Pair>& pairs,
              Problems& problems) {
  const Json& rows = field(result, "rows");
  bool rows_good = rows.is_array() && !rows.empty();
  if (rows_good) {
    for (const Json& row : rows) rows_good = rows_good && row.is_object();
  }
  // Any operation other than "compare" is checked as a sweep.
  const bool comparison = op == "compare";
  // Starts from the list's own form, so a list that is empty or holds a non-object also gets the
  // row problem below.
  bool rows_hold = rows_good;
  if (rows_good) {
    for (const Json& row : rows) {
      if (!(comparison ? compare_row_holds(row, pairs) : sweep_row_holds(row, pairs))) {
        rows_hold = false;
        break;
      }
    }
  } else {
    add_rule(problems, 12, "the rows are not a non-empty list of objects");
  }
  if (!rows_hold) add_rule(problems, 12, "a row names a kernel, a parity or a mode the member does not state");
  // Checked even when a row's own form failed, but only on a list of objects, since both functions
  // index the rows and look up their keys.
  if (rows_good && !(comparison ? compare_rows_follow(request, rows) : sweep_rows_follow(request, rows))) {
    add_rule(problems, 12, "the rows are not the ones the request's plans give, in their order");
  }
  if (comparison && !whole(field(result, "target"))) add_rule(problems, 12, "the comparison's target is not a whole number");
}

}  // namespace kiv_zuverur::engine::landscape
