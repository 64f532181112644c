/*
 * Checks which source lines a step edits and when it is refused. The steps are built by hand and
 * no proof is run, so a Cancel may name any two gates and only the reading of their lines is
 * tested. A helper parses a whole program and hands its ops, their line numbers and the cut text
 * to the function under test.
 */
#include "engine/rewrite/edits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editor/line_edits.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using qasm::Kind;

// The p text must come back with its blanks untouched, and rz has an angle but is no phase gate
// here, so it gives none.
TEST(RewriteEdits, AnglesOfThePhaseGatesAsProgramText) {
  const struct {
    Kind kind;
    std::optional<std::string_view> params;
    std::optional<std::string> text;
  } cases[] = {
      {Kind::Z, std::nullopt, "pi"},      {Kind::S, std::nullopt, "pi/2"},    {Kind::Sdg, std::nullopt, "-pi/2"},
      {Kind::T, std::nullopt, "pi/4"},    {Kind::Tdg, std::nullopt, "-pi/4"}, {Kind::P, " a + 1 ", " a + 1 "},
      {Kind::P, std::nullopt, std::nullopt}, {Kind::Rz, "0.5", std::nullopt}, {Kind::X, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(angle_text(c.kind, c.params), c.text) << qasm::kind_name(c.kind);
}

// The edits of one step on a program text.
std::optional<std::vector<editor::Edit>> step_edits(const std::string& source, const Step& step) {
  // The failed expectation does not end the function, so the early return below keeps an unread
  // program from being used.
  auto read = qasm::parse_lines(source);
  EXPECT_TRUE(read.ok()) << source;
  if (!read) return std::nullopt;
  const std::vector<std::string_view> lines = editor::lines_of(source);
  return edits(read->first.ops, read->second, lines, step);
}

TEST(RewriteEdits, AStatementIsOneSimpleGateOfItsOwnLine) {
  using Edits = std::vector<editor::Edit>;
  // With no replacement the step asks for both lines to be removed, so the outcome depends only on
  // whether both statements can be read.
  const Step cancel{{0, 1}, {}, "", Rule::Cancel};
  const struct {
    const char* name;
    std::string body;
    std::optional<Edits> edits;
  } cases[] = {
      {"plain lines", "x q[0];\nx q[0];\n", Edits{{3, std::nullopt}, {4, std::nullopt}}},
      {"a comment and blanks around", "  x q[0] ;  // one\n\tx  q[0];\r\n",
       Edits{{3, std::nullopt}, {4, std::nullopt}}},
      {"nested parentheses", "rz((0.1)) q[0];\nrz(-(0.1)) q[0];\n", Edits{{3, std::nullopt}, {4, std::nullopt}}},
      {"an OpenQASM 2 spelling", "cnot q[0], q[1];\ncx q[0], q[1];\n", Edits{{3, std::nullopt}, {4, std::nullopt}}},
      {"two statements on one line", "x q[0]; x q[0];\n", std::nullopt},
      {"a statement over two lines", "x\nq[0];\nx q[0];\n", std::nullopt},
      {"an OpenQASM 2 phase spelling", "u1(0.1) q[0];\nu1(-0.1) q[0];\n",
       Edits{{3, std::nullopt}, {4, std::nullopt}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(step_edits("OPENQASM 3.0;\nqubit[2] q;\n" + c.body, cancel), c.edits) << c.name;
  }
}

TEST(RewriteEdits, AStepTheLinesCannotHoldHasNoEdits) {
  const std::string source = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[0];\nh q[0];\n";
  // A conjugation needs its new gate.
  EXPECT_EQ(step_edits(source, Step{{0, 1, 2}, {}, "", Rule::Conjugate}), std::nullopt);
  // A position past the program.
  EXPECT_EQ(step_edits(source, Step{{0, 7}, {}, "", Rule::Cancel}), std::nullopt);
  // A drop removes its line whatever the line holds; reading back decides.
  EXPECT_EQ(step_edits(source, Step{{1}, {}, "", Rule::Drop}), (std::vector<editor::Edit>{{4, std::nullopt}}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
