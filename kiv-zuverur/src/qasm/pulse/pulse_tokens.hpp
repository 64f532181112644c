// Token helpers of the pulse reader: calibration texts lexed again in place,
// brackets and commas at the top level, physical qubit names, and the names a
// calibration uses as frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/diag.hpp"
#include "qasm/read/lex.hpp"

namespace kiv_zuverur::qasm::ast {
struct Expr;
}

namespace kiv_zuverur::qasm::pulse {

using TokenRun = std::span<const lex::Token>;

// The tokens of source bytes [from, to), placed in the whole source: lines,
// columns on the first line, and bytes are moved by where `from` stands. A
// full stop, which only a frame's attribute would put there, is refused as
// such an attribute.
diag::Result<std::vector<lex::Token>> tokens_at(std::string_view source, std::size_t from, std::size_t to);

// The index of the token that closes the bracket at index 1, kinds of bracket
// not matched against each other; none when it is not closed.
std::optional<std::size_t> bracketed(TokenRun tokens);

// The runs of tokens between commas outside brackets. No tokens give no
// runs; a trailing comma gives an empty last run.
std::vector<TokenRun> commas(TokenRun tokens);

// The physical qubit `$n` names (1 to 6 decimal digits), or none.
std::optional<std::uint32_t> is_physical(std::string_view text);

// Whether the token is the punctuation `symbol` / a name.
bool is_symbol(const lex::Token& token, std::string_view symbol);
const std::string* name_text(const lex::Token& token);

namespace names_as_frames {
// Appends to `names` the plain names that `expr`'s calls pass as the frame
// of a play, capture or phase or frequency change, each once.
void in_expr(const ast::Expr& expr, std::vector<std::string>& names);
}  // namespace names_as_frames

}  // namespace kiv_zuverur::qasm::pulse
