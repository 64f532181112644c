// What the calling thread spends on a quick call priced at the edge of its
// bound, called through the table as the window calls it: the route's price
// and, within the bound, the body. Each input is the dearest shape found for
// its bound (the most designs, or the longest ones; the widest register, or
// the longest labels); within its bound every call must answer within 0.1 s
// in the release build. "at_once" is 1 for a call answered on the calling
// thread, 0 for one handed to the pool (its task is not run).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/discover/discover.test.hpp"
#include "json.hpp"
#include "main/bodies/convert.hpp"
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
  // Kept as a mutation is, sealed over what it shows, so that the archive reads.
  kiv_zuverur::engine::discover::fixtures::keep_by_hand(
      archive, pair + "\nfor uint i in [0:" + std::to_string(turns - 1) + "] { h q[0]; cx q[0], q[1]; }\n",
      bench_state().key);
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

// `gates` gates on `qubits` qubits as a transpiler leaves them: rz by
// angles of their own, sx, x and cx between any two qubits, drawn from a
// fixed sequence.
std::string random_transpiled(std::size_t qubits, std::size_t gates) {
  std::uint64_t state = 2;
  const auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  const auto q = [](std::uint64_t k) { return "q[" + std::to_string(k) + "]"; };
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\nbit[" +
                     std::to_string(qubits) + "] c;\n";
  for (std::size_t k = 0; k < gates; ++k) {
    const std::uint64_t kind = next(20);
    const std::uint64_t a = next(qubits);
    if (kind < 7) {
      const std::uint64_t b = (a + 1 + next(qubits - 1)) % qubits;
      text += "cx " + q(a) + ", " + q(b) + ";\n";
    } else if (kind < 14) {
      text += "rz(" + std::to_string(static_cast<double>(next(6'000'000)) * 1e-6 - 3.0) + ") " + q(a) + ";\n";
    } else {
      text += (kind < 18 ? "sx " : "x ") + q(a) + ";\n";
    }
  }
  return text + "c = measure q;\n";
}

// The conversion request of the largest program `program(size)` from
// `least` on that `convert` answers at once: its price is the route's own.
std::string conversion_at_edge(const std::function<std::string(std::size_t)>& program, std::size_t least,
                               const Json& request) {
  const auto made = [&](std::size_t size) {
    Json asked = request;
    asked["program"] = program(size);
    return kiv_zuverur::json::dump(asked);
  };
  const auto within = [&](std::size_t size) { return std::holds_alternative<AtOnce>(convert_route(made(size))); };
  std::size_t low = least;
  std::size_t high = least;
  while (within(high)) {
    low = high;
    high *= 2;
  }
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    (within(middle) ? low : high) = middle;
  }
  return kiv_zuverur::json::dump(Json{{"request", made(low)}});
}

std::string conversion_args(const Json& request) {
  return kiv_zuverur::json::dump(Json{{"request", kiv_zuverur::json::dump(request)}});
}

// `count` lines of `gate` on a register of `qubits` qubits.
std::string written_on(std::size_t qubits, std::size_t count, const std::string& gate) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t k = 0; k < count; ++k) text += gate;
  return text;
}

// The arguments of `equivalent`: `qubits` rotations, and the same with the
// last angle changed (no rewrite settles the pair, so it is followed state
// by state) or unchanged (the rewriting proof takes every gate away).
std::string rotation_pair(std::size_t qubits, std::size_t steps, bool apart) {
  const std::string a = sized::rotations(qubits, steps);
  std::string b = a;
  if (apart) b.insert(b.rfind("rz(") + 3, "0.5+");
  return kiv_zuverur::json::dump(Json{{"a", a}, {"b", b}});
}

