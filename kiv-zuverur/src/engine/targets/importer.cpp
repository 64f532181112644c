/*
 * Reads a device description in JSON, in one of the listed formats, into a Target. The import
 * function takes the format named by the caller or has recognise judge it from the document's
 * keys, then read_as hands the document to that format's reader. The rest is a shared toolkit for
 * such reading: unit, index and probability conversion, gate name tables, size limits and remarks
 * for the source note. The assemble function joins the parts of a description into a target: it
 * bounds the texts, brings cnot and cx under one name, creates the target and last drops the pairs
 * its gate family cannot use. Nothing here keeps state between calls, and failures come back as an
 * Error in the result.
 */
#include "engine/targets/importer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/receipt.hpp"
#include "engine/targets/device_capabilities.hpp"
#include "engine/targets/device_properties.hpp"
#include "engine/targets/dynamic_architecture.hpp"
#include "engine/targets/family_pairs.hpp"
#include "engine/targets/instruction_target.hpp"
#include "engine/targets/layout.hpp"
#include "engine/targets/provider_describe.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

// The names a caller may give as the format, also listed in this order when a name is refused.
// Each needs its own branch in read_as, whose last return takes whatever is left as
// dynamic-architecture.
constexpr std::array<std::string_view, 6> kFormats = {"device-properties",   "instruction-target",
                                                      "device-capabilities", "provider-describe",
                                                      "dynamic-architecture", kTargetFormat};

// Written out by hand rather than built from kFormats, so a new format has to be added in both
// places.
constexpr std::string_view kNoneOfTheFormats =
    "the document is none of the formats read: device-properties, instruction-target, device-capabilities, "
    "provider-describe, dynamic-architecture or a target (give --format to say which)";

bool has(const Json& document, std::string_view key) { return json::member(document, key) != nullptr; }

// An empty list is refused explicitly, since all_of holds on an empty range. Without that, a
// document with an object of gates and no qubits would be recognised as dynamic-architecture
// instead of device-properties.
bool strings_only(const Json& list) {
  return list.is_array() && !list.empty() &&
         std::all_of(list.begin(), list.end(), [](const Json& e) { return e.is_string(); });
}

// Does not refuse an unknown format itself: it relies on import passing only a name found in
// kFormats or one returned by recognise.
Result<Target> read_as(const Json& document, std::string_view format) {
  if (format == kTargetFormat) return Target::from_json(document);
  if (format == "provider-describe") return provider_describe(document);
  if (format == "device-properties") return device_properties(document);
  if (format == "instruction-target") return instruction_target(document);
  if (format == "device-capabilities") return device_capabilities(document);
  return dynamic_architecture(document);
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A device may name one gate two ways, cx on some pairs and cnot on others.
// The family's two-qubit gate is one name, so the pairs of the other name
// would be left out of the coupling though they offer the same gate: where
// both names stand, cnot is read as cx (an entry that then repeats a cx on
// the same qubits is dropped, the cx kept) and the remark says so.
std::string one_name_per_gate(std::vector<GateAt>& gates) {
  constexpr std::string_view kName = "cx";
  constexpr std::string_view kOther = "cnot";
  const auto named = [&](std::string_view name) {
    return std::any_of(gates.begin(), gates.end(), [&](const GateAt& g) { return g.gate == name; });
  };
  // A document that uses only one of the names keeps it as written, so cnot alone stays cnot.
  if (!named(kName) || !named(kOther)) return "";
  // Qubits are compared in their written order, so (1, 2) and (2, 1) are different entries. With
  // cx on (1, 2) and cnot on both (1, 2) and (2, 1), the first cnot is dropped and the second
  // becomes a cx with its own error.
  std::set<std::vector<std::uint16_t>> carrying;
  for (const GateAt& g : gates) {
    if (g.gate == kName) carrying.insert(g.qubits);
  }
  // Has to come before the renaming: afterwards a repeated cnot could no longer be told from the
  // cx whose figures are to be kept.
  std::erase_if(gates, [&](const GateAt& g) { return g.gate == kOther && carrying.contains(g.qubits); });
  for (GateAt& g : gates) {
    if (g.gate == kOther) g.gate = std::string(kName);
  }
  return "; cnot read as cx, the same gate";
}

// An absent text passes. The size is counted in bytes, so a label with non-ASCII characters
// reaches the limit sooner than its length suggests.
Status text_fits(std::string_view member, const std::optional<std::string>& text) {
  if (!text || text->size() <= kMostStringBytes) return success();
  return Error{"the imported " + std::string(member) + " is " + std::to_string(text->size()) +
               " bytes; a target document keeps at most " + std::to_string(kMostStringBytes)};
}

}  // namespace

