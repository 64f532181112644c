#include "character_forms.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "unicode.hpp"

namespace kiv_zuverur_qpu::redaction {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

const icu::Normalizer2* compatibility_decomposition() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* found = icu::Normalizer2::getNFKDInstance(status);
    return U_SUCCESS(status) ? found : nullptr;
  }();
  return instance;
}

// A character past ASCII in its compatibility form, case-folded in full
// ("ß" as "ss", as an upper-case "SS" reads again); none when that is the
// character itself.
std::optional<std::string> folded_anew(char32_t c) {
  const icu::Normalizer2* nfkd = compatibility_decomposition();
  const auto scalar = static_cast<UChar32>(c);
  icu::UnicodeString decomposition;
  std::string out;
  const auto add_folded = [&](UChar32 part) {
    // ASCII letters keep their case: they are compared without it, and
    // base64 needs it.
    if (part < 0x80) {
      kiv_zuverur::unicode::append_utf8(out, static_cast<char32_t>(part));
      return;
    }
    icu::UnicodeString one(part);
    one.foldCase(U_FOLD_CASE_DEFAULT);
    for (int32_t k = 0; k < one.length();) {
      const UChar32 folded_part = one.char32At(k);
      k += U16_LENGTH(folded_part);
      kiv_zuverur::unicode::append_utf8(out, static_cast<char32_t>(folded_part));
    }
  };
  if (nfkd == nullptr || !nfkd->getDecomposition(scalar, decomposition)) {
    // Most characters have no other form: told without building any text.
    if (!u_hasBinaryProperty(scalar, UCHAR_CHANGES_WHEN_CASEFOLDED)) return std::nullopt;
    add_folded(scalar);
    return out;
  }
  for (int32_t k = 0; k < decomposition.length();) {
    const UChar32 part = decomposition.char32At(k);
    k += U16_LENGTH(part);
    add_folded(part);
  }
  return out;
}

// The same, the last answers for each of 1024 slots kept on the thread: a
// text repeats few of its characters past ASCII, most of them many times.
std::optional<std::string> folded(char32_t c) {
  struct Slot {
    char32_t c = 0;
    bool held = false;
    std::optional<std::string> form;
  };
  thread_local std::array<Slot, 1024> slots;
  Slot& slot = slots[c % slots.size()];
  if (!slot.held || slot.c != c) slot = Slot{c, true, folded_anew(c)};
  return slot.form;
}

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

// Where the control sequence that ESC at `at` begins ends: past "[", its
// parameters and intermediates and its final byte; `at` + 1 for a lone ESC.
std::size_t past_control_sequence(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  if (end >= text.size() || text[end] != '[') return end;
  ++end;
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
  if (end < text.size() && text[end] >= 0x40 && text[end] <= 0x7E) return end + 1;
  return at + 1;
}
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The byte Windows-1252 writes as `c` among 0x80 to 0x9F; none for others.
std::optional<unsigned char> windows_1252_byte(char32_t c) {
  struct Pair {
    char32_t c;
    unsigned char byte;
  };
  static constexpr std::array<Pair, 27> kPairs = {{
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
      {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
      {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
      {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
  }};
  for (const Pair& pair : kPairs) {
    if (pair.c == c) return pair.byte;
  }
  return std::nullopt;
}

// The one byte a character stands for when UTF-8 was read as Latin-1 or
// Windows-1252; none for a character that no byte past ASCII reads as.
std::optional<unsigned char> latin1_byte(char32_t c) {
  if (c >= 0x80 && c <= 0xFF) return static_cast<unsigned char>(c);
  return windows_1252_byte(c);
}

// The bytes a compatibility form or a character that shows nothing may
// begin with: controls, and every byte past ASCII.
constexpr std::array<bool, 256> kMayChange = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) table[b] = b < 0x20 || b >= 0x7F;
  return table;
}();

// The first bytes of the UTF-8 of the characters Latin-1 and Windows-1252
// read the bytes 0x80 to 0xFF as.
constexpr std::array<bool, 256> kMisreadLeads = [] {
  std::array<bool, 256> table{};
  for (const unsigned char b : {0xC2, 0xC3, 0xC5, 0xC6, 0xCB, 0xE2}) table[b] = true;
  return table;
}();

bool any_of_bytes(std::string_view text, const std::array<bool, 256>& table) {
  return std::any_of(text.begin(), text.end(), [&](char c) { return table[static_cast<unsigned char>(c)]; });
}

}  // namespace

