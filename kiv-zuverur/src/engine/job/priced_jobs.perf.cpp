// Every method against its price: random programs of gates under ctrl,
// negctrl, inv and pow (nested up to three deep; one in five written in
// Clifford gates alone, one in five in Clifford+T, so that every method has
// programs it takes), each asked of every method and of auto (counts, noisy
// counts, amplitudes, expectations) as a job process runs it, in a process
// of its own: 40 programs of 2 to 6 qubits and 20 lines, and a step past,
// 10 of 7 or 8 qubits and 40 lines (PRICED_JOBS_PROGRAMS asks for more of
// each). A job is either refused by its plan, at once, or runs; the
// benchmark reports per method the jobs run, the jobs refused (by their
// plans, or by a metered run, and why), the most processor time one took
// and, over the jobs of 50 ms or more, the most nanoseconds of processor
// time it took per unit of its plan's work, and fails when a job took more
// than 10 s of processor time. Seed 1.
//
// Measured on the shared 15-processor development machine under load
// (load average 45 to 70), four processors a job. 500 programs of 2 to 6
// qubits (7000 jobs, 237 s in all): every job of statevector, mps, pauli,
// density_matrix, trajectories and tensor_network ran; exact, stabilizer,
// stabilizer_rank and cutrank refused by their plans, at once, what their
// gate sets do not take (299, 400, 400, 400 of 500); the most processor time
// a job took 2.3 s (pauli), then 1.1 s (trajectories), every other method
// below 0.45 s (tensor_network 0.32 s, at most 0.39 ns a unit). 100 programs
// of 7 or 8 qubits and 40 lines (1400 jobs, 187 s): the most 6.6 s
// (density_matrix, 5.9 ns a unit), pauli 6.5 s on the one job its metered run
// stopped at its plan's term updates, tensor_network 1.9 s, trajectories
// 1.0 s with one job refused by its plan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/job/job_process.perf.hpp"
#include "engine/planner/plan.hpp"
#include "json.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;
using json::Json;

constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;
constexpr double kMostSeconds = 10.0;
constexpr double kTimedSeconds = 0.05;
// The processors each job may use, as a share of a desktop's.
constexpr std::size_t kProcessors = 4;

struct GateKind {
  const char* name;
  int params;
  std::uint32_t arity;
};

constexpr GateKind kAny[] = {{"x", 0, 1},   {"h", 0, 1},  {"s", 0, 1},   {"t", 0, 1},    {"sx", 0, 1},  {"rx", 1, 1},
                             {"ry", 1, 1},  {"rz", 1, 1}, {"p", 1, 1},   {"U", 3, 1},    {"cx", 0, 2},  {"cz", 0, 2},
                             {"cy", 0, 2},  {"ch", 0, 2}, {"swap", 0, 2}, {"cp", 1, 2},  {"crx", 1, 2}, {"cu", 4, 2},
                             {"rzz", 1, 2}, {"ccx", 0, 3}, {"cswap", 0, 3}};
constexpr GateKind kClifford[] = {{"x", 0, 1}, {"z", 0, 1},  {"h", 0, 1},  {"s", 0, 1},
                                  {"sdg", 0, 1}, {"cx", 0, 2}, {"cz", 0, 2}, {"swap", 0, 2}};
constexpr GateKind kCliffordT[] = {{"x", 0, 1},  {"z", 0, 1},  {"h", 0, 1},    {"s", 0, 1},  {"t", 0, 1},
                                   {"tdg", 0, 1}, {"cx", 0, 2}, {"swap", 0, 2}, {"ccx", 0, 3}};
const char* const kAngles[] = {"pi/2", "pi/4", "pi/8", "0.3", "-1.1", "2.5"};
const int kPowers[] = {2, 3, 5, -1, -2, 7, 12, 40, 100};

std::string pick(splitmix::SplitMix64& g, std::span<const char* const> from) { return from[g.next() % from.size()]; }

