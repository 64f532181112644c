#include "ijson.hpp"
#include "unicode.hpp"

#include <set>

namespace kiv_zuverur::ijson {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_noncharacter(char32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; }

// The code point of the well-formed UTF-8 sequence at `i` and its length, or
// a length of 0 when the bytes there are not well-formed UTF-8.
std::pair<char32_t, std::size_t> utf8_at(std::string_view s, std::size_t i) {
  const auto d = unicode::decode(s, i);
  if (!d) return {0, 0};
  return {d->c, d->length};
}

// A byte a JSON string holds as itself: printable ASCII other than the quote
// and the backslash.
bool is_plain_ascii(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The end of the run of ASCII bytes from `i`: always well-formed UTF-8, so a
// check of a long plain text steps over it at once rather than byte by byte.
std::size_t ascii_run_end(std::string_view s, std::size_t i) {
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

// The 309 decimal digits of 2^1024 - 2^970, the midpoint between the largest
// double and 2^1024: every number at or above it reads as infinity.
const std::string& overflow_bound() {
  static const std::string digits = [] {
    // Little-endian decimal digits of 2^970 and 2^1024 by doubling.
    std::vector<int> p(1, 1), low;
    for (int e = 1; e <= 1024; ++e) {
      int carry = 0;
      for (int& d : p) {
        const int v = d * 2 + carry;
        d = v % 10;
        carry = v / 10;
      }
      if (carry) p.push_back(carry);
      if (e == 970) low = p;
    }
    int borrow = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      int v = p[i] - borrow - (i < low.size() ? low[i] : 0);
      borrow = v < 0;
      p[i] = v + (borrow ? 10 : 0);
    }
    while (p.size() > 1 && p.back() == 0) p.pop_back();
    std::string out;
    for (auto it = p.rbegin(); it != p.rend(); ++it) out += static_cast<char>('0' + *it);
    return out;
  }();
  return digits;
}

// Whether a number literal of the JSON grammar reads as a finite double: its
// exact value's magnitude is below 2^1024 - 2^970.
bool in_range(std::string_view literal) {
  if (!literal.empty() && literal[0] == '-') literal.remove_prefix(1);
  const std::size_t e = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, e);
  const std::string_view exponent = e == std::string_view::npos ? std::string_view() : literal.substr(e + 1);
  const std::size_t point = mantissa.find('.');
  const std::size_t before = point == std::string_view::npos ? mantissa.size() : point;
  std::string digits(mantissa.substr(0, before));
  if (point != std::string_view::npos) digits.append(mantissa.substr(point + 1));

  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;  // zero, whatever its exponent
  const std::size_t last = digits.find_last_not_of('0');
  const std::string_view d = std::string_view(digits).substr(first, last - first + 1);

  bool negative = false;
  std::string_view x = exponent;
  if (!x.empty() && (x[0] == '+' || x[0] == '-')) {
    negative = x[0] == '-';
    x.remove_prefix(1);
  }
  const std::size_t xs = x.find_first_not_of('0');
  x = xs == std::string_view::npos ? std::string_view() : x.substr(xs);
  if (x.size() >= 19) return negative;  // far beyond either end of the doubles
  long long xv = 0;
  for (char c : x) xv = xv * 10 + (c - '0');
  if (negative) xv = -xv;

  // The number is 0.d x 10^E.
  const long long E = static_cast<long long>(before) - static_cast<long long>(first) + xv;
  if (E > 309) return false;
  if (E < 309) return true;
  const std::string& bound = overflow_bound();
  const std::size_t n = std::max(d.size(), bound.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char a = i < d.size() ? d[i] : '0';
    const char b = i < bound.size() ? bound[i] : '0';
    if (a != b) return a < b;
  }
  return false;  // equal to the bound
}

class Reader {
 public:
  explicit Reader(Parser& p) : p_(p), s_(p.text) {}

  Parsed<Json> value(int depth) {
    std::size_t& pos = p_.position;
    if (pos >= s_.size()) return Refusal{code::syntax, s_.size()};
    const char c = s_[pos];
    if (c == '"') {
      Parsed<std::string> s = string();
      if (!s) return s.refusal();
      Json j;
      j.kind = Json::Kind::string;
      j.text = std::move(s).value();
      return j;
    }
    if (c == '-' || is_digit(c)) return number();
    if (c == '[') return array(depth);
    if (c == '{') return object(depth);
    if (c == 't' || c == 'f' || c == 'n') return literal();
    return Refusal{code::syntax, pos};
  }

