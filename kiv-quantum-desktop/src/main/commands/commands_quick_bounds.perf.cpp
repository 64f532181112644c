// What the calling thread spends on a quick call priced at the edge of its
// bound, called through the table as the window calls it: the route's price
// and, within the bound, the body. Each input is the dearest shape found for
// its bound (the most designs, or the longest ones; the widest register, or
// the longest labels); within its bound every call must answer within 0.1 s
// in the release build. "at_once" is 1 for a call answered on the calling
// thread, 0 for one handed to the pool (its task is not run).
#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/receipt.hpp"
#include "json.hpp"
#include "main/bodies/verify.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/commands/commands.hpp"
#include "main/commands/discover.hpp"
#include "main/commands/tools.hpp"
#include "main/frame/at_once.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/sized_inputs.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

const Velmora& bench_state() {
  static const Velmora state =
      Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1}), 1ull << 30);
  return state;
}

std::string cohort_of(std::size_t designs, std::size_t turns) {
  Json programs = Json::array();
  for (std::size_t i = 0; i < designs; ++i) {
    programs.push_back({{"name", "p" + std::to_string(i)}, {"qasm", sized::two_line_loop(turns)}});
  }
  return kiv_zuverur::json::dump(
      Json{{"name", "cohort"}, {"args", kiv_zuverur::json::dump(Json{{"programs", programs}})}});
}

// `columns` rotations by an angle written long, one after another on the
// first of `qubits` qubits: a column each, as wide as its label, drawn
// across every wire.
std::string long_labels(std::size_t qubits, std::size_t columns) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t c = 0; c < columns; ++c) text += "rz(0.123456789) q[0];\n";
  return text;
}

std::string novelty_call(std::size_t turns) {
  const std::string pair = "OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];";
  const std::string spec = kiv_zuverur::json::dump(Json{{"name", "t"},
                                                        {"task", "prepares"},
                                                        {"reference", pair},
                                                        {"inputs", Json::object()},
                                                        {"cost", {{"gates", 1}}},
                                                        {"axes", {"two_qubit", "depth"}}});
  Json archive = kiv_zuverur::json::read(discover_start(spec, bench_state().key)).value().at("archive");
  Json kept = archive.at("entries").at(0);
  kept["id"] = "e1";
  kept["source"] = pair + "\nfor uint i in [0:" + std::to_string(turns - 1) + "] { h q[0]; cx q[0], q[1]; }\n";
  // Sealed over what it shows, as a kept entry is, so that the archive reads.
  Json& sealed = kept.at("sealed");
  sealed["request"]["source"] = kept["source"];
  sealed["receipt"] = kiv_zuverur::engine::receipt::seal(bench_state().key, sealed["request"], sealed["result"]);
  archive["entries"].push_back(kept);
  return kiv_zuverur::json::dump(Json{{"spec", spec}, {"archive", kiv_zuverur::json::dump(archive)}, {"id", "e1"}});
}

// A history sealed version by version with the bench key, as the Versions
// pane records one: each source committed on the one before.
Json sealed_history(const std::vector<std::string>& sources) {
  const Json person{{"kind", "person"}};
  const auto recorded = [](std::string_view name, const Json& args) {
    return kiv_zuverur::json::read(history(bench_state(), name, kiv_zuverur::json::dump(args))).value();
  };
  Json made = recorded("start", {{"source", sources.at(0)}, {"by", person}, {"at", 1}});
  for (std::size_t k = 1; k < sources.size(); ++k) {
    made = recorded("commit", {{"history", made.at("history")},
                               {"parent", made.at("version")},
                               {"source", sources[k]},
                               {"by", person},
                               {"at", k + 1}});
  }
  return made.at("history");
}

// `count` versions of `source`, each with its own line added: a cancelling
// pair on one of its first twelve qubits (every version equal to the one
// before, which the study then proves state by state), or, for `angles`, a
// rotation by an angle of its own.
std::vector<std::string> versions_of(std::size_t count, const std::string& source, bool angles) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string qubit = "q[" + std::to_string(k % 12) + "]";
    out.push_back(source +
                  (angles ? "rz(0." + std::to_string(k + 1) + ") q[0];\n" : "x " + qubit + ";\nx " + qubit + ";\n"));
  }
  return out;
}

