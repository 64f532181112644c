// How a hostile service may wrap a credential before it writes it back:
// encoders written here, apart from the redactor's readers, for the tests of
// the redactor and of every place a provider's or model server's text
// reaches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/formats/base64.hpp"

namespace kiv_zuverur_qpu::testing::wrap {

inline std::string base64(std::string_view bytes) { return kiv_zuverur::engine::formats::encode_base64(bytes); }

// The alphabet for addresses, without padding.
inline std::string base64url(std::string_view bytes) {
  std::string out = base64(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

// RFC 4648 base32, padded.
inline std::string base32(std::string_view bytes) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  std::uint64_t bits = 0;
  int held = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    held += 8;
    while (held >= 5) {
      held -= 5;
      out += kAlphabet[(bits >> held) & 31];
    }
  }
  if (held > 0) out += kAlphabet[(bits << (5 - held)) & 31];
  while (out.size() % 8 != 0) out += '=';
  return out;
}

// RFC 4648 base32 in its extended-hex alphabet (0-9, A-V), padded.
inline std::string base32hex(std::string_view bytes) {
  constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  constexpr std::string_view kExtendedHex = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string out = base32(bytes);
  for (char& c : out) {
    if (c != '=') c = kExtendedHex[kBase32.find(c)];
  }
  return out;
}

// `text` cut into groups of `length` characters with `between` between them.
inline std::string grouped(std::string_view text, std::size_t length, std::string_view between) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += length) {
    if (at > 0) out += between;
    out += text.substr(at, length);
  }
  return out;
}

inline std::string hex(std::string_view bytes, bool upper = false) {
  std::string out;
  for (const char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

// Each byte written with `format` ("%%%02X", "\\x%02x", "&#%d;", …).
inline std::string each_byte(std::string_view bytes, const char* format) {
  std::string out;
  for (const char c : bytes) {
    char escape[16];
    std::snprintf(escape, sizeof escape, format, static_cast<unsigned char>(c));
    out += escape;
  }
  return out;
}

// The text as the content of a JSON string: quotes and backslashes escaped,
// a slash as "\/" (as some encoders write it).
inline std::string json_string(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '/') {
      out += "\\/";
      continue;
    }
    out += c;
  }
  return out;
}

// ASCII text with every character a JSON \u escape.
inline std::string json_unicode(std::string_view text) { return each_byte(text, "\\u%04x"); }

// Printable ASCII in its full-width forms (U+FF01 to U+FF5E), a blank as the
// ideographic space.
inline std::string full_width(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned cp = c == ' ' ? 0x3000 : 0xFF01 + static_cast<unsigned>(c - '!');
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// UTF-8 read byte by byte as Latin-1 and written again.
inline std::string latin1_misread(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// ASCII text in UTF-16, little-endian.
inline std::string utf16le(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// UTF-8 text's characters as code units: UTF-16 (`width` 2; none past the
// first plane here) or UTF-32 (`width` 4), in either byte order.
inline std::string units(std::string_view text, std::size_t width, bool little) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    for (std::size_t b = 0; b < width; ++b) {
      const std::size_t shift = 8 * (little ? b : width - 1 - b);
      out += static_cast<char>((cp >> shift) & 0xFF);
    }
    i += length;
  }
  return out;
}

// Bytes as a dump writes them, 16 a line, each line's offset in hex (or
// octal) first: groups of `group` bytes (little-endian words when `swap`,
// as od -x does; each byte in binary digits when `bits`, as xxd -b does; a
// line's last group cut short when it holds fewer bytes, as xxd -g 3 does,
// rather than filled), `middle` as an extra blank after the eighth byte, and
// the bytes as characters after (between bars when `bars`), when
// `characters`.
struct Dump {
  std::size_t group = 1;
  bool swap = false;
  bool bits = false;
  bool cut = false;
  bool colon = false;
  bool octal = false;
  bool middle = false;
  bool characters = true;
  bool bars = false;
  bool last_offset = false;
};
inline std::string dump(std::string_view bytes, const Dump& form) {
  std::string out;
  const auto offset = [&](std::size_t at) {
    char text[24];
    std::snprintf(text, sizeof text, form.octal ? "%07zo" : "%08zx", at);
    return std::string(text);
  };
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    out += offset(line) + (form.colon ? ":" : "");
    const std::size_t end = std::min(bytes.size(), line + 16);
    for (std::size_t at = line; at < line + 16; at += form.group) {
      out += ' ';
      if (form.middle && at == line + 8) out += ' ';
      for (std::size_t b = 0; b < form.group; ++b) {
        const std::size_t place = form.swap ? at + form.group - 1 - b : at + b;
        if (form.cut && place >= std::min(end, line + 16)) break;
        if (form.bits && place < end) {
          for (int bit = 7; bit >= 0; --bit) out += (static_cast<unsigned char>(bytes[place]) >> bit & 1) ? '1' : '0';
          continue;
        }
        out += place < end ? hex(bytes.substr(place, 1)) : (at < end ? "00" : "  ");
      }
    }
    if (form.characters) {
      out += form.bars ? "  |" : "  ";
      for (std::size_t at = line; at < end; ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
      }
      if (form.bars) out += '|';
    }
    out += '\n';
  }
  if (form.last_offset) out += offset(bytes.size()) + "\n";
  return out;
}

