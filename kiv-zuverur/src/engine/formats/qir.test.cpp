#include "engine/formats/qir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formats/mod.hpp"
#include "engine/formats/outside_tool.test.hpp"
#include "engine/formats/qir_write.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats::qir {
namespace {

// These follow the body in adaptive_module, so a declaration can be added here without moving the
// line numbers that the expected refusals quote.
constexpr std::string_view kDeclarations =
    "declare void @__quantum__qis__mz__body(ptr, ptr)\n"
    "declare i1 @__quantum__rt__read_result(ptr)\n"
    "declare void @__quantum__qis__x__body(ptr)\n"
    "declare void @__quantum__qis__h__body(ptr)\n"
    "declare void @__quantum__qis__rz__body(double, ptr)\n"
    "declare void @__quantum__rt__result_record_output(ptr, ptr)\n";

// An adaptive module around the entry function's body; `flags` are extra
// module-flag tuples after the two version flags.
std::string adaptive_module(std::string_view body, std::string_view flags = "",
                            std::string_view attributes = R"("required_num_qubits"="2" "required_num_results"="2")") {
  // The version flags hold !0 and !1, so extra flags are numbered from !2 in the order given. Each
  // goes both into the list of references and into a metadata line of its own.
  std::string flag_refs = "!0, !1";
  std::string flag_lines = "!0 = !{i32 1, !\"qir_major_version\", i32 2}\n!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n";
  int n = 2;
  std::string_view rest = flags;
  while (!rest.empty()) {
    // One tuple per line of `flags`. The last line needs no newline: `end` is then npos and substr
    // takes the rest. A trailing newline adds no flag, but an empty line in the middle would add a
    // reference to an empty entry.
    const std::size_t end = rest.find('\n');
    flag_refs += ", !" + std::to_string(n);
    flag_lines += "!" + std::to_string(n) + " = " + std::string(rest.substr(0, end)) + "\n";
    ++n;
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  // The body goes in as given, directly before the closing brace, so it has to end in a newline:
  // the parser closes a function only at a `}` that stands alone on its line.
  return "define i64 @main() #0 {\n" + std::string(body) + "}\n\n" + std::string(kDeclarations) +
         "\nattributes #0 = { \"entry_point\" " +
         "\"qir_profiles\"=\"adaptive_profile\" " + std::string(attributes) + " }\n\n!llvm.module.flags = !{" +
         flag_refs + "}\n" + flag_lines;
}

// The modules here are real LLVM IR: LLVM's own tools take them first.
using testing::expect_valid_llvm;

// Gives the program or the refusal as one string, so a single comparison covers both and a wrong
// outcome shows its text in the failure.
std::string read_outcome(std::string_view text) {
  auto imported = read(text);
  if (!imported) return imported.error().to_string();
  return imported->qasm;
}

// The statements of a read program, without its header lines.
std::string read_body(std::string_view text) {
  const std::string qasm = read_outcome(text);
  // The statements start after the line that declares the classical bits. A refusal has no such
  // line and comes back whole.
  const std::size_t at = qasm.find("\nbit[");
  if (at == std::string::npos) return qasm;
  return qasm.substr(qasm.find('\n', at + 1) + 1);
}

constexpr std::string_view kRead0 =
    "entry:\n"
    "  call void @__quantum__qis__mz__body(ptr null, ptr null)\n"
    "  %r = call i1 @__quantum__rt__read_result(ptr null)\n";

TEST(QirRead, SizeEntryVersionAndProfile) {
  const std::string small = adaptive_module(std::string(kRead0) + "  ret i64 0\n");
  expect_valid_llvm(small);
  // The padding is a comment line: "; ", the x's and a newline, hence the 3 taken off. The module
  // lands exactly on the limit and still reads; the newline added below makes the first size that
  // is refused.
  std::string exact = small + "; " + std::string(16777216 - small.size() - 3, 'x') + "\n";
  ASSERT_EQ(exact.size(), 16777216U);
  EXPECT_TRUE(read(exact).ok());
  exact += "\n";
  EXPECT_EQ(read(exact).error().to_string(),
            "a module of 16777217 bytes, larger than the 16777216 the reader takes [Q700]");
  // A caller reading back its own module gives the bound.
  EXPECT_TRUE(read(exact, exact.size()).ok());
  // The bound given by the caller replaces the default in both the check and the message, so even
  // a small module is refused when it is one byte over.
  EXPECT_EQ(read(small, small.size() - 1).error().to_string(),
            "a module of " + std::to_string(small.size()) + " bytes, larger than the " +
                std::to_string(small.size() - 1) + " the reader takes [Q700]");

  // With no attributes and no flags, the module still reads, and the notes report what the reader
  // had to assume. Only qubit 0 is used, so the count in the info is 0 + 1 = 1.
  const std::string plain = "define void @main() {\n  call void @__quantum__qis__h__body(ptr null)\n  ret void\n}\n";
  const auto only = read(plain);
  ASSERT_TRUE(only.ok()) << only.error().to_string();
  ASSERT_EQ(only->notes.size(), 5U);
  EXPECT_EQ(only->notes[0].to_string(),
            "line 1: @main has no `entry_point` attribute; read as the entry point, the module's only function [Q702]");
  EXPECT_EQ(only->notes[1].to_string(), "no qir_major_version module flag: read as QIR 2.x [Q702]");
  EXPECT_EQ(only->notes[2].message(), "@main names no qir_profiles: read under the base profile, which its instructions "
                                      "need");
  EXPECT_EQ(only->notes[3].message(), "@main gives no required_num_qubits: the count is the highest index used, plus one");
  EXPECT_EQ(only->info.dump(),
            R"({"format":"qir","version":"unstated","profile":"base","entry_point":"main","qubits":1,"results":0,)"
            R"("capabilities":[],"recorded":[],"typed_pointers":false,"arbitrary_angles":0})");
  // A second function takes the fallback away: with two candidates and no `entry_point`, the
  // reader refuses instead of choosing the first.
  EXPECT_EQ(read(plain + "define void @other() {\n  ret void\n}\n").error().to_string(),
            "no function has the `entry_point` attribute [Q700]");

  struct Case {
    std::string text;
    std::string refusal;
  };
  const std::string h = "entry:\n  call void @__quantum__qis__h__body(ptr null)\n  ret i64 0\n";
  // The first `i32 2}` in the text ends the major-version tuple !0, so the replacement changes
  // that number alone.
  std::string major3 = adaptive_module(h);
  major3.replace(major3.find("i32 2}"), 6, "i32 3}");
  std::string other_profile = adaptive_module(h);
  other_profile.replace(other_profile.find("adaptive_profile"), 16, "full_profile");
  const Case cases[] = {
      {major3, "qir_major_version 3: the reader takes QIR 1.x and 2.x [Q701]"},
      {other_profile, "line 1: qir_profiles=\"full_profile\": the reader takes base_profile and adaptive_profile [Q703]"},
      {adaptive_module(h, "", R"("required_num_qubits"="65537")"),
       "line 1: required_num_qubits=\"65537\": not a count the reader takes (at most 65536) [Q707]"},
      {adaptive_module("entry:\n  ret i64 0\n", "", ""), "line 1: @main uses no qubits [Q100]"},
      {adaptive_module("entry:\n  br label %nowhere\n"),
       "line 3: a branch to %nowhere, which is not a block of the entry point [Q700]"},
      {adaptive_module("entry:\n  unreachable\n"), "line 3: `unreachable`: a terminator the reader does not take [Q706]"},
      {adaptive_module(h, "!{i32 1, !\"dynamic_qubit_management\", i1 true}"), "read"},
  };
  for (const Case& c : cases) {
    const auto outcome = read(c.text);
    // A success is mapped to the word "read", so a row that expects the module to be taken can
    // share the loop with the refusals.
    EXPECT_EQ(outcome.ok() ? std::string("read") : outcome.error().to_string(), c.refusal) << c.text;
  }
  // 65536 is the largest count taken, next to the 65537 refused above. The line after it shows
  // that a plus sign and leading zeros do not change the value.
  EXPECT_TRUE(read(adaptive_module(h, "", R"("required_num_qubits"="65536")")).ok());
  EXPECT_EQ(read(adaptive_module(h, "", R"("required_num_qubits"="+000000000003")"))->info["qubits"], 3);
}

// A back edge that never reaches the entry block, which LLVM forbids.
std::string loop_module() {
  std::string text(kRead0);
  text += "  br label %again\nagain:\n  br label %more\nmore:\n  br label %again\n";
  return text;
}

std::string nested(int depth);

TEST(QirRead, InfoAndNotes) {
  // The body has no loop and a single return, so two of the declared capabilities go unused; they
  // are reported all the same.
  const std::string text = adaptive_module(
      "entry:\n"
      "  call void @__quantum__qis__rz__body(double 1.5, ptr null)\n"
      "  call void @__quantum__qis__rz__body(double 0x400921FB54442D18, ptr null)\n"
      "  call void @__quantum__qis__mz__body(ptr null, ptr inttoptr (i64 1 to ptr))\n"
      "  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr null)\n"
      "  ret i64 0\n",
      "!{i32 5, !\"int_computations\", !{!\"i64\"}}\n!{i32 1, !\"backwards_branching\", i2 2}\n"
      "!{i32 1, !\"multiple_return_points\", i1 true}");
  expect_valid_llvm(text);
  const auto imported = read(text);
  ASSERT_TRUE(imported.ok()) << imported.error().to_string();
  // Capabilities do not keep the module's order: backwards_branching is declared second and
  // reported last. `recorded` holds index 1 from the output call, while `results` is 2 from the
  // attribute, although only result 1 is measured.
  EXPECT_EQ(imported->info.dump(),
            R"({"format":"qir","version":"2.0","profile":"adaptive","entry_point":"main","qubits":2,"results":2,)"
            R"("capabilities":[{"int_computations":["i64"]},"multiple_return_points",{"backwards_branching":2}],)"
            R"("recorded":[1],"typed_pointers":false,"arbitrary_angles":1})");
  ASSERT_EQ(imported->notes.size(), 1U);
  EXPECT_EQ(imported->notes[0].to_string(),
            "1 rotation at angles that are not dyadic multiples of 2π: the double-precision methods take them; the "
            "bit-exact method refuses them (Q500) [Q709]");
  EXPECT_TRUE(imported->qasm.starts_with(
      "// Read from QIR 2.0, adaptive profile, entry point @main: qubit i is q[i], result r is c[r].\n"));
}

TEST(QirRead, Branches) {
  // The true side applies `x` to qubit 1, the false side does nothing, and both meet in `after`.
  // The cases below each edit a copy of this text.
  const std::string branch = std::string(kRead0) +
                             "  br i1 %r, label %then, label %else\n"
                             "then:\n"
                             "  call void @__quantum__qis__x__body(ptr inttoptr (i64 1 to ptr))\n"
                             "  br label %after\n"
                             "else:\n"
                             "  br label %after\n"
                             "after:\n"
                             "  ret i64 0\n";
  // nested(65) has to be valid LLVM as well: its refusal in NestingIsBounded then comes from the
  // reader's depth limit and not from a malformed module.
  for (const std::string& valid : {adaptive_module(branch), adaptive_module(loop_module()), nested(64), nested(65)}) {
    expect_valid_llvm(valid);
  }
  EXPECT_EQ(read_body(adaptive_module(branch)), "c[0] = measure q[0];\nif (c[0]) {\n  x q[1];\n}\n");
  std::string swapped = branch;
  // Both texts are 18 characters long and only the targets change places. The true side is now the
  // empty one, so the reader negates the condition and keeps a single `if`.
  swapped.replace(swapped.find("%then, label %else"), 18, "%else, label %then");
  EXPECT_EQ(read_body(adaptive_module(swapped)), "c[0] = measure q[0];\nif (!(c[0])) {\n  x q[1];\n}\n");
  std::string constant = branch;
  // A constant condition is settled while reading: only the side taken is written, with no `if`
  // around it.
  constant.replace(constant.find("i1 %r"), 5, "i1 true");
  EXPECT_EQ(read_body(adaptive_module(constant)), "c[0] = measure q[0];\nx q[1];\n");
  std::string measured_again = branch;
  measured_again.replace(measured_again.find("  br i1"), 0,
                         "  call void @__quantum__qis__mz__body(ptr null, ptr null)\n");
  EXPECT_EQ(read_outcome(adaptive_module(measured_again)),
            "line 6: i1 %r reads result 0, which is measured again before this branch: the branch would read the "
            "later measurement [Q708]");
  // A side that returns: what follows the branch is written in the other side.
  std::string returning = branch;
  returning.replace(returning.find("  br label %after\nelse"), 17, "  ret i64 0\n");
  returning.replace(returning.find("after:\n  ret"), 13,
                    "after:\n  call void @__quantum__qis__h__body(ptr null)\n  ret");
  EXPECT_EQ(read_body(adaptive_module(returning, "!{i32 1, !\"multiple_return_points\", i1 true}")), "c[0] = measure q[0];\nif (c[0]) {\n  x q[1];\n} else {\n  h q[0];\n}\n");
  // A value defined on one side only is not known after the sides meet.
  std::string one_side = branch;
  // The definition goes into `then` and the use into `after`. Only the first 11 characters of the
  // refusal are compared, which are exactly the line and the name.
  one_side.replace(one_side.find("  br label %after\nelse"), 0, "  %v = add i64 1, 2\n");
  one_side.replace(one_side.find("after:\n  ret"), 13,
                   "after:\n  call void @__quantum__qis__rz__body(double %v, ptr null)\n  ret");
  EXPECT_EQ(read_outcome(adaptive_module(one_side, "!{i32 5, !\"int_computations\", !{!\"i64\"}}")).substr(0, 11),
            "line 13: %v");

  const std::string loop = loop_module();
  // The flag decides which refusal a loop gets. Undeclared, the profile forbids it (Q704);
  // declared, the module is within its rights and the reader itself declines (Q705).
  EXPECT_EQ(read_outcome(adaptive_module(loop)),
            "line 9: the adaptive profile forbids a loop (its module flags do not declare backwards branching) [Q704]");
  EXPECT_EQ(read_outcome(adaptive_module(loop, "!{i32 1, !\"backwards_branching\", i2 1}")),
            "line 9: a loop (backwards branching): the module may use it, and this reader does not take it [Q705]");
  std::string base_loop = adaptive_module(loop);
  base_loop.replace(base_loop.find("adaptive_profile"), 16, "base_profile");
  EXPECT_EQ(read_outcome(base_loop),
            "line 9: the base profile forbids a loop (its module flags do not declare backwards branching) [Q704]");
  EXPECT_EQ(read_outcome(adaptive_module(returning)),
            "line 14: the adaptive profile forbids more than one return (its module flags do not declare multiple "
            "return points) [Q704]");
}

// Branches nested `depth` deep, each on the read of result 0.
std::string nested(int depth) {
  // For depth 2, b0 branches to b1 or m0, b1 to inner or m1, inner goes on to m1, m1 to m0, and m0
  // returns. Result 0 is measured once, before all the branches, so each may test it.
  std::string body = std::string(kRead0) + "  br label %b0\n";
  for (int i = 0; i < depth; ++i) {
    const std::string n = std::to_string(i);
    const std::string next = i + 1 < depth ? "b" + std::to_string(i + 1) : "inner";
    body += "b" + n + ":\n  br i1 %r, label %" + next + ", label %m" + n + "\n";
  }
  body += "inner:\n  call void @__quantum__qis__x__body(ptr inttoptr (i64 1 to ptr))\n  br label %m" +
          std::to_string(depth - 1) + "\n";
  // The meeting blocks are written innermost first, each passing control one level out until m0
  // ends the function.
  for (int i = depth - 1; i >= 0; --i) {
    body += "m" + std::to_string(i) + ":\n  " + (i > 0 ? "br label %m" + std::to_string(i - 1) : "ret i64 0") + "\n";
  }
  return adaptive_module(body);
}

// An operand is quoted as an excerpt, however long and however many words it
// holds: a refusal never repeats a megabyte of the module.
TEST(QirRead, RefusalsQuoteOperandsAsExcerpts) {
  // 880000 words of two bytes, less the last space, make 1759999 bytes. That stays below the
  // module limit, so the size check does not answer before the operand is looked at.
  std::string words;
  for (int i = 0; i < 880000; ++i) words += "x ";
  words.pop_back();
  // The expected excerpt is the first 80 bytes, an ellipsis in UTF-8 and the full length. For "%"
  // and the words that length is 1 + 1759999 = 1760000.
  const auto shown = [](const std::string& text) {
    return text.substr(0, 80) + "\xE2\x80\xA6 (" + std::to_string(text.size()) + " characters)";
  };
  struct Case {
    std::string body, refusal;
  };
  const std::vector<Case> cases = {
      {"entry:\n  call void @__quantum__qis__h__body(ptr %" + words + ")\n  ret i64 0\n",
       "line 3: the qubit " + shown("%" + words) + " is not a constant index [Q707]"},
      {"entry:\n  call void @__quantum__qis__rz__body(double 1 " + words + ", ptr null)\n  ret i64 0\n",
       "line 3: " + shown("1 " + words) + ": not a value the reader reads [Q707]"},
      {"entry:\n  " + words + "\n  ret i64 0\n",
       "line 3: `" + shown(words) + "`: an instruction the reader does not know [Q706]"},
  };
  for (const Case& c : cases) {
    const auto outcome = read(adaptive_module(c.body));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().to_string(), c.refusal);
  }
}

TEST(QirRead, NestingIsBounded) {
  EXPECT_TRUE(read(nested(64)).ok()) << read_outcome(nested(64));
  // Cuts off the leading "line N: ", since the line number shifts with the layout that nested()
  // produces.
  EXPECT_EQ(read_outcome(nested(65)).substr(read_outcome(nested(65)).find(':') + 2),
            "branches nested deeper than 64: the module may use it, and this reader does not take it [Q705]");
}

// ADD_FAILURE marks the test as failed without returning, which a function with a result needs:
// the fatal ASSERT macros work only in void functions. The caller then goes on with an empty
// program.
qasm::Program program_of(std::string_view text) {
  auto reading = qasm::read(text);
  if (!reading) ADD_FAILURE() << reading.error().to_string();
  return reading ? reading->program : qasm::Program{};
}

TEST(QirRead, WhatTheWriterWritesReadsBack) {
  const char* const programs[] = {
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;",
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; rz(0.3) q[0]; ry(1.5) q[1]; ccx q[0], q[1], "
      "q[2]; swap q[0], q[2]; t q[1]; sdg q[2]; c = measure q;",
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; "
      "if (c[0]) x q[1]; reset q[0]; c[1] = measure q[1];",
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; "
      "if (c[0] == 1) { x q[1]; } else { z q[1]; h q[0]; } c[1] = measure q[1];",
  };
  for (const char* text : programs) {
    // The two written modules are compared, not the two programs, so the reader may phrase the
    // OpenQASM differently: `c[0] == 1` can come back as `c[0]` as long as it yields the same
    // module.
    const std::string written = write(program_of(text), std::nullopt)->text;
    const auto imported = read(written);
    ASSERT_TRUE(imported.ok()) << text << "\n" << imported.error().to_string();
    // The program read back is written as the very same module.
    const qasm::Program back = program_of(imported->qasm);
    EXPECT_EQ(write(back, std::nullopt)->text, written) << text << "\n" << imported->qasm;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::qir
