#include "engine/methods/tensor_network.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "json.hpp"
#include "splitmix.hpp"
#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::engine::run::tensor_network_tests {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

Json contracted(const catalog::Request& form) {
  Json document = Json::object();
  const Status ran = tensor_network(form, document);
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
  const Status ran = tensor_network(form, document);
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

}  // namespace
}  // namespace kiv_zuverur::engine::run::tensor_network_tests
