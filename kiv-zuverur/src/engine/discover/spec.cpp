/*
 * Turns a JSON document into a checked specification, and derives from it a digest and the list of
 * input sizes to judge at. Reading goes member by member through small readers, each of which
 * returns either a value or a fault; only a document that reads in full goes on to `check`, which
 * tests the meaning of what was read. The lists of input values are stored as given. The size
 * count and the digest use them in that form, while `instances` sorts them and drops repeats on
 * its own copies.
 */
#include "engine/discover/spec.hpp"

#include <algorithm>
#include <cmath>

#include "engine/receipt.hpp"
#include "engine/run/run.hpp"
#include "hash.hpp"
#include "qasm/read/binding.hpp"
#include "text.hpp"
#include "typed_json.hpp"

namespace kiv_zuverur::engine::discover {

namespace {

using Json = nlohmann::ordered_json;
using typed_json::member;
using typed_json::Value;

// The order must follow the enumerators of `Task`, and likewise below for `Connectivity`: the
// readers cast a position in the array to the enum, and `word` indexes the array by the enum's
// value.
constexpr std::array<std::string_view, 2> kTaskWords = {"equivalent", "prepares"};
constexpr std::array<std::string_view, 2> kConnectivityWords = {"all", "line"};

// A word of two, written as the string or as a map of the word alone to
// null. An unknown word names both accepted ones: "expected `a` or `b`".
Result<std::size_t> word_of(const Value& value, const std::array<std::string_view, 2>& words) {
  // The unknown word is caught here so that the message names both accepted words. Other shapes,
  // such as null or a map of two members, fall through to `typed_json::variant`, which words their
  // faults.
  if (value.is_string() || (value.is_object() && value.members.size() == 1)) {
    const std::string_view given = value.is_string() ? value.text : value.members[0].name;
    if (std::find(words.begin(), words.end(), given) == words.end()) {
      return Error{"unknown variant `" + text::excerpt(given) + "`, expected `" + std::string(words[0]) + "` or `" +
                   std::string(words[1]) + "`"};
    }
  }
  return typed_json::variant(value, words);
}

Result<Task> read_task(const Value& value) {
  KIV_TRY(const std::size_t k, word_of(value, kTaskWords));
  return static_cast<Task>(k);
}

Result<Connectivity> read_connectivity(const Value& value) {
  KIV_TRY(const std::size_t k, word_of(value, kConnectivityWords));
  return static_cast<Connectivity>(k);
}

Result<std::map<std::string, std::vector<std::int64_t>, std::less<>>> read_inputs(const Value& value) {
  return typed_json::map<std::map<std::string, std::vector<std::int64_t>, std::less<>>>(
      value, [](const Value& list) { return typed_json::sequence<std::int64_t>(list, typed_json::i64); });
}

Result<std::optional<std::vector<std::string>>> read_gates(const Value& value) {
  // Null means that every gate is allowed, which differs from an empty list: that one is kept as a
  // list with no names in it, and the digest tells the two apart.
  if (value.is_null()) return std::optional<std::vector<std::string>>();
  KIV_TRY(std::vector<std::string> names, typed_json::sequence<std::string>(value, typed_json::string));
  return std::optional<std::vector<std::string>>(std::move(names));
}

Result<std::map<std::string, double, std::less<>>> read_cost(const Value& value) {
  return typed_json::map<std::map<std::string, double, std::less<>>>(value, typed_json::f64);
}

Result<Axes> read_axes(const Value& value) {
  KIV_TRY(std::vector<std::string> names, typed_json::sequence<std::string>(value, typed_json::string));
  // `Axes` holds exactly two names, so the length must be settled before the elements are moved
  // out.
  if (names.size() != 2) {
    return Error{"invalid length " + std::to_string(names.size()) + ", expected a tuple of size 2"};
  }
  return Axes{std::move(names[0]), std::move(names[1])};
}

Result<Budget> read_budget(const Value& value) {
  Budget budget;
  // The sequence form may stop after any member, even before the first.
  if (value.is_array() && value.elements.empty()) return budget;
  // Each member may be left out or be null, and either way the limit stays unset. Values are held
  // to their type alone: an evaluation count of -1 is refused as no u64, while -5 seconds reads.
  // The closing 1 is the shortest list accepted here, which is why the empty list is handled
  // above.
  KIV_CHECK(typed_json::record(value, "struct Budget",
                               {member("evaluations", false, budget.evaluations, typed_json::nullable(typed_json::u64)),
                                member("seconds", false, budget.seconds, typed_json::nullable(typed_json::f64)),
                                member("joules", false, budget.joules, typed_json::nullable(typed_json::f64))},
                               1));
  return budget;
}

Result<Spec> read_spec(const Value& value) {
  Spec spec;
  // The member order is also the order of the values when the document is a list. The closing 7 is
  // the shortest such list: it reaches `cost`, the last required member, so `axes` and `budget`
  // may be missing at the end, but a list of six values is refused.
  KIV_CHECK(typed_json::record(
      value, "struct Spec",
      {member("name", true, spec.name, typed_json::string), member("task", true, spec.task, read_task),
       member("reference", true, spec.reference, typed_json::string), member("inputs", true, spec.inputs, read_inputs),
       member("gates", false, spec.gates, read_gates),
       member("connectivity", false, spec.connectivity, read_connectivity), member("cost", true, spec.cost, read_cost),
       member("axes", false, spec.axes, read_axes), member("budget", false, spec.budget, read_budget)},
      7));
  return spec;
}

std::string measure_list() {
  std::string out;
  for (std::string_view name : kMeasures) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

bool is_measure(std::string_view name) {
  return std::find(kMeasures.begin(), kMeasures.end(), name) != kMeasures.end();
}

// `digits` (decimal, most significant first) times `factor`.
std::string times(const std::string& digits, std::uint64_t factor) {
  std::string out;
  // The carry stays below `factor`, so a step adds up to less than 10 × 2^64 and fits 128 bits
  // with ease. For "12" times 12: 2 × 12 = 24 writes 4 and carries 2, 12 + 2 = 14 writes 4 and
  // carries 1, the loop below writes 1, and reversing gives "144".
  unsigned __int128 carry = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    carry += static_cast<unsigned __int128>(*it - '0') * factor;
    out.push_back(static_cast<char>('0' + static_cast<int>(carry % 10)));
    carry /= 10;
  }
  for (; carry > 0; carry /= 10) out.push_back(static_cast<char>('0' + static_cast<int>(carry % 10)));
  std::reverse(out.begin(), out.end());
  return out;
}

// The number of sizes the lists make, counted as given; past 64 bits it is
// still written exactly.
Status check_sizes(const std::map<std::string, std::vector<std::int64_t>, std::less<>>& inputs) {
  // Empty lists are refused before anything is multiplied. A factor of 0 would turn the count into
  // a run of zeros, and the comparison by length below needs a number without leading zeros.
  for (const auto& [name, values] : inputs) {
    if (values.empty()) return Error{"the specification checks no size: give each input at least one value"};
  }
  // With no inputs the product stays 1, for the single empty instance.
  std::string count = "1";
  for (const auto& [name, values] : inputs) count = times(count, values.size());
  const std::string most = std::to_string(kMostSizes);
  // Decimal texts without leading zeros compare as numbers: the longer one is greater, and at
  // equal length the order of the characters decides, so "65" > "64" is refused and "8" passes
  // because it is shorter.
  if (count.size() > most.size() || (count.size() == most.size() && count > most)) {
    return Error{"the specification checks " + count + " sizes; at most " + most};
  }
  return success();
}

}  // namespace

std::string_view word(Task task) { return kTaskWords[static_cast<std::size_t>(task)]; }

std::string_view word(Connectivity connectivity) { return kConnectivityWords[static_cast<std::size_t>(connectivity)]; }

Axes default_axes() { return {"two_qubit", "depth"}; }

Result<Spec> Spec::from_json(const nlohmann::ordered_json& document) {
  Result<Spec> read = read_spec(typed_json::from_document(document));
  if (!read.ok()) return Error::wrapped("the specification: ", read.error());
  // A fault from the check is returned without the prefix that a reading fault gets above.
  KIV_CHECK(read->check());
  return read;
}

// The rules run in a fixed order and the first broken one is reported, so moving a block changes
// which message a document with several faults gets.
Status Spec::check() const {
  if (cost.empty()) return Error{"the specification gives no cost: weigh at least one measure"};
  for (const auto& [name, weight] : cost) {
    if (!is_measure(name)) {
      return Error{"the cost names `" + text::excerpt(name) + "`, which is not a measure; the measures are " +
                   measure_list()};
    }
    // The finiteness test comes first because a NaN compares false with 0 and would slip past the
    // second test. Negative zero is not below 0.0 and is accepted.
    if (!std::isfinite(weight) || weight < 0.0) {
      return Error{"the cost's weight on `" + name + "` is " + text::display(weight) +
                   "; a weight is a finite number, 0 or more"};
    }
  }
  for (const std::string& axis : axes) {
    if (!is_measure(axis)) {
      return Error{"the axis `" + text::excerpt(axis) + "` is not a measure; the measures are " + measure_list()};
    }
  }
  Result<std::vector<std::string>> declared = qasm::inputs(reference);
  if (!declared.ok()) return Error::wrapped("the reference: ", declared.error());
  const std::set<std::string, std::less<>> taken(declared->begin(), declared->end());
  std::set<std::string, std::less<>> given;
  for (const auto& [name, values] : inputs) given.insert(name);
  // The two sets must be equal, so both an input without values and values for an input the
  // reference does not take are refused. The sets are ordered, which lists the names in the same
  // order on every run.
  if (taken != given) {
    return Error{"the reference takes inputs " + name_set(taken) + ", and the specification gives values for " +
                 name_set(given)};
  }
  return check_sizes(inputs);
}

// The text hashed here decides whether two specifications count as the same, so adding, dropping
// or renaming a member changes every digest, including those already stored. Lists go in as given:
// reordering gates or repeating an input value gives another digest.
std::string Spec::digest() const {
  Json document = Json::object();
  document["name"] = name;
  document["task"] = word(task);
  document["reference"] = reference;
  Json given = Json::object();
  for (const auto& [input, values] : inputs) given[input] = values;
  document["inputs"] = std::move(given);
  document["gates"] = gates ? Json(*gates) : Json(nullptr);
  document["connectivity"] = word(connectivity);
  Json weights = Json::object();
  for (const auto& [measure, weight] : cost) {
    // The fields are public, so a specification built by hand may never have passed `check`. JSON
    // has no form for NaN or infinity, and the program stops rather than hash such a weight.
    if (!std::isfinite(weight)) stop_program("a specification is JSON");
    weights[measure] = weight;
  }
  document["cost"] = std::move(weights);
  document["axes"] = Json::array({axes[0], axes[1]});
  // The budget is written as an empty object whatever it holds, so changing the limits keeps the
  // digest.
  document["budget"] = Json::object();
  std::string canonical;
  receipt::write(document, canonical);
  return run::hex(hash::blake3(canonical));
}

std::vector<Instance> Spec::instances() const {
  // Starting from one empty instance makes the product work: each input multiplies the list by its
  // distinct values, and with no inputs the empty instance remains. An empty list of values would
  // leave no instance at all, which `check` rules out.
  std::vector<Instance> out(1);
  for (const auto& [input, given] : inputs) {
    std::vector<std::int64_t> values = given;
    // `std::unique` drops only neighbouring repeats, so the values must be sorted first.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<Instance> next;
    next.reserve(out.size() * values.size());
    // Going over the instances outside and the values inside makes earlier names vary slowest. For
    // m = {2, 1} and n = {4, 3, 3} the list grows from 1 to 2 to 4: (1, 3), (1, 4), (2, 3), (2,
    // 4).
    for (const Instance& instance : out) {
      for (const std::int64_t value : values) {
        Instance copy = instance;
        copy.insert_or_assign(input, value);
        next.push_back(std::move(copy));
      }
    }
    out = std::move(next);
  }
  return out;
}

std::string describe(const Instance& instance) {
  std::string out;
  for (const auto& [name, value] : instance) {
    if (!out.empty()) out += ", ";
    out += name + " = " + std::to_string(value);
  }
  return out;
}

std::string name_set(const std::set<std::string, std::less<>>& names) {
  std::string out = "{";
  for (const std::string& name : names) {
    // The opening brace is already in `out`, so a size above 1 means that a name has been written.
    if (out.size() > 1) out += ", ";
    out += text::quoted(name);
  }
  return out + "}";
}

}  // namespace kiv_zuverur::engine::discover
