// The strict reader of JSON texts that come from outside (sealed jobs and
// sets pasted into the verifier). It refuses what an I-JSON document may not
// hold and the general reader lets through: a member name twice, an escaped
// surrogate without its pair, a number too large for a double, nesting deeper
// than 127 containers. Numbers keep the literal text that was written, so
// that exactness can be judged on what the document actually says.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::ijson {

// The most containers a document nests: the 128th is refused.
inline constexpr int kMostDepth = 127;

// Refusal codes, each with the byte offset where the fault lies.
namespace code {
inline constexpr std::string_view syntax = "syntax";
inline constexpr std::string_view depth = "depth";
inline constexpr std::string_view number_range = "number range";
inline constexpr std::string_view duplicate_member = "duplicate member";
inline constexpr std::string_view surrogate = "surrogate";
inline constexpr std::string_view noncharacter = "noncharacter";
// The reader's stop flag was set: the reading ended between two values.
inline constexpr std::string_view stopped = "stopped";
}  // namespace code

struct Refusal {
  std::string_view code;  // one of `code::*`
  std::size_t offset = 0;
  bool operator==(const Refusal&) const = default;
};

// A value read, or the refusal that stopped the reading.
template <class T>
class Parsed {
 public:
  Parsed(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Parsed(Refusal refusal) : state_(std::in_place_index<1>, refusal) {}
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Only on success / only on failure; the other way round is a fault.
  const T& value() const&;
  T&& value() &&;
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const Refusal& refusal() const;

 private:
  std::variant<T, Refusal> state_;
};

struct Member;

// One value read. Numbers hold their literal text exactly as written (sign,
// digits, fraction, exponent, the case of E); strings hold the decoded text
// in UTF-8; objects hold their members in the order of the text, names
// decoded and unique.
struct Json {
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;             // number literal or decoded string
  std::vector<Json> elements;   // array
  std::vector<Member> members;  // object

  bool is_null() const { return kind == Kind::null; }
  bool is_boolean() const { return kind == Kind::boolean; }
  bool is_number() const { return kind == Kind::number; }
  bool is_string() const { return kind == Kind::string; }
  bool is_array() const { return kind == Kind::array; }
  bool is_object() const { return kind == Kind::object; }

  // The member of that name of an object; null for other kinds and absent names.
  const Json* member(std::string_view name) const;

  // True when some number literal in the value passes `test`: depth first,
  // members and elements in order, stopping at the first. Strings, names,
  // booleans and null are never tested.
  bool any_number(const std::function<bool(std::string_view)>& test) const;
};

struct Member {
  std::string name;
  Json value;
};

// The reading state over one text, which the caller has checked to be valid
// UTF-8 (`read` does this for a whole text).
struct Parser {
  std::string_view text;
  std::size_t position = 0;        // byte offset of the next character
  bool allow_noncharacters = false;  // let Unicode noncharacters through in strings
  // When given and set from another thread, the reading ends at the next
  // element or member, refused as `code::stopped`.
  const std::atomic<bool>* stop = nullptr;

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

  // Reads one value starting at `position`, nested `depth` containers deep
  // (0 at the top); leaves `position` after it.
  Parsed<Json> value(int depth);
  // Reads a string starting at its opening quote; leaves `position` after the
  // closing quote.
  Parsed<std::string> string();
  // Skips space, tab, line feed and carriage return.
  void skip_space();
};

template <class T>
const T& Parsed<T>::value() const& {
  if (!ok()) internal_fault("value taken from a refused reading");
  return std::get<0>(state_);
}

template <class T>
T&& Parsed<T>::value() && {
  if (!ok()) internal_fault("value taken from a refused reading");
  return std::move(std::get<0>(state_));
}

template <class T>
const Refusal& Parsed<T>::refusal() const {
  if (ok()) internal_fault("refusal taken from a successful reading");
  return std::get<1>(state_);
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool valid_utf8(std::string_view text);

// Reads a whole text: valid UTF-8, white space, one value, white space, and
// nothing else (anything else is syntax where it starts). `stop`, when
// given, ends the reading between two values of an array or an object.
Parsed<Json> read(std::string_view text, bool allow_noncharacters, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::ijson
