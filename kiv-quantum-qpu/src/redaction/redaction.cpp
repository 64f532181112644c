#include "redaction.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "character_forms.hpp"
#include "dumps.hpp"
#include "encodings.hpp"
#include "escapes.hpp"
#include "hash.hpp"
#include "joints.hpp"
#include "json.hpp"
#include "unicode.hpp"

namespace kiv_zuverur_qpu::redaction {

namespace {

// The fewest characters of a member's name that may encode a piece of a
// credential: four bytes in base64.
constexpr std::size_t kLeastEncodedName = 6;
// A piece read in a layer of its string spells at least this many bytes: a
// byte or two decoded from the end of a word ("…ce" as hexadecimal) says
// nothing.
constexpr std::size_t kLeastLayerPiece = 4;

// ASCII letters in lower case and a blank as "+", as bytes are compared.
constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (std::size_t b = 0; b < 256; ++b) folded[b] = static_cast<unsigned char>(b);
  for (std::size_t b = 'A'; b <= 'Z'; ++b) folded[b] = static_cast<unsigned char>(b - 'A' + 'a');
  folded[' '] = '+';
  return folded;
}();

unsigned char fold(char c) { return kFolded[static_cast<unsigned char>(c)]; }

std::size_t start_key(char a, char b) { return (static_cast<std::size_t>(fold(a)) << 8) | fold(b); }

}  // namespace

// How deep a text is being read, layer by layer.
struct Depth {
  unsigned escapes = 0;
  unsigned joins = 0;
  unsigned encoded = 0;
  // Whether the view is itself a text's compatibility forms (read again, it
  // would change nothing).
  bool forms = false;
};

// A run's text already read, by its digest.
struct RunKey {
  std::uint64_t high;
  std::uint64_t low;
  bool operator==(const RunKey&) const = default;
};
struct RunKeyHash {
  std::size_t operator()(const RunKey& key) const { return static_cast<std::size_t>(key.high ^ (key.low * 31)); }
};
namespace {

const std::array<bool, 256>& encoding_alphabet(Encoding encoding) {
  switch (encoding) {
    case Encoding::Base64: return detail::kAlphabets.base64;
    case Encoding::Base32: return detail::kAlphabets.base32;
    case Encoding::Base32Hex: return detail::kAlphabets.base32hex;
    case Encoding::Hex: return detail::kAlphabets.hex;
  }
  return detail::kAlphabets.base64;
}

// The bytes at either end of an encoded run's bytes that may be no text
// when the rest is: a run read from a character before its own start, or
// with characters of other text after it.
constexpr std::size_t kMostStrayBytes = 4;

// The extent of a run that could not be read to its end.
constexpr std::size_t kUnmeasured = static_cast<std::size_t>(-1);

// Runs this long are looked at for a period of at most kMostPeriod
// characters; the characters a spelling of one byte of a credential may take
// in the layers under a run, at most.
constexpr std::size_t kLeastPeriodicRun = 4096;
constexpr std::size_t kMostPeriod = 256;
constexpr std::size_t kSpellingsPerByte = 256;

// The shortest period of at most kMostPeriod characters with which the text
// repeats itself to its end; 0 when it has none.
std::size_t period_of(std::string_view text) {
  for (std::size_t period = 1; period <= kMostPeriod && period < text.size(); ++period) {
    if (text.substr(period) == text.substr(0, text.size() - period)) return period;
  }
  return 0;
}

// Runs shorter than this are read again rather than looked up.
constexpr std::size_t kLeastRememberedRun = 64;

// The bytes Latin-1 text is made of: printable ones, blanks and line breaks.
constexpr std::array<std::uint8_t, 256> kLatin1Text = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    table[b] = (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b >= 0xA0;
  }
  return table;
}();

// Bytes that read as Latin-1 text: mostly printable, with some past ASCII.
bool reads_as_latin1(std::string_view bytes) {
  std::size_t printable = 0;
  unsigned beyond = 0;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    beyond |= b;
    printable += kLatin1Text[b];
  }
  return (beyond & 0x80) != 0 && printable * 10 >= bytes.size() * 9;
}

// The controls text rarely holds: all but the tab and the line breaks.
constexpr std::array<std::uint8_t, 256> kControls = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < 0x20; ++b) table[b] = b != '\t' && b != '\n' && b != '\r';
  table[0x7F] = 1;
  return table;
}();

// Whether UTF-8 reads as text: one byte in twenty a control at most.
bool reads_as_text(std::string_view bytes) {
  std::size_t controls = 0;
  for (const char c : bytes) controls += kControls[static_cast<unsigned char>(c)];
  return controls * 20 <= bytes.size();
}

// Whether bytes hold a stretch of `fewest` base64 characters in a row:
// every such stretch holds one of the places `fewest` apart, so most of a
// text of other bytes is passed over without being read.
bool may_hold_a_run(std::string_view bytes, std::size_t fewest) {
  const auto& alphabet = detail::kAlphabets.base64;
  const auto in = [&](std::size_t at) { return alphabet[static_cast<unsigned char>(bytes[at])]; };
  for (std::size_t probe = fewest - 1; probe < bytes.size(); probe += fewest) {
    if (!in(probe)) continue;
    std::size_t from = probe;
    while (from > 0 && in(from - 1)) --from;
    std::size_t to = probe + 1;
    while (to < bytes.size() && in(to)) ++to;
    if (to - from >= fewest) return true;
  }
  return false;
}

// Which UTF-16 the bytes may be: many zero bytes in the odd places of
// ASCII written little-endian, in the even ones big-endian.
struct Utf16 {
  bool little = false;
  bool big = false;
};
Utf16 utf16_of(std::string_view bytes) {
  std::size_t even = 0;
  std::size_t odd = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    even += bytes[i] == '\0';
    odd += bytes[i + 1] == '\0';
  }
  const std::size_t units = bytes.size() / 2;
  return Utf16{odd * 4 >= units && units > 0, even * 4 >= units && units > 0};
}

