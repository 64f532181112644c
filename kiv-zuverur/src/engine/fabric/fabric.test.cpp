#include "engine/fabric/fabric.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "engine/catalog/catalog.hpp"
#include "engine/fabric/fakes.test.hpp"
#include "engine/fabric/measured.hpp"
#include "zuverur_fabric/mod.hpp"

namespace kiv_zuverur::engine::fabric {
namespace {

using Json = nlohmann::ordered_json;

std::string read(const char* request) {
  const auto ask = asked(Json::parse(request));
  if (!ask.ok()) return ask.error().message;
  switch (ask->form) {
    case Ask::Form::Auto: return "auto";
    case Ask::Form::Cpu: return "cpu";
    case Ask::Form::Accelerator: return "accelerator";
    case Ask::Form::Member: return "member " + ask->names.at(0);
    case Ask::Form::List: return "list of " + std::to_string(ask->names.size());
  }
  return "?";
}

TEST(Asked, ReadsEveryForm) {
  const std::string one =
      "\"fabric\" is auto, cpu, accelerator, a member's id or key (a run's \"fabric\" record names the member it "
      "ran on), or a list of members, one for each partition of the state [J003]";
  const std::string list = "\"fabric\" as a list names the member each partition runs on: cpu, or a member's id or "
                           "key [J003]";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"{}", "auto"},
      {R"({"fabric":null})", "auto"},
      {R"({"fabric":"auto"})", "auto"},
      {R"([{"fabric":"cpu"}])", "auto"},
      {R"({"fabric":"cpu"})", "cpu"},
      {R"({"fabric":"accelerator"})", "accelerator"},
      {R"({"fabric":"CPU"})", "member CPU"},
      {R"({"fabric":"local/gpu-cuda-847ebbb6bc26"})", "member local/gpu-cuda-847ebbb6bc26"},
      {R"({"fabric":""})", one},
      {R"({"fabric":4})", one},
      {R"({"fabric":true})", one},
      {R"({"fabric":{}})", one},
      {R"({"fabric":["cpu",4]})", list},
      {R"({"fabric":["cpu",""]})", list},
      {R"({"fabric":["cpu","auto"]})", list},
      {R"({"fabric":["accelerator","cpu","cpu"]})", list},
      {R"({"fabric":[]})", "fabric: 0 partitions; a state splits into a power of two of them, 2 to 64 [J013]"},
      {R"({"fabric":["cpu"]})", "fabric: 1 partitions; a state splits into a power of two of them, 2 to 64 [J013]"},
      {R"({"fabric":["a","b","c"]})", "fabric: 3 partitions; a state splits into a power of two of them, 2 to 64 [J013]"},
      {R"({"fabric":["cpu","cpu"]})", "list of 2"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(read(request), answer) << request;

  Json many = Json::object();
  many["fabric"] = Json::array();
  for (int i = 0; i < 128; ++i) many["fabric"].push_back("cpu");
  EXPECT_EQ(asked(many).error().message,
            "fabric: 128 partitions; a state splits into a power of two of them, 2 to 64 [J013]");
  many["fabric"].get_ref<Json::array_t&>().resize(64);
  const auto sixty_four = asked(many);
  ASSERT_TRUE(sixty_four.ok());
  EXPECT_EQ(sixty_four->names.size(), 64u);
}

TEST(Ask, JsonForms) {
  EXPECT_EQ(asked(Json::object())->json(), "auto");
  EXPECT_EQ(asked(Json::parse(R"({"fabric":null})"))->json(), "auto");
  EXPECT_EQ(asked(Json::parse(R"({"fabric":"cpu"})"))->json(), "cpu");
  EXPECT_EQ(asked(Json::parse(R"({"fabric":"accelerator"})"))->json(), "accelerator");
  EXPECT_EQ(asked(Json::parse(R"({"fabric":"m1"})"))->json(), "m1");
  EXPECT_EQ(asked(Json::parse(R"({"fabric":["cpu","cpu"]})"))->json(), Json::parse(R"(["cpu","cpu"])"));
  EXPECT_EQ(unmetered().size(), 1u);
}

TEST(Fusion, WidthsAndWidest) {
  for (const auto& [options, width] : std::vector<std::pair<const char*, std::uint64_t>>{
           {R"({"fusion":0})", 1}, {R"({"fusion":9})", 5}, {R"({"fusion":"3"})", 3}, {R"({"fusion":-1})", 3},
           {R"({"fusion":2.5})", 3}, {R"({"fusion":2})", 2}, {"null", 3}, {"{}", 3}}) {
    EXPECT_EQ(fusion(Json::parse(options)), width) << options;
  }
  catalog::Request form;
  form.options = Json::parse(R"({"fusion":2})");
  form.program.ops = {qasm::Op{qasm::Kind::Ccx, {0, 1, 2}, {}}};
  EXPECT_EQ(widest_of(form), 3u);
  form.program.ops.clear();
  form.options = Json::parse(R"({"fusion":1})");
  EXPECT_EQ(widest_of(form), 1u);
}

TEST(CpuRun, TooLargeAndBadGate) {
  EXPECT_EQ(imp::cpu_run(33, {}, 3).error().message, "TooLarge");
  gates::Gate bad{{5}, std::vector<linalg::C>(4)};
  EXPECT_EQ(imp::cpu_run(2, {bad}, 3).error().message, "BadGate(0)");
  const auto run = statevector(Json::object(), 2, {}, 3, 3);
  ASSERT_TRUE(run.ok());
  EXPECT_FALSE(run->report.has_value());
  EXPECT_EQ(run->state.re[0], 1.0);
}

TEST(CpuRecord, ReferenceCertificate) {
  const Json record = imp::cpu_json("kiv.zuverur.sv/run");
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"member", "key", "class", "implementation", "parity", "certificate",
                                            "generator", "cases"}));
  EXPECT_EQ(record["member"].get<std::string>().rfind("local/cpu-", 0), 0u);
  EXPECT_EQ(record["certificate"].get<std::string>().size(), 64u);
  EXPECT_EQ(record["generator"], "definition");
  EXPECT_EQ(record["cases"], 0u);
}

