/*
 * Checks the finished SVG text, either whole or by pieces that must or must not occur in it. One
 * layout comes from draw::layout, the others are written as JSON by hand, which allows values of
 * the wrong type. The expected coordinates follow from the constants in svg.cpp, so a change of
 * geometry there has to be carried over here. The last test hands a document to an outside XML
 * parser.
 */
#include "engine/svg/svg.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/draw/layout.hpp"
#include "engine/formats/outside_tool.test.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::svg {
namespace {

using json::Json;

// A layout of `count` columns, each one H on qubit 0, with the given legend.
Json svg_columns_of_h(std::size_t count, Json legend = Json::array()) {
  // The op of each item is its column's index, so a test can see from data-op which columns were
  // drawn. Json::array is spelled out because the library turns a braced list of pairs that start
  // with a string into an object.
  Json columns = Json::array();
  for (std::size_t c = 0; c < count; ++c) {
    columns.push_back(Json::array({Json{{"cells", Json::array({Json::array({0, "H"})})}, {"joined", false}, {"op", c}}}));
  }
  return Json{{"qubits", 1}, {"columns", columns}, {"legend", std::move(legend)}};
}

// What follows the style sheet: the drawing itself.
std::string svg_after_style(const std::string& svg) { return svg.substr(svg.find("</style>") + 8); }

bool svg_holds(const std::string& svg, const std::string& piece) { return svg.find(piece) != std::string::npos; }

TEST(SvgCircuit, OneHadamardOnOneQubit) {
  qasm::Program program;
  program.qubit_count = 1;
  program.ops.push_back(qasm::Op{qasm::Kind::H, {0}, {}});
  const std::string svg = circuit(draw::layout(program), 1);
  // The head and the drawing are compared in full, the style sheet between them in its own test.
  EXPECT_EQ(svg.substr(0, svg.find("<style>")),
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="108" height="50" viewBox="0 0 108 50" )"
            R"(class="qc kq-circuit" role="img" aria-label="The circuit: 1 qubit, 1 operation in 1 column">)");
  // The numbers follow from one column of 28 + 12 = 40: its centre is 54 + 20 = 74, the box starts
  // at 74 - 14 = 60, the wire ends at 94 and the picture is 68 + 40 = 108 wide.
  EXPECT_EQ(svg_after_style(svg),
            R"(<rect class="qc-bg" fill="none" x="0" y="0" width="108" height="50"/>)"
            R"(<text x="26" y="25" class="qc-name" fill="currentColor" text-anchor="middle" )"
            R"(dominant-baseline="central" data-q="0">q0</text>)"
            R"(<line x1="40" y1="25" x2="94" y2="25" class="qc-wire" stroke="currentColor" data-q="0"/>)"
            R"(<g class="qc-item" data-op="0"><title>H on q0</title><g class="qc-gate">)"
            R"(<rect x="60" y="12" width="28" height="26" rx="5" class="qc-box" fill="none" stroke="currentColor"/>)"
            R"(<text x="74" y="25" class="qc-label" fill="currentColor" text-anchor="middle" )"
            R"(dominant-baseline="central">H</text></g></g></svg>)");
  EXPECT_EQ(svg.find('\n'), std::string::npos);
}

TEST(SvgCircuit, StyleSheetHoldsTheFixedRulesThenTwoPerAuthor) {
  // No columns and no qubits are enough, as the sheet does not depend on the layout.
  const std::string svg = circuit(svg_columns_of_h(0), 0);
  // The 8 is the length of "</style>", which keeps the closing tag in the extracted text.
  const std::string style = svg.substr(svg.find("<style>"), svg.find("</style>") + 8 - svg.find("<style>"));
  EXPECT_TRUE(style.starts_with("<style>.kq-circuit{font-family:ui-sans-serif,system-ui,-apple-system,'Segoe UI',"
                                "sans-serif}.kq-circuit .qc-bg{"));
  // This piece spans the seam between the last fixed rule and the first author's, so it also fixes
  // their order and shows that "person" has no dashes.
  EXPECT_TRUE(svg_holds(style, ".kq-circuit .qc-item:hover .qc-box,.kq-circuit .qc-item:hover .qc-ring{stroke-width:2.2}"
                               ".kq-circuit .qc-by-person .qc-box,.kq-circuit .qc-by-person .qc-ring{stroke:#d4a574;"
                               "stroke-width:2.2}.kq-circuit .qc-key-person{fill:#d4a574}.kq-circuit .qc-by-assistant"));
  // The last author ends in "_then_person", which adds the dash pattern to the ring and box rule
  // but not to the key colour.
  EXPECT_TRUE(style.ends_with(".kq-circuit .qc-by-agent_then_person .qc-box,.kq-circuit .qc-by-agent_then_person "
                              ".qc-ring{stroke:#d4a574;stroke-width:2.2;stroke-dasharray:3 2}"
                              ".kq-circuit .qc-key-agent_then_person{fill:#d4a574}</style>"));
}

