// The reader of an answer as it streams in: text arrives in chunks split
// anywhere, is cut into lines, and every line is classified (blank, comment,
// statement, program fence, program line, marker). Each completed line
// yields its events at once, so the interface can draw the answer while the
// model is still writing it; the statements, diagnostics and text gathered
// are what the resolver reads.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/answer/syntax.hpp"

namespace kiv_zuverur::engine::answer {

// A fenced program as the answer holds it: its text, the line of its closing
// fence, and what the program reader made of it.
struct Program {
  std::string text;  // the lines between the fences, each with a newline
  std::uint64_t closing_line = 0;
  std::uint32_t qubits = 0;
  std::uint32_t bits = 0;
  bool reads = false;
};

struct Stmt {
  std::string name;
  std::variant<syntax::Expr, Program> body;
  std::uint64_t line = 0;  // of the statement, or of a program's opening fence

  const syntax::Expr* expr() const { return std::get_if<syntax::Expr>(&body); }
  const Program* program() const { return std::get_if<Program>(&body); }
};

struct Diag {
  // The message's overlong words (names, numbers and texts the answer wrote)
  // are cut to excerpts, so a huge statement never makes a huge diagnostic.
  Diag(std::string message, std::optional<std::string> statement, std::string code, std::uint64_t line,
       std::uint32_t column = 1);

  std::string message;
  std::optional<std::string> statement;
  std::string code;  // J100 to J112, or a program reader's Q code
  std::uint64_t line = 0;
  std::uint32_t column = 1;

  // A fence that does not open a program.
  static Diag fence(std::uint64_t line);
  bool operator==(const Diag&) const = default;
};

// The prefix of every marker line.
inline constexpr std::string_view kMarkerPrefix = "]]>kiv:";

class Stream {
 public:
  struct Open {
    std::string name;
    std::uint64_t fence_line = 0;
    std::string text;
  };

  // The events of every line the chunk completes, in order.
  std::vector<nlohmann::ordered_json> push(std::string_view chunk);
  // Reads one line without its newline; `final` only for an answer's last
  // line when no newline follows it.
  std::vector<nlohmann::ordered_json> line(std::string_view raw, bool final);
  void declare(Stmt statement);
  nlohmann::ordered_json diag(Diag diagnostic);

  // Reads what waits in the buffer as the last line and reports a program
  // left open: the end of a whole answer.
  void end();

  std::string buffer;
  std::vector<Stmt> statements;
  std::vector<Diag> diagnostics;
  std::string text;
  std::optional<Open> open;
  // The last accepted receipt marker's JSON object, as compact text.
  std::optional<std::string> receipt;
  std::uint64_t lines = 0;
  bool sealed = false;

 private:
  // The names declared, so that declaring many statements does not search
  // the list each time.
  std::set<std::string, std::less<>> declared_;

  std::vector<nlohmann::ordered_json> marker(std::string_view trimmed, std::uint64_t n);
  std::vector<nlohmann::ordered_json> fence(std::string_view trimmed, std::uint64_t n);
  std::vector<nlohmann::ordered_json> close_program(std::uint64_t n);
  std::vector<nlohmann::ordered_json> statement(std::string_view raw, bool final, std::uint64_t n);
};

// The line with Unicode white space removed at both ends.
std::string_view trim_white_space(std::string_view line);

}  // namespace kiv_zuverur::engine::answer
