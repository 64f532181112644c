/*
 * Pins down how programs pass between memory and the interchange formats: name parsing, the output
 * and refusals of `write`, the size bound, the check made by `read_fe`, and the op count of
 * `read_back_ops`. Expected bytes and errors mostly come from calling the underlying writer or
 * reader directly, so these tests hold the shared layer to passing them on and leave the formats
 * themselves to other checks. Fixed strings are kept for messages, `info` objects and names.
 */
#include "engine/formats/mod.hpp"

#include <gtest/gtest.h>

#include "engine/formats/jeff_write.hpp"
#include "engine/formats/qir.hpp"
#include "engine/formats/qir_write.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/rewrite/render.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats {
namespace {

// Letter case and blanks around a name do not matter, and the blanks include the UTF-8 no-break
// space (C2 A0) and ideographic space (E3 80 80). A blank inside the name, as in "q asm", still
// makes it unknown.
TEST(Formats, ParseFormatNames) {
  struct Case {
    const char* name;
    std::optional<Format> format;
  };
  const Case cases[] = {
      {"qasm", Format::Qasm},          {"QASM3", Format::Qasm},        {" OpenQASM ", Format::Qasm},
      {"openqasm2", Format::Qasm},     {"\t\nqasm2\r", Format::Qasm},  {"\xC2\xA0qasm\xE3\x80\x80", Format::Qasm},
      {"qir", Format::Qir},            {"LL", Format::Qir},            {"Jeff", Format::Jeff},
      {"", std::nullopt},              {"  ", std::nullopt},           {"open-qasm", std::nullopt},
      {"q asm", std::nullopt},         {"qasm4", std::nullopt},        {"\xC3\x89", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_format(c.name), c.format) << c.name;
  EXPECT_EQ(format_name(Format::Qir), "qir");
}

TEST(Formats, ParseProfileNames) {
  using qir::Profile;
  // The suffix is taken off as often as it occurs, so "base_profile_profile" comes down to "base".
  EXPECT_EQ(qir::parse_profile("Adaptive_Profile"), Profile::Adaptive);
  EXPECT_EQ(qir::parse_profile("base_profile_profile"), Profile::Base);
  EXPECT_EQ(qir::parse_profile("BASE"), Profile::Base);
  // "_profile" is left empty once its suffix is gone, "base_" keeps its underscore, and " base"
  // fails because this parser, unlike `parse_format`, does not trim blanks.
  for (const char* none : {"_profile", " base", "", "full", "base_"}) EXPECT_FALSE(qir::parse_profile(none)) << none;
}

// A text that does not read fails the test but still yields an empty program, so the caller
// carries on without dereferencing an error.
qasm::Program read_program(std::string_view text) {
  auto reading = qasm::read(text);
  if (!reading) ADD_FAILURE() << reading.error().to_string();
  return reading ? reading->program : qasm::Program{};
}

constexpr std::string_view kBell =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
// There is no `if` here; the `x` on q[0] after its measurement is enough to give the program
// steps, which the OpenQASM writer refuses and QIR's base profile cannot express.
constexpr std::string_view kMidCircuit =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; c[0] = measure q[0]; x q[0]; "
    "c[1] = measure q[1];";

TEST(Formats, WriteRefusals) {
  // An empty program will do, since the profile is refused before the jeff writer is called.
  const auto jeff_profiled = write(Format::Jeff, qasm::Program{}, qir::Profile::Base);
  ASSERT_FALSE(jeff_profiled.ok());
  EXPECT_EQ(jeff_profiled.error().to_string(), "a profile is QIR's; jeff takes none [Q720]");
  const auto qasm_steps = write(Format::Qasm, read_program(kMidCircuit), std::nullopt);
  ASSERT_FALSE(qasm_steps.ok());
  EXPECT_EQ(qasm_steps.error().to_string(),
            "a program that branches is written as OpenQASM from its own text, not from its steps [Q720]");
  // The writers' own refusals pass through unchanged.
  EXPECT_EQ(write(Format::Qir, read_program(kMidCircuit), qir::Profile::Base).error(),
            qir::write(read_program(kMidCircuit), qir::Profile::Base).error());
}

TEST(Formats, WriteInfoAndBytes) {
  const qasm::Program bell = read_program(kBell);
  const auto qasm = write(Format::Qasm, bell, qir::Profile::Adaptive);  // a profile is ignored here
  ASSERT_TRUE(qasm.ok());
  // `info` is an ordered JSON object, so comparing the dumped text also fixes the order of its
  // keys.
  EXPECT_EQ(qasm->info.dump(), R"({"format":"qasm"})");
  EXPECT_EQ(qasm->bytes, rewrite::render(bell.ops, bell.qubit_count, bell.pairs, bell.bit_count));
  EXPECT_TRUE(qasm->notes.empty());

  const auto jeff = write(Format::Jeff, bell, std::nullopt);
  ASSERT_TRUE(jeff.ok());
  EXPECT_EQ(jeff->info.dump(), R"({"format":"jeff","version":"0.3.1"})");
  EXPECT_EQ(jeff->bytes, jeff::write(bell)->bytes);

  // The profile reported is the one the written module declares.
  struct Case {
    std::string_view program;
    std::optional<qir::Profile> asked;
    const char* info;
  };
  // With no profile asked for, the program decides: final measurements give base, a gate after a
  // measurement gives adaptive. Asking for adaptive is honoured even where base would do.
  const Case cases[] = {
      {kBell, std::nullopt, R"({"format":"qir","version":"2.0","profile":"base"})"},
      {kMidCircuit, std::nullopt, R"({"format":"qir","version":"2.0","profile":"adaptive"})"},
      {kBell, qir::Profile::Adaptive, R"({"format":"qir","version":"2.0","profile":"adaptive"})"},
  };
  for (const Case& c : cases) {
    const auto qir = write(Format::Qir, read_program(c.program), c.asked);
    ASSERT_TRUE(qir.ok()) << c.program;
    EXPECT_EQ(qir->info.dump(), c.info) << c.program;
    EXPECT_EQ(qir->bytes, qir::write(read_program(c.program), c.asked)->text);
  }
}

TEST(Formats, WholeControlledGatesAreLoweredFirst) {
  qasm::Program whole;
  whole.qubit_count = 4;
  whole.bit_count = 4;
  // X acts on one qubit, so four qubits make it a gate held whole with three extra controls.
  whole.ops.push_back(qasm::Op{qasm::Kind::X, {0, 1, 2, 3}, {}});
  for (std::uint32_t q = 0; q < 4; ++q) whole.pairs.emplace_back(q, q);
  const qasm::Program lowered = whole.lowered_lines()->first;
  for (Format f : {Format::Qasm, Format::Qir, Format::Jeff}) {
    const auto written = write(f, whole, std::nullopt);
    ASSERT_TRUE(written.ok()) << format_name(f) << ": " << written.error().to_string();
    // Writing the whole gate must give the same bytes as lowering the program by hand and writing
    // that, in all three formats.
    EXPECT_EQ(written->bytes, write(f, lowered, std::nullopt)->bytes) << format_name(f);
  }
}

// A program of `gates` rotations over 64 qubits, each qubit measured.
qasm::Program rotations(std::uint32_t gates) {
  qasm::Program p;
  p.qubit_count = 64;
  p.bit_count = 64;
  // One angle throughout, with the qubits taken in turn, keeps the bytes per gate nearly constant,
  // which the size estimate in the next test depends on.
  for (std::uint32_t i = 0; i < gates; ++i) p.ops.push_back(qasm::Op{qasm::Kind::Rz, {i % 64}, {0.25}});
  for (std::uint32_t q = 0; q < 64; ++q) p.pairs.emplace_back(q, q);
  return p;
}

// A module is written only when its own reader takes it back: one past the
// reader's 16 MiB is refused, naming the bound, and one within it reads.
TEST(Formats, ModulesPastWhatTheirReaderTakesAreNotWritten) {
  for (Format f : {Format::Qir, Format::Jeff}) {
    // Size is taken as linear in the gate count: the empty program gives the fixed part and 2000
    // gates give the average cost of one. If a gate took 64 bytes and the fixed part were
    // negligible, the bound would fall at 262144 gates, and the test would write 275251 and
    // 249037, five percent to either side. The margin absorbs the rounding and the varying width
    // of numbers in the text.
    const std::size_t fixed = write(f, rotations(0), std::nullopt)->bytes.size();
    const std::size_t per_gate = (write(f, rotations(2000), std::nullopt)->bytes.size() - fixed) / 2000;
    const auto gates = static_cast<std::uint32_t>((qir::kMostModuleBytes - fixed) / per_gate);
    const auto over = write(f, rotations(gates + gates / 20), std::nullopt);
    ASSERT_FALSE(over.ok()) << format_name(f);
    EXPECT_EQ(over.error().code(), "Q700");
    // The exact size is not known beforehand, so only the text on both sides of it is compared.
    EXPECT_TRUE(over.error().message().starts_with("the " + std::string(format_name(f)) + " module written is "))
        << over.error().message();
    EXPECT_TRUE(over.error().message().ends_with(" bytes, larger than the 16777216 (16 MiB) its reader takes"))
        << over.error().message();
    const auto within = write(f, rotations(gates - gates / 20), std::nullopt);
    ASSERT_TRUE(within.ok()) << format_name(f) << ": " << within.error().to_string();
    EXPECT_LE(within->bytes.size(), qir::kMostModuleBytes);
  }
}

// A front end whose reader answers a fixed OpenQASM text.
class FixedText : public registry::FrontEnd {
 public:
  explicit FixedText(std::string text) : text_(std::move(text)) {}
  std::string name() const override { return "fixed"; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "Fixed"; }
  registry::Json descriptor() const override { return {}; }
  bool binary() const override { return false; }
  std::vector<std::string> extensions() const override { return {}; }
  std::vector<std::string> profiles() const override { return {}; }
  // The bytes are ignored, so a test chooses exactly which text reaches the check in `read_fe`.
  Result<Imported, qasm::diag::Diagnostic> read(std::span<const std::uint8_t>) const override {
    return Imported{text_, {}, {{"format", "qasm"}}};
  }
  Result<Exported, qasm::diag::Diagnostic> write(const qasm::Program&, std::optional<std::string_view>) const override {
    return qasm::diag::Diagnostic("not written", "Q720");
  }

 private:
  std::string text_;
};

TEST(Formats, ReadThroughAFrontEndChecksTheText) {
  const FixedText good{std::string(kBell)};
  const auto read = read_fe(good, {});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->qasm, kBell);

  // `foo` is not a declared gate, so the text is refused when read as OpenQASM although the front
  // end itself reports success.
  const std::string broken = "OPENQASM 3.0;\nqubit q;\nfoo q;";
  const auto expected = qasm::read(broken);
  ASSERT_FALSE(expected.ok());
  const auto refused = read_fe(FixedText{broken}, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "the program read from fixed does not read as OpenQASM: " +
                                           expected.error().message());
  EXPECT_EQ(refused.error().code(), expected.error().code());
  // The refusal is rebuilt from the message and the code alone; a location would point into the
  // generated text, not into the bytes the caller passed.
  EXPECT_FALSE(refused.error().location().has_value());
}

// A conversion's check is priced by the ops the written program reads back
// as: every gate, at angles that its writers write as phases or as
// rotations, reads back from each format as no more ops than
// `read_back_ops` counts for it.
TEST(Formats, EveryGateReadsBackAsNoMoreOpsThanCounted) {
  constexpr double kQuarter = 0.7853981633974483;
  // As phases these cover the different lengths: π/4 is t, 3π/4 is s and t, 7π/4 is z, s and t.
  // The values -π/4 and 14π/4 test reduction modulo 2π (14 mod 8 is 6, so z and s), and 0.3 is no
  // multiple of π/4 and needs a rotation.
  const double angles[] = {0.3, kQuarter, 3 * kQuarter, 7 * kQuarter, -kQuarter, 14 * kQuarter, 0};
  for (std::uint8_t value = 0; value < qasm::kKindCount; ++value) {
    const qasm::Kind kind = *qasm::kind_from_value(value);
    for (const double angle : angles) {
      qasm::Program program;
      program.qubit_count = 3;
      // Each parameter of the kind gets the same angle; the parentheses select the vector
      // constructor that takes a count and a value.
      qasm::Op op{kind, {}, std::vector<double>(qasm::kind_param_count(kind), angle)};
      for (std::uint32_t q = 0; q < qasm::kind_arity(kind); ++q) op.qubits.push_back(q);
      program.ops.push_back(op);
      for (const char* format : {"qir", "jeff"}) {
        const registry::FrontEnd& front_end = *registry::builtins().front_end(format);
        const auto written = front_end.write(program, std::nullopt);
        ASSERT_TRUE(written.ok()) << qasm::kind_name(kind) << " as " << format;
        const std::string& bytes = written->bytes;
        const auto read = read_fe(front_end, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(read.ok()) << qasm::kind_name(kind) << " as " << format;
        const auto back = qasm::read(read->qasm);
        ASSERT_TRUE(back.ok()) << read->qasm;
        // The count is an upper bound over formats and angles, so a shorter result is expected for
        // many cases and only a longer one fails.
        EXPECT_LE(back->program.ops.size(), read_back_ops(program))
            << qasm::kind_name(kind) << " at " << angle << " as " << format << ":\n"
            << read->qasm;
      }
    }
  }
}

TEST(Formats, NamesAndNotes) {
  std::vector<const registry::FrontEnd*> front_ends;
  for (const registry::Entry& e : registry::builtins().front_ends) front_ends.push_back(e.front_end());
  // The names follow the registry's own order, so reordering its front ends changes this string.
  EXPECT_EQ(names(front_ends), "qasm, qir, jeff");
  const qasm::diag::Diagnostic notes[] = {{"one", "Q721"}, {"two", "Q702", qasm::diag::Location{3, 1, 0}}};
  EXPECT_EQ(notes_json(notes), nlohmann::ordered_json::array({notes[0].to_json(), notes[1].to_json()}));
  // No notes give an empty array, not null, because `notes_json` starts from an array.
  EXPECT_EQ(notes_json({}).dump(), "[]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats
