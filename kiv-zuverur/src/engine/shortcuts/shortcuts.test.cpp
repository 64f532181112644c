/*
 * Checks the cost report from two sides. Small QASM texts go through shortcuts() end to end, while
 * Route lists built by hand_route() go straight into report(), which reaches ties, refusals and
 * overflows that a small program does not. Expected figures are mostly compared as dumped JSON
 * text, so key order and the difference between 2 and 2.0 are pinned along with the values.
 * Changing a sentence, a key or a rounding in the report therefore means changing the literals
 * here.
 */
#include "engine/shortcuts/shortcuts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/shortcuts/routes.hpp"
#include "json.hpp"
#include "engine/request/form.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

// Json is nlohmann's ordered_json, which iterates in insertion order, so comparing this vector
// pins the order of the keys as well as which keys exist.
std::vector<std::string> report_keys(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The reference points into `answer`, so the caller must keep the answer in a named variable for
// as long as the route is used.
const Json& report_route(const Json& answer, std::string_view name) {
  for (const Json& route : answer["routes"]) {
    if (route["route"] == name) return route;
  }
  // ADD_FAILURE marks the test failed but does not leave it, so a valid reference still has to be
  // returned; the whole answer serves as one.
  ADD_FAILURE() << "no route " << name;
  return answer;
}

// Only Clifford gates, so the stabilizer route applies; two ops on two qubits.
constexpr std::string_view kShortcutsBellText = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";
// The T gate is the one gate here that is not Clifford, and it is enough to rule the stabilizer
// route out. Four ops on three qubits give the state vector a work of 3 + log2 4 = 5.
constexpr std::string_view kShortcutsTeeText =
    "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nt q[0];\ncx q[0], q[1];\ncx q[1], q[2];\n";

TEST(ShortcutsReport, TextThatDoesNotReadIsAnsweredWithTheReadersMessageOnly) {
  // Two ways of not reading: text that is no program at all, and a program whose CX names the same
  // qubit twice.
  for (const std::string_view text : {std::string_view("this is not a program"),
                                      std::string_view("OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[0];\n")}) {
    Json request = Json::object();
    request["qasm"] = text;
    // The expected message is taken from the reader itself, so the test holds whatever the
    // wording, as long as shortcuts() passes it on unchanged.
    const auto read = catalog::read_form(registry::builtins(), request, false);
    ASSERT_FALSE(read.ok()) << text;
    ASSERT_FALSE(read.error().code().empty()) << read.error().message;

    const Json answer = shortcuts(text, false);
    // An unread program gets no partial report: no routes, no summary, just these two keys.
    EXPECT_EQ(report_keys(answer), (std::vector<std::string>{"ok", "error"}));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], read.error().message);
  }
}

TEST(ShortcutsReport, BellPairIsClassicallyEasy) {
  const Json answer = shortcuts(kShortcutsBellText, false);
  EXPECT_EQ(report_keys(answer), (std::vector<std::string>{"ok", "qubits", "gates", "thorough", "routes", "cheapest",
                                                           "summary", "reference_rate", "note"}));
  EXPECT_EQ(answer["ok"], true);
  // Dumping shows the number's type as well: the counts of qubits and gates are integers, while
  // the reference rate below must print as a double, with its ".0".
  EXPECT_EQ(json::dump(answer["qubits"]), "2");
  EXPECT_EQ(json::dump(answer["gates"]), "2");
  EXPECT_EQ(answer["thorough"], false);
  EXPECT_EQ(json::dump(answer["reference_rate"]), "10000000000.0");
  EXPECT_EQ(answer["note"],
            "every route here is exact; a cheap one proves the circuit classically easy, and none being cheap "
            "proves nothing about hardness: other methods, approximate ones above all, may cost far less");

  ASSERT_EQ(answer["routes"].size(), 6u);
  // The time follows from the work: 2^3 operations at 10^10 a second are 8e-10 s.
  EXPECT_EQ(json::dump(answer["routes"][0]),
            R"({"route":"stabilizer","answers":["counts","expectations"],"applies":true,)"
            R"("why":"every gate is Clifford: the tableau of 2 qubits, in polynomial time",)"
            R"("memory_bytes":6.0,"log2_work":3.0,"seconds_at_reference":8e-10,"size":{"tableau_bits":16.0}})");
  EXPECT_EQ(json::dump(report_route(answer, "light_cone")["memory_bytes"]), "64.0");

  const Json& cheapest = answer["cheapest"];
  EXPECT_EQ(report_keys(cheapest),
            (std::vector<std::string>{"counts", "amplitudes", "expectations", "one_qubit_expectations"}));
  // "amplitudes" is left out because the stabilizer route answers only counts and expectations. It
  // still wins "one_qubit_expectations", which it does not list, because a route that gives
  // expectations serves that kind too.
  for (const char* kind : {"counts", "expectations", "one_qubit_expectations"}) {
    EXPECT_EQ(json::dump(cheapest[kind]),
              R"({"route":"stabilizer","memory_bytes":6.0,"log2_work":3.0,"seconds_at_reference":8e-10})")
        << kind;
  }
  EXPECT_EQ(answer["summary"],
            "Classically easy at any width: every gate is Clifford, so the stabilizer tableau samples all 2 qubits "
            "in polynomial time.");
}

