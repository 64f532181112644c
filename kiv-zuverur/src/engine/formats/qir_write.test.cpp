#include "engine/formats/qir_write.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "engine/checks/equiv.hpp"
#include "engine/formats/outside_tool.test.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats::qir {
namespace {

using qasm::Kind;
using qasm::Program;
namespace instr = qasm::instr;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The lines of the entry function from "entry:" up to (not including)
// "output:".
std::vector<std::string> body_of(const std::string& text) {
  const std::vector<std::string> all = lines_of(text);
  std::vector<std::string> body;
  bool in = false;
  for (const std::string& line : all) {
    if (line == "output:") break;
    if (line == "entry:") in = true;
    if (in) body.push_back(line);
  }
  return body;
}

std::vector<std::string> declarations_of(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with("declare ")) out.push_back(line.substr(8));
  }
  return out;
}

// Every module written here must pass LLVM's own assembler and verifier.
using testing::expect_valid_llvm;

std::string written(const Program& program, std::optional<Profile> profile = std::nullopt) {
  auto out = write(program, profile);
  if (!out) {
    ADD_FAILURE() << out.error().to_string();
    return {};
  }
  expect_valid_llvm(out->text);
  return out->text;
}

Program read_program(std::string_view body) {
  auto program = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + std::string(body));
  if (!program) ADD_FAILURE() << program.error().message;
  return program ? std::move(program).value() : Program{};
}

Program read_text(const std::string& text) {
  auto program = qasm::parse(text);
  if (!program) ADD_FAILURE() << program.error().message << "\n" << text;
  return program ? std::move(program).value() : Program{};
}

Program with_steps(std::vector<qasm::Op> ops, std::vector<qasm::Instr> steps, std::uint32_t qubits, std::uint32_t bits) {
  Program p;
  p.ops = std::move(ops);
  p.steps = std::move(steps);
  p.qubit_count = qubits;
  p.bit_count = bits;
  return p;
}

TEST(QirWrite, BellInTheBaseProfile) {
  const Program bell = read_program("qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n");
  const std::string text = written(bell);
  const std::vector<std::string> expected_body{
      "entry:",
      "  call void @__quantum__rt__initialize(ptr null)",
      "  br label %body",
      "body:",
      "  call void @__quantum__qis__h__body(ptr null)",
      "  call void @__quantum__qis__cx__body(ptr null, ptr inttoptr (i64 1 to ptr))",
      "  br label %measurements",
      "measurements:",
      "  call void @__quantum__qis__mz__body(ptr null, ptr writeonly null)",
      "  call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))",
      "  br label %output",
  };
  EXPECT_EQ(body_of(text), expected_body);
  const std::vector<std::string> expected_declarations{
      "void @__quantum__rt__initialize(ptr)",
      "void @__quantum__qis__h__body(ptr)",
      "void @__quantum__qis__cx__body(ptr, ptr)",
      "void @__quantum__qis__mz__body(ptr, ptr writeonly) #1",
      "void @__quantum__rt__array_record_output(i64, ptr)",
      "void @__quantum__rt__result_record_output(ptr, ptr)",
  };
  EXPECT_EQ(declarations_of(text), expected_declarations);
  EXPECT_NE(text.find("\"qir_profiles\"=\"base_profile\" \"required_num_qubits\"=\"2\" \"required_num_results\"=\"2\""),
            std::string::npos);
  EXPECT_NE(text.find("!llvm.module.flags = !{!0, !1, !2, !3}\n"), std::string::npos);
  EXPECT_EQ(text.find("!4 = "), std::string::npos);
  EXPECT_TRUE(text.starts_with("; QIR 2.0 written by kiv-quantum: the same bytes on every platform.\n"));
  EXPECT_TRUE(text.ends_with("!3 = !{i32 1, !\"dynamic_result_management\", i1 false}\n"));
  EXPECT_NE(text.find("@2 = internal constant [3 x i8] c\"c1\\00\"\n"), std::string::npos);
  EXPECT_NE(text.find("  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr @2)\n"),
            std::string::npos);
}