// One line: a gate under up to `depth` modifiers; Clifford programs take
// controls only on x and z, once.
std::string line(splitmix::SplitMix64& g, std::uint32_t n, int flavour, int depth) {
  std::span<const GateKind> pool = flavour == 1 ? std::span<const GateKind>(kClifford)
                                   : flavour == 2 ? std::span<const GateKind>(kCliffordT)
                                                  : std::span<const GateKind>(kAny);
  GateKind kind{};
  do {
    kind = pool[g.next() % pool.size()];
  } while (kind.arity > n);
  std::string mods;
  std::uint32_t controls = 0;
  const int count = static_cast<int>(g.next() % static_cast<std::uint64_t>(depth + 1));
  for (int m = 0; m < count; ++m) {
    const std::uint64_t u = g.next() % 10;
    const bool may_control = flavour != 1 || ((kind.name == std::string("x") || kind.name == std::string("z")) && controls == 0);
    if (u < 4 && kind.arity + controls < n && may_control) {
      ++controls;
      mods += u < 2 ? "ctrl @ " : "negctrl @ ";
    } else if (u < 7) {
      mods += "inv @ ";
    } else {
      mods += "pow(" + std::to_string(kPowers[g.next() % std::size(kPowers)]) + ") @ ";
    }
  }
  std::vector<std::uint32_t> qubits(n);
  for (std::uint32_t q = 0; q < n; ++q) qubits[q] = q;
  for (std::uint32_t q = n; q > 1; --q) std::swap(qubits[q - 1], qubits[g.next() % q]);
  std::string params;
  for (int p = 0; p < kind.params; ++p) params += (p == 0 ? "(" : ", ") + pick(g, kAngles);
  if (kind.params > 0) params += ")";
  std::string out = mods + kind.name + params + " ";
  for (std::uint32_t q = 0; q < kind.arity + controls; ++q) out += (q == 0 ? "q[" : ", q[") + std::to_string(qubits[q]) + "]";
  return out + ";\n";
}

std::string program(splitmix::SplitMix64& g, std::uint32_t n, int flavour, int lines) {
  const std::string size = std::to_string(n);
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + size + "] q;\nbit[" + size + "] c;\n";
  for (int l = 0; l < lines; ++l) text += line(g, n, flavour, 3);
  return text + "c = measure q;\n";
}

// The requests of one program: every method, and auto for each kind of
// answer.
std::vector<std::pair<std::string, Json>> requests(const std::string& qasm, std::uint32_t n) {
  const Json noise = Json::parse(R"({"depolarizing_1q":0.01,"depolarizing_2q":0.02,"readout":0.01})");
  const Json amplitudes = Json::array({std::string(n, '0'), std::string(n - 1, '0') + "1"});
  const Json observables = Json::array({"Z0", "X0 Z" + std::to_string(n - 1)});
  std::vector<std::pair<std::string, Json>> out;
  const auto add = [&](const std::string& label, const char* method, Json extra) {
    Json r = Json::object();
    r["qasm"] = qasm;
    if (method != nullptr) r["method"] = method;
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
    out.emplace_back(label, std::move(r));
  };
  const Json shots = Json{{"shots", 200}};
  const Json noisy = Json{{"shots", 200}, {"noise", noise}};
  for (const char* m : {"statevector", "exact", "stabilizer", "cutrank", "mps"}) add(m, m, shots);
  for (const char* m : {"density_matrix", "trajectories"}) add(m, m, noisy);
  add("stabilizer_rank", "stabilizer_rank", Json{{"amplitudes", amplitudes}, {"observables", Json::array({"Z0"})}});
  add("tensor_network", "tensor_network", Json{{"amplitudes", amplitudes}});
  add("pauli", "pauli", Json{{"observables", observables}});
  add("auto counts", nullptr, shots);
  add("auto noise", nullptr, noisy);
  add("auto amplitudes", nullptr, Json{{"amplitudes", amplitudes}});
  add("auto expectations", nullptr, Json{{"observables", observables}});
  return out;
}

struct Figures {
  int ran = 0;
  int refused = 0;
  int refused_by_plan = 0;
  double worst_seconds = 0.0;
  double worst_refusal_seconds = 0.0;
  double worst_ns_per_unit = 0.0;
  // Each reason given, its figures written as '#', and how often.
  std::map<std::string, int> reasons;
};

// The reason's kind: its figures as '#' and a gate's parameters as "(…)".
std::string reason_kind(std::string_view message) {
  std::string out;
  int depth = 0;
  for (const char c : message) {
    if (c == '(' && depth++ == 0) out += "(…)";
    if (c == '(' || c == ')') {
      if (c == ')' && depth > 0) --depth;
      continue;
    }
    if (depth > 0) continue;
    const bool digit = (c >= '0' && c <= '9') || c == '.' || c == ',';
    if (digit && !out.empty() && out.back() == '#') continue;
    out += (c >= '0' && c <= '9') ? '#' : c;
  }
  return out;
}