// The first test that matches wins, so the order is part of the result: explicit format and
// protocol marks come first, the loosest key combinations last. A document with both instructions
// and backend_name, for one, is an instruction-target.
std::optional<std::string_view> recognise(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  if (json::string_member(document, "format") == kTargetFormat) return kTargetFormat;
  if (json::string_member(document, "protocol") == "kiv.zuverur.provider/1") return "provider-describe";
  if (has(document, "native_gates") && has(document, "connectivity")) return "provider-describe";
  if (has(document, "paradigm") || has(document, "standardized") || has(document, "deviceCapabilities")) {
    return "device-capabilities";
  }
  if (has(document, "instructions") || has(document, "qubit_properties")) return "instruction-target";
  if (has(document, "computational_resonators")) return "dynamic-architecture";
  const Json* gates = json::member(document, "gates");
  const Json* qubits = json::member(document, "qubits");
  // Both this format and device-properties have qubits and gates, so their shapes decide. Qubits
  // ["QB1", "QB2"] with an object of gates match here; qubits given as arrays, with a list of
  // gates, fall through to device-properties below.
  if (gates && gates->is_object() && qubits && strings_only(*qubits)) return "dynamic-architecture";
  if (has(document, "properties") || has(document, "configuration") || has(document, "backend_name") ||
      (has(document, "basis_gates") && has(document, "coupling_map")) || (qubits && gates)) {
    return "device-properties";
  }
  return std::nullopt;
}

// A format given by the caller is followed without consulting recognise, so the chosen reader has
// to cope with a document of another shape.
Result<Target> import(Json document, std::optional<std::string_view> format, std::optional<std::string_view> name) {
  std::string_view chosen;
  if (format) {
    if (std::find(kFormats.begin(), kFormats.end(), *format) == kFormats.end()) {
      std::string all;
      for (const auto f : kFormats) all += (all.empty() ? "" : ", ") + std::string(f);
      return Error{"no format " + std::string(*format) + "; the formats are " + all};
    }
    chosen = *format;
  } else {
    const auto recognised = recognise(document);
    if (!recognised) return Error{std::string(kNoneOfTheFormats)};
    chosen = *recognised;
  }
  KIV_TRY(Target target, read_as(document, chosen));
  // The new name replaces the one the reader gave, so the target is checked again before it is
  // returned.
  if (name) {
    target.name = std::string(*name);
    KIV_CHECK(target.check());
  }
  return target;
}

// Works on the raw text, so it can be applied before parsing. The size is tested first, which
// bounds the text the nesting scan has to go through. The 16 MiB in the message is a literal and
// has to change along with kMostDescriptionBytes.
Status description_within_limits(std::string_view text) {
  if (text.size() > kMostDescriptionBytes) {
    return Error{"a device description is " + std::to_string(text.size()) + " bytes; at most " +
                 std::to_string(kMostDescriptionBytes) + " (16 MiB) are read"};
  }
  if (!json::text_nesting_within(text, kMostDescriptionNesting).ok()) {
    return Error{"a device description is nested more than " + std::to_string(kMostDescriptionNesting) +
                 " levels deep; at most " + std::to_string(kMostDescriptionNesting) + " are read"};
  }
  return success();
}

