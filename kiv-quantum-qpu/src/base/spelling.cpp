#include "spelling.hpp"

#include <algorithm>

namespace kiv_zuverur_qpu::spelling {

namespace {

// How many escapes deep a spelling is read: an escape whose own characters
// are escaped once more still spells its character.
constexpr int kDepth = 2;

// The characters that break a credential without being part of it, in UTF-8:
// zero-width space, non-joiner and joiner, word joiner, byte-order mark
// (zero-width no-break space) and soft hyphen.
constexpr std::array<std::string_view, 6> kInvisible = {"\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D",
                                                        "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xC2\xAD"};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The byte a short JSON escape's letter stands for, or 0.
char short_escape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/': return letter;
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

Spelled one_byte(std::size_t end, char c) { return Spelled{end, {c, 0, 0, 0}, 1}; }

// A code point (not a surrogate) in UTF-8.
Spelled utf8(std::size_t end, std::uint32_t code) {
  Spelled spelled{end, {}, 0};
  auto& b = spelled.bytes;
  if (code < 0x80) {
    b[0] = static_cast<char>(code);
    spelled.size = 1;
  } else if (code < 0x800) {
    b[0] = static_cast<char>(0xC0 | (code >> 6));
    b[1] = static_cast<char>(0x80 | (code & 0x3F));
    spelled.size = 2;
  } else if (code < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (code >> 12));
    b[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (code & 0x3F));
    spelled.size = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (code >> 18));
    b[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (code & 0x3F));
    spelled.size = 4;
  }
  return spelled;
}

void spell(std::string_view text, std::size_t at, int depth, Spellings& out);

// `count` hex digits from `at`, each spelled at `depth`: `found` is given
// each value they may spell and where its last digit ends.
template <class Found>
void each_hex(std::string_view text, std::size_t at, int depth, int count, std::uint32_t value, const Found& found) {
  if (count == 0) {
    found(value, at);
    return;
  }
  Spellings digits;
  spell(text, at, depth, digits);
  for (const Spelled& digit : digits) {
    const int v = digit.size == 1 ? hex_value(digit.bytes[0]) : -1;
    if (v >= 0) each_hex(text, digit.end, depth, count - 1, value * 16 + static_cast<std::uint32_t>(v), found);
  }
}

// The character a single character spelled at `depth` stands for: `want`.
template <class Found>
void each_char(std::string_view text, std::size_t at, int depth, char want, const Found& found) {
  Spellings read;
  spell(text, at, depth, read);
  for (const Spelled& c : read) {
    if (c.size == 1 && c.bytes[0] == want) found(c.end);
  }
}

// After a "\u" and a high surrogate: the low half of the pair.
void low_surrogate(std::string_view text, std::size_t at, int depth, std::uint32_t high, Spellings& out) {
  each_char(text, at, depth, '\\', [&](std::size_t slash) {
    each_char(text, slash, depth, 'u', [&](std::size_t u) {
      each_hex(text, u, depth, 4, 0, [&](std::uint32_t low, std::size_t end) {
        if (low >= 0xDC00 && low <= 0xDFFF) out.add(utf8(end, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)));
      });
    });
  });
}

// What follows a "\" read at `depth`, from `at`.
void json_escape(std::string_view text, std::size_t at, int depth, Spellings& out) {
  Spellings next;
  spell(text, at, depth, next);
  for (const Spelled& e : next) {
    if (e.size != 1) continue;
    if (const char byte = short_escape(e.bytes[0]); byte != 0) {
      out.add(one_byte(e.end, byte));
      continue;
    }
    if (e.bytes[0] != 'u') continue;
    each_hex(text, e.end, depth, 4, 0, [&](std::uint32_t unit, std::size_t end) {
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        low_surrogate(text, end, depth, unit, out);
      } else if (unit < 0xDC00 || unit > 0xDFFF) {
        out.add(utf8(end, unit));
        // A byte taken for a character and escaped as one.
        if (unit >= 0x80 && unit <= 0xFF) out.add(one_byte(end, static_cast<char>(unit)));
      }
    });
  }
}

