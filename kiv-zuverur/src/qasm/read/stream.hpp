// The lexer's tokens one at a time, for a reader that keeps only the tokens
// of the statement at hand: a long program is read in memory that does not
// grow with its length.
//
// The tokens are numbered from 0 in text order, as in the list `lex::lex`
// gives; the reader asks for them by number and lets go of the ones it has
// read. A lexical fault ends the tokens where it stands and is kept: the
// reader reports it in place of anything it found in the tokens before it,
// as a reading of the whole list would.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string_view>

#include "qasm/diag.hpp"
#include "qasm/read/lex.hpp"

namespace kiv_zuverur::qasm::stream {

class Tokens {
 public:
  // `source` must outlive the tokens.
  explicit Tokens(std::string_view source);

  // Calls `see` with every token as it is lexed, before anyone reads it.
  void watch(std::function<void(const lex::Token&)> see) { see_ = std::move(see); }

  // Token number i, lexing on as far as it lies; null past the last token
  // of the text, and from a fault on. A token stays in place (its address
  // does not change) until it is let go.
  const lex::Token* at(std::size_t i) {
    if (i < count_ && i >= first_) return &slot(i);
    return further(i);
  }
  // The last token lexed (null when there is none); once `at` has given
  // null, the last token of the text.
  const lex::Token* last() { return count_ > first_ ? &slot(count_ - 1) : nullptr; }
  // Lets go of the tokens before number i; the last token lexed is kept.
  void drop_before(std::size_t i);
  // Lexes the rest of the text without keeping its tokens, so that a fault
  // after the point reached is known.
  void finish();

  // The fault that ended the tokens, if one did.
  const std::optional<diag::Diagnostic>& fault() const { return fault_; }

 private:
  // Tokens are kept in blocks of a fixed size, so that a token never moves
  // while it is kept and finding one by number costs a shift and a mask.
  static constexpr std::size_t kBlockBits = 6;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  using Block = std::array<lex::Token, kBlock>;

  lex::Token& slot(std::size_t i) {
    const std::size_t k = i - base_;
    return (*blocks_[k >> kBlockBits])[k & (kBlock - 1)];
  }
  // `at` for a token not lexed yet, or let go.
  const lex::Token* further(std::size_t i);
  // Lexes one more token; false at the end or at a fault.
  bool pull();

  std::optional<lex::Lexer> lexer_;  // none once the text has ended or failed
  // blocks_[0] holds the tokens from number base_ on; tokens first_ to
  // count_ - 1 are kept. Blocks let go of are kept for reuse.
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<std::unique_ptr<Block>> spare_;
  std::size_t base_ = 0;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::optional<diag::Diagnostic> fault_;
  std::function<void(const lex::Token&)> see_;
};

}  // namespace kiv_zuverur::qasm::stream
