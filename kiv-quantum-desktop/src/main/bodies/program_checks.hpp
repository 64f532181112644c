// The quick commands that check a program text and answer at once: lint,
// critique, equivalent, variants, instantiate, repair and novelty. Each
// answers one compact JSON text; where a command's failure differs from the
// plain {"error"} answer it is said below.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

// The "inputs" text of `lint` and `critique` (none for the empty map): a
// text that does not read answers {"ok": false, "error"} before the program
// is looked at.
ArgumentReading<kiv_zuverur::qasm::Inputs> checked_inputs(std::optional<std::string_view> inputs);

// The editor's lint summary. The form that takes the inputs' text answers as
// a call with that text does (so do those of the commands below).
std::string lint(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs);
std::string lint(std::string_view qasm, std::optional<std::string_view> inputs);

// The largest program `lint` and `instantiate` answer at once: what they
// cost is the reading. Above it the call runs as a blocking task, so the
// answer the editor waits for is the same, only not on the quick lane.
inline constexpr ProgramBound kReadingAtOnce{262'144, kEveryQubit, 20'000, 200'000};
Routing lint_route(std::string_view qasm, std::optional<std::string_view> inputs);
Routing instantiate_route(std::string_view qasm, std::string_view inputs);

// The critique document. Without inputs (or with {}), the engine's critique;
// with inputs, the program read at them, every smell not fixable and the
// inputs appended. Failures are {"ok": false, "error"} for inputs and
// {"ok": false, "error", "line"} for the program.
std::string critique(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs);
std::string critique(std::string_view qasm, std::optional<std::string_view> inputs);

// The largest program `critique` answers at once on the quick lane.
// Above it the call is refused naming the bound ({"ok": false, "error"}, as
// the interface reads every critique): the circuit pane asks for a critique
// on every refresh, and a task left behind for each pause in a person's
// typing would pile up. Inputs that do not read are answered at once.
inline constexpr ProgramBound kCritiqueAtOnce{262'144, kEveryQubit, 20'000, 200'000};
Routing critique_route(std::string_view qasm, std::optional<std::string_view> inputs);

// The most work `equivalent`, `variants` and `novelty` do at once, in the
// units of the engine's prices of them (`equiv::ladder_work` and those
// built on it, about a nanosecond each in the release build): the programs
// read, the states they are compared on, the rewriting proof, the bags of
// gate names weighed.
inline constexpr std::uint64_t kChecksWorkAtOnce = 50'000'000;

// The equivalence verdict of two program texts; never the failure answer.
// Run as a blocking task, `cancel` ends it with the cancelled answer.
std::string equivalent(std::string_view a, std::string_view b);

// The largest pair `equivalent` compares at once, each text within it and
// the pair within kChecksWorkAtOnce: a comparison that no rewrite settles
// follows states of every qubit gate by gate, so its cost doubles with each
// qubit, and every basis state of eight qubits or fewer. Above it, a
// blocking task.
inline constexpr ProgramBound kEquivalentAtOnce{65'536, 16, 2'000, 20'000};
Routing equivalent_route(std::string_view a, std::string_view b);

// The variants record of a program, priced against the job's memory budget
// before any variant is made. Run as a blocking task, `cancel` ends it with
// the cancelled answer.
std::string variants(std::string_view qasm, std::uint64_t job_bytes);

// The largest program `variants` answers at once, the work priced within
// kChecksWorkAtOnce: every variant its fixes make is measured and compared
// with the program by the equivalence ladder, so the route finds the
// program's smells (within this bound, a millisecond or two) to count
// them. Above it, a blocking task.
inline constexpr ProgramBound kVariantsAtOnce{65'536, 16, 500, 5'000};
Routing variants_route(std::string_view qasm);

// The "inputs" text of `instantiate`: the failure answer when it does not
// read.
ArgumentReading<kiv_zuverur::qasm::Inputs> instantiate_inputs(std::string_view inputs);

// {"text"}: the template written out at the inputs; or the failure answer.
std::string instantiate(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs);
std::string instantiate(std::string_view qasm, std::string_view inputs);

// The repair choices the "options" text makes: true (the defaults) when it is
// empty, blank or not JSON, else the value it holds; refused when it holds a
// choice written twice.
ArgumentReading<nlohmann::ordered_json> repair_choices(std::string_view options);

// The repair record of the choices the options made. A refusal answers its
// refusal record with "error" added.
std::string repair(std::string_view qasm, JsonDocument choices);
// The same from the options' text: empty, blank or not JSON repair with the
// defaults.
std::string repair(std::string_view qasm, std::string_view options);

// The largest program `repair` mends at once, its options counted in its
// bytes; above it the repair runs as a blocking task. A text that does not
// read is measured by its bytes alone: each fault a rule mends costs a
// reading of the whole text again.
inline constexpr ProgramBound kRepairAtOnce{32'768, kEveryQubit, 20'000, 200'000};
Routing repair_route(std::string_view qasm, std::string_view options);

// The "args" text of `novelty`: "the arguments are not JSON: {cause}
// [J001]" when it does not read.
ArgumentReading<kiv_zuverur::json::Json> novelty_arguments(std::string_view args);

// The novelty assessment from its arguments ("qasm", "inputs", "against",
// "weighed", "reference") when it is "ok"; else the failure answer. Run as
// a blocking task, `cancel` ends it with the cancelled answer.
std::string novelty(JsonDocument args);
std::string novelty(std::string_view args);

// The largest "args" text `novelty` answers at once, and its candidate
// (read at the "inputs"): the candidate is compared state by state with
// the known constructions of its width, and weighed against every program
// of "against", so the work (within kChecksWorkAtOnce) grows with the
// candidate's amplitudes and with the programs it is weighed against times
// their gates. Every program is read held to the work left, so pricing a
// call costs no more than the bound. Above either, a blocking task.
inline constexpr ProgramBound kNoveltyAtOnce{65'536, 12, 2'000, 20'000};
Routing novelty_route(std::string_view args);

}  // namespace kiv_zuverur_desktop
