/*
 * Checks the TikZ text line by line against exact strings. Small layouts, written as JSON or laid
 * out from short programs, go through `circuit`, and `tikz_body` strips the fixed head and end so
 * that a test can address single lines by index. The last test compares pictures with each other
 * instead: one from a whole layout, one from its first columns, in both SVG and TikZ.
 */
#include "engine/views/latex.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/layout.hpp"
#include "engine/svg/layout.hpp"
#include "engine/svg/svg.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::latex {
namespace {

using json::Json;

// A separate copy of the head that `latex.cpp` writes, so a change to the text there has to be
// made here too.
constexpr std::string_view kTikzHead =
    "% The circuit, drawn by kiv-quantum; it needs \\usepackage{tikz}.\n"
    "\\begin{tikzpicture}[x=1cm, y=1cm, every node/.style={font=\\small}, gate/.style={draw, fill=white, "
    "minimum height=0.55cm, minimum width=0.55cm, inner sep=2pt}]\n";
constexpr std::string_view kTikzEnd = "\\end{tikzpicture}\n";

// The lines between the begin line and the end line.
std::vector<std::string> tikz_body(const std::string& tikz) {
  EXPECT_TRUE(tikz.starts_with(kTikzHead)) << tikz;
  EXPECT_TRUE(tikz.ends_with(kTikzEnd)) << tikz;
  std::vector<std::string> lines;
  const std::string body = tikz.substr(kTikzHead.size(), tikz.size() - kTikzHead.size() - kTikzEnd.size());
  // Relies on each line ending in a line feed, the last one included. In a one-qubit picture
  // entries 0 and 1 are the wire and its name, so cells start at entry 2.
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t end = body.find('\n', at);
    lines.push_back(body.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// One column holding one unjoined cell on qubit 0.
Json tikz_one_cell(const std::string& label) {
  // The arrays are spelled out because a brace list whose elements are all pairs starting with a
  // string becomes a JSON object.
  return Json{{"columns", Json::array({Json::array({Json{{"cells", Json::array({Json::array({0, label})})}}})})}};
}

TEST(LatexCircuit, NoQubitsGivesTheCommentBeginAndEndOnly) {
  EXPECT_EQ(circuit(draw::layout(qasm::Program{}), 0), std::string(kTikzHead) + std::string(kTikzEnd));
}

TEST(LatexCircuit, OneHadamard) {
  qasm::Program program;
  program.qubit_count = 1;
  program.ops.push_back(qasm::Op{qasm::Kind::H, {0}, {}});
  // One column ends the wire at 1.1 * 2 = 2.2. The height of qubit 0 is computed as -0.8 * 0, a
  // negative zero, and has to print as plain 0.
  EXPECT_EQ(tikz_body(circuit(draw::layout(program), 1)),
            (std::vector<std::string>{"  \\draw (0,0) -- (2.2,0);", "  \\node[left] at (0,0) {$q_{0}$};",
                                      "  \\node[gate] at (1.1,0) {$H$};"}));
}

TEST(LatexCircuit, CellTexts) {
  // Several rows sit on either side of a limit. 18446744073709551616 is one more than 64 bits
  // hold, so its `?` stays in the name; 4294967295 is the largest 32-bit number and becomes a
  // subscript, while the next one is left as an ordinary name. The dot and the cross lose their
  // condition altogether.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Rz(π/2)", "  \\node[gate] at (1.1,0) {$R_{z}(\\pi/2)$};"},
      {"U(π,0,π)", "  \\node[gate] at (1.1,0) {$U(\\pi,\\,0,\\,\\pi)$};"},
      {"Rxx(π/4)", "  \\node[gate] at (1.1,0) {$R_{xx}(\\pi/4)$};"},
      {"R", "  \\node[gate] at (1.1,0) {$R$};"},
      {"√X†", "  \\node[gate] at (1.1,0) {$\\sqrt{X}^\\dagger$};"},
      {"√X", "  \\node[gate] at (1.1,0) {$\\sqrt{X}$};"},
      {"S†", "  \\node[gate] at (1.1,0) {$S^\\dagger$};"},
      {"T†?3", "  \\node[gate, dashed] at (1.1,0) {$T^\\dagger^{?3}$};"},
      {"iSWAP", "  \\node[gate] at (1.1,0) {$i\\mathrm{SWAP}$};"},
      {"X?1", "  \\node[gate, dashed] at (1.1,0) {$X^{?1}$};"},
      {"X?+1", "  \\node[gate, dashed] at (1.1,0) {$X^{?+1}$};"},
      {"X?18446744073709551616", "  \\node[gate] at (1.1,0) {$X?18446744073709551616$};"},
      {"X?", "  \\node[gate] at (1.1,0) {$X?$};"},
      {"M0?2", "  \\node[gate, dashed] at (1.1,0) {$M_{0}^{?2}$};"},
      {"M4294967295", "  \\node[gate] at (1.1,0) {$M_{4294967295}$};"},
      {"M4294967296", "  \\node[gate] at (1.1,0) {$M4294967296$};"},
      {"M", "  \\node[gate] at (1.1,0) {$M$};"},
      {"Mx", "  \\node[gate] at (1.1,0) {$Mx$};"},
      {"|0⟩?1", "  \\node[gate, dashed] at (1.1,0) {$\\lvert 0\\rangle^{?1}$};"},
      {"●?1", "  \\fill (1.1,0) circle (2.5pt);"},
      {"×?1", "  \\draw (1.1,0) +(-4pt,-4pt) -- +(4pt,4pt) (1.1,0) +(-4pt,4pt) -- +(4pt,-4pt);"},
  };
  for (const auto& [label, line] : cases) {
    const std::vector<std::string> body = tikz_body(circuit(tikz_one_cell(label), 1));
    // Two lines for the wire and one for the cell. Stopping on any other size keeps `body[2]` in
    // range; `⊕` writes two lines and is tested on its own below.
    ASSERT_EQ(body.size(), 3u) << label;
    EXPECT_EQ(body[2], line) << label;
  }
}

TEST(LatexCircuit, JoinedControlAndTarget) {
  const Json layout = Json::parse(R"({"columns": [[{"cells": [[0, "●"], [1, "⊕?1"]], "joined": true, "op": 0}]]})");
  const std::vector<std::string> body = tikz_body(circuit(layout, 2));
  // Two wires take 4 lines, the join 1, the dot 1 and the target 2. The join is expected first, so
  // that the white disc covers its end.
  ASSERT_EQ(body.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(body.begin() + 4, body.end()),
            (std::vector<std::string>{"  \\draw (1.1,0) -- (1.1,-0.8);", "  \\fill (1.1,0) circle (2.5pt);",
                                      "  \\draw[fill=white, dashed] (1.1,-0.8) circle (6pt);",
                                      "  \\draw (1.1,-0.8) +(-6pt,0) -- +(6pt,0) (1.1,-0.8) +(0,-6pt) -- +(0,6pt);"}));
}

// A whole picture, byte for byte: a CNOT, a rotation, then an X run only when
// a measured bit is not 1.
TEST(LatexCircuit, WholePictureOfAConditionedProgram) {
  const auto program = qasm::parse(
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\n"
      "cx q[0], q[1];\nrz(pi/2) q[1];\nc[0] = measure q[0];\nif (c[0] != 1) x q[1];\n");
  ASSERT_TRUE(program.ok()) << program.error().message;
  // The rotation on qubit 1 and the measurement on qubit 0 share the second column, so three
  // columns end the wires at 1.1 * 4 = 4.4. The legend lies one wire spacing below qubit 1, at
  // -1.6.
  const std::string expected = std::string(kTikzHead) +
                               "  \\draw (0,0) -- (4.4,0);\n"
                               "  \\node[left] at (0,0) {$q_{0}$};\n"
                               "  \\draw (0,-0.8) -- (4.4,-0.8);\n"
                               "  \\node[left] at (0,-0.8) {$q_{1}$};\n"
                               "  \\draw (1.1,0) -- (1.1,-0.8);\n"
                               "  \\fill (1.1,0) circle (2.5pt);\n"
                               "  \\draw[fill=white] (1.1,-0.8) circle (6pt);\n"
                               "  \\draw (1.1,-0.8) +(-6pt,0) -- +(6pt,0) (1.1,-0.8) +(0,-6pt) -- +(0,6pt);\n"
                               "  \\node[gate] at (2.2,-0.8) {$R_{z}(\\pi/2)$};\n"
                               "  \\node[gate] at (2.2,0) {$M_{0}$};\n"
                               "  \\node[gate, dashed] at (3.3,-0.8) {$X^{?1}$};\n"
                               "  \\node[right] at (0,-1.6) {\\footnotesize $?1$: if bit 0 $\\neq$ 1};\n" +
                               std::string(kTikzEnd);
  EXPECT_EQ(circuit(draw::layout(*program), program->qubit_count), expected);
}

TEST(LatexCircuit, PastFourHundredColumnsTheFootnoteFollowsTheLegend) {
  Json columns = Json::array();
  for (int c = 0; c < 401; ++c) columns.push_back(Json::array({Json{{"cells", Json::array({Json::array({0, "H"})})}}}));
  // The 7 is not a string: the lines expected below skip it and number the entry after it `?2`,
  // leaving no gap.
  const Json layout{{"columns", columns}, {"legend", Json::array({"if bit 0 = 1", 7, "else of ?1"})}};
  const std::vector<std::string> body = tikz_body(circuit(layout, 1));
  ASSERT_EQ(body.size(), 2u + 400u + 3u);
  // Only the 400 drawn columns set the wire's length, 1.1 * 401 = 441.1; the last gate stands at
  // 1.1 * 400 = 440.
  EXPECT_EQ(body[0], "  \\draw (0,0) -- (441.1,0);");
  EXPECT_EQ(body[401], "  \\node[gate] at (440,0) {$H$};");
  EXPECT_EQ(body[402], "  \\node[right] at (0,-0.8) {\\footnotesize $?1$: if bit 0 = 1};");
  EXPECT_EQ(body[403], "  \\node[right] at (0,-1.25) {\\footnotesize $?2$: else of ?1};");
  EXPECT_EQ(body[404], "  \\node[right] at (0,-1.7) {\\footnotesize the first 400 of 401 columns};");
  // Exactly 400 columns remain, so nothing is cut: 2 wire lines and 400 gates, no footnote, and a
  // wire as long as before.
  columns.erase(columns.size() - 1);
  const std::vector<std::string> whole = tikz_body(circuit(Json{{"columns", columns}}, 1));
  EXPECT_EQ(whole.size(), 402u);
  EXPECT_EQ(whole[0], "  \\draw (0,0) -- (441.1,0);");
}

// Both pictures draw from the layout of their first columns alone what they
// draw from the whole layout, byte for byte: the columns past the drawn
// ones, the conditions of the legend among them, counted all the same.
TEST(LatexCircuit, BothPicturesOfTheFirstColumnsAloneAreThoseOfTheWholeLayout) {
  std::string long_line;
  for (int k = 0; k < 1'000; ++k) long_line += "h q[" + std::to_string(k % 3) + "];\n";
  // Each line of `long_line` has 8 characters, so its first 3,000 are 375 whole statements. The
  // range [0:499] includes both ends and adds 500 gates on `q[1]` ahead of the second condition.
  const std::vector<std::pair<const char*, std::string>> programs = {
      {"a few gates", "qubit[2] q;\nh q[0];\ncx q[0], q[1];\n"},
      {"past the drawn columns", "qubit[3] q;\n" + long_line},
      {"measured at the end", "qubit[3] q;\nbit[3] c;\n" + long_line + "c = measure q;\n"},
      {"conditions drawn and past them",
       "qubit[3] q;\nbit b;\nh q[0];\nb = measure q[0];\nif (b) x q[1];\n" + long_line.substr(0, 3'000) +
           "for int i in [0:499] { h q[1]; }\nif (!b) { z q[0]; } else { y q[0]; }\nreset q[1];\n"},
  };
  for (const auto& [name, body] : programs) {
    SCOPED_TRACE(name);
    auto reading = qasm::read("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
    ASSERT_TRUE(reading.ok()) << reading.error().message();
    const qasm::Program& program = reading->program;
    const Json whole = draw::layout(program);
    const std::optional<Json> first = draw::layout_of_first(program, svg::kMostColumnsDrawn);
    ASSERT_TRUE(first.has_value());
    // When a picture is cut, the TikZ footnote prints the full column count, so the shortened
    // layout must carry that number besides the columns it keeps.
    EXPECT_EQ(svg::circuit(*first, program.qubit_count), svg::circuit(whole, program.qubit_count));
    EXPECT_EQ(circuit(*first, program.qubit_count), circuit(whole, program.qubit_count));
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::latex
