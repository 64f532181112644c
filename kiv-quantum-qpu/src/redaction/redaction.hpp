// Redaction goes by the credential, not by a list of its spellings. A text
// is searched for every credential given, as written (in any ASCII letter
// case, a blank also as "+") and in every layer the text can carry, each
// layer undone and searched in turn, to any depth and in any order:
//
// - character escapes (JSON's, a program string's, a style sheet's,
//   percent, quoted-printable, HTML entities and Punycode labels;
//   `escapes`), one level at a time;
// - compatibility forms and characters that show nothing between others
//   (read in all their layers when they made ASCII anew), and UTF-8 read as
//   Latin-1 or Windows-1252 (`character_forms`);
// - strings joined as their reader joins them: JSON strings side by side,
//   the same member of many stream events, the data of events (`joints`);
// - base64 (either alphabet, padded or not, in groups), base32 (either
//   alphabet) and hexadecimal runs (also as bytes set apart),
//   read from any of their characters on (`encodings`); the bytes such a run
//   stands for are read as text (UTF-8, Latin-1 or UTF-16) or as bytes;
// - a dump's bytes, in hexadecimal, octal, binary digits or characters
//   (`hexdump`, `xxd`, `od`), and its column of characters (`dumps`), where
//   a credential shows with a dot for each byte past printable ASCII.
//
// The whole credential counts, and so does a cut-off head of 16 bytes or
// more, as far as the text goes on agreeing with it. A credential under 4
// bytes is not looked for. Where a layer only spells characters (escapes,
// forms, joined strings), the characters that spell the credential go, each
// where it stands; an encoded run found to hold one (after any number of
// layers below it) goes whole, for no part of it can be cut without leaving
// bits of the rest.
//
// Cost: each layer is one pass over the text it is read from, and a layer
// is read only when it differs from the text (an escape, a character past
// ASCII, a string, a long enough run stands in it). Runs shorter than the
// fewest characters that could encode a credential are passed over, and a
// long run already read is not read again. The work a text may cause is
// bounded by a multiple of its length; a text that would take more (layers
// nested past the depths below, or a pile of them) is not searched further:
// what is left unread is taken to hold a credential and goes whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_view.hpp"

namespace kiv_zuverur_qpu::redaction {

// What stands in a text where a credential was removed: "…" (U+2026).
inline constexpr std::string_view kRedacted = "\xE2\x80\xA6";
// Credentials this short would match too much of any text.
inline constexpr std::size_t kLeastCredentialBytes = 4;
// A cut-off head of a credential this long or longer counts too.
inline constexpr std::size_t kHeadBytes = 16;

// Layers nested deeper than this are not read, and what would be read
// there is taken to hold a credential: escapes inside escapes, strings
// joined inside joined strings, encoded runs inside encoded runs.
inline constexpr unsigned kMostEscapeLevels = 12;
inline constexpr unsigned kMostJoinLevels = 6;
inline constexpr unsigned kMostEncodedLevels = 6;
// The bytes of all layers read for one text: this many times its length,
// and a little more.
inline constexpr std::size_t kWorkPerByte = 64;
inline constexpr std::size_t kWorkBeyond = std::size_t{1} << 20;

// The credentials looked for, made ready once for many texts.
class Credentials {
 public:
  explicit Credentials(const std::vector<std::string_view>& texts);

  bool empty() const { return needles_.empty(); }

 private:
  friend class Finder;
  // One form of a credential as it is compared: ASCII letters in lower
  // case, a blank as "+"; and how many of its first bytes must agree.
  struct Needle {
    std::string folded;
    std::string bytes;
    std::size_t least;
  };
  // Adds a form of a credential, its head the first `head` bytes (by
  // default 16 when they end between two characters, else the whole);
  // answers how many bytes must agree.
  std::size_t add(std::string_view text, std::optional<std::size_t> head);

  std::vector<Needle> needles_;
  // The first two compared bytes of any needle, as a set of 65536 bits.
  std::vector<std::uint64_t> starts_ = std::vector<std::uint64_t>(1024, 0);
  // The fewest bytes any needle needs to be found, and the most any has.
  std::size_t fewest_ = 0;
  std::size_t longest_ = 0;
};

// The stretches of `text` that spell a credential in some layer, ascending,
// none touching another.
std::vector<Span> traces(std::string_view text, const Credentials& credentials);

// Whether `text` holds a trace of a credential.
bool holds(std::string_view text, const Credentials& credentials);

// `text` with each of `traces` (ascending, apart) replaced by "…". A text
// that reads as JSON stays JSON: a trace inside a string is cut there (an
// escape it reaches into goes whole), a number or literal it touches
// becomes the string "…", and the brackets, quotes and separators stay.
std::string replaced(std::string_view text, const std::vector<Span>& traces);

// `text` with each of `traces` (in order of their starts; those that overlap
// make one) replaced by "…", whatever the text is.
std::string replaced_plainly(std::string_view text, const std::vector<Span>& traces);

// `text` without a trace of any credential: `replaced` with its `traces`.
std::string redacted(std::string_view text, const Credentials& credentials);

}  // namespace kiv_zuverur_qpu::redaction