TEST(SvgCircuit, ColumnWidthsFollowTheWidestCell) {
  struct Case {
    Json cells;
    std::string wire_end;  // 54 + the column's width
  };
  // The first three hold cells of the least width, 28 + 12 = 40, hence 94. "Rz(π/2)" has seven
  // characters: 7.4 × 7 + 14 + 12 = 77.8, and 54 more is 131.8. Counting the bytes of π would add
  // another 7.4. In the last case the wider of two cells decides.
  const std::vector<Case> cases = {
      {Json::array({Json::array({0, "●"}), Json::array({1, "⊕"})}), "94"},
      {Json::array({Json::array({0, "×"}), Json::array({1, "M1"})}), "94"},
      {Json::array({Json::array({0, "H"})}), "94"},
      {Json::array({Json::array({0, "Rz(π/2)"})}), "131.8"},
      {Json::array({Json::array({0, "H"}), Json::array({1, "Rzz(π/2)"})}), "139.2"},
  };
  for (const Case& c : cases) {
    // "op" and "legend" are absent, which reads as no index and no notes.
    const Json layout{{"columns", Json::array({Json::array({Json{{"cells", c.cells}, {"joined", true}}})})}};
    const std::string svg = circuit(layout, 2);
    // The wire of qubit 0 stands for both, as they end at the same x.
    EXPECT_TRUE(svg_holds(svg, R"(x2=")" + c.wire_end + R"(" y2="25" class="qc-wire")")) << c.cells.dump();
  }
}

