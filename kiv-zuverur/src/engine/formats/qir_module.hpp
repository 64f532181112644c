// The first stage of reading QIR: LLVM IR text cut into lines and sorted
// into defined functions (blocks of unparsed instruction lines), declared
// functions, attribute groups, module flags and metadata. Instructions stay
// text with their line numbers; module-level lines of any other kind (source
// names, targets, types, globals) are passed over, so modules of other
// producers read too. Also the module-flag lookups the reader asks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::formats::qir {

// One instruction line: its text without comment or surrounding white space,
// a slice of the parsed text, and its number from 1.
struct Line {
  std::string_view text;
  std::uint32_t number = 0;
  bool operator==(const Line&) const = default;
};

struct Block {
  std::string label;  // empty for an unlabelled first block
  std::vector<Line> lines;
};

// A defined function.
struct Func {
  std::string name;
  // The attribute-group references of its define line, then "entry_point"
  // for each inline attribute of that name.
  std::vector<std::string> attrs;
  std::vector<Block> blocks;
  std::uint32_t line = 0;  // of the define line
};

// An attribute: its key and its value, when it has one.
using Attribute = std::pair<std::string, std::optional<std::string>>;

// Lives no longer than the text it was parsed from.
struct Module {
  std::vector<Func> funcs;
  std::vector<std::string> flags;  // the module-flag references ("!0")
  std::map<std::string, std::vector<std::string>> declared;  // name → attribute-group references
  std::map<std::string, std::vector<Attribute>> groups;       // "#0" → its attributes
  std::map<std::string, std::string> metadata;                // "!0" → the text after "="
  // A module-level line names %Qubit* or %Result*, or defines %Qubit or %Result.
  bool typed_pointers = false;
};

// Refused (Q700, at the line concerned) for a define line without a name or
// whose body does not open on it, an attribute group without "=", and a text
// that ends inside a body.
Result<Module, qasm::diag::Diagnostic> parse_module(std::string_view text);

// Attributes in the order written: "key"="value", "key" and bare words.
std::vector<Attribute> attributes(std::string_view text);

// The words of the form #N (N one or more digits), in order.
std::vector<std::string> group_refs(std::string_view text);

// The value of a module flag named `name`: the third element of its
// metadata tuple ("i32 2"); a list written there inline is given whole.
std::optional<std::string> flag(const Module& module, std::string_view name);

// The flag's last word as an integer: true 1, false 0, or decimal with an
// optional sign within 64 bits.
std::optional<std::int64_t> flag_int(const Module& module, std::string_view name);

// The flag's list of strings, written inline or behind a metadata reference.
std::optional<std::vector<std::string>> flag_strings(const Module& module, std::string_view name);

}  // namespace kiv_zuverur::engine::formats::qir