  Parsed<std::string> string() {
    std::size_t& pos = p_.position;
    if (pos >= s_.size() || s_[pos] != '"') return Refusal{code::syntax, pos};
    ++pos;
    std::string out;
    while (true) {
      // Plain printable ASCII, the bulk of most strings, is copied a run at a
      // time: it needs no unescaping and holds no noncharacter.
      std::size_t plain = pos;
      while (plain < s_.size() && is_plain_ascii(static_cast<unsigned char>(s_[plain]))) ++plain;
      out.append(s_.substr(pos, plain - pos));
      pos = plain;
      if (pos >= s_.size()) return Refusal{code::syntax, s_.size()};
      const std::size_t at = pos;
      const auto c = static_cast<unsigned char>(s_[pos]);
      char32_t cp = 0;
      if (c == '"') {
        ++pos;
        return out;
      }
      if (c < 0x20) return Refusal{code::syntax, at};
      if (c == '\\') {
        if (pos + 1 >= s_.size()) return Refusal{code::syntax, pos + 1};
        const char e = s_[pos + 1];
        switch (e) {
          case '"': cp = '"'; break;
          case '/': cp = '/'; break;
          case '\\': cp = '\\'; break;
          case 'b': cp = 0x08; break;
          case 'f': cp = 0x0C; break;
          case 'n': cp = 0x0A; break;
          case 'r': cp = 0x0D; break;
          case 't': cp = 0x09; break;
          case 'u': {
            Parsed<char32_t> u = escaped_code_point();
            if (!u) return u.refusal();
            cp = *u;
            break;
          }
          default: return Refusal{code::syntax, at};
        }
        if (e != 'u') pos += 2;
      } else {
        const auto [decoded, len] = utf8_at(s_, pos);
        // The caller promises valid UTF-8; a reader of untrusted text still
        // refuses rather than trusting that.
        if (len == 0) return Refusal{code::syntax, at};
        cp = decoded;
        pos += len;
      }
      if (!p_.allow_noncharacters && is_noncharacter(cp)) return Refusal{code::noncharacter, at};
      unicode::append_utf8(out, cp);
    }
  }

 private:
  // Four hexadecimal digits after the backslash-u at `backslash`, or the
  // offset just after that backslash when they are missing or wrong.
  std::pair<int, std::size_t> hex4(std::size_t backslash) const {
    if (s_.size() - backslash < 6) return {-1, backslash + 1};
    int v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
      const int h = hex_value(s_[backslash + k]);
      if (h < 0) return {-1, backslash + 1};
      v = v * 16 + h;
    }
    return {v, 0};
  }

