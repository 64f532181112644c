#include "engine/repair/dyadic.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/repair/held.hpp"
#include "engine/repair/rules.hpp"
#include "qasm/dyadic.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "numeric/quantum.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::repair {

namespace {

constexpr double kTurn = 6.283185307179586;
// The bit-exact method takes at most this many qubits.
constexpr std::uint32_t kMostExactQubits = 255;

// The lines whose gates the bit-exact lowering refuses, each gate lowered
// alone; none when the text does not read or that method cannot take it.
std::optional<std::pair<qasm::Reading, std::set<std::size_t>>> refused_lines(std::string_view text) {
  auto read = qasm::read_with(text, qasm::Inputs{});
  if (!read) return std::nullopt;
  const qasm::Program& program = read->program;
  if (program.qubit_count > kMostExactQubits || program.steps) return std::nullopt;
  std::set<std::size_t> refused;
  const std::size_t both = std::min(program.ops.size(), read->lines.size());
  for (std::size_t k = 0; k < both; ++k) {
    qasm::Program alone;
    alone.qubit_count = program.qubit_count;
    alone.ops.push_back(program.ops[k]);
    if (!alone.lower_dyadic_reported(false).ok()) refused.insert(read->lines[k]);
  }
  return std::pair{std::move(read).value(), std::move(refused)};
}

// Halves away from zero; NaN gives 0 and the ends saturate.
std::int64_t rounded_turns(double turns) {
  const double r = std::round(turns);
  if (std::isnan(r)) return 0;
  if (r >= 9223372036854775808.0) return INT64_MAX;
  if (r < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

nlohmann::ordered_json number_or_null(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr; }

std::string not_one_parameter(std::size_t line) {
  return "line " + std::to_string(line) +
         "'s angle is not one parameter of one gate written on its line: round it by hand, or run on a "
         "double-precision method";
}

struct Rewrite {
  std::string text;
  nlohmann::ordered_json entry;
};

// The line's angle rewritten on the grid of 2π/2^bits, or why it cannot be.
Result<Rewrite> rewrite_line(std::string out, std::size_t line, const std::vector<qasm::lex::Token>& tokens,
                             const std::vector<double>& angles, std::uint32_t bits) {
  std::vector<const qasm::lex::Token*> on_line;
  for (const auto& t : tokens) {
    if (t.line == line) on_line.push_back(&t);
  }
  const auto count = [&](std::string_view s) {
    return std::count_if(on_line.begin(), on_line.end(), [&](const qasm::lex::Token* t) { return t->kind.is_sym(s); });
  };
  const auto position = [&](std::string_view s) {
    return std::find_if(on_line.begin(), on_line.end(), [&](const qasm::lex::Token* t) { return t->kind.is_sym(s); }) -
           on_line.begin();
  };
  if (on_line.empty() || count(";") != 1 || count("(") != 1 || count(")") == 0 || angles.empty()) {
    return Error{not_one_parameter(line)};
  }
  const auto open = static_cast<std::size_t>(position("("));
  const auto close = static_cast<std::size_t>(position(")"));
  if (open == 0 || !on_line[open - 1]->kind.is<qasm::lex::Tok::Ident>() || close < open) {
    return Error{not_one_parameter(line)};
  }
  for (std::size_t k = open + 1; k < close; ++k) {
    if (on_line[k]->kind.is_sym(",")) return Error{not_one_parameter(line)};
  }
  const double theta = angles.front();
  if (std::isnan(theta) || std::any_of(angles.begin(), angles.end(), [&](double a) { return !(a == theta); })) {
    return Error{not_one_parameter(line)};
  }
  std::int64_t m = rounded_turns(std::ldexp(theta / kTurn, static_cast<int>(bits)));
  std::uint32_t k = bits;
  while (k > 0 && m != 0 && m % 2 == 0) {
    m /= 2;
    --k;
  }
  const std::uint64_t magnitude = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
  const std::string sign = m < 0 ? "-" : "";
  std::string angle = "0";
  if (m != 0) {
    angle = sign + "tau * " + std::to_string(magnitude);
    if (k > 0) angle += " / " + std::to_string(std::uint64_t{1} << k);
  }
  const double on_grid = static_cast<double>(m) * kTurn / std::ldexp(1.0, static_cast<int>(k));
  const double off = std::fabs(theta - on_grid);
  const std::string comment = " // Q500: " + text::display(theta) + " rounded to " + std::to_string(m) + "/2^" +
                              std::to_string(k) + " of a turn, " + text::exponent(off) + " radians from it";
  const std::size_t from = on_line[close]->start;
  std::size_t line_end = out.find('\n', from);
  if (line_end == std::string::npos) line_end = out.size();
  std::string rewritten = out.substr(0, on_line[open]->end) + angle + out.substr(from, line_end - from) + comment +
                          out.substr(line_end);
  return Rewrite{std::move(rewritten), nlohmann::ordered_json{{"line", line},
                                                              {"angle", number_or_null(theta)},
                                                              {"rounded", number_or_null(on_grid)},
                                                              {"radians_off", number_or_null(off)}}};
}

}  // namespace

std::variant<NothingToRound, PersonCase, Rule> dyadic(std::string_view text, std::optional<std::uint32_t> bits) {
  auto found = refused_lines(text);
  if (!found || found->second.empty()) return NothingToRound{};
  const auto& [reading, refused] = *found;
  if (!bits) {
    return PersonCase{"the angles on line " + lines_text(refused) +
                      " are not dyadic multiples of 2π, which the bit-exact method takes alone: run on a "
                      "double-precision method (statevector), or choose dyadic_bits K to round each to the nearest "
                      "multiple of 2π/2^K, its rounding stated on its line"};
  }
  auto lexed = tokens_of(text);
  if (!lexed) return NothingToRound{};
  std::map<std::size_t, std::vector<double>> angles;
  for (std::size_t k = 0; k < std::min(reading.program.ops.size(), reading.lines.size()); ++k) {
    const qasm::Op& op = reading.program.ops[k];
    if (!refused.contains(reading.lines[k])) continue;
    // An op of any other number of parameters stands for one that is not a
    // single angle: NaN fails the comparison of the line's angles.
    angles[reading.lines[k]].push_back(op.params.size() == 1 ? op.params[0] : std::nan(""));
  }
  std::string out(text);
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
    auto rewritten = rewrite_line(std::move(out), *it, *lexed, angles[*it], *bits);
    if (!rewritten) return PersonCase{rewritten.error().message};
    out = std::move(rewritten->text);
    entries.insert(entries.begin(), std::move(rewritten->entry));
  }
  const auto again = refused_lines(out);
  if (!again) return NothingToRound{};
  if (!again->second.empty()) {
    return PersonCase{"rounded to " + std::to_string(*bits) + " bits, a gate on line " + lines_text(again->second) +
                      " still halves its angle off the grid: choose dyadic_bits " +
                      std::to_string(std::max<std::uint32_t>(1, *bits - 1)) + " or fewer"};
  }
  return Rule{std::move(out),
              "each angle the bit-exact method refuses written as the nearest multiple of 2π/2^" +
                  std::to_string(*bits) + ", its rounding stated on its line",
              nlohmann::ordered_json{{"rounded", std::move(entries)}}, refused};
}

}  // namespace kiv_zuverur::engine::repair