// Measure q0 into c0; when c0 is 1 apply x to q1; measure q1 into c1.
Program adaptive_example() {
  return with_steps({qasm::Op{Kind::X, {1}, {}}},
                    {instr::Measure{0, 0}, instr::Branch{{0}, 1, 1, 3}, instr::Gate{0}, instr::Measure{1, 1}}, 2, 2);
}

TEST(QirWrite, AdaptiveBranchOnAMeasuredBit) {
  const std::string text = written(adaptive_example());
  const std::vector<std::string> expected_body{
      "entry:",
      "  call void @__quantum__rt__initialize(ptr null)",
      "  br label %s0",
      "s0:",
      "  call void @__quantum__qis__mz__body(ptr null, ptr writeonly null)",
      "  %r0 = call i1 @__quantum__rt__read_result(ptr readonly null)",
      "  br i1 %r0, label %s2, label %s3",
      "s2:",
      "  call void @__quantum__qis__x__body(ptr inttoptr (i64 1 to ptr))",
      "  br label %s3",
      "s3:",
      "  call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))",
      "  br label %output",
  };
  EXPECT_EQ(body_of(text), expected_body);
  const std::vector<std::string> expected_declarations{
      "void @__quantum__rt__initialize(ptr)",
      "void @__quantum__qis__mz__body(ptr, ptr writeonly) #1",
      "i1 @__quantum__rt__read_result(ptr readonly)",
      "void @__quantum__qis__x__body(ptr)",
      "void @__quantum__rt__array_record_output(i64, ptr)",
      "void @__quantum__rt__result_record_output(ptr, ptr)",
  };
  EXPECT_EQ(declarations_of(text), expected_declarations);
  EXPECT_NE(text.find("\"qir_profiles\"=\"adaptive_profile\""), std::string::npos);
  EXPECT_NE(text.find("\"required_num_results\"=\"2\""), std::string::npos);
  EXPECT_NE(text.find("!llvm.module.flags = !{!0, !1, !2, !3, !4, !5, !6, !7}\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("!7 = !{i32 1, !\"multiple_return_points\", i1 false}\n"));
}

TEST(QirWrite, RefusesWhatTheProfileCannotHold) {
  const auto base = write(adaptive_example(), Profile::Base);
  ASSERT_FALSE(base.ok());
  EXPECT_EQ(base.error().code(), "Q720");
  EXPECT_EQ(base.error().message(),
            "this program measures in the middle, resets a qubit after a gate, or branches on measured bits: the base "
            "profile cannot hold it; write the adaptive profile");
  const std::string backwards =
      "this program's steps jump backwards (a loop): QIR's adaptive profile is written here with forward branches "
      "only";
  for (const qasm::Instr& jump : {qasm::Instr{instr::Jump{0}}, qasm::Instr{instr::Jump{1}},
                                  qasm::Instr{instr::Branch{{0}, 0, 1, 1}}}) {
    const auto refused =
        write(with_steps({}, {instr::Measure{0, 0}, jump}, 1, 1), Profile::Adaptive);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), "Q720");
    EXPECT_EQ(refused.error().message(), backwards);
  }
}

