/*
 * Turns JSON value trees into typed values and words each refusal. A text enters through `read`,
 * an already parsed document through `from_document`; both give a tree whose numbers are still
 * literal text, parsed only when a typed reader such as `u64` or `f64` asks. `record` drives the
 * rest, handing each member's value to the reader its field carries. The functions share no state,
 * and a failure travels back as an Error built by the message helpers here.
 */
#include "typed_json.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "text.hpp"

namespace kiv_zuverur::typed_json {

namespace {

// A number literal written as an integer: an optional minus and digits.
bool is_integer_literal(std::string_view literal) {
  // Only one minus is dropped, so "-" leaves nothing and "--5" leaves "-5", and both are refused.
  if (!literal.empty() && literal.front() == '-') literal.remove_prefix(1);
  return !literal.empty() && std::all_of(literal.begin(), literal.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
bool parse_integer(std::string_view literal, T& out) {
  // from_chars stops at the first character it cannot use and still reports success, so the end is
  // compared too: "12x" would otherwise read as 12. For an unsigned T it takes no minus, so "-1"
  // fails here.
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), out);
  return error == std::errc() && end == literal.data() + literal.size();
}

// Whether an integer literal fits either 64-bit type, so that messages call
// it an integer as the reader would hold it.
bool fits_64_bits(std::string_view literal) {
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  // Together the two types cover -9223372036854775808 to 18446744073709551615; one more than that
  // fits neither and is reported as a floating point.
  return parse_integer(literal, signed_value) || parse_integer(literal, unsigned_value);
}

std::string_view fault_name(std::string_view code) {
  if (code == ijson::code::syntax) return "a syntax error";
  if (code == ijson::code::depth) return "nesting deeper than 127";
  if (code == ijson::code::number_range) return "a number out of range";
  if (code == ijson::code::surrogate) return "a lone surrogate";
  if (code == ijson::code::noncharacter) return "a noncharacter";
  return code;
}

}  // namespace

Result<Value> read(std::string_view text) {
  ijson::Parsed<Value> parsed = ijson::read(text, true);
  if (parsed.ok()) return std::move(parsed).value();
  const ijson::Refusal refusal = parsed.refusal();
  if (refusal.code == ijson::code::duplicate_member) {
    // The refusal stands at the second name's opening quote.
    ijson::Parser at_name{text, refusal.offset, true};
    const auto name = at_name.string();
    // If the name does not read, control falls through to the general message, where `fault_name`
    // returns this code as it is.
    if (name.ok()) return duplicate_field(*name);
  }
  return Error{std::string(fault_name(refusal.code)) + " at byte " + std::to_string(refusal.offset)};
}

Value from_document(const nlohmann::ordered_json& document) {
  Value out;
  switch (document.type()) {
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
      break;
    case nlohmann::ordered_json::value_t::boolean:
      out.kind = Value::Kind::boolean;
      out.boolean = document.get<bool>();
      break;
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      // The writer keeps a fraction or an exponent on every double (1.0, 1e+300).
      out.kind = Value::Kind::number;
      // The integer 3 becomes "3" and the double 3.0 becomes "3.0", so `u64` takes the first and
      // refuses the second.
      out.text = document.dump();
      break;
    case nlohmann::ordered_json::value_t::string:
      out.kind = Value::Kind::string;
      out.text = document.get_ref<const std::string&>();
      break;
    case nlohmann::ordered_json::value_t::array:
    case nlohmann::ordered_json::value_t::binary:
      out.kind = Value::Kind::array;
      // A binary value shares this case but is no array to the library, so it comes out as an
      // empty array.
      if (document.is_array()) {
        out.elements.reserve(document.size());
        for (const auto& element : document) out.elements.push_back(from_document(element));
      }
      break;
    case nlohmann::ordered_json::value_t::object:
      out.kind = Value::Kind::object;
      out.members.reserve(document.size());
      for (const auto& [name, value] : document.items()) out.members.push_back({name, from_document(value)});
      break;
  }
  return out;
}

std::string found(const Value& value) {
  switch (value.kind) {
    case Value::Kind::null:
      return "null";
    case Value::Kind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case Value::Kind::number:
      // A literal that fits 64 bits has at most 20 characters, since JSON allows no leading zeros,
      // so only the other numbers are cut to an excerpt.
      if (is_integer_literal(value.text) && fits_64_bits(value.text)) return "integer `" + value.text + "`";
      return "floating point `" + text::excerpt(value.text) + "`";
    case Value::Kind::string:
      return "string " + text::quoted(text::excerpt(value.text));
    case Value::Kind::array:
      return "sequence";
    case Value::Kind::object:
      return "map";
  }
  return "null";
}

nlohmann::ordered_json to_document(const Value& value) {
  switch (value.kind) {
    case Value::Kind::null:
      return nullptr;
    case Value::Kind::boolean:
      return value.boolean;
    case Value::Kind::number:
      // The literal was checked by the strict reader, so it reads again.
      return nlohmann::ordered_json::parse(value.text);
    case Value::Kind::string:
      return value.text;
    case Value::Kind::array: {
      // Started as an explicit array because a default document is null, and an empty sequence
      // would otherwise come back as null instead of [].
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      for (const Value& e : value.elements) out.push_back(to_document(e));
      return out;
    }
    case Value::Kind::object: {
      nlohmann::ordered_json out = nlohmann::ordered_json::object();
      // Assigning by name means a name held twice keeps its first place but takes the later value.
      for (const ijson::Member& m : value.members) out[m.name] = to_document(m.value);
      return out;
    }
  }
  return nullptr;
}

// `record` passes names from its own field list, so they are shown whole; the duplicate's name
// comes from the document and is shortened.
Error missing_field(std::string_view name) { return Error{"missing field `" + std::string(name) + "`"}; }

Error duplicate_field(std::string_view name) { return Error{"duplicate field `" + text::excerpt(name) + "`"}; }

Error invalid_type(const Value& value, std::string_view expected) {
  return Error{"invalid type: " + found(value) + ", expected " + std::string(expected)};
}

Error invalid_value(std::string_view found_text, std::string_view expected) {
  return Error{"invalid value: " + std::string(found_text) + ", expected " + std::string(expected)};
}

Error unknown_variant(std::string_view word, std::span<const std::string_view> words) {
  std::string expected;
  if (words.size() == 1) {
    expected = "`" + std::string(words[0]) + "`";
  } else {
    expected = "one of ";
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (k > 0) expected += ", ";
      expected += "`" + std::string(words[k]) + "`";
    }
  }
  return Error{"unknown variant `" + text::excerpt(word) + "`, expected " + expected};
}