std::string measure_call(const Json& history) {
  const Json record{{"history", history}, {"inputs", Json::object()}};
  return kiv_zuverur::json::dump(
      Json{{"name", "measure"}, {"args", kiv_zuverur::json::dump(Json{{"record", record}})}});
}

std::string converge_history_call(const Json& history) {
  return kiv_zuverur::json::dump(Json{
      {"name", "history"}, {"args", kiv_zuverur::json::dump(Json{{"history", history}, {"inputs", Json::object()}})}});
}

// A discovery call judging looped rotations of `steps` steps on `qubits`
// qubits at the sizes m = 1..`sizes`, as a preparation or as a unitary:
// `discover_start` the reference against itself, `discover_evaluate` a
// source that adds a block equal to nothing (a CNOT turned round by
// Hadamards, then the CNOT itself), which no rewrite proves, so that a
// unitary too wide for every basis input is compared on random states.
std::string discovery_call(bool evaluate, bool prepares, std::size_t qubits, std::size_t steps, std::size_t sizes) {
  const std::string reference = sized::looped_rotations(qubits, steps);
  Json inputs = Json::array();
  for (std::size_t m = 1; m <= sizes; ++m) inputs.push_back(m);
  const std::string spec = kiv_zuverur::json::dump(Json{{"name", "edge"},
                                                        {"task", prepares ? "prepares" : "equivalent"},
                                                        {"reference", reference},
                                                        {"inputs", {{"m", inputs}}},
                                                        {"cost", {{"gates", 1}}},
                                                        {"axes", {"two_qubit", "depth"}}});
  if (!evaluate) return kiv_zuverur::json::dump(Json{{"spec", spec}});
  const std::string source = reference + "h q[0];\nh q[1];\ncx q[0], q[1];\nh q[0];\nh q[1];\ncx q[1], q[0];\n";
  return kiv_zuverur::json::dump(Json{{"spec", spec}, {"source", source}});
}

struct Call {
  const char* label;
  const char* command;
  std::function<std::string()> arguments;
};