// A missing unit counts as nanoseconds. For example, 3e-7 with unit "s" gives 300. Apart from "S"
// for seconds, units are matched in lower case only.
Result<double> to_ns(double value, std::string_view unit) {
  const std::string_view u = trimmed(unit);
  double factor = 0.0;
  if (u.empty() || u == "ns" || u == "nanoseconds") {
    factor = 1.0;
  } else if (u == "s" || u == "S" || u == "sec" || u == "seconds") {
    factor = 1e9;
  } else if (u == "ms") {
    // The micro sign and the Greek letter mu look the same but are different characters, so both
    // spellings are listed.
    factor = 1e6;
  } else if (u == "us" || u == "\u00b5s" || u == "\u03bcs" || u == "microseconds") {
    factor = 1e3;
  } else if (u == "dt") {
    return Error{"a duration in units of dt needs the device's dt; give it in seconds"};
  } else {
    return Error{"a time in unit " + quoted_plain(u) + "; the units read are s, ms, us and ns"};
  }
  return value * factor;
}

// Names are matched exactly, case included, here and in the gate name tables below.
bool skipped(std::string_view gate) {
  static constexpr std::array<std::string_view, 8> kSkipped = {
      "delay", "store", "measure", "barrier", "if_else", "for_loop", "while_loop", "switch_case"};
  return std::find(kSkipped.begin(), kSkipped.end(), gate) != kSkipped.end();
}

// Adds to the two-qubit gates layout knows; a name listed only here is still unknown to layout.
bool two_qubit_name(std::string_view gate) {
  static constexpr std::array<std::string_view, 6> kMore = {"xy",           "pswap",          "cphaseshift",
                                                            "cphaseshift00", "cphaseshift01", "cphaseshift10"};
  return layout::is_two_qubit(gate) || std::find(kMore.begin(), kMore.end(), gate) != kMore.end();
}

bool three_or_more_qubit_name(std::string_view gate) {
  static constexpr std::array<std::string_view, 11> kWide = {"ccnot", "ccx",  "toffoli", "ccz", "cswap", "fredkin",
                                                             "rccx",  "c3x",  "rc3x",    "c4x", "c3sqrtx"};
  return std::find(kWide.begin(), kWide.end(), gate) != kWide.end();
}

// The stated array size must equal the number of names. A larger size would pad the table with
// empty strings, and an empty gate name would then count as a one-qubit gate.
bool one_qubit_name(std::string_view gate) {
  static constexpr std::array<std::string_view, 31> kOne = {
      "i",  "id", "x",  "y", "z", "h", "s",  "sdg", "si", "t",   "tdg", "ti",   "sx",    "sxdg",       "v",    "vi",
      "rx", "ry", "rz", "r", "p", "u", "u1", "u2",  "u3", "prx", "gpi", "gpi2", "phase", "phaseshift", "reset"};
  return std::find(kOne.begin(), kOne.end(), gate) != kOne.end();
}

// An empty list adds nothing. With wide gates ccx and cswap and the unknown gate foo, the result
// is "; gates of three or more qubits left out: ccx, cswap; gates of an unknown number of qubits
// left out: foo". The leading semicolon lets it be appended to a note.
std::string left_out_remarks(std::span<const std::string> wide, std::span<const std::string> unknown) {
  std::string remarks;
  const auto remark = [&](std::string_view what, std::span<const std::string> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      remarks += (i == 0 ? "; gates of " + std::string(what) + " left out: " : ", ") + names[i];
    }
  };
  remark("three or more qubits", wide);
  remark("an unknown number of qubits", unknown);
  return remarks;
}

// A place that takes part in a move but has no one-qubit gate of its own is a resonator. With prx
// on 0 and 1 and move on (0, 2) and (1, 2), only place 2 is marked. The driven places are gathered
// in a first pass, so the order of the gates does not matter. The flag is only set, never cleared.
void mark_resonators(std::vector<Qubit>& qubits, std::span<const GateAt> gates) {
  std::set<std::uint16_t> driven;
  for (const GateAt& g : gates) {
    if (g.qubits.size() == 1) driven.insert(g.qubits[0]);
  }
  for (const GateAt& g : gates) {
    if (g.gate != "move" || g.qubits.size() != 2) continue;
    for (const std::uint16_t place : g.qubits) {
      if (!driven.contains(place) && place < qubits.size()) qubits[place].resonator = true;
    }
  }
}