TEST(SvgCircuit, ShapesOfEachKindAndTheConditionMark) {
  // The joined pair skips qubit 1, whose own measure sits in the same column, so the joining line
  // has to run from wire 0 to wire 2. The measure and the reset have a null op and must come out
  // without data-op.
  const Json layout = Json::parse(R"({"columns": [[
      {"cells": [[0, "●"], [2, "⊕?1"]], "joined": true, "op": 3},
      {"cells": [[1, "M0"]], "joined": false, "op": null}],
      [{"cells": [[0, "×"], [1, "×"]], "joined": true, "op": 4},
       {"cells": [[2, "|0⟩"]], "joined": false, "op": null}],
      [{"cells": [[0, "X?2"]], "joined": false, "op": 5}]],
      "legend": ["if bit 0 = 1", "if bit 1 ≠ 0"]})");
  // The reset widens column 1: three characters give 7.4 × 3 + 14 = 36.2, and the padding makes it
  // 48.2. Its box starts at 118.1 - 18.1 = 100.
  const std::string svg = circuit(layout, 3);
  // Column 0 is 40 wide (cx 74), column 1 is 48.2 (cx 118.1), column 2 is 40 (cx 162.2).
  const std::vector<std::string> pieces = {
      R"(aria-label="The circuit: 3 qubits, 5 operations in 3 columns")",
      R"(<g class="qc-item" data-op="3"><title>● on q0, ⊕?1 on q2</title>)"
      R"(<line x1="74" y1="25" x2="74" y2="105" class="qc-join" stroke="currentColor"/>)"
      R"(<g class="qc-control"><circle cx="74" cy="25" r="5" class="qc-dot" fill="currentColor"/></g>)"
      R"(<g class="qc-target qc-cond"><circle cx="74" cy="105" r="10" class="qc-ring" fill="none" stroke="currentColor"/>)"
      R"(<line x1="64" y1="105" x2="84" y2="105" class="qc-stroke" stroke="currentColor"/>)"
      R"(<line x1="74" y1="95" x2="74" y2="115" class="qc-stroke" stroke="currentColor"/>)"
      R"(<text x="90" y="90" class="qc-sub" fill="currentColor" text-anchor="middle" dominant-baseline="central">1</text></g></g>)",
      R"(<g class="qc-item"><title>M0 on q1</title><g class="qc-measure">)"
      R"(<rect x="60" y="53" width="28" height="24" rx="4" class="qc-box" fill="none" stroke="currentColor"/>)"
      R"(<path d="M 66 70 A 9 9 0 0 1 82 70" class="qc-meter" fill="none" stroke="currentColor"/>)"
      R"(<line x1="74" y1="70" x2="80" y2="60" class="qc-meter" stroke="currentColor"/>)"
      R"(<text x="87" y="80" class="qc-sub" fill="currentColor" text-anchor="middle" dominant-baseline="central">0</text></g></g>)",
      R"(<g class="qc-swap"><line x1="112.1" y1="19" x2="124.1" y2="31" class="qc-stroke" stroke="currentColor"/>)"
      R"(<line x1="112.1" y1="31" x2="124.1" y2="19" class="qc-stroke" stroke="currentColor"/></g>)",
      R"(<g class="qc-reset"><rect x="100" y="92" width="36.2" height="26" rx="5" class="qc-box" fill="none" )"
      R"(stroke="currentColor"/><text x="118.1" y="105" class="qc-label" fill="currentColor" text-anchor="middle" )"
      R"(dominant-baseline="central">|0⟩</text></g>)",
      R"(<g class="qc-item" data-op="5"><title>X?2 on q0</title><g class="qc-gate qc-cond">)"
      R"(<rect x="148.2" y="12" width="28" height="26" rx="5" class="qc-box" fill="none" stroke="currentColor"/>)"
      R"(<text x="162.2" y="25" class="qc-label" fill="currentColor" text-anchor="middle" dominant-baseline="central">X</text>)"
      R"(<text x="178.2" y="10" class="qc-sub" fill="currentColor" text-anchor="middle" dominant-baseline="central">2</text></g></g>)",
      R"(<text x="40" y="137" class="qc-note" fill="currentColor" dominant-baseline="central">?1  if bit 0 = 1</text>)"
      R"(<text x="40" y="155" class="qc-note" fill="currentColor" dominant-baseline="central">?2  if bit 1 ≠ 0</text></svg>)",
  };
  // A missing piece prints itself and the whole picture, since a long expected string says little
  // alone.
  for (const std::string& piece : pieces) EXPECT_TRUE(svg_holds(svg, piece)) << piece << "\n" << svg;
  // Three wires, two notes: 120 + 10 + 36.
  EXPECT_TRUE(svg_holds(svg, R"(width="196.2" height="166")")) << svg;
}

TEST(SvgCircuit, PastFourHundredColumnsTheRestAreCountedAndNoted) {
  const std::string note = "the first 400 of 401 columns are drawn";
  // One column past the limit is the smallest layout that gets cut.
  const std::string cut = circuit(svg_columns_of_h(401), 1);
  EXPECT_TRUE(svg_holds(cut, "1 qubit, 401 operations in 401 columns"));
  // Indices count from 0, so 399 belongs to the 400th and last column drawn.
  EXPECT_TRUE(svg_holds(cut, R"(data-op="399")"));
  EXPECT_FALSE(svg_holds(cut, R"(data-op="400")"));
  // The note's y is 40 + 17 = 57. The closing tag in the piece shows that nothing is drawn after
  // it.
  EXPECT_TRUE(svg_holds(cut, R"(y="57" class="qc-note" fill="currentColor" dominant-baseline="central">)" + note +
                                 "</text></svg>"));
  // 68 + 400 × 40 wide; one note below the wire.
  EXPECT_TRUE(svg_holds(cut, R"(width="16068" height="68")"));
  const std::string whole = circuit(svg_columns_of_h(400), 1);
  // The search includes the class attribute because the bare name qc-note is also in the style
  // sheet of every picture.
  EXPECT_FALSE(svg_holds(whole, R"(class="qc-note")"));
  EXPECT_TRUE(svg_holds(whole, "400 operations in 400 columns"));
}