// The stretches [from, to) of `bytes` that read as UTF-16 of one byte
// order: from a unit of an ASCII character (its high byte NUL, its low one
// not) on, over at most two other units in a row (characters past ASCII),
// and back over two such units before it.
std::vector<std::pair<std::size_t, std::size_t>> utf16_stretches(std::string_view bytes, bool little) {
  constexpr std::size_t kMostOthers = 2;
  const auto ascii = [&](std::size_t at) {
    const char low = little ? bytes[at] : bytes[at + 1];
    const char high = little ? bytes[at + 1] : bytes[at];
    return high == '\0' && low != '\0';
  };
  const auto other = [&](std::size_t at) { return bytes[at] != '\0' && bytes[at + 1] != '\0'; };
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  std::size_t last_end = 0;
  for (std::size_t at = 0; at + 1 < bytes.size();) {
    if (!ascii(at)) {
      ++at;
      continue;
    }
    std::size_t from = at;
    for (std::size_t back = 0; back < kMostOthers && from >= last_end + 2 && other(from - 2); ++back) from -= 2;
    std::size_t to = at + 2;
    std::size_t others = 0;
    for (std::size_t next = to; next + 1 < bytes.size();) {
      if (ascii(next)) {
        others = 0;
        next += 2;
        to = next;
      } else if (other(next) && ++others <= kMostOthers) {
        next += 2;
      } else {
        break;
      }
    }
    // The units past ASCII the stretch ends with belong to it.
    for (std::size_t tail = 0; tail < kMostOthers && to + 1 < bytes.size() && other(to); ++tail) to += 2;
    stretches.emplace_back(from, to);
    last_end = to;
    at = to;
  }
  return stretches;
}

}  // namespace

std::size_t Credentials::add(std::string_view text, std::optional<std::size_t> head) {
  if (text.size() < kLeastCredentialBytes) return text.size();
  Needle needle{std::string(text), std::string(text), text.size()};
  for (char& c : needle.folded) c = static_cast<char>(fold(c));
  // A head counts only when its 16 bytes end between two characters.
  if (head) {
    needle.least = std::max(*head, kLeastCredentialBytes);
  } else if (text.size() >= kHeadBytes &&
             (text.size() == kHeadBytes ||
              !kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(text[kHeadBytes])))) {
    needle.least = kHeadBytes;
  }
  const std::size_t least = needle.least;
  for (const Needle& held : needles_) {
    if (held.folded == needle.folded) return least;
  }
  const std::size_t key = start_key(text[0], text[1]);
  starts_[key >> 6] |= std::uint64_t{1} << (key & 63);
  fewest_ = needles_.empty() ? needle.least : std::min(fewest_, needle.least);
  longest_ = std::max(longest_, needle.folded.size());
  needles_.push_back(std::move(needle));
  return least;
}

Credentials::Credentials(const std::vector<std::string_view>& texts) {
  for (const std::string_view text : texts) {
    const std::size_t least = add(text, std::nullopt);
    // The credential as its compatibility forms read it, for the layer that
    // reads a text so; its head is the form of the credential's own head.
    const std::string form = compatible_text(text);
    if (form != text) {
      add(form, least < text.size() ? compatible_text(text.substr(0, least)).size() : form.size());
    }
    // The credential as a dump's column of characters shows it, each byte
    // past printable ASCII a dot: whole, and only when as many of its
    // characters show as a head has.
    std::string shown(text);
    std::size_t showing = 0;
    for (char& c : shown) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b >= 0x7F) {
        c = '.';
      } else {
        ++showing;
      }
    }
    if (shown != text && showing >= kHeadBytes) add(shown, shown.size());
    // The credential as `od -a` names its bytes, each without its high bit:
    // whole, as every byte still says something.
    std::string low(text);
    for (char& c : low) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    if (low != text) add(low, low.size());
  }
}

// Reads one text in every layer, marking what spells a credential.
class Finder {
 public:
  Finder(const Credentials& credentials, std::size_t text_bytes)
      : credentials_(credentials),
        fewest_(Fewest::for_bytes(credentials.fewest_)),
        budget_(text_bytes * kWorkPerByte + kWorkBeyond),
        name_may_join_([this](std::string_view name) { return may_join(name); }) {}

  // Marks the view and every layer under it; with no marks to keep,
  // answers at the first trace.
  // `strings`: whether the view's strings are to be joined (a layer of
  // escapes undone whose text's strings were joined already holds none that
  // those did not: it joins them only when an escape made new quotes).
  bool scan(const View& view, Depth depth, std::vector<Span>* marks, bool strings = true);

 private:
  // Calls `found(from, to)` for each place where `bytes` spell a credential
  // as written; answers true as soon as `found` does.
  template <class Found>
  bool plain(std::string_view bytes, Found&& found);
  // The same for each encoded run that holds one.
  // `view`, when given, is what `bytes` are read from: a run it joins from
  // stretches apart is narrowed to those it needs.
  template <class Found>
  bool runs(std::string_view bytes, Depth depth, Found&& found, const View* view = nullptr);
  bool run_holds(std::string_view bytes, const Run& run, Depth depth);
  // A run that holds a credential and goes on over breaks or is joined from
  // stretches apart, without the lines or stretches at either end that add
  // nothing to what it spells: the word after a wrapped header, or the
  // strings joined before and after it, are no part of it.
  Run narrowed(std::string_view bytes, const Run& run, const std::vector<std::size_t>& joints, Depth depth);
  // How many bytes of a credential the run spells at most, in any layer
  // under it (kUnmeasured when a layer could not be read); 0 when none.
  std::size_t reach_of(std::string_view bytes, const Run& run, Depth depth);
  bool decoded_holds(std::string_view bytes, Depth depth);
  // Calls `found(from, to)` for each stretch of `layer` that spells a
  // credential over the joints of its strings, each string read in any of
  // its own layers (`readings`): a piece as written, the next one in base64,
  // the last one in hexadecimal. Answers true as soon as `found` does.
  template <class Found>
  bool across_strings(const View& layer, const std::vector<Joined>& strings, Found&& found);
  // The readings of one string: as it stands first, then every layer it may
  // carry whole or at either end (escapes, compatibility forms, UTF-8 read
  // as Latin-1, a run of base64, base32 or hexadecimal), one inside another.
  void readings(std::string_view text, std::vector<std::string>& out);
  void add_reading(std::string text, std::vector<std::string>& out);
  // Takes `bytes` of work from the budget; false when it is spent.
  bool charge(std::size_t bytes) {
    if (bytes > budget_) {
      budget_ = 0;
      return false;
    }
    budget_ -= bytes;
    return true;
  }