// The programs asked, from the environment for a longer run: the
// registered count keeps `make bench` short.
int programs_asked(std::int64_t registered) {
  const char* asked = std::getenv("PRICED_JOBS_PROGRAMS");
  const int n = asked != nullptr ? std::atoi(asked) : 0;
  return n > 0 ? n : static_cast<int>(registered);
}

void BM_ModifierProgramsOnEveryMethod(benchmark::State& state) {
  const int programs = programs_asked(state.range(0));
  const auto fewest = static_cast<std::uint64_t>(state.range(1));
  const auto span = static_cast<std::uint64_t>(state.range(2)) - fewest + 1;
  const auto lines = static_cast<int>(state.range(3));
  std::map<std::string, Figures> figures;
  double worst = 0.0;
  for (auto _ : state) {
    splitmix::SplitMix64 g(1);
    for (int p = 0; p < programs; ++p) {
      const auto n = static_cast<std::uint32_t>(fewest + g.next() % span);
      const std::string qasm = program(g, n, p % 5 < 3 ? 0 : p % 5 - 2, lines);
      for (const auto& [label, request] : requests(qasm, n)) {
        Figures& f = figures[label];
        const auto plan = engine::catalog::plan(request, kJobBytes);
        if (!plan) {
          ++f.refused;
          ++f.refused_by_plan;
          ++f.reasons[reason_kind(plan.error().message)];
          continue;
        }
        // A job its run refuses (a metered one past its work) counts as
        // refused, with the time it took.
        const bench::ProcessFigures ran = bench::job_in_child(json::dump(request), kProcessors);
        ++(ran.ok ? f.ran : f.refused);
        if (!ran.ok) {
          ++f.reasons["run: " + reason_kind(ran.refusal)];
          f.worst_refusal_seconds = std::max(f.worst_refusal_seconds, ran.cpu_seconds);
        }
        f.worst_seconds = std::max(f.worst_seconds, ran.cpu_seconds);
        if (ran.cpu_seconds > kMostSeconds) {
          std::fprintf(stderr, "%s took %.1f s on a plan of %llu units, program %d:\n%s\n", label.c_str(),
                       ran.cpu_seconds, static_cast<unsigned long long>(plan->work), p, qasm.c_str());
        }
        // A job of a few milliseconds is its process's start, not its work.
        if (ran.cpu_seconds >= kTimedSeconds) {
          const double units = static_cast<double>(std::max<std::uint64_t>(plan->work, 1));
          f.worst_ns_per_unit = std::max(f.worst_ns_per_unit, ran.cpu_seconds * 1e9 / units);
        }
        worst = std::max(worst, ran.cpu_seconds);
      }
    }
  }
  for (const auto& [label, f] : figures) {
    state.counters[label + " ran"] = f.ran;
    state.counters[label + " refused"] = f.refused;
    state.counters[label + " refused by plan"] = f.refused_by_plan;
    state.counters[label + " worst s"] = f.worst_seconds;
    state.counters[label + " worst refused s"] = f.worst_refusal_seconds;
    state.counters[label + " worst ns/unit"] = f.worst_ns_per_unit;
    // Also as text: a benchmark that fails keeps no counters. The reasons
    // are text, which counters cannot hold.
    std::fprintf(stderr, "%s: %d ran, %d refused (%d by their plans), most %.3f s (%.3f s refused), %.2f ns a unit\n",
                 label.c_str(), f.ran, f.refused, f.refused_by_plan, f.worst_seconds, f.worst_refusal_seconds,
                 f.worst_ns_per_unit);
    for (const auto& [reason, count] : f.reasons) std::fprintf(stderr, "%s: %d x %s\n", label.c_str(), count, reason.c_str());
  }
  state.counters["worst s"] = worst;
  if (worst > kMostSeconds) state.SkipWithError("a job took more than 10 s of processor time");
}
// Programs, fewest and most qubits, lines: the programs of the task, and a
// step past them.
BENCHMARK(BM_ModifierProgramsOnEveryMethod)
    ->Args({40, 2, 6, 20})
    ->Args({10, 7, 8, 40})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The dense methods' readings against their price: on a state spread over