TEST(SvgCircuit, CellsAndIndicesThatDoNotReadAreSkipped) {
  // In the first item only D and E read: the others have a negative or broken qubit, a label that
  // is no string, no label, or are no pair. 2.0 is whole and counts as qubit 2. As an op, -1 and
  // 1.5 read as none and 2.0 as 2.
  const Json layout = Json::parse(R"({"columns": [[
      {"cells": [[-1, "A"], [0.5, "B"], [0, 7], [0], "C", [1, "D"], [2.0, "E"]], "joined": true, "op": -1},
      {"cells": [[0, "F"]], "op": 1.5},
      {"cells": "G", "op": 2.0},
      "not an item"],
      "not a column"],
      "legend": [1, "kept", null]})");
  const std::string svg = circuit(layout, 3);
  // The line starts at 65, wire 1, so the skipped cells that name qubit 0 do not stretch it.
  EXPECT_TRUE(svg_holds(svg, R"(<g class="qc-item"><title>D on q1, E on q2</title><line x1="74" y1="65" x2="74" y2="105")"));
  EXPECT_TRUE(svg_holds(svg, R"(<g class="qc-item"><title>F on q0</title>)"));
  // An item whose cells do not read, and one that is no object at all, still give a group with an
  // empty title.
  EXPECT_TRUE(svg_holds(svg, R"(<g class="qc-item" data-op="2"><title></title></g><g class="qc-item"><title></title></g>)"));
  // All four entries of the first column count as operations, and the entry that is no column
  // still counts as a column.
  EXPECT_TRUE(svg_holds(svg, "3 qubits, 4 operations in 2 columns"));
  // The number 1 in the legend is passed over, so the string after it becomes note 1 and there is
  // no note 2.
  EXPECT_TRUE(svg_holds(svg, ">?1  kept</text>"));
  for (const char* skipped : {">A<", ">B<", ">C<", "?2 "}) EXPECT_FALSE(svg_holds(svg, skipped)) << skipped;
  // Not even an object: an empty picture of the wires.
  EXPECT_TRUE(svg_holds(circuit(Json("layout"), 0), "0 qubits, 0 operations in 0 columns"));
}

TEST(SvgCircuit, NotesWiderThanTheCircuitSetTheWidthAndAreEscaped) {
  // With no columns the circuit asks for just 68, so the note decides the width.
  const std::string svg = circuit(Json{{"columns", Json::array()}, {"legend", Json::array({R"(if a<b & "c" it's)"})}}, 0);
  // "?1  " and 17 characters: 54 + 6.6 × 21.
  EXPECT_TRUE(svg_holds(svg, R"(width="192.6" height="28")")) << svg;
  // Width is counted before escaping; the entities would otherwise make the picture far wider.
  // With no wires the first note sits at y 17 and the height is 10 + 18 = 28.
  EXPECT_TRUE(svg_holds(svg, R"(y="17" class="qc-note" fill="currentColor" dominant-baseline="central">)"
                             R"(?1  if a&lt;b &amp; &quot;c&quot; it's</text>)"));
  EXPECT_TRUE(svg_holds(svg, "0 qubits, 0 operations in 0 columns"));
}

// An independent reader of XML accepts the document: every kind of cell, a
// condition, escaped texts and the note.
TEST(SvgCircuit, ParsesAsXml) {
  namespace tool = formats::testing;
  // A machine without the tool skips the test instead of failing it.
  if (!tool::tool_present("xmllint")) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  // The gate's label holds <, & and both quotes and appears twice, in the title and as the drawn
  // text, so both ways of writing it are parsed. The legend does the same for the notes.
  const Json layout = Json::parse(R"({"columns": [[
      {"cells": [[0, "●"], [1, "⊕?1"]], "joined": true, "op": 0},
      {"cells": [[2, "M0"]], "joined": false, "op": null}],
      [{"cells": [[0, "×"], [2, "×"]], "joined": true, "op": 1}, {"cells": [[1, "|0⟩"]], "joined": false, "op": null}],
      [{"cells": [[1, "a<b&\"c\"'"]], "joined": false, "op": 2}]],
      "legend": ["if bit 0 ≠ 1 & <x>"]})");
  // --noout suppresses the parsed tree, so the output shown on failure is the parser's messages.
  const auto checked = tool::run_tool_on("xmllint --noout {}", circuit(layout, 3));
  EXPECT_EQ(checked.status, 0) << checked.output;
}

}  // namespace
}  // namespace kiv_zuverur::engine::svg
