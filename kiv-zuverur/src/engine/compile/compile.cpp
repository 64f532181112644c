/*
 * Runs a program through a list of passes and returns the result with a certificate of how far it
 * may lie from the source. One list of ops, `current`, goes from pass to pass; an output replaces
 * it, and its distance is added to `spent`, unless the pass's own record rejects or skips it.
 * After the last pass the gate set, the budget, the whole check and the read-back can each refuse
 * the compile. The source that the checks and hashes refer to is the program after its whole gates
 * were written out.
 */
#include "engine/compile/compile.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "engine/compile/certificate.hpp"
#include "engine/compile/counts.hpp"
#include "engine/compile/runner.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/rewrite/render.hpp"
#include "lower/clifford.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using Json = nlohmann::ordered_json;

// Returns a pointer into `passes`, good only while that vector is unchanged; if two entries share
// a name, the first one wins.
const registry::Entry* pass_named(const std::vector<registry::Entry>& passes, std::string_view name) {
  for (const registry::Entry& entry : passes) {
    if (entry.identity.name == name) return &entry;
  }
  return nullptr;
}

bool built_in_pass(const registry::Entry& entry) { return entry.identity.origin == registry::Origin::BuiltIn; }

// A pass's output is dropped when its own check failed or it did not run.
bool output_dropped(const Json& record) {
  // A record that is no object, or that has no text verdict, does not drop the output; only the
  // two words tested below do.
  if (!record.is_object()) return false;
  const auto verdict = record.find("verdict");
  return verdict != record.end() && verdict->is_string() && (*verdict == "rejected" || *verdict == "skipped");
}

// Clifford+T as the output check reads it: the fixed basis kinds, with any
// parameter they carry at a whole multiple of π/4.
bool clifford_t_op(const qasm::Op& op) {
  // The kind decides first: rz(π/4) is a whole quarter but fails on its kind, while a fixed gate
  // with no parameters passes, since all_of holds on an empty range.
  if (!fixed_basis_kind(op.kind)) return false;
  return std::all_of(op.params.begin(), op.params.end(), [](double p) { return quarter_multiple(p).has_value(); });
}

// The program's measurement pairs, qubit and bit counts: what every text of
// one compile is written with.
struct TextFrame {
  std::uint32_t qubits;
  std::uint32_t bits;
  // Borrowed from the source program, which must outlive the frame.
  std::span<const qasm::Pair> pairs;

  std::string render(std::span<const qasm::Op> ops) const { return rewrite::render(ops, qubits, pairs, bits); }
};

Status output_reads_back(std::string_view output_text, std::size_t ops, std::span<const qasm::Pair> pairs) {
  auto read = qasm::parse(output_text);
  if (!read.ok()) return Error::wrapped("the output does not read back: ", read.error());
  // The four-iterator form compares lengths too, so a lost or added pair counts as a difference.
  const bool same_pairs = std::equal(read->pairs.begin(), read->pairs.end(), pairs.begin(), pairs.end());
  if (read->ops.size() != ops || !same_pairs) return Error{"the output does not read back to the same gates"};
  return success();
}

qasm::Program output_program(const qasm::Program& source, std::vector<qasm::Op> ops) {
  qasm::Program out;
  out.ops = std::move(ops);
  out.pairs = source.pairs;
  out.extra.outputs = source.extra.outputs;
  out.extra.kept_texts = source.extra.kept_texts;
  out.qubit_count = source.qubit_count;
  out.bit_count = source.bit_count;
  return out;
}

}  // namespace