  // Whether a member's name may hold a piece of a credential cut between it
  // and the string before or after it: it stands inside one, or its end
  // begins one, or its start ends one (an escape or a character past ASCII
  // in it may spell anything).
  bool may_join(std::string_view name);
  bool name_may_hold_a_piece(std::string_view name) const;
  // Whether `folded` stands inside a credential, or its end begins one, or
  // its start ends one, over `least` bytes or more.
  bool is_a_piece(std::string_view folded, std::size_t least) const;
  // Whether `name`, read whole in an encoding, spells such a piece of 4
  // bytes or more.
  bool decodes_to_a_piece(std::string_view name) const;

  const Credentials& credentials_;
  const Fewest fewest_;
  std::size_t budget_;
  std::unordered_map<RunKey, bool, RunKeyHash> runs_read_;
  std::vector<std::size_t> free_from_;
  // While a run's extent is measured, every layer is read to its end, and
  // `reach_` keeps the most bytes of a credential any trace spelled.
  bool measuring_ = false;
  std::size_t reach_ = 0;
  const NameMayJoin name_may_join_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, bool, NameHash, std::equal_to<>> names_read_;
  // For each needle and byte, the lengths of the needle's heads that end in
  // that byte: what a string may end with to begin a credential.
  std::vector<std::array<std::vector<std::uint16_t>, 256>> heads_ending_;
  // The readings past the first of strings read before (`readings`).
  std::unordered_map<std::string, std::vector<std::string>, NameHash, std::equal_to<>> readings_read_;
};

bool Finder::may_join(std::string_view name) {
  // Names come again and again (every record's, every event's): each is
  // looked at once.
  if (const auto known = names_read_.find(name); known != names_read_.end()) return known->second;
  const bool joins = name_may_hold_a_piece(name);
  names_read_.emplace(std::string(name), joins);
  return joins;
}

bool Finder::name_may_hold_a_piece(std::string_view name) const {
  std::string folded(name);
  for (char& c : folded) {
    if (c == '\\' || c == '%' || c == '&' || static_cast<unsigned char>(c) >= 0x80) return true;
    c = static_cast<char>(fold(c));
  }
  // A name that may be a piece in an encoding: as many characters of
  // base64's alphabets as the fewest bytes a piece read in a layer has, a
  // digit or a capital among them (names of words have neither, or one
  // capital at each word).
  if (name.size() >= kLeastEncodedName) {
    std::size_t capitals = 0;
    bool digit = false;
    bool encoded = true;
    for (const char c : name) {
      encoded = encoded && (detail::kAlphabets.base64[static_cast<unsigned char>(c)] || c == '=');
      digit = digit || (c >= '0' && c <= '9');
      capitals += c >= 'A' && c <= 'Z';
    }
    if (encoded && (digit || capitals * 4 >= name.size())) return true;
  }
  if (is_a_piece(folded, 1)) return true;
  // A name of letters alone is most often a word, and is joined only when
  // it decodes to a piece of a credential held: never on its looks.
  return name.size() >= kLeastEncodedName && decodes_to_a_piece(name);
}

bool Finder::is_a_piece(std::string_view folded, std::size_t least) const {
  for (const Credentials::Needle& needle : credentials_.needles_) {
    const std::string_view credential = needle.folded;
    if (folded.size() >= least && credential.find(folded) != std::string_view::npos) return true;
    const std::size_t most = std::min(folded.size(), credential.size());
    for (std::size_t k = least; k <= most; ++k) {
      if (folded.substr(folded.size() - k) == credential.substr(0, k)) return true;
      if (folded.substr(0, k) == credential.substr(credential.size() - k)) return true;
    }
  }
  return false;
}

bool Finder::decodes_to_a_piece(std::string_view name) const {
  std::string decoded;
  for (const Encoding encoding : {Encoding::Base64, Encoding::Base32, Encoding::Base32Hex, Encoding::Hex}) {
    const auto& alphabet = encoding_alphabet(encoding);
    std::size_t unpadded = name.size();
    while (unpadded > 0 && name[unpadded - 1] == '=' && encoding != Encoding::Hex) --unpadded;
    const std::string_view characters = name.substr(0, unpadded);
    if (!std::all_of(characters.begin(), characters.end(),
                     [&](char c) { return alphabet[static_cast<unsigned char>(c)]; })) {
      continue;
    }
    // Read from its first character, as the joints read a string that is a
    // run whole.
    decoded.clear();
    decode(encoding, characters, 0, decoded);
    for (char& c : decoded) c = static_cast<char>(fold(c));
    if (is_a_piece(decoded, kLeastLayerPiece)) return true;
  }
  return false;
}

template <class Found>
bool Finder::plain(std::string_view bytes, Found&& found) {
  const auto& needles = credentials_.needles_;
  if (bytes.size() < credentials_.fewest_) return false;
  free_from_.assign(needles.size(), 0);
  const std::uint64_t* starts = credentials_.starts_.data();
  const std::size_t last = bytes.size() - credentials_.fewest_;
  for (std::size_t at = 0; at <= last; ++at) {
    const std::size_t key = start_key(bytes[at], bytes[at + 1]);
    if (((starts[key >> 6] >> (key & 63)) & 1) == 0) continue;
    for (std::size_t n = 0; n < needles.size(); ++n) {
      const Credentials::Needle& needle = needles[n];
      if (at < free_from_[n] || bytes.size() - at < needle.least) continue;
      const std::string_view folded = needle.folded;
      std::size_t agreed = 0;
      const std::size_t most = std::min(folded.size(), bytes.size() - at);
      while (agreed < most && fold(bytes[at + agreed]) == static_cast<unsigned char>(folded[agreed])) ++agreed;
      // A head counts in whole characters of the credential.
      while (agreed < folded.size() && agreed > 0 &&
             kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(needle.bytes[agreed]))) {
        --agreed;
      }
      if (agreed < needle.least) continue;
      free_from_[n] = at + agreed;
      reach_ = std::max(reach_, agreed);
      if (found(at, at + agreed)) return true;
    }
  }
  return false;
}

