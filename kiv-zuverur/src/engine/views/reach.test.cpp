#include "engine/draw/reach.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/views/describe.hpp"
#include "engine/draw/layout.hpp"
#include "engine/run/dynamic.hpp"
#include "engine/views/latex.hpp"
#include "engine/svg/pieces.hpp"
#include "engine/svg/svg.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::draw {
namespace {

using Bits = std::vector<bool>;
using Holds = std::function<bool(const Bits&)>;

// Reads a condition as the pictures write it, "if " and tests joined by
// "and" or "or", and says for which bits it holds. Both words at one level
// without brackets are refused, so a reading proves the brackets are there.
class ReachWordsReader {
 public:
  explicit ReachWordsReader(std::string_view text) : rest_(text) {}

  std::optional<Holds> read() {
    if (!take("if ")) return std::nullopt;
    std::optional<Holds> e = expression();
    if (!e || !rest_.empty()) return std::nullopt;
    return e;
  }

 private:
  bool take(std::string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  std::optional<std::uint64_t> number() {
    std::size_t n = 0;
    while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') ++n;
    if (n == 0) return std::nullopt;
    const std::uint64_t value = std::stoull(std::string(rest_.substr(0, n)));
    rest_.remove_prefix(n);
    return value;
  }

  // "bit 3 = 1", "bits (1 0) ≠ 2": the bits written most significant first.
  std::optional<Holds> comparison() {
    std::vector<std::uint64_t> bits;
    if (take("bits (")) {
      do {
        const auto b = number();
        if (!b) return std::nullopt;
        bits.push_back(*b);
      } while (take(" "));
      if (!take(")")) return std::nullopt;
    } else if (take("bit ")) {
      const auto b = number();
      if (!b) return std::nullopt;
      bits.push_back(*b);
    } else {
      return std::nullopt;
    }
    bool equal = true;
    if (take(" ≠ ")) {
      equal = false;
    } else if (!take(" = ")) {
      return std::nullopt;
    }
    const auto value = number();
    if (!value) return std::nullopt;
    return Holds([bits, equal, value = *value](const Bits& at) {
      std::uint64_t read = 0;
      for (const std::uint64_t b : bits) read = read * 2 + (b < at.size() && at[b] ? 1 : 0);
      return (read == value) == equal;
    });
  }

  std::optional<Holds> part() {
    if (take("(")) {
      std::optional<Holds> inner = expression();
      if (!inner || !take(")")) return std::nullopt;
      return inner;
    }
    return comparison();
  }

  std::optional<Holds> expression() {
    std::vector<Holds> parts;
    std::optional<bool> all;
    while (true) {
      std::optional<Holds> p = part();
      if (!p) return std::nullopt;
      parts.push_back(std::move(*p));
      const bool is_and = rest_.starts_with(" and ");
      if (!is_and && !rest_.starts_with(" or ")) break;
      if (all && *all != is_and) return std::nullopt;
      all = is_and;
      take(is_and ? " and " : " or ");
    }
    const bool every = all.value_or(true);
    return Holds([parts = std::move(parts), every](const Bits& at) {
      for (const Holds& p : parts) {
        if (p(at) != every) return !every;
      }
      return every;
    });
  }

  std::string_view rest_;
};

// A legend entry read with the entries before it: "else of ?k" holds where
// entry k does not.
std::optional<Holds> reach_legend_entry(const std::vector<std::string>& legend, std::size_t k) {
  if (k == 0 || k > legend.size()) return std::nullopt;
  const std::string& text = legend[k - 1];
  static constexpr std::string_view kElse = "else of ?";
  if (text.starts_with(kElse)) {
    const std::size_t other = std::stoul(text.substr(kElse.size()));
    if (other >= k) return std::nullopt;
    std::optional<Holds> of = reach_legend_entry(legend, other);
    if (!of) return std::nullopt;
    return Holds([of = *of](const Bits& at) { return !of(at); });
  }
  return ReachWordsReader(text).read();
}

// Every assignment of the first `width` bits.
std::vector<Bits> reach_assignments(std::size_t width) {
  std::vector<Bits> out;
  for (std::uint64_t v = 0; v < (std::uint64_t{1} << width); ++v) {
    Bits bits(width);
    for (std::size_t b = 0; b < width; ++b) bits[b] = ((v >> b) & 1) != 0;
    out.push_back(bits);
  }
  return out;
}

// The steps that run when every branch reads `bits`, by following them.
std::vector<bool> reach_followed(const std::vector<qasm::Instr>& steps, const Bits& bits) {
  std::vector<bool> ran(steps.size(), false);
  std::size_t pc = 0;
  while (pc < steps.size()) {
    ran[pc] = true;
    if (const auto* b = std::get_if<qasm::instr::Branch>(&steps[pc])) {
      pc = qasm::branch_holds(*b, [&bits](std::uint32_t i) { return i < bits.size() && bits[i]; }) ? pc + 1 : b->target;
    } else if (const auto* j = std::get_if<qasm::instr::Jump>(&steps[pc])) {
      pc = j->target;
    } else {
      ++pc;
    }
  }
  return ran;
}

// Every gate, measurement and reset of the list, told by its whole
// condition, runs exactly for the bits where the condition's words hold.
void expect_words_match_the_steps(const std::vector<qasm::Instr>& steps, std::size_t width) {
  Reach reach(steps);
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (std::holds_alternative<qasm::instr::Branch>(steps[s]) || std::holds_alternative<qasm::instr::Jump>(steps[s])) {
      continue;
    }
    const Reach::Cond cond = reach.at(s);
    std::optional<Holds> holds;
    if (cond != Reach::kAlways) {
      const std::string words = reach.words(cond);
      holds = ReachWordsReader(words).read();
      ASSERT_TRUE(holds) << "step " << s << ": " << words;
    }
    for (const Bits& bits : reach_assignments(width)) {
      EXPECT_EQ(reach_followed(steps, bits)[s], !holds || (*holds)(bits)) << "step " << s;
    }
  }
}

qasm::Program reach_read(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  if (!read.ok()) ADD_FAILURE() << read.error().message;
  return read.ok() ? std::move(*read) : qasm::Program{};
}

TEST(DrawReach, WordsOfWholeConditions) {
  using namespace qasm::instr;
  // (bit 0 = 1 and bit 1 = 1) or (bit 0 ≠ 1 and bit 2 = 1): no test splits
  // it into parts, so both ways of the first test are written.
  const std::vector<qasm::Instr> either_way{
      Branch{{0}, 1, 1, 3}, Branch{{1}, 1, 1, 6}, Jump{5}, Branch{{2}, 1, 1, 6}, Jump{5}, Gate{0},
  };
  Reach reach(either_way);
  EXPECT_EQ(reach.words(reach.at(5)), "if (bit 0 = 1 and bit 1 = 1) or (bit 0 ≠ 1 and bit 2 = 1)");
  EXPECT_EQ(reach.at(5), reach.opposite(reach.opposite(reach.at(5))));
  expect_words_match_the_steps(either_way, 3);

  // A step after an if and its else runs whatever the bits.
  const qasm::Program joined = reach_read(
      "qubit[3] q;\nbit[3] c;\nc = measure q;\nif (c[0] || c[1] || c[2]) { x q[0]; } else { if (c == 0) { z q[1]; } "
      "}\nh q[2];\n");
  Reach again(*joined.steps);
  EXPECT_EQ(again.at(joined.steps->size() - 1), Reach::kAlways);
  expect_words_match_the_steps(*joined.steps, 3);

  // Multi-bit tests keep their own words; a failing test writes the
  // opposite comparison.
  const qasm::instr::Branch three{{0, 1}, 3, 1, 0};
  EXPECT_EQ(test_words(three, true), "bits (1 0) = 3");
  EXPECT_EQ(test_words(three, false), "bits (1 0) ≠ 3");
}

// One program of the table: `inputs` measured qubits q read into c, then a
// condition with an X on each flag qubit f[i]; the flags are read into g.
struct ReachCase {
  std::string name;
  std::uint32_t inputs;
  std::string code;
  // For each flag: its legend entry and the condition its description gives.
  std::vector<std::pair<std::string, std::string>> flags;
};

// What the pictures show for one gate: its mark and that mark's legend entry
// as each picture writes them.
struct ReachShown {
  std::optional<Holds> layout;
  std::optional<Holds> svg;
  std::optional<Holds> tikz;
  std::optional<Holds> description;
};

std::string reach_between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t at = text.find(before);
  if (at == std::string::npos) return "";
  const std::size_t from = at + before.size();
  const std::size_t to = text.find(after, from);
  return to == std::string::npos ? "" : text.substr(from, to - from);
}

