// Two ways a text may show the same characters in other ones: compatibility
// forms (full-width letters, ligatures, letters with their marks composed or
// apart, another case of a letter beyond ASCII) with characters that show
// nothing between them (line breaks and their indentation, zero-width
// characters, soft hyphens, controls, the NUL bytes of UTF-16); and UTF-8
// read byte by byte as Latin-1 (or Windows-1252) and written again ("Ã©"
// for "é").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text_view.hpp"

namespace kiv_zuverur_qpu::redaction {

// The view read in compatibility forms: each character past ASCII by its
// compatibility decomposition, case-folded (ASCII letters keep their case:
// they are compared without it, and base64 needs it), and every character
// that shows nothing dropped, together with the blanks that indent the line
// after a line break. None when that changes nothing. `ascii_anew`, when
// given, is told whether a character past ASCII read as ASCII characters
// alone (a full-width letter, a ligature, a superscript digit): the layer may
// then hold escapes or encoded runs the view did not.
std::optional<View> compatible(const View& view, bool* ascii_anew = nullptr);

// `text` read the same way.
std::string compatible_text(std::string_view text);

// The view with each character U+0080 to U+00FF, and each of Windows-1252's
// characters for the bytes 0x80 to 0x9F, read as the one byte it stands for
// in those encodings. None when the view shows no such bytes read after a
// byte that begins a UTF-8 character.
std::optional<View> latin1_undone(const View& view);

// Bytes that are not UTF-8 read as Latin-1 text, each byte past ASCII as
// its character in UTF-8.
View latin1_read(const View& view);

// Bytes read as UTF-16 (little- or big-endian) and written in UTF-8; a code
// unit that makes no character is left out.
View utf16_read(const View& view, bool little_endian);

// Bytes read as UTF-32 (little- or big-endian) from byte `from` on, in
// UTF-8; a unit that is no character is left out.
View utf32_read(const View& view, bool little_endian, std::size_t from);

// The view with each character U+0080 to U+00FF read as the one byte it
// stands for: what escapes of one byte each (\u00e4, &#xE4;) spell when
// they write the bytes of another encoding, one escape a byte. None when no
// such character stands in it.
std::optional<View> code_points_as_bytes(const View& view);

}  // namespace kiv_zuverur_qpu::redaction