template <class Found>
bool Finder::runs(std::string_view bytes, Depth depth, Found&& found, const View* view) {
  bool stop = false;
  each_run(bytes, fewest_, [&](const Run& run) {
    if (stop) return true;
    if (!run_holds(bytes, run, depth)) return false;
    const std::vector<std::size_t> joints =
        view != nullptr ? view->joints(run.start, run.start + run.characters) : std::vector<std::size_t>{};
    const Run held = run.characters > run.count || !joints.empty() ? narrowed(bytes, run, joints, depth) : run;
    stop = found(held.start, held.end);
    return true;
  });
  return stop;
}

std::size_t Finder::reach_of(std::string_view bytes, const Run& run, Depth depth) {
  const bool was_measuring = measuring_;
  const std::size_t was_reach = reach_;
  measuring_ = true;
  reach_ = 0;
  const bool held = run_holds(bytes, run, depth);
  const std::size_t reach = held ? reach_ : 0;
  measuring_ = was_measuring;
  reach_ = was_reach;
  return reach;
}

Run Finder::narrowed(std::string_view bytes, const Run& run, const std::vector<std::size_t>& joints, Depth depth) {
  // The run's stretches: its characters between the breaks it goes on over,
  // cut again where it joins stretches apart.
  const auto& alphabet = encoding_alphabet(run.encoding);
  const auto in = [&](std::size_t at) { return alphabet[static_cast<unsigned char>(bytes[at])]; };
  const std::size_t characters_end = run.start + run.characters;
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  std::size_t joint = 0;
  for (std::size_t at = run.start; at < characters_end;) {
    const std::size_t from = at;
    while (joint < joints.size() && joints[joint] <= from) ++joint;
    const std::size_t cut = joint < joints.size() ? std::min(joints[joint], characters_end) : characters_end;
    while (at < cut && in(at)) ++at;
    stretches.emplace_back(from, at);
    while (at < characters_end && !in(at)) ++at;
  }
  if (stretches.size() < 2) return run;
  const auto part = [&](std::size_t first, std::size_t last) {
    std::size_t count = 0;
    for (std::size_t i = first; i <= last; ++i) count += stretches[i].second - stretches[i].first;
    const std::size_t start = stretches[first].first;
    const std::size_t end = stretches[last].second;
    // The padding that ends a text cut short goes with it.
    std::size_t padded = end;
    while (run.encoding != Encoding::Hex && padded < bytes.size() && bytes[padded] == '=' && padded - end < 6) ++padded;
    return Run{run.encoding, start, end - start, last + 1 == stretches.size() ? run.end : padded, count};
  };
  // Whether the stretches first..last spell as much of the credential as
  // the whole run does. A run spells at least what any part of it does, so
  // the fewest stretches are found by halving, at its end and then at its
  // start. What could not be measured counts as spelling less: the run then
  // stays wider.
  const std::size_t whole = reach_of(bytes, run, depth);
  if (whole == 0 || whole == kUnmeasured) return run;
  const auto enough = [&](std::size_t first, std::size_t last) {
    const Run candidate = part(first, last);
    if (candidate.count < fewest_.of(run.encoding)) return false;
    const std::size_t reach = reach_of(bytes, candidate, depth);
    return reach != kUnmeasured && reach >= whole;
  };
  std::size_t low = 0;
  std::size_t high = stretches.size() - 1;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (enough(0, middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const std::size_t last = low;
  low = 0;
  high = last;
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (enough(middle, last)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return part(low, last);
}

bool Finder::run_holds(std::string_view bytes, const Run& run, Depth depth) {
  std::string_view characters = bytes.substr(run.start, run.characters);
  std::size_t count = run.count;
  // A run that repeats itself (a member's value over thousands of records,
  // joined) holds what its first period and a credential's longest
  // spelling after it hold.
  if (characters.size() >= kLeastPeriodicRun) {
    if (const std::size_t period = period_of(characters); period > 0) {
      const std::size_t kept = std::min(characters.size(), 2 * period + kSpellingsPerByte * credentials_.longest_);
      const auto& alphabet = encoding_alphabet(run.encoding);
      characters = characters.substr(0, kept);
      count = static_cast<std::size_t>(std::count_if(characters.begin(), characters.end(),
                                                     [&](char c) { return alphabet[static_cast<unsigned char>(c)]; }));
    }
  }
  std::optional<RunKey> key;
  // A run's extent is not remembered, only whether it held one.
  if (!measuring_ && run.characters >= kLeastRememberedRun) {
    kiv_zuverur::hash::Blake3Hasher hasher;
    hasher.update_u8(static_cast<std::uint8_t>(run.encoding)).update(characters);
    const kiv_zuverur::hash::Digest digest = hasher.finish();
    RunKey k{};
    std::memcpy(&k.high, digest.data(), 8);
    std::memcpy(&k.low, digest.data() + 8, 8);
    if (const auto known = runs_read_.find(k); known != runs_read_.end()) return known->second;
    key = k;
  }
  bool held = false;
  if (depth.encoded >= kMostEncodedLevels) {
    // Encoded this deep, it is not read: it may hold one.
    held = true;
    if (measuring_) reach_ = kUnmeasured;
  } else {
    Depth below = depth;
    ++below.encoded;
    std::string decoded;
    const std::size_t need = fewest_.of(run.encoding);
    for (std::size_t skip = 0; skip < alignments(run.encoding) && count >= skip + need; ++skip) {
      decoded.clear();
      decode(run.encoding, characters, skip, decoded);
      if (!charge(decoded.size())) {
        if (measuring_) reach_ = kUnmeasured;
        held = true;
        break;
      }
      if (decoded_holds(decoded, below)) {
        held = true;
        break;
      }
    }
  }
  if (key) runs_read_.emplace(*key, held);
  return held;
}

bool Finder::decoded_holds(std::string_view bytes, Depth depth) {
  if (bytes.size() < credentials_.fewest_) return false;
  // While a run's extent is measured, every trace is read to its end and
  // none answers at once: whether any was found is kept apart.
  bool any = false;
  const auto stop = [this, &any](std::size_t, std::size_t) {
    any = true;
    return !measuring_;
  };
  const auto unread = [this] {
    if (measuring_) reach_ = kUnmeasured;
    return true;
  };
  if (plain(bytes, stop)) return true;
  // Text, or text with a few bytes at either end that are no UTF-8: the
  // bits of characters written onto the run before or after it.
  for (std::size_t from = 0; from <= kMostStrayBytes && from < bytes.size(); ++from) {
    if (kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(bytes[from]))) continue;
    const auto invalid = kiv_zuverur::unicode::first_invalid(bytes.substr(from));
    const std::size_t to = invalid ? from + *invalid : bytes.size();
    if (bytes.size() - to > kMostStrayBytes) continue;
    if (to - from < credentials_.fewest_) break;
    // Bytes that only happen to be UTF-8 (most of a run read from the wrong
    // character) hold controls that text does not; they are read as bytes.
    const std::string_view text = bytes.substr(from, to - from);
    if (!reads_as_text(text)) break;
    return scan(View::of(text), depth, nullptr) || any;
  }
  const View read = View::of(bytes);
  // Bytes that are no UTF-8: another encoding's text, or bytes that may
  // carry an encoded run of their own.
  if (reads_as_latin1(bytes)) {
    const View latin1 = latin1_read(read);
    if (!charge(latin1.size())) return unread();
    if (scan(latin1, depth, nullptr)) return true;
  }
  const Utf16 utf16 = utf16_of(bytes);
  for (const bool little : {true, false}) {
    if (!(little ? utf16.little : utf16.big)) continue;
    const View wide = utf16_read(read, little);
    if (!charge(wide.size())) return unread();
    if (scan(wide, depth, nullptr)) return true;
  }
  // An encoded run inside other bytes stands there in one piece.
  if (may_hold_a_run(bytes, fewest_.base64) && runs(bytes, depth, stop)) return true;
  return any;
}

namespace {

// A string's readings: how many, at most, and how many layers deep.
constexpr std::size_t kMostReadings = 24;
constexpr unsigned kMostReadingLevels = 4;

// Whether a string may carry escapes, or characters past ASCII: only then is
// it read in those layers. "%", "=" and "&" count before what an escape of
// theirs has after them.
bool may_carry_escapes(std::string_view text) {
  const auto hex = [&](std::size_t at) {
    return at < text.size() && detail::kAlphabets.hex[static_cast<unsigned char>(text[at])];
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' || static_cast<unsigned char>(c) >= 0x80) return true;
    if ((c == '%' || c == '=') && hex(at + 1) && hex(at + 2)) return true;
    if (c == '%' && at + 1 < text.size() && (text[at + 1] == 'u' || text[at + 1] == 'U')) return true;
    if (c == '&' && at + 1 < text.size() && text[at + 1] != ' ') return true;
    if (c == '-' && text.substr(at).starts_with("--") && at >= 2 && text.substr(at - 2, 2) == "xn") return true;
  }
  return false;
}

// Strings this long or shorter have their readings kept, so that a string
// written again (a member's value over many records) is read once.
constexpr std::size_t kMostRememberedReading = 256;
constexpr std::size_t kMostRememberedReadings = std::size_t{1} << 16;

// One step of the search over the joints: a needle's head of `length`
// bytes read to the end of a string, reached from `from` bytes after the
// string before (or begun in this one), through its reading `reading`.
struct Reached {
  std::uint32_t needle;
  std::uint32_t length;
  std::uint32_t from;
  std::uint32_t reading;
  bool begun;
};

}  // namespace

void Finder::add_reading(std::string text, std::vector<std::string>& out) {
  if (text.empty() || out.size() >= kMostReadings) return;
  if (std::find(out.begin(), out.end(), text) != out.end()) return;
  if (!charge(text.size())) return;
  out.push_back(std::move(text));
}

void Finder::readings(std::string_view text, std::vector<std::string>& out) {
  out.clear();
  out.emplace_back(text);
  // Too short to spell a piece in any layer: six characters are the fewest
  // of base64 for one, and of an entity for a byte.
  if (text.size() < kLeastEncodedName) return;
  const bool escapes = may_carry_escapes(text);
  const bool remembered = text.size() <= kMostRememberedReading;
  if (remembered && escapes) {
    if (const auto known = readings_read_.find(text); known != readings_read_.end()) {
      out.insert(out.end(), known->second.begin(), known->second.end());
      return;
    }
  }
  // Layer by layer, the nearest first, so that what fills the readings is
  // what lies nearest: each reading that is text is read again, as deep as
  // the readings go.
  std::array<unsigned, kMostReadings> levels{};
  std::string decoded;
  bool read_in_layers = false;
  for (std::size_t next = 0; next < out.size() && out.size() < kMostReadings; ++next) {
    if (levels[next] >= kMostReadingLevels) continue;
    // Room for every reading is kept, so this stays where it is.
    const std::string& here = out[next];
    // Bytes decoded that are no text are compared, not read again.
    if (here.size() < kLeastLayerPiece ||
        (next > 0 && (kiv_zuverur::unicode::first_invalid(here).has_value() || !reads_as_text(here)))) {
      continue;
    }
    if (next == 0 ? escapes : may_carry_escapes(here)) {
      read_in_layers = true;
      const View view = View::of(here);
      if (auto undone = unescaped(view)) add_reading(std::string(undone->view.bytes()), out);
      if (auto forms = compatible(view)) add_reading(std::string(forms->bytes()), out);
      if (auto latin1 = latin1_undone(view)) add_reading(std::string(latin1->bytes()), out);
    }
    // A run of an encoding that is the whole string, or stands at its start
    // or at its end, long enough for a piece.
    const std::string_view at = here;
    for (const Encoding encoding : {Encoding::Base64, Encoding::Base32, Encoding::Base32Hex, Encoding::Hex}) {
      const std::size_t least = Fewest::for_bytes(kLeastLayerPiece).of(encoding);
      const auto& alphabet = encoding_alphabet(encoding);
      const auto in = [&](char c) { return alphabet[static_cast<unsigned char>(c)]; };
      std::size_t unpadded = at.size();
      while (unpadded > 0 && at[unpadded - 1] == '=' && encoding != Encoding::Hex) --unpadded;
      std::size_t lead = 0;
      while (lead < unpadded && in(at[lead])) ++lead;
      if (lead == unpadded) {
        if (lead < least) continue;
        decoded.clear();
        decode(encoding, at.substr(0, unpadded), 0, decoded);
        add_reading(decoded, out);
        continue;
      }
      std::size_t trail = 0;
      while (trail < unpadded && in(at[unpadded - 1 - trail])) ++trail;
      if (lead >= least) {
        decoded.clear();
        decode(encoding, at.substr(0, lead), 0, decoded);
        add_reading(decoded + std::string(at.substr(lead)), out);
      }
      for (std::size_t skip = 0; skip < alignments(encoding) && trail >= skip + least; ++skip) {
        decoded.assign(at.substr(0, unpadded - trail));
        decode(encoding, at.substr(unpadded - trail, trail), skip, decoded);
        add_reading(decoded, out);
      }
    }
    for (std::size_t added = next + 1; added < out.size(); ++added) {
      if (levels[added] == 0) levels[added] = levels[next] + 1;
    }
  }
  // Only what was read in escapes or forms is worth remembering: the rest is
  // read again faster than it is looked up.
  if (remembered && read_in_layers && readings_read_.size() < kMostRememberedReadings) {
    readings_read_.emplace(std::string(text), std::vector<std::string>(out.begin() + 1, out.end()));
  }
}

template <class Found>
bool Finder::across_strings(const View& layer, const std::vector<Joined>& strings, Found&& found) {
  if (strings.size() < 2) return false;
  const auto& needles = credentials_.needles_;
  if (heads_ending_.empty()) {
    heads_ending_.resize(needles.size());
    for (std::size_t n = 0; n < needles.size(); ++n) {
      const std::string& folded = needles[n].folded;
      for (std::size_t k = 1; k < folded.size(); ++k) {
        heads_ending_[n][static_cast<unsigned char>(folded[k - 1])].push_back(static_cast<std::uint16_t>(k));
      }
    }
  }
  const std::string_view bytes = layer.bytes();
  // What each of the last strings reached, newest last: a credential spans
  // at most as many strings as it has bytes.
  std::vector<std::vector<Reached>> window;
  std::vector<std::size_t> window_strings;
  // The vectors of the window dropped, kept for the next strings: most
  // strings reach a head of a byte or two.
  std::vector<std::vector<Reached>> spare;
  const auto forget = [&](std::size_t first, std::size_t last) {
    for (std::size_t w = first; w < last; ++w) {
      window[w].clear();
      spare.push_back(std::move(window[w]));
    }
    window.erase(window.begin() + static_cast<std::ptrdiff_t>(first),
                 window.begin() + static_cast<std::ptrdiff_t>(last));
    window_strings.erase(window_strings.begin() + static_cast<std::ptrdiff_t>(first),
                         window_strings.begin() + static_cast<std::ptrdiff_t>(last));
  };
  const std::size_t most_window = credentials_.longest_ + 1;
  std::vector<std::string> read;
  read.reserve(kMostReadings);
  std::vector<Span> chain;
  std::vector<Reached> reached;
  for (std::size_t s = 0; s < strings.size(); ++s) {
    const Joined& string = strings[s];
    if (string.apart) forget(0, window.size());
    if (string.to <= string.from) continue;
    const std::vector<Reached>* before = window.empty() ? nullptr : &window.back();
    readings(bytes.substr(string.from, string.to - string.from), read);
    reached.clear();
    for (std::size_t r = 0; r < read.size(); ++r) {
      const std::string& text = read[r];
      for (std::size_t n = 0; n < needles.size(); ++n) {
        const std::string& folded = needles[n].folded;
        // Heads read to the string before, going on in this one.
        if (before != nullptr) {
          for (const Reached& step : *before) {
            if (step.needle != n) continue;
            const std::size_t most = std::min(text.size(), folded.size() - step.length);
            std::size_t agreed = 0;
            while (agreed < most && fold(text[agreed]) == static_cast<unsigned char>(folded[step.length + agreed])) {
              ++agreed;
            }
            if (agreed == 0 || (r > 0 && agreed < kLeastLayerPiece)) continue;
            const std::size_t length = step.length + agreed;
            if (length >= needles[n].least) {
              // Found: each string of the chain goes, a reading as written
              // by the bytes that spell it, any other whole.
              chain.clear();
              // This string's bytes [from, to) as its reading `reading` reads
              // them: as written, those bytes; read in another layer, all.
              const auto mark = [&](std::size_t at, std::size_t reading, std::size_t from, std::size_t to) {
                const Joined& piece = strings[at];
                if (reading == 0) {
                  layer.spell(piece.from + from, piece.from + to, chain);
                } else {
                  layer.spell(piece.from, piece.to, chain);
                }
              };
              mark(s, r, 0, agreed);
              std::uint32_t want = step.length;
              for (std::size_t w = window.size(); w-- > 0;) {
                const auto at = std::find_if(window[w].begin(), window[w].end(), [&](const Reached& candidate) {
                  return candidate.needle == n && candidate.length == want;
                });
                if (at == window[w].end()) break;
                const std::size_t piece = window_strings[w];
                const std::size_t piece_bytes = strings[piece].to - strings[piece].from;
                if (at->begun) {
                  mark(piece, at->reading, piece_bytes - at->length, piece_bytes);
                  break;
                }
                mark(piece, at->reading, 0, piece_bytes);
                want = at->from;
              }
              reach_ = std::max(reach_, length);
              for (const Span& span : chain) {
                if (found(span.start, span.end)) return true;
              }
            }
            if (agreed == text.size() && length < folded.size()) {
              reached.push_back(Reached{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(length), step.length,
                                        static_cast<std::uint32_t>(r), false});
            }
          }
        }
        // Heads begun at this string's end.
        for (const std::uint16_t k : heads_ending_[n][fold(text.back())]) {
          if (k > text.size() || k >= needles[n].least || (r > 0 && k < kLeastLayerPiece)) continue;
          bool agrees = true;
          for (std::size_t i = 0; i < k && agrees; ++i) {
            agrees = fold(text[text.size() - k + i]) == static_cast<unsigned char>(folded[i]);
          }
          if (agrees) {
            reached.push_back(Reached{static_cast<std::uint32_t>(n), k, 0, static_cast<std::uint32_t>(r), true});
          }
        }
      }
    }
    // One way to each head is enough.
    std::sort(reached.begin(), reached.end(), [](const Reached& a, const Reached& b) {
      return a.needle != b.needle ? a.needle < b.needle : a.length < b.length;
    });
    reached.erase(
        std::unique(reached.begin(), reached.end(),
                    [](const Reached& a, const Reached& b) { return a.needle == b.needle && a.length == b.length; }),
        reached.end());
    if (reached.empty()) {
      forget(0, window.size());
      continue;
    }
    if (spare.empty()) spare.emplace_back();
    window.push_back(std::move(spare.back()));
    spare.pop_back();
    window.back().swap(reached);
    window_strings.push_back(s);
    if (window.size() > most_window) forget(0, 1);
  }
  return false;
}

bool Finder::scan(const View& view, Depth depth, std::vector<Span>* marks, bool strings) {
  // The layers under this one are read anew in their own forms.
  const bool forms_read = depth.forms;
  depth.forms = false;
  // With marks to keep, every trace is marked and the answer is whether any
  // was; without, the first trace answers.
  const bool first_answers = marks == nullptr && !measuring_;
  bool found = false;
  const auto note = [&](const View& in, std::size_t from, std::size_t to) {
    found = true;
    if (marks != nullptr) in.spell(from, to, *marks);
    return first_answers;
  };
  const auto here = [&](std::size_t from, std::size_t to) { return note(view, from, to); };
  // What cannot be read further, within the depths and the budget, is
  // taken to hold a credential: the whole view goes.
  const auto unread = [&] {
    if (measuring_) reach_ = kUnmeasured;
    return note(view, 0, view.size());
  };
  // A layer under this one read whole.
  const auto below = [&](const View& layer, Depth deeper, bool its_strings) {
    if (!scan(layer, deeper, marks, its_strings)) return false;
    found = true;
    return first_answers;
  };

  if (plain(view.bytes(), here)) return true;
  if (runs(view.bytes(), depth, here, &view)) return true;

  const JoinedStrings joints = strings ? joined_strings(view, &name_may_join_) : JoinedStrings{};
  const std::vector<View>& joined = joints.layers;
  if (auto undone = unescaped(view)) {
    Depth deeper = depth;
    ++deeper.escapes;
    const bool its_strings = undone->new_quotes || (strings && joined.empty());
    if (depth.escapes >= kMostEscapeLevels || !charge(undone->view.size()) ? unread()
                                                                           : below(undone->view, deeper, its_strings)) {
      return true;
    }
    // Escapes may spell the bytes of another encoding, one escape a byte
    // ("%41%00", "\u0041\u0000", "&#xe4;&#x0;"): the bytes they spell (a
    // character up to U+00FF as its one byte) are read as UTF-16, each
    // stretch that has NUL bytes where UTF-16 has them, and as UTF-32 where
    // NUL bytes stand three in a row.
    if (depth.escapes < kMostEscapeLevels && undone->view.bytes().find('\0') != std::string_view::npos) {
      const std::optional<View> as_bytes = code_points_as_bytes(undone->view);
      const View& spelled = as_bytes ? *as_bytes : undone->view;
      if (as_bytes && !charge(as_bytes->size())) return unread();
      for (const bool little : {true, false}) {
        for (const auto& [from, to] : utf16_stretches(spelled.bytes(), little)) {
          if (to - from < 2 * credentials_.fewest_) continue;
          ViewBuilder stretch(spelled);
          stretch.copy(from, to);
          const View wide = utf16_read(stretch.finish(), little);
          if (!charge(wide.size()) ? unread() : below(wide, deeper, false)) return true;
        }
      }
      if (spelled.bytes().find(std::string_view("\0\0\0", 3)) != std::string_view::npos) {
        for (const bool little : {true, false}) {
          for (std::size_t from = 0; from < 4; ++from) {
            const View wide = utf32_read(spelled, little, from);
            if (!charge(wide.size()) ? unread() : below(wide, deeper, false)) return true;
          }
        }
      }
    }
  }
  bool ascii_anew = false;
  if (auto forms = forms_read ? std::nullopt : compatible(view, &ascii_anew)) {
    const auto there = [&](std::size_t from, std::size_t to) { return note(*forms, from, to); };
    // Characters that read as ASCII (full-width ones) may spell escapes and
    // encoded runs: that layer is read in all its own layers. Otherwise
    // (marks apart from their letters, breaks dropped) it is searched as it
    // stands: runs already go on over breaks.
    Depth deeper = depth;
    deeper.forms = true;
    if (!charge(forms->size()) ? unread() : ascii_anew ? below(*forms, deeper, false) : plain(forms->bytes(), there)) {
      return true;
    }
  }
  if (auto latin1 = latin1_undone(view)) {
    // What UTF-8 read as Latin-1 wrote may itself be any layer (full-width
    // letters, escapes): it is read in all of them, as one more level.
    Depth deeper = depth;
    ++deeper.escapes;
    if (depth.escapes >= kMostEscapeLevels || !charge(latin1->size()) ? unread() : below(*latin1, deeper, false)) {
      return true;
    }
  }
  if (joints.with_names) {
    const auto there = [&](std::size_t from, std::size_t to) { return note(*joints.with_names, from, to); };
    if (!charge(joints.with_names->size()) ? unread() : plain(joints.with_names->bytes(), there)) return true;
  }
  // A credential cut over strings, each piece in a layer of its own.
  const auto original = [&](std::size_t from, std::size_t to) {
    found = true;
    if (marks != nullptr) add_span(*marks, Span{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)});
    return first_answers;
  };
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (across_strings(joined[i], joints.strings[i], original)) return true;
  }
  if (joints.with_names && across_strings(*joints.with_names, joints.names_strings, original)) return true;
  for (const View& layer : joined) {
    Depth deeper = depth;
    ++deeper.joins;
    if (depth.joins >= kMostJoinLevels || !charge(layer.size()) ? unread() : below(layer, deeper, true)) return true;
  }
  // A dump's bytes, read as the run of hexadecimal its lines spell.
  for (const View& layer : dump_digits(view)) {
    Depth deeper = depth;
    ++deeper.encoded;
    if (depth.encoded >= kMostEncodedLevels || !charge(layer.size()) ? unread() : below(layer, deeper, false)) {
      return true;
    }
  }
  return found;
}

