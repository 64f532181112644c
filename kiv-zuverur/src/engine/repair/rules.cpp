#include "engine/repair/rules.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/guide.hpp"
#include "qasm/diag.hpp"
#include "qasm/read/lex.hpp"

namespace kiv_zuverur::engine::repair {

namespace {

using qasm::lex::Token;
using Tokens = std::vector<Token>;

// Registers a fewest size may reach.
constexpr qasm::lex::u128 kMostRegisterSize = 65536;

// Leading white space of a line: anything but the line feed that ends it.
constexpr std::string_view kIndentChars = " \t\v\f\r";

// The byte offsets where the text's lines start: 0, then one past every "\n".
std::vector<std::size_t> starts(std::string_view text) {
  std::vector<std::size_t> at{0};
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n') at.push_back(k + 1);
  }
  return at;
}

std::string insert_at(std::string_view text, std::size_t at, std::string_view inserted) {
  std::string out;
  out.reserve(text.size() + inserted.size());
  out.append(text.substr(0, at)).append(inserted).append(text.substr(at));
  return out;
}

// A new line before line `line`, indented as that line; at the end of the
// text when the text has fewer lines.
std::string line_before(std::string_view text, std::size_t line, std::string_view written) {
  const std::vector<std::size_t> at = starts(text);
  if (line < 1 || line > at.size()) return insert_at(text, text.size(), std::string(written) + "\n");
  const std::string_view rest = text.substr(at[line - 1]);
  const std::string_view indent = rest.substr(0, std::min(rest.size(), rest.find_first_not_of(kIndentChars)));
  return insert_at(text, at[line - 1], std::string(indent) + std::string(written) + "\n");
}

// The brace depth before line `line`.
long depth_at(const Tokens& tokens, std::size_t line) {
  long depth = 0;
  for (const Token& t : tokens) {
    if (t.line >= line) continue;
    if (t.kind.is_sym("{")) ++depth;
    if (t.kind.is_sym("}")) --depth;
  }
  return depth;
}

// The size a register's indexed uses need: one more than its largest
// literal index.
Result<std::uint32_t> fewest(const Tokens& tokens, std::string_view name) {
  std::optional<qasm::lex::u128> largest;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (!tokens[k].kind.is_ident(name)) continue;
    const bool indexed = k + 3 < tokens.size() && tokens[k + 1].kind.is_sym("[") &&
                         tokens[k + 2].kind.is<qasm::lex::Tok::Int>() && tokens[k + 3].kind.is_sym("]");
    if (!indexed) return Error{std::string(name) + " is used whole or at a computed index, so its size is a choice"};
    const qasm::lex::u128 index = tokens[k + 2].kind.get<qasm::lex::Tok::Int>()->value;
    largest = largest ? std::max(*largest, index) : index;
  }
  if (!largest || *largest >= kMostRegisterSize) return Error{std::string(name) + "'s uses do not fix a size"};
  return static_cast<std::uint32_t>(*largest + 1);
}

bool openqasm2(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
  return first != std::string_view::npos && text.substr(first).starts_with("OPENQASM 2");
}

const Token* token_at(const Tokens& tokens, const qasm::diag::Location& place, std::size_t* index) {
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].line == place.line && tokens[k].column == place.column) {
      *index = k;
      return &tokens[k];
    }
  }
  return nullptr;
}

std::variant<Rule, PersonCase> person(std::string reason) { return PersonCase{std::move(reason)}; }

std::variant<Rule, PersonCase> missing_semicolon(std::string_view text, const Tokens& tokens,
                                                 const qasm::diag::Diagnostic& d) {
  if (d.message() != "expected `;`") return person(advice(d.code()));
  const std::size_t line = d.location()->line;
  std::size_t at = 0;
  const Token* here = token_at(tokens, *d.location(), &at);
  if (here == nullptr) return person(advice(d.code()));
  const std::string description = "a statement that ends its line without `;` gets one";
  const bool last = at + 1 == tokens.size();
  const bool blank_after = text.substr(std::min(here->end, text.size())).find_first_not_of(" \t\n\v\f\r") ==
                           std::string_view::npos;
  if (last && !here->kind.is_sym(";") && blank_after && at > 0 && tokens[at - 1].line == line) {
    return Rule{insert_at(text, here->end, ";"), description, std::nullopt, {line}};
  }
  if (at > 0 && tokens[at - 1].line < line) {
    return Rule{insert_at(text, tokens[at - 1].end, ";"), description, std::nullopt, {tokens[at - 1].line, line}};
  }
  return person(
      "a `;` is missing inside the line, not at its end: where the statement ends is a choice; the message names the "
      "place");
}

