/*
 * Checks preparation from request to prepared program: the refusal texts, how the method follows
 * from name, noise, angles and size, which per-operation data is kept, and the source line of each
 * step. Small builders write OpenQASM text and wrap it in a request, so many cases take the full
 * path through prepare, while the input reader and the line finder are also called directly.
 * Expected line numbers count from 1 at the version line, so a line added to a program string
 * shifts them.
 */
#include "engine/debug/prepare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace kiv_zuverur::engine::debug {
namespace {

// A program of `qubits` qubits with one h on each, then `body`.
std::string prepare_program(int qubits, const std::string& body = "") {
  std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (int q = 0; q < qubits; ++q) text += "h q[" + std::to_string(q) + "];\n";
  return text + body;
}

// A null method or noise leaves the member out, which lets a case test the default. The noise is
// given as JSON text.
Json prepare_request(const std::string& qasm, const char* method = nullptr, const char* noise = nullptr) {
  Json request = Json::object();
  request["qasm"] = qasm;
  if (method != nullptr) request["method"] = method;
  if (noise != nullptr) request["noise"] = Json::parse(noise);
  return request;
}

// The placeholder for success equals none of the expected messages, so a request that is wrongly
// accepted fails the comparison and shows up as "(prepared)".
std::string prepare_refusal(const Json& request) {
  auto prepared = prepare(request);
  return prepared.ok() ? "(prepared)" : prepared.error().message;
}

TEST(DebugPrepare, RefusesWhatItCannotRead) {
  const std::string program = prepare_program(1);
  // The limits are spelled out as numbers here, so changing a limit constant means changing these
  // texts too.
  const std::string qubit_limit = "17 qubits: the debugger steps at most 16 (2^16 amplitudes at every step); run it, "
                                  "or debug a smaller instance";
  // The qubit count is left off the front because the cases below use this text with both 17 and
  // 9.
  const std::string density_limit = "qubits: the debugger's density matrix holds at most 8 (4^8 entries at every "
                                    "step); debug it without noise, on the state vector";
  const std::string noise_text = " runs no noise: under noise the debugger steps the density matrix (method "
                                 "density_matrix, or auto)";
  struct Case {
    Json request;
    std::string message;
  };
  // The inputs cases carry a short valid program, so the refusal comes from the inputs. In the
  // case with m and n, m passes and the message names n. The number 9223372036854775808 is 2^63,
  // one past the signed range. Seventeen qubits meet the vector limit without noise and the
  // density matrix limit with it, though both requests leave the choice to auto.
  const Case cases[] = {
      {Json::object(), "give \"qasm\": the program [J001]"},
      {Json::parse(R"({"qasm": 3})"), "give \"qasm\": the program [J001]"},
      {Json::parse(R"({"qasm": "OPENQASM 3.0; qubit q;", "inputs": {"n": 5.0}})"), "inputs: n takes a whole number [J003]"},
      {Json::parse(R"({"qasm": "OPENQASM 3.0; qubit q;", "inputs": {"m": 1, "n": "5"}})"),
       "inputs: n takes a whole number [J003]"},
      {Json::parse(R"({"qasm": "OPENQASM 3.0; qubit q;", "inputs": {"n": 9223372036854775808}})"),
       "inputs: n takes a whole number [J005]"},
      {Json::parse(R"({"qasm": "OPENQASM 3.0; qubit q;", "inputs": [5]})"),
       "give \"inputs\" as an object of whole numbers, as {\"n\": 5} [J003]"},
      {prepare_request(prepare_program(17)), qubit_limit},
      {prepare_request(prepare_program(17), "exact"), qubit_limit},
      {prepare_request(prepare_program(17), "auto", R"({"dephasing": 0.1})"), "17 " + density_limit},
      {prepare_request(prepare_program(9), "density_matrix"), "9 " + density_limit},
      {prepare_request(program, "exact", R"({"dephasing": 0.1})"), "exact" + noise_text},
      {prepare_request(program, "statevector", R"({"dephasing": 0.1})"), "statevector" + noise_text},
      {prepare_request(program, "Exact"), "Exact: the debugger steps exact, statevector or density_matrix (or auto)"},
      {prepare_request(prepare_program(1, "rz(0.1) q[0];\n"), "exact"),
       "the exact method takes this program's angles only as dyadic multiples of 2π: the angle 0.1 is not a dyadic "
       "multiple of 2π (2πm/2^k, k ≤ 32) [Q500]; debug it on the statevector method"},
      {prepare_request(program, "auto", R"({"dephasing": 2})"), "(form)"},
  };
  for (const Case& c : cases) {
    const std::string got = prepare_refusal(c.request);
    // "(form)" marks a case whose wording is not pinned here; the message just has to carry a J
    // code.
    if (c.message == "(form)") {
      // The job request form's own refusal passes through with its code.
      EXPECT_NE(got.find("[J"), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.message) << c.request.dump();
    }
  }
}

TEST(DebugPrepare, ReadsWholeNumberInputs) {
  const auto inputs = read_inputs(Json::parse(R"({"inputs": {"n": 5, "m": -2}})"));
  ASSERT_TRUE(inputs.ok()) << inputs.error().message;
  EXPECT_EQ(*inputs, (qasm::Inputs{{"m", -2}, {"n", 5}}));
  // An explicit null reads like an absent member: no inputs and no refusal.
  EXPECT_TRUE(read_inputs(Json::parse(R"({"inputs": null})"))->empty());
  // The input reaches the angle: n = 1 makes it pi / 2, a quarter of 2π, which lowers exactly and
  // lets auto settle on exact.
  auto sized = prepare(Json::parse(R"({"qasm": "OPENQASM 3.0; input int n; qubit[2] q; rz(n * pi / 2) q[0];",
                                       "inputs": {"n": 1}})"));
  ASSERT_TRUE(sized.ok()) << sized.error().message;
  EXPECT_EQ(sized->method, Method::exact);
}

TEST(DebugPrepare, ChoosesTheMethod) {
  struct Case {
    std::string qasm;
    const char* method;
    const char* noise;
    Method chosen;
  };
  // The first two cases differ in the angle alone: 0.1 is no dyadic multiple of 2π, while pi / 4
  // is 2π/8. The sizes 8 and 16 sit right on the limits and check that the limit itself is
  // accepted.
  const Case cases[] = {
      {prepare_program(2, "rz(0.1) q[0];\n"), nullptr, nullptr, Method::statevector},
      {prepare_program(2, "rz(pi / 4) q[0];\n"), nullptr, nullptr, Method::exact},
      {prepare_program(2), "statevector", nullptr, Method::statevector},
      {prepare_program(8), "density_matrix", nullptr, Method::density_matrix},
      {prepare_program(8), nullptr, R"({"readout": 0.1})", Method::density_matrix},
      {prepare_program(16), "exact", nullptr, Method::exact},
  };
  for (const Case& c : cases) {
    auto prepared = prepare(prepare_request(c.qasm, c.method, c.noise));
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;
    // Comparing names makes a failure print the methods as words.
    EXPECT_EQ(prepared->method.name(), c.chosen.name()) << c.qasm;
    EXPECT_EQ(prepared->noise.has_value(), c.noise != nullptr);
    // Exact gates are kept for the exact method alone.
    EXPECT_EQ(prepared->exact_gates.size(), c.chosen == Method::exact ? prepared->program.ops.size() : 0u);
    // The dense matrices, unlike the exact gates, are built whatever the method.
    EXPECT_EQ(prepared->matrices.size(), prepared->program.ops.size());
  }
  // A method that is not a string reads as auto.
  Json numbered = prepare_request(prepare_program(1));
  numbered["method"] = 2;
  EXPECT_EQ(prepare(numbered)->method, Method::exact);
}

TEST(DebugPrepare, KeepsEachOperationsGatesAndCliffordLists) {
  auto bell = prepare(prepare_request("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n"));
  ASSERT_TRUE(bell.ok()) << bell.error().message;
  // No method was named; h and cx both lower, so auto gives exact.
  EXPECT_EQ(bell->method, Method::exact);
  ASSERT_EQ(bell->exact_gates.size(), 2u);
  ASSERT_EQ(bell->exact_gates[0].size(), 1u);
  EXPECT_EQ(bell->exact_gates[0][0].base, quantum::BaseGate::H);
  EXPECT_EQ(bell->exact_gates[0][0].target, 0);
  // The cx stays one gate, with its first qubit held as the control.
  ASSERT_EQ(bell->exact_gates[1].size(), 1u);
  EXPECT_EQ(bell->exact_gates[1][0].controls, (std::vector<std::uint8_t>{0}));
  ASSERT_TRUE(bell->clifford.has_value());
  ASSERT_EQ(bell->clifford->size(), 2u);
  EXPECT_EQ((*bell->clifford)[1].size(), 1u);

  // No Clifford lists under noise, nor when an operation is not Clifford.
  EXPECT_FALSE(prepare(prepare_request(prepare_program(1), "auto", R"({"dephasing": 0.1})"))->clifford);
  // A t gate has an exact lowering but is not Clifford, so a program can have exact gates and
  // still no Clifford lists.
  EXPECT_FALSE(prepare(prepare_request(prepare_program(1, "t q[0];\n")))->clifford);
}

std::vector<std::optional<std::size_t>> line_list(std::initializer_list<int> lines) {
  std::vector<std::optional<std::size_t>> out;
  for (int line : lines) out.push_back(line < 0 ? std::nullopt : std::optional<std::size_t>(line));
  return out;
}

TEST(DebugPrepare, GivesEveryStepItsLine) {
  // A final measurement: gate steps, then its measure step on its own line.
  auto last = prepare(prepare_request("OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nmeasure q[0] -> c[0];\n"));
  ASSERT_TRUE(last.ok()) << last.error().message;
  // The program has no gates, so the measurement is the whole step list, and nothing acts after
  // it.
  ASSERT_EQ(last->steps.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<qasm::instr::Measure>(last->steps[0]));
  EXPECT_EQ(last->step_lines, line_list({4}));
  EXPECT_EQ(last->final_flags, std::vector<bool>{true});

  auto gated = prepare(prepare_request("OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\nmeasure q[0] -> c[0];\n"));
  ASSERT_TRUE(gated.ok()) << gated.error().message;
  EXPECT_EQ(gated->step_lines, line_list({4, 5}));

  // A whole register: one measure step per qubit, all on the statement's line.
  auto both = prepare(prepare_request("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nmeasure q -> c;\n"));
  ASSERT_TRUE(both.ok()) << both.error().message;
  // One h and two measured qubits make three steps.
  ASSERT_EQ(both->steps.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<qasm::instr::Measure>(both->steps[2]));
  EXPECT_EQ(both->step_lines, line_list({4, 5, 5}));

  // Mid-way measurements, a reset and a branch: the program's own steps; the
  // branch has no line, and a program's own id gates do not confuse the count.
  auto dynamic = prepare(prepare_request(
      "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nid q[1];\nc[0] = measure q[0]; // first\n"
      "/* measure q[1]; */ reset q[0];\nif (c[0] == 1) { x q[1]; }\nc[1] = measure q[1];\n"));
  ASSERT_TRUE(dynamic.ok()) << dynamic.error().message;
  ASSERT_TRUE(dynamic->program.steps.has_value());
  std::vector<std::optional<std::size_t>> measured;
  for (std::size_t s = 0; s < dynamic->steps.size(); ++s) {
    if (std::holds_alternative<qasm::instr::Measure>(dynamic->steps[s]) ||
        std::holds_alternative<qasm::instr::Reset>(dynamic->steps[s])) {
      measured.push_back(dynamic->step_lines[s]);
    }
    if (std::holds_alternative<qasm::instr::Branch>(dynamic->steps[s])) {
      EXPECT_FALSE(dynamic->step_lines[s]);
    }
  }
  EXPECT_EQ(measured, line_list({5, 6, 8}));
}

TEST(DebugPrepare, MeasureLinesStayNoneWhenTheMarksDoNotAccountForTheSteps) {
  const std::string text = "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n";
  EXPECT_EQ(measure_lines(text, {}, 1, 0), line_list({4}));
  // One statement yields one marker, which cannot account for two steps, so both lines are given
  // up and not just the second.
  EXPECT_EQ(measure_lines(text, {}, 2, 0), line_list({-1, -1}));
  EXPECT_EQ(measure_lines(text, {}, 0, 0), line_list({}));
  // The program's own identity gates are told apart from the markers by their count.
  const std::string own = "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nid q[0];\nc[0] = measure q[0];\n";
  EXPECT_EQ(measure_lines(own, {}, 1, 1), line_list({5}));
  // With its own identity left out of the count, the marked program seems to have gained 2 for one
  // step, and the line is dropped.
  EXPECT_EQ(measure_lines(own, {}, 1, 0), line_list({-1}));
  // A measurement the reader adds by itself has no statement to mark.
  EXPECT_EQ(measure_lines("OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n", {}, 1, 0), line_list({-1}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