void spell(std::string_view text, std::size_t at, int depth, Spellings& out) {
  if (at >= text.size()) return;
  // Only an escape's first byte spells more than itself, at any depth.
  if (depth == 0 || !is_escape_lead(text[at])) {
    out.add(one_byte(at + 1, text[at]));
    return;
  }
  Spellings lower;
  spell(text, at, depth - 1, lower);
  for (const Spelled& s : lower) {
    out.add(s);
    // Above the first depth, an escape is read only where the depth below
    // decoded its first character: the bytes as written were read there
    // already.
    const bool decoded = s.end > at + 1;
    if (s.size != 1 || (depth > 1 && !decoded)) continue;
    switch (s.bytes[0]) {
      case '+':
        // A form's blank, as written; an escaped "+" is a plus.
        if (!decoded) out.add(one_byte(s.end, ' '));
        break;
      case '%':
        each_hex(text, s.end, depth - 1, 2, 0,
                 [&](std::uint32_t byte, std::size_t end) { out.add(one_byte(end, static_cast<char>(byte))); });
        break;
      case '\\': json_escape(text, s.end, depth - 1, out); break;
      default: break;
    }
  }
}

// Where spellings of exactly `bytes` from `at` end (no letter case, no
// breaks): the few bytes of a line break or an invisible character.
void ends_of(std::string_view text, std::size_t at, std::string_view bytes, std::vector<std::size_t>& ends) {
  if (bytes.empty()) {
    if (std::find(ends.begin(), ends.end(), at) == ends.end()) ends.push_back(at);
    return;
  }
  Spellings read;
  spellings_at(text, at, read);
  for (const Spelled& s : read) {
    if (s.size <= bytes.size() && bytes.substr(0, s.size) == s.text()) ends_of(text, s.end, bytes.substr(s.size), ends);
  }
}

}  // namespace

bool may_begin_break(char c) {
  const auto b = static_cast<unsigned char>(c);
  return c == '\r' || c == '\n' || c == '%' || c == '\\' || b == 0xE2 || b == 0xEF || b == 0xC2;
}

void Spellings::add(const Spelled& spelled) {
  for (std::size_t i = 0; i < size_; ++i) {
    const Spelled& item = items_[i];
    // Unused bytes are zero, so all four compare.
    if (item.end == spelled.end && item.size == spelled.size && item.bytes == spelled.bytes) return;
  }
  add_new(spelled);
}

bool is_escape_lead(char c) { return c == '%' || c == '+' || c == '\\'; }

std::optional<Spelled> short_escape_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  const char c = text[at];
  const std::string_view rest = text.substr(at + 1);
  const auto final_byte = [](char byte) { return byte != '%' && byte != '\\' && byte != '+'; };
  if (c == '+') return one_byte(at + 1, ' ');
  if (c == '%' && rest.size() >= 2 && hex_value(rest[0]) >= 0 && hex_value(rest[1]) >= 0) {
    const auto byte = static_cast<char>(hex_value(rest[0]) * 16 + hex_value(rest[1]));
    if (final_byte(byte)) return one_byte(at + 3, byte);
    return std::nullopt;
  }
  if (c != '\\' || rest.empty()) return std::nullopt;
  if (const char byte = short_escape(rest[0]); byte != 0 && final_byte(byte)) return one_byte(at + 2, byte);
  // \u00XX of an ASCII character.
  if (rest[0] != 'u' || rest.size() < 5 || rest[1] != '0' || rest[2] != '0') return std::nullopt;
  const int high = hex_value(rest[3]);
  const int low = hex_value(rest[4]);
  if (high < 0 || high > 7 || low < 0) return std::nullopt;
  const auto byte = static_cast<char>(high * 16 + low);
  if (final_byte(byte)) return one_byte(at + 6, byte);
  return std::nullopt;
}

void spellings_at(std::string_view text, std::size_t at, Spellings& out) {
  // The escapes most texts hold are read at once: the long way gives the
  // same two ways for them, the escape's first byte and what it stands for.
  if (const auto simple = short_escape_at(text, at)) {
    out.add_new(one_byte(at + 1, text[at]));
    out.add_new(*simple);
    return;
  }
  spell(text, at, kDepth, out);
}