TEST(QirWrite, StepShapes) {
  struct Case {
    const char* what;
    Program program;
    std::vector<std::string> body_tail;  // the body after "s0:"
  };
  const Case cases[] = {
      {"empty steps", with_steps({}, {}, 1, 0), {"  br label %output"}},
      {"a jump past the end",
       with_steps({qasm::Op{Kind::H, {0}, {}}}, {instr::Reset{0}, instr::Jump{7}, instr::Gate{0}}, 1, 0),
       {"  call void @__quantum__qis__reset__body(ptr null)", "  br label %output", "s2:",
        "  call void @__quantum__qis__h__body(ptr null)", "  br label %output"}},
      {"a branch on no bits",
       with_steps({qasm::Op{Kind::H, {0}, {}}}, {instr::Branch{{}, 0, 1, 2}, instr::Gate{0}}, 1, 0),
       {"  br label %s1", "s1:", "  call void @__quantum__qis__h__body(ptr null)", "  br label %output"}},
      {"two branches, two bits",
       with_steps({qasm::Op{Kind::X, {0}, {}}},
                  {instr::Measure{0, 0}, instr::Branch{{0}, 1, 1, 3}, instr::Gate{0},
                   instr::Branch{{0, 2}, 2, 0, 5}, instr::Gate{0}},
                  1, 1),
       {"  call void @__quantum__qis__mz__body(ptr null, ptr writeonly null)",
        "  %r0 = call i1 @__quantum__rt__read_result(ptr readonly null)", "  br i1 %r0, label %s2, label %s3", "s2:",
        "  call void @__quantum__qis__x__body(ptr null)", "  br label %s3", "s3:",
        "  %r1 = call i1 @__quantum__rt__read_result(ptr readonly null)", "  br i1 %r1, label %s4, label %c1_1",
        "c1_1:", "  %r2 = call i1 @__quantum__rt__read_result(ptr readonly inttoptr (i64 2 to ptr))",
        "  br i1 %r2, label %output, label %s4", "s4:", "  call void @__quantum__qis__x__body(ptr null)",
        "  br label %output"}},
  };
  for (const Case& c : cases) {
    const std::string text = written(c.program);
    std::vector<std::string> body = body_of(text);
    ASSERT_GE(body.size(), 4U) << c.what;
    EXPECT_EQ(std::vector<std::string>(body.begin() + 4, body.end()), c.body_tail) << c.what;
  }
  // A branch reading bit 2 of a one-bit program needs three results; only
  // the program's own bit is recorded.
  const std::string two_branches = written(cases[3].program);
  EXPECT_NE(two_branches.find("\"required_num_results\"=\"3\""), std::string::npos);
  EXPECT_EQ(two_branches.find("ptr @2)"), std::string::npos);
}

TEST(QirWrite, ProgramsWithoutStepsOrBits) {
  Program nothing;
  nothing.qubit_count = 1;
  const std::string empty = written(nothing);
  const std::vector<std::string> expected{
      "entry:", "  call void @__quantum__rt__initialize(ptr null)", "  br label %body", "body:",
      "  br label %measurements", "measurements:", "  br label %output"};
  EXPECT_EQ(body_of(empty), expected);
  EXPECT_NE(empty.find("  call void @__quantum__rt__array_record_output(i64 0, ptr @0)\n"), std::string::npos);
  EXPECT_EQ(empty.find("call void @__quantum__rt__result_record_output"), std::string::npos);
  EXPECT_EQ(empty.find("@1 = "), std::string::npos);

  const std::string adaptive = written(read_program("qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"),
                                       Profile::Adaptive);
  EXPECT_NE(adaptive.find("  br label %measurements\n"), std::string::npos);
  EXPECT_NE(adaptive.find("\"qir_profiles\"=\"adaptive_profile\""), std::string::npos);
  EXPECT_NE(adaptive.find("!7 = "), std::string::npos);
}

std::vector<std::string> call_names(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params) {
  std::vector<std::string> names;
  for (const Call& call : lower(kind, qubits, params)) {
    std::string text(call.name);
    for (double p : call.params) text += "(" + std::to_string(p) + ")";
    for (std::uint32_t q : call.qubits) text += " " + std::to_string(q);
    names.push_back(text);
  }
  return names;
}

TEST(QirWrite, PhasesThroughCliffordTWhereTheyCan) {
  const double pi = std::numbers::pi;
  using V = std::vector<std::string>;
  EXPECT_EQ(call_names(Kind::P, {0}, {pi / 2}), V{"s 0"});
  EXPECT_EQ(call_names(Kind::P, {0}, {pi}), V{"z 0"});
  EXPECT_EQ(call_names(Kind::P, {0}, {0.7853981633974483 * 3}), (V{"s 0", "t 0"}));
  EXPECT_EQ(call_names(Kind::P, {0}, {-pi / 4}), (V{"z 0", "s 0", "t 0"}));
  EXPECT_EQ(call_names(Kind::P, {0}, {0.0}), V{});
  EXPECT_EQ(call_names(Kind::P, {0}, {-0.0}), V{});
  EXPECT_EQ(call_names(Kind::P, {0}, {0.3}), V{"rz(0.300000) 0"});
  EXPECT_EQ(call_names(Kind::Cp, {0, 1}, {pi / 2}), (V{"t 0", "cx 0 1", "z 1", "s 1", "t 1", "cx 0 1", "t 1"}));
  EXPECT_EQ(call_names(Kind::Id, {0}, {}), V{});
  EXPECT_EQ(call_names(Kind::Ccz, {0, 1, 2}, {}), (V{"h 2", "ccx 0 1 2", "h 2"}));
  EXPECT_EQ(call_names(Kind::Cswap, {0, 1, 2}, {}), (V{"cx 2 1", "ccx 0 1 2", "cx 2 1"}));
}