Result<std::string> string(const Value& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.text;
}

namespace {

// A whole number of type T, or the invalid type or value naming `expected`.
template <class T>
Result<T> integer(const Value& value, std::string_view expected) {
  // This guard settles the type and the parse below settles the range. For u32, 1.5 stops here as
  // an invalid type, while 4294967296 passes, fails to parse as 32 bits and becomes an invalid
  // value.
  if (!value.is_number() || !is_integer_literal(value.text) || !fits_64_bits(value.text)) {
    return invalid_type(value, expected);
  }
  T out = 0;
  if (!parse_integer(value.text, out)) return invalid_value(found(value), expected);
  return out;
}

}  // namespace

Result<std::uint64_t> u64(const Value& value) { return integer<std::uint64_t>(value, "u64"); }

Result<std::int64_t> i64(const Value& value) { return integer<std::int64_t>(value, "i64"); }

Result<std::uint32_t> u32(const Value& value) { return integer<std::uint32_t>(value, "u32"); }

Result<double> f64(const Value& value) {
  if (!value.is_number()) return invalid_type(value, "f64");
  double out = 0.0;
  // Integer literals are taken as well, rounded to the nearest double: 9007199254740993 reads as
  // 9007199254740992.
  const auto [end, error] = std::from_chars(value.text.data(), value.text.data() + value.text.size(), out);
  // The strict reader has refused every literal beyond the doubles' range.
  if (error != std::errc() || end != value.text.data() + value.text.size()) return invalid_type(value, "f64");
  return out;
}

Result<bool> boolean(const Value& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.boolean;
}

Result<std::size_t> variant(const Value& value, std::span<const std::string_view> words) {
  const auto place = [&](std::string_view word) -> Result<std::size_t> {
    const auto it = std::find(words.begin(), words.end(), word);
    if (it == words.end()) return unknown_variant(word, words);
    return static_cast<std::size_t>(it - words.begin());
  };
  if (value.is_string()) return place(value.text);
  if (!value.is_object()) return invalid_type(value, "string or map");
  // The count is checked before the name, and the name before its value: {} asks for a single key,
  // and {"three":1} is an unknown variant even though its value is not null either.
  if (value.members.size() != 1) return invalid_value(found(value), "map with a single key");
  KIV_TRY(const std::size_t index, place(value.members[0].name));
  if (!value.members[0].value.is_null()) return invalid_type(value.members[0].value, "unit");
  return index;
}

Status record(const Value& value, std::string_view record, std::initializer_list<Field> fields, std::size_t least) {
  if (value.is_array()) {
    const std::size_t given = value.elements.size();
    // With three fields and `least` 2, two or three elements pass. The message for a shorter
    // sequence still names the full three.
    const std::size_t needed = least == 0 ? fields.size() : least;
    if (given < needed) {
      return Error{"invalid length " + std::to_string(given) + ", expected " + std::string(record) + " with " +
                   std::to_string(fields.size()) + (fields.size() == 1 ? " element" : " elements")};
    }
    if (given > fields.size()) {
      return Error{"invalid length " + std::to_string(given) + ", expected fewer elements in array"};
    }
    // Both length checks come before any reader runs, so a sequence of the wrong length writes to
    // no target. The `required` flags play no part in this form.
    for (std::size_t k = 0; k < given; ++k) KIV_CHECK(fields.begin()[k].read(value.elements[k]));
    return success();
  }
  if (!value.is_object()) return invalid_type(value, record);
  std::vector<bool> given(fields.size(), false);
  for (const ijson::Member& member : value.members) {
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == member.name; });
    // Skipped before the duplicate check, so a name outside `fields` may stand twice in a tree
    // that did not come through `read`.
    if (field == fields.end()) continue;
    const auto index = static_cast<std::size_t>(field - fields.begin());
    // Tested before the reader runs, so a second value never replaces the one already stored.
    if (given[index]) return duplicate_field(member.name);
    given[index] = true;
    KIV_CHECK(field->read(member.value));
  }
  // Runs after the members are read, so a bad value is reported ahead of a missing member. Targets
  // written by then keep their new values.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (fields.begin()[k].required && !given[k]) return missing_field(fields.begin()[k].name);
  }
  return success();
}

}  // namespace kiv_zuverur::typed_json
