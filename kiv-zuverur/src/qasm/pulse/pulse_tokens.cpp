/*
 * Lexes a stretch of source again and offers small searches over the resulting tokens. Positions
 * are first computed relative to the stretch and then shifted, so tokens and faults point into the
 * whole source. The bracket and comma searches share one depth count and return indexes or views
 * into the caller's tokens, which must outlive them. A separate walk over parsed expressions
 * collects the names used as frames.
 */
#include "qasm/pulse/pulse_tokens.hpp"

#include <algorithm>

#include "qasm/read/ast.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace {

// +1 for an opening bracket, -1 for a closing one, 0 for anything else.
int bracket_step(const lex::Token& token) {
  const auto* sym = token.kind.get<lex::Tok::Sym>();
  if (sym == nullptr) return 0;
  if (sym->text == "(" || sym->text == "[" || sym->text == "{") return 1;
  if (sym->text == ")" || sym->text == "]" || sym->text == "}") return -1;
  return 0;
}

// Matches whole names only. A call by another name adds nothing itself, though its arguments are
// still searched.
bool is_frame_operation(std::string_view name) {
  static constexpr std::string_view kNames[] = {"play",          "capture",      "capture_v0",      "capture_v1",
                                                "capture_v2",    "capture_v3",   "capture_v4",      "set_phase",
                                                "shift_phase",   "set_frequency", "shift_frequency"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

bool is_symbol(const lex::Token& token, std::string_view symbol) { return token.kind.is_sym(symbol); }

// The pointer refers to text inside the token, so it is valid only while the token lives; null
// means the token is not a name.
const std::string* name_text(const lex::Token& token) {
  const auto* ident = token.kind.get<lex::Tok::Ident>();
  return ident ? &ident->text : nullptr;
}

diag::Result<std::vector<lex::Token>> tokens_at(std::string_view source, std::size_t from, std::size_t to) {
  // The end is clamped before the start, so from <= to <= size holds afterwards: substr cannot
  // throw and to - from cannot wrap. Offsets beyond the source give an empty stretch.
  to = std::min(to, source.size());
  from = std::min(from, to);
  const std::string_view before = source.substr(0, from);
  const std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  // Columns count characters, not bytes: continuation bytes do not count.
  std::size_t columns = 0;
  for (std::size_t i = line_start; i < from; ++i) {
    if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) ++columns;
  }

  auto lexed = lex::lex(source.substr(from, to - from));
  if (!lexed.ok()) {
    const diag::Diagnostic& fault = lexed.error();
    std::optional<diag::Location> where = fault.location();
    if (where) {
      if (where->line == 1) where->column += static_cast<std::uint32_t>(columns);
      where->line += static_cast<std::uint32_t>(lines);
    }
    // Depends on the lexer's code and on the quoted full stop in its message; a fault that matches
    // neither keeps its own text and code, with the moved location.
    if (fault.code() == "Q001" && fault.message().find("'.'") != std::string::npos) {
      return diag::Diagnostic(
          "a frame's attributes (`f.phase`, `f.frequency`, `f.time`) are not taken: write set_phase, shift_phase, "
          "set_frequency and shift_frequency",
          "Q455", where);
    }
    return diag::Diagnostic(fault.message(), fault.code(), where);
  }
  std::vector<lex::Token> tokens = std::move(lexed).value();
  for (lex::Token& token : tokens) {
    if (token.line == 1) token.column += columns;
    token.line += lines;
    token.start += from;
    token.end += from;
  }
  return tokens;
}

std::optional<std::size_t> bracketed(TokenRun tokens) {
  if (tokens.size() < 2) return std::nullopt;
  // Index 1 has to hold an opening bracket; with another token there the depth starts at 0 and the
  // result would be the end of a later bracket.
  int depth = bracket_step(tokens[1]);
  for (std::size_t i = 2; i < tokens.size(); ++i) {
    const int step = bracket_step(tokens[i]);
    // Tested before the step is applied, so depth 1 means this token closes the outermost bracket.
    // In `f((a))` the depth is 2 at the first `)` and 1 at the second, which gives index 5.
    if (step < 0 && depth == 1) return i;
    depth += step;
  }
  return std::nullopt;
}

std::vector<TokenRun> commas(TokenRun tokens) {
  std::vector<TokenRun> runs;
  int depth = 0;
  std::size_t run_start = 0;
  bool cut = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    depth += bracket_step(tokens[i]);
    if (depth == 0 && is_symbol(tokens[i], ",")) {
      runs.push_back(tokens.subspan(run_start, i - run_start));
      run_start = i + 1;
      cut = true;
    }
  }
  // Once a comma was seen the last run is kept even when empty: `a,` gives two runs, a lone `,`
  // two empty ones.
  if (run_start < tokens.size() || cut) runs.push_back(tokens.subspan(run_start));
  return runs;
}

std::optional<std::uint32_t> is_physical(std::string_view text) {
  // Seven characters allow at most six digits, so the value stays within 999999 and cannot
  // overflow.
  if (text.size() < 2 || text.size() > 7 || text[0] != '$') return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// Goes down only through call arguments; any other kind of expression ends the walk. Names keep
// the order of first use, an outer call's frame before those in its arguments.
void names_as_frames::in_expr(const ast::Expr& expr, std::vector<std::string>& names) {
  const auto* call = std::get_if<ast::E::Call>(&expr.kind);
  if (call == nullptr) return;
  if (is_frame_operation(call->name.text) && !call->args.empty()) {
    if (const auto* first = std::get_if<ast::E::Ident>(&call->args.front().kind)) {
      if (std::find(names.begin(), names.end(), first->text) == names.end()) names.push_back(first->text);
    }
  }
  for (const ast::Expr& arg : call->args) in_expr(arg, names);
}

}  // namespace kiv_zuverur::qasm::pulse