const std::array<Call, 22> kCalls{{
    // Σ (steps × (n + 40) + n²) = 2 × (8,000 × 42 + 4): two long designs.
    {"converge cohort, 2 designs of 8,000 gates", "converge", [] { return cohort_of(2, 4'000); }},
    // 10 × (1,380 × 50 + 100).
    {"converge cohort, 10 designs of 1,380 gates", "converge", [] { return cohort_of(10, 690); }},
    // 80 × (2 × 120 + 6,400): many designs, each compared with every other.
    {"converge cohort, 80 designs of 2 gates", "converge", [] { return cohort_of(80, 1); }},
    // 17,200 × (2 + 40 + 4) + 4 for the loop, 2 × 46 + 4 for the reference.
    {"discover_novelty, a kept loop of 17,200 gates", "discover_novelty", [] { return novelty_call(8'600); }},
    // 2,048 × 24 columns: one a gate and one more.
    {"draw, 2,048 qubits crossed 23 times", "draw",
     [] {
       return kiv_zuverur::json::dump(Json{{"qasm", sized::across_the_register(2'048, 23)}, {"width", 120}});
     }},
    {"draw, 200 qubits by 250 columns of long labels", "draw",
     [] {
       return kiv_zuverur::json::dump(Json{{"qasm", long_labels(200, 249)}, {"width", 120}});
     }},
    {"verify, a job text of 1 MiB", "verify",
     [] {
       const std::string job = R"({"result":{"padding":")" + std::string(kVerifyAtOnceBytes - 40, 'x') + "\"}}";
       return kiv_zuverur::json::dump(Json{{"job", job}});
     }},
    // 2 × (44 × (2 + 40 + 4,096) + 4), the reader counting 44 steps: the
    // widest sealed history the study measures at once, each edit proved
    // state by state.
    {"study measure, 2 sealed versions of a 12-qubit program of 32 gates", "study",
     [] { return measure_call(sealed_history(versions_of(2, sized::rotations(12, 30), false))); }},
    // 71 × (4 × (71 + 44) + 5,041): the most versions.
    {"study measure, 71 sealed versions of a 2-qubit program of 2 gates", "study",
     [] { return measure_call(sealed_history(versions_of(71, "OPENQASM 3.0;\nqubit[2] q;\nh q[1];\n", true))); }},
    {"study measure, 111 sealed versions of a 12-qubit program of 32 gates", "study",
     [] { return measure_call(sealed_history(versions_of(111, sized::rotations(12, 30), false))); }},
    // 2 × (8,001 × 42 + 4) and 10 × (1,381 × 50 + 100).
    {"converge history, 2 sealed versions of 8,001 gates", "converge",
     [] { return converge_history_call(sealed_history(versions_of(2, sized::two_line_loop(4'000), true))); }},
    {"converge history, 10 sealed versions of 1,381 gates", "converge",
     [] { return converge_history_call(sealed_history(versions_of(10, sized::two_line_loop(690), true))); }},
    {"converge history, 21 sealed versions of 19,999 gates", "converge",
     [] { return converge_history_call(sealed_history(versions_of(21, sized::two_line_loop(9'999), true))); }},
    {"picture svg, 2,048 qubits crossed 23 times", "picture",
     [] {
       return kiv_zuverur::json::dump(Json{{"qasm", sized::across_the_register(2'048, 23)}, {"format", "svg"}});
     }},
    // Each judged within kDiscoverWorkAtOnce by `judging_work`, 40,000,000,
    // the reader counting a program's steps with its qubits' readout:
    // 8 × 1,624 × (2,048 + 2^10) for a preparation of the bound's width.
    {"discover_start, a preparation at 8 sizes of 10 qubits and 802 steps", "discover_start",
     [] { return discovery_call(false, true, 10, 802, 8); }},
    // 8 × 2,004 × (2,048 + 2^2): the most steps.
    {"discover_start, a preparation at 8 sizes of 2 qubits and 1,000 steps", "discover_start",
     [] { return discovery_call(false, true, 2, 1'000, 8); }},
    // 8 × 232 × (2,048 + 16,384 + 3 × 2^10): proved by rewrites.
    {"discover_start, a unitary at 8 sizes of 10 qubits and 106 steps", "discover_start",
     [] { return discovery_call(false, false, 10, 106, 8); }},
    // 1,860 × (2,048 + 16,384 + 3 × 2^10): the longest proof by rewrites.
    {"discover_start, a unitary at 1 size of 10 qubits and 920 steps", "discover_start",
     [] { return discovery_call(false, false, 10, 920, 1); }},
    // 8 × 230 × (2,048 + 16,384 + 3 × 2^10): a proof by rewrites tried, then
    // three random states.
    {"discover_evaluate, a unitary at 8 sizes of 10 qubits and 102 steps", "discover_evaluate",
     [] { return discovery_call(true, false, 10, 102, 8); }},
    // 398 × (2,048 + 1.5 × 4^8): every basis input.
    {"discover_evaluate, a unitary at 1 size of 8 qubits and 188 steps", "discover_evaluate",
     [] { return discovery_call(true, false, 8, 188, 1); }},
    // 8 × 48 × (2,048 + 1.5 × 4^8).
    {"discover_start, a unitary at 8 sizes of 8 qubits and 16 steps", "discover_start",
     [] { return discovery_call(false, false, 8, 16, 8); }},
    {"novelty, 24,990 values beside a Bell pair", "novelty",
     [] {
       const Json args{{"qasm", "OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];"},
                       {"against", Json::parse(sized::zeros(kReadingWorkAtOnce - 10))}};
       return kiv_zuverur::json::dump(Json{{"args", kiv_zuverur::json::dump(args)}});
     }},
}};

void BM_QuickCallAtItsBound(benchmark::State& state) {
  const Call& call = kCalls.at(static_cast<std::size_t>(state.range(0)));
  const std::string arguments = call.arguments();
  bool handed_over = false;
  std::size_t bytes = 0;
  for (auto _ : state) {
    call_command(command_table(), bench_state(), call.command, arguments,
                 Reply{[&](std::string text) { bytes = text.size(); }, [](std::string) {}},
                 [&](std::function<void()>) { handed_over = true; });
  }
  state.SetLabel(call.label);
  state.counters["at_once"] = handed_over ? 0 : 1;
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QuickCallAtItsBound)->DenseRange(0, kCalls.size() - 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