TEST(ShortcutsReport, ATGateLeavesTheStateVectorCheapestForCounts) {
  const Json answer = shortcuts(kShortcutsTeeText, false);
  EXPECT_FALSE(report_route(answer, "stabilizer")["applies"].get<bool>());
  // mps and the state vector both cost 2^5 operations; the state vector
  // needs 128 bytes against 256.
  EXPECT_EQ(json::dump(report_route(answer, "mps")["memory_bytes"]), "256.0");
  // The tie on work is settled by memory, although mps is not refused. The time is 2^5 / 10^10 =
  // 3.2e-9 s, and 128 bytes are 8 amplitudes of 16 bytes.
  EXPECT_EQ(json::dump(answer["cheapest"]["counts"]),
            R"({"route":"statevector","memory_bytes":128.0,"log2_work":5.0,"seconds_at_reference":3.2e-09})");
  EXPECT_EQ(answer["summary"],
            "The cheapest exact route here to a sample is the state vector, 2^3 amplitudes (128 bytes): about 2^5 "
            "operations, under a millisecond at 10^10 a second.");

  // Unsearched, the tensor network is listed without figures and chosen for nothing.
  const Json& network = report_route(answer, "tensor_network");
  // Applying and being priced are separate: "applies" is true here, yet the four cost members are
  // absent rather than null.
  EXPECT_EQ(report_keys(network), (std::vector<std::string>{"route", "answers", "applies", "why"}));
  EXPECT_TRUE(network["applies"].get<bool>());
  // A kind that no priced route serves is null and has no "route" to look up, hence the test
  // before the comparison.
  for (const auto& [kind, chosen] : answer["cheapest"].items()) {
    if (!chosen.is_null()) {
      EXPECT_NE(chosen["route"], "tensor_network") << kind;
    }
  }
}

// With `thorough` set, the same program gives the tensor network the four members it lacks in the
// test above. Only the keys are pinned, so a better order search may change the figures without
// breaking this test.
TEST(ShortcutsReport, AThoroughCheckPricesTheTensorNetwork) {
  const Json answer = shortcuts(kShortcutsTeeText, true);
  EXPECT_EQ(answer["thorough"], true);
  const Json& network = report_route(answer, "tensor_network");
  EXPECT_EQ(report_keys(network), (std::vector<std::string>{"route", "answers", "applies", "why", "memory_bytes",
                                                            "log2_work", "seconds_at_reference", "size"}));
  EXPECT_EQ(report_keys(network["size"]), (std::vector<std::string>{"log2_largest_tensor", "log10_multiply_adds"}));
}

TEST(ShortcutsReport, SecondsComeFromTheUnroundedWorkAndLog2WorkIsRounded) {
  // Three ops on two qubits: the state vector's work is 2 + log2 3.
  const Json answer = shortcuts("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nt q[0];\ncx q[0], q[1];\n", false);
  const Json& statevector = report_route(answer, "statevector");
  // 2 + log2 3 is about 3.585, that is 4 amplitudes times 3 ops = 12 operations, or 1.2e-9 s.
  const double work = 2.0 + std::log2(3.0);
  EXPECT_EQ(statevector["log2_work"].get<double>(), 3.58);
  EXPECT_EQ(statevector["seconds_at_reference"].get<double>(), std::exp2(work) / 1e10);
  // Guards against timing the rounded figure: 2^3.58 is about 11.96 operations, not 12. The
  // summary sentence differs here, since it does quote times from the rounded work.
  EXPECT_NE(statevector["seconds_at_reference"].get<double>(), std::exp2(3.58) / 1e10);
}

