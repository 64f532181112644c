#include "engine/methods/tensor_network.hpp"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "engine/planner/plan.hpp"
#include "engine/request/form.hpp"
#include "json.hpp"
#include "splitmix.hpp"
#include "zuverur_tn/meter.hpp"
#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::engine::run::tensor_network_tests {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

// The plan the catalog makes for the form: the work it is priced at, the
// default memory.
catalog::Plan priced(const catalog::Request& form) {
  catalog::Plan plan;
  plan.method = "tensor_network";
  plan.work = std::min(catalog::tensor_network_price(form).total, catalog::kTensorNetworkMost);
  plan.memory_bytes = std::uint64_t{8} << 30;
  return plan;
}

Json contracted(const catalog::Request& form) {
  Json document = Json::object();
  const Status ran = tensor_network(form, priced(form), nullptr, document);
  if (!ran) ADD_FAILURE() << ran.error().message;
  return document;
}

// The same job through the dispatch, as the state-vector method answers it.
Json on_the_state_vector(const catalog::Request& form) {
  const Json request = Json::object();
  registry::Job job;
  job.form = &form;
  job.request = &request;
  job.memory_bytes = std::uint64_t{1} << 30;
  catalog::Plan plan;
  plan.method = "statevector";
  plan.memory_bytes = job.memory_bytes;
  Json document = Json::object();
  const Status ran = run_builtin("statevector", job, plan, document);
  if (!ran) ADD_FAILURE() << ran.error().message;
  return document;
}

TEST(TensorNetwork, NoAmplitudesStillWritesEveryMember) {
  EXPECT_EQ(json::dump(contracted(form_of(3, {Op{Kind::H, {0}, {}}}))),
            R"({"accuracy":{"class":"exact"},"amplitudes":[],"contraction_flops":0.0})");
}

TEST(TensorNetwork, BitStringsNameTheHighestQubitFirst) {
  catalog::Request one = form_of(1, {Op{Kind::X, {0}, {}}});
  one.amplitudes = {"1", "0"};
  const Json doc = contracted(one);
  EXPECT_EQ(json::dump(doc["amplitudes"]), R"([{"bits":"1","re":1.0,"im":0.0},{"bits":"0","re":0.0,"im":0.0}])");
  // Each string pays for its own plan; the total is their sum.
  double each = 0.0;
  for (const std::string& bits : one.amplitudes) {
    catalog::Request alone = one;
    alone.amplitudes = {bits};
    each += contracted(alone)["contraction_flops"].get<double>();
  }
  EXPECT_EQ(doc["contraction_flops"].get<double>(), each);

  // "01" on two qubits is qubit 0 at 1 and qubit 1 at 0.
  catalog::Request two = form_of(2, {Op{Kind::X, {0}, {}}});
  two.amplitudes = {"01", "10"};
  const Json amps = contracted(two)["amplitudes"];
  EXPECT_EQ(amps[0]["re"].get<double>(), 1.0);
  EXPECT_EQ(amps[1]["re"].get<double>(), 0.0);
}

// Gates of one, two and three qubits at random angles on random qubits.
std::vector<Op> random_program(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  splitmix::SplitMix64 g(seed);
  const Kind pairs[] = {Kind::Cx, Kind::Rzz, Kind::Cp, Kind::Swap, Kind::Cry};
  std::vector<Op> ops;
  for (std::uint32_t q = 0; q < n; ++q) ops.push_back(Op{Kind::H, {q}, {}});
  for (std::size_t i = 0; i < count; ++i) {
    const auto a = static_cast<std::uint32_t>(g.next() % n);
    const auto b = static_cast<std::uint32_t>((a + 1 + g.next() % (n - 1)) % n);
    switch (g.next() % 4) {
      case 0: ops.push_back(Op{Kind::U, {a}, {g.next_double() * 3, g.next_double() * 6, g.next_double() * 6}}); break;
      case 1: ops.push_back(Op{Kind::T, {a}, {}}); break;
      case 2: {
        const Kind kind = pairs[g.next() % 5];
        const bool angled = kind == Kind::Rzz || kind == Kind::Cp || kind == Kind::Cry;
        ops.push_back(Op{kind, {a, b}, angled ? std::vector<double>{g.next_double() * 6} : std::vector<double>{}});
        break;
      }
      default: {
        // The next qubit after b that is neither a nor b (n is at least 3).
        std::uint32_t c = (b + 1) % n;
        if (c == a) c = (c + 1) % n;
        ops.push_back(Op{Kind::Ccx, {a, b, c}, {}});
        break;
      }
    }
  }
  return ops;
}

