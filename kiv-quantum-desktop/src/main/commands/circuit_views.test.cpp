#include "main/commands/circuit_views.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json.hpp"
#include "main/bodies/answer.test.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;
using testing::answer_json;

// Twelve one-qubit gates: long enough that every width cuts it differently.
const std::string kViewsLine = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\n"
                               "h q; x q; y q; z q; h q; x q; y q; z q; h q; x q; y q; z q;\n";
const std::string kViewsBroken = "OPENQASM 3.0;\nqubit q;\nfoo q;\n";

TEST(DrawCommand, WidthsBelowTwentyDrawAtTwenty) {
  const std::string at20 = draw(kViewsLine, 20);
  for (std::uint64_t narrow : {0u, 1u, 19u}) EXPECT_EQ(draw(kViewsLine, narrow), at20) << narrow;
  EXPECT_NE(draw(kViewsLine, 21), at20);
  EXPECT_NE(draw(kViewsLine, 80), draw(kViewsLine, 21));
  // At 21 the blocks hold five three-wide columns: no wire line passes 21.
  const std::string text = answer_json(draw(kViewsLine, 21))["text"].get<std::string>();
  EXPECT_EQ(text.substr(0, text.find('\n')), "q0: ──H──X──Y──Z──H──");
}

TEST(DrawCommand, NoQubitsAndProgramsThatDoNotRead) {
  EXPECT_EQ(drawing_answer(kiv_zuverur::qasm::Program{}, 80), R"({"text":"(no qubits)\n"})");
  // Through text the reader refuses such a program first.
  EXPECT_EQ(draw("OPENQASM 3.0;\n", 80), R"({"error":"line 1: the program declares no qubits [Q100]"})");
  const Json broken = answer_json(draw(kViewsBroken, 80));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken["error"].get<std::string>().rfind("line 3: ", 0), 0u) << broken.dump();
  EXPECT_EQ(answer_json(layout(kViewsBroken)), broken);
}

TEST(LayoutCommand, AnswersTheLayout) {
  const Json laid = answer_json(layout("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\ncx q[0], q[1];\n"));
  EXPECT_EQ(laid["qubits"], 2);
  // The gate's column, then the measurements the reader adds.
  EXPECT_EQ(laid["columns"].size(), 2u);
  EXPECT_EQ(laid["legend"], Json::array());
}

TEST(PictureCommand, FormatsAreComparedExactlyAfterTheProgramReads) {
  EXPECT_EQ(picture(kViewsLine, "SVG"),
            R"({"error":"format: SVG is not a format; the formats are svg, latex and description [J003]"})");
  EXPECT_EQ(picture(kViewsLine, ""),
            R"({"error":"format:  is not a format; the formats are svg, latex and description [J003]"})");
  // The program's fault comes first, whatever the format.
  const Json broken = answer_json(picture(kViewsBroken, "SVG"));
  EXPECT_EQ(broken["error"].get<std::string>().rfind("line 3: ", 0), 0u) << broken.dump();
  const Json described = answer_json(picture(kViewsLine, "description"));
  ASSERT_EQ(described.size(), 1u) << described.dump();
  EXPECT_EQ(described["description"].get<std::string>().rfind("A circuit on 1 qubit and 1 classical bit, 12 gates", 0), 0u)
      << described.dump();
  // The SVG document is the one member's string; the JSON writer escapes its quotes.
  const std::string svg = picture(kViewsLine, "svg");
  EXPECT_EQ(svg.rfind(R"({"svg":"<svg xmlns=\"http://www.w3.org/2000/svg\" )", 0), 0u) << svg.substr(0, 80);
  EXPECT_NE(answer_json(svg)["svg"].get<std::string>().find("aria-label=\"The circuit: 1 qubit, 13 operations in 13 columns\""),
            std::string::npos);
  // The TikZ text is one string, line feeds included.
  const std::string latex = picture("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nbit c;\nh q;\n", "latex");
  EXPECT_EQ(latex.rfind(R"({"latex":"% The circuit, drawn by kiv-quantum; it needs \\usepackage{tikz}.\n\\begin{tikzpicture})", 0),
            0u)
      << latex;
  const Json drawn = answer_json(latex);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(drawn["latex"].get<std::string>().ends_with("  \\node[gate] at (2.2,0) {$M_{0}$};\n\\end{tikzpicture}\n"))
      << drawn.dump();
}

// The price the route puts on a picture's answer before it is drawn holds
// the answer made: never less (the answers in flight would pass their
// budget), nor so much more that a burst would wait on room it never uses.
TEST(PictureCommand, ItsAnswerIsPricedBeforeItIsDrawnAtNoLessThanItTakes) {
  std::string narrow = "OPENQASM 3.0;\nqubit[4] q;\nbit[4] c;\n";
  for (int i = 0; i < 1'500; ++i) narrow += "h q[0];\ncx q[0], q[1];\n";
  narrow += "c = measure q;\nif (c[0]) x q[3];\n";
  std::string wide = "OPENQASM 3.0;\nqubit[4000] q;\n";
  for (int i = 0; i < 100; ++i) wide += "h q[0];\n";
  std::string full = "OPENQASM 3.0;\nqubit[1000] q;\n";
  for (int layer = 0; layer < 15; ++layer) {
    for (int i = 0; i < 1'000; ++i) full += "rz(0.5) q[" + std::to_string(i) + "];\n";
  }
  for (const std::string* qasm : std::vector<const std::string*>{&kViewsLine, &narrow, &wide, &full}) {
    const DrawingMeasure measured = measure_drawing(*qasm);
    ASSERT_TRUE(measured.read) << qasm->substr(0, 40);
    for (const char* format : {"svg", "latex"}) {
      SCOPED_TRACE(::testing::Message() << format << " of " << measured.qubits << " qubits");
      const std::size_t made = picture(*qasm, format).size();
      const std::size_t price = picture_answer_bytes(format, measured.qubits, measured.drawn_cells);
      EXPECT_GE(price, made);
      EXPECT_LE(price, 2 * made + 32'768);
    }
  }
}

TEST(VisualEditCommand, AnEditThatIsNotJsonIsRefusedByName) {
  const Json answer = answer_json(visual_edit(kViewsLine, "{insert"));
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer["error"].get<std::string>().rfind("the edit is not JSON: ", 0), 0u) << answer.dump();
  const Json deep = answer_json(visual_edit(kViewsLine, std::string(129, '[') + std::string(129, ']')));
  EXPECT_EQ(deep["error"].get<std::string>().rfind("the edit is not JSON: ", 0), 0u) << deep.dump();
  EXPECT_EQ(visual_edit(kViewsLine, R"({"delete":0})"), R"({"error":"give \"op\": insert, move or delete [J001]"})");
  // An edit the engine makes comes back whole; a refusal as the only member "error".
  const std::string flipped = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nx q;\n";
  const Json edited = answer_json(visual_edit(flipped, R"({"op":"delete","gate":0})"));
  EXPECT_EQ(edited["qasm"], flipped.substr(0, flipped.size() - 5)) << edited.dump();
  EXPECT_EQ(edited["summary"], "deleted x q0 (line 4)");
  EXPECT_EQ(answer_json(visual_edit(kViewsLine, R"({"op":"delete","gate":0})"))["error"],
            "h q0 comes from line 4, which makes 12 gates (a broadcast over a register, a gate the program defines, or a "
            "loop): change that line in the text");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