// Routes built by hand, to put the choice and the sentences through cases
// a small program does not reach.
constexpr std::array<std::string_view, 1> kHandCounts = {"counts"};
// Leaves out "one_qubit_expectations" on purpose, so that a route with this list can win that kind
// only through "expectations". The arrays have static storage because a Route is handed a span
// over them.
constexpr std::array<std::string_view, 3> kHandAll = {"counts", "amplitudes", "expectations"};
constexpr std::array<std::string_view, 1> kHandOneQubit = {"one_qubit_expectations"};

// A cost makes a priced route and nullopt a refused one. In Cost the memory in bytes comes first
// and the log2 of the work second, so Cost{64, 4} is 64 bytes and 16 operations.
Route hand_route(std::string_view name, std::span<const std::string_view> answers, std::optional<Cost> cost,
                 Json size = Json::object()) {
  // The summary quotes these members of the two routes that have them.
  if (cost && size.empty() && name == "mps") size["log2_bond"] = 2.0;
  // Filled in only when the caller gave no size, so the summary cases can pass their own figures
  // and have them quoted.
  if (cost && size.empty() && name == "cutrank") size["widest_cut"] = 2;
  Route route = cost ? priced("priced by hand", *cost, std::move(size)) : refused("refused by hand");
  // priced() and refused() take neither the name nor the answers, so both are set afterwards.
  route.route = name;
  route.answers = answers;
  return route;
}

TEST(ShortcutsReport, TheCheapestIsTheLeastWorkThenTheLeastMemoryTiesToTheEarlier) {
  struct Case {
    const char* what;
    std::vector<Route> routes;
    Json counts;  // the name chosen, or null
  };
  // A refused route switched back to applying is the state an unsearched tensor network has: it
  // applies, but there is no cost to compare.
  Route unpriced = hand_route("tensor_network", kHandCounts, std::nullopt);
  unpriced.applies = true;  // applies, but was never priced
  // In the third case 4.001 and 4 both show as 4.0 at two decimals. The state vector, with far
  // more memory, can win only if the unrounded work is compared before the memory.
  const std::vector<Case> cases = {
      {"equal costs keep the earlier",
       {hand_route("mps", kHandAll, Cost{64, 4}), hand_route("statevector", kHandAll, Cost{64, 4})},
       "mps"},
      {"equal work, less memory later",
       {hand_route("mps", kHandAll, Cost{64, 4}), hand_route("statevector", kHandAll, Cost{32, 4})},
       "statevector"},
      {"less work beats less memory",
       {hand_route("mps", kHandAll, Cost{8, 4.001}), hand_route("statevector", kHandAll, Cost{1e9, 4})},
       "statevector"},
      {"a difference the rounding hides still counts",
       {hand_route("mps", kHandAll, Cost{8, 4.001}), hand_route("statevector", kHandAll, Cost{1e9, 4.002})},
       "mps"},
      {"an unpriced or refused route is never chosen",
       {unpriced, hand_route("mps", kHandAll, std::nullopt), hand_route("statevector", kHandAll, Cost{1e9, 40})},
       "statevector"},
      {"no route serves", {unpriced, hand_route("light_cone", kHandOneQubit, Cost{1, 1})}, nullptr},
  };
  for (const Case& c : cases) {
    const Json answer = report(3, 4, false, c.routes);
    const Json& counts = answer["cheapest"]["counts"];
    // When nothing serves counts the entry is null itself, so it is compared whole instead of
    // being asked for its "route".
    EXPECT_EQ(counts.is_null() ? Json(nullptr) : counts["route"], c.counts) << c.what;
  }
}

TEST(ShortcutsReport, OneQubitExpectationsTakeAnyExpectationRoute) {
  // The light cone costs 2^2 operations against the stabilizer's 2^3, so it wins for one-qubit
  // expectations. It must not win plain expectations, which it does not list.
  const std::vector<Route> cheaper_cone = {hand_route("stabilizer", kHandAll, Cost{6, 3}),
                                           hand_route("light_cone", kHandOneQubit, Cost{64, 2})};
  const Json first = report(2, 2, false, cheaper_cone);
  EXPECT_EQ(first["cheapest"]["one_qubit_expectations"]["route"], "light_cone");
  EXPECT_EQ(first["cheapest"]["expectations"]["route"], "stabilizer");
  EXPECT_TRUE(first["cheapest"]["amplitudes"]["route"] == "stabilizer");

  // A route that gives counts alone serves no kind of expectation, so the kind is null rather than
  // falling back to the only route there is.
  const std::vector<Route> no_expectations = {hand_route("cutrank", kHandCounts, Cost{6, 3})};
  EXPECT_TRUE(report(2, 2, false, no_expectations)["cheapest"]["one_qubit_expectations"].is_null());
}

// JSON has no infinity, so a figure that overflows is written as null. The work survives because
// it is kept as a logarithm, while its time needs 2^1101, beyond the largest double, just under
// 2^1024.
TEST(ShortcutsReport, FiguresTooLargeForADoubleAreNull) {
  // The state vector of 1100 qubits: its memory overflows, its work does not,
  // and 2^1101 operations overflow the time.
  const std::vector<Route> routes = {
      hand_route("statevector", kHandAll, Cost{std::numeric_limits<double>::infinity(), 1101})};
  const Json answer = report(1100, 2, false, routes);
  EXPECT_EQ(json::dump(answer["routes"][0]["memory_bytes"]), "null");
  EXPECT_EQ(json::dump(answer["routes"][0]["log2_work"]), "1101.0");
  EXPECT_EQ(json::dump(answer["routes"][0]["seconds_at_reference"]), "null");
  // Null figures do not disqualify a route: it is still chosen, with the same nulls repeated in
  // the "cheapest" entry.
  EXPECT_EQ(json::dump(answer["cheapest"]["counts"]),
            R"({"route":"statevector","memory_bytes":null,"log2_work":1101.0,"seconds_at_reference":null})");
  EXPECT_EQ(answer["summary"],
            "The cheapest exact route here to a sample is the state vector, 2^1100 amplitudes (0 bytes): about "
            "2^1101 operations, inf years at 10^10 a second.");
}

TEST(ShortcutsReport, SummaryPhrasesPerRouteWithTheRoundedWork) {
  // These sizes replace the defaults of hand_route(). The sentences quote the cut as 2^5 entries
  // and the bond as 2^3.0; `at_cut` is extra and appears in neither.
  Json cut = Json::object();
  cut["widest_cut"] = 5;
  Json bond = Json::object();
  bond["log2_bond"] = 3.0;
  bond["at_cut"] = 2;
  struct Case {
    Route route;
    const char* summary;
  };
  // The exponent is shown as a whole number while the time keeps two decimals of the work. Thus
  // 40.004 gives 2^40 and 2^40 / 10^10 = 110 s, and 30.6 reads as 2^31 but is timed as 2^30.6,
  // which is 163 ms.
  const std::vector<Case> cases = {
      {hand_route("cutrank", kHandCounts, Cost{512, 40.004}, cut),
       "The cheapest exact route here to a sample is the cut-rank sum, with a table of 2^5 entries (512 bytes): "
       "about 2^40 operations, 110 s at 10^10 a second."},
      // 45.4049 is quoted as 2^45 and timed as 2^45.4 (77.4 minutes, where
      // the unrounded work would take 77.6).
      {hand_route("mps", kHandAll, Cost{1536, 45.4049}, bond),
       "The cheapest exact route here to a sample is an exact matrix product state, at a bond of at most 2^3.0: "
       "about 2^45 operations, 77 minutes at 10^10 a second."},
      {hand_route("statevector", kHandAll, Cost{std::ldexp(16.0, 30), 30.6}, Json{{"log2_amplitudes", 30}}),
       "The cheapest exact route here to a sample is the state vector, 2^7 amplitudes (16 GiB): about 2^31 "
       "operations, 163 ms at 10^10 a second."},
  };
  for (const Case& c : cases) {
    // The refused stabilizer route stands first, as in a real report, so the choice for counts
    // falls on the case's own route.
    const std::vector<Route> routes = {hand_route("stabilizer", kHandAll, std::nullopt), c.route};
    // The state vector's 2^7 amplitudes come from the 7 qubits passed here, not from the
    // `log2_amplitudes` of 30 in its size.
    EXPECT_EQ(report(7, 9, false, routes)["summary"], c.summary);
  }
  // With a refused route alone nothing gives counts, and the summary says so instead of naming a
  // cost.
  const std::vector<Route> none = {hand_route("stabilizer", kHandAll, std::nullopt)};
  EXPECT_EQ(report(7, 9, false, none)["summary"], "No route here samples this circuit exactly.");
}

// Called through the name the shortcuts namespace re-exports, so removing that using-declaration
// breaks the build here. 1536 / 1024 is 1.5, and 2^60 bytes is exactly one EiB.
TEST(ShortcutsReport, BytesTextIsTheReportsOwn) {
  EXPECT_EQ(bytes_text(1536.0), "1.5 KiB");
  EXPECT_EQ(bytes_text(std::ldexp(1.0, 60)), "1.0 EiB");
}

}  // namespace
}  // namespace kiv_zuverur::engine::shortcuts