std::string reach_replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(DrawReach, PicturesAndDescriptionShowTheConditionTheRunApplies) {
  const std::vector<ReachCase> cases = {
      {"either", 2, "if (c[0] || c[1]) x f[0];", {{"if bit 0 = 1 or bit 1 = 1", "if bit 0 = 1 or bit 1 = 1"}}},
      {"both", 2, "if (c[0] && c[1]) x f[0];", {{"if bit 0 = 1 and bit 1 = 1", "if bit 0 = 1 and bit 1 = 1"}}},
      {"range", 2, "if (c < 2 && c >= 1) x f[0];", {{"if bit 1 = 0 and bits (1 0) ≠ 0", "if bit 1 = 0 and bits (1 0) ≠ 0"}}},
      {"wider range",
       3,
       "if (c >= 2 && c < 6) x f[0];",
       {{"if bits (2 1) ≠ 0 and (bit 2 = 0 or bits (2 1) = 2)", "if bits (2 1) ≠ 0 and (bit 2 = 0 or bits (2 1) = 2)"}}},
      {"if inside an if",
       2,
       "if (c[0]) { if (c[1]) { x f[0]; } x f[1]; }",
       {{"if bit 0 = 1 and bit 1 = 1", "if bit 0 = 1 and bit 1 = 1"}, {"if bit 0 = 1", "if bit 0 = 1"}}},
      {"else of either",
       2,
       "if (c[0] || c[1]) { x f[0]; } else { x f[1]; }",
       {{"if bit 0 = 1 or bit 1 = 1", "if bit 0 = 1 or bit 1 = 1"}, {"else of ?1", "if bit 0 ≠ 1 and bit 1 ≠ 1"}}},
      {"else inside an if",
       2,
       "if (c[0]) { if (c[1]) { x f[0]; } else { x f[1]; } } else { x f[2]; }",
       {{"if bit 0 = 1 and bit 1 = 1", "if bit 0 = 1 and bit 1 = 1"},
        {"if bit 0 = 1 and bit 1 ≠ 1", "if bit 0 = 1 and bit 1 ≠ 1"},
        {"if bit 0 ≠ 1", "if bit 0 ≠ 1"}}},
      {"else if",
       3,
       "if (c[0] && c[1]) { x f[0]; } else if (c[2]) { x f[1]; } else { x f[2]; }",
       {{"if bit 0 = 1 and bit 1 = 1", "if bit 0 = 1 and bit 1 = 1"},
        {"if (bit 0 ≠ 1 or bit 1 ≠ 1) and bit 2 = 1", "if (bit 0 ≠ 1 or bit 1 ≠ 1) and bit 2 = 1"},
        {"if (bit 0 ≠ 1 or bit 1 ≠ 1) and bit 2 ≠ 1", "if (bit 0 ≠ 1 or bit 1 ≠ 1) and bit 2 ≠ 1"}}},
      {"both of either", 3, "if ((c[0] || c[1]) && c[2]) x f[0];",
       {{"if (bit 0 = 1 or bit 1 = 1) and bit 2 = 1", "if (bit 0 = 1 or bit 1 = 1) and bit 2 = 1"}}},
      {"not both", 2, "if (!(c[0] && c[1])) x f[0];", {{"if bit 0 ≠ 1 or bit 1 ≠ 1", "if bit 0 ≠ 1 or bit 1 ≠ 1"}}},
      {"plain if and else", 1, "if (c[0] == 1) { x f[0]; } else { x f[1]; }",
       {{"if bit 0 = 1", "if bit 0 = 1"}, {"else of ?1", "if bit 0 ≠ 1"}}},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto flags = static_cast<std::uint32_t>(c.flags.size());
    const qasm::Program program = reach_read(
        "qubit[" + std::to_string(c.inputs) + "] q;\nqubit[" + std::to_string(flags) + "] f;\nbit[" +
        std::to_string(c.inputs) + "] c;\nbit[" + std::to_string(flags) + "] g;\nh q;\nc = measure q;\n" + c.code +
        "\ng = measure f;\n");
    ASSERT_TRUE(program.steps.has_value());
    expect_words_match_the_steps(*program.steps, c.inputs);

    // The state-vector run: every reading of the inputs, and for each one
    // which flags the X was applied to.
    const std::vector<qasm::Instr>& steps = *program.steps;
    auto engine = dynamic::Dense::make(program);
    ASSERT_TRUE(engine.ok());
    dynamic::Walk walk{&steps, program.bit_count, 7, 1024};
    dynamic::Sampled sampled;
    ASSERT_TRUE(walk.sample(0, std::move(*engine), Bits(dynamic::width(steps, program.bit_count), false), 4096, sampled).ok());
    std::map<std::uint64_t, Bits> applied;  // input reading → flags applied
    for (const auto& [outcome, shots] : sampled.counts) {
      Bits bits(program.bit_count);
      for (std::size_t b = 0; b < bits.size(); ++b) bits[b] = outcome[outcome.size() - 1 - b] == '1';
      std::uint64_t input = 0;
      for (std::uint32_t b = 0; b < c.inputs; ++b) input |= std::uint64_t{bits[b]} << b;
      const Bits flags_read(bits.begin() + c.inputs, bits.end());
      const auto [it, fresh] = applied.emplace(input, flags_read);
      EXPECT_EQ(it->second, flags_read) << "one reading of the inputs applies the gates one way";
    }
    ASSERT_EQ(applied.size(), std::size_t{1} << c.inputs) << "every reading of the inputs comes up";

    const json::Json laid = layout(program);
    const std::vector<std::string> legend = laid["legend"].get<std::vector<std::string>>();
    const std::string svg = svg::circuit(laid, program.qubit_count);
    const std::string tikz = latex::circuit(laid, program.qubit_count);
    const std::string told = describe::describe(program);

    for (std::uint32_t i = 0; i < flags; ++i) {
      SCOPED_TRACE("flag " + std::to_string(i));
      const std::uint32_t qubit = c.inputs + i;
      std::optional<std::size_t> op;
      for (std::size_t k = 0; k < program.ops.size(); ++k) {
        if (program.ops[k].kind == qasm::Kind::X && program.ops[k].qubits.front() == qubit) op = k;
      }
      ASSERT_TRUE(op);
      ReachShown shown;

      // The layout: the X's one cell, its mark and the entry it points at.
      std::string cell;
      for (const json::Json& column : laid["columns"])
        for (const json::Json& item : column)
          if (item["op"] == *op) cell = item["cells"][0][1].get<std::string>();
      const svg::Cell read = svg::cell_of(cell);
      ASSERT_TRUE(read.condition) << cell;
      const std::size_t mark = std::stoul(*read.condition);
      ASSERT_LE(mark, legend.size());
      EXPECT_EQ(legend[mark - 1], c.flags[i].first);
      shown.layout = reach_legend_entry(legend, mark);

      // The SVG picture: the item's title names the mark, a note holds it.
      const std::string tag = "?" + std::to_string(mark);
      EXPECT_NE(svg.find("data-op=\"" + std::to_string(*op) + "\"><title>X" + tag + " on q" + std::to_string(qubit) +
                         "</title>"),
                std::string::npos);
      std::vector<std::string> notes;
      for (std::size_t k = 1; k <= legend.size(); ++k) {
        const std::string note = reach_between(svg, "class=\"qc-note\" fill=\"currentColor\" dominant-baseline=\"central\">?" +
                                                        std::to_string(k) + "  ",
                                               "</text>");
        notes.push_back(reach_replaced(reach_replaced(reach_replaced(note, "&lt;", "<"), "&gt;", ">"), "&amp;", "&"));
      }
      shown.svg = reach_legend_entry(notes, mark);

      // The TikZ picture: the dashed node on the flag's wire, and its line.
      EXPECT_NE(tikz.find("," + svg::num(-0.8 * qubit) + ") {$X^{" + tag + "}$};\n"), std::string::npos) << tikz;
      std::vector<std::string> lines;
      for (std::size_t k = 1; k <= legend.size(); ++k) {
        lines.push_back(reach_replaced(reach_between(tikz, "{\\footnotesize $?" + std::to_string(k) + "$: ", "};\n"),
                                       "$\\neq$", "≠"));
      }
      shown.tikz = reach_legend_entry(lines, mark);

      // The description: the phrase of the X begins with its condition.
      const std::string phrase = reach_between(told, "; ", ", X on qubit " + std::to_string(qubit) + ";");
      const std::string condition = phrase.substr(phrase.rfind("; ") == std::string::npos ? 0 : phrase.rfind("; ") + 2);
      EXPECT_EQ(condition, c.flags[i].second);
      shown.description = ReachWordsReader(condition).read();

      for (const auto& [what, holds] : {std::pair{"layout", &shown.layout}, std::pair{"svg", &shown.svg},
                                        std::pair{"tikz", &shown.tikz}, std::pair{"description", &shown.description}}) {
        ASSERT_TRUE(*holds) << what << " does not read";
        for (const auto& [input, flags_read] : applied) {
          Bits bits(c.inputs);
          for (std::uint32_t b = 0; b < c.inputs; ++b) bits[b] = ((input >> b) & 1) != 0;
          EXPECT_EQ((**holds)(bits), flags_read[i]) << what << " at input " << input;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::draw
