// Critique of a program: its measures (counts, depths and a modelled
// fidelity), its smells, the critique document that joins them, and the
// variants its fixes make.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editor/line_edits.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
enum class Kind : std::uint8_t;
struct Op;
struct Program;
}

namespace kiv_zuverur::engine::critique {

// Line edits of a source text are the editor's; the critique speaks them.
using editor::Edit;
using editor::apply;
using editor::lines_of;

// One finding.
struct Smell {
  std::string kind;  // "does_nothing", "cancels", "merges", "idle" or "unmeasured"
  std::string message;
  std::vector<std::size_t> lines;  // 1-based source lines, earlier first
  std::vector<std::size_t> ops;    // op positions, in the order of `lines`
  std::vector<std::uint32_t> qubits;
  std::optional<std::vector<Edit>> fix;
  bool operator==(const Smell&) const = default;
};

// The measures object of a program: "ok" true, "qubits", "bits", "gates",
// "one_qubit", "two_qubit", "three_qubit", "t_count", "non_clifford",
// "clifford", "depth", "two_qubit_depth", "measured", "dynamic", "by_gate"
// and "fidelity_model". Reads the program only; never fails.
json::Json measures(const qasm::Program& program);

// The smells of a program read from `text`, `lines` holding each op's source
// line: the gates that do nothing and the adjacent pairs that cancel or merge,
// in the order the program meets them, then the idle qubits, then the
// qubits acted on and never measured. Never fails on what the reader builds.
Result<std::vector<Smell>> smells(std::string_view text, const qasm::Program& program,
                                  const std::vector<std::size_t>& lines);

// The gate's name in the measures and the smells: its kind's OpenQASM name,
// lower case ("h" also for an h held whole under controls).
std::string gate_name(qasm::Kind kind);

// "qubit 3" for one qubit, else "qubits 0, 2, 5".
std::string qubit_list(const std::vector<std::uint32_t>& qubits);

// The gate is the identity up to a global phase; held whole under extra
// controls, only when it is the identity itself.
bool does_nothing(const qasm::Op& op);
// The later gate undoes the earlier one.
bool cancels(const qasm::Op& earlier, const qasm::Op& later);
// The two are one rotation of the summed angle.
bool merges(const qasm::Op& earlier, const qasm::Op& later);

// {"kind", "message", "lines", "ops", "qubits", "fixable"}; the edits are not
// written.
json::Json smell_json(const Smell& smell);

// The critique document: the measures with "smells" appended, or its failure
// form {"ok": false, "error", "line"} when the text does not read or cannot
// be critiqued. Never fails.
json::Json critique(std::string_view text);

// The variants document: {"ok": true, "base", "candidates"}, or {"ok": false,
// "error"} when the text does not read. The candidates: the text with every
// fix taken, pass after pass, and each of the first six fixes alone; those
// that read and that the equivalence ladder does not find different, each
// with its changes, measures and verdict. Never fails.
json::Json variants(std::string_view text);

// The variants document within a job. Priced before any fix is taken (the
// smells' bound, the program read twice over, and each variant's text three
// times: made, answered and written out): past `memory_bytes` it is {"ok":
// false, "error": "variants: making the variants of this program holds about
// {need}, more than this job was admitted with ({budget})"}, both in MiB.
// Each candidate's equivalence ladder is held to the memory that remains. A
// `stop` seen set (between two passes, two variants, or within a ladder)
// ends it as {"ok": false, "error": "cancelled"}.
json::Json variants(std::string_view text, std::uint64_t memory_bytes, const std::atomic<bool>* stop);

// What `variants` may spend on a text, in the units of `equiv::ladder_work`:
// its smells are found (as `variants` finds them first, a reading and a
// walk of the program), and the price counts the variants their fixes make:
// the text read and its smells found again at every pass and for every
// variant, and each variant compared with the program by the whole ladder
// (a variant taken as long as the program). 0 for a text that does not read
// or has no smell to fix.
std::uint64_t variants_work(std::string_view text);

// The line a reader's message names: the unsigned decimal number (an optional
// "+", then digits, within 64 bits) between a leading "line " and the first
// colon (or the end); none for any other message.
std::optional<std::uint64_t> line_of(std::string_view message);

// The memory in bytes that finding the program's smells takes at most: a
// fixed part, a part per qubit and a part per smell of a gate or a pair.
std::uint64_t smells_bound(const qasm::Program& program);

}  // namespace kiv_zuverur::engine::critique
