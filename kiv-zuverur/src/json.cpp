#include "json.hpp"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::json {

namespace {

Error too_deep(std::size_t most) {
  return Error{"arrays and objects nested more than " + std::to_string(most) + " deep"};
}

// Follows a JSON text character by character, telling which characters lie
// inside a string (its quotes and escapes included), so that brackets there
// are not counted.
class StringTracker {
 public:
  enum class Where { outside, inside, closing };
  Where step(char c) {
    if (!in_string_) {
      if (c != '"') return Where::outside;
      in_string_ = true;
      return Where::inside;
    }
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
      return Where::closing;
    }
    return Where::inside;
  }

 private:
  bool in_string_ = false;
  bool escaped_ = false;
};

// The end of the JSON value that starts at `at`, found without reading it:
// past a string's closing quote, a bracket's partner, or a scalar's last
// character; the text's size when it does not end.
std::size_t value_end(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  StringTracker strings;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    const StringTracker::Where where = strings.step(c);
    if (where == StringTracker::Where::closing && depth == 0) return i + 1;
    if (where != StringTracker::Where::outside) continue;
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      return i;
    }
  }
  return text.size();
}

std::size_t past_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hexadecimal digits at `at`, or -1.
long hex4(std::string_view text, std::size_t at) {
  if (text.size() - at < 4) return -1;
  long value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = hex_digit(text[at + k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The code point of the escape `\u…` (a surrogate pair read as one) at
// `at` (its backslash) in the literal's inside, and the escape's length;
// nothing when the general reader refuses it.
std::optional<std::pair<char32_t, std::size_t>> unicode_escape(std::string_view inside, std::size_t at) {
  const long high = hex4(inside, at + 2);
  if (high < 0 || (high >= 0xDC00 && high <= 0xDFFF)) return std::nullopt;
  if (high < 0xD800 || high > 0xDBFF) return std::pair{static_cast<char32_t>(high), std::size_t{6}};
  if (inside.size() - at < 8 || inside[at + 6] != '\\' || inside[at + 7] != 'u') return std::nullopt;
  const long low = hex4(inside, at + 8);
  if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
  return std::pair{static_cast<char32_t>(0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00)), std::size_t{12}};
}

std::size_t put_utf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The escape's value and length at `at` (its backslash), nothing when the
// general reader refuses it.
std::optional<std::pair<char32_t, std::size_t>> escape_at(std::string_view inside, std::size_t at) {
  if (at + 1 >= inside.size()) return std::nullopt;
  switch (inside[at + 1]) {
    case '"': return std::pair{U'"', std::size_t{2}};
    case '\\': return std::pair{U'\\', std::size_t{2}};
    case '/': return std::pair{U'/', std::size_t{2}};
    case 'b': return std::pair{U'\b', std::size_t{2}};
    case 'f': return std::pair{U'\f', std::size_t{2}};
    case 'n': return std::pair{U'\n', std::size_t{2}};
    case 'r': return std::pair{U'\r', std::size_t{2}};
    case 't': return std::pair{U'\t', std::size_t{2}};
    case 'u': return unicode_escape(inside, at);
    default: return std::nullopt;
  }
}

}  // namespace

bool take_string_literal(std::string& text, std::size_t begin, std::size_t end) {
  if (end > text.size() || end - begin < 2 || text[begin] != '"' || text[end - 1] != '"') return false;
  const std::string_view inside = std::string_view(text).substr(begin + 1, end - begin - 2);
  if (unicode::first_invalid(inside)) return false;
  // Checked whole before a byte is written, so that a refusal leaves the
  // text as it was.
  for (std::size_t i = 0; i < inside.size();) {
    const auto c = static_cast<unsigned char>(inside[i]);
    if (c < 0x20 || c == '"') return false;
    if (c != '\\') {
      ++i;
      continue;
    }
    const auto escape = escape_at(inside, i);
    if (!escape) return false;
    i += escape->second;
  }
  // Every escape is at least as long as what it stands for, so the value is
  // written over the text from its start without overtaking what is read.
  std::size_t written = 0;
  for (std::size_t i = 0; i < inside.size();) {
    if (inside[i] != '\\') {
      text[written++] = inside[i++];
      continue;
    }
    const auto [c, length] = *escape_at(inside, i);
    written += put_utf8(&text[written], c);
    i += length;
  }
  text.resize(written);
  return true;
}

std::optional<std::string_view> top_member_text(std::string_view text, std::string_view name) {
  std::optional<std::string_view> found;
  std::size_t at = past_blanks(text, 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  at = past_blanks(text, at + 1);
  while (at < text.size() && text[at] == '"') {
    const std::size_t name_end = value_end(text, at);
    if (name_end >= text.size()) return std::nullopt;
    const std::string_view written = text.substr(at + 1, name_end - at - 2);
    at = past_blanks(text, name_end);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    const std::size_t start = past_blanks(text, at + 1);
    const std::size_t end = value_end(text, start);
    // Written more than once, the member reads as its last value.
    if (written == name) found = text.substr(start, end - start);
    at = past_blanks(text, end);
    if (at >= text.size() || text[at] != ',') break;
    at = past_blanks(text, at + 1);
  }
  return found;
}

namespace {

// The reader's description of a fault quotes the token it last read, which
// may be a whole unterminated string of the text; that token is shown as an
// excerpt.
std::string bounded_description(std::string_view what) {
  constexpr std::string_view kLastRead = "last read: '";
  const std::size_t at = what.find(kLastRead);
  if (at == std::string_view::npos || !what.ends_with('\'')) return std::string(what);
  const std::size_t token = at + kLastRead.size();
  if (what.size() < token + 1) return std::string(what);
  return std::string(what.substr(0, token)) + text::excerpt(what.substr(token, what.size() - 1 - token)) + "'";
}

}  // namespace

// For a text that is not JSON the count may be off; the reader refuses such
// a text anyway.
Status text_nesting_within(std::string_view text, std::size_t most) {
  std::size_t depth = 0;
  StringTracker strings;
  for (const char c : text) {
    if (strings.step(c) != StringTracker::Where::outside) continue;
    if (c == '[' || c == '{') {
      if (++depth > most) return too_deep(most);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return success();
}

namespace {

// Builds a document from the reader's events in time linear in its size: a
// member is appended to its object's storage, and a name already there is
// found by an index of the object's names, built once the object is past a
// few members, rather than by a search of the object at every member (the
// ordered object's own insertion searches it, which makes an object of n
// members cost n²/2 name comparisons). A name written twice keeps its first
// place and takes its last value, as the ordered object's insertion does.
class DocumentBuilder {
  using Members = Json::object_t::Container;

 public:
  explicit DocumentBuilder(Json& root) : root_(root) {}

 protected:
  // A value read: the root, the next element of the array being read, or
  // the value of the member just named.
  template <class Value>
  Json* put(Value&& v) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(v));
      return &root_;
    }
    Open& top = open_.back();
    if (top.value->is_array()) {
      auto& array = top.value->get_ref<Json::array_t&>();
      array.emplace_back(std::forward<Value>(v));
      return &array.back();
    }
    *top.member = Json(std::forward<Value>(v));
    return top.member;
  }
  void open(Json::value_t kind) { open_.push_back(Open{put(kind), nullptr, {}}); }
  void close() {
    if (!open_.empty()) open_.pop_back();
  }
  // Names the member whose value comes next; false when the name is
  // already the object's.
  bool name(Json::string_t& name) {
    Open& top = open_.back();
    Members& object = top.value->get_ref<Json::object_t&>();
    if (const std::optional<std::size_t> at = top.find(object, name)) {
      top.member = &object[*at].second;
      return false;
    }
    object.emplace_back(std::move(name), Json());
    top.note(object, object.size() - 1);
    top.member = &object.back().second;
    return true;
  }

 private:
  // Below this many members an object's names are compared one by one.
  static constexpr std::size_t kIndexedFrom = 16;

  // An open array or object, and for an object the member being read and,
  // once it is large, the index of its names.
  struct Open {
    Json* value;
    Json* member;
    std::unordered_map<std::string, std::size_t> names;

    std::optional<std::size_t> find(const Members& object, const std::string& name) const {
      if (object.size() < kIndexedFrom) {
        for (std::size_t i = 0; i < object.size(); ++i) {
          if (object[i].first == name) return i;
        }
        return std::nullopt;
      }
      const auto it = names.find(name);
      return it == names.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }
    void note(const Members& object, std::size_t added) {
      if (object.size() < kIndexedFrom) return;
      if (names.empty()) {
        names.reserve(2 * kIndexedFrom);
        for (std::size_t i = 0; i < object.size(); ++i) names.emplace(object[i].first, i);
        return;
      }
      names.emplace(object[added].first, added);
    }
  };

  Json& root_;
  std::vector<Open> open_;
};

// The document reader of `read`, `parse` and `read_as_written`, which sees each number's text
// where the lexer hands a number on as a double, and follows where each value
// stands: the first number whose size passes 2^53 − 1 is noted with its
// place and its text. Once its stop flag is seen set, it refuses the next
// value, which ends the reading.
class PastBoundNoting : public DocumentBuilder {
 public:
  // `as_written`: whole numbers held as the integers they write.
  PastBoundNoting(Json& root, std::optional<WrittenNumber>& noted, const std::atomic<bool>* stop, bool as_written)
      : DocumentBuilder(root), noted_(noted), stop_(stop), as_written_(as_written) {}

  // A member written twice ends the reading where it stands, named from
  // `inside` (see `read_as_written`).
  void refuse_doubled(std::string_view inside) {
    refuse_doubled_ = true;
    inside_ = inside;
  }
  const std::optional<std::string>& doubled() const { return doubled_; }

  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  bool null() { return value() && (put(nullptr), true); }
  bool boolean(bool v) { return value() && (put(v), true); }
  bool string(Json::string_t& v) { return value() && (put(std::move(v)), true); }
  bool binary(Json::binary_t& v) { return value() && (put(std::move(v)), true); }
  bool number_integer(Json::number_integer_t v) {
    if (!value()) return false;
    const bool past = v > static_cast<std::int64_t>(kMostExactWhole) || v < -static_cast<std::int64_t>(kMostExactWhole);
    if (past) note(std::to_string(v));
    put(v);
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    if (!value()) return false;
    if (v > kMostExactWhole) note(std::to_string(v));
    put(v);
    return true;
  }
  bool number_float(double v, const std::string& text) {
    if (!value()) return false;
    // Every double of this size is a whole number.
    if (!(std::fabs(v) <= static_cast<double>(kMostExactWhole))) note(text);
    // A whole number however written is the integer it writes, as a reader
    // of the written number takes it (and as a page's own JSON writes it).
    const bool negative = text.starts_with('-');
    const auto whole =
        as_written_ ? whole_literal(std::string_view(text).substr(negative ? 1 : 0), kMostExactWhole) : std::nullopt;
    if (whole && negative && *whole != 0) {
      put(-static_cast<std::int64_t>(*whole));
    } else if (whole) {
      put(*whole);
    } else {
      put(v);
    }
    return true;
  }
  bool start_object(std::size_t /*size*/) {
    if (!value()) return false;
    places_.push_back(Place{false, 0, {}});
    open(Json::value_t::object);
    return true;
  }
  bool start_array(std::size_t /*size*/) {
    if (!value()) return false;
    places_.push_back(Place{true, 0, {}});
    open(Json::value_t::array);
    return true;
  }
  bool key(Json::string_t& name) {
    if (!places_.empty()) places_.back().key = name;
    if (!DocumentBuilder::name(name) && refuse_doubled_) {
      doubled_ = named_from_inside(location());
      return false;
    }
    return true;
  }
  bool end_object() {
    end();
    return true;
  }
  bool end_array() {
    end();
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/, const Exception& fault) {
    throw fault;
  }

 private:
  // One open array or object: the element next read, or the member's name.
  struct Place {
    bool array;
    std::size_t index = 0;
    std::string key;
  };

  // A value begins: it takes its place in the array around it.
  bool value() {
    if (stopped()) return false;
    if (!places_.empty() && places_.back().array) ++places_.back().index;
    return true;
  }
  void end() {
    if (!places_.empty()) places_.pop_back();
    close();
  }

  // The value just begun: the last element counted, or the member named.
  void note(const std::string& text) {
    if (noted_) return;
    noted_ = WrittenNumber{location(), text};
  }

  // Where the value just begun stands.
  std::string location() const {
    std::string at;
    for (const Place& place : places_) {
      at = place.array ? element_location(at, place.index - 1) : member_location(at, place.key);
    }
    return at;
  }

  std::string named_from_inside(std::string at) const {
    if (inside_.empty()) return at;
    return located_inside(at, inside_).value_or(at);
  }

  std::vector<Place> places_;
  std::optional<WrittenNumber>& noted_;
  const std::atomic<bool>* stop_;
  bool as_written_;
  bool refuse_doubled_ = false;
  std::string_view inside_;
  std::optional<std::string> doubled_;
};

}  // namespace

std::string member_location(std::string_view parent, std::string_view name) {
  std::string location(parent);
  location += '.';
  location += name;
  const std::size_t start = location.find_first_not_of('.');
  location.erase(0, start == std::string::npos ? location.size() : start);
  return location;
}

std::string element_location(std::string_view parent, std::size_t index) {
  std::string location(parent);
  location += '[';
  location += std::to_string(index);
  location += ']';
  return location;
}

namespace {

// How a request is read: with whole numbers held as written, and members
// written twice refused, named from `inside`.
struct AsWritten {
  std::string_view inside;
};

// Reads with the general reader, or as a request is read.
Result<Reading> read_with(std::string_view text, std::size_t most, const std::atomic<bool>* stop,
                          std::optional<AsWritten> as_written, std::optional<std::string>* doubled = nullptr) {
  KIV_CHECK(text_nesting_within(text, most));
  try {
    Reading reading;
    PastBoundNoting reader(reading.value, reading.past_bound, stop, as_written.has_value());
    if (as_written) reader.refuse_doubled(as_written->inside);
    Json::sax_parse(text.begin(), text.end(), &reader);
    if (reader.stopped()) return Error{"cancelled"};
    if (const auto& at = reader.doubled()) {
      if (doubled != nullptr) *doubled = *at;
      return Error::coded(written_twice(*at), "J003");
    }
    return reading;
  } catch (const Json::exception& e) {
    // The reader's description without its "[json.exception.…] " prefix.
    std::string_view what = e.what();
    if (const auto end = what.find("] "); !what.empty() && what.front() == '[' && end != std::string_view::npos) {
      what.remove_prefix(end + 2);
    }
    return Error{bounded_description(what)};
  }
}

}  // namespace

Result<Reading> read_as_written(std::string_view text, std::size_t most, const std::atomic<bool>* stop,
                                std::string_view inside) {
  return read_with(text, most, stop, AsWritten{inside});
}

std::string written_twice(std::string_view location) {
  return "`" + text::shown_name(location) +
         "` is written twice: each member is named once, since JSON readers differ on which of the two they keep";
}

std::optional<std::string> doubled_member(std::string_view text, std::size_t most) {
  std::optional<std::string> doubled;
  (void)read_with(text, most, nullptr, AsWritten{}, &doubled);
  return doubled;
}

std::optional<std::string> located_inside(std::string_view location, std::string_view inside) {
  if (location.size() <= inside.size() || !location.starts_with(inside)) return std::nullopt;
  const char next = location[inside.size()];
  if (next != '.' && next != '[') return std::nullopt;
  return std::string(location.substr(inside.size() + (next == '.' ? 1 : 0)));
}

std::optional<std::uint64_t> whole_literal(std::string_view literal, std::uint64_t most) {
  // Read in place, without a copy: every number of a request passes here.
  std::size_t i = 0;
  const bool negative = i < literal.size() && literal[i] == '-';
  if (negative) ++i;
  const std::size_t whole_at = i;
  while (i < literal.size() && literal[i] >= '0' && literal[i] <= '9') ++i;
  const std::string_view whole = literal.substr(whole_at, i - whole_at);
  std::string_view fraction;
  if (i < literal.size() && literal[i] == '.') {
    const std::size_t fraction_at = ++i;
    while (i < literal.size() && literal[i] >= '0' && literal[i] <= '9') ++i;
    fraction = literal.substr(fraction_at, i - fraction_at);
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) exponent_negative = literal[i++] == '-';
    const std::size_t exponent_at = i;
    for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
      // Held below a bound that no digit count reaches: past it the value
      // is zero or far past any count either way.
      if (exponent < 1000000000) exponent = exponent * 10 + (literal[i] - '0');
    }
    if (i == exponent_at) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != literal.size()) return std::nullopt;

  // The digits of the whole part and then the fraction, as one run.
  const std::size_t count = whole.size() + fraction.size();
  const auto digit = [&](std::size_t k) { return k < whole.size() ? whole[k] : fraction[k - whole.size()]; };
  std::size_t first = 0;
  while (first < count && digit(first) == '0') ++first;
  if (first == count) return 0;  // zero, whatever its sign or form
  std::size_t last = count - 1;
  while (digit(last) == '0') --last;
  // The significant digits times 10 to this power.
  const std::int64_t power = exponent - static_cast<std::int64_t>(fraction.size()) +
                             static_cast<std::int64_t>(count - 1 - last);
  if (negative || power < 0) return std::nullopt;
  if (static_cast<std::int64_t>(last - first + 1) + power > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t k = first; k <= last; ++k) {
    const auto d = static_cast<std::uint64_t>(digit(k) - '0');
    if (value > (most - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  for (std::int64_t k = 0; k < power; ++k) {
    if (value > most / 10) return std::nullopt;
    value *= 10;
  }
  return value;
}

Result<Json> read(std::string_view text, std::size_t most) {
  KIV_TRY(Reading reading, read_with(text, most, nullptr, std::nullopt));
  return std::move(reading.value);
}

Result<Json> parse(std::string_view text, std::size_t most, const std::atomic<bool>* stop) {
  auto value = read_with(text, most, stop, std::nullopt);
  if (!value.ok()) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return value.error();
    return Error::wrapped("the JSON text does not read: ", value.error());
  }
  return std::move(value->value);
}

Status nesting_within(const Json& value, std::size_t most) {
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth + 1 > most) return too_deep(most);
    for (const Json& child : *v) pending.emplace_back(&child, depth + 1);
  }
  return success();
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The serializer's output gathered into pieces of about kPiece characters.
class PieceOutput final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;

  explicit PieceOutput(const std::function<void(std::string_view)>& out) : out_(out) { buffer_.reserve(kPiece); }

  void write_character(char c) override {
    buffer_.push_back(c);
    if (buffer_.size() >= kPiece) flush();
  }

  void write_characters(const char* s, std::size_t length) override {
    buffer_.append(s, length);
    if (buffer_.size() >= kPiece) flush();
  }

  void flush() {
    if (buffer_.empty()) return;
    out_(buffer_);
    buffer_.clear();
  }

 private:
  const std::function<void(std::string_view)>& out_;
  std::string buffer_;
};

}  // namespace

