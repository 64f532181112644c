/*
 * Pins down how a specification is read, checked, expanded into sizes and digested. The tests
 * start from one small document that reads, change some of its members through `spec_with`, and
 * compare the resulting fault, instances or digest with what is wanted. Messages are mostly
 * compared in full, so a change of wording in the reader or the check shows up here. The digest
 * cases separate what must leave the digest alone from what must change it.
 */
#include "engine/discover/spec.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace kiv_zuverur::engine::discover {
namespace {

using Json = nlohmann::ordered_json;

// This reference takes one input, `n`, so a document that uses it must also give values for `n` to
// pass the check.
constexpr const char* kSized = "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\n";
// The names stand in the order of `kMeasures`, joined as the messages join them; a change to that
// array must be repeated here.
constexpr const char* kMeasureNames =
    "qubits, gates, one_qubit, two_qubit, three_qubit, t_count, non_clifford, depth, two_qubit_depth";

// Marks a member to leave out.
const Json kAbsent = "(absent)";

// A specification that reads, with `extra` members merged in (kAbsent
// removes the member).
Json spec_with(const Json& extra) {
  // The optional members are left out, so the plain document also exercises their defaults.
  Json document = {{"name", "bell"},
                   {"task", "equivalent"},
                   {"reference", "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n"},
                   {"inputs", Json::object()},
                   {"cost", {{"gates", 1}}}};
  // The merge is shallow: a given member replaces the old one whole, so a new `cost` does not keep
  // the weight on `gates`.
  for (const auto& [name, value] : extra.items()) {
    if (value == kAbsent) {
      document.erase(name);
    } else {
      document[name] = value;
    }
  }
  return document;
}

std::string fault_of(const Json& document) {
  const Result<Spec> read = Spec::from_json(document);
  // Success is given a text of its own, so that one table can hold both documents that read and
  // documents that are refused.
  return read.ok() ? std::string("(reads)") : read.error().message;
}

std::string digest_of(const Json& document) {
  const Result<Spec> read = Spec::from_json(document);
  // The expectation records a failure without leaving the function, hence the guarded return
  // below, which does not touch the value of a failed read.
  EXPECT_TRUE(read.ok()) << read.error().message;
  return read.ok() ? read->digest() : std::string();
}

// Cases whose message begins with "the specification: " fail while the document is read; the
// others fail in the check that follows. Each row breaks one rule or sits just on the accepted
// side of it, such as a weight of 0 or of -0.0, or the same measure on both axes.
TEST(DiscoverSpec, ReadingAndCheckingGiveTheFirstFault) {
  // The base document's `inputs` is empty, so this reference alone makes the names disagree.
  const Json sized = {{"reference", kSized}};
  const struct {
    const char* name;
    Json document;
    std::string want;
  } cases[] = {
      {"no cost", spec_with({{"cost", kAbsent}}), "the specification: missing field `cost`"},
      {"an empty cost", spec_with({{"cost", Json::object()}}),
       "the specification gives no cost: weigh at least one measure"},
      {"a cost on no measure, named after a good one", spec_with({{"cost", {{"depth", 1}, {"width", 1}}}}),
       std::string("the cost names `width`, which is not a measure; the measures are ") + kMeasureNames},
      {"a negative weight", spec_with({{"cost", {{"depth", -1}}}}),
       "the cost's weight on `depth` is -1; a weight is a finite number, 0 or more"},
      {"a fractional negative weight", spec_with({{"cost", {{"t_count", -0.25}}}}),
       "the cost's weight on `t_count` is -0.25; a weight is a finite number, 0 or more"},
      {"a zero weight", spec_with({{"cost", {{"depth", 0}}}}), "(reads)"},
      {"a negative zero weight", spec_with({{"cost", {{"depth", -0.0}}}}), "(reads)"},
      {"an axis that is no measure", spec_with({{"axes", {"depth", "area"}}}),
       std::string("the axis `area` is not a measure; the measures are ") + kMeasureNames},
      {"both axes on one measure", spec_with({{"axes", {"depth", "depth"}}}), "(reads)"},
      {"three axes", spec_with({{"axes", {"depth", "gates", "qubits"}}}),
       "the specification: invalid length 3, expected a tuple of size 2"},
      {"axes as a map", spec_with({{"axes", Json::object({{"x", 1}})}}),
       "the specification: invalid type: map, expected a sequence"},
      {"inputs the reference takes, none given", spec_with(sized),
       "the reference takes inputs {\"n\"}, and the specification gives values for {}"},
      {"inputs given to a reference that takes none", spec_with({{"inputs", {{"m", {1}}}}}),
       "the reference takes inputs {}, and the specification gives values for {\"m\"}"},
      {"an input without values", spec_with({{"reference", kSized}, {"inputs", {{"n", Json::array()}}}}),
       "the specification checks no size: give each input at least one value"},
      {"an input value with a fraction", spec_with({{"reference", kSized}, {"inputs", {{"n", {3.5}}}}}),
       "the specification: invalid type: floating point `3.5`, expected i64"},
      {"a task with a capital", spec_with({{"task", "Equivalent"}}),
       "the specification: unknown variant `Equivalent`, expected `equivalent` or `prepares`"},
      {"an unknown connectivity", spec_with({{"connectivity", "ring"}}),
       "the specification: unknown variant `ring`, expected `all` or `line`"},
      {"a task as a map of the word to null", spec_with({{"task", {{"prepares", nullptr}}}}), "(reads)"},
      {"a reference that does not split into tokens", spec_with({{"reference", "OPENQASM 3.0;\n\xff\n"}}),
       "(refused by the reference)"},
      {"a negative evaluation budget", spec_with({{"budget", {{"evaluations", -1}}}}),
       "the specification: invalid value: integer `-1`, expected u64"},
      {"a negative time budget", spec_with({{"budget", {{"seconds", -5}, {"joules", nullptr}}}}), "(reads)"},
      {"a weight given as text", spec_with({{"cost", {{"depth", "1"}}}}),
       "the specification: invalid type: string \"1\", expected f64"},
      {"a document as a list of seven values",
       Json::array({"bell",
                    "prepares",
                    "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n",
                    Json::object(),
                    nullptr,
                    "line",
                    {{"depth", 1}}}),
       "(reads)"},
      {"a document as a list of six values",
       Json::array({"bell", "prepares", "OPENQASM 3.0;\n", Json::object(), nullptr, "line"}),
       "the specification: invalid length 6, expected struct Spec with 9 elements"},
  };
  for (const auto& c : cases) {
    const std::string got = fault_of(c.document);
    // The rest of this message is worded by the reader of the reference, so the test holds only
    // its prefix, which shows that the fault came from the reference and not from the JSON.
    if (c.want == "(refused by the reference)") {
      EXPECT_EQ(got.rfind("the reference: ", 0), 0u) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

// Being optional does not make a member nullable. `gates` and the limits inside `budget` take null
// as unset, while `axes`, `connectivity` and `budget` itself may be left out but refuse null.
TEST(DiscoverSpec, NullIsAcceptedOnlyWhereAMemberMayBeLeftOut) {
  EXPECT_EQ(fault_of(spec_with({{"gates", nullptr}})), "(reads)");
  EXPECT_EQ(fault_of(spec_with({{"budget", {{"evaluations", nullptr}, {"seconds", nullptr}}}})), "(reads)");
  // The budget is given here as a list, its values taken in member order: 5 evaluations, no limit
  // in seconds, and the third value left off.
  EXPECT_EQ(fault_of(spec_with({{"budget", {5, nullptr}}})), "(reads)");
  EXPECT_EQ(fault_of(spec_with({{"axes", nullptr}})), "the specification: invalid type: null, expected a sequence");
  EXPECT_EQ(fault_of(spec_with({{"connectivity", nullptr}})),
            "the specification: invalid type: null, expected string or map");
  EXPECT_EQ(fault_of(spec_with({{"budget", nullptr}})),
            "the specification: invalid type: null, expected struct Budget");
}

TEST(DiscoverSpec, SizesAreCountedAsGivenAndExpandedWithoutRepeats) {
  // The reference is built to declare an input for each name given, so the comparison of names
  // passes and the count of sizes is what decides.
  const auto inputs_of = [](const Json& inputs) {
    std::string reference = "OPENQASM 3.0;\n";
    for (const auto& [name, values] : inputs.items()) reference += "input uint " + name + ";\n";
    return spec_with({{"reference", reference + "qubit[1] q;\nh q[0];\n"}, {"inputs", inputs}});
  };
  Json five(Json::array()), thirteen(Json::array()), eight(Json::array());
  // The lists get 5, 8 and 13 values, to be multiplied to either side of the limit.
  for (int k = 0; k < 13; ++k) {
    if (k < 5) five.push_back(k);
    if (k < 8) eight.push_back(k);
    thirteen.push_back(k);
  }
  // 5 × 13 = 65 is one past the limit of 64, and 8 × 8 below meets it exactly.
  EXPECT_EQ(fault_of(inputs_of({{"a", five}, {"b", thirteen}})), "the specification checks 65 sizes; at most 64");
  EXPECT_EQ(fault_of(inputs_of({{"a", eight}, {"b", eight}})), "(reads)");
  // Lists whose product passes 64 bits are still counted exactly.
  Json many = Json::object();
  // Twenty names with ten values each make 10^20 sizes, more than the 1.8 × 10^19 or so that 64
  // bits hold; a wrapped product would show a wrong number in the message.
  for (char name = 'a'; name <= 't'; ++name) many[std::string(1, name)] = Json::array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(fault_of(inputs_of(many)), "the specification checks 100000000000000000000 sizes; at most 64");

  // The lists count as 3 × 2 = 6 sizes but expand to 2 × 2 = 4 instances, since the repeated 3 is
  // dropped. `m` varies slowest although `n` is written first, because the inputs are ordered by
  // name.
  const Result<Spec> spec = Spec::from_json(inputs_of({{"n", {4, 3, 3}}, {"m", {2, 1}}}));
  ASSERT_TRUE(spec.ok()) << spec.error().message;
  const std::vector<Instance> instances = spec->instances();
  const std::vector<Instance> want = {
      {{"m", 1}, {"n", 3}}, {{"m", 1}, {"n", 4}}, {{"m", 2}, {"n", 3}}, {{"m", 2}, {"n", 4}}};
  EXPECT_EQ(instances, want);
  EXPECT_EQ(describe(instances[1]), "m = 1, n = 4");

  const Result<Spec> repeated = Spec::from_json(inputs_of({{"n", {3, 3, 3}}}));
  ASSERT_TRUE(repeated.ok()) << repeated.error().message;
  const std::vector<Instance> one = {{{"n", 3}}};
  EXPECT_EQ(repeated->instances(), one);

  const Result<Spec> none = Spec::from_json(spec_with({}));
  ASSERT_TRUE(none.ok());
  // No inputs still means one instance to judge at, not none.
  ASSERT_EQ(none->instances().size(), 1u);
  EXPECT_EQ(describe(none->instances()[0]), "");
}

TEST(DiscoverSpec, DigestIgnoresBudgetAndWrittenDefaultsAndKeepsWhatWasGiven) {
  const std::string plain = digest_of(spec_with({}));
  EXPECT_EQ(plain.size(), 64u);
  // Finding no character outside the set shows that the digest is lower-case hexadecimal
  // throughout.
  EXPECT_EQ(plain.find_first_not_of("0123456789abcdef"), std::string::npos);
  // `same` says whether the digest must equal that of the plain document. The unknown member is
  // skipped by the reader and so never reaches the digest, and the weights 1 and 1.0 are read into
  // the same double.
  const struct {
    const char* name;
    Json document;
    bool same;
  } cases[] = {
      {"a budget", spec_with({{"budget", {{"evaluations", 100}, {"seconds", 2.5}}}}), true},
      {"the defaults written out",
       spec_with({{"connectivity", "all"}, {"axes", {"two_qubit", "depth"}}, {"gates", nullptr}}), true},
      {"an unknown member", spec_with({{"comment", "tried on Tuesday"}}), true},
      {"a weight written with a fraction", spec_with({{"cost", {{"gates", 1.0}}}}), true},
      {"another name", spec_with({{"name", "bell pair"}}), false},
      {"line connectivity", spec_with({{"connectivity", "line"}}), false},
      {"other axes", spec_with({{"axes", {"depth", "two_qubit"}}}), false},
      {"an empty gate list", spec_with({{"gates", Json::array()}}), false},
      {"another weight", spec_with({{"cost", {{"gates", 2}}}}), false},
  };
  // Comparing the equality with `same` lets one line test both directions, and the name tells
  // which row failed.
  for (const auto& c : cases) EXPECT_EQ(digest_of(c.document) == plain, c.same) << c.name;

  // `values` and `gates` vary while the rest stays fixed, so a difference in digest comes from
  // these two lists alone.
  const auto sized = [](const Json& values, const Json& gates) {
    return spec_with({{"reference", kSized}, {"inputs", {{"n", values}}}, {"gates", gates}});
  };
  const std::string base = digest_of(sized({3, 4}, {"h", "cx"}));
  // Order and repeats count even where they change nothing in the judging: {3, 4, 4} and {4, 3}
  // expand to the same instances as {3, 4}, yet each has its own digest. Sorting or removing
  // repeats while reading would break these lines.
  EXPECT_NE(digest_of(sized({3, 4}, {"cx", "h"})), base);
  EXPECT_NE(digest_of(sized({3, 4, 4}, {"h", "cx"})), base);
  EXPECT_NE(digest_of(sized({4, 3}, {"h", "cx"})), base);
}

}  // namespace
}  // namespace kiv_zuverur::engine::discover
