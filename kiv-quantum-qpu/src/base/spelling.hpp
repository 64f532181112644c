// How a text from outside may spell given bytes. A service that echoes a
// credential rarely writes it as it was given: it escapes it for a JSON
// string (any character as \uXXXX, "/" as \/, the short escapes), encodes it
// for a URL (any byte as %XX, a blank as "+"), does one inside the other, or
// wraps it onto a new line or breaks it with an invisible character. These
// read a text the way it may have been written and find such spellings from
// one place, without ever writing out the spellings themselves: the work is
// a small constant per character read, whatever the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur_qpu::spelling {

// One character as the text spells it from some place: the bytes it stands
// for (one byte, or the UTF-8 bytes of a character escaped as \uXXXX) and
// where its spelling ends.
struct Spelled {
  std::size_t end;
  std::array<char, 4> bytes;
  std::uint8_t size;

  std::string_view text() const { return {bytes.data(), size}; }
};

// The ways a place of a text may spell one character, each once.
class Spellings {
 public:
  // More ways than this would need escapes nested deeper than are read.
  static constexpr std::size_t kMost = 24;

  // Adds a way not yet among them.
  void add(const Spelled& spelled);
  // Adds a way known to be new.
  void add_new(const Spelled& spelled) {
    if (size_ < kMost) items_[size_++] = spelled;
  }
  const Spelled* begin() const { return items_.data(); }
  const Spelled* end() const { return items_.data() + size_; }
  std::size_t size() const { return size_; }

 private:
  // Left uninitialised: a place is read many times over, and only the first
  // `size_` items are ever read.
  std::array<Spelled, kMost> items_;
  std::size_t size_ = 0;
};

// True for the bytes that begin an escape: "%", "+" and "\".
bool is_escape_lead(char c);

// True for the bytes a break (`past_breaks`) may begin with, as written or
// as an escape's first byte.
bool may_begin_break(char c);

// The one byte a short escape written plainly at `at` stands for beside its
// own first byte, and where it ends: \" \/ \b \f \n \r \t, \u00XX of an
// ASCII character, %XX and "+", standing for a byte that begins no further
// escape. None for any other
// place, which `spellings_at` reads the long way. The callers that look
// at most places of a text use it to pass over them quickly.
std::optional<Spelled> short_escape_at(std::string_view text, std::size_t at);

// Every way the text at `at` spells one character: the byte itself; a
// percent escape (%XX, either case of hex digit) for the byte it encodes; "+"
// for a blank; a JSON escape (\" \\ \/ \b \f \n \r \t, or \uXXXX in either
// case of hex digit, a surrogate pair for a character past U+FFFF) for the
// character it stands for, and \u0080 to \u00FF also for that one byte, as
// encoders that take bytes for characters write them. Escapes are read one
// inside the other two deep, so that an escape written with escapes (a JSON
// text inside a JSON string, \\/; a percent-encoded JSON escape, %5C%2F; a
// JSON-escaped percent escape, \u00252F) spells what it stands for too.
// Nothing when `at` is at or past the text's end.
void spellings_at(std::string_view text, std::size_t at, Spellings& out);

// Where a run of breaks that wrap or hide nothing, beginning at `at`, ends
// at the farthest (`at` itself when none begins there): line breaks (CR, LF
// or CR LF) with the blanks and tabs that indent the line after them, and
// invisible characters (U+200B, U+200C, U+200D, U+2060, U+FEFF, U+00AD),
// each spelled as written or escaped. Read forward once, so a long run
// costs its length.
std::size_t past_breaks(std::string_view text, std::size_t at);

// How far the text spells a pattern from one place.
struct Reach {
  // Where the longest spelling of the whole pattern ends, when there is one.
  std::optional<std::size_t> whole;
  // Otherwise: the most bytes of the pattern (ending between two of its
  // characters) that the text spells from the place, and where the longest
  // spelling of those ends.
  std::size_t agreed = 0;
  std::size_t agreed_end = 0;
};

// Finds spellings of one pattern: each of its bytes spelled in any of the
// ways of `spellings_at`, ASCII letters in either case, and between two of
// its characters a run of breaks (`past_breaks`). It keeps its own room
// to work in, so one matcher serves a whole text, one place after another.
class Matcher {
 public:
  explicit Matcher(std::string pattern);

  Reach from(std::string_view text, std::size_t at);

 private:
  bool boundary(std::size_t i) const;

  std::string folded_;
  // Places reached after i bytes of the pattern, by i modulo 5: a character
  // read moves i on by 1 to 4 bytes.
  std::array<std::vector<std::size_t>, 5> reached_;
};

}  // namespace kiv_zuverur_qpu::spelling