TEST(QirWrite, ParametersAndAdjoints) {
  const std::string text = written(read_program("qubit[2] q;\nrz(pi / 2) q[1];\nsdg q[0];\ncu(0.1, 0.2, 0.3, 0.4) q[0], "
                                                "q[1];\nch q[1], q[0];\niswap q[0], q[1];\nrzz(0.5) q[0], q[1];\n"));
  EXPECT_NE(text.find("  call void @__quantum__qis__rz__body(double 0x3FF921FB54442D18, ptr inttoptr (i64 1 to ptr))\n"),
            std::string::npos);
  EXPECT_NE(text.find("  call void @__quantum__qis__s__adj(ptr null)\n"), std::string::npos);
  EXPECT_NE(text.find("declare void @__quantum__qis__s__adj(ptr)\n"), std::string::npos);
  EXPECT_NE(text.find("declare void @__quantum__qis__rz__body(double, ptr)\n"), std::string::npos);
  EXPECT_NE(text.find("declare void @__quantum__qis__rzz__body(double, ptr, ptr)\n"), std::string::npos);
  const std::string zero = written(read_program("qubit[1] q;\nu(0.5, 0, 0) q[0];\n"));
  EXPECT_NE(zero.find("rz__body(double 0x0000000000000000, ptr null)"), std::string::npos);
}

TEST(QirWrite, NotesOfWhatIsLeftOut) {
  struct Case {
    const char* body;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"qubit[1] q;\ndelay[10ns] q[0];\n",
       {"1 timing statement (delays, boxes, barriers, gate durations) left out: the format has no place for them, and "
        "they change nothing a method computes"}},
      {"qubit[1] q;\ndelay[10ns] q[0];\nbarrier q[0];\n",
       {"2 timing statements (delays, boxes, barriers, gate durations) left out: the format has no place for them, "
        "and they change nothing a method computes"}},
      {"qubit[1] q;\nbit[1] c;\noutput bit[1] d;\nd[0] = measure q[0];\n",
       {"1 `output` declaration left out: the bits are written as the program's results"}},
      {"qubit[1] q;\nh q[0];\n", {}},
  };
  for (const Case& c : cases) {
    auto out = write(read_program(c.body), std::nullopt);
    ASSERT_TRUE(out.ok()) << c.body;
    std::vector<std::string> messages;
    for (const auto& note : out->notes) {
      EXPECT_EQ(note.code(), "Q721");
      messages.push_back(note.message());
    }
    EXPECT_EQ(messages, c.notes) << c.body;
  }
}

TEST(QirWrite, TheSameBytesEveryTime) {
  const Program program = read_program("qubit[3] q;\nbit[3] c;\nccx q[0], q[1], q[2];\ncry(0.25) q[0], q[2];\n"
                                       "crx(1e-9) q[1], q[0];\nsx q[2];\nsxdg q[1];\nc = measure q;\n");
  const std::string first = written(program);
  EXPECT_EQ(first, written(program));
}

std::string portable_text(std::string_view name, std::vector<double> params, std::vector<std::uint32_t> qubits,
                          bool adjoint) {
  std::string out;
  emit::write_body(out, portable(name, params, qubits, adjoint), 0);
  return out;
}