namespace {

// Whether a string is written as it is: printable ASCII with no quote or
// backslash, which the serializer copies byte for byte. Others it escapes
// (or mends, when they are not UTF-8) one byte at a time.
bool written_as_is(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\') return false;
  }
  return true;
}

// The compact text of `value` as `Json::dump` writes it, onto `pieces`:
// objects, arrays and plain strings here, each other value (and a string
// needing escapes) by the serializer, so that long plain strings, as
// outcome keys are, are copied whole rather than decoded byte by byte.
void write_value(const Json& value, nlohmann::detail::serializer<Json>& writer, PieceOutput& pieces) {
  const auto plain_string = [&](const std::string& s) {
    if (!written_as_is(s)) return false;
    pieces.write_character('"');
    pieces.write_characters(s.data(), s.size());
    pieces.write_character('"');
    return true;
  };
  switch (value.type()) {
    case Json::value_t::object: {
      pieces.write_character('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) pieces.write_character(',');
        first = false;
        if (!plain_string(it.key())) writer.dump(Json(it.key()), false, false, 0);
        pieces.write_character(':');
        write_value(it.value(), writer, pieces);
      }
      pieces.write_character('}');
      return;
    }
    case Json::value_t::array: {
      pieces.write_character('[');
      bool first = true;
      for (const Json& element : value) {
        if (!first) pieces.write_character(',');
        first = false;
        write_value(element, writer, pieces);
      }
      pieces.write_character(']');
      return;
    }
    case Json::value_t::string:
      if (plain_string(value.get_ref<const std::string&>())) return;
      break;
    default:
      break;
  }
  writer.dump(value, false, false, 0);
}

}  // namespace