TEST(TensorNetwork, AgreesWithTheStateVectorOnARandomCircuit) {
  catalog::Request form = form_of(12, random_program(12, 60, 11));
  // Fewer searches than the default keep the test quick; any plan is exact.
  form.options = Json::parse(R"({"path_restarts":2})");
  splitmix::SplitMix64 g(5);
  for (int k = 0; k < 8; ++k) {
    std::string bits(12, '0');
    for (char& c : bits) c = g.next() % 2 == 0 ? '0' : '1';
    form.amplitudes.push_back(bits);
  }
  const Json tn = contracted(form);
  const Json sv = on_the_state_vector(form);
  ASSERT_EQ(tn["amplitudes"].size(), 8u);
  double largest = 0.0;
  for (std::size_t k = 0; k < 8; ++k) {
    const Json& a = tn["amplitudes"][k];
    const Json& b = sv["amplitudes"][k];
    EXPECT_EQ(a["bits"], b["bits"]);
    EXPECT_NEAR(a["re"].get<double>(), b["re"].get<double>(), 1e-10) << k;
    EXPECT_NEAR(a["im"].get<double>(), b["im"].get<double>(), 1e-10) << k;
    largest = std::max(largest, std::hypot(a["re"].get<double>(), a["im"].get<double>()));
  }
  // Not a circuit whose amplitudes all vanish.
  EXPECT_GT(largest, 1e-3);
  EXPECT_GT(tn["contraction_flops"].get<double>(), 0.0);
}

TEST(TensorNetwork, NeitherTheSeedNorTheThreadsChangeABit) {
  catalog::Request form = form_of(6, random_program(6, 24, 3));
  form.amplitudes = {"011010"};
  // Three searches spread over one thread, then over several.
  form.options = Json::parse(R"({"path_restarts":3})");
  std::string first;
  {
    const zuverur_tn::ParallelismOverride one(1);
    first = json::dump(contracted(form));
  }
  form.seed = 99;
  const zuverur_tn::ParallelismOverride four(4);
  EXPECT_EQ(json::dump(contracted(form)), first);
}

TEST(TensorNetwork, NetworkErrorsAreTheirNames) {
  catalog::Request form = form_of(2, {Op{Kind::H, {0}, {}}, Op{Kind::X, {5}, {}}});
  form.amplitudes = {"00"};
  Json document = Json::object();
  const Status ran = tensor_network(form, priced(form), nullptr, document);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, "BadGate(1)");
  // The class stands; nothing of the amplitudes is written.
  EXPECT_EQ(json::dump(document), R"({"accuracy":{"class":"exact"}})");
}

TEST(TensorNetwork, PathRestartsFromTheOptions) {
  struct Case {
    const char* options;
    std::size_t restarts;
  };
  for (const Case& c : {Case{"null", 8}, Case{"{}", 8}, Case{R"({"path_restarts":0})", 1},
                        Case{R"({"path_restarts":5})", 5}, Case{R"({"path_restarts":1000})", 64},
                        Case{R"({"path_restarts":"many"})", 8}, Case{R"({"path_restarts":-1})", 8},
                        Case{R"({"path_restarts":4.5})", 8}, Case{R"({"path_restarts":4.0})", 4},
                        Case{R"({"path_restarts":4e0})", 4}}) {
    catalog::Request form;
    form.options = Json::parse(c.options);
    EXPECT_EQ(path_restarts(form), c.restarts) << c.options;
  }
}