// Whether a qubit register of that name is declared anywhere in the text:
// a `qubit` or `qreg` statement that names it.
bool qubit_register_declared(const Tokens& tokens, std::string_view name) {
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (!tokens[k].kind.is_ident("qubit") && !tokens[k].kind.is_ident("qreg")) continue;
    if (k > 0 && !tokens[k - 1].kind.is_sym(";") && !tokens[k - 1].kind.is_sym("{") && !tokens[k - 1].kind.is_sym("}")) {
      continue;
    }
    for (std::size_t j = k + 1; j < tokens.size() && !tokens[j].kind.is_sym(";"); ++j) {
      if (tokens[j].kind.is_ident(name)) return true;
    }
  }
  return false;
}

// The first qubit of register `name` that a statement measures before any
// gate statement names it, read statement by statement in the order of the
// text: "r[2]", or "r" when the whole register is measured so. None when
// every measured qubit of it was named by a gate first.
std::optional<std::string> measured_idle(const Tokens& tokens, std::string_view name) {
  std::set<qasm::lex::u128> touched;
  bool all_touched = false;
  std::size_t k = 0;
  while (k < tokens.size()) {
    std::size_t end = k;
    bool measures = false;
    bool gate = true;
    while (end < tokens.size() && !tokens[end].kind.is_sym(";") && !tokens[end].kind.is_sym("{") &&
           !tokens[end].kind.is_sym("}")) {
      if (tokens[end].kind.is_ident("measure")) measures = true;
      if (tokens[end].kind.is_ident("reset") || tokens[end].kind.is_ident("barrier")) gate = false;
      ++end;
    }
    for (std::size_t j = k; j < end; ++j) {
      if (!tokens[j].kind.is_ident(name)) continue;
      const bool indexed = j + 3 < end && tokens[j + 1].kind.is_sym("[") &&
                           tokens[j + 2].kind.is<qasm::lex::Tok::Int>() && tokens[j + 3].kind.is_sym("]");
      const std::optional<qasm::lex::u128> index =
          indexed ? std::optional(tokens[j + 2].kind.get<qasm::lex::Tok::Int>()->value) : std::nullopt;
      if (measures) {
        if (all_touched || (index && touched.contains(*index))) continue;
        return index ? std::string(name) + "[" + qasm::lex::text(tokens[j + 2].kind) + "]" : std::string(name);
      }
      if (!gate) continue;
      if (index) {
        touched.insert(*index);
      } else {
        all_touched = true;
      }
    }
    k = end + 1;
  }
  return std::nullopt;
}