namespace {

// The spans sorted, those that touch or overlap joined.
std::vector<Span> merged(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  std::vector<Span> out;
  for (const Span& span : spans) add_span(out, span);
  return out;
}

bool is_structural(char c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',' || c == ' ' || c == '\t' || c == '\n' ||
         c == '\r';
}

// A span widened to whole UTF-8 characters.
Span whole_characters(std::string_view text, Span span) {
  while (span.start > 0 && kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(text[span.start]))) {
    --span.start;
  }
  while (span.end < text.size() && kiv_zuverur::unicode::is_continuation(static_cast<unsigned char>(text[span.end]))) {
    ++span.end;
  }
  return span;
}

// The content [from, to) of one JSON string with the parts of `traces`
// inside it replaced, each widened to the escapes it reaches into.
void replace_in_string(std::string_view text, std::size_t from, std::size_t to, const std::vector<Span>& traces,
                       std::size_t first, std::string& out) {
  std::vector<Span> parts;
  for (std::size_t t = first; t < traces.size() && traces[t].start < to; ++t) {
    const std::size_t a = std::max<std::size_t>(traces[t].start, from);
    const std::size_t b = std::min<std::size_t>(traces[t].end, to);
    if (a < b) parts.push_back(Span{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
  }
  if (parts.empty()) {
    out.append(text.substr(from, to - from));
    return;
  }
  // Where each escape of the string begins and ends.
  std::vector<Span> escapes;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] != '\\') continue;
    const std::size_t length = i + 1 < to && text[i + 1] == 'u' ? 6 : 2;
    escapes.push_back(Span{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(std::min(i + length, to))});
    i += length - 1;
  }
  std::vector<Span> widened;
  for (Span part : parts) {
    for (const Span& escape : escapes) {
      if (escape.start < part.start && part.start < escape.end) part.start = escape.start;
      if (escape.start < part.end && part.end < escape.end) part.end = escape.end;
    }
    add_span(widened, whole_characters(text, part));
  }
  std::size_t kept = from;
  for (const Span& part : widened) {
    out.append(text.substr(kept, part.start - kept));
    out.append(kRedacted);
    kept = part.end;
  }
  out.append(text.substr(kept, to - kept));
}

