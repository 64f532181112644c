// The rules of each landscape operation's answer: a run's figures against
// its request, recomputing the program's digest, the state's hash and the
// replay digest from the documents alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/landscape_rules.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::engine::landscape {

namespace {

using namespace reading;
using Mode = zuverur_landscape::run::Plan::Mode;

constexpr double kDefaultSeed = 1;
constexpr double kMostRestarts = 100000;
constexpr double kMostSweeps = 1000000;
constexpr double kTwoTo63 = 9223372036854775808.0;

const Json& field(const Json& object, std::string_view key) { return json::member_or_null(object, key); }

std::optional<Mode> mode_of(const Json& value) {
  if (is_string(value, "settle")) return Mode::settle;
  if (is_string(value, "quench")) return Mode::quench;
  if (is_string(value, "sample")) return Mode::sample;
  return std::nullopt;
}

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
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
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
  if (x < -kTwoTo63 || x >= kTwoTo63) return std::nullopt;
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return static_cast<std::int64_t>(x);
}

// 64-bit FNV-1a over one byte a cell, the cell's value plus 1.
std::string state_hash(const std::vector<std::int8_t>& state) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::int8_t cell : state) {
    hash ^= static_cast<std::uint8_t>(cell + 1);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
  return out;
}

bool verdict_word(const Json& value) { return one_of(value, {"unchecked", "solved", "missed", "failed"}); }

bool joules_form(const Json& joules) {
  if (!is_string(field(joules, "kind"), "priced") || !present(joules, "metered")) return false;
  const Json& metered = field(joules, "metered");
  return metered.is_null() ||
         (metered.is_object() && count(field(metered, "joules_micro")) && count(field(metered, "window_us")));
}

bool reached_holds(const Json& result, std::optional<std::int64_t> energy) {
  const Json& truth = field(result, "truth");
  const Json& verdict = field(result, "verdict");
  const Json* reached = json::member(result, "reached");
  if (!truth.is_object()) return reached != nullptr && reached->is_null() && verdict_word(verdict) &&
                                 !is_string(verdict, "missed");
  if (reached == nullptr || !reached->is_boolean()) return false;
  const auto lowest = number(field(truth, "lowest"));
  const bool hit = energy && lowest && *number(field(result, "energy")) == *lowest;
  if (reached->get<bool>() != hit) return false;
  if (!verdict_word(verdict) || is_string(verdict, "unchecked")) return false;
  return hit ? one_of(verdict, {"solved", "failed"}) : one_of(verdict, {"missed", "failed"});
}

}  // namespace

void run_rule(const Json& request, const Json& result, Problems& problems) {
  const auto add = [&problems](std::string_view text) { add_rule(problems, 10, text); };

  const Json& program = field(request, "program");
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
  const bool temperature_fits =
      mode && temperature && (*mode == Mode::sample ? *temperature > 0.0 : *temperature == 0.0);
  if (!temperature_fits) add("the temperature is not 0 for a deterministic run and above 0 for a sampling run");
  if (given(request, "temperature")) {
    const auto asked = temperature_value(field(request, "temperature"));
    if (!(asked && temperature && *asked == *temperature)) add("the temperature is not the request's");
  }

  const Json& restarts = field(result, "restarts");
  const bool restarts_usable = whole_within(restarts, 1, kMostRestarts);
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

  if (!(state && is_string(field(result, "state_hash"), state_hash(*state)))) add("the state's hash is not its state's");

  const auto stated_seed = written_seed(field(result, "seed"));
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
  if (!digest_holds) add("the replay digest is not the one the program, the plan, the state and the energy give");

  if (!joules_form(field(result, "joules"))) add("the joules are not priced, with a meter's reading or null beside them");
  if (!verdict_word(field(result, "verdict"))) add("the verdict is not one of the four");
  const Json* truth = json::member(result, "truth");
  if (!(truth != nullptr && (truth->is_null() || number(field(*truth, "lowest"))))) {
    add("the truth is not null or an object with the lowest energy");
  }
  if (!reached_holds(result, energy)) {
    add("whether the lowest was reached, and the verdict, are not what the truth and the energy give");
  }
}

}  // namespace kiv_zuverur::engine::landscape