std::optional<View> compatible(const View& view, bool* ascii_anew) {
  if (ascii_anew != nullptr) *ascii_anew = false;
  const std::string_view text = view.bytes();
  if (!any_of_bytes(text, kMayChange)) return std::nullopt;
  ViewBuilder builder(view);
  std::size_t kept = 0;
  // Where the characters dropped since the last one kept begin: the next
  // character kept stands for them too, so that what spans them goes whole.
  std::size_t dropped = kNone;
  bool changed = false;
  const auto drop = [&](std::size_t at) {
    if (dropped == kNone) {
      builder.copy(kept, at);
      dropped = at;
    }
    changed = true;
  };
  const auto keep = [&](std::size_t at, std::size_t end, std::string_view bytes) {
    if (dropped != kNone) {
      builder.put(dropped, end, bytes);
      dropped = kNone;
    } else {
      builder.copy(kept, at);
      builder.put(at, end, bytes);
    }
    kept = end;
    changed = true;
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (dropped != kNone) keep(at, at + 1, text.substr(at, 1));
      ++at;
      continue;
    }
    if (byte < 0x80) {
      drop(at);
      const bool breaks = is_line_break(text[at]);
      // A terminal's control sequence (ESC [ … and its final letter, a
      // colour or a cursor move) shows nothing either.
      if (byte == 0x1B) at = past_control_sequence(text, at) - 1;
      ++at;
      // The blanks that indent the line after a break go with it.
      while (breaks && at < text.size() && (is_line_break(text[at]) || is_blank(text[at]))) ++at;
      continue;
    }
    const auto decoded = kiv_zuverur::unicode::decode(text, at);
    if (!decoded) {
      if (dropped != kNone) keep(at, at + 1, text.substr(at, 1));
      ++at;
      continue;
    }
    const std::size_t end = at + decoded->length;
    if (kiv_zuverur::unicode::is_hidden(decoded->c)) {
      drop(at);
    } else if (const auto form = folded(decoded->c)) {
      if (ascii_anew != nullptr && !*ascii_anew) {
        *ascii_anew =
            std::all_of(form->begin(), form->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      }
      keep(at, end, *form);
    } else if (dropped != kNone) {
      keep(at, end, text.substr(at, decoded->length));
    }
    at = end;
  }
  if (!changed) return std::nullopt;
  if (dropped == kNone) builder.copy(kept, text.size());
  return builder.finish();
}

std::string compatible_text(std::string_view text) {
  const View view = View::of(text);
  const auto read = compatible(view);
  return std::string(read ? read->bytes() : text);
}

std::optional<View> latin1_undone(const View& view) {
  const std::string_view text = view.bytes();
  if (!any_of_bytes(text, kMisreadLeads)) return std::nullopt;
  // Only a byte that begins a UTF-8 character read this way, followed by
  // one that goes on with it, says that the text is UTF-8 read as Latin-1.
  bool seen = false;
  int previous = -1;
  for (std::size_t at = 0; at < text.size() && !seen;) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      previous = -1;
      ++at;
      continue;
    }
    const auto decoded = kiv_zuverur::unicode::decode(text, at);
    const std::size_t length = decoded ? decoded->length : 1;
    const auto single = decoded ? latin1_byte(decoded->c) : std::nullopt;
    const int value = single ? *single : -1;
    seen = previous >= 0xC2 && previous <= 0xF4 && value >= 0x80 && value <= 0xBF;
    previous = value;
    at += length;
  }
  if (!seen) return std::nullopt;
  ViewBuilder builder(view);
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const auto decoded = kiv_zuverur::unicode::decode(text, at);
    if (!decoded) {
      ++at;
      continue;
    }
    if (const auto single = latin1_byte(decoded->c)) {
      builder.copy(kept, at);
      builder.put(at, at + decoded->length, std::string(1, static_cast<char>(*single)));
      kept = at + decoded->length;
    }
    at += decoded->length;
  }
  builder.copy(kept, text.size());
  return builder.finish();
}

View latin1_read(const View& view) {
  const std::string_view text = view.bytes();
  ViewBuilder builder(view);
  std::size_t kept = 0;
  std::string character;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) continue;
    builder.copy(kept, at);
    character.clear();
    kiv_zuverur::unicode::append_utf8(character, b);
    builder.put(at, at + 1, character);
    kept = at + 1;
  }
  builder.copy(kept, text.size());
  return builder.finish();
}

View utf16_read(const View& view, bool little_endian) {
  const std::string_view bytes = view.bytes();
  const auto unit = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return little_endian ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
  };
  ViewBuilder builder(view);
  std::string character;
  for (std::size_t at = 0; at + 1 < bytes.size();) {
    char32_t c = unit(at);
    std::size_t length = 2;
    if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        length = 4;
      }
    }
    if (c < 0xD800 || c > 0xDFFF) {
      character.clear();
      kiv_zuverur::unicode::append_utf8(character, c);
      builder.put(at, at + length, character);
    }
    at += length;
  }
  return builder.finish();
}

View utf32_read(const View& view, bool little_endian, std::size_t from) {
  const std::string_view bytes = view.bytes();
  ViewBuilder builder(view);
  std::string character;
  for (std::size_t at = from; at + 3 < bytes.size(); at += 4) {
    char32_t c = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto b = static_cast<unsigned char>(bytes[little_endian ? at + 3 - k : at + k]);
      c = (c << 8) | b;
    }
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    character.clear();
    kiv_zuverur::unicode::append_utf8(character, c);
    builder.put(at, at + 4, character);
  }
  return builder.finish();
}

std::optional<View> code_points_as_bytes(const View& view) {
  const std::string_view text = view.bytes();
  ViewBuilder builder(view);
  std::size_t kept = 0;
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b != 0xC2 && b != 0xC3) continue;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) != 0x80) continue;
    builder.copy(kept, at);
    builder.put(at, at + 2, std::string(1, static_cast<char>(((b & 0x03) << 6) | (next & 0x3F))));
    kept = at + 2;
    ++at;
  }
  if (kept == 0) return std::nullopt;
  builder.copy(kept, text.size());
  return builder.finish();
}

}  // namespace kiv_zuverur_qpu::redaction