std::string json_replaced(std::string_view text, const std::vector<Span>& traces) {
  std::string out;
  out.reserve(text.size());
  std::size_t first = 0;  // the first trace that may still reach the text read
  const auto touched = [&](std::size_t from, std::size_t to) {
    while (first < traces.size() && traces[first].end <= from) ++first;
    return first < traces.size() && traces[first].start < to;
  };
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '"') {
      std::size_t end = at + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end, text.size());
      out += '"';
      if (touched(at + 1, end)) {
        replace_in_string(text, at + 1, end, traces, first, out);
      } else {
        out.append(text.substr(at + 1, end - at - 1));
      }
      if (end < text.size()) out += '"';
      at = end + 1;
    } else if (is_structural(c)) {
      out += c;
      ++at;
    } else {
      std::size_t end = at;
      while (end < text.size() && !is_structural(text[end]) && text[end] != '"') ++end;
      if (touched(at, end)) {
        out += '"';
        out.append(kRedacted);
        out += '"';
      } else {
        out.append(text.substr(at, end - at));
      }
      at = end;
    }
  }
  return out;
}

}  // namespace

std::vector<Span> traces(std::string_view text, const Credentials& credentials) {
  if (credentials.empty() || text.size() < kLeastCredentialBytes) return {};
  if (text.size() > kMostViewBytes) return {Span{0, static_cast<std::uint32_t>(kMostViewBytes)}};
  const View view = View::of(text);
  Finder finder(credentials, text.size());
  std::vector<Span> marks;
  finder.scan(view, Depth{}, &marks);
  return merged(std::move(marks));
}

