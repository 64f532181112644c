// Unicode scalar values of UTF-8 text and the few character classes the
// readers of program text need (Unicode 15.0).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv_zuverur::unicode {

// The scalar value encoded at byte `pos` of `text` and its length in bytes,
// or nothing when the bytes there are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included). `pos` must be below the size.
struct Decoded {
  char32_t c;
  std::size_t length;
};
std::optional<Decoded> decode(std::string_view text, std::size_t pos);

// The offset of the first byte that is not well-formed UTF-8, or nothing.
std::optional<std::size_t> first_invalid(std::string_view text);

// A byte that does not begin a scalar value (a continuation byte 10xxxxxx).
inline bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// How many characters the text shows: the bytes that are not continuation
// bytes, so "√X†" counts 3 (a stray continuation byte counts nothing).
std::size_t characters(std::string_view text);

bool is_alphabetic(char32_t c);    // the Alphabetic property
bool is_numeric(char32_t c);       // general categories Nd, Nl and No
bool is_alphanumeric(char32_t c);  // alphabetic or numeric
bool is_white_space(char32_t c);   // the White_Space property
// False for controls, format characters, separators other than the space,
// surrogates, private use, unassigned code points and combining marks that
// would attach to a neighbouring character when printed.
bool is_printable(char32_t c);

// True for controls, format characters (the bidirectional embeddings,
// overrides and isolates among them, the zero-width ones, the byte order
// mark) and the line and paragraph separators: characters that show nothing
// of their own yet may hide or reorder the text around them.
bool is_hidden(char32_t c);

// Adds the UTF-8 bytes of `c` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

// `c` between single quotes, a quote or backslash preceded by a backslash and
// a character that is not printable written as \u{hex} ("'\u{feff}'").
std::string quoted_char(char32_t c);

}  // namespace kiv_zuverur::unicode