Result<Compiled> compile_in(const std::vector<registry::Entry>& passes, const qasm::Program& program,
                            const Options& options, const PassList& chosen) {
  // Step 1: a gate held whole under extra controls is written in standard
  // gates first, so that every op has its kind's size.
  std::optional<qasm::Program> lowered;
  if (std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); })) {
    auto written = program.lowered_lines();
    if (!written.ok()) return written.error().to_error();
    lowered = std::move(written->first);
  }
  // Everything below reads `source`, never `program`. It may refer into `lowered`, which therefore
  // has to live until the return.
  const qasm::Program& source = lowered ? *lowered : program;

  if (source.steps) {
    return Error{
        "the program measures in the middle, resets after a gate or acts on what it measured; compiling takes "
        "programs whose measurements all come at the end"};
  }
  // Counted after the lowering, so a gate held whole counts as the standard gates it became.
  if (source.ops.size() > kMostCompiledOps) {
    return Error{std::to_string(source.ops.size()) + " gates; a compile takes at most " +
                 std::to_string(kMostCompiledOps)};
  }

  const TextFrame frame{source.qubit_count, source.bit_count, source.pairs};
  std::vector<qasm::Op> current = source.ops;
  double spent = 0.0;
  Json budget = Json::object();
  budget["budget"] = options.epsilon;
  Json records = Json::array();
  Json rotations = Json::array();
  Compiled compiled;

  PassList names = base_pipeline(options.basis, options.level);
  names.insert(names.end(), chosen.begin(), chosen.end());
  if (options.twirl) names.push_back("twirl");
  if (options.dd) names.push_back("dd");

  for (const std::string_view name : names) {
    Json before = counts(frame.qubits, current);
    const registry::Entry* entry = pass_named(passes, name);
    if (entry == nullptr) return Error{refusal::tag("no pass " + std::string(name) + " here", "J060")};
    const registry::Pass* pass = entry->pass();
    if (pass == nullptr) internal_fault("a pass without an identity");
    // The pass is told what the accepted passes before it have spent, next to the options that
    // hold the budget.
    const PassInput input{current, &options, spent, frame.qubits};
    KIV_TRY(PassOutput output, built_in_pass(*entry) ? pass->run(input) : registered_pass(*pass, input));

    // These figures are taken even when the output is then dropped, and a later pass that reports
    // them overwrites an earlier one: reports of 1 and then 2 rotations leave 2 in the
    // certificate.
    if (output.approximated) {
      budget["rotations"] = output.approximated->count;
      budget["each"] = record_number(output.approximated->each);
    }
    if (output.rotation_records) rotations = Json(std::move(*output.rotation_records));
    // A dropped output costs nothing: with 2.5e-7 accepted and 5.0 skipped, `spent` stays 2.5e-7.
    if (!output_dropped(output.record)) {
      spent += output.distance;
      current = std::move(output.ops);
    }

    Json record = Json::object();
    record["pass"] = name;
    record["before"] = std::move(before);
    // `current` is by now what the next pass will get, so a dropped output leaves "after" equal to
    // "before".
    record["after"] = counts(frame.qubits, current);
    record["check"] = std::move(output.record);
    if (!built_in_pass(*entry)) record["component"] = entry->identity.to_json();
    records.push_back(std::move(record));
    if (options.stages) compiled.stages.emplace_back(std::string(name), frame.render(current));
  }
  // "bound" follows the rotations' members, which the passes may have set.
  budget["bound"] = record_number(spent);

  if (options.basis == Basis::CliffordT && !std::all_of(current.begin(), current.end(), clifford_t_op)) {
    return Error{"a gate off Clifford+T is left after the passes: refused"};
  }
  // Written so that a NaN sum, which no budget holds, is refused too.
  if (!(spent <= options.epsilon)) {
    return Error{"the passes' distances add to " + text::shortest_exponent(spent) + ", more than the budget " +
                 text::shortest_exponent(options.epsilon)};
  }
  // The output is compared with the ops the first pass was given, not step by step, so a pass that
  // claims too small a distance can still be caught here.
  KIV_TRY(Json whole, whole_member(frame.qubits, source.ops, current, spent));
  const std::string_view verdict = composed_verdict(records);

  compiled.qasm = frame.render(current);
  KIV_CHECK(output_reads_back(compiled.qasm, current.size(), frame.pairs));
  // The source hash is of this rendering, not of the text the program was read from, so layout
  // there does not change it.
  const std::string source_text = frame.render(source.ops);

  Json& certificate = compiled.certificate;
  certificate = Json::object();
  certificate["form"] = "kiv.zuverur.compile/1";
  certificate["basis"] = options.basis == Basis::Standard ? "standard" : "clifford_t";
  certificate["level"] = options.level;
  certificate["source"] = Json{{"hash", hash_hex(source_text)},
                               {"qubits", frame.qubits},
                               {"counts", counts(frame.qubits, source.ops)}};
  certificate["output"] = Json{{"hash", hash_hex(compiled.qasm)}, {"counts", counts(frame.qubits, current)}};
  certificate["epsilon"] = std::move(budget);
  certificate["passes"] = std::move(records);
  certificate["rotations"] = std::move(rotations);
  certificate["whole"] = std::move(whole);
  certificate["verdict"] = verdict;
  certificate["reading"] = reading(spent, options.epsilon);
  // Moves `current` away, so it has to come after the last count and render of it.
  compiled.program = output_program(source, std::move(current));
  return compiled;
}

Result<Compiled> compile_in(const std::vector<registry::Entry>& passes, const qasm::Program& program,
                            const Compile& compile) {
  return compile_in(passes, program, compile.options, compile.pass_list());
}

}  // namespace kiv_zuverur::engine::compile
