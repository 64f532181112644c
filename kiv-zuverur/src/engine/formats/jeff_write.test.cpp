/*
 * Checks the writer by reading its bytes back. Most programs are parsed from text, written, and
 * decoded by the engine's own reader; one is compared value by value, and a table of others
 * through a listing that puts qubit names in place of value numbers. A few programs are built by
 * hand to reach a particular state directly. The last test hands the bytes to the capnp tool with
 * a schema kept here, so a layout mistake shared by the writer and the reader can still show.
 */
#include "engine/formats/jeff_write.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "engine/formats/capnp.hpp"
#include "engine/formats/jeff_schema.hpp"
#include "engine/formats/outside_tool.test.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats::jeff {
namespace {

// A text that doesn't parse marks the test as failed but does not stop it: ASSERT macros can't be
// used in a function that returns a value, so an empty program is returned instead.
qasm::Program program_of(std::string_view text) {
  auto reading = qasm::read(text);
  if (!reading) ADD_FAILURE() << reading.error().to_string();
  return reading ? reading->program : qasm::Program{};
}

struct Decoded {
  Module module;
  // The raw second data word of the root, kept beside the decoded module so that a test can check
  // the exact position of the version numbers.
  std::uint64_t root_word1 = 0;
};

// Both failures are recorded and give an empty Decoded. A caller that then asks for the first
// function gets an exception from at(0), which also ends that test as failed.
Decoded decoded_of(const std::string& bytes) {
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  auto message = capnp::Message::open(data);
  if (!message) {
    ADD_FAILURE() << message.error().message;
    return {};
  }
  const capnp::Struct root = message->root().value();
  auto module = decode(root);
  if (!module) {
    ADD_FAILURE() << module.error().message;
    return {};
  }
  return {std::move(module).value(), root.u64(8)};
}

// Besides an empty module, a function that is only declared makes this throw, since std::get
// accepts only the Defined form.
const Func::Defined& main_of(const Module& module) {
  return std::get<Func::Defined>(module.functions.at(0).second.form);
}

// Indexed by the gate number in the message, so the order must follow the numbering: x is 0, h is
// 9 and gphase is 13, as in the WellKnownGate enum of the schema below.
const char* const kGateNames[] = {"x", "y", "z", "s", "t", "p", "rx", "ry", "rz", "h", "U", "swap", "id", "gphase"};

// The region read back as one line per gate, measurement, store, reset and
// free, following each qubit through the values that hold it; parameters
// and bit indices are shown in place of the constants' values.
std::vector<std::string> listing(const Module& module) {
  const Func::Defined& main = main_of(module);
  // Both maps are keyed by value number. constant_of holds the text of parameters and indices and,
  // for a measured bit, the name of the qubit it came from, which is how a store can print as
  // "c[0] = q0".
  std::map<std::uint32_t, std::string> qubit_of;
  std::map<std::uint32_t, std::string> constant_of;
  std::vector<std::string> lines;
  std::uint32_t allocated = 0;
  const auto names = [&](std::span<const std::uint32_t> values) {
    std::string out;
    // A value that was never given a name yields an empty string here, so a wrong input number
    // shows up as a missing name in the line.
    for (std::uint32_t v : values) out += (out.empty() ? "" : " ") + qubit_of[v];
    return out;
  };
  for (const Op& op : main.body.ops) {
    if (const auto* q = std::get_if<ins::Qubit>(&op.ins)) {
      switch (static_cast<QubitKind>(q->kind)) {
        // Names follow the order of allocation, which makes q0 the program's first qubit.
        case QubitKind::Alloc: qubit_of[op.outputs.at(0)] = "q" + std::to_string(allocated++); break;
        case QubitKind::Gate: {
          const Gate& g = *q->gate;
          std::string name;
          if (g.variant == Gate::Variant::Ppr) {
            name = "ppr";
            for (std::uint16_t code : g.paulis) name += "IXYZ"[code];
          } else {
            name = kGateNames[g.number];
          }
          if (g.adjoint) name += "†";
          // A gate gives back one value per qubit, so the outputs count the qubits and any further
          // inputs are parameters. For cp(0.5) q[0], q[1] there are 2 outputs and 3 inputs: the
          // target, the control and the constant, printed as "p(0.5) q1 ctrl q0".
          const std::size_t qubits = op.outputs.size();
          std::string params;
          for (std::size_t i = qubits; i < op.inputs.size(); ++i) {
            params += (params.empty() ? "(" : ", ") + constant_of[op.inputs[i]];
          }
          if (!params.empty()) params += ")";
          const auto in = std::span(op.inputs).first(qubits);
          std::string line = name + params;
          const std::string targets = names(in.first(qubits - g.controls));
          // gphase has no qubits; without this check its line would end in a space and not match.
          if (!targets.empty()) line += " " + targets;
          if (g.controls > 0) line += " ctrl " + names(in.last(g.controls));
          // Names pass from input to output by position. If the writer gave outputs in another
          // order than inputs, later lines would carry swapped names.
          for (std::size_t i = 0; i < qubits; ++i) qubit_of[op.outputs[i]] = qubit_of[op.inputs[i]];
          lines.push_back(line);
          break;
        }
        case QubitKind::Measure:
        case QubitKind::MeasureKeep: {
          const bool keep = q->kind == static_cast<std::uint16_t>(QubitKind::MeasureKeep);
          const std::string name = qubit_of[op.inputs.at(0)];
          lines.push_back("measure " + name + (keep ? " keep" : ""));
          if (keep) qubit_of[op.outputs.at(0)] = name;
          // The bit is the last output in both forms: the only one of a plain measurement, the
          // second after the kept qubit.
          constant_of[op.outputs.back()] = name;
          break;
        }
        case QubitKind::Reset:
          qubit_of[op.outputs.at(0)] = qubit_of[op.inputs.at(0)];
          lines.push_back("reset " + qubit_of[op.inputs.at(0)]);
          break;
        // Kinds without a case above are shown as a free too.
        default: lines.push_back("free " + qubit_of[op.inputs.at(0)]); break;
      }
    } else if (const auto* f = std::get_if<ins::Float>(&op.ins)) {
      constant_of[op.outputs.at(0)] = text::display(f->constant);
    } else if (const auto* i = std::get_if<ins::Int>(&op.ins)) {
      constant_of[op.outputs.at(0)] = std::to_string(i->constant);
    } else if (const auto* a = std::get_if<ins::IntArray>(&op.ins)) {
      // Kind 0 is the new register, shown by its type so that the width is checked. Other kinds
      // are read as a store, with the index in input 1 and the bit in input 2; the register values
      // themselves are not followed, so their chain is checked only in WorkedExample.
      if (a->kind == 0) {
        lines.push_back("bits " + main.values.at(op.outputs.at(0)).debug());
      } else {
        lines.push_back("c[" + constant_of[op.inputs.at(1)] + "] = " + constant_of[op.inputs.at(2)]);
      }
    }
  }
  return lines;
}

TEST(JeffWrite, WorkedExample) {
  const auto written = write(program_of(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; "
      "c[1] = measure q[1];"));
  ASSERT_TRUE(written.ok()) << written.error().to_string();
  EXPECT_TRUE(written->notes.empty());
  const Decoded d = decoded_of(written->bytes);
  // The low half holds the minor version 3 and the high half the patch version 1.
  EXPECT_EQ(d.root_word1, 0x100000003U);
  EXPECT_EQ(d.module.version, (std::array<std::uint32_t, 3>{0, 3, 1}));
  EXPECT_EQ(d.module.tool, "kiv-quantum");
  EXPECT_EQ(d.module.tool_version, "0.9.0");
  EXPECT_EQ(d.module.strings, std::vector<std::string>{"main"});
  EXPECT_EQ(d.module.entry, 0);
  ASSERT_EQ(d.module.functions.size(), 1U);
  EXPECT_EQ(d.module.functions[0].first, 0);

  const Func::Defined& main = main_of(d.module);
  const Ty q = Ty::qubit();
  const Ty bit = Ty::int_of(1);
  const Ty index = Ty::int_of(32);
  const Ty reg = Ty::int_array(1, 2);
  // In order of making: two qubits (0, 1), the register (2), q0 after h (3), q1 and q0 after cx
  // (4, 5), then a bit, an index and a new register for each measurement (6 to 8 and 9 to 11).
  EXPECT_EQ(main.values, (std::vector<Ty>{q, q, reg, q, q, q, bit, index, reg, bit, index, reg}));
  EXPECT_TRUE(main.body.sources.empty());
  // Value 11 is the register after the second store, the one that holds both bits.
  EXPECT_EQ(main.body.targets, std::vector<std::uint32_t>{11});

  const auto qubit = [](QubitKind kind, std::optional<Gate> gate = std::nullopt) {
    return Ins{ins::Qubit{static_cast<std::uint16_t>(kind), std::move(gate)}};
  };
  Gate h;
  h.number = static_cast<std::uint16_t>(WellKnown::H);
  // The gate number keeps its default, which is x; the one control makes it cx.
  Gate cx;
  cx.controls = 1;
  // cx takes values 1 and 3, the target q1 before the control q0, and gives 4 and 5 in the same
  // order. Measuring q[0] therefore uses 5 and measuring q[1] uses 4. There is no free at the end,
  // as both qubits are consumed by their measurements.
  const std::vector<Op> expected = {
      {{}, {0}, qubit(QubitKind::Alloc)},
      {{}, {1}, qubit(QubitKind::Alloc)},
      {{}, {2}, ins::IntArray{0, {0, 0}, 0}},
      {{0}, {3}, qubit(QubitKind::Gate, h)},
      {{1, 3}, {4, 5}, qubit(QubitKind::Gate, cx)},
      {{5}, {6}, qubit(QubitKind::Measure)},
      {{}, {7}, ins::Int{3, 0}},
      {{2, 7, 6}, {8}, ins::IntArray{7, {}, 0}},
      {{4}, {9}, qubit(QubitKind::Measure)},
      {{}, {10}, ins::Int{3, 1}},
      {{8, 10, 9}, {11}, ins::IntArray{7, {}, 0}},
  };
  // The sizes must match before the loop indexes both lists, hence ASSERT.
  ASSERT_EQ(main.body.ops.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(main.body.ops[i].inputs, expected[i].inputs) << "operation " << i;
    EXPECT_EQ(main.body.ops[i].outputs, expected[i].outputs) << "operation " << i;
    EXPECT_TRUE(main.body.ops[i].ins == expected[i].ins) << "operation " << i;
  }
}

// Programs and how they read back.
struct Listed {
  std::string name;
  std::string program;
  std::vector<std::string> lines;
};

const std::string kHead = "OPENQASM 3.0; include \"stdgates.inc\"; ";

const std::vector<Listed>& listed_cases() {
  // The texts that measure nothing are still expected to end with each qubit measured into the bit
  // of its own number. The text with measurements of its own gets no extra ones, so its unmeasured
  // qubits end in "free".
  static const std::vector<Listed> cases = {
      {"one-qubit gates and adjoints",
       kHead + "qubit q; id q; x q; y q; z q; s q; sdg q; t q; tdg q; rx(0.5) q; ry(0.25) q; rz(2) q; p(1) q; "
               "U(1, 2, 3) q;",
       {"bits IntArray(1, Some(1))", "id q0", "x q0", "y q0", "z q0", "s q0", "s† q0", "t q0", "t† q0", "rx(0.5) q0",
        "ry(0.25) q0", "rz(2) q0", "p(1) q0", "U(1, 2, 3) q0", "measure q0", "c[0] = q0"}},
      {"sx and sxdg keep their phase",
       kHead + "qubit q; sx q; sxdg q;",
       {"bits IntArray(1, Some(1))", "rx(1.5707963267948966) q0", "gphase(0.7853981633974483)",
        "rx(-1.5707963267948966) q0", "gphase(-0.7853981633974483)", "measure q0", "c[0] = q0"}},
      {"controlled gates name the target first",
       kHead + "qubit[3] q; cx q[0], q[1]; cy q[1], q[0]; cz q[0], q[2]; ch q[2], q[1]; cp(0.5) q[0], q[1]; "
               "crx(1) q[0], q[1]; cry(2) q[0], q[1]; crz(3) q[0], q[1]; ccx q[0], q[1], q[2]; ccz q[2], q[1], q[0]; "
               "cswap q[0], q[1], q[2]; swap q[2], q[0];",
       {"bits IntArray(1, Some(3))", "x q1 ctrl q0", "y q0 ctrl q1", "z q2 ctrl q0", "h q1 ctrl q2",
        "p(0.5) q1 ctrl q0", "rx(1) q1 ctrl q0", "ry(2) q1 ctrl q0", "rz(3) q1 ctrl q0", "x q2 ctrl q0 q1",
        "z q0 ctrl q2 q1", "swap q1 q2 ctrl q0", "swap q2 q0", "measure q0", "c[0] = q0", "measure q1", "c[1] = q1",
        "measure q2", "c[2] = q2"}},
      {"cu, iswap and the two-qubit rotations",
       kHead + "qubit[2] q; cu(1, 2, 3, 4) q[0], q[1]; iswap q[0], q[1]; rxx(1) q[0], q[1]; ryy(0.5) q[1], q[0]; "
               "rzz(2) q[0], q[1];",
       {"bits IntArray(1, Some(2))", "U(1, 2, 3) q1 ctrl q0", "p(4) q0", "s q0", "s q1", "h q0", "x q1 ctrl q0",
        "x q0 ctrl q1", "h q1", "pprXX(-0.5) q0 q1", "pprYY(-0.25) q1 q0", "pprZZ(-1) q0 q1", "measure q0", "c[0] = q0",
        "measure q1", "c[1] = q1"}},
      {"measured twice, reset and untouched",
       kHead + "qubit[3] q; bit[3] c; c[0] = measure q[0]; x q[0]; c[2] = measure q[0]; reset q[1];",
       {"bits IntArray(1, Some(3))", "measure q0 keep", "c[0] = q0", "x q0", "measure q0", "c[2] = q0", "reset q1",
        "free q1", "free q2"}},
      {"a register as wide as declared",
       kHead + "qubit q; bit[3] c; h q; c[0] = measure q;",
       {"bits IntArray(1, Some(3))", "h q0", "measure q0", "c[0] = q0"}},
  };
  return cases;
}

TEST(JeffWrite, ProgramsReadBackAsWritten) {
  for (const Listed& c : listed_cases()) {
    const auto written = write(program_of(c.program));
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error().to_string();
    // The whole list is compared, so a missing, extra or reordered operation fails the case.
    const std::vector<std::string> lines = listing(decoded_of(written->bytes).module);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(JeffWrite, WholeGatesAreWrittenInStandardGates) {
  qasm::Program whole;
  whole.qubit_count = 4;
  // An x with four qubits: three controls, 0 to 2, and target 3, more than a plain x has, so
  // write() has to lower it first.
  whole.ops.push_back(qasm::Op{qasm::Kind::X, {0, 1, 2, 3}, {}});
  const auto written = write(whole);
  ASSERT_TRUE(written.ok()) << written.error().to_string();
  // Writing the lowered program directly must give the same bytes, which shows that write() adds
  // nothing else on this path.
  EXPECT_EQ(written->bytes, write(whole.lowered_lines()->first)->bytes);
  // A line with all three controls would mean that the gate had been written whole.
  for (const std::string& line : listing(decoded_of(written->bytes).module)) {
    EXPECT_EQ(line.find("ctrl q0 q1 q2"), std::string::npos) << line;
  }
}

// With no qubits and no bits there is nothing to allocate and no register to return, so the region
// must equal a default one, results included.
TEST(JeffWrite, EmptyProgramHasAnEmptyRegion) {
  const auto written = write(qasm::Program{});
  ASSERT_TRUE(written.ok());
  const Decoded d = decoded_of(written->bytes);
  const Func::Defined& main = main_of(d.module);
  EXPECT_TRUE(main.values.empty());
  EXPECT_EQ(main.body, Region{});
}

TEST(JeffWrite, RegisterReachesTheHighestBitMeasured) {
  qasm::Program program;
  program.qubit_count = 1;
  program.bit_count = 2;
  // Qubit 0 is measured into bit 4, past the 2 declared bits, so the width is the larger of 2 and
  // 4 + 1.
  program.pairs = {{0, 4}};
  const auto written = write(program);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(listing(decoded_of(written->bytes).module),
            (std::vector<std::string>{"bits IntArray(1, Some(5))", "measure q0", "c[4] = q0"}));
}

TEST(JeffWrite, RefusesBranches) {
  qasm::Program branching;
  branching.bit_count = 1;
  // Steps are set by hand with a lone branch, so the refusal can't depend on any gate or
  // measurement around it.
  branching.steps = std::vector<qasm::Instr>{qasm::instr::Branch{{0}, 1, 1, 1}};
  const auto refused = write(branching);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(),
            "this program branches on what it measured: the jeff writer writes programs whose steps are gates, "
            "measurements and resets, without conditions [Q720]");
  // The same refusal must follow from an ordinary conditional in a text; only the code is compared
  // here.
  const auto from_text = write(program_of(kHead + "qubit q; bit c; c = measure q; if (c) x q;"));
  ASSERT_FALSE(from_text.ok());
  EXPECT_EQ(from_text.error().code(), "Q720");
}

TEST(JeffWrite, NotesWhatItLeavesOut) {
  // The barrier has no operation in the message, and its loss must be reported in exactly one note
  // while writing still succeeds.
  const auto written = write(program_of(kHead + "qubit[2] q; h q[0]; barrier q; cx q[0], q[1];"));
  ASSERT_TRUE(written.ok());
  ASSERT_EQ(written->notes.size(), 1U);
  EXPECT_EQ(written->notes[0].code(), "Q721");
}

// The schema positions the writer fills, as a Cap'n Proto schema, so that
// capnp itself reads what was written.
constexpr std::string_view kJeffSchema = R"(@0xb5a1d0c2e3f40718;
struct Module {
  major @0 :UInt32; entry @1 :UInt16; minor @2 :UInt32; patch @3 :UInt32;
  functions @4 :List(Function); strings @5 :List(Text); metadata @6 :AnyPointer;
  tool @7 :Text; toolVersion @8 :Text;
}
struct Function {
  name @0 :UInt16;
  union {
    definition :group { body @1 :Region; values @2 :List(Value); metadata @3 :AnyPointer; }
    declaration @4 :Void;
  }
}
struct Value { type @0 :Type; metadata @1 :AnyPointer; }
struct Type {
  union {
    qubit @0 :Void;
    qureg :group { length :union { dynamic @1 :Void; fixed @2 :UInt32; } }
    int @3 :UInt8;
    intArray :group { width @4 :UInt8; length :union { dynamic @5 :Void; fixed @6 :UInt32; } }
    float @7 :UInt16;
  }
}
struct Region {
  sources @0 :List(UInt32); targets @1 :List(UInt32); operations @2 :List(Operation); metadata @3 :AnyPointer;
}
struct Operation {
  inputs @0 :List(UInt32); outputs @1 :List(UInt32); metadata @2 :AnyPointer;
  union {
    qubit @3 :QubitInstruction; qureg @4 :AnyPointer; int @5 :IntInstruction;
    intArray @6 :IntArrayInstruction; float @7 :FloatInstruction;
  }
}
struct QubitInstruction {
  union { alloc @0 :Void; free @1 :Void; freeZero @2 :Void; measure @3 :Void; measureKeep @4 :Void;
          reset @5 :Void; gate @6 :Gate; }
}
enum WellKnownGate { x @0; y @1; z @2; s @3; t @4; p @5; rx @6; ry @7; rz @8; h @9; u @10; swap @11; id @12;
                     gphase @13; }
enum Pauli { i @0; x @1; y @2; z @3; }
struct Gate {
  union {
    wellKnown @0 :WellKnownGate;
    custom :group { name @1 :UInt16; qubits @2 :UInt8; params @3 :UInt8; }
    ppr @4 :List(Pauli);
  }
  controls @5 :UInt8; adjoint @6 :Bool; power @7 :UInt8;
}
struct IntInstruction {
  union { const1 @0 :Bool; const8 @1 :UInt8; const16 @2 :UInt16; const32 @3 :UInt32; const64 @4 :UInt64; }
}
struct IntArrayInstruction {
  union { const1 @0 :List(Bool); const8 @1 :List(UInt8); const16 @2 :List(UInt16); const32 @3 :List(UInt32);
          const64 @4 :List(UInt64); zero @5 :Void; get @6 :Void; set @7 :Void; }
  width @8 :UInt8;
}
struct FloatInstruction { union { const32 @0 :Float32; const64 @1 :Float64; } }
)";

TEST(JeffWrite, CapnpDecodesWhatItWrites) {
  // Skipping returns from the test at once, so nothing below runs without the tool.
  if (!testing::tool_present("capnp")) GTEST_SKIP() << "capnp is not installed (Debian package capnproto)";
  const std::string schema = testing::temp_file_with(kJeffSchema, ".capnp");
  const auto decode_with_capnp = [&](const std::string& bytes) {
    return testing::run_tool_on("capnp decode --short '" + schema + "' Module < {}", bytes);
  };
  // This is the program of WorkedExample, so the numbers expected below are the ones traced there.
  const auto example = decode_with_capnp(write(program_of(kHead + "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                                                                  "c[0] = measure q[0]; c[1] = measure q[1];"))
                                             ->bytes);
  EXPECT_EQ(example.status, 0) << example.output;
  // Each part is searched for on its own in the decoded text. Some stop in the middle of a struct,
  // such as after "controls = 0", so that the fields behind it are left open.
  for (const char* part : {"major = 0, entry = 0, minor = 3, patch = 1", "strings = [\"main\"]",
                           "tool = \"kiv-quantum\", toolVersion = \"0.9.0\"", "targets = [11]",
                           "(inputs = [0], outputs = [3], qubit = (gate = (wellKnown = h, controls = 0",
                           "(inputs = [1, 3], outputs = [4, 5], qubit = (gate = (wellKnown = x, controls = 1",
                           "(inputs = [2, 7, 6], outputs = [8], intArray = (set = void",
                           "outputs = [7], int = (const32 = 0)", "intArray = (const1 = [false, false]",
                           "(type = (intArray = (width = 1, length = (fixed = 2))))"}) {
    EXPECT_NE(example.output.find(part), std::string::npos) << part << "\n" << example.output;
  }
  // For the table only the tool's exit status is checked: each message has to decode under the
  // schema, while the contents are compared in ProgramsReadBackAsWritten.
  for (const Listed& c : listed_cases()) {
    const auto decoded = decode_with_capnp(write(program_of(c.program))->bytes);
    EXPECT_EQ(decoded.status, 0) << c.name << "\n" << decoded.output;
  }
  // rzz(2) gives the product z, z with angle 2 * -0.5 = -1. sx adds a gphase of π/4, which capnp
  // prints with 17 digits and so differently from the constant in the writer, though it is the
  // same double.
  const auto rotations = decode_with_capnp(write(program_of(kHead + "qubit[2] q; rzz(2) q[0], q[1]; sx q[0];"))->bytes);
  for (const char* part : {"ppr = [z, z]", "const64 = -1", "wellKnown = gphase", "const64 = 0.78539816339744828"}) {
    EXPECT_NE(rotations.output.find(part), std::string::npos) << part << "\n" << rotations.output;
  }
  // The checks after the file was made are EXPECT, so a failed one still lets the test reach this
  // removal.
  std::remove(schema.c_str());
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::jeff