// Bytes as od writes them, 16 a line, each line's offset in octal first (or
// none, as `od -A n`): each byte as three octal digits (`od -b`), each
// little-endian word of two bytes as six (`od`, `od -o`) or as four
// hexadecimal digits (`od -x`), each byte as two (`od -t x1`), or each byte
// in a cell of four, a character or an escape (`od -c`), or in decimal
// (`od -t u1`, `od -t d1`, `od -t u2`, `od -t d2`, words little-endian);
// with `cells_under`, the cells of a line of bytes under it, each group set
// over the cells of its bytes (`od -bc`, `od -xc`). Cells `named` give each
// byte's low seven bits, a name below a blank (`od -a`); `multibyte` cells
// write a character of several bytes in its first byte's cell and `**` in
// the others' (`od -c` in a UTF-8 locale). The last offset ends it.
enum class OdGroups { Bytes, Words, HexWords, HexBytes, Cells, Unsigned1, Signed1, Unsigned2, Signed2 };
struct Od {
  OdGroups groups = OdGroups::Bytes;
  bool offsets = true;
  bool cells_under = false;
  bool named = false;
  bool multibyte = false;
};
inline std::string od(std::string_view bytes, const Od& form) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const auto cells = [&](std::size_t line, std::size_t end) {
    std::string out;
    static constexpr const char* kNames[] = {
        "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs", "ht",  "nl",  "vt", "ff", "cr", "so", "si", "dle",
        "dc1", "dc2", "dc3", "dc4", "nak", "syn", "etb", "can", "em", "sub", "esc", "fs", "gs", "rs", "us", "sp"};
    for (std::size_t at = line; at < end; ++at) {
      const unsigned char c = form.named ? byte(at) & 0x7F : byte(at);
      const char* escapes = "0......abtnvfr";
      char cell[8];
      const std::size_t length = c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 1;
      if (form.named && (c <= ' ' || c == 0x7F)) {
        std::snprintf(cell, sizeof cell, "%4s", c == 0x7F ? "del" : kNames[c]);
      } else if (form.multibyte && c >> 6 == 2) {
        std::snprintf(cell, sizeof cell, "  **");
      } else if (form.multibyte && length > 1 && at + length <= bytes.size()) {
        out += "   " + std::string(bytes.substr(at, length));
        continue;
      } else if (c >= 0x20 && c < 0x7F) {
        std::snprintf(cell, sizeof cell, "   %c", c);
      } else if (c <= 13 && escapes[c] != '.') {
        std::snprintf(cell, sizeof cell, "  \\%c", escapes[c]);
      } else {
        std::snprintf(cell, sizeof cell, " %03o", c);
      }
      out += cell;
    }
    return out;
  };
  std::string out;
  char text[24];
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    const std::size_t end = std::min(bytes.size(), line + 16);
    if (form.offsets) {
      std::snprintf(text, sizeof text, "%07zo", line);
      out += text;
    }
    if (form.groups == OdGroups::Cells) {
      out += cells(line, end);
    } else if (form.groups == OdGroups::Unsigned1 || form.groups == OdGroups::Signed1) {
      const bool sign = form.groups == OdGroups::Signed1;
      for (std::size_t at = line; at < end; ++at) {
        std::snprintf(text, sizeof text, "%*d", sign ? 5 : 4, sign ? static_cast<signed char>(byte(at)) : byte(at));
        out += text;
      }
    } else if (form.groups == OdGroups::Unsigned2 || form.groups == OdGroups::Signed2) {
      const bool sign = form.groups == OdGroups::Signed2;
      for (std::size_t at = line; at < end; at += 2) {
        const unsigned word = byte(at) | (at + 1 < end ? byte(at + 1) << 8 : 0u);
        std::snprintf(text, sizeof text, "%*d", sign ? 7 : 6, sign ? static_cast<std::int16_t>(word) : word);
        out += text;
      }
    } else if (form.groups == OdGroups::Bytes || form.groups == OdGroups::HexBytes) {
      const bool hex = form.groups == OdGroups::HexBytes;
      for (std::size_t at = line; at < end; ++at) {
        std::snprintf(text, sizeof text, hex ? "%*.2x" : "%*.3o", hex && !form.cells_under ? 3 : 4, byte(at));
        out += text;
      }
    } else {
      const bool hex = form.groups == OdGroups::HexWords;
      for (std::size_t at = line; at < end; at += 2) {
        const unsigned word = byte(at) | (at + 1 < end ? byte(at + 1) << 8 : 0u);
        const int width = form.cells_under ? 8 : hex ? 5 : 7;
        std::snprintf(text, sizeof text, hex ? "%*.4x" : "%*.6o", width, word);
        out += text;
      }
    }
    out += '\n';
    if (form.cells_under) out += std::string(form.offsets ? 7 : 0, ' ') + cells(line, end) + "\n";
  }
  if (form.offsets) {
    std::snprintf(text, sizeof text, "%07zo\n", bytes.size());
    out += text;
  }
  return out;
}

// Bytes as `hexdump -d` writes them: 16 a line after an offset of seven
// hexadecimal digits, each little-endian word of two bytes as five decimal
// digits in a cell of eight, the last line filled out with blanks.
inline std::string hexdump_decimal(std::string_view bytes) {
  std::string out;
  char text[24];
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    std::snprintf(text, sizeof text, "%07zx", line);
    out += text;
    for (std::size_t at = line; at < line + 16; at += 2) {
      if (at >= bytes.size()) {
        out += std::string(8, ' ');
        continue;
      }
      const unsigned word = static_cast<unsigned char>(bytes[at]) |
                            (at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) << 8 : 0u);
      std::snprintf(text, sizeof text, "   %05u", word);
      out += text;
    }
    out += '\n';
  }
  std::snprintf(text, sizeof text, "%07zx\n", bytes.size());
  return out + text;
}

// Each line of a text as mail or chat quotes it, behind `mark`.
inline std::string quoted(std::string_view text, std::string_view mark) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out += std::string(mark) + std::string(text.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace kiv_zuverur_qpu::testing::wrap