// Four-qubit programs of gates under ctrl, negctrl, inv and pow whose
// amplitudes took the old path search from 15 s to more than a minute of
// processor time, although their plans said a few thousand units of work.
// Each is now planned from its network as the modifiers write it out and
// runs within that price: the work it counts stays within its plan's, and
// its amplitudes are the state vector's.
TEST(TensorNetwork, ModifierProgramsRunWithinTheirPlansWork) {
  const char* const programs[] = {
      // 25 s of processor time before: 408 gates written out.
      R"(OPENQASM 3.0; include "stdgates.inc"; qubit[4] q;
ctrl @ inv @ pow(3) @ p(0.3) q[2], q[0];
ctrl(2) @ negctrl @ inv @ rx(pi) q[3], q[2], q[0], q[1];
cp(-1.1) q[2], q[3];
pow(5) @ negctrl @ pow(0.5) @ ccx q[1], q[2], q[0], q[3];
U(pi/2, 2.5, 2.5) q[2];
negctrl @ pow(3) @ ctrl(2) @ x q[1], q[2], q[3], q[0];
ctrl(2) @ ctrl @ rx(pi/8) q[2], q[1], q[3], q[0];
pow(1.5) @ inv @ y q[2];
cy q[3], q[2];
inv @ ch q[1], q[2];
inv @ pow(1.5) @ tdg q[2];
inv @ rx(pi/4) q[3];
swap q[2], q[3];
ctrl(2) @ cy q[2], q[0], q[1], q[3];
inv @ pow(0.25) @ inv @ rzz(pi/2) q[0], q[3];
ctrl @ ctrl @ inv @ cz q[1], q[2], q[0], q[3];
inv @ inv @ pow(5) @ cu(pi, pi, pi, pi/4) q[2], q[3];
pow(40) @ negctrl(2) @ inv @ rz(pi/8) q[2], q[0], q[3];
pow(100) @ ctrl(2) @ inv @ y q[3], q[0], q[1];
pow(5) @ h q[1];)",
      // 15 s before: 254 gates.
      R"(OPENQASM 3.0; include "stdgates.inc"; qubit[4] q;
pow(1.5) @ negctrl @ sx q[0], q[2];
pow(-0.5) @ pow(-2) @ crx(0.3) q[0], q[1];
pow(40) @ cp(pi/2) q[1], q[0];
cswap q[0], q[1], q[3];
negctrl @ pow(-0.5) @ ctrl @ cx q[1], q[2], q[0], q[3];
ctrl(2) @ pow(12) @ pow(0.25) @ t q[1], q[0], q[3];
pow(12) @ U(pi/8, pi/2, 0.3) q[2];
pow(-1) @ cp(0.3) q[3], q[1];
pow(3) @ crz(pi/2) q[1], q[3];
negctrl @ negctrl @ cu(pi/8, -1.1, 0.3, 2.5) q[0], q[3], q[1], q[2];
cx q[3], q[2];
pow(-1) @ pow(-0.5) @ pow(2) @ p(2.5) q[1];
pow(1.5) @ rx(pi/2) q[1];
pow(0.5) @ y q[0];)",
      // More than a minute before: thousands of gates from powers of
      // controlled swaps and rotations.
      R"(OPENQASM 3.0; include "stdgates.inc"; qubit[4] q;
pow(40) @ pow(-1) @ ctrl @ cp(0.3) q[3], q[1], q[2];
negctrl @ pow(100) @ z q[1], q[0];
negctrl @ negctrl(2) @ pow(5) @ y q[2], q[1], q[3], q[0];
ctrl @ inv @ inv @ cswap q[1], q[2], q[3], q[0];
pow(3) @ pow(3) @ t q[1];
negctrl(2) @ h q[0], q[3], q[2];
pow(100) @ pow(5) @ ctrl @ cswap q[0], q[3], q[2], q[1];
inv @ ctrl @ swap q[3], q[2], q[0];
negctrl @ negctrl(2) @ pow(5) @ tdg q[1], q[0], q[3], q[2];)",
  };
  for (const char* qasm : programs) {
    Json request = Json::object();
    request["qasm"] = qasm;
    request["method"] = "tensor_network";
    request["amplitudes"] = Json::array({"1110", "0000"});
    const auto plan = catalog::plan(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    EXPECT_FALSE(plan->metered);
    const auto read = catalog::read_form(registry::builtins(), request, false);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const catalog::Request& form = read->first;
    EXPECT_EQ(plan->work, catalog::tensor_network_price(form).total);
    Json document = Json::object();
    NetworkWork work;
    const Status ran = tensor_network(form, *plan, nullptr, document, &work);
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_GT(work.spent, 0U);
    EXPECT_LE(work.spent, plan->work);
    catalog::Request whole = form;
    const Json sv = on_the_state_vector(whole);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(document["amplitudes"][k]["re"].get<double>(), sv["amplitudes"][k]["re"].get<double>(), 1e-10);
      EXPECT_NEAR(document["amplitudes"][k]["im"].get<double>(), sv["amplitudes"][k]["im"].get<double>(), 1e-10);
    }
  }
}

