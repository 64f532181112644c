/*
 * Walks one parsed statement or expression and returns a diagnostic for the first construct found
 * that OpenQASM 2 does not have, or nothing when no check objects. The two `outside` functions at
 * the end each build a checker over the source text and start it at the given node. From there,
 * statements lead to checks of names, sizes, operands and expressions, and the first refusal found
 * is handed straight back up. Many checks read the source bytes at a node's location, because the
 * spelling tells what the node does not, so the text must be the one the locations were made from.
 * The checker also remembers whether it is inside a gate's body, which changes how identifiers and
 * `if` are judged.
 */
#include "qasm/read/version_two.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <variant>

#include "qasm/read/lex.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::version_two {

namespace {

namespace E = ast::E;
namespace S = ast::S;
using diag::Diagnostic;
using Found = std::optional<Diagnostic>;

// Gives the first refusal a check finds.
#define KIV_FIND(check)              \
  do {                                \
    if (Found found_ = (check)) return found_; \
  } while (false)

// Ends many refusals as their advice. It is a view, so it is wrapped in std::string wherever it is
// joined with `+`.
constexpr std::string_view kStateThree = "state `OPENQASM 3.0;` to use it";

// The place of the source's bytes [from, to), counted from a location
// known to lie at or before `from`.
ast::Loc place(std::string_view src, const ast::Loc& anchor, std::size_t from, std::size_t to) {
  // The anchor's line and column are the starting count. Were `from` before the anchor, the loop
  // would not run and the anchor's own line and column would stand.
  ast::Loc at{anchor.line, anchor.column, from, to};
  for (std::size_t i = anchor.start; i < from && i < src.size(); ++i) {
    if (src[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
      // Columns count characters, not bytes: a UTF-8 continuation byte (10xxxxxx) adds nothing.
      // With the anchor at byte 0, column 1, and a two-byte `é` before a `+`, the `+` is at byte 2
      // but column 2.
      ++at.column;
    }
  }
  return at;
}

// The word written at `start`: letters, digits, `_`, `$` and characters past
// ASCII.
std::string_view word_at(std::string_view src, std::size_t start) {
  // `start` may equal the source's size, which gives an empty word; beyond it, substr throws.
  std::size_t end = start;
  while (end < src.size()) {
    const auto c = static_cast<unsigned char>(src[end]);
    // Setting bit 0x20 folds ASCII capitals onto small letters, `Q` (0x51) to `q` (0x71), so one
    // range test serves both cases.
    if (!(c >= 0x80 || c == '_' || c == '$' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) {
      break;
    }
    ++end;
  }
  return src.substr(start, end - start);
}

// The location of the word a statement or an expression begins with.
ast::Loc word_loc(std::string_view src, const ast::Loc& at) {
  // Text that begins with no word character, such as `{`, gives an empty word; the minimum of 1
  // keeps the marked place at least one byte wide.
  const std::size_t length = std::max<std::size_t>(word_at(src, at.start).size(), 1);
  return ast::Loc{at.line, at.column, at.start, at.start + length};
}

// Gives every refusal the code Q005; the `measure` without a target is afterwards rebuilt under a
// code of its own.
Diagnostic refusal(std::string_view src, const ast::Loc& at, std::string message) {
  return Diagnostic(std::move(message), "Q005", lex::span_of(src, at.line, at.column, at.start, at.end));
}

// "{what} is OpenQASM 3, not OpenQASM 2: {advice}".
Diagnostic three_only(std::string_view src, const ast::Loc& at, std::string_view what, std::string_view advice) {
  return refusal(src, at, std::string(what) + " is OpenQASM 3, not OpenQASM 2: " + std::string(advice));
}

// Clamps the end to the source and gives an empty view for an empty or out-of-range place. The
// result points into `src` and copies nothing.
std::string_view text_of(std::string_view src, const ast::Loc& at) {
  if (at.start >= src.size() || at.end <= at.start) return {};
  return src.substr(at.start, std::min(at.end, src.size()) - at.start);
}

// A whole number as OpenQASM 2 writes it: decimal digits, no base prefix
// and no underscore (parentheses around it aside).
bool plain_decimal(std::string_view src, const ast::Expr& e) {
  // Wide passes as well as Int, so a number's magnitude is not judged here, only how it is
  // written.
  if (!std::holds_alternative<E::Int>(e.kind) && !std::holds_alternative<E::Wide>(e.kind)) return false;
  // Looks for what must not be there instead of requiring digits, which lets parentheses through:
  // `(12)` passes, while `0x1F` fails on its `x` and `1_000` on its underscore.
  for (char c : text_of(src, e.loc)) {
    if (c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return false;
  }
  return true;
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Checks one tree over one source text. Each check returns the first refusal it meets, so the
// order of the checks decides which message a user sees when several things are wrong.
class Checker {
 public:
  explicit Checker(std::string_view src) : src_(src) {}

  Found expr(const ast::Expr& e) {
    return std::visit(
        [&](const auto& k) -> Found {
          using K = std::decay_t<decltype(k)>;
          // The node is known to be an Int here, so plain_decimal can fail only on the spelling.
          if constexpr (std::is_same_v<K, E::Int>) {
            if (!plain_decimal(src_, e)) {
              return three_only(src_, e.loc, "`" + kiv_zuverur::text::excerpt(text_of(src_, e.loc)) + "`",
                                "OpenQASM 2 writes whole numbers in decimal digits alone, as `255`");
            }
            return std::nullopt;
          } else if constexpr (std::is_same_v<K, E::Float>) {
            // Letters are not tested as they are for whole numbers, because an exponent such as
            // `1.5e3` is valid in OpenQASM 2.
            if (text_of(src_, e.loc).find('_') != std::string_view::npos) {
              return three_only(src_, e.loc, "an underscore in a number",
                                "OpenQASM 2 writes its digits together, as `1000.5`");
            }
            return std::nullopt;
          } else if constexpr (std::is_same_v<K, E::Wide>) {
            return std::nullopt;  // refused as a number too large where it is read
          } else if constexpr (std::is_same_v<K, E::Ident>) {
            // Inside a gate's body a name may be one of the gate's parameters, and declared()
            // accepts `tau` or `euler` as such, so the constants are refused only outside a gate.
            if (in_gate_) return std::nullopt;
            if (is_one_of(k.text, {"tau", "euler", "\u03c0", "\u03c4", "\u212f"})) {
              return three_only(src_, e.loc, "the constant `" + k.text + "`", "OpenQASM 2 writes `pi` alone");
            }
            return std::nullopt;
          } else if constexpr (std::is_same_v<K, E::Unary>) {
            // The operator is judged before its operand, so `!tau` is refused for the `!`.
            if (k.op != "-") {
              return three_only(src_, word_loc_of(e.loc, 1), "the operator `" + std::string(k.op) + "`",
                                "OpenQASM 2 writes `+`, `-`, `*`, `/` and `^`");
            }
            return expr(*k.operand);
          } else if constexpr (std::is_same_v<K, E::Binary>) {
            // KIV_FIND returns from this lambda, and std::visit passes the result on as that of
            // expr(). The operator comes first: `tau % 2` is refused for `%`, not for `tau`.
            KIV_FIND(binary_op(k.op, *k.left, *k.right));
            KIV_FIND(expr(*k.left));
            return expr(*k.right);
          } else if constexpr (std::is_same_v<K, E::Chain>) {
            KIV_FIND(expr(*k.first));
            // Follows the operand just before each operator, so that binary_op searches the right
            // gap: in `a * b % c` the `%` is looked for between `b` and `c`. The pointer stays
            // valid because the loop binds the chain's elements by reference.
            const ast::Expr* left = k.first.get();
            for (const auto& [op, operand] : k.rest) {
              KIV_FIND(binary_op(op, *left, operand));
              KIV_FIND(expr(operand));
              left = &operand;
            }
            return std::nullopt;
          } else if constexpr (std::is_same_v<K, E::Call>) {
            // A wrong name and a wrong number of arguments share one refusal, so `arcsin(x)` and
            // `sin(x, y)` are both stopped here. Past this test there is exactly one argument,
            // which the call of front() relies on.
            if (!is_one_of(k.name.text, {"sin", "cos", "tan", "exp", "ln", "sqrt"}) || k.args.size() != 1) {
              return three_only(src_, k.name.loc, "the call `" + k.name.text + "(...)`",
                                "OpenQASM 2 calls `sin`, `cos`, `tan`, `exp`, `ln` and `sqrt` of one value");
            }
            return expr(k.args.front());
          } else if constexpr (std::is_same_v<K, E::Measure>) {
            // Marks the keyword alone, not the whole expression.
            return three_only(src_, word_loc(src_, e.loc), "`measure` as a value",
                              "OpenQASM 2 writes `measure q -> c;`");
          } else if constexpr (std::is_same_v<K, E::Cast>) {
            return three_only(src_, word_loc(src_, e.loc), "a cast", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Index>) {
            return three_only(src_, e.loc, "an indexed value in an expression", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Imag>) {
            return three_only(src_, e.loc, "an imaginary number", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Bool>) {
            return three_only(src_, e.loc, "`true` and `false`", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Duration>) {
            return three_only(src_, e.loc, "a duration", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Str>) {
            return three_only(src_, e.loc, "a string value", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Set>) {
            return three_only(src_, e.loc, "a set in braces", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::Range>) {
            return three_only(src_, e.loc, "a range", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, E::DurationOf>) {
            return three_only(src_, word_loc(src_, e.loc), "`durationof`", std::string(kStateThree));
          } else {
            // Makes the list of kinds exhaustive: a new kind of expression without a branch above
            // stops the build instead of being reported as `++`.
            static_assert(std::is_same_v<K, E::Concat>);
            return three_only(src_, e.loc, "`++`", std::string(kStateThree));
          }
        },
        e.kind);
  }

  // An operand of a gate, `measure`, `reset` or `barrier`: a register, or
  // one of its places by a whole number.
  Found operand(const ast::Expr& e) {
    if (const auto* id = std::get_if<E::Ident>(&e.kind)) return name(id->text, e.loc);
    const auto* ix = std::get_if<E::Index>(&e.kind);
    // Stays null unless the expression is an index written directly on a name, so one test refuses
    // both an operand that is no index and an index on something else.
    const auto* base = ix ? std::get_if<E::Ident>(&ix->base->kind) : nullptr;
    if (!base) {
      // An index is expected to hold at least one item; its first item is marked, or the whole
      // operand when there is no index.
      const ast::Loc at = ix ? ix->items.front().loc : e.loc;
      return three_only(src_, at, "this operand", "OpenQASM 2 names a register or one place of it, as `q[0]`");
    }
    KIV_FIND(name(base->text, ix->base->loc));
    // Refuses several items, as in `q[0, 1]`, and any item that is not a plain number: a range, a
    // name, or `-1`, which is a Unary node and not an Int.
    if (ix->items.size() != 1 || !plain_decimal(src_, ix->items.front())) {
      return three_only(src_, ix->items.front().loc, "this index",
                        "OpenQASM 2 takes one place of a register by a whole number, as `q[0]`");
    }
    return std::nullopt;
  }

  Found statement(const ast::Stmt& s) {
    // Annotations are judged before the statement they stand on, and only the first is reported.
    if (!s.annotations.empty()) {
      const ast::Annotation& a = s.annotations.front();
      return three_only(src_, a.loc, "the annotation `@" + kiv_zuverur::text::excerpt(a.name) + "`",
                        std::string(kStateThree));
    }
    const ast::Loc keyword = word_loc(src_, s.loc);
    // The word as written is kept because one node kind can serve both versions: S::Qubit comes
    // from `qreg` as well as `qubit`, and S::Declare from `creg` as well as newer declarations.
    const std::string_view word = text_of(src_, keyword);
    return std::visit(
        [&](const auto& k) -> Found {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, S::Version> || std::is_same_v<K, S::Include> ||
                        std::is_same_v<K, S::Pragma>) {
            return std::nullopt;
          } else if constexpr (std::is_same_v<K, S::Opaque>) {
            return declared(k.name, k.params, k.qubits);
          } else if constexpr (std::is_same_v<K, S::Qubit>) {
            if (word != "qreg") {
              // The advice is built from the user's own declaration: for `qubit[3] q;` it offers
              // `qreg q[3];`.
              return three_only(src_, keyword, "`qubit`",
                                "write `qreg " + k.name.text + "[" + size_text(k.size) + "];`, or " +
                                    std::string(kStateThree));
            }
            KIV_FIND(declared(k.name));
            return size(k.size);
          } else if constexpr (std::is_same_v<K, S::Declare>) {
            if (word != "creg") {
              // Only a plain `bit` without an initial value has a direct `creg` equivalent to
              // offer; other declarations get the general advice below.
              if (word == "bit" && k.storage == ast::Storage::Plain && !k.init) {
                const auto* bit = std::get_if<ast::Type::Bit>(&k.ty.kind);
                return three_only(src_, keyword, "`bit`",
                                  "write `creg " + k.name.text + "[" + size_text(bit->size) + "];`, or " +
                                      std::string(kStateThree));
              }
              return three_only(src_, keyword, "`" + std::string(word) + "`",
                                "OpenQASM 2 declares registers alone (`creg c[2];`); " + std::string(kStateThree));
            }
            KIV_FIND(declared(k.name));
            // For `creg c;` the supplied width has the name's place, so size() would read the text
            // `c`, find a letter and refuse. The test on equal places returns before that can
            // happen.
            const auto& written = std::get<ast::Type::Bit>(k.ty.kind).size;
            // `creg c;` holds the width 1 the reader supplies, placed on the name.
            if (written && written->loc == k.name.loc) return std::nullopt;
            return size(written);
          } else if constexpr (std::is_same_v<K, S::Gate>) {
            KIV_FIND(declared(k.name, k.params, k.qubits));
            // The old value is kept and put back after the body, so statements checked later by
            // the same checker are not taken for part of the gate.
            const bool outer = in_gate_;
            in_gate_ = true;
            Found found;
            for (const ast::Stmt& b : k.body) {
              // Breaks instead of returning, as KIV_FIND would, so that `in_gate_` is restored on
              // a refusal too.
              if ((found = statement(b))) break;
            }
            in_gate_ = outer;
            return found;
          } else if constexpr (std::is_same_v<K, S::Call>) {
            return call(k);
          } else if constexpr (std::is_same_v<K, S::Measure>) {
            if (!k.target) {
              // The code of a measurement without a target, which the repair
              // tools give its arrow.
              Diagnostic d = three_only(src_, keyword, "`measure` without a target",
                                        "OpenQASM 2 writes where the outcome goes, as `measure q -> c;`");
              return Diagnostic(d.message(), "Q320", d.location());
            }
            KIV_FIND(operand(k.source));
            return operand(*k.target);
          } else if constexpr (std::is_same_v<K, S::Reset>) {
            return operand(k.operand);
          } else if constexpr (std::is_same_v<K, S::Barrier>) {
            if (k.operands.empty()) {
              return three_only(src_, keyword, "`barrier` without operands",
                                "OpenQASM 2 names the qubits, as `barrier q;`");
            }
            for (const ast::Expr& o : k.operands) KIV_FIND(operand(o));
            return std::nullopt;
          } else if constexpr (std::is_same_v<K, S::If>) {
            // Uses refusal() and not three_only(), since `if` does exist in OpenQASM 2 and is
            // merely not allowed here; stating version 3 is not the advice.
            if (in_gate_) {
              return refusal(src_, keyword,
                             "`if` inside a gate's body is not OpenQASM 2: a gate's body holds gate calls and "
                             "`barrier` alone; write the condition around the call, as `if (c == 1) g q[0];`");
            }
            return if_statement(k, keyword);
          } else if constexpr (std::is_same_v<K, S::Assign>) {
            // `c = measure q;` has an arrow form to suggest; any other assigned value gets the
            // advice to state version 3.
            return three_only(src_, keyword, "an assignment",
                              std::holds_alternative<E::Measure>(k.value.kind)
                                  ? std::string("OpenQASM 2 writes `measure q -> c;`")
                                  : std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, S::Eval>) {
            return three_only(src_, keyword, "a call as a statement", std::string(kStateThree));
          } else if constexpr (std::is_same_v<K, S::Block>) {
            return three_only(src_, keyword, "a `{ }` block", std::string(kStateThree));
          } else {
            // Unlike expr(), this last branch accepts whatever kind is left over, so a statement
            // kind with no branch of its own is refused by its first word, as in "`for` is
            // OpenQASM 3, not OpenQASM 2".
            return three_only(src_, keyword, "`" + std::string(word) + "`", std::string(kStateThree));
          }
        },
        s.kind);
  }

 private:
  // The location of the first `length` bytes at `at`.
  ast::Loc word_loc_of(const ast::Loc& at, std::size_t length) const {
    return ast::Loc{at.line, at.column, at.start, at.start + length};
  }

  // Called before the right operand is visited; both operands serve only to locate the operator in
  // the source.
  Found binary_op(std::string_view op, const ast::Expr& left, const ast::Expr& right) const {
    if (is_one_of(op, {"+", "-", "*", "/", "^"})) return std::nullopt;
    // The operator's place: its text between the two operands.
    std::size_t at = left.loc.end;
    const std::size_t found = src_.find(op, left.loc.end);
    // A match at or past the right operand belongs to later text, so the place then stays at the
    // left operand's end. In `a % b`, with `a` at byte 0, the search starts at 1 and finds 2,
    // which is before `b` at 4, so bytes [2, 3) are marked.
    if (found != std::string_view::npos && found < right.loc.start) at = found;
    const ast::Loc loc = place(src_, left.loc, at, at + op.size());
    if (op == "**") return three_only(src_, loc, "`**`", "OpenQASM 2 writes a power with `^`");
    return three_only(src_, loc, "the operator `" + std::string(op) + "`",
                      "OpenQASM 2 writes `+`, `-`, `*`, `/` and `^`");
  }

  // Checks a name where it is used, and less strictly than declared(): capitals pass, as they must
  // for the built-in gates `U` and `CX`.
  Found name(std::string_view text, const ast::Loc& at) const {
    if (!text.empty() && text.front() == '$') {
      return three_only(src_, at, "the physical qubit `" + kiv_zuverur::text::excerpt(text) + "`",
                        "OpenQASM 2 names a register, as `q[0]`");
    }
    return std::nullopt;
  }

  // A name the program declares: OpenQASM 2 spells it with a lower-case
  // letter first, then letters, digits and `_`, all ASCII.
  Found declared(const ast::Name& n) const {
    const std::string_view text = n.text;
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto other = [&](char c) { return lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    // An empty name is refused, and that test comes first because front() and begin() + 1 need a
    // character. `q_1` passes; `Q`, `_q` and a name with an accented letter do not.
    if (!text.empty() && lower(text.front()) && std::all_of(text.begin() + 1, text.end(), other)) return std::nullopt;
    return three_only(src_, n.loc, "the name `" + kiv_zuverur::text::excerpt(text) + "`",
                      "OpenQASM 2 names begin with a lower-case letter and hold only ASCII letters, digits and `_`; " +
                          std::string(kStateThree));
  }

  // Goes through the name, then the parameters, then the qubits, so the refusal is for the first
  // bad name in that order.
  Found declared(const ast::Name& n, const std::vector<ast::Name>& params, const std::vector<ast::Name>& qubits) const {
    KIV_FIND(declared(n));
    for (const ast::Name& p : params) KIV_FIND(declared(p));
    for (const ast::Name& q : qubits) KIV_FIND(declared(q));
    return std::nullopt;
  }

  // A register's size: absent, or a whole number in decimal digits.
  Found size(const ast::Box<ast::Expr>& written) const {
    if (!written || plain_decimal(src_, *written)) return std::nullopt;
    return three_only(src_, written->loc, "this size", "OpenQASM 2 writes a register's size as a whole number, as `[2]`");
  }

  // Gives the size to show in a suggested declaration. A size that is not a plain number cannot be
  // repeated there, so `qubit[n] q;` yields the example size 2, while `qubit q;` yields 1, the
  // width of a single qubit.
  std::string size_text(const ast::Box<ast::Expr>& written) const {
    if (written && plain_decimal(src_, *written)) return std::string(text_of(src_, written->loc));
    return written ? "2" : "1";
  }

  // Modifiers are looked at first, so `ctrl @ gphase(x)` is refused for its modifier and not for
  // the gate.
  Found call(const S::Call& k) {
    if (!k.modifiers.empty()) {
      const ast::Loc at = std::visit([](const auto& m) { return m.loc; }, k.modifiers.front());
      // Cuts the modifier's location down to its keyword: `ctrl(2) @` is reported as `ctrl @`.
      const ast::Loc word = word_loc(src_, at);
      return three_only(src_, word, "the modifier `" + std::string(text_of(src_, word)) + " @`",
                        "OpenQASM 2 defines a gate for it with `gate`; " + std::string(kStateThree));
    }
    // Here gphase is an ordinary call by name, and name() would let it through, so it needs its
    // own test.
    if (k.name.text == "gphase") return three_only(src_, k.name.loc, "`gphase`", std::string(kStateThree));
    KIV_FIND(name(k.name.text, k.name.loc));
    for (const ast::Expr& p : k.params) KIV_FIND(expr(p));
    if (k.duration) return three_only(src_, k.duration->loc, "a gate's duration", std::string(kStateThree));
    for (const ast::Expr& o : k.operands) KIV_FIND(operand(o));
    return std::nullopt;
  }

  // OpenQASM 2's `if (c == n) op;`: one comparison of a register with a
  // whole number, and one gate, `measure` or `reset` without braces.
  Found if_statement(const S::If& k, const ast::Loc& keyword) {
    // The first branch must exist. An `else if` shows up as a further branch and a final `else` in
    // `otherwise`; either one is refused before the condition is judged.
    const auto& [condition, body] = k.branches.front();
    if (k.branches.size() > 1 || k.otherwise) {
      // The search for `else` starts after the first branch's last statement, or after the
      // condition when that branch is empty, so an earlier match cannot be picked up. If none is
      // found, the `if` keyword is marked instead.
      const std::size_t after = body.empty() ? condition.loc.end : body.back().loc.end;
      const std::size_t at = src_.find("else", after);
      const ast::Loc loc = at == std::string_view::npos ? keyword : place(src_, keyword, at, at + 4);
      return three_only(src_, loc, "`else`", std::string(kStateThree));
    }
    const auto* compare = std::get_if<E::Binary>(&condition.kind);
    // `&&` and `||` join conditions and do not compare, so they are left to the general refusal
    // below. `c != 1` stops here with its `!=` marked.
    if (compare && compare->op != "==" && !is_one_of(compare->op, {"&&", "||"})) {
      // The comparison's operator, between its two operands.
      std::size_t at = compare->left->loc.end;
      const std::size_t found = src_.find(compare->op, at);
      if (found != std::string_view::npos && found < compare->right->loc.start) at = found;
      return three_only(src_, place(src_, compare->left->loc, at, at + compare->op.size()),
                        "the comparison `" + std::string(compare->op) + "`",
                        "OpenQASM 2 compares a register with a whole number by `==`, as `if (c == 1)`");
    }
    // The number must stand on the right: `c == 1` can pass, `1 == c` cannot.
    bool plain = compare && compare->op == "==" && plain_decimal(src_, *compare->right);
    if (plain) {
      const ast::Expr& left = *compare->left;
      const auto* ix = std::get_if<E::Index>(&left.kind);
      // The left side may be a register's name or one place of it by a plain number, so `c[0] ==
      // 1` passes too.
      plain = std::holds_alternative<E::Ident>(left.kind) ||
              (ix && std::holds_alternative<E::Ident>(ix->base->kind) && ix->items.size() == 1 &&
               plain_decimal(src_, ix->items.front()));
    }
    if (compare && compare->op == "==" && std::holds_alternative<E::Int>(compare->right->kind) && !plain) {
      // For `c == 0x1` this gives the more exact message about decimal digits. When the number is
      // well written and the left side is at fault, expr() finds nothing and the general refusal
      // follows.
      KIV_FIND(expr(*compare->right));
    }
    if (!plain) {
      return three_only(src_, condition.loc, "this condition",
                        "OpenQASM 2 compares a register with a whole number, as `if (c == 1)`");
    }
    // Braces, or anything but one operation, are version 3's.
    std::size_t i = condition.loc.end;
    // The condition's location can end before its closing parenthesis, so `)` and white space are
    // skipped to reach the body's first character. In `if (c == 1) { x q[0]; }` the scan passes `)
    // ` and stops on the brace.
    while (i < src_.size() && (src_[i] == ')' || src_[i] == ' ' || src_[i] == '\t' || src_[i] == '\r' ||
                               src_[i] == '\n')) {
      ++i;
    }
    const bool braced = i < src_.size() && src_[i] == '{';
    // Exactly one statement, and only of these three kinds: a `barrier` or a nested `if` is
    // refused here although OpenQASM 2 has both.
    const bool operation = body.size() == 1 && (std::holds_alternative<S::Call>(body.front().kind) ||
                                                std::holds_alternative<S::Measure>(body.front().kind) ||
                                                std::holds_alternative<S::Reset>(body.front().kind));
    if (braced || !operation) {
      const ast::Loc at = braced ? place(src_, keyword, i, i + 1) : word_loc(src_, body.front().loc);
      return three_only(src_, at, braced ? "an `if` block in braces" : "this statement under `if`",
                        "OpenQASM 2 writes one gate, `measure` or `reset` after the condition, as "
                        "`if (c == 1) x q[0];`");
    }
    // The operation must still pass the ordinary rules, so a modifier or a physical qubit under an
    // `if` is refused as it would be elsewhere.
    return statement(body.front());
  }

  // A view of the caller's text, which must outlive the checker.
  std::string_view src_;
  // True while the body of a gate is being checked. It is set and restored in the S::Gate branch
  // of statement().
  bool in_gate_ = false;
};

#undef KIV_FIND

}  // namespace

// Each call starts outside any gate, so a gate must be passed as its whole statement; a body
// statement passed alone would be judged by the rules for the top level.
std::optional<Diagnostic> outside(std::string_view source, const ast::Stmt& statement) {
  return Checker(source).statement(statement);
}

// The expression is likewise judged as standing outside a gate, so a name such as `tau` is refused
// here as a constant.
std::optional<Diagnostic> outside(std::string_view source, const ast::Expr& parameter) {
  return Checker(source).expr(parameter);
}

}  // namespace kiv_zuverur::qasm::version_two
