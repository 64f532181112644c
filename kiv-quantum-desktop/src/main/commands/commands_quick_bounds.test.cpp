// Every quick command of the table on inputs on both sides of its bound,
// called as the page calls it.
#include "main/commands/commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "main/bodies/convert.hpp"
#include "main/bodies/program_checks.hpp"
#include "main/bodies/verify.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/call.test.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/commands/course.hpp"
#include "main/commands/discover.hpp"
#include "main/commands/signer.hpp"
#include "main/commands/target_commands.hpp"
#include "main/commands/tools.hpp"
#include "main/frame/at_once.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/sized_inputs.test.hpp"
#include "main/frame/state.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

// How one call came to be answered: at once (a refusal among them), or
// handed to the pool without an answer before its task runs.
struct Routed {
  // Stays empty when the call was handed over or gave no reply at all. A failure is kept too, as
  // text beginning "failed: ", so it can't pass for a body's answer.
  std::optional<std::string> answered_at_once;
  // True once the runner has been given a task, whether or not that task would ever answer.
  bool handed_over = false;
};

// Makes one call the way the window does, by name and JSON text through the command table, but
// with a runner that only stores the task. The body of a call handed over therefore never runs,
// and inputs worth seconds of work cost the test no more than their routing.
Routed route_of(std::string_view name, const Json& arguments) {
  const Velmora state = testing::test_state();
  // The reply outlives this call inside a task handed over, so it keeps what
  // it is told itself.
  auto told = std::make_shared<std::vector<std::string>>();
  // Filled by the runner passed to call_command. It is still empty afterwards if the call was
  // answered on this thread, and that is how the two outcomes are told apart.
  std::function<void()> task;
  call_command(command_table(), state, name, kiv_zuverur::json::dump(arguments),
               Reply{[told](std::string text) { told->push_back(std::move(text)); },
                     [told](std::string message) { told->push_back("failed: " + std::move(message)); }},
               [&](std::function<void()> given) {
                 // An empty std::function tests false, so a task already stored here means the
                 // runner was invoked a second time for the same call.
                 EXPECT_FALSE(task) << name << " handed over twice";
                 task = std::move(given);
               });
  Routed routed;
  // Taken before the task is cleared below, since afterwards it would read false.
  routed.handed_over = static_cast<bool>(task);
  if (task) {
    // A reply before the task runs would mean the caller is answered twice, once now and once by
    // the task.
    EXPECT_TRUE(told->empty()) << name << " answered before its task ran";
    // Dropped unrun, the task answers its call as dropped; that is not looked at.
    task = nullptr;
  } else {
    // Exactly one reply is due: none would leave the page waiting, and two would answer one call
    // twice. EXPECT lets the function go on after a mismatch, hence the check for an empty list
    // before front() is read.
    EXPECT_EQ(told->size(), 1u) << name;
    if (!told->empty()) routed.answered_at_once = told->front();
  }
  return routed;
}

// Stands in a case's expected answer for "handed to the pool". It is not valid JSON, so a JSON
// answer can't be mistaken for it, and it is compared by its characters because Case keeps it in a
// std::string.
constexpr const char* kBlocking = "runs as a blocking task";

