#include "main/frame/json_shape.hpp"

#include <algorithm>
#include <vector>

namespace kiv_zuverur_desktop {

namespace {

enum class Token { OpenObject, OpenArray, Close, String, Scalar, Colon, Comma, End };

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text's tokens one by one; a string's body (escapes left as written)
// is kept for the caller that compares keys.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  Token next() {
    while (at_ < text_.size() && is_json_space(text_[at_])) ++at_;
    if (at_ >= text_.size()) return Token::End;
    const char c = text_[at_++];
    switch (c) {
      case '{': return Token::OpenObject;
      case '[': return Token::OpenArray;
      case '}':
      case ']': return Token::Close;
      case ':': return Token::Colon;
      case ',': return Token::Comma;
      case '"': {
        const std::size_t begin = at_;
        while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
        string_ = text_.substr(begin, std::min(at_, text_.size()) - begin);
        ++at_;
        return Token::String;
      }
      default:
        while (at_ < text_.size() && !is_json_space(text_[at_]) &&
               std::string_view("{}[]:,\"").find(text_[at_]) == std::string_view::npos) {
          ++at_;
        }
        return Token::Scalar;
    }
  }

  std::string_view string() const { return string_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::string_view string_;
};

struct Open {
  bool object;
  bool expects_key;
  std::uint64_t items = 0;
};

// Walks the text's values, calling `seen(open, token)` for each token that
// begins a value or closes a container, with the containers open around it
// (a closing one still on top). A string where a key stands is counted as
// its object's member, not as a value.
template <class Seen>
void walk(std::string_view text, Seen&& seen) {
  Tokens tokens(text);
  std::vector<Open> open;
  for (Token token = tokens.next(); token != Token::End; token = tokens.next()) {
    switch (token) {
      case Token::Comma:
        if (!open.empty() && open.back().object) open.back().expects_key = true;
        break;
      case Token::Colon: break;
      case Token::Close:
        if (open.empty()) break;
        seen(open, token, tokens.string());
        open.pop_back();
        break;
      case Token::String:
        if (!open.empty() && open.back().object && open.back().expects_key) {
          open.back().expects_key = false;
          seen(open, Token::Colon, tokens.string());  // a key
          ++open.back().items;
          break;
        }
        [[fallthrough]];
      default:
        if (!open.empty() && !open.back().object) ++open.back().items;
        seen(open, token, tokens.string());
        if (token == Token::OpenObject || token == Token::OpenArray) open.push_back({token == Token::OpenObject, true});
        break;
    }
  }
}

}  // namespace

JsonShape json_shape(std::string_view text) {
  JsonShape shape;
  walk(text, [&](const std::vector<Open>& open, Token token, std::string_view) {
    if (token == Token::Close) return;
    if (token == Token::Colon) {
      shape.member_checks += open.back().items;  // the key against each one before it
      return;
    }
    ++shape.elements;
    if (token == Token::OpenObject || token == Token::OpenArray)
      shape.depth = std::max<std::uint64_t>(shape.depth, open.size() + 1);
  });
  return shape;
}

std::optional<std::uint64_t> member_size(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> size;
  bool named = false;   // the last key of the top-level object was `key`
  bool inside = false;  // its value is the container open at depth 2
  walk(text, [&](const std::vector<Open>& open, Token token, std::string_view string) {
    if (size || open.empty() || !open.front().object) return;
    if (token == Token::Colon) {
      if (open.size() == 1) named = string == key;
      return;
    }
    if (open.size() == 1 && named) {
      if (token == Token::OpenObject || token == Token::OpenArray) {
        inside = true;
      } else if (token != Token::Close) {
        size = 1;
      }
      named = false;
      return;
    }
    if (inside && open.size() == 2 && token == Token::Close) size = open.back().items;
  });
  return size;
}

bool looks_like_document(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

}  // namespace kiv_zuverur_desktop