std::variant<Rule, PersonCase> undeclared_register(std::string_view text, const Tokens& tokens,
                                                   const qasm::diag::Diagnostic& d, const Choices& choices) {
  const std::string& message = d.message();
  const bool qubits = message.starts_with("no qubit register named ");
  if (!qubits && !message.starts_with("no bit register named ")) return person(advice(d.code()));
  const std::size_t named = message.find("named ") + 6;
  std::string_view name = std::string_view(message).substr(named);
  name = name.substr(0, name.find(';'));
  const std::size_t first = name.find_first_not_of(" \t\n\v\f\r");
  name = first == std::string_view::npos ? std::string_view{}
                                          : name.substr(first, name.find_last_not_of(" \t\n\v\f\r") - first + 1);
  if (name.empty()) return person(advice(d.code()));
  const std::size_t line = d.location()->line;
  const std::string quoted(name);
  if (depth_at(tokens, line) > 0) {
    return person(quoted + " is first used inside a block, and a register is declared outside one: declare it before "
                           "the block");
  }
  // A register declared nowhere would come in fresh: a program that then
  // measures its qubits with no gate on them measures idle qubits, which is
  // not what it was written to measure.
  if (qubits && !qubit_register_declared(tokens, name)) {
    if (const auto idle = measured_idle(tokens, name)) {
      return person(quoted + " is declared nowhere, and declaring it would make the program measure " + *idle +
                    ", a qubit no gate acts on: which register the program means is a choice; declare it, or name "
                    "the register its gates act on");
    }
  }
  const auto chosen = choices.sizes.find(name);
  std::uint32_t size = 0;
  if (chosen != choices.sizes.end()) {
    size = chosen->second;
  } else {
    auto least = fewest(tokens, name);
    if (!least) return person(least.error().message + ": give its size (sizes: {\"" + quoted + "\": N}), or declare it");
    size = *least;
  }
  const std::string n = std::to_string(size);
  const bool old = openqasm2(text);
  const std::string declared = qubits ? (old ? "qreg " + quoted + "[" + n + "];" : "qubit[" + n + "] " + quoted + ";")
                                      : (old ? "creg " + quoted + "[" + n + "];" : "bit[" + n + "] " + quoted + ";");
  const std::string with = chosen != choices.sizes.end() ? "the size given" : "the fewest its indexed uses need";
  return Rule{line_before(text, line, declared),
              "a register used before it is declared is declared before the line, with " + with,
              nlohmann::ordered_json{{"declared", declared}},
              {line}};
}

struct Register {
  std::string name;
  std::uint32_t size = 0;
  bool qubits = false;
};

std::uint32_t size_of(const Token& t) {
  const qasm::lex::u128 v = t.kind.get<qasm::lex::Tok::Int>()->value;
  return v > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(v);
}

// The registers the text declares, in source order, read from the tokens of
// each declaration that begins a statement.
std::vector<Register> registers_of(const Tokens& tokens) {
  std::vector<Register> found;
  const auto ident = [&](std::size_t k) -> const std::string* {
    if (k >= tokens.size()) return nullptr;
    const auto* id = tokens[k].kind.get<qasm::lex::Tok::Ident>();
    return id == nullptr ? nullptr : &id->text;
  };
  const auto sym = [&](std::size_t k, std::string_view s) { return k < tokens.size() && tokens[k].kind.is_sym(s); };
  const auto integer = [&](std::size_t k) { return k < tokens.size() && tokens[k].kind.is<qasm::lex::Tok::Int>(); };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const std::string* word = ident(k);
    if (word == nullptr || (*word != "qubit" && *word != "qreg" && *word != "bit" && *word != "creg")) continue;
    if (k > 0 && !sym(k - 1, ";") && !sym(k - 1, "{") && !sym(k - 1, "}")) continue;
    const bool qubits = *word == "qubit" || *word == "qreg";
    if (ident(k + 1) && sym(k + 2, "[") && integer(k + 3) && sym(k + 4, "]")) {
      found.push_back({*ident(k + 1), size_of(tokens[k + 3]), qubits});
    } else if (sym(k + 1, "[") && integer(k + 2) && sym(k + 3, "]") && ident(k + 4)) {
      found.push_back({*ident(k + 4), size_of(tokens[k + 2]), qubits});
    } else if (ident(k + 1) && sym(k + 2, ";")) {
      found.push_back({*ident(k + 1), 1, qubits});
    }
  }
  return found;
}