// A program of `pairs` rotations each followed by an entangler, the angles
// repeating so that neighbouring rotations on one qubit merge: every fix a
// variant of its own.
std::string merging_pairs(std::size_t pairs) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[12] q;\n";
  for (std::size_t k = 0; k < pairs; ++k) {
    text += "rz(0." + std::to_string(k % 97 + 1) + ") q[" + std::to_string(k / 2 % 12) + "];\ncx q[" +
            std::to_string(k % 11) + "], q[" + std::to_string(k % 11 + 1) + "];\n";
  }
  return text;
}

// The arguments of `novelty`: a candidate weighed against `programs` looped
// designs of 2 × `turns` gates.
std::string weighed_against(const std::string& candidate, std::size_t programs, std::size_t turns) {
  Json against = Json::array();
  for (std::size_t k = 0; k < programs; ++k) {
    against.push_back({{"name", "r" + std::to_string(k)}, {"qasm", sized::two_line_loop(turns)}});
  }
  return kiv_zuverur::json::dump(
      Json{{"args", kiv_zuverur::json::dump(Json{{"qasm", candidate}, {"against", against}})}});
}

std::string options_of(const std::string& qasm) {
  return kiv_zuverur::json::dump(Json{{"name", "options"}, {"args", kiv_zuverur::json::dump(Json{{"qasm", qasm}})}});
}

const std::string kBell = "OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];";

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

