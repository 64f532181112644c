/*
 * Turns the text of a program into a JSON listing of single rewrite steps, each row carrying the
 * whole edited text. The text first passes a scan for inputs, a read and a look for a step list,
 * and each of these can end the call with an answer of its own. What remains is priced against the
 * memory limit before the search starts. Then the steps found at each gate position go through
 * `option_of`, which edits the text, reads it back and yields a row only when the circuits agree.
 * One checker and one set of ids serve the whole listing.
 */
#include "engine/rewrite/options.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/editor/line_edits.hpp"
#include "engine/rewrite/canonical.hpp"
#include "engine/rewrite/checker.hpp"
#include "engine/rewrite/edits.hpp"
#include "engine/rewrite/step.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/program.hpp"
#include "qasm/read/binding.hpp"
#include "saturating.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

using json::Json;

// The tests compare this sentence word for word inside the dumped answer, so a new wording has to
// be made there too.
constexpr const char* kGeneratorNote =
    "a generator: its gates are written by its loops, so a rewrite applies to the circuit it writes out; write one "
    "out to rewrite it";
constexpr const char* kMidwayNote =
    "this program measures in the middle or acts on what it measured; the rewrites keep a unitary, so they take "
    "programs whose measurements all come at the end";

// "ok" stays true because the text is not at fault. The "note" is what tells this answer from an
// ordinary listing that found nothing.
Json options_with_note(const char* note) {
  Json answer = Json::object();
  answer["ok"] = true;
  answer["options"] = Json::array();
  answer["note"] = note;
  return answer;
}

// What the listing reads once and every option is checked against.
struct OptionSource {
  std::string_view text;
  const qasm::Program& program;
  std::span<const std::size_t> op_lines;
  std::span<const std::string_view> source_lines;
};

std::string option_id(const Step& step, std::span<const std::size_t> op_lines) {
  std::string id(rule_name(step.rule));
  id += ':';
  for (std::size_t k = 0; k < step.positions.size(); ++k) {
    if (k != 0) id += ',';
    id += std::to_string(op_lines[step.positions[k]]);
  }
  return id;
}

// The option row of one step, or none when the step cannot be written as
// an edit whose text reads back as the step's circuit with the program's
// measurements.
std::optional<Json> option_of(const OptionSource& source, const Step& step) {
  const qasm::Program& program = source.program;
  const auto changes = edits(program.ops, source.op_lines, source.source_lines, step);
  if (!changes) return std::nullopt;
  std::string edited = editor::apply(source.text, *changes);
  const auto reading = qasm::read_with(edited, qasm::Inputs{});
  if (!reading) return std::nullopt;
  // Compared separately because `same_form` is given the gates alone and would not notice a
  // changed measurement.
  if (reading->program.pairs != program.pairs) return std::nullopt;
  if (!same_form(reading->program.ops, rewrite::apply(program.ops, step))) return std::nullopt;

  Json lines = Json::array();
  for (const std::size_t p : step.positions) lines.push_back(source.op_lines[p]);
  Json row = Json::object();
  row["id"] = option_id(step, source.op_lines);
  row["rule"] = rule_name(step.rule);
  row["why"] = step.why;
  row["gates"] = step.positions;
  row["lines"] = std::move(lines);
  row["result"] = std::move(edited);
  return row;
}

// What one listed rewrite holds: its row with the whole rewritten program,
// and that text once more in the answer written out.
std::uint64_t row_bytes(std::size_t text_bytes) {
  // A flat allowance for the row's other fields. A text of 1000 bytes is priced at 2 * 1000 + 512
  // = 2512.
  constexpr std::uint64_t kRowRest = 512;
  return add_bytes(times_bytes(2, text_bytes), kRowRest);
}

}  // namespace

std::uint64_t options_work(std::uint64_t gates, std::uint64_t bytes) {
  constexpr std::uint64_t kSearchWork = 10'000;
  constexpr std::uint64_t kRowByteWork = 200;
  // Each byte weighs 3 * 200 = 600, so 10 gates in 1000 bytes cost 10 * (10000 + 600000) =
  // 6100000. The sums saturate, so a huge size stays huge where wrapping would make it look cheap.
  const std::uint64_t at_a_gate = saturating_add(kSearchWork, saturating_times(kOptionsAtAGate * kRowByteWork, bytes));
  return saturating_times(gates, at_a_gate);
}

// A text that does not read is no error here: it comes back as a value with "ok" false.
Json options(std::string_view source) {
  auto listing = options_within(source, Limits{}, "options");
  // Without a stop flag or a memory bound nothing ends the listing early.
  if (!listing) internal_fault("an unbounded listing of rewrites that failed");
  return std::move(listing).value();
}

Result<Json> options_within(std::string_view source, const Limits& limits, std::string_view name) {
  // A scan that fails is not reported here; the text goes on to the reader, whose verdict decides
  // the answer.
  const auto names = qasm::binding::inputs(source);
  if (names && !names->empty()) return options_with_note(kGeneratorNote);
  auto read = qasm::parse_lines_with(source, qasm::Inputs{});
  if (!read) {
    Json answer = Json::object();
    answer["ok"] = false;
    answer["unread"] = read.error().message;
    return answer;
  }
  const auto& [program, op_lines] = *read;
  if (program.steps) return options_with_note(kMidwayNote);

  const std::vector<std::string_view> source_lines = editor::lines_of(source);
  // The text, the program read from it, where each gate and line sits, and
  // the proof cache: held whatever the listing finds.
  const std::uint64_t held = add_bytes(
      add_bytes(source.size(), ops_bytes(program.ops)),
      add_bytes(op_lines.size() * sizeof(std::size_t) + source_lines.size() * sizeof(std::string_view),
                kMostCheckerBytes));
  // Assumes one row per gate, each as long as the source. A gate can offer more than one, which is
  // why the loop below also counts the rows it really keeps.
  const std::uint64_t priced = add_bytes(held, times_bytes(program.ops.size(), row_bytes(source.size())));
  if (priced > limits.memory_bytes) {
    return over_memory(name,
                       "a listing of the rewrites of these " + std::to_string(program.ops.size()) +
                           " gates, each rewrite written as the whole program of " + std::to_string(source.size()) +
                           " bytes,",
                       priced, limits.memory_bytes);
  }
  const OptionSource from{source, program, op_lines, source_lines};
  Checker checker(kMostCheckerBytes);
  std::set<std::string, std::less<>> listed;
  std::uint64_t rows_held = 0;
  Json rows = Json::array();
  for (std::size_t r = 0; r < program.ops.size(); ++r) {
    if (limits.stopped()) return cancelled();
    for (const Step& step : steps_at(program.ops, r, checker, true)) {
      if (limits.stopped()) return cancelled();
      std::optional<Json> row = option_of(from, step);
      if (!row) continue;
      // The id is recorded only after the row has passed its checks, so a step that cannot be
      // written does not block a later one with the same id.
      if (!listed.insert((*row)["id"].get<std::string>()).second) continue;
      rows_held = add_bytes(rows_held, row_bytes((*row)["result"].get_ref<const std::string&>().size()));
      // Checked before the row is stored. Passing the bound gives up the whole listing, not just
      // this row.
      if (add_bytes(held, rows_held) > limits.memory_bytes) {
        return over_memory(name, "listing the rewrites found so far", add_bytes(held, rows_held),
                           limits.memory_bytes);
      }
      rows.push_back(std::move(*row));
    }
  }
  Json answer = Json::object();
  answer["ok"] = true;
  answer["options"] = std::move(rows);
  return answer;
}

}  // namespace kiv_zuverur::engine::rewrite