std::string json_text(const Json& value) { return value.dump(); }

TEST(Tier, ParityRecords) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<zuverur_fabric::Parity, std::string>> cases = {
      {zuverur_fabric::BitExact{}, R"({"tier":"bit-exact"})"},
      {zuverur_fabric::Within{3, 0.5}, R"({"tier":"within","max_ulp":3,"max_abs":0.5})"},
      {zuverur_fabric::Within{0, nan}, R"({"tier":"within","max_ulp":0,"max_abs":null})"},
      {zuverur_fabric::Statistical{0.25, 1000}, R"({"tier":"statistical","fidelity":0.25,"shots":1000})"},
      {zuverur_fabric::Statistical{-inf, 1}, R"({"tier":"statistical","fidelity":null,"shots":1})"},
      {zuverur_fabric::Uncertified{}, R"({"tier":"uncertified"})"},
  };
  for (const auto& [parity, text] : cases) EXPECT_EQ(json_text(imp::tier(parity)), text);
  EXPECT_EQ(json_text(imp::cpu_json("kiv.zuverur.sv/run")["parity"]), R"({"tier":"bit-exact"})");
}

std::string admitted(const char* request, const char* method, bool steps = false) {
  catalog::Request form;
  form.program.qubit_count = 5;
  form.program.ops = {qasm::Op{qasm::Kind::H, {0}, {}}};
  if (steps) form.program.steps = std::vector<qasm::Instr>{qasm::instr::Gate{0}};
  catalog::Plan plan;
  plan.method = method;
  plan.why = "w";
  const auto status = admit(Json::parse(request), form, plan);
  return status.ok() ? plan.why : status.error().message;
}

