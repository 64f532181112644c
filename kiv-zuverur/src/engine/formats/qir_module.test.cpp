/*
 * Pins down what `parse_module` and the lookups beside it accept, keep and refuse. The first test
 * feeds the module writer's own output back in, so writer and parser must agree on labels, flags
 * and attribute groups; the others use hand-written text for the edges of the grammar. The helpers
 * turn a failed parse into either a test failure (`parsed`) or a string to compare (`refusal_of`).
 * Instruction lines are slices of the parsed text, so a test that looks at them must keep that
 * text alive.
 */
#include "engine/formats/qir_module.hpp"

#include <gtest/gtest.h>

#include "engine/formats/qir_write.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats::qir {
namespace {

// A refusal is reported without ending the test, which then goes on with an empty module. The
// returned module's instruction lines still point into `text`.
Module parsed(std::string_view text) {
  auto module = parse_module(text);
  if (!module) {
    ADD_FAILURE() << module.error().to_string();
    return {};
  }
  return std::move(module).value();
}

// The word "parsed" stands for success, so one table can hold accepted and refused texts alike.
std::string refusal_of(std::string_view text) {
  auto module = parse_module(text);
  return module.ok() ? std::string("parsed") : module.error().to_string();
}

// An unlabelled block shows up as an empty string, which keeps the positions equal to the block
// numbers.
std::vector<std::string> labels_of(const Func& f) {
  std::vector<std::string> out;
  for (const Block& b : f.blocks) out.push_back(b.label);
  return out;
}

using Strings = std::vector<std::string>;

TEST(QirModule, ReadsWhatTheWriterWrites) {
  auto reading = qasm::read(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;");
  ASSERT_TRUE(reading.ok());
  const std::string base_text = write(reading->program, std::nullopt)->text;  // the lines are views of it
  const Module base = parsed(base_text);
  ASSERT_EQ(base.funcs.size(), 1U);
  const Func& main = base.funcs[0];
  EXPECT_EQ(main.name, "main");
  EXPECT_EQ(main.attrs, Strings{"#0"});
  EXPECT_EQ(labels_of(main), (Strings{"entry", "body", "measurements", "output"}));
  EXPECT_TRUE(base.typed_pointers);
  EXPECT_EQ(base.flags, (Strings{"!0", "!1", "!2", "!3"}));
  ASSERT_EQ(base.groups.size(), 2U);
  Strings keys;
  for (const Attribute& a : base.groups.at("#0")) keys.push_back(a.first);
  // The order is that of the text, and the lookup by position further down relies on it: the
  // profile is the third key.
  EXPECT_EQ(keys, (Strings{"entry_point", "output_labeling_schema", "qir_profiles", "required_num_qubits",
                           "required_num_results"}));
  EXPECT_EQ(base.groups.at("#0")[2].second, "base_profile");
  EXPECT_EQ(base.groups.at("#1"), (std::vector<Attribute>{{"irreversible", std::nullopt}}));
  EXPECT_EQ(flag_int(base, "qir_major_version"), 2);
  EXPECT_EQ(flag_int(base, "dynamic_qubit_management"), 0);
  EXPECT_TRUE(base.declared.contains("__quantum__qis__h__body"));
  // Instruction lines are the text as written, without indentation.
  const Line& first = main.blocks[0].lines.at(0);
  EXPECT_EQ(first.text, "call void @__quantum__rt__initialize(ptr null)");
  // The label line `entry:` stands between the define line and the first instruction, hence two
  // lines further on.
  EXPECT_EQ(first.number, main.line + 2);

  // An `if` on a measured bit takes the writer away from the four fixed blocks above to numbered
  // step blocks between `entry` and `output`.
  auto steps = qasm::read(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; bit c; c = measure q; if (c) x q; c = measure q;");
  ASSERT_TRUE(steps.ok());
  const std::string adaptive_text = write(steps->program, std::nullopt)->text;
  const Module adaptive = parsed(adaptive_text);
  ASSERT_EQ(adaptive.funcs.size(), 1U);
  const Strings labels = labels_of(adaptive.funcs[0]);
  EXPECT_EQ(labels.front(), "entry");
  EXPECT_EQ(labels.at(1), "s0");
  EXPECT_EQ(labels.back(), "output");
  EXPECT_EQ(adaptive.flags.size(), 8U);
  EXPECT_EQ(flag_int(adaptive, "backwards_branching"), 0);
}

TEST(QirModule, Refusals) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {"; header\ndefine void @main() #0\n{\n}\n", "line 2: a `define` whose body does not open on its line [Q700]"},
      {"define void @main() { ret void }\n", "line 1: a `define` whose body does not open on its line [Q700]"},
      {"define void main() {\n}\n", "line 1: a `define` with no function name [Q700]"},
      {"attributes #0 { nounwind }\n", "line 1: an attribute group that does not read [Q700]"},
      {"define void @main() {\nentry:\n  ret void\n\n", "line 4: a function body that is not closed with `}` [Q700]"},
      {"define void @main() {\nentry:\n  ret void", "line 3: a function body that is not closed with `}` [Q700]"},
      // A second define inside a body is one of its instructions.
      {"define void @a() {\ndefine void @b() {\n}\n", "parsed"},
      {"declare void @f(\nattributes #0 = { }\n!x\nsource_filename = \"m\"\n", "parsed"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_of(c.text), c.refusal) << c.text;
  const Module nested = parsed("define void @a() {\ndefine void @b() {\n}\n");
  ASSERT_EQ(nested.funcs.size(), 1U);
  EXPECT_EQ(nested.funcs[0].blocks.at(0).lines.at(0).text, "define void @b() {");
}

TEST(QirModule, LinesLabelsAndComments) {
  // Each line tries one rule: a carriage return is trimmed, a quoted label loses its quotes, `;`
  // inside quotes is text, a lone `:` opens a block with an empty label, and `a b:` is an
  // instruction because a label holds no blank.
  const Module m = parsed(
      "define void @\"quoted name\"() \"entry_point\" #3 #x {\r\n"
      "  call void @f() ; no block yet\n"
      "\"2\": ; preds\n"
      "  call void @g(ptr @\"a;b\") ; the ; in quotes is no comment\n"
      ":\n"
      "  %x = icmp eq i1 %a, %b\n"
      "a b:\n"
      "}\n"
      "declare void @f() #1\n"
      "declare void @f() #2 #4\n"
      "declare void @g(%Qubit*)\n");
  ASSERT_EQ(m.funcs.size(), 1U);
  const Func& f = m.funcs[0];
  EXPECT_EQ(f.name, "quoted name");
  // Group references come first although `"entry_point"` was written before `#3`; `#x` has no
  // digits and is dropped.
  EXPECT_EQ(f.attrs, (Strings{"#3", "entry_point"}));
  EXPECT_EQ(f.line, 1U);
  EXPECT_EQ(labels_of(f), (Strings{"", "2", ""}));
  EXPECT_EQ(f.blocks[0].lines, (std::vector<Line>{{"call void @f()", 2}}));
  EXPECT_EQ(f.blocks[1].lines, (std::vector<Line>{{"call void @g(ptr @\"a;b\")", 4}}));
  EXPECT_EQ(f.blocks[2].lines, (std::vector<Line>{{"%x = icmp eq i1 %a, %b", 6}, {"a b:", 7}}));
  // The later declaration of a name replaces the earlier one, so `#1` is gone.
  EXPECT_EQ(m.declared.at("f"), (Strings{"#2", "#4"}));
  EXPECT_FALSE(m.typed_pointers);  // declarations and definitions do not count
  EXPECT_TRUE(parsed("%Qubit = type opaque\n").typed_pointers);
  EXPECT_TRUE(parsed("@r = global %Result* null\n").typed_pointers);
}

TEST(QirModule, AttributesAndGroupReferences) {
  // Only a quoted value belongs to its key: `"x"=y` falls apart into two keys without values. A
  // quote left open runs to the end of the text.
  EXPECT_EQ(attributes(R"("entry_point" "qir_profiles"="base_profile" nounwind "x"=y "open)"),
            (std::vector<Attribute>{{"entry_point", std::nullopt},
                                    {"qir_profiles", "base_profile"},
                                    {"nounwind", std::nullopt},
                                    {"x", std::nullopt},
                                    {"y", std::nullopt},
                                    {"open", std::nullopt}}));
  EXPECT_EQ(attributes("memory(none)}"), (std::vector<Attribute>{{"memory(none)", std::nullopt}}));
  // The whole word must match, so `#0{` and `#a` give nothing.
  EXPECT_EQ(group_refs(") #0 { #12\t# #0{ #a #3"), (Strings{"#0", "#12", "#3"}));
}

// Flags and metadata are owned strings, so the module may outlive the joined text here; its
// instruction lines could not. The list names three references whether or not `metadata` defines
// them, which also checks that undefined ones are passed over.
Module with_flags(std::string_view metadata) {
  return parsed("!llvm.module.flags = !{!0, !1, !2}\n" + std::string(metadata));
}

TEST(QirModule, FlagLookups) {
  struct Int {
    const char* value;
    std::optional<std::int64_t> expected;
  };
  // Both ends of the 64-bit range read, and one past the upper end gives no value instead of
  // wrapping.
  const Int ints[] = {
      {"i1 true", 1},  {"i1 false", 0}, {"i2 0", 0}, {"i32 -7", -7}, {"i32 +7", 7},
      {"i64 9223372036854775807", 9223372036854775807}, {"i64 -9223372036854775808", INT64_MIN},
      {"i64 9223372036854775808", std::nullopt}, {"i64 99999999999999999999", std::nullopt},
      {"i32 -", std::nullopt}, {"i32 7x", std::nullopt},
  };
  for (const Int& c : ints) {
    const Module m = with_flags("!1 = !{i32 1, !\"n\", " + std::string(c.value) + "}\n");
    EXPECT_EQ(flag_int(m, "n"), c.expected) << c.value;
  }
  const Module m = with_flags(
      "!0 = !{i32 1, !\"qir_major_version\", i32 2}\n"
      "!1 = !{i32 5, !\"int_computations\", !{!\"i32\", !\"i64\"}}\n"
      "!2 = !{i32 5, !\"float_computations\", !9}\n"
      "!9 = !{!\"double\", !\"float\"}\n"
      "!4 = !{i32 1, !\"unlisted\", i1 true}\n");
  EXPECT_EQ(flag(m, "qir_major_version"), "i32 2");
  EXPECT_EQ(flag_int(m, "qir_major_version"), 2);
  EXPECT_EQ(flag_strings(m, "int_computations"), (Strings{"i32", "i64"}));
  EXPECT_EQ(flag_strings(m, "float_computations"), (Strings{"double", "float"}));
  EXPECT_EQ(flag(m, "unlisted"), std::nullopt);  // its reference is not a module flag
  EXPECT_EQ(flag(m, "absent"), std::nullopt);
  EXPECT_EQ(flag_strings(with_flags("!0 = !{i32 5, !\"int_computations\", !{!\"i64\"}}\n"), "int_computations"),
            Strings{"i64"});
  // A reference to metadata that is not defined gives no list, and a tuple of two elements has no
  // value.
  EXPECT_EQ(flag_strings(with_flags("!0 = !{i32 5, !\"ints\", !8}\n"), "ints"), std::nullopt);
  EXPECT_EQ(flag(with_flags("!0 = !{i32 5, !\"short\"}\n"), "short"), std::nullopt);
  // The tuple exists but the flag list is empty, so being defined is not enough to count as a
  // flag.
  const Module none = parsed("!llvm.module.flags = !{}\n!0 = !{i32 1, !\"qir_major_version\", i32 2}\n");
  EXPECT_TRUE(none.flags.empty());
  EXPECT_EQ(flag_int(none, "qir_major_version"), std::nullopt);
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::qir