// Every quick command with a bound, on inputs on both sides of it: within,
// it answers at once what its body answers; above, it is refused with the
// bound named, or it is handed to the pool of blocking threads. The inputs
// above are those that froze the window, scaled down where only their size
// along the bound matters; nothing of a body's work is done here.
TEST(QuickBounds, EachCommandAnswersAtOnceWithinItsBoundAndRoutesWhatIsAbove) {
  // Small in bytes, qubits and steps, this is the program within the bound for most commands
  // below. Where two inputs are priced together it is also the cheap one, so that the other alone
  // decides the route.
  const std::string bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
  // A short text that unrolls to a million gates. It passes a bound on bytes and is caught only
  // where steps are counted, so it shows that a command looks past the length of its text.
  const std::string million_unrolled = sized::unrolled(1'000'000);
  // The tail shared by the refusals of descriptions, critiques and drawings. The 20000 is written
  // out rather than taken from a constant, so changing the bound or the wording makes these cases
  // fail.
  const std::string steps_over = "the program takes more than the 20000 steps it is held to";
  // Sized from the bound so that it follows when the bound is changed. For a bound of 262144 bytes
  // it has 32768 gate lines, which is over as soon as the text averages more than 8 bytes a line.
  const std::string too_long_bytes = sized::gate_lines(kPictureAtOnce.bytes / 8);
  // Stops the test if the text fell short of the bound, because the cases built on it would then
  // be trying the wrong side.
  ASSERT_GT(too_long_bytes.size(), kPictureAtOnce.bytes);
  // The same sizing against the bound of repair, with text that gives repair something to mend.
  const std::string semicolons_missing = sized::missing_semicolons(kRepairAtOnce.bytes / 8);
  ASSERT_GT(semicolons_missing.size(), kRepairAtOnce.bytes);
  const std::string edit = R"({"op":"insert","name":"h","qubits":[0]})";
  // The same insertion with a note as long as the whole byte bound. Sent with the tiny Bell
  // program, it shows that the edit's own text counts towards the bound and not just the
  // program's.
  const std::string padded_edit =
      R"({"op":"insert","name":"h","qubits":[0],"note":")" + std::string(kVisualEditAtOnce.bytes, 'x') + "\"}";
  // The loop's length comes from the input n: ranges in OpenQASM include their end, so n = 3 gives
  // three turns and n = 1000000 a million. The text is the same both times, so the price has to be
  // taken with the inputs bound. The index i % 4 stays on the register for either value.
  const std::string template_text = "input int n;\nqubit[4] q;\nfor int i in [0:n - 1] { h q[i % 4]; }\n";
  // A hundred thousand records with nothing in them: the size of the list alone carries it over
  // the byte bound.
  const std::string corpus_over = sized::empty_records(100'000);
  ASSERT_GT(corpus_over.size(), kTelemetryAtOnceBytes);
  const std::string changes_over = sized::changes_every_other_line(50'000);
  ASSERT_GT(changes_over.size(), kHistoryAtOnceBytes);
  const std::string changes_within = sized::changes_every_other_line(100);
  // Designs of two gates each, differing only in name, so the number of designs sets the size of
  // the text. A thousand of them pass the byte bound, while three stay well within it.
  const auto cohort_of = [](std::size_t designs) {
    Json programs = Json::array();
    for (std::size_t i = 0; i < designs; ++i) {
      programs.push_back({{"name", "p" + std::to_string(i)}, {"qasm", "OPENQASM 3.0; qubit q; h q; t q;"}});
    }
    return kiv_zuverur::json::dump(Json{{"programs", programs}});
  };
  const std::string cohort_over = cohort_of(1'000);
  ASSERT_GT(cohort_over.size(), kConvergeAtOnceBytes);
  const std::string cohort_within = cohort_of(3);
  const auto conversion_of = [](const std::string& program) {
    return kiv_zuverur::json::dump(Json{{"to", "qir"}, {"program", program}});
  };
  const std::string convert_over = conversion_of(too_long_bytes);
  // The program inside was sized to the bound for pictures, so it is checked again here against
  // the separate bound for conversions.
  ASSERT_GT(convert_over.size(), kConvertAtOnceBytes);
  const std::string convert_within = conversion_of(bell);
  // The conversions that froze the window within the bytes: a transpiled
  // chain of 420 qubits, whose check proves it by rewriting 6,000 gates, a
  // 12-qubit program of distinct angles, compared on states as well, and
  // a short loop of a million gates. Without the check, or from OpenQASM to
  // OpenQASM, the chain is only read and written.
  const std::string chain = sized::transpiled_chain(420);
  const auto conversion = [](const Json& request) { return kiv_zuverur::json::dump(request); };
  const std::string chain_checked = conversion({{"to", "qir"}, {"program", chain}});
  // The chain has to fit the byte bound. Otherwise its length would send it to the pool, and the
  // case would say nothing about the price of the check.
  ASSERT_LT(chain_checked.size(), kConvertAtOnceBytes);
  // Differs from the request above only in turning the check off. One is expected on the pool and
  // the other at once, so the pair isolates what the check costs.
  const std::string chain_unchecked = conversion({{"to", "qir"}, {"program", chain}, {"check", false}});
  const std::string chain_as_it_is = conversion({{"to", "qasm"}, {"program", chain}});
  const std::string angles_checked = conversion({{"to", "jeff"}, {"program", sized::rotations(12, 2'000)}});
  // With no check to pay for, it is the unrolled length of the loop that has to send this one to
  // the pool.
  const std::string loop_unchecked = conversion({{"to", "qir"}, {"program", million_unrolled}, {"check", false}});
  // The same kind of chain on 10 qubits instead of 420, with its check left on: a checked
  // conversion still answers at once when it is small.
  const std::string narrow_chain = conversion({{"to", "qir"}, {"program", sized::transpiled_chain(10)}});
  // QIR is read to be priced; jeff unrolls its loops as it is read, so a
  // jeff source is never priced by its bytes.
  const auto written = [](const std::string& request, const char* member) {
    // Runs the conversion body directly and takes the converted program out of its answer, so the
    // sources in the other formats come from the converter itself. QIR is found under "program"
    // and jeff under "program_base64".
    return kiv_zuverur::json::read(convert(request)).value().at(member).get<std::string>();
  };
  const std::string bell_qir = written(convert_within, "program");
  const std::string from_qir = conversion({{"to", "qasm"}, {"program", bell_qir}});
  const std::string bell_jeff = written(conversion({{"to", "jeff"}, {"program", bell}}), "program_base64");
  // As small as the QIR request above, yet expected on the pool: the source format decides this
  // route, not the size.
  const std::string from_jeff = conversion({{"to", "qasm"}, {"program_base64", bell_jeff}});

  // The input n sets both the width of the register and the number of gates. With n = 3 the range
  // [0:1] gives two CNOTs after the Hadamard, and with n = 2 the range [0:0] gives one.
  const std::string ghz_template =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint n;\nqubit[n] q;\nh q[0];\n"
      "for uint i in [0:n - 2] { cx q[i], q[i + 1]; }\n";
  // Every specification made here asks for a preparation with the same cost and axes. Only the
  // reference and its inputs vary, so a difference in route comes from those two.
  const auto spec_of = [&](const std::string& reference, const Json& inputs) {
    return kiv_zuverur::json::dump(Json{{"name", "t"},
                                        {"task", "prepares"},
                                        {"reference", reference},
                                        {"inputs", inputs},
                                        {"cost", {{"gates", 1}}},
                                        {"axes", {"two_qubit", "depth"}}});
  };
  const std::string spec_within = spec_of(ghz_template, {{"n", {2, 3, 4}}});
  // Nine values of n, the widest of them 10 qubits, which is still within the width allowed for
  // one size. What puts it above the bound is the number of sizes.
  const std::string nine_sizes = spec_of(ghz_template, {{"n", {2, 3, 4, 5, 6, 7, 8, 9, 10}}});
  // The opposite case to the nine sizes: a single size, but on a register of 13 qubits.
  const std::string thirteen_qubits = spec_of(ghz_template, {{"n", {13}}});
  // No inputs and so a single instance, whose steps alone are too many.
  const std::string spec_of_a_long_loop = spec_of(sized::unrolled(1'000'000), Json::object());
  // Judged as unitaries at eight sizes, each size within the bound's 10
  // qubits and 1,000 steps: at 8 qubits every basis input is compared, most
  // of a second of work; a small one stays at once.
  const auto unitary_spec = [](std::size_t qubits, std::size_t steps, std::size_t sizes) {
    // The sizes run from m = 1 upwards. Their count multiplies the price, because the reference is
    // judged once at each of them.
    Json inputs = Json::array();
    for (std::size_t m = 1; m <= sizes; ++m) inputs.push_back(m);
    return kiv_zuverur::json::dump(Json{{"name", "t"},
                                        {"task", "equivalent"},
                                        {"reference", sized::looped_rotations(qubits, steps)},
                                        {"inputs", {{"m", inputs}}},
                                        {"cost", {{"gates", 1}}},
                                        {"axes", {"two_qubit", "depth"}}});
  };
  // By the price written out beside the benchmark's discovery calls, this comes to 8 × 2 × (994 +
  // 8) × (2,048 + 1.5 × 4^8), about 1.6 billion units against the 40,000,000 done at once.
  const std::string every_basis_input = unitary_spec(8, 994, 8);
  // The six added lines amount to nothing: Hadamards on both sides turn the first CNOT round, and
  // the second CNOT undoes it. The source thus equals its reference without having the same text.
  // With the 994 steps before them they make 1,000, still within the step bound, so the price of
  // judging decides the route.
  const std::string turned_round = sized::looped_rotations(8, 994) +
                                   "h q[0];\nh q[1];\ncx q[0], q[1];\nh q[0];\nh q[1];\ncx q[1], q[0];\n";
  // By the same price, 2 × 2 × (40 + 4) × (2,048 + 1.5 × 4^4) is 428,032 units, far within the
  // bound.
  const std::string small_unitary = unitary_spec(4, 40, 2);
  // Blank text exactly as long as the byte bound. The specification sent beside it takes the call
  // above, so the two are weighed together.
  const std::string archive_over(kDiscoverAtOnce.bytes, ' ');
  // The tool commands take their arguments as a string that itself holds JSON. The value is
  // written out once here, and that string is quoted again when route_of writes the whole call.
  const auto tool_args = [](const Json& value) { return kiv_zuverur::json::dump(value); };

  // The work the commands do, priced before they do it. A history of one
  // source: the study measures its versions state by state (2 versions of
  // a 12-qubit program of 44 steps within, 3 above), the monitor compares
  // them with each other.
  const auto history_of = [](std::size_t versions, const std::string& source) {
    // Versions with an id and a source but no seals. The price depends on their number and their
    // programs, so they are enough to test the route. Within the bound, the expected value is
    // whatever the body says of such a history.
    Json list = Json::array();
    for (std::size_t k = 0; k < versions; ++k) list.push_back({{"id", "v" + std::to_string(k)}, {"source", source}});
    return Json{{"versions", list}};
  };
  const std::string twelve_qubits = sized::rotations(12, 32);
  // By the benchmark's formula, two versions of a program of 44 steps cost 2 × (44 × (2 + 40 +
  // 4,096) + 4) = 364,152 and three cost 3 × (44 × (3 + 40 + 4,096) + 9) = 546,375. The bound lies
  // between them, so one version more changes the route.
  const auto measure_args = [&](std::size_t versions, const std::string& source) {
    return tool_args({{"record", {{"participant", "p"}, {"history", history_of(versions, source)}}}});
  };
  const std::string measure_within = measure_args(2, twelve_qubits);
  // The twenty conditions and the empty list of records stay the same in both uses. Only the
  // resample count differs: 20,000 is answered at once and 1,000,000 goes to the pool, although
  // the texts are almost equally long.
  const auto cohort_args = [&](std::uint64_t resamples) {
    Json conditions = Json::array();
    for (int k = 0; k < 20; ++k) conditions.push_back({{"name", "c" + std::to_string(k)}});
    return tool_args({{"sealed", {{"protocol", {{"analysis", {{"resamples", resamples}}}, {"conditions", conditions}}}}},
                      {"records", Json::array()}});
  };
  const std::string resampled_within = cohort_args(20'000);
  // Each design is a loop of 2 × turns gates, so its text stays short while its work grows. By the
  // benchmark's formula, two designs of 4,000 turns cost 2 × (8,000 × 42 + 4) = 672,008, which is
  // within the bound, and two of 4,500 turns cost 756,008, which is above it.
  const auto designs = [&](std::size_t count, std::size_t turns) {
    Json programs = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
      programs.push_back({{"name", "p" + std::to_string(i)}, {"qasm", sized::two_line_loop(turns)}});
    }
    return tool_args({{"programs", programs}});
  };
  const std::string designs_within = designs(2, 4'000);
  // The same two loops of 8,000 gates given as versions of a history, so converge is tried at the
  // same scale under both of its names.
  const std::string versions_within = tool_args({{"history", history_of(2, sized::two_line_loop(4'000))}});
  // Histories sealed version by version as the Versions pane records them,
  // which the bodies read through (the ones above they refuse as unsealed):
  // each version its source with a line of its own added.
  const auto sealed_history = [](std::size_t versions, const std::string& source) {
    const Json person{{"kind", "person"}};
    // Calls the history body directly and reads its answer back, since each step needs the history
    // and the version id made by the step before. The seals are made with the key of test_state(),
    // the state route_of also calls with.
    const auto recorded = [](std::string_view name, const Json& args) {
      return kiv_zuverur::json::read(history(testing::test_state(), name, kiv_zuverur::json::dump(args))).value();
    };
    // The added angle is 0.1, 0.2, 0.3 and so on, so each commit changes the text of its parent.
    const auto version = [&](std::size_t k) { return source + "rz(0." + std::to_string(k + 1) + ") q[0];\n"; };
    // The first version has to come from "start", which opens the history. Each "commit" then
    // names the version just made as its parent, giving one unbranched line with rising times 1,
    // 2, 3.
    Json made = recorded("start", {{"source", version(0)}, {"by", person}, {"at", 1}});
    for (std::size_t k = 1; k < versions; ++k) {
      made = recorded("commit", {{"history", made.at("history")},
                                 {"parent", made.at("version")},
                                 {"source", version(k)},
                                 {"by", person},
                                 {"at", k + 1}});
    }
    return made.at("history");
  };
  // The sealed counterpart of measure_args. Two versions are expected at once and three on the
  // pool, as without seals, so sealing does not move the edge.
  const auto sealed_measure = [&](std::size_t versions) {
    return tool_args(
        {{"record", {{"history", sealed_history(versions, sized::rotations(12, 32))}, {"inputs", Json::object()}}}});
  };
  // Each version holds 8,001 gates, the loop's 8,000 and the added line. By the benchmark's
  // formula, two cost 2 × (8,001 × 42 + 4) = 672,092 and three cost 3 × (8,001 × 43 + 9) =
  // 1,032,156.
  const auto sealed_versions = [&](std::size_t versions) {
    return tool_args({{"history", sealed_history(versions, sized::two_line_loop(4'000))}, {"inputs", Json::object()}});
  };
  const std::string sealed_measure_within = sealed_measure(2);
  const std::string sealed_versions_within = sealed_versions(2);
  // An archive as discover_start opens it, and the same with a loop of a
  // million gates kept beside its reference.
  const std::string pair = "OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];";
  const std::string bell_spec = spec_of(pair, Json::object());
  // Opened with the key of test_state(), as route_of's calls are, so that the archive belongs to
  // the state that will read it.
  const Json opened = kiv_zuverur::json::read(discover_start(bell_spec, testing::test_state().key)).value();
  const std::string archive_within = kiv_zuverur::json::dump(opened.at("archive"));
  Json looped = opened.at("archive");
  // A copy of the reference's entry, so the new one has the same members and only what is changed
  // below sets it apart.
  Json kept = looped.at("entries").at(0);
  // The case asks for "e1" by this id. It has to differ from "e0", the id under which the
  // reference is looked up.
  kept["id"] = "e1";
  kept.erase("sealed");
  // The loop makes 500,000 turns of two gates, a million in all, from one short line. The archive
  // stays small in bytes, and only a price that reads the kept sources can see the work.
  kept["source"] = pair + "\nfor uint i in [0:499999] { h q[0]; cx q[0], q[1]; }\n";
  looped["entries"].push_back(kept);
  const std::string archive_looped = kiv_zuverur::json::dump(looped);
  // A drawing's cells: its qubits times the columns its layout packs.
  const auto drawing_over = [](const std::string& qasm) {
    // Builds the full refusal, with the number of cells counted from the same program. At one
    // column a gate and one more, 20 gates across 2,048 qubits make 2,048 × 21 = 43,008 cells,
    // within the 50,000, and 25 gates make 2,048 × 26 = 53,248, above them.
    return error_json("a drawing is made at once for a program of " + drawing_bound_words() + "; the drawing has " +
                      std::to_string(drawing_cells(kiv_zuverur::qasm::parse(qasm).value())) + " cells");
  };
  // The checks priced by their work, on inputs that took seconds at once:
  // a program and the same with one angle changed, rewrite options that each
  // carry the whole text, a novelty weighed against many programs.
  const auto one_angle_apart = [](std::string text) {
    // Turns the last "rz(x)" into "rz(0.5+x)", on a copy, so the caller keeps the unchanged
    // program for the other side of the pair. The text must contain an "rz(": without one, rfind
    // returns npos, and adding 3 wraps round to position 2.
    text.insert(text.rfind("rz(") + 3, "0.5+");
    return text;
  };
  // The gate is a complete line with its own line break, repeated as it is. Callers name only q[0]
  // in it, so the width of the register and the number of gates can be set separately.
  const auto written_on_q0 = [](std::size_t qubits, std::size_t count, const std::string& gate) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
    for (std::size_t k = 0; k < count; ++k) text += gate;
    return text;
  };
  const std::string wide_pair = sized::rotations(16, 1'990);
  const std::string ordinary_pair = sized::rotations(12, 50);
  const std::string ordinary_options = tool_args({{"qasm", sized::rotations(12, 30)}});
  // Work grows with the number of designs and with their length. By the benchmark's formula, a
  // Bell pair against 400 designs of 200 gates comes to about 400 × 385,800, or 154 million,
  // roughly three times the 128 designs placed there at the edge.
  const auto novelty_against = [&](const std::string& candidate, std::size_t programs, std::size_t turns) {
    Json against = Json::array();
    for (std::size_t k = 0; k < programs; ++k) {
      against.push_back({{"name", "r" + std::to_string(k)}, {"qasm", sized::two_line_loop(turns)}});
    }
    return tool_args({{"qasm", candidate}, {"against", against}});
  };
  const std::string ordinary_novelty = novelty_against(sized::rotations(8, 100), 5, 10);

  // A thousand outcomes of a few bytes each make a text of about ten kilobytes, tiny beside the
  // byte bound of verify. The case shows that the number of outcomes is priced as well as the
  // length.
  Json counts = Json::object();
  for (int k = 0; k < 1'000; ++k) counts["o" + std::to_string(k)] = 1;
  const std::string job_of_many_outcomes = tool_args({{"result", {{"counts", counts}}}});

  struct Case {
    const char* command;
    Json arguments;
    // The answer at once; kBlocking for a call handed to the pool.
    std::string expected;
  };
  // The whole list is built before the first call is made, and each expected answer that names a
  // body runs that body here, directly. Keep such cases cheap, and give anything heavy kBlocking,
  // which runs nothing. Comparing with the direct call also checks that the table passes each
  // argument to its proper place. When a bound is changed, look at the cases in pairs: a command
  // needs one on each side, as close to the edge as its price allows.
  const Case cases[] = {
      {"picture", {{"qasm", too_long_bytes}, {"format", "svg"}}, kBlocking},
      {"picture", {{"qasm", million_unrolled}, {"format", "svg"}}, kBlocking},
      {"picture", {{"qasm", too_long_bytes}, {"format", "latex"}}, kBlocking},
      {"picture", {{"qasm", too_long_bytes}, {"format", "SVG"}}, kBlocking},
      {"picture",
       {{"qasm", million_unrolled}, {"format", "description"}},
       error_json("a description is told at once for a program of at most 262144 bytes, 4096 qubits, 20000 steps "
                  "and 200000 units of reading work and 50000 cells (qubits × columns); " +
                  steps_over)},
      {"picture",
       {{"qasm", sized::across_the_register(65'536, 2)}, {"format", "description"}},
       error_json("a description is told at once for a program of " + drawing_bound_words() +
                  "; the program has 65536 qubits")},
      {"picture", {{"qasm", sized::across_the_register(65'536, 2)}, {"format", "svg"}}, kBlocking},
      {"picture",
       {{"qasm", too_long_bytes}, {"format", "description"}},
       error_json("a description is told at once for a program of " + drawing_bound_words() +
                  "; the program has " + std::to_string(too_long_bytes.size()) + " bytes")},
      {"picture", {{"qasm", bell}, {"format", "svg"}}, picture(bell, "svg")},
      {"picture", {{"qasm", bell}, {"format", "description"}}, picture(bell, "description")},
      {"picture", {{"qasm", "h q"}, {"format", "SVG"}}, picture("h q", "SVG")},

      {"critique",
       {{"qasm", million_unrolled}},
       kiv_zuverur::json::dump(
           Json{{"ok", false},
                {"error", "a critique is made at once for a program of at most 262144 bytes, 65536 qubits, "
                          "20000 steps and 200000 units of reading work; " +
                              steps_over}})},
      {"critique", {{"qasm", sized::across_the_register(65'536, 2)}}, critique(sized::across_the_register(65'536, 2), std::nullopt)},
      {"critique",
       {{"qasm", template_text}, {"inputs", R"({"n": 1000000})"}},
       kiv_zuverur::json::dump(Json{{"ok", false},
                                    {"error", "a critique is made at once for a program of " +
                                                  program_bound_words(kCritiqueAtOnce) + "; " + steps_over}})},
      {"critique", {{"qasm", bell}}, critique(bell, std::nullopt)},
      {"critique", {{"qasm", template_text}, {"inputs", R"({"n": 3})"}}, critique(template_text, R"({"n": 3})")},
      {"critique", {{"qasm", million_unrolled}, {"inputs", "[1]"}}, critique(million_unrolled, "[1]")},

      {"visual_edit", {{"qasm", too_long_bytes}, {"edit", edit}}, kBlocking},
      {"visual_edit", {{"qasm", million_unrolled}, {"edit", edit}}, kBlocking},
      {"visual_edit", {{"qasm", bell}, {"edit", padded_edit}}, kBlocking},
      {"visual_edit", {{"qasm", bell}, {"edit", edit}}, visual_edit(bell, edit)},

      {"repair", {{"qasm", semicolons_missing}, {"options", ""}}, kBlocking},
      {"repair", {{"qasm", million_unrolled}, {"options", ""}}, kBlocking},
      {"repair", {{"qasm", bell}, {"options", std::string(kRepairAtOnce.bytes, ' ')}}, kBlocking},
      {"repair", {{"qasm", "OPENQASM 3.0; qubit q; h q"}, {"options", ""}}, repair("OPENQASM 3.0; qubit q; h q", "")},

      {"telemetry", {{"op", "corpus"}, {"args", corpus_over}}, kBlocking},
      {"telemetry", {{"op", "corpus"}, {"args", sized::empty_records(3)}}, telemetry("corpus", sized::empty_records(3))},

      {"convert", {{"request", convert_over}}, kBlocking},
      {"convert", {{"request", convert_within}}, convert(convert_within)},
      {"convert", {{"request", chain_checked}}, kBlocking},
      {"convert", {{"request", angles_checked}}, kBlocking},
      {"convert", {{"request", loop_unchecked}}, kBlocking},
      {"convert", {{"request", from_jeff}}, kBlocking},
      {"convert", {{"request", chain_unchecked}}, convert(chain_unchecked)},
      {"convert", {{"request", chain_as_it_is}}, convert(chain_as_it_is)},
      {"convert", {{"request", narrow_chain}}, convert(narrow_chain)},
      {"convert", {{"request", from_qir}}, convert(from_qir)},
      {"convert", {{"request", R"({"to":"qir"})"}}, convert(R"({"to":"qir"})")},

      {"converge", {{"name", "cohort"}, {"args", cohort_over}}, kBlocking},
      {"converge", {{"name", "cohort"}, {"args", cohort_within}}, converge("cohort", cohort_within)},

      {"lint", {{"qasm", million_unrolled}}, kBlocking},
      {"lint", {{"qasm", template_text}, {"inputs", R"({"n": 1000000})"}}, kBlocking},
      {"lint", {{"qasm", template_text}, {"inputs", R"({"n": 3})"}}, lint(template_text, R"({"n": 3})")},
      {"lint", {{"qasm", bell}}, lint(bell, std::nullopt)},
      {"instantiate", {{"qasm", template_text}, {"inputs", R"({"n": 1000000})"}}, kBlocking},
      {"instantiate", {{"qasm", template_text}, {"inputs", R"({"n": 3})"}}, instantiate(template_text, R"({"n": 3})")},

      {"equivalent", {{"a", bell}, {"b", million_unrolled}}, kBlocking},
      {"equivalent", {{"a", sized::across_the_register(17, 2)}, {"b", bell}}, kBlocking},
      {"equivalent", {{"a", bell}, {"b", bell}}, equivalent(bell, bell)},
      {"variants", {{"qasm", sized::written_out(500)}}, kBlocking},
      {"variants", {{"qasm", bell}}, variants(bell, kDefaultBudgetBytes)},
      {"equivalent", {{"a", wide_pair}, {"b", one_angle_apart(wide_pair)}}, kBlocking},
      {"equivalent", {{"a", ordinary_pair}, {"b", one_angle_apart(ordinary_pair)}}, equivalent(ordinary_pair, one_angle_apart(ordinary_pair))},
      {"variants", {{"qasm", sized::written_out(484)}}, kBlocking},
      {"variants", {{"qasm", sized::written_out(20)}}, variants(sized::written_out(20), kDefaultBudgetBytes)},
      // Nothing to fix, so no variant to compare: at once however wide.
      {"variants", {{"qasm", sized::rotations(16, 400)}}, variants(sized::rotations(16, 400), kDefaultBudgetBytes)},
      {"rewrite", {{"name", "options"}, {"args", tool_args({{"qasm", written_on_q0(12, 999, "h q[0];\n")}})}}, kBlocking},
      {"rewrite", {{"name", "options"}, {"args", tool_args({{"qasm", written_on_q0(12, 200, "rz(2*pi) q[0];\n")}})}}, kBlocking},
      {"rewrite", {{"name", "options"}, {"args", ordinary_options}}, rewrite("options", ordinary_options, kDefaultBudgetBytes)},
      // The options' price is theirs alone: another operation on the same
      // program is held to the program's bound only.
      {"rewrite", {{"name", "simplify"}, {"args", tool_args({{"qasm", written_on_q0(12, 999, "h q[0];\n")}})}}, rewrite("simplify", tool_args({{"qasm", written_on_q0(12, 999, "h q[0];\n")}}), kDefaultBudgetBytes)},
      {"novelty", {{"args", tool_args({{"qasm", sized::rotations(12, 1'999)}})}}, kBlocking},
      {"novelty", {{"args", novelty_against(bell, 400, 100)}}, kBlocking},
      {"novelty", {{"args", ordinary_novelty}}, novelty(ordinary_novelty)},

      {"draw",
       {{"qasm", million_unrolled}, {"width", 80}},
       error_json("a drawing is made at once for a program of " + drawing_bound_words() + "; " +
                  steps_over)},
      {"layout",
       {{"qasm", too_long_bytes}},
       error_json("a drawing is made at once for a program of " + drawing_bound_words() +
                  "; the program has " + std::to_string(too_long_bytes.size()) + " bytes")},
      {"draw", {{"qasm", bell}, {"width", 80}}, draw(bell, 80)},
      {"layout", {{"qasm", bell}}, layout(bell)},

      {"discover_start", {{"spec", nine_sizes}}, kBlocking},
      {"discover_start", {{"spec", thirteen_qubits}}, kBlocking},
      {"discover_start", {{"spec", spec_of_a_long_loop}}, kBlocking},
      {"discover_start", {{"spec", "{"}}, discover_start("{", testing::test_state().key)},
      {"discover_start", {{"spec", every_basis_input}}, kBlocking},
      {"discover_start", {{"spec", small_unitary}}, discover_start(small_unitary, testing::test_state().key)},
      {"discover_evaluate", {{"spec", every_basis_input}, {"source", turned_round}}, kBlocking},
      {"discover_evaluate",
       {{"spec", small_unitary}, {"source", sized::looped_rotations(4, 40)}},
       discover_evaluate(small_unitary, sized::looped_rotations(4, 40))},
      {"discover_submit",
       {{"spec", every_basis_input}, {"archive", "{}"}, {"source", turned_round}, {"parent", nullptr}, {"proposer", "person"}, {"note", nullptr}},
       kBlocking},
      {"discover_evaluate", {{"spec", spec_within}, {"source", million_unrolled}}, kBlocking},
      {"discover_evaluate", {{"spec", spec_within}, {"source", ghz_template}}, discover_evaluate(spec_within, ghz_template)},
      {"discover_novelty", {{"spec", spec_within}, {"archive", archive_over}, {"id", "e0"}}, kBlocking},
      {"discover_novelty", {{"spec", spec_within}, {"archive", "{}"}, {"id", "e0"}}, discover_novelty(testing::test_state(), spec_within, "{}", "e0")},
      {"discover_submit",
       {{"spec", spec_within}, {"archive", "{}"}, {"source", million_unrolled}, {"parent", nullptr}, {"proposer", "person"}, {"note", nullptr}},
       kBlocking},

      {"locks", {{"name", "held"}, {"args", tool_args({{"source", million_unrolled}, {"inputs", Json::object()}})}}, kBlocking},
      {"rewrite", {{"name", "options"}, {"args", tool_args({{"qasm", sized::across_the_register(17, 2)}})}}, kBlocking},
      {"rewrite", {{"name", "options"}, {"args", tool_args({{"qasm", bell}})}}, rewrite("options", tool_args({{"qasm", bell}}), kDefaultBudgetBytes)},
      {"taste", {{"name", "summary"}, {"args", std::string(kToolAtOnce.bytes + 1, ' ')}}, kBlocking},
      {"novelty", {{"args", tool_args({{"qasm", template_text}, {"inputs", {{"n", 1'000'000}}}})}}, kBlocking},
      {"study", {{"name", "score_probe"}, {"args", tool_args({{"probe", "bell_cz"}, {"qasm", million_unrolled}})}}, kBlocking},
      {"study", {{"name", "probes"}, {"args", "{}"}}, study(testing::test_state(), "probes", "{}")},

      {"target_place", {{"qasm", million_unrolled}, {"target", "\"synthetic-line-5\""}}, kBlocking},
      {"target_place", {{"qasm", bell}, {"target", "\"synthetic-line-5\""}}, target_place(bell, "\"synthetic-line-5\"")},

      {"history", {{"name", "blame"}, {"args", tool_args({{"history", {{"versions", {{{"id", "v0"}, {"source", million_unrolled}}}}}}, {"version", "v0"}, {"inputs", Json::object()}})}}, kBlocking},
      {"converge", {{"name", "cohort"}, {"args", tool_args({{"programs", {{{"name", "p"}, {"qasm", million_unrolled}}}}})}}, kBlocking},
      {"plan_job", {{"request", tool_args({{"qasm", million_unrolled}, {"shots", 10}})}}, kBlocking},
      {"plan_job", {{"request", tool_args({{"qasm", bell}, {"shots", 10}})}}, plan_job(testing::test_state(), tool_args({{"qasm", bell}, {"shots", 10}}))},
      // A plan that may price a matrix product state runs the chain's first
      // gates: wider than 16 qubits, naming mps, or with a contract.
      {"plan_job", {{"request", tool_args({{"qasm", sized::across_the_register(17, 2)}, {"shots", 10}})}}, kBlocking},
      {"plan_job", {{"request", tool_args({{"qasm", bell}, {"shots", 10}, {"method", "mps"}})}}, kBlocking},
      {"plan_job", {{"request", tool_args({{"qasm", bell}, {"shots", 10}, {"contract", {{"exactness", "exact"}}}})}}, kBlocking},
      {"plan_job", {{"request", tool_args({{"qasm", bell}, {"shots", 10}, {"method", "statevector"}})}}, plan_job(testing::test_state(), tool_args({{"qasm", bell}, {"shots", 10}, {"method", "statevector"}}))},
      {"study", {{"name", "measure"}, {"args", measure_within}}, study(testing::test_state(), "measure", measure_within)},
      {"study", {{"name", "measure"}, {"args", measure_args(3, twelve_qubits)}}, kBlocking},
      {"study", {{"name", "measure"}, {"args", measure_args(111, twelve_qubits)}}, kBlocking},
      {"study", {{"name", "measure"}, {"args", measure_args(100, sized::unrolled(10'000))}}, kBlocking},
      {"study", {{"name", "cohort"}, {"args", resampled_within}}, study(testing::test_state(), "cohort", resampled_within)},
      {"study", {{"name", "cohort"}, {"args", cohort_args(1'000'000)}}, kBlocking},

      {"converge", {{"name", "cohort"}, {"args", designs_within}}, converge("cohort", designs_within)},
      {"converge", {{"name", "cohort"}, {"args", designs(2, 4'500)}}, kBlocking},
      {"converge", {{"name", "cohort"}, {"args", designs(40, 9'999)}}, kBlocking},
      {"converge", {{"name", "history"}, {"args", versions_within}}, converge("history", versions_within)},
      {"study", {{"name", "measure"}, {"args", sealed_measure_within}}, study(testing::test_state(), "measure", sealed_measure_within)},
      {"study", {{"name", "measure"}, {"args", sealed_measure(3)}}, kBlocking},
      {"converge", {{"name", "history"}, {"args", sealed_versions_within}}, converge("history", sealed_versions_within)},
      {"converge", {{"name", "history"}, {"args", sealed_versions(3)}}, kBlocking},
      {"converge", {{"name", "history"}, {"args", tool_args({{"history", history_of(21, sized::two_line_loop(9'999))}})}}, kBlocking},

      {"discover_novelty", {{"spec", bell_spec}, {"archive", archive_within}, {"id", "e0"}}, discover_novelty(testing::test_state(), bell_spec, archive_within, "e0")},
      {"discover_novelty", {{"spec", bell_spec}, {"archive", archive_looped}, {"id", "e1"}}, kBlocking},

      {"draw", {{"qasm", sized::across_the_register(2'048, 20)}, {"width", 80}}, draw(sized::across_the_register(2'048, 20), 80)},
      {"draw", {{"qasm", sized::across_the_register(2'048, 25)}, {"width", 80}}, drawing_over(sized::across_the_register(2'048, 25))},
      {"layout", {{"qasm", sized::across_the_register(2'048, 4'000)}}, drawing_over(sized::across_the_register(2'048, 4'000))},
      // A picture is priced by the same cells: drawn at once within them, above
      // them exported on the pool and its description refused.
      {"picture", {{"qasm", sized::across_the_register(2'048, 20)}, {"format", "svg"}}, picture(sized::across_the_register(2'048, 20), "svg")},
      {"picture", {{"qasm", sized::across_the_register(2'048, 20)}, {"format", "description"}}, picture(sized::across_the_register(2'048, 20), "description")},
      {"picture", {{"qasm", sized::across_the_register(2'048, 25)}, {"format", "svg"}}, kBlocking},
      {"picture", {{"qasm", sized::across_the_register(2'048, 4'000)}, {"format", "latex"}}, kBlocking},
      {"picture",
       {{"qasm", sized::across_the_register(2'048, 25)}, {"format", "description"}},
       error_json("a description is told at once for a program of " + drawing_bound_words() + "; the drawing has " +
                  std::to_string(drawing_cells(kiv_zuverur::qasm::parse(sized::across_the_register(2'048, 25)).value())) +
                  " cells")},

      {"verify", {{"job", "{}"}}, verify("{}")},
      {"verify", {{"job", std::string(kVerifyAtOnceBytes + 1, ' ')}}, kBlocking},
      {"verify", {{"job", job_of_many_outcomes}}, kBlocking},

      // Arguments of many values: read on the pool, whichever command.
      {"signer", {{"ignored", Json::parse(sized::zeros(1'000'000))}}, kBlocking},
      {"novelty", {{"args", tool_args({{"qasm", bell}, {"against", Json::parse(sized::zeros(kReadingWorkAtOnce))}})}}, kBlocking},
      {"novelty", {{"args", tool_args({{"qasm", bell}})}}, novelty(tool_args({{"qasm", bell}}))},

      {"history", {{"name", "changes"}, {"args", changes_over}}, kBlocking},
      {"history", {{"name", "changes"}, {"args", changes_within}}, history(testing::test_state(), "changes", changes_within)},
  };
  for (const Case& c : cases) {
    const Routed routed = route_of(c.command, c.arguments);
    // A failing case is named by its command, its format if it has one, and its size. The
    // arguments themselves can be megabytes long and would bury the message.
    const std::string shown = std::string(c.command) + " " + c.arguments.value("format", "") +
                              " of " + std::to_string(kiv_zuverur::json::dump(c.arguments).size()) + " bytes";
    if (c.expected == kBlocking) {
      // Only the route is checked here. That no reply came before the task has already been
      // checked inside route_of.
      EXPECT_TRUE(routed.handed_over) << shown << " should run as a blocking task";
    } else {
      // An empty optional equals no string, so a call wrongly handed to the pool fails here too,
      // as does one that answers with other words.
      EXPECT_EQ(routed.answered_at_once, c.expected) << shown;
    }
  }
}

// A call handed to the pool answers, from its task, what its body answers at
// once; `history` seals with its own copy of the key there.
TEST(QuickBounds, ACallAboveTheBoundAnswersFromItsTaskWhatItsBodyAnswers) {
  // One state serves both the direct calls and the calls through the table, so both seal with the
  // same key and their answers can be compared character for character.
  const Velmora state = testing::test_state();
  // As long as the byte bound by itself, so arguments that carry it along with other members are
  // above the bound.
  const std::string padding(kHistoryAtOnceBytes, 'x');
  // The time is given as a fixed 7, so the direct call and the one made from the task seal the
  // same content.
  const Json start_args{
      {"source", "OPENQASM 3.0;\nqubit q;\nh q;\n"}, {"by", {{"kind", "person"}}}, {"at", 7}, {"note", padding}};
  const Json record_args{{"fields", {{"at", 7}, {"program", "h q;"}, {"task", padding}}}};
  // Put together as plain text, member by member, so that the test does not have to build a JSON
  // object of that size. The names m0 to m99999 are all different, and the last two braces close
  // the cost and then the specification.
  std::string weighed_100000 = R"({"name":"t","task":"prepares","reference":"OPENQASM 3.0;","inputs":{},"cost":{)";
  for (int k = 0; k < 100'000; ++k) weighed_100000 += (k == 0 ? "\"m" : ",\"m") + std::to_string(k) + "\":1";
  weighed_100000 += "}}";
  struct Case {
    const char* command;
    Json arguments;
    std::string direct;
  };
  // In the repair case the call sends options made only of blanks and the direct call sends none.
  // The two must answer alike, so the blanks do nothing but push the size above the bound.
  const Case cases[] = {
      {"history",
       {{"name", "start"}, {"args", kiv_zuverur::json::dump(start_args)}},
       history(state, "start", kiv_zuverur::json::dump(start_args))},
      {"telemetry",
       {{"op", "record"}, {"args", kiv_zuverur::json::dump(record_args)}},
       telemetry("record", kiv_zuverur::json::dump(record_args))},
      {"repair",
       {{"qasm", "OPENQASM 3.0;\nqubit q;\nh q\n"}, {"options", std::string(kRepairAtOnce.bytes, ' ')}},
       repair("OPENQASM 3.0;\nqubit q;\nh q\n", "")},
      // Its list counted before any member of it is read: read, the cost's
      // hundred thousand members would take most of a minute.
      {"discover_start",
       {{"spec", weighed_100000}},
       error_json("the specification's cost has 100000 entries; it weighs at most the 9 measures")},
      // Arguments too dear to read on the calling thread are read in the
      // task, and the call made there.
      {"course", {{"locale", std::string(kDocumentBytesAtOnce + 1, 'x')}},
       course(std::string(kDocumentBytesAtOnce + 1, 'x'))},
  };
  for (const Case& c : cases) {
    // Empty until a reply comes, so "not answered yet" can be told from an empty answer.
    std::optional<std::string> answer;
    // Here the runner executes the task on the spot, before call_command returns. That is why the
    // reply may refer to the local answer directly, where route_of needs shared storage for a task
    // that outlives its call.
    call_command(command_table(), state, c.command, kiv_zuverur::json::dump(c.arguments),
                 Reply{[&](std::string text) { answer = std::move(text); },
                       [&](std::string message) { ADD_FAILURE() << c.command << ": " << message; }},
                 [&](std::function<void()> task) {
                   // Checked just before the task runs, the last moment at which a reply given too
                   // early can be told from the task's own.
                   EXPECT_FALSE(answer) << c.command << " answered before its task ran";
                   task();
                 });
    // Also fails when no reply came at all, since the optional is then empty.
    EXPECT_EQ(answer, c.direct) << c.command;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
