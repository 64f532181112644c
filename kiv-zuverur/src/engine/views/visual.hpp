// The visual editor's edits of a program text: a gate statement inserted, a
// gate moved (onto other wires, or before or after another gate's line) or
// deleted. An edit touches that one statement and nothing else, is read
// again, and is answered as the smallest text change; a program whose picture
// is not one statement per gate (a broadcast, a defined gate, a loop, a
// generator with inputs, a register sized by an expression) is refused with
// what to do instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Op;
}
namespace kiv_zuverur::engine::editor {
struct Analysis;
}

namespace kiv_zuverur::engine::visual {

// Byte offsets [first, second) into a text.
using Range = std::pair<std::size_t, std::size_t>;

// One top-level qubit declaration; registers number the qubits in text order.
struct Register {
  std::string name;
  std::uint32_t size = 1;
  bool indexed = false;  // its qubits are written name[i]
  bool operator==(const Register&) const = default;
};

// The smallest change from one text to another: [from, to) of the old text
// replaced by `insert`; the offsets in bytes and in UTF-16 code units.
struct Change {
  std::size_t from = 0;
  std::size_t to = 0;
  std::string insert;
  std::size_t from_utf16 = 0;
  std::size_t to_utf16 = 0;
  bool operator==(const Change&) const = default;
};

// {"ok": true, "qasm", "edit", "gate", "summary"}, or why the edit is refused;
// a refusal leaves the text as it is.
Result<json::Json> edit(std::string_view text, const json::Json& request);

// A list of distinct qubit numbers below n, at least one, in the order given;
// none when `value` is absent or null.
Result<std::optional<std::vector<std::uint32_t>>> qubits_of(const json::Json* value, std::uint32_t n);

// The qubit's name in the text: "q[1]" in an indexed register, "a" alone in
// one that is not, "q[{}]" past every register.
std::string qubit_name(std::span<const Register> registers, std::uint32_t qubit);

// The byte range of the one gate call that alone makes gate `gate`.
Result<Range> own_statement(const editor::Analysis& index, std::span<const qasm::Op> gates,
                            std::span<const std::size_t> lines, std::uint64_t gate);

// Where line `line` (from 1) starts, and its indentation of blanks and tabs;
// past the last line, the end of the text and no indentation.
std::pair<std::size_t, std::string> line_start(const editor::Analysis& index, std::size_t line);

// Where a statement goes and its indentation, by the request's "before" or
// "after", else after the last gate's line (the moved gate's own left out);
// both given is refused [J003], and so is one that is no gate's index ([J005]
// for a whole number past ±(2^53 − 1), `named_call::not_a_whole_number`).
Result<std::pair<std::size_t, std::string>> place(const editor::Analysis& index, std::span<const std::size_t> lines,
                                                  const json::Json& request, bool moving, std::size_t moved);

// What removing a statement cuts: its whole line when nothing else stands on
// it, else the statement and the blanks after it.
Range without(const editor::Analysis& index, Range statement);

Change change(std::string_view before, std::string_view after);

}  // namespace kiv_zuverur::engine::visual