// What the plan did not price is refused before it starts: a path whose
// contraction passes the work left, a tensor the job's memory cannot hold;
// and a set cancel flag ends the job. Nothing of the amplitudes is written.
TEST(TensorNetwork, RefusesWhatItsPlanCannotPayAndStopsOnItsFlag) {
  catalog::Request form = form_of(8, random_program(8, 40, 7));
  form.amplitudes = {"01100101"};
  const catalog::NetworkPrice price = catalog::tensor_network_price(form);
  struct Case {
    std::uint64_t work;
    std::uint64_t memory;
    bool stop;
    std::string starts;
    std::string ends;
  };
  const Case cases[] = {
      // Room for the network and its sweeps, none for starting a contraction.
      {price.network + 150000, std::uint64_t{8} << 30, false,
       "amplitude 01100101: the cheapest contraction path found takes ",
       "; ask for fewer amplitudes, or run a narrower circuit [J011]"},
      {price.total, 512, false, "amplitude 01100101: the cheapest contraction path found holds a tensor of ",
       " [J011]"},
      {price.total, std::uint64_t{8} << 30, true, "cancelled", ""},
  };
  for (const Case& c : cases) {
    catalog::Plan plan = priced(form);
    plan.work = c.work;
    plan.memory_bytes = c.memory;
    std::atomic<bool> stop{c.stop};
    Json document = Json::object();
    NetworkWork work;
    const Status ran = tensor_network(form, plan, &stop, document, &work);
    ASSERT_FALSE(ran) << c.starts;
    EXPECT_TRUE(ran.error().message.starts_with(c.starts)) << ran.error().message;
    EXPECT_TRUE(ran.error().message.ends_with(c.ends)) << ran.error().message;
    if (c.memory == 512) {
      EXPECT_NE(ran.error().message.find("(96 bytes an entry)"), std::string::npos);
    }
    EXPECT_LE(work.spent, plan.work);
    EXPECT_EQ(json::dump(document), R"({"accuracy":{"class":"exact"}})");
  }
}

// A plan whose largest tensor the job's memory cannot hold is sliced until
// it fits: the job runs, and its amplitudes are the state vector's.
TEST(TensorNetwork, APlanTooLargeForTheMemoryIsSlicedToFit) {
  catalog::Request form = form_of(12, random_program(12, 150, 17));
  form.amplitudes = {"011010010111", "111110000011"};
  form.options = Json::parse(R"({"path_restarts":2})");
  catalog::Plan plan = priced(form);
  Json roomy = Json::object();
  ASSERT_TRUE(tensor_network(form, plan, nullptr, roomy));
  // Room for four slices' tensors of 512 entries at once, where the plans
  // the searches meet hold tensors of 4096 entries and more.
  plan.memory_bytes = 2048 * 96;
  Json document = Json::object();
  NetworkWork work;
  const Status ran = tensor_network(form, plan, nullptr, document, &work);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_LE(work.spent, plan.work);
  const Json sv = on_the_state_vector(form);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(document["amplitudes"][k]["re"].get<double>(), sv["amplitudes"][k]["re"].get<double>(), 1e-10);
    EXPECT_NEAR(document["amplitudes"][k]["im"].get<double>(), sv["amplitudes"][k]["im"].get<double>(), 1e-10);
  }
  // Slicing costs work: the sliced plans cost more than the whole ones.
  EXPECT_GT(document["contraction_flops"].get<double>(), roomy["contraction_flops"].get<double>());
}