const std::array<Call, 44> kCalls{{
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
    // Each conversion the largest of its shape that the route lets through,
    // its check proved by rewriting (a wide transpiled chain, random gates
    // on 420 qubits), on every basis input (8 qubits; controlled U gates,
    // each read back as up to 17), on random product states too (12
    // qubits of distinct angles), on tableaus (a Clifford circuit across
    // 2,048 qubits), or not checked; and the 420-qubit chain itself, priced
    // and handed over.
    {"convert to QIR, a transpiled chain at the edge, checked", "convert",
     [] {
       return conversion_at_edge(sized::transpiled_chain, 24, {{"to", "qir"}});
     }},
    {"convert to QIR, random gates on 420 qubits at the edge, checked", "convert",
     [] {
       return conversion_at_edge([](std::size_t g) { return random_transpiled(420, g); }, 16, {{"to", "qir"}});
     }},
    {"convert QIR to OpenQASM, random gates on 420 qubits at the edge, checked", "convert",
     [] {
       const auto as_qir = [](std::size_t g) {
         const Json request{{"to", "qir"}, {"program", random_transpiled(420, g)}, {"check", false}};
         return kiv_zuverur::json::read(convert(kiv_zuverur::json::dump(request)))
             .value()
             .at("program")
             .get<std::string>();
       };
       return conversion_at_edge(as_qir, 16, {{"to", "qasm"}});
     }},
    {"convert to jeff, 12 qubits of distinct angles at the edge, checked", "convert",
     [] {
       return conversion_at_edge([](std::size_t g) { return sized::rotations(12, g); }, 16, {{"to", "jeff"}});
     }},
    {"convert to QIR, 8 qubits of distinct angles at the edge, checked", "convert",
     [] {
       return conversion_at_edge([](std::size_t g) { return sized::rotations(8, g); }, 16, {{"to", "qir"}});
     }},
    {"convert to QIR, controlled U gates on 6 qubits at the edge, checked", "convert",
     [] {
       const auto controlled = [](std::size_t g) {
         std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[6] q;\n";
         for (std::size_t k = 0; k < g; ++k) {
           text += "cu(0.1, 0.2, 0.3, " + std::to_string(0.01 * static_cast<double>(k)) + ") q[" +
                   std::to_string(k % 6) + "], q[" + std::to_string((k + 1) % 6) + "];\n";
         }
         return text;
       };
       return conversion_at_edge(controlled, 16, {{"to", "qir"}});
     }},
    {"convert to QIR, a Clifford circuit across 2,048 qubits at the edge, checked", "convert",
     [] {
       return conversion_at_edge([](std::size_t g) { return sized::across_the_register(2'048, g); }, 16,
                                 {{"to", "qir"}});
     }},
    {"convert to jeff, random gates on 420 qubits at the edge, unchecked", "convert",
     [] {
       return conversion_at_edge([](std::size_t g) { return random_transpiled(420, g); }, 16,
                                 {{"to", "jeff"}, {"check", false}});
     }},
    {"convert to QIR, the transpiled chain of 420 qubits, checked", "convert",
     [] {
       return conversion_args({{"to", "qir"}, {"program", sized::transpiled_chain(420)}});
     }},
    // The checks priced by their work (kChecksWorkAtOnce, kOptionsWorkAtOnce),
    // each at the edge of its bound in the shape found dearest there.
    // 3 × 462 gates × (400 + 1,536 + 16,384) through the random states and
    // 462 × 400 × 128 for the rewriting proof.
    {"equivalent, two 16-qubit programs of 231 rotations one angle apart", "equivalent",
     [] { return rotation_pair(16, 231, true); }},
    // The rewriting proof takes every gate away; priced as though the
    // states were followed too.
    {"equivalent, two equal 12-qubit programs of 405 rotations", "equivalent",
     [] { return rotation_pair(12, 405, false); }},
    // Every one of the 256 basis states: 256 × 228 × (400 + 384 + 64).
    {"equivalent, two equal 8-qubit programs of 114 rotations", "equivalent",
     [] { return rotation_pair(8, 114, false); }},
    // Three variants (both merges, and each alone), each priced as the
    // whole ladder between the program and itself.
    {"variants, a 12-qubit program of 195 rotations and two pairs that merge", "variants",
     [] {
       return kiv_zuverur::json::dump(
           Json{{"qasm", sized::rotations(12, 195) + "t q[0];\nt q[0];\nrz(0.3) q[1];\nrz(0.4) q[1];\n"}});
     }},
    // Seven variants.
    {"variants, a 12-qubit program of 30 rotations that merge", "variants",
     [] {
       return kiv_zuverur::json::dump(Json{{"qasm", merging_pairs(30)}});
     }},
    // The known constructions of 12 qubits, compared state by state.
    {"novelty, a 12-qubit candidate of 569 rotations", "novelty",
     [] {
       return kiv_zuverur::json::dump(
           Json{{"args", kiv_zuverur::json::dump(Json{{"qasm", sized::rotations(12, 569)}})}});
     }},
    // 128 × (25,000 + 200 × 1,400 + 202 × 400): each read twice (held to
    // the bound to price it, then to answer) and weighed.
    {"novelty, a Bell pair against 128 designs of 200 gates", "novelty",
     [] { return weighed_against(kBell, 128, 100); }},
    // 66 × (10,000 + 3 × 200 × 1,101 bytes): every option the whole text.
    {"rewrite options, 66 rotations by 2π on one qubit of 12", "rewrite",
     [] { return options_of(written_on(12, 66, "rz(2*pi) q[0];\n")); }},
    {"rewrite options, 91 Hadamards on one qubit of 12", "rewrite",
     [] { return options_of(written_on(12, 91, "h q[0];\n")); }},
    // Above the bounds, the calls that took seconds at once: the time here
    // is the route's own, its bounded reading, the task left unrun.
    {"equivalent above, two 16-qubit programs of 1,990 rotations one angle apart", "equivalent",
     [] { return rotation_pair(16, 1'990, true); }},
    {"variants above, a 16-qubit program of 484 gates", "variants",
     [] {
       return kiv_zuverur::json::dump(Json{{"qasm", sized::written_out(484)}});
     }},
    {"novelty above, a Bell pair against 400 designs of 400 gates", "novelty",
     [] { return weighed_against(kBell, 400, 200); }},
    {"rewrite options above, 999 Hadamards on one qubit of 12", "rewrite",
     [] { return options_of(written_on(12, 999, "h q[0];\n")); }},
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
  state.counters["argument_bytes"] = static_cast<double>(arguments.size());
}
BENCHMARK(BM_QuickCallAtItsBound)->DenseRange(0, kCalls.size() - 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
