#include "engine/formats/jeff.hpp"

#include <gtest/gtest.h>

#include "engine/formats/capnp.hpp"
#include "engine/formats/jeff_schema.hpp"
#include "engine/formats/jeff_write.hpp"
#include "engine/formats/mod.hpp"
#include "engine/catalog/registry.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats::jeff {
namespace {

using capnp::Out;
using capnp::Ptr;

// One operation of the wire form: its family, inputs, outputs and the
// instruction's kind (at byte `kind_at`), with an optional constant.
struct WireOp {
  Family family;
  std::uint16_t kind;
  std::vector<std::uint32_t> inputs;
  std::vector<std::uint32_t> outputs;
};

Out wire_type(const Ty& ty) {
  Out t(2, 0);
  t.set_u16(0, static_cast<std::uint16_t>(ty.kind));
  if (ty.kind == Ty::Kind::Int || ty.kind == Ty::Kind::IntArray) t.set_u8(2, ty.width);
  if (ty.kind == Ty::Kind::Qureg && ty.length) {
    t.set_u16(2, 1);
    t.set_u32(4, *ty.length);
  }
  if (ty.kind == Ty::Kind::IntArray && ty.length) {
    t.set_u16(4, 1);
    t.set_u32(8, *ty.length);
  }
  return t;
}

Out wire_op(const WireOp& w) {
  Out instruction(2, 1);
  // Integer kinds sit at byte 2 (a 1-bit constant 0 needs nothing more).
  instruction.set_u16(w.family == Family::Int ? 2 : 0, w.kind);
  Out op(1, 4);
  op.set_u16(0, static_cast<std::uint16_t>(w.family));
  op.ptrs[0] = Ptr::U32s{w.inputs};
  op.ptrs[1] = Ptr::U32s{w.outputs};
  op.ptrs[3] = std::move(instruction);
  return op;
}

std::vector<std::uint8_t> module_bytes(std::array<std::uint32_t, 3> version, const std::vector<Ty>& types,
                                       std::vector<std::uint32_t> sources, std::vector<std::uint32_t> targets,
                                       const std::vector<WireOp>& ops) {
  std::vector<Out> wire_ops;
  for (const WireOp& w : ops) wire_ops.push_back(wire_op(w));
  Out region(0, 3);
  region.ptrs[0] = Ptr::U32s{std::move(sources)};
  region.ptrs[1] = Ptr::U32s{std::move(targets)};
  region.ptrs[2] = Ptr::Structs{std::move(wire_ops), 1, 4};
  std::vector<Out> values;
  for (const Ty& ty : types) {
    Out v(0, 1);
    v.ptrs[0] = wire_type(ty);
    values.push_back(std::move(v));
  }
  Out function(1, 2);
  function.ptrs[0] = std::move(region);
  function.ptrs[1] = Ptr::Structs{std::move(values), 0, 1};
  std::vector<Out> functions;
  functions.push_back(std::move(function));
  Out root(2, 5);
  root.set_u32(0, version[0]);
  root.set_u32(8, version[1]);
  root.set_u32(12, version[2]);
  root.ptrs[0] = Ptr::Structs{std::move(functions), 1, 2};
  root.ptrs[1] = Ptr::Texts{{"main"}};
  const std::string bytes = capnp::message_bytes(root);
  return {bytes.begin(), bytes.end()};
}

// A module that allocates one qubit.
std::vector<std::uint8_t> one_qubit(std::array<std::uint32_t, 3> version) {
  return module_bytes(version, {Ty::qubit()}, {}, {}, {{Family::Qubit, 0, {}, {0}}});
}

std::string refusal_text(const Result<Imported, qasm::diag::Diagnostic>& read) {
  return read.ok() ? std::string("read") : read.error().to_string();
}

TEST(JeffRead, TakesVersions02And03Only) {
  EXPECT_EQ(refusal_text(read(one_qubit({1, 0, 0}))), "jeff 1.0.0: the reader takes 0.2 and 0.3 [Q701]");
  EXPECT_EQ(refusal_text(read(one_qubit({0, 4, 0}))), "jeff 0.4.0: the reader takes 0.2 and 0.3 [Q701]");
  const auto accepted = read(one_qubit({0, 2, 7}));
  ASSERT_TRUE(accepted.ok()) << refusal_text(accepted);
  EXPECT_EQ(accepted->info["version"], "0.2.7");
  EXPECT_EQ(accepted->info["bits_returned"], false);
}

TEST(JeffRead, RefusesAnOversizedModuleBeforeReadingIt) {
  std::vector<std::uint8_t> bytes(16777217, 0);
  EXPECT_EQ(refusal_text(read(bytes)), "a module of 16777217 bytes, larger than the 16777216 the reader takes [Q700]");
  bytes.pop_back();
  EXPECT_TRUE(refusal_text(read(bytes)).starts_with("not a jeff module: ")) << refusal_text(read(bytes));
  // A caller reading back its own module gives the bound.
  bytes.push_back(0);
  EXPECT_TRUE(refusal_text(read(bytes, bytes.size())).starts_with("not a jeff module: ")) << refusal_text(read(bytes));
}

TEST(JeffRead, GivesTheEntryPointsArgumentsFreshQubits) {
  const auto read_args = read(module_bytes({0, 3, 0}, {Ty{Ty::Kind::Qureg, 0, 0, 3}, Ty::qubit()}, {0, 1}, {}, {}));
  ASSERT_TRUE(read_args.ok()) << refusal_text(read_args);
  EXPECT_EQ(read_args->info["qubits"], 4);
  ASSERT_FALSE(read_args->notes.empty());
  EXPECT_EQ(read_args->notes[0].to_string(),
            "the entry point takes 2 qubit arguments: they are the program's first qubits, from |0⟩, and what it "
            "returns is not measured [Q716]");
  EXPECT_EQ(refusal_text(read(module_bytes({0, 3, 0}, {Ty::int_of(32)}, {0}, {}, {}))),
            "in function `main`, the entry point's arguments: an entry point that takes Int(32), which is not known "
            "on reading [Q714]");
}

TEST(JeffRead, RenumbersTheBitsTheEntryPointReturns) {
  const std::vector<Ty> types{Ty::qubit(),  Ty::qubit(),  Ty::qubit(),  Ty::int_of(1),
                              Ty::int_of(1), Ty::int_of(1), Ty::int_of(1), Ty::int_array(1, std::nullopt)};
  const auto run = [&](std::vector<std::uint32_t> returned) {
    std::vector<WireOp> ops{{Family::Qubit, 0, {}, {0}},    {Family::Qubit, 0, {}, {1}},
                            {Family::Qubit, 0, {}, {2}},    {Family::Qubit, 3, {0}, {3}},
                            {Family::Qubit, 3, {1}, {4}},   {Family::Qubit, 3, {2}, {5}},
                            {Family::Int, 0, {}, {6}},      {Family::IntArray, 9, std::move(returned), {7}}};
    return read(module_bytes({0, 3, 0}, types, {}, {7}, ops));
  };
  // The known 0, bit 2, then bit 0: bit 1 follows them.
  const auto ordered = run({6, 5, 3});
  ASSERT_TRUE(ordered.ok()) << refusal_text(ordered);
  EXPECT_NE(ordered->qasm.find("bit[4] c;\nc[2] = measure q[0];\nc[3] = measure q[1];\nc[1] = measure q[2];\n"),
            std::string::npos)
      << ordered->qasm;
  EXPECT_EQ(ordered->info["bits"], 4);
  EXPECT_EQ(ordered->info["bits_returned"], true);

  const auto twice = run({3, 3});
  ASSERT_TRUE(twice.ok()) << refusal_text(twice);
  EXPECT_EQ(twice->info["bits_returned"], false);
  EXPECT_NE(twice->qasm.find("the bits are in the order the program measures."), std::string::npos);
  EXPECT_NE(twice->qasm.find("bit[3] c;\nc[0] = measure q[0];"), std::string::npos);
}

// A measured bit stored in a register slot that a bit measured after it
// takes over is written into the same place, as a program writes one bit
// twice; stored over a bit measured after it, or read by a condition, it
// keeps a place of its own.
TEST(JeffRead, ABitWhoseSlotALaterBitTookSharesItsPlace) {
  const std::vector<Ty> types{Ty::qubit(),   Ty::qubit(),   Ty::int_of(1),
                              Ty::int_of(1), Ty::int_of(32), Ty::int_array(1, std::nullopt),
                              Ty::int_array(1, std::nullopt)};
  const auto run = [&](std::uint32_t first, std::uint32_t over) {
    std::vector<WireOp> ops{{Family::Qubit, 0, {}, {0}},       {Family::Qubit, 0, {}, {1}},
                            {Family::Qubit, 3, {0}, {2}},      {Family::Qubit, 3, {1}, {3}},
                            {Family::Int, 3, {}, {4}},         {Family::IntArray, 9, {first}, {5}},
                            {Family::IntArray, 7, {5, 4, over}, {6}}};
    return read(module_bytes({0, 3, 0}, types, {}, {6}, ops));
  };
  const struct {
    std::uint32_t first, over;
    int bits;
    const char* measured;
  } cases[] = {
      {2, 3, 1, "bit[1] c;\nc[0] = measure q[0];\nc[0] = measure q[1];\n"},
      {3, 2, 2, "bit[2] c;\nc[0] = measure q[0];\nc[1] = measure q[1];\n"},
  };
  for (const auto& c : cases) {
    const auto read = run(c.first, c.over);
    ASSERT_TRUE(read.ok()) << refusal_text(read);
    EXPECT_EQ(read->info["bits"], c.bits);
    EXPECT_NE(read->qasm.find(c.measured), std::string::npos) << read->qasm;
  }
}

TEST(JeffRead, ReadsBackWhatTheWriterWrites) {
  const auto reading = qasm::read(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; rz(0.5) q[1]; "
      "c[1] = measure q[0]; c[0] = measure q[1];");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  const auto written = write(reading->program);
  ASSERT_TRUE(written.ok());
  const std::vector<std::uint8_t> bytes(written->bytes.begin(), written->bytes.end());
  const registry::FrontEnd* jeff = nullptr;
  for (const registry::Entry& e : registry::builtins().front_ends) {
    if (e.front_end()->name() == "jeff") jeff = e.front_end();
  }
  ASSERT_NE(jeff, nullptr);
  const auto back = read_fe(*jeff, bytes);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_TRUE(back->qasm.starts_with(
      "// Read from jeff 0.3.1, written by kiv-quantum 0.9.0, entry point `main`: the bits are those the entry "
      "point returns, in its order.\n"))
      << back->qasm;
  EXPECT_NE(back->qasm.find("c[1] = measure q[0];\nc[0] = measure q[1];"), std::string::npos) << back->qasm;
  EXPECT_EQ(back->info["bits_returned"], true);
  EXPECT_EQ(back->info["arbitrary_angles"], 1);

  const auto again = qasm::read(back->qasm);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->program.ops.size(), reading->program.ops.size());
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::jeff
