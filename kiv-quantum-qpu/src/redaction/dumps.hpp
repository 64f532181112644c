// The bytes a dump shows: lines of an offset (hexadecimal or octal digits,
// a colon after them or not), then hexadecimal groups of one width (two
// digits a byte, or words of two, four or eight bytes) set apart by one to
// three blanks, then, as a dump writes it, a column of the bytes as
// characters ("|ab.c|", or after two blanks) that is no part of them. As
// `hexdump -C`, `xxd`, `od -x`, `od -t x1` and `hexdump` write them.
#pragma once

#include <vector>

#include "text_view.hpp"

namespace kiv_zuverur_qpu::redaction {

// The hexadecimal digits of every dump in the view, line after line with the
// offsets and character columns left out: as written, and, where the groups
// are words, with each word's bytes in the other order too (a little-endian
// machine's `od -x` writes the second byte first). Every digit of a line
// stands for the whole line, so that what is found in it takes the line
// whole. None when the view holds no dump.
std::vector<View> dump_digits(const View& view);

}  // namespace kiv_zuverur_qpu::redaction