// A deep circuit no contraction beats the state vector on: with little work
// left the job is refused before any contraction, within its plan's work,
// and the refusal names the methods that price it lower.
TEST(TensorNetwork, ARefusalNamesTheMethodsThatPriceTheJobLower) {
  catalog::Request form = form_of(12, random_program(12, 150, 23));
  form.amplitudes = {std::string(12, '0'), std::string(12, '1')};
  form.options = Json::parse(R"({"path_restarts":2})");
  const catalog::NetworkPrice price = catalog::tensor_network_price(form);
  catalog::Plan plan = priced(form);
  plan.work = 2 * price.network + 2000000;
  const Json request = Json::object();
  registry::Job job;
  job.registry = &registry::builtins();
  job.form = &form;
  job.request = &request;
  job.memory_bytes = std::uint64_t{1} << 30;
  Json document = Json::object();
  NetworkWork work;
  const Status ran = tensor_network(form, plan, nullptr, document, &work, priced_elsewhere(job));
  ASSERT_FALSE(ran);
  const std::string& message = ran.error().message;
  EXPECT_TRUE(message.ends_with("[J011]")) << message;
  EXPECT_NE(message.find("; ask for fewer amplitudes, or run a narrower circuit; "), std::string::npos) << message;
  // statevector's plan of the job is g·2^12 units, alone or among others.
  const std::string sv = std::to_string(form.program.ops.size() << 12);
  EXPECT_TRUE(message.find("; statevector prices this job lower, at " + sv + " units of its work [J011]") !=
                  std::string::npos ||
              message.find("statevector (" + sv + " units)") != std::string::npos)
      << message;
  EXPECT_LE(work.spent, plan.work);
  EXPECT_EQ(json::dump(document), R"({"accuracy":{"class":"exact"}})");
  // Without other methods to ask, nothing is added.
  Json alone = Json::object();
  const Status refused = tensor_network(form, plan, nullptr, alone);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.ends_with("; ask for fewer amplitudes, or run a narrower circuit [J011]"))
      << refused.error().message;
}

// A network whose paths the job's memory cannot hold even sliced is as far
// out of reach as one whose contraction takes too long: it is refused after
// the short search (10^9 units), not after the whole search its price allows.
TEST(TensorNetwork, APathTheMemoryCannotHoldIsRefusedAfterAShortSearch) {
  catalog::Request form = form_of(20, random_program(20, 200, 29));
  form.amplitudes = {std::string(20, '0')};
  const catalog::NetworkPrice price = catalog::tensor_network_price(form);
  ASSERT_GT(price.search, std::uint64_t{4000000000});
  catalog::Plan plan = priced(form);
  // Too little memory for any slice of any path.
  plan.memory_bytes = 256;
  Json document = Json::object();
  NetworkWork work;
  const Status ran = tensor_network(form, plan, nullptr, document, &work);
  ASSERT_FALSE(ran);
  EXPECT_NE(ran.error().message.find("the cheapest contraction path found holds a tensor of "), std::string::npos)
      << ran.error().message;
  EXPECT_LT(work.spent, price.network + std::uint64_t{2000000000});
}

// Networks near the edge of what their job can contract, the work each
// spends counted in the job's units: a network whose plans the first
// restart finds far out of reach is refused where that restart gives up,
// long before the whole search's budget; one whose plans fit only sliced
// runs, within its plan's work, and so does one whose fitting plan the
// first restart's judge found, however much the later restarts could search; one the memory cannot hold even sliced is
// refused after a short search. A refusal keeps its words and its code.
TEST(TensorNetwork, NearTheEdgeAJobIsRefusedWhereItsSearchCannotWinAndRunsWhereASlicedPathFits) {
  struct Case {
    std::string name;
    std::uint32_t qubits;
    std::size_t gates;
    std::uint64_t seed;
    std::uint64_t memory;
    bool answers;
    std::string says;
    std::uint64_t work = 0;  // the plan's price when 0
  };
  const Case cases[] = {
      {"far out of reach", 40, 800, 13, std::uint64_t{8} << 30, false,
       "the cheapest contraction path found holds a tensor of "},
      {"fits sliced", 12, 150, 17, 4096 * 96, true, ""},
      // Its search wins with a plan early, and the restarts after it may
      // not spend the work that plan's contraction needs.
      {"found in time", 14, 150, 5, 4096 * 96, true, ""},
      // The judge's plan fits once sliced, and choosing the legs of every
      // other candidate, to compare them, would spend what it needs.
      {"kept while the others are sliced", 14, 150, 5, 4096 * 96, true, "", 350000000},
      // Its sweep fits the work, and the search after it may not spend what
      // the sweep's contraction needs.
      {"the sweep kept", 16, 150, 5, std::uint64_t{1} << 30, true, "", 150000000},
      {"no slice fits", 20, 200, 29, 256, false, "the cheapest contraction path found holds a tensor of "},
  };
  for (const Case& c : cases) {
    catalog::Request form = form_of(c.qubits, random_program(c.qubits, c.gates, c.seed));
    form.amplitudes = {std::string(c.qubits, '0')};
    const catalog::NetworkPrice price = catalog::tensor_network_price(form);
    catalog::Plan plan = priced(form);
    plan.memory_bytes = c.memory;
    if (c.work != 0) plan.work = c.work;
    Json document = Json::object();
    NetworkWork work;
    const Status ran = tensor_network(form, plan, nullptr, document, &work);
    EXPECT_LE(work.spent, plan.work) << c.name;
    if (c.answers) {
      EXPECT_TRUE(ran) << c.name << ": " << ran.error().message;
      continue;
    }
    ASSERT_FALSE(ran) << c.name;
    EXPECT_NE(ran.error().message.find(c.says), std::string::npos) << c.name << ": " << ran.error().message;
    EXPECT_TRUE(ran.error().message.ends_with("[J011]")) << ran.error().message;
    // The refusal came within a twentieth of the price's `search` (the
    // whole search's budget), long before any restart but the first ran.
    EXPECT_LT(work.spent - price.network, price.search / 20) << c.name;
  }
}

