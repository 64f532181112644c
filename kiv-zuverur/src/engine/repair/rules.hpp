// The repair's fixed rules: each answers one refusing diagnostic with one
// mechanical edit, or hands the case to a person with a reason.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/repair/repair.hpp"
#include "qasm/read/lex.hpp"

namespace kiv_zuverur::qasm::diag {
class Diagnostic;
}

namespace kiv_zuverur::engine::repair {

// A missing `;` (Q004), a register used before it is declared (Q102), a
// measurement without a target (Q320) and an unbounded `while` (Q310) get an
// edit; every other code, and every case those rules cannot settle, a
// person's case.
std::variant<Rule, PersonCase> rule(std::string_view text, const qasm::diag::Diagnostic& diagnostic,
                                    const Choices& choices);

// What a person reads about a code: its fix hint, when it has one, followed
// by "; the message says what the reader needs", else a fixed sentence.
std::string advice(std::string_view code);

// The text's tokens as `qasm::lex::lex` gives them, made one at a time by the
// lexer the reader streams from, into room reserved for them: a repair lexes
// its whole text at every pass, and this is several times quicker.
qasm::diag::Result<std::vector<qasm::lex::Token>> tokens_of(std::string_view text);

}  // namespace kiv_zuverur::engine::repair
