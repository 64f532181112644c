/*
 * Reads the intents a request states and refuses a malformed one with a message that names its
 * first fault. `intents` turns null, an object or a list into a list and runs `shape` on each
 * element; `shape` checks member names, then the kind, then the values through a helper for that
 * kind. `fit` is a separate step, since it needs the program's bit count, which `shape` does not
 * have. Errors from `shape` carry no code; `intents` and `fit` tag theirs J020.
 */
#include "engine/verdict/verdict.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "engine/catalog/catalog.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/refusal.hpp"
#include "engine/verdict/distribution.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::verdict {

namespace {

constexpr std::array<std::string_view, 4> kKinds = {"distribution", "equivalent", "prepares", "sampled"};
// Holds the kinds as well: a new kind missing here would be refused as an unknown name before the
// kinds are counted. The order shows in the error text.
constexpr std::array<std::string_view, 12> kFields = {"distribution", "equivalent", "prepares", "sampled",
                                                       "tolerance",    "test",       "alpha",    "shots",
                                                       "seed",         "require",    "note",     "name"};
// Members that only a statistical test takes, in the order they are named.
constexpr std::array<std::string_view, 4> kTestFields = {"test", "alpha", "shots", "seed"};

// The message in `sampled_members` spells this limit out in digits, so the two must change
// together.
constexpr std::uint64_t kMostShots = 1000000;

Error refused(std::string message) { return refusal::tag(std::move(message), "J020"); }
// Tags an error that may already end in a code of its own, as one from the program reader does;
// both codes then stand in the message.
Error refused(Error inner) { return refusal::tag(std::move(inner), "J020"); }

// The pointer leads into `object` and lasts no longer than it. A member that is present but null
// gives a pointer, not nullptr, so callers can tell null from absent.
const Json* member(const Json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

bool is_bit_string(std::string_view outcome) {
  // The empty string needs its own test, because `all_of` is true of an empty range.
  return !outcome.empty() && std::all_of(outcome.begin(), outcome.end(), [](char c) { return c == '0' || c == '1'; });
}

// Does not depend on the locale, and takes negative char values, which `std::isspace` must not be
// given.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, which has to outlive it.
std::string_view trimmed_end(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trimmed(std::string_view text) {
  text = trimmed_end(text);
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  return text;
}

using text::joined;

Status stated_distribution(std::string_view kind, const Json& stated) {
  const std::string name(kind);
  if (!stated.is_object()) {
    return Error{"\"" + name + "\" is an object of bit strings and probabilities, as {\"00\": 0.5, \"11\": 0.5}"};
  }
  double sum = 0.0;
  for (const auto& [outcome, p] : stated.items()) {
    // The type is tested first because `get<double>` throws on a value that is not a number. An
    // integer 1 passes as a probability.
    if (!p.is_number() || p.get<double>() < 0.0 || p.get<double>() > 1.0) {
      return Error{name + ": " + outcome + " takes a probability, 0 to 1"};
    }
    if (!is_bit_string(outcome)) return Error{name + ": " + outcome + " is not a bit string (the highest bit first)"};
    sum = sum + p.get<double>();
  }
  // Written as a negated `<=` so that a sum that is not a number is refused too. The halves 0.5
  // and 0.4999999995 pass as rounding, 0.5 and 0.49 do not; an empty object sums to 0.
  if (stated.empty() || !(std::fabs(sum - 1.0) <= tolerance::kSameProbability)) {
    return Error{name + ": its probabilities sum to " + text::display(sum) + ", not 1"};
  }
  return success();
}

// Test, alpha and shots have no defaults and must be stated; the seed may be left out.
Status sampled_members(const Json& intent) {
  if (member(intent, "tolerance") != nullptr) {
    return Error{"a sampled intent takes no tolerance: its test and alpha say how close"};
  }
  const Json* test = member(intent, "test");
  if (test == nullptr || !test->is_string()) {
    return Error{"a sampled intent states its test: \"test\", one of chi_squared or g_test"};
  }
  const std::string& named = test->get_ref<const std::string&>();
  if (named != "chi_squared" && named != "g_test") {
    return Error{"\"test\": " + named + " is not a test here; the tests are chi_squared and g_test"};
  }
  const Json* alpha = member(intent, "alpha");
  // Both ends are excluded, so 0 and 1 are refused, unlike the tolerance of a distribution, which
  // may be either.
  if (alpha == nullptr || !alpha->is_number() || !(alpha->get<double>() > 0.0 && alpha->get<double>() < 1.0)) {
    return Error{"a sampled intent states its significance level: \"alpha\", between 0 and 1, as 0.01"};
  }
  // The value counts, not its spelling: 100.0 is a whole number, 100.5 is not. The range is tested
  // only once a number was read.
  const auto shots = catalog::whole_number(member(intent, "shots"));
  if (!shots || *shots < 1 || *shots > kMostShots) {
    return Error{"a sampled intent states its sample size: \"shots\", 1 to 1000000"};
  }
  const Json* seed = member(intent, "seed");
  if (seed != nullptr && !catalog::whole_number(seed)) return Error{"\"seed\" is a whole number"};
  return success();
}

Status reference_program(std::string_view kind, const Json& intent, const Json& reference) {
  const std::string name(kind);
  if (member(intent, "tolerance") != nullptr) return Error{"a " + name + " intent takes no tolerance"};
  if (!reference.is_string()) return Error{"\"" + name + "\" is the reference program's text"};
  const std::string& text = reference.get_ref<const std::string&>();
  // The ending is tested on text trimmed at the end only, while the message shows it trimmed at
  // both: "  bell.qasm \n" is reported as bell.qasm. A semicolon marks program text, so
  // "bell.qasm;" goes on to the reader.
  const std::string_view end_trimmed = trimmed_end(text);
  // A file name given where the text belongs: say so, rather than let the
  // reader fail on it with a syntax error.
  if (text.find(';') == std::string::npos && end_trimmed.size() >= 5 && end_trimmed.ends_with(".qasm")) {
    return Error{"\"" + name + "\" is the reference program's text, not its file name (" +
                 std::string(trimmed(text)) + ")"};
  }
  // Only whether the text reads matters here; the program that was read is dropped.
  const auto reading = qasm::read(text);
  if (!reading.ok()) return Error::wrapped("the reference does not read: ", reading.error().to_error());
  return success();
}

Status outcomes_fit(const Json& intent, std::string_view kind, std::uint32_t bits, const std::string& prefix) {
  const Json* stated = member(intent, kind);
  // An intent of another kind passes, which lets `fit` try both kinds on each intent.
  if (stated == nullptr || !stated->is_object()) return success();
  for (const auto& [outcome, p] : stated->items()) {
    // One character stands for one bit, so the length decides: "01" fits 2 bits, but neither 3 nor
    // 0. `shape` has already checked the characters.
    if (outcome.size() != bits) {
      return Error{refused(prefix + std::string(kind) + ": " + outcome + " is not an outcome of the program's " +
                           std::to_string(bits) + " bits (the highest bit first)")};
    }
  }
  return success();
}

}  // namespace

bool asked(const Json& request) {
  if (!request.is_object()) return false;
  const auto intent = request.find("intent");
  // An intent that is present but malformed, such as an empty list, still counts as asking, so
  // that it reaches `intents` and is refused there instead of being ignored.
  if (intent != request.end() && !intent->is_null()) return true;
  const auto v = request.find("verdict");
  return v != request.end() && v->is_boolean() && v->get<bool>();
}

Result<std::string> shape(const Json& intent) {
  if (!intent.is_object()) {
    return Error{"an intent is an object, as {\"distribution\": {...}} or {\"equivalent\": \"<the reference program>\"}"};
  }
  // Every name is looked up before the kind is counted, so that a misspelt
  // kind ("distributon") is named rather than taken for a missing one.
  for (const auto& [name, value] : intent.items()) {
    if (std::find(kFields.begin(), kFields.end(), name) == kFields.end()) {
      return Error{"`" + name + "` is not a field of an intent (" + joined(kFields) + ")"};
    }
  }
  // Presence counts, not the value: {"distribution": null, "equivalent": 3} names two kinds.
  const auto named = [&](std::string_view k) { return member(intent, k) != nullptr; };
  if (std::count_if(kKinds.begin(), kKinds.end(), named) != 1) {
    return Error{"an intent names one of distribution, equivalent, prepares or sampled"};
  }
  // The count of exactly one above guarantees a hit, so the iterator can be dereferenced.
  const std::string_view kind = *std::find_if(kKinds.begin(), kKinds.end(), named);
  if (kind != "sampled") {
    // The loop follows the order of `kTestFields`, not that of the intent: with "seed" written
    // before "test", the message names "test".
    for (std::string_view field : kTestFields) {
      if (member(intent, field) != nullptr) {
        return Error{"a " + std::string(kind) + " intent takes no " + std::string(field) +
                     ": only a sampled intent is a statistical test"};
      }
    }
  }
  const Json* require = member(intent, "require");
  if (require != nullptr && !(require->is_string() && require->get_ref<const std::string&>() == "proof")) {
    return Error{"\"require\" takes \"proof\""};
  }
  const Json& value = *member(intent, kind);
  if (kind == "distribution" || kind == "sampled") {
    // Runs before the test members are looked at, so {"sampled": [1]} is told about its object,
    // not about its missing test.
    KIV_CHECK(stated_distribution(kind, value));
    if (kind == "sampled") {
      KIV_CHECK(sampled_members(intent));
    } else if (const Json* tolerance = member(intent, "tolerance")) {
      if (!tolerance->is_number() || !(tolerance->get<double>() >= 0.0 && tolerance->get<double>() <= 1.0)) {
        return Error{"\"tolerance\" is a total variation distance, 0 to 1"};
      }
    }
  } else {
    KIV_CHECK(reference_program(kind, intent, value));
  }
  return std::string(kind);
}

Result<std::vector<Json>> intents(const Json& intent) {
  std::vector<Json> list;
  if (intent.is_null()) return list;
  if (intent.is_array()) {
    // Null means no intent was stated and gives an empty result; an empty list is taken as a
    // mistake.
    if (intent.empty()) return Error{refused("\"intent\" is an empty list: give at least one intent")};
    list.assign(intent.begin(), intent.end());
  } else if (intent.is_object()) {
    list.push_back(intent);
  } else {
    return Error{refused(
        "\"intent\" is an intent, as {\"distribution\": {\"00\": 0.5, \"11\": 0.5}}, {\"equivalent\": \"<the "
        "reference program>\"} or {\"sampled\": {...}, \"test\", \"alpha\", \"shots\"}, or a list of them")};
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto kind = shape(list[i]);
    if (kind.ok()) continue;
    // The first fault refuses the whole list. Places count from 1 and appear only when there are
    // several, so a list of one reads like a bare intent.
    return refused(list.size() == 1 ? kind.error()
                                    : Error::wrapped("intent " + std::to_string(i + 1) + ": ", kind.error()));
  }
  return list;
}

Status fit(const std::vector<Json>& intents, std::uint32_t bits) {
  for (std::size_t i = 0; i < intents.size(); ++i) {
    const Json& intent = intents[i];
    if (!intent.is_object()) continue;
    // Numbered over the whole list, as in `intents`, so that a place means the same intent in both
    // messages.
    const std::string prefix = intents.size() >= 2 ? "intent " + std::to_string(i + 1) + ": " : "";
    KIV_CHECK(outcomes_fit(intent, "distribution", bits, prefix));
    KIV_CHECK(outcomes_fit(intent, "sampled", bits, prefix));
  }
  return success();
}

}  // namespace kiv_zuverur::engine::verdict