void dump_in_pieces(const Json& value, const std::function<void(std::string_view)>& out) {
  const auto pieces = std::make_shared<PieceOutput>(out);
  // What `Json::dump` does with the settings `dump` gives it, onto the pieces
  // instead of one string.
  nlohmann::detail::serializer<Json> writer(pieces, ' ', Json::error_handler_t::replace);
  write_value(value, writer, *pieces);
  pieces->flush();
}

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

const Json& member_or_null(const Json& value, std::string_view key) {
  static const Json kNull;
  const Json* m = member(value, key);
  return m ? *m : kNull;
}

std::optional<std::string_view> string_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m || !m->is_string()) return std::nullopt;
  return std::string_view(m->get_ref<const std::string&>());
}

std::optional<bool> bool_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m || !m->is_boolean()) return std::nullopt;
  return m->get<bool>();
}

std::optional<std::int64_t> int_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m) return std::nullopt;
  if (m->is_number_integer() && !m->is_number_unsigned()) return m->get<std::int64_t>();
  if (m->is_number_unsigned()) {
    auto u = m->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (m->is_number_float()) {
    double d = m->get<double>();
    // 2^63 itself does not fit; every double below it that is whole does.
    if (std::isfinite(d) && d == std::floor(d) && d >= -0x1.0p63 && d < 0x1.0p63) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> whole_count(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^64 itself is past the range; every whole double below it fits.
    if (std::isfinite(d) && d == std::floor(d) && d > -1.0 && d < 0x1.0p64) return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> number_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m || !m->is_number()) return std::nullopt;
  return m->get<double>();
}

std::string_view type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "value";
  }
}

}  // namespace kiv_zuverur::json