std::variant<Rule, PersonCase> untargeted_measurement(std::string_view text, const Tokens& tokens,
                                                      const qasm::diag::Diagnostic& d) {
  const std::vector<Register> registers = registers_of(tokens);
  std::vector<const Register*> bit_registers;
  for (const Register& r : registers) {
    if (!r.qubits) bit_registers.push_back(&r);
  }
  if (bit_registers.size() != 1) {
    return person(std::to_string(bit_registers.size()) +
                  " bit registers are declared: which one the measurement writes is a choice; write `c = measure q;`");
  }
  const Register& bits = *bit_registers.front();
  const std::size_t line = d.location()->line;
  std::size_t at = tokens.size();
  for (std::size_t k = 0; k < tokens.size() && at == tokens.size(); ++k) {
    if (tokens[k].line == line && tokens[k].kind.is_ident("measure")) at = k;
  }
  if (at == tokens.size()) return person(advice(d.code()));
  std::size_t end = at + 1;
  while (end < tokens.size() && !tokens[end].kind.is_sym(";")) ++end;
  const std::size_t count = end - (at + 1);
  const auto qubit_register = [&](const Token& t) -> const Register* {
    const auto* id = t.kind.get<qasm::lex::Tok::Ident>();
    if (id == nullptr) return nullptr;
    for (const Register& r : registers) {
      if (r.qubits && r.name == id->text) return &r;
    }
    return nullptr;
  };
  std::optional<std::string> target;
  const Register* measured = count >= 1 ? qubit_register(tokens[at + 1]) : nullptr;
  if (measured != nullptr && measured->size == bits.size) {
    if (count == 4 && tokens[at + 2].kind.is_sym("[") && tokens[at + 3].kind.is<qasm::lex::Tok::Int>() &&
        tokens[at + 4].kind.is_sym("]")) {
      target = bits.name + "[" + qasm::lex::text(tokens[at + 3].kind) + "]";
    } else if (count == 1) {
      target = bits.name;
    }
  }
  if (!target) {
    return person("the measured qubits and " + bits.name + " (" + std::to_string(bits.size) +
                  " bits) do not match one for one: which bits it writes is a choice");
  }
  const std::string changed = openqasm2(text)
                                  ? insert_at(text, end < tokens.size() ? tokens[end].start : text.size(), " -> " + *target)
                                  : insert_at(text, tokens[at].start, *target + " = ");
  return Rule{changed, "a measurement with no target writes the one bit register of its size, " + bits.name,
              std::nullopt, {line}};
}

std::variant<Rule, PersonCase> unbounded_while(std::string_view text, const Tokens& tokens,
                                               const qasm::diag::Diagnostic& d, const Choices& choices) {
  if (!choices.max_iterations) {
    return person(
        "choose a bound: give max_iterations N, and the `while` runs at most N times (the result then carries Q311, "
        "which says so)");
  }
  const std::size_t line = d.location()->line;
  const auto first = std::find_if(tokens.begin(), tokens.end(), [&](const Token& t) { return t.line == line; });
  if (first == tokens.end() || !first->kind.is_ident("while")) {
    return person(
        "the `while` does not begin its line, so an annotation before it would bind another statement: put the "
        "`while` on a line of its own");
  }
  const std::string bound = std::to_string(*choices.max_iterations);
  return Rule{line_before(text, line, "@kiv.max_iterations " + bound),
              "an unbounded `while` gets the bound the person chose, " + bound, std::nullopt, {line}};
}

}  // namespace

std::string advice(std::string_view code) {
  if (const auto hint = guide::fix_for(code)) return std::string(*hint) + "; the message says what the reader needs";
  return "the message says what the reader needs; this code has no mechanical fix, so the change is a person's (or an "
         "agent's proposal, held to the flagged line)";
}

qasm::diag::Result<std::vector<Token>> tokens_of(std::string_view text) {
  if (auto fault = qasm::lex::utf8_fault(text)) return std::move(*fault);
  std::vector<Token> tokens;
  // About one token for every four bytes of a program; the rest by growth.
  tokens.reserve(text.size() / 4 + 16);
  qasm::lex::Lexer lexer(text);
  Token token;
  for (;;) {
    auto more = lexer.next(token);
    if (!more) return std::move(more).error();
    if (!*more) return tokens;
    tokens.push_back(std::move(token));
  }
}

std::variant<Rule, PersonCase> rule(std::string_view text, const qasm::diag::Diagnostic& diagnostic,
                                    const Choices& choices) {
  if (!diagnostic.location()) return person(advice(diagnostic.code()));
  auto lexed = tokens_of(text);
  if (!lexed) return person(advice(diagnostic.code()));
  const Tokens& tokens = *lexed;
  const std::string& code = diagnostic.code();
  if (code == "Q004") return missing_semicolon(text, tokens, diagnostic);
  if (code == "Q102") return undeclared_register(text, tokens, diagnostic, choices);
  if (code == "Q320") return untargeted_measurement(text, tokens, diagnostic);
  if (code == "Q310") return unbounded_while(text, tokens, diagnostic, choices);
  return person(advice(code));
}

}  // namespace kiv_zuverur::engine::repair
