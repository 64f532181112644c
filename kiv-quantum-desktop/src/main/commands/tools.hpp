// The commands that give the interface one of the engine's tools with
// several operations: the argument "name" ("op" for `telemetry`) chooses the
// operation and "args" carries its arguments as JSON text. The documents the
// tools work on travel in the arguments and the answers; only `history`
// keeps something between calls, the histories it answered or found sound,
// for a later call to name by digest. Each answers at once within its bound
// and runs as a blocking task above it; the debugger runs as a background
// command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {

// The "args" text of the named tools, read before any operation runs: the
// failure answer "{name}: the arguments are not JSON: {cause} [J001]" (a long
// name quoted as an excerpt) when it does not read.
ArgumentReading<kiv_zuverur::json::Json> tool_arguments(std::string_view name, std::string_view args);

// Each answers the operation's JSON value, or the failure answer: the tool's
// "{name}: no such call on ...; the calls are ..." for a name it does not
// offer, and the operation's own messages. `history` and `study` seal with
// the state's key. Each form that takes the "args" text answers as a call
// with that text does, its reading's refusal included. Run as blocking
// tasks, `history`, `converge` and `study` end early once `cancel` reaches
// them (between two versions walked, designs compared, records measured or
// edits proved) and answer {"error":"cancelled"}.
//
// `history` holds each history a recording (start, commit, merge, propose)
// answers and each one a log finds sound (`../frame/held_histories`), and
// log, blame, commit, merge, propose, attest and check_job may name a held
// one by its digest, a text in the place of the "history" document: the call
// is then made on the held history and answers as it would with that history
// sent, but for a recording, which answers {"recorded": the version it
// appended, "version": its id} in the place of the grown history (the page
// holds the rest already); a digest of none held answers "{name}: history:
// none held here has the digest {digest}; send the history itself", and
// nothing is recorded.
std::string history(const Velmora& state, std::string_view name, JsonDocument args);
std::string history(const Velmora& state, std::string_view name, std::string_view args);
// The largest "args" text `history` answers at once (the history document
// and the texts its operation compares); above it, and for a history named
// by its digest, the call runs as a blocking task, the key copied into it as
// a background command's is.
inline constexpr std::size_t kHistoryAtOnceBytes = 65'536;
// Within those bytes, every program in the arguments (each version's source
// among them) is read within this bound, at the arguments' "inputs": a blame
// answers a line for every operation the program unrolls into.
inline constexpr ProgramBound kHistoryAtOnce{kHistoryAtOnceBytes, kEveryQubit, 20'000, 200'000};
Routing history_route(std::string_view args);
std::string locks(std::string_view name, JsonDocument args);
std::string locks(std::string_view name, std::string_view args);
// `rewrite` held to the job's memory budget: a rewriting priced past it is
// refused before it starts. Run as a blocking task, `cancel` ends it with
// the cancelled answer.
std::string rewrite(std::string_view name, JsonDocument args, std::uint64_t job_bytes);
std::string rewrite(std::string_view name, std::string_view args, std::uint64_t job_bytes);
std::string taste(std::string_view name, JsonDocument args);
std::string taste(std::string_view name, std::string_view args);
// The largest "args" text `locks`, `rewrite`, `taste` and `study` answer at
// once, every program in it within the bound (`arguments_over`):
// their operations compare, rewrite or score the programs they are given,
// some state by state, so the cost grows with the steps and doubles with
// each qubit. Above it the call runs as a blocking task (`study` sealing with
// its own copy of the key).
inline constexpr ProgramBound kToolAtOnce{65'536, 12, 2'000, 20'000};
Routing tool_route(std::string_view args);
// `rewrite` the same, with fewer steps: each of a program's rewrite options
// is checked against the whole program, so its cost grows as the square of
// the steps.
inline constexpr ProgramBound kRewriteAtOnce{65'536, 12, 1'000, 20'000};
// The most work "options" does at once, in units of the engine's price of a
// listing (`rewrite::options_work`, about a nanosecond): every option holds
// the whole rewritten text, read back and sent in the answer, so the work
// and the answer's bytes grow as the gates times the text's bytes.
inline constexpr std::uint64_t kOptionsWorkAtOnce = 50'000'000;
Routing rewrite_route(std::string_view name, std::string_view args);
std::string converge(std::string_view name, JsonDocument args);
std::string converge(std::string_view name, std::string_view args);
// The same, where "history" may name a history the application holds by its
// digest, as `history`'s calls may; a digest of none held answers as there.
std::string converge(const Velmora& state, std::string_view name, JsonDocument args);
// The largest "args" text `converge` answers at once, and the most work
// (`programs_work` over its n programs) it does there: a
// cohort compares every design with every other one, gate by gate, and a
// history each version with the proposals before it, so the work grows as
// the square of the programs times their unrolled steps. Above either, and
// for a history named by its digest, the call runs as a blocking task.
inline constexpr std::size_t kConvergeAtOnceBytes = 16'384;
inline constexpr std::uint64_t kConvergeWorkAtOnce = 700'000;
Routing converge_route(std::string_view name, std::string_view args);
std::string study(const Velmora& state, std::string_view name, JsonDocument args);
std::string study(const Velmora& state, std::string_view name, std::string_view args);
// The most work `study` does at once for "measure" and "cohort", in units of
// `programs_work` with the states weighed (a record's history is compared
// version with version and each version's edits are checked state by
// state): a record's versions measured, and for a cohort each of its
// records measured and resamples × (conditions + records) more for the
// bootstrap. The other operations are held to `kToolAtOnce`. Above either
// the call runs as a blocking task, sealing with its own copy of the key.
// A unit of the measure costs more than one of the monitor's: each sealed
// version is checked against its seal and its parent, its design assessed
// for novelty and its edit proved state by state, so a record of four
// versions of a 12-qubit program held the quick lane for 0.1 s.
inline constexpr std::uint64_t kStudyWorkAtOnce = 400'000;
Routing study_route(std::string_view name, std::string_view args);
// The step debugger's "step" and "branches"; its answers are never sealed.
// Run as a background body, a walk ends early when `cancel` reaches it and
// answers {"error":"cancelled"}. Its row hands it the "args" text, read here
// as `tool_arguments` reads it: the background frame runs the row's body on
// texts handed to it directly.
std::string debug(std::string_view name, std::string_view args);

// The "args" text of `telemetry`: "not JSON: {cause} [J001]" when it does
// not read, whatever the operation.
ArgumentReading<kiv_zuverur::json::Json> telemetry_arguments(std::string_view args);

// The correctness record's "record" and "corpus".
std::string telemetry(std::string_view op, JsonDocument args);
std::string telemetry(std::string_view op, std::string_view args);
// The largest "args" text `telemetry` answers at once (the correctness
// record a corpus is made of); above it the call runs as a blocking task.
inline constexpr std::size_t kTelemetryAtOnceBytes = 65'536;
Routing telemetry_route(std::string_view args);

}  // namespace kiv_zuverur_desktop