bool holds(std::string_view text, const Credentials& credentials) {
  if (credentials.empty() || text.size() < kLeastCredentialBytes) return false;
  if (text.size() > kMostViewBytes) return true;
  Finder finder(credentials, text.size());
  return finder.scan(View::of(text), Depth{}, nullptr);
}

std::string replaced(std::string_view text, const std::vector<Span>& traces) {
  if (traces.empty()) return std::string(text);
  if (text.size() > kMostViewBytes) return std::string(kRedacted);
  if (kiv_zuverur::json::read(text).ok()) return json_replaced(text, traces);
  return replaced_plainly(text, traces);
}

std::string replaced_plainly(std::string_view text, const std::vector<Span>& traces) {
  std::string out;
  std::size_t kept = 0;
  for (const Span& trace : traces) {
    const Span span = whole_characters(text, trace);
    if (span.start < kept) {
      kept = std::max<std::size_t>(kept, span.end);
      continue;
    }
    out.append(text.substr(kept, span.start - kept));
    out.append(kRedacted);
    kept = span.end;
  }
  out.append(text.substr(kept));
  return out;
}

std::string redacted(std::string_view text, const Credentials& credentials) {
  return replaced(text, traces(text, credentials));
}

}  // namespace kiv_zuverur_qpu::redaction