  // A \u escape at `position` (and its low half when it opens a pair).
  Parsed<char32_t> escaped_code_point() {
    std::size_t& pos = p_.position;
    const std::size_t start = pos;
    const auto [high, bad] = hex4(start);
    if (high < 0) return Refusal{code::syntax, bad};
    pos += 6;
    if (high >= 0xDC00 && high <= 0xDFFF) return Refusal{code::surrogate, start};
    if (high < 0xD800 || high > 0xDBFF) return static_cast<char32_t>(high);
    if (s_.size() - pos < 2 || s_[pos] != '\\' || s_[pos + 1] != 'u') return Refusal{code::surrogate, start};
    const auto [low, bad2] = hex4(pos);
    if (low < 0) return Refusal{code::syntax, bad2};
    if (low < 0xDC00 || low > 0xDFFF) return Refusal{code::surrogate, start};
    pos += 6;
    return static_cast<char32_t>(0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00));
  }

  Parsed<Json> literal() {
    std::size_t& pos = p_.position;
    for (std::string_view word : {"true", "false", "null"}) {
      if (s_.substr(pos, word.size()) == word) {
        Json j;
        if (word == "null") {
          j.kind = Json::Kind::null;
        } else {
          j.kind = Json::Kind::boolean;
          j.boolean = word == "true";
        }
        pos += word.size();
        return j;
      }
    }
    return Refusal{code::syntax, pos};
  }

  Parsed<Json> number() {
    std::size_t& pos = p_.position;
    const std::size_t start = pos;
    auto digit_at = [&](std::size_t i) { return i < s_.size() && is_digit(s_[i]); };
    if (s_[pos] == '-') ++pos;
    if (!digit_at(pos)) return Refusal{code::syntax, pos};
    if (s_[pos] == '0') {
      ++pos;
    } else {
      while (digit_at(pos)) ++pos;
    }
    if (pos < s_.size() && s_[pos] == '.') {
      ++pos;
      if (!digit_at(pos)) return Refusal{code::syntax, pos};
      while (digit_at(pos)) ++pos;
    }
    if (pos < s_.size() && (s_[pos] == 'e' || s_[pos] == 'E')) {
      ++pos;
      if (pos < s_.size() && (s_[pos] == '+' || s_[pos] == '-')) ++pos;
      if (!digit_at(pos)) return Refusal{code::syntax, pos};
      while (digit_at(pos)) ++pos;
    }
    const std::string_view literal = s_.substr(start, pos - start);
    if (!in_range(literal)) return Refusal{code::number_range, start};
    Json j;
    j.kind = Json::Kind::number;
    j.text = std::string(literal);
    return j;
  }

  Parsed<Json> array(int depth) {
    std::size_t& pos = p_.position;
    if (depth + 1 > kMostDepth) return Refusal{code::depth, pos};
    ++pos;
    Json j;
    j.kind = Json::Kind::array;
    p_.skip_space();
    if (pos < s_.size() && s_[pos] == ']') {
      ++pos;
      return j;
    }
    while (true) {
      if (p_.stopped()) return Refusal{code::stopped, pos};
      Parsed<Json> e = value(depth + 1);
      if (!e) return e.refusal();
      j.elements.push_back(std::move(e).value());
      p_.skip_space();
      if (pos >= s_.size()) return Refusal{code::syntax, s_.size()};
      if (s_[pos] == ']') {
        ++pos;
        return j;
      }
      if (s_[pos] != ',') return Refusal{code::syntax, pos};
      ++pos;
      p_.skip_space();
    }
  }

  Parsed<Json> object(int depth) {
    std::size_t& pos = p_.position;
    if (depth + 1 > kMostDepth) return Refusal{code::depth, pos};
    ++pos;
    Json j;
    j.kind = Json::Kind::object;
    std::set<std::string, std::less<>> seen;
    p_.skip_space();
    if (pos < s_.size() && s_[pos] == '}') {
      ++pos;
      return j;
    }
    while (true) {
      if (p_.stopped()) return Refusal{code::stopped, pos};
      if (pos >= s_.size()) return Refusal{code::syntax, s_.size()};
      if (s_[pos] != '"') return Refusal{code::syntax, pos};
      const std::size_t quote = pos;
      Parsed<std::string> name = string();
      if (!name) return name.refusal();
      if (!seen.insert(*name).second) return Refusal{code::duplicate_member, quote};
      p_.skip_space();
      if (pos >= s_.size()) return Refusal{code::syntax, s_.size()};
      if (s_[pos] != ':') return Refusal{code::syntax, pos};
      ++pos;
      p_.skip_space();
      Parsed<Json> v = value(depth + 1);
      if (!v) return v.refusal();
      j.members.push_back(Member{std::move(name).value(), std::move(v).value()});
      p_.skip_space();
      if (pos >= s_.size()) return Refusal{code::syntax, s_.size()};
      if (s_[pos] == '}') {
        ++pos;
        return j;
      }
      if (s_[pos] != ',') return Refusal{code::syntax, pos};
      ++pos;
      p_.skip_space();
    }
  }

  Parser& p_;
  std::string_view s_;
};

}  // namespace

const Json* Json::member(std::string_view name) const {
  if (kind != Kind::object) return nullptr;
  for (const Member& m : members) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

bool Json::any_number(const std::function<bool(std::string_view)>& test) const {
  switch (kind) {
    case Kind::number: return test(text);
    case Kind::array:
      for (const Json& e : elements) {
        if (e.any_number(test)) return true;
      }
      return false;
    case Kind::object:
      for (const Member& m : members) {
        if (m.value.any_number(test)) return true;
      }
      return false;
    default: return false;
  }
}

Parsed<Json> Parser::value(int depth) { return Reader(*this).value(depth); }

Parsed<std::string> Parser::string() { return Reader(*this).string(); }

void Parser::skip_space() {
  while (position < text.size() && is_space(text[position])) ++position;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    i = ascii_run_end(text, i);
    if (i == text.size()) break;
    const std::size_t len = utf8_at(text, i).second;
    if (len == 0) return false;
    i += len;
  }
  return true;
}

Parsed<Json> read(std::string_view text, bool allow_noncharacters, const std::atomic<bool>* stop) {
  for (std::size_t i = 0; i < text.size();) {
    i = ascii_run_end(text, i);
    if (i == text.size()) break;
    const std::size_t len = utf8_at(text, i).second;
    if (len == 0) return Refusal{code::syntax, i};
    i += len;
  }
  Parser p{text, 0, allow_noncharacters, stop};
  p.skip_space();
  Parsed<Json> v = p.value(0);
  if (!v) return v;
  p.skip_space();
  if (p.position != text.size()) return Refusal{code::syntax, p.position};
  return v;
}

}  // namespace kiv_zuverur::ijson