// A wide network whose cheapest plans the memory cannot hold, and whose
// whole contraction already costs more than the job has left, is refused
// without its slices being chosen: slicing repeats every step once a slice
// and never takes less than the whole. The refusal names that whole cost as
// the least a sliced contraction would take, beside what the job has left.
TEST(TensorNetwork, APlanBeyondTheJobEvenWholeIsRefusedWithoutSlicing) {
  catalog::Request form = form_of(40, random_program(40, 800, 13));
  form.amplitudes = {std::string(40, '0')};
  catalog::Plan plan = priced(form);
  plan.memory_bytes = std::uint64_t{8} << 30;
  Json document = Json::object();
  NetworkWork work;
  const Status ran = tensor_network(form, plan, nullptr, document, &work);
  ASSERT_FALSE(ran);
  const std::string& message = ran.error().message;
  EXPECT_NE(message.find("the cheapest contraction path found holds a tensor of "), std::string::npos) << message;
  const std::string least_said = "; sliced to fit it, it would take no less than its whole contraction's ";
  const std::size_t at = message.find(least_said);
  ASSERT_NE(at, std::string::npos) << message;
  const std::uint64_t least = std::stoull(message.substr(at + least_said.size()));
  const std::string left_said = " units of work, more than the ";
  const std::size_t left_at = message.find(left_said, at);
  ASSERT_NE(left_at, std::string::npos) << message;
  const std::uint64_t left = std::stoull(message.substr(left_at + left_said.size()));
  EXPECT_GT(least, left) << message;
  EXPECT_EQ(left, plan.work - work.spent) << message;
  EXPECT_TRUE(message.ends_with("[J011]")) << message;
}

// The processor time spent by this process's threads other than the caller.
double others_seconds() {
  timespec all{};
  timespec mine{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &all);
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &mine);
  return static_cast<double>(all.tv_sec - mine.tv_sec) + 1e-9 * static_cast<double>(all.tv_nsec - mine.tv_nsec);
}

// A cancel set while the path search runs ends the job there: every step
// the search charges reads the flag. The job's search may spend the most
// any search is given (its network is wide and deep, so its restarts do not
// end it sooner); the test waits until the job has worked half a second of
// processor time, sets the flag and waits for the job's end. A search that
// read the flag only between its phases would spend its whole budget first,
// several seconds' work on an optimised build and more on a checked one.
TEST(TensorNetwork, ACancelSetWhileTheSearchRunsEndsTheJob) {
  catalog::Request form = form_of(40, random_program(40, 4000, 13));
  form.amplitudes = {std::string(40, '0')};
  form.options = Json::parse(R"({"path_restarts":64})");
  catalog::Plan plan = priced(form);
  plan.work = zuverur_tn::kNoBudget;
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  Json document = Json::object();
  NetworkWork work;
  std::optional<Status> ran;
  const double before = others_seconds();
  std::thread job([&] {
    ran = tensor_network(form, plan, &stop, document, &work);
    ended = true;
  });
  while (!ended && others_seconds() - before < 0.5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool ended_by_itself = ended;
  stop = true;
  job.join();
  ASSERT_FALSE(ended_by_itself) << "the job ended before its cancel";
  ASSERT_TRUE(ran.has_value());
  ASSERT_FALSE(*ran);
  EXPECT_EQ(ran->error().message, "cancelled");
  EXPECT_GT(work.spent, 0U);
  EXPECT_LT(work.spent, catalog::kPathSearchMost / 2);
  EXPECT_EQ(json::dump(document), R"({"accuracy":{"class":"exact"}})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::run::tensor_network_tests