std::size_t past_breaks(std::string_view text, std::size_t at) {
  std::vector<std::size_t> ends;
  // Where the blanks and tabs from `from` end.
  const auto indented = [&](std::size_t from) {
    for (std::size_t before = from + 1; before != from;) {
      before = from;
      Spellings read;
      spellings_at(text, from, read);
      for (const Spelled& s : read) {
        if (s.size == 1 && (s.bytes[0] == ' ' || s.bytes[0] == '\t')) from = std::max(from, s.end);
      }
    }
    return from;
  };
  for (;;) {
    if (at >= text.size() || !may_begin_break(text[at])) return at;
    if (const auto simple = short_escape_at(text, at); simple && !may_begin_break(simple->bytes[0])) return at;
    // One read of the place decides which break may begin there; only then
    // are the rest of its bytes read.
    Spellings read;
    spellings_at(text, at, read);
    std::size_t farthest = at;
    for (const Spelled& s : read) {
      const std::string_view first = s.text();
      if (first == "\r" || first == "\n") {
        farthest = std::max(farthest, indented(s.end));
        if (first == "\n") continue;
        ends.clear();
        ends_of(text, s.end, "\n", ends);
        for (const std::size_t end : ends) farthest = std::max(farthest, indented(end));
        continue;
      }
      for (const std::string_view invisible : kInvisible) {
        if (!invisible.starts_with(first)) continue;
        ends.clear();
        ends_of(text, s.end, invisible.substr(first.size()), ends);
        for (const std::size_t end : ends) farthest = std::max(farthest, end);
      }
    }
    if (farthest == at) return at;
    at = farthest;
  }
}

Matcher::Matcher(std::string pattern) : folded_(std::move(pattern)) {
  for (char& c : folded_) c = folded(c);
}

bool Matcher::boundary(std::size_t i) const {
  return i >= folded_.size() || (static_cast<unsigned char>(folded_[i]) & 0xC0) != 0x80;
}

Reach Matcher::from(std::string_view text, std::size_t at) {
  const std::size_t n = folded_.size();
  Reach reach;
  reach.agreed_end = at;
  for (auto& places : reached_) places.clear();
  reached_[0].push_back(at);
  std::size_t pending = 1;  // places waiting in `reached_`
  for (std::size_t i = 0; i <= n && pending > 0; ++i) {
    std::vector<std::size_t>& places = reached_[i % reached_.size()];
    if (places.empty()) continue;
    pending -= places.size();
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    if (boundary(i)) {
      reach.agreed = i;
      reach.agreed_end = places.back();
    }
    if (i == n) {
      reach.whole = places.back();
      break;
    }
    // Between two of the pattern's characters the text may wrap or hide
    // nothing: the places past such breaks go on as well.
    if (i > 0 && boundary(i)) {
      for (std::size_t k = 0, reached = places.size(); k < reached; ++k) {
        const std::size_t past = past_breaks(text, places[k]);
        if (past > places[k] && std::find(places.begin(), places.end(), past) == places.end()) places.push_back(past);
      }
    }
    for (const std::size_t t : places) {
      if (t >= text.size()) continue;
      // Most of a text spells only itself: one byte, compared at once.
      if (!is_escape_lead(text[t])) {
        if (folded(text[t]) == folded_[i]) {
          reached_[(i + 1) % reached_.size()].push_back(t + 1);
          ++pending;
        }
        continue;
      }
      Spellings read;
      spellings_at(text, t, read);
      for (const Spelled& s : read) {
        if (s.size > n - i) continue;
        bool same = true;
        for (std::size_t b = 0; b < s.size && same; ++b) same = folded(s.bytes[b]) == folded_[i + b];
        if (!same) continue;
        reached_[(i + s.size) % reached_.size()].push_back(s.end);
        ++pending;
      }
    }
    places.clear();
  }
  return reach;
}

}  // namespace kiv_zuverur_qpu::spelling