TEST(Admit, CpuAndAutoAndMembers) {
  const std::string cpu_id = zuverur_fabric::detect_local().id;
  EXPECT_EQ(admitted(R"({"fabric":"cpu"})", "statevector"), "w; on the CPU, as the job asked");
  EXPECT_EQ(admitted("{}", "statevector"), "w");
  EXPECT_EQ(admitted(R"({"fabric":"cpu"})", "density_matrix"), "w");
  EXPECT_EQ(admitted(R"({"fabric":"cpu"})", "statevector_single"),
            "fabric cpu: statevector_single runs on the GPU in single precision; give another method, or leave fabric "
            "out [J013]");
  EXPECT_EQ(admitted(R"({"fabric":"accelerator"})", "density_matrix"),
            "fabric: only the statevector and pauli methods are placed on the fabric's members; this job runs "
            "density_matrix. Give method statevector or pauli, or leave fabric out [J013]");
  EXPECT_EQ(admitted(R"({"fabric":"accelerator"})", "statevector", true),
            "fabric: a program that measures in the middle, resets or acts on measured bits runs on the CPU; give "
            "fabric cpu, or leave it out [J013]");
  EXPECT_EQ(admitted(R"({"fabric":"accelerator"})", "statevector").rfind(
                "fabric accelerator: no certified accelerator member here; the members are cpu; this build reaches "
                "no accelerator",
                0),
            0u);
  EXPECT_EQ(admitted(R"({"fabric":["cpu","cpu"]})", "pauli"),
            "fabric: a list of members splits the statevector method's state; the pauli method's sum of terms runs on "
            "one member: give accelerator, or a member's id or key [J013]");
  EXPECT_EQ(admitted((R"({"fabric":")" + cpu_id + R"("})").c_str(), "pauli"),
            "w; its sum of terms on the CPU, as the job asked");
  EXPECT_EQ(admitted((R"({"fabric":")" + cpu_id + R"("})").c_str(), "statevector"), "w; on the CPU, as the job asked");
  Json many = Json::object();
  many["fabric"] = Json::array();
  for (int i = 0; i < 32; ++i) many["fabric"].push_back("cpu");
  EXPECT_EQ(admitted(json_text(many).c_str(), "statevector"),
            "fabric: 32 partitions of a 5-qubit state leave no qubit in a partition [J013]");
  EXPECT_EQ(admitted(R"({"fabric":["cpu","cpu","cpu","cpu","cpu","cpu","cpu","cpu"]})", "statevector"),
            "fabric: 8 partitions leave 2 qubits in each, fewer than the 3 a gate of this job acts on at once; give "
            "fewer partitions or a smaller fusion [J013]");
  EXPECT_EQ(admitted(R"({"fabric":["cpu","cpu","cpu","cpu"]})", "statevector"),
            "w; its state split by its top 2 qubits into 4 partitions, on cpu, cpu, cpu, cpu, each certified "
            "bit-exact against the CPU");
  EXPECT_EQ(admitted(R"({"fabric":["cpu","gpu"]})", "statevector").rfind("fabric: no member gpu here; ", 0), 0u);
  EXPECT_EQ(admitted(R"({"fabric":7})", "statevector").substr(0, 10), "\"fabric\" i");
}

TEST(Admit, SentencesOfMemberPlacements) {
  fabric_fakes::FakeSite fake = fabric_fakes::host_two_site(true);
  imp::SpdMember pauli_member;
  pauli_member.certificate = zuverur_fabric::Certificate::reference("kiv.zuverur.spd/propagate", "local/gpu-q-1");
  pauli_member.id = "local/gpu-q-1";
  pauli_member.key = "gpu-q";
  fake.spd.members.push_back(pauli_member);
  const auto admitted_at = [&fake](const char* request, const char* method, std::uint32_t qubits,
                                   std::vector<qasm::Op> ops) {
    catalog::Request form;
    form.program.qubit_count = qubits;
    form.program.ops = std::move(ops);
    catalog::Plan plan;
    plan.method = method;
    plan.why = "w";
    const auto status = imp::admit(fake.site(), Json::parse(request), form, plan);
    return status.ok() ? plan.why : status.error().message;
  };
  const std::vector<qasm::Op> one_h = {qasm::Op{qasm::Kind::H, {0}, {}}};
  EXPECT_EQ(admitted_at(R"({"fabric":"accelerator"})", "pauli", 5, one_h),
            "w; its sum of terms on gpu-q (local/gpu-q-1), certified bit-exact against the CPU");
  EXPECT_EQ(admitted_at(R"({"fabric":"gpu-hip-gfx1151"})", "statevector", 5, one_h),
            "w; its state on gpu-hip-gfx1151 (local/gpu-hip-61a15b9fb9ac), certified bit-exact against the CPU");
  EXPECT_EQ(admitted_at(R"({"fabric":["cpu","opencl-gpu-1002"]})", "statevector", 5, one_h),
            "w; its state split by its top 1 qubits into 2 partitions, on cpu, opencl-gpu-1002, each certified "
            "bit-exact against the CPU");

  // Auto on measured host 2 at 18 qubits, with a plan as long as the
  // measured one: the rule's sentence, the opencl member being the faster.
  std::vector<qasm::Op> chain;
  for (std::uint32_t i = 0; i < 86; ++i) chain.push_back(qasm::Op{qasm::Kind::Cx, {2 * (i % 2), 2 * (i % 2) + 1}, {}});
  const auto rules = fabric_measured::rules();
  EXPECT_EQ(admitted_at("{}", "statevector", 18, chain),
            "w; " + imp::auto_said(fake.members.members[1], rules.at(1), 18));
  chain.pop_back();
  EXPECT_EQ(admitted_at("{}", "statevector", 18, chain), "w");
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric
