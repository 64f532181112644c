#include "qasm/read/stream.hpp"

#include <algorithm>

namespace kiv_zuverur::qasm::stream {

Tokens::Tokens(std::string_view source) {
  // The whole text is checked first, as `lex::lex` does: a byte outside
  // UTF-8 anywhere is the fault, whatever comes before it.
  if (std::optional<diag::Diagnostic> bad = lex::utf8_fault(source)) {
    fault_ = std::move(bad);
  } else {
    lexer_.emplace(source);
  }
}

bool Tokens::pull() {
  if (!lexer_) return false;
  if (((count_ - base_) >> kBlockBits) == blocks_.size()) {
    if (spare_.empty()) {
      blocks_.push_back(std::make_unique<Block>());
    } else {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }
  // The rest of the block is lexed at once: lexing a few tokens ahead of the
  // reader costs no more than one at a time, and a fault ahead is only met
  // when the reader gets there.
  const std::size_t at = (count_ - base_) & (kBlock - 1);
  lex::Token* into = &slot(count_);
  const std::size_t made = lexer_->next_into(into, kBlock - at);
  if (see_) {
    for (std::size_t k = 0; k < made; ++k) see_(into[k]);
  }
  count_ += made;
  if (made < kBlock - at) {
    // The end of the text, or a fault.
    if (lexer_->fault()) fault_ = lexer_->fault();
    lexer_.reset();
  }
  return made > 0;
}

const lex::Token* Tokens::further(std::size_t i) {
  if (i < first_) internal_fault("a token read again after it was let go");
  while (i >= count_) {
    if (!pull()) return nullptr;
  }
  return &slot(i);
}

void Tokens::drop_before(std::size_t i) {
  // The last token lexed stays: it places a refusal at the end of the text.
  if (count_ == 0) return;
  first_ = std::max(first_, std::min(i, count_ - 1));
  while (first_ - base_ >= kBlock) {
    spare_.push_back(std::move(blocks_.front()));
    blocks_.erase(blocks_.begin());
    base_ += kBlock;
  }
}

void Tokens::finish() {
  lex::Token scratch;
  while (lexer_) {
    auto made = lexer_->next(scratch);
    if (!made.ok()) {
      fault_ = std::move(made).error();
      lexer_.reset();
    } else if (!*made) {
      lexer_.reset();
    } else if (see_) {
      see_(scratch);
    }
  }
}

}  // namespace kiv_zuverur::qasm::stream