// every basis state (H on every qubit, then 20 lines of the Clifford+T
// modifier programs, which exact takes too) and on one kept to two (H, then a chain of CX), each method
// asked for 1,000, 100,000 and 1,000,000 shots and for 1, 64 and 256
// expectation values, and the walks of a program that measures in the
// middle (a measurement and a reset of qubit 0, then every qubit measured)
// for 1,000 to 100,000 shots. Per method, over the jobs of 50 ms or more,
// the least and the most nanoseconds of processor time per unit of price.
//
// Measured on three processors of the shared development machine, once the
// exact method's price counted the hash of its final state: density_matrix
// 0.27 to 0.89 ns a unit, exact 0.32 to 0.61, statevector 0.14 to 1.40, its
// walks 0.29 to 0.63, trajectories 0.10 to 0.37 (the larger shot counts
// refused by its limit). Before the readings
// were priced, 256 expectation values of 22 qubits took 112 times what the
// plan said and a walk of 16 qubits and 10,000 shots 190 times.
std::string spread_program(std::uint32_t n, bool spread, bool dynamic, std::uint64_t seed) {
  const std::string size = std::to_string(n);
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + size + "] q;\nbit[" + size + "] c;\n";
  if (spread) {
    for (std::uint32_t q = 0; q < n; ++q) text += "h q[" + std::to_string(q) + "];\n";
    splitmix::SplitMix64 g(seed);
    for (int l = 0; l < 20; ++l) text += line(g, n, 2, 1);
  } else {
    text += "h q[0];\n";
    for (std::uint32_t q = 1; q < n; ++q)
      text += "cx q[" + std::to_string(q - 1) + "], q[" + std::to_string(q) + "];\n";
  }
  if (dynamic) text += "c[0] = measure q[0];\nreset q[0];\nh q[0];\n";
  return text;
}

void BM_ReadingsOnTheDenseMethods(benchmark::State& state) {
  struct Asked {
    const char* method;
    std::uint32_t qubits;
    bool noisy;
    bool dynamic;
  };
  const Asked asked[] = {{"statevector", 20, false, false},   {"exact", 18, false, false},
                         {"density_matrix", 10, true, false}, {"trajectories", 16, true, false},
                         {"statevector", 14, false, true},    {"stabilizer", 20, false, true}};
  const Json noise = Json::parse(R"({"depolarizing_1q":0.001})");
  std::map<std::string, std::pair<double, double>> spans;
  for (auto _ : state) {
    for (const Asked& a : asked) {
      const std::string label = std::string(a.method) + (a.dynamic ? " (dynamic)" : "");
      for (const bool spread : {true, false}) {
        // The stabilizer takes the Clifford program alone.
        if (a.method == std::string("stabilizer") && spread) continue;
        const std::string qasm = spread_program(a.qubits, spread, a.dynamic, a.qubits);
        std::vector<Json> readings;
        for (const std::uint64_t shots : {1000, 100000, 1000000}) {
          if (a.dynamic && shots > 100000) continue;
          readings.push_back(Json{{"shots", shots}});
        }
        if (!a.dynamic) {
          for (const std::size_t count : {1, 64, 256}) {
            Json list = Json::array();
            for (std::size_t k = 0; k < count; ++k) {
              std::string pauli;
              for (std::uint32_t q = 0; q < a.qubits; ++q) {
                if ((k + q) % 3 != 0)
                  pauli += std::string(pauli.empty() ? "" : " ") + "XYZ"[(k * 7 + q) % 3] + std::to_string(q);
              }
              list.push_back(pauli);
            }
            readings.push_back(Json{{"observables", list}});
          }
        }
        for (const Json& reading : readings) {
          Json request = reading;
          request["qasm"] = qasm + (reading.contains("shots") ? "c = measure q;\n" : "");
          request["method"] = a.method;
          if (a.noisy) request["noise"] = noise;
          const auto plan = engine::catalog::plan(request, kJobBytes);
          if (!plan) {
            std::fprintf(stderr, "%s refused %s: %s\n", label.c_str(), json::dump(reading).substr(0, 40).c_str(),
                         plan.error().message.c_str());
            continue;
          }
          const bench::ProcessFigures ran = bench::job_in_child(json::dump(request), 1);
          if (!ran.ok || ran.cpu_seconds < kTimedSeconds) continue;
          const double ns = ran.cpu_seconds * 1e9 / static_cast<double>(std::max<std::uint64_t>(plan->work, 1));
          auto& [least, most] = spans.try_emplace(label, 1e300, 0.0).first->second;
          least = std::min(least, ns);
          most = std::max(most, ns);
        }
      }
    }
  }
  for (const auto& [label, span] : spans) {
    state.counters[label + " least ns/unit"] = span.first;
    state.counters[label + " most ns/unit"] = span.second;
    std::fprintf(stderr, "%s: %.2f to %.2f ns a unit\n", label.c_str(), span.first, span.second);
  }
}
BENCHMARK(BM_ReadingsOnTheDenseMethods)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