TEST(QirWrite, PortableGates) {
  EXPECT_EQ(portable_text("rzz", {0.5}, {0, 1}, true), "cx q[0], q[1];\nrz(-0.5) q[1];\ncx q[0], q[1];\n");
  EXPECT_EQ(portable_text("ccz", {}, {0, 1, 2}, true), "ctrl(2) @ z q[0], q[1], q[2];\n");
  EXPECT_EQ(portable_text("h", {}, {3}, true), "inv @ h q[3];\n");
  EXPECT_EQ(portable_text("rxx", {0.5}, {0, 1}, false),
            "h q[0];\nh q[1];\ncx q[0], q[1];\nrz(0.5) q[1];\ncx q[0], q[1];\nh q[0];\nh q[1];\n");
  const std::string ryy = portable_text("ryy", {0.25}, {1, 0}, false);
  EXPECT_EQ(ryy,
            "sdg q[1];\nh q[1];\nsdg q[0];\nh q[0];\ncx q[1], q[0];\nrz(0.25) q[0];\ncx q[1], q[0];\nh q[1];\ns q[1];\n"
            "h q[0];\ns q[0];\n");
  // Each rotation made portable keeps its unitary, the adjoint its inverse.
  for (const char* name : {"rxx", "ryy", "rzz"}) {
    for (const bool adjoint : {false, true}) {
      const emit::Circuit made{portable(name, std::vector<double>{0.7}, std::vector<std::uint32_t>{0, 1}, adjoint), 2,
                               0};
      const Program direct = read_program("qubit[2] q;\n" + std::string(name) + (adjoint ? "(-0.7)" : "(0.7)") +
                                          " q[0], q[1];\n");
      const auto verdict = equiv::equivalent_programs(read_text(made.to_qasm("")), direct);
      EXPECT_EQ(verdict["verdict"], "equivalent") << name << adjoint << verdict.dump();
    }
  }
}

// The calls of each kind, read back as OpenQASM, hold the kind's unitary up
// to a global phase.
TEST(QirWrite, LoweringsKeepTheUnitary) {
  struct Case {
    Kind kind;
    std::vector<double> params;
  };
  const Case cases[] = {
      {Kind::X, {}},        {Kind::Sdg, {}},      {Kind::Tdg, {}},           {Kind::Sx, {}},
      {Kind::Sxdg, {}},     {Kind::P, {0.3}},     {Kind::P, {-2.356194490192345}}, {Kind::U, {0.1, 0.2, 0.3}},
      {Kind::Cy, {}},       {Kind::Ch, {}},       {Kind::Cp, {0.9}},         {Kind::Cp, {1.5707963267948966}},
      {Kind::Crx, {0.4}},   {Kind::Cry, {0.5}},   {Kind::Crz, {0.6}},        {Kind::Cu, {0.1, 0.2, 0.3, 0.4}},
      {Kind::Iswap, {}},    {Kind::Ccz, {}},      {Kind::Cswap, {}},         {Kind::Rxx, {0.2}},
  };
  for (const Case& c : cases) {
    const std::uint8_t arity = qasm::kind_arity(c.kind);
    std::vector<std::uint32_t> qubits;
    for (std::uint32_t q = 0; q < arity; ++q) qubits.push_back(arity - 1 - q);  // reversed, to catch swapped roles
    Program original;
    original.ops.push_back(qasm::Op{c.kind, qubits, c.params});
    original.qubit_count = arity;
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(arity) + "] q;\n";
    for (const Call& call : lower(c.kind, qubits, c.params)) {
      std::string name(call.name);
      if (name == "s__adj") name = "sdg";
      if (name == "t__adj") name = "tdg";
      text += name;
      if (!call.params.empty()) text += "(" + text::debug(call.params[0]) + ")";
      for (std::size_t i = 0; i < call.qubits.size(); ++i) {
        text += (i == 0 ? " q[" : ", q[") + std::to_string(call.qubits[i]) + "]";
      }
      text += ";\n";
    }
    const Program lowered = read_text(text);
    original.pairs = lowered.pairs;  // the reader measures every qubit of a program without bits
    original.bit_count = lowered.bit_count;
    const auto verdict = equiv::equivalent_programs(lowered, original);
    EXPECT_EQ(verdict["verdict"], "equivalent") << qasm::kind_name(c.kind) << "\n" << text << verdict.dump();
  }
}

TEST(QirWrite, GateNameTable) {
  EXPECT_EQ(kGateNames.front().qir, "x");
  EXPECT_EQ(kGateNames[10].qir, "r1");
  EXPECT_EQ(kGateNames[10].qasm, "p");
  EXPECT_EQ(kGateNames[11].qasm, "cx");
  EXPECT_EQ(kGateNames.back().qir, "rzz");
  for (const GateName& g : kGateNames) {
    EXPECT_TRUE(qasm::builtin(g.qasm).has_value()) << g.qasm;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::qir
