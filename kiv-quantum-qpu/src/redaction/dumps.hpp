// The bytes a dump shows: lines of an offset (hexadecimal, octal or decimal
// digits, a colon after them or not) or of none, then groups of one width
// set apart by one to three blanks (or as far as the first stands from the
// offset), then, as a dump writes it, a column of
// the bytes as characters ("|ab.c|", ">ab.c<", or after two blanks). The
// groups are hexadecimal of any even width (two digits a byte, or words;
// `hexdump -C`, `xxd -g N`, `od -x`), octal of a byte or a word (`od -b`,
// `od`, `od -t o4`), binary digits of a byte (`xxd -b`), the cells of
// `od -c` and `od -a`, one character, escape, octal byte or name in four
// columns, or decimal numbers in cells of one width (`od -t u1`,
// `od -t d2`, `hexdump -d`) where lines of them run on. A line without an
// offset may stand behind the marks that quote it in mail ("> ", "| ").
#pragma once

#include <vector>

#include "text_view.hpp"

namespace kiv_zuverur_qpu::redaction {

// The bytes of every dump in the view as hexadecimal digits, line after line
// with the offsets and character columns left out, one layer for each way
// the groups read (a group of six octal digits is hexadecimal too): as
// written, and, where the groups are words, with each word's bytes in the
// other order too (a little-endian machine's `od -x` and `od` write the
// second byte first). Then the text of the dump's column of characters,
// line after line, so that what it shows over two lines reads as one; lines
// of that column alone count ("|POST /v1/jobs HT|"). A line of characters
// that spells the bytes of the line above it (`od -bc`, `od -A n -xc`), and
// a line without an offset under one with it, go with that line and add
// nothing. Every byte of a
// line stands for the whole line, so that what is found in it takes the line
// whole. None when the view holds no dump.
std::vector<View> dump_digits(const View& view);

}  // namespace kiv_zuverur_qpu::redaction