// Hashes the canonical form of the document rather than its text as received, and keeps the first
// 16 hex digits, which is 64 bits.
std::string content_id(const Json& document) {
  return "content:" + hash::hex(hash::blake3(receipt::canonical(document))).substr(0, 16);
}

std::optional<double> num(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// NaN fails both comparisons and so ends in the error; testing for values outside the range
// instead would let it through.
Result<double> prob(std::string_view name, double value) {
  if (value >= 0.0 && value <= 1.0) return value;
  return Error{std::string(name) + " is " + text::display(value) + "; it is a probability from 0 to 1"};
}

// The parser stores non-negative integers as unsigned, while JSON built in code from an int is
// signed, so both kinds are accepted. A float such as 2.0 is not an index.
std::optional<std::uint64_t> index_of(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 characters stay intact.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Normalises a number without converting it, so no length can overflow: "+007" gives "7" and "000"
// gives "0". An empty text, a lone "+" and "-1" give nothing.
std::optional<std::string> decimal_digits(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(text.substr(first));
}

// The result is a view into the caller's text and must not outlive it. Text of white space alone
// gives an empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
  return text;
}

// Escapes only quotes and backslashes; control characters and other bytes pass through unchanged.
std::string quoted_plain(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') shown += '\\';
    shown += c;
  }
  return shown + "\"";
}

// Takes the full 64 bits, so a count can be checked before it is narrowed to the 16-bit numbers
// used for qubits.
Status qubit_count_fits(std::uint64_t n) {
  if (n >= 1 && n <= kMostQubits) return success();
  return Error{std::to_string(n) + " qubits; a target has 1 to " + std::to_string(kMostQubits)};
}

// Gives a pointer into the given value, valid only as long as that value lives, or null at the
// first missing step. An empty path gives the value itself.
const Json* pointed(const Json& value, std::initializer_list<std::string_view> path) {
  const Json* at = &value;
  for (const std::string_view step : path) {
    at = json::member(*at, step);
    if (!at) return nullptr;
  }
  return at;
}

// Stops at the first text that is too long and names it; a label is named by its qubit's index.
Status texts_fit(std::string_view name, const Source& source, const Calibration& calibration,
                 std::span<const Qubit> qubits) {
  if (name.size() > kMostNameBytes) {
    return Error{"the imported name is " + std::to_string(name.size()) + " bytes; a target's name is at most " +
                 std::to_string(kMostNameBytes)};
  }
  KIV_CHECK(text_fits("source note", source.note));
  KIV_CHECK(text_fits("calibration id", calibration.id));
  KIV_CHECK(text_fits("calibration timestamp", calibration.timestamp));
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    KIV_CHECK(text_fits("label of qubit " + std::to_string(i), qubits[i].label));
  }
  return success();
}

// The names are merged before keep_family_pairs runs, since it judges pairs by gate name and would
// otherwise leave out those listed under the other one. It runs last because it takes a finished
// target.
Result<Target> assemble(std::string name, Source source, Calibration calibration, std::vector<Qubit> qubits,
                        std::vector<GateAt> gates, std::vector<Pair> coupling) {
  KIV_CHECK(texts_fit(name, source, calibration, qubits));
  if (const std::string remark = one_name_per_gate(gates); !remark.empty()) {
    // Within the document's bound or not at all: the renaming stands either way.
    if (source.note.value_or("").size() + remark.size() <= kMostStringBytes) {
      source.note = source.note.value_or("") + remark;
    }
  }
  KIV_TRY(Target target, Target::create(std::move(name), std::move(source), std::move(calibration), std::move(qubits),
                                        std::move(gates), std::move(coupling)));
  return keep_family_pairs(std::move(target));
}

}  // namespace kiv_zuverur::engine::targets::importer
