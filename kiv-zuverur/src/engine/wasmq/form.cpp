/*
 * Holds the small checks and helpers that the rules share: reading numbers, digests and lists out
 * of JSON of any shape, arithmetic that stops at a maximum, the building of sentences, and what
 * each version of the profile allows. The readers answer a wrong shape with an empty value or
 * false, so callers can chain them without testing first. `members` and the `..._pinned` checks
 * are built on these.
 */
#include "engine/wasmq/form.hpp"

#include <algorithm>
#include <cmath>

#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::wasmq {

namespace {

// 2^53 - 1: up to here a double holds each whole number exactly.
constexpr double kMostWhole = 9007199254740991.0;

bool named_in(Names names, std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); }

}  // namespace

std::optional<std::uint64_t> count(const Json& value) {
  // Integers are taken as they are held, so no conversion can blur them;
  // every other spelling goes through its double.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // An integer past `kMostCount` is not refused here but falls through to the test of its
    // double.
    if (u <= kMostCount) return u;
  } else if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    if (i >= 0 && static_cast<std::uint64_t>(i) <= kMostCount) return static_cast<std::uint64_t>(i);
  }
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well. 3.0 gives 3, while 0.5 and -1 give nothing.
  if (!(d >= 0.0 && d <= kMostWhole) || std::trunc(d) != d) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

std::uint64_t count_or_zero(const Json& value) { return count(value).value_or(0); }

const Json::array_t& elements(const Json& value) {
  // Static because a reference to it is returned. For an array the reference points into `value`,
  // which must outlive it.
  static const Json::array_t kNone;
  return value.is_array() ? value.get_ref<const Json::array_t&>() : kNone;
}

// Unlike `count`, this takes negative numbers too, so -3 and 4.0 are whole and 0.5 is not.
bool whole(const Json& value) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  return std::fabs(d) <= kMostWhole && std::trunc(d) == d;
}

bool digest(const Json& value) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool bit_string(const Json& value) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  // An empty string passes, as it has no character to fail.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '1'; });
}

// Compares before adding, since `a + b` could already have wrapped round to a small number.
Wide add(Wide a, Wide b) { return a > kMostWide - b ? kMostWide : a + b; }

Wide times(Wide a, Wide b) {
  // Also keeps the division below from dividing by zero.
  if (a == 0 || b == 0) return 0;
  return a > kMostWide / b ? kMostWide : a * b;
}

std::string decimal(Wide value) { return text::wide_decimal(value); }

std::string sentence(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

std::string in_quotes(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // Only quotes and backslashes are escaped; other characters, control characters included, go
    // in as they are.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string_view profile(Version version) {
  return version == Version::one ? "kiv.zuverur.wasmq/1" : "kiv.zuverur.wasmq/2";
}

std::string_view result_format(Version version) {
  return version == Version::one ? "kiv.zuverur.wasmq.result/1" : "kiv.zuverur.wasmq.result/2";
}

bool method_allowed(Version version, const Json& method) {
  return method == "stabilizer" || (version == Version::two && method == "exact");
}

std::optional<Json> accuracy(Version version, const Json& method) {
  // Version one gives this class whatever the method; under version two a method that is neither
  // of the known ones gives nothing.
  if (version == Version::one || method == "stabilizer") return Json{{"class", "exact"}};
  if (method == "exact") return Json{{"class", "bit-exact"}};
  return std::nullopt;
}

std::uint64_t most_qubits(Version version, const Json& method) {
  return version == Version::two && method == "exact" ? 26 : 32768;
}

Json unmetered_energy() { return Json{{"unmetered", kUnmeteredReason}}; }

bool program_pinned(const Json& program) {
  const auto bytes = count(json::member_or_null(program, "bytes"));
  return digest(json::member_or_null(program, "blake3")) && bytes && *bytes >= 1 && *bytes <= kMostProgramBytes;
}

// Sets no upper limit on a module's length; a prior, checked below, may even have 0 bytes, while a
// module needs at least 1.
bool module_pinned(const Json& module) {
  const auto bytes = count(json::member_or_null(module, "bytes"));
  return json::member_or_null(module, "name").is_string() && digest(json::member_or_null(module, "blake3")) && bytes &&
         *bytes >= 1;
}

bool prior_pinned(const Json& prior) {
  return json::member_or_null(prior, "name").is_string() && digest(json::member_or_null(prior, "blake3")) &&
         count(json::member_or_null(prior, "bytes")).has_value();
}

bool inputs_whole(const Json& inputs) {
  // An empty object passes, but missing inputs, read as null, do not.
  if (!inputs.is_object()) return false;
  return std::all_of(inputs.begin(), inputs.end(), [](const Json& v) { return whole(v); });
}

void members(unsigned rule, const Json& value, std::string_view name, Names required, Names optional,
             std::vector<std::string>& problems) {
  const std::string head = "rule " + std::to_string(rule) + ": " + std::string(name);
  // Ends after one sentence, rather than listing each required member as missing.
  if (!value.is_object()) {
    problems.push_back(head + " is not an object");
    return;
  }
  for (std::string_view m : required) {
    if (!value.contains(m)) problems.push_back(head + " has no `" + std::string(m) + "`");
  }
  // Unknown members are reported after the missing ones, in the order the document holds them.
  for (const auto& [m, v] : value.items()) {
    if (!named_in(required, m) && !named_in(optional, m)) {
      problems.push_back(head + " holds `" + m + "`, which the text does not define");
    }
  }
}

}  // namespace kiv_zuverur::engine::wasmq
