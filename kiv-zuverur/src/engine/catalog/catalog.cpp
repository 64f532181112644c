/*
 * Describes the built-in simulation methods in fixed text, reads a request's options, words the
 * notes on values that were replaced or passed over, and turns the plan record into JSON and back.
 * One table, kOptionReaders, drives the option side: the Options constructor runs its rows to fill
 * the fields, options_passed_over runs the same rows on a scratch object to word the notes, and
 * options_table lists their names. The trajectory notes work from a request that has already been
 * read. The two readers differ in strictness: a bad option falls back to a default or a bound,
 * while Plan::read returns an Error for a malformed member.
 */
#include "engine/catalog/catalog.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {

// Wording only: nothing ties a name here to a row of kOptionReaders, so an option that is added or
// renamed has to be changed in both places. The bounds applied while reading are the ones in that
// table, not the ones these words give.
struct Option {
  std::string_view name;
  std::string_view meaning;
};

// The arrays have a fixed size so that the table can be plain constant data. Places left out of a
// row's initializer become empty views, which method_text skips. A fifth answer or option would
// not compile until the size is raised; "pauli" already fills all four options.
struct MethodText {
  std::string_view name;
  std::string_view accuracy;
  std::string_view circuits;
  std::string_view answers[4];  // unused places empty
  Option options[4];            // unused places empty; none at all: no "options"
};

// Every character here reaches the built-in methods' identity digests.
const MethodText kTexts[] = {
    {"exact",
     "bit-exact",
     "every angle a dyadic multiple of 2π (2πm/2^k, k ≤ 32)",
     {"counts", "expectations", "amplitudes", "state_hash"},
     {
      {"controls",
       "whole: a gate whose standard gates would double runs as one, under as many as 255 controls, with other bits than the default (standard)"}}},
    {"statevector",
     "exact",
     "any",
     {"counts", "expectations", "amplitudes"},
     {
      {"controls",
       "standard: a gate under many controls runs in standard gates, reproducing a result made that way bit for bit (default whole: it runs as one, under as many as 255 controls)"}}},
    {"statevector_single",
     "single",
     "any, gates on at most four qubits",
     {"counts", "expectations", "amplitudes"},
     {
      {"fusion",
       "the widest fused gate (default 3, at most 3)"}}},
    {"stabilizer",
     "exact; with Pauli noise, counts are noisy samples and expectations estimates",
     "Clifford (rotations by whole quarter turns, controlled phases by whole half turns), optionally with depolarizing, dephasing and readout noise",
     {"counts", "expectations"},
     {
      {"trajectories",
       "with noise: the shots expectation values are estimated from (default: the shots, at least 10000)"}}},
    {"pauli",
     "bounded",
     "any",
     {"expectations"},
     {
      {"threshold",
       "coefficients below it are dropped (default 1e-5); the bound covers what was dropped"},
      {"max_weight",
       "Pauli strings heavier than this are dropped"},
      {"ladder",
       "also report the value at up to three thresholds a decade apart above it, to show it settling (default true)"},
      {"max_terms",
       "the most Pauli terms to hold (default: what the job's memory holds); past it the threshold rises, and the bound covers what drops"}}},
    {"mps",
     "exact when nothing is truncated, otherwise heuristic",
     "any; best on low-entanglement circuits",
     {"counts", "expectations", "amplitudes"},
     {
      {"max_bond",
       "the largest bond dimension kept (default 64, at most 256)"},
      {"cutoff",
       "singular values whose squared share is below it are dropped (default 1e-12)"}}},
    {"stabilizer_rank",
     "exact; with terms or epsilon, an estimate with its bound",
     "Clifford+T (t, tdg, and p, rz, rx, ry at odd multiples of π/4, cp at odd multiples of π/2, ccz and ccx), each T gate doubling the sum's terms: the state as a sum of stabilizer states",
     {"amplitudes", "expectations"},
     {
      {"terms",
       "the sampled mode: this many branches drawn, seeded, the result an estimate with the bound on its distance from the state that holds with the confidence stated"},
      {"epsilon",
       "the sampled mode with as many branches as that bound needs"},
      {"confidence",
       "the probability the sampled bound holds (default 0.95)"}}},
    {"tensor_network",
     "exact",
     "any",
     {"amplitudes"},
     {
      {"path_restarts",
       "independent contraction-path searches, the cheapest kept (default 8; 1 in a browser tab)"}}},
    {"cutrank",
     "exact; single when only a single-precision table fits",
     "a Clifford circuit, then one layer of one-qubit gates at any angles: each qubit's gates from its first non-Clifford one on act on that qubit alone; the cost is set by the state's cut-rank along an order of the qubits, not by their number",
     {"counts", "amplitudes"},
     {}},
    {"cutrank_single",
     "single",
     "as for cutrank; the table on a GPU, its arithmetic in single precision",
     {"counts", "amplitudes"},
     {}},
    {"density_matrix",
     "exact",
     "any, with noise",
     {"counts", "expectations"},
     {}},
    {"trajectories",
     "estimate",
     "any, with noise",
     {"counts", "expectations"},
     {
      {"trajectories",
       "how many (default: the shots, or 1000 for expectations alone); shots that take the same errors share one state"}}},
};

}  // namespace

// Finds the row by a linear search and stops at the first match; an unknown name falls through the
// loop and leaves the object empty. Json keeps its members in insertion order, so the order of the
// assignments below is part of the text produced, just as the words are.
Json method_text(std::string_view name) {
  Json text = Json::object();
  for (const MethodText& m : kTexts) {
    if (m.name != name) continue;
    text["accuracy"] = m.accuracy;
    text["circuits"] = m.circuits;
    Json answers = Json::array();
    for (std::string_view a : m.answers) {
      if (!a.empty()) answers.push_back(a);
    }
    text["answers"] = std::move(answers);
    Json options = Json::object();
    for (const Option& o : m.options) {
      if (!o.name.empty()) options[std::string(o.name)] = o.meaning;
    }
    // The member is left out rather than written as an empty object: "density_matrix", which lists
    // no options, gives just accuracy, circuits and answers.
    if (!options.empty()) text["options"] = std::move(options);
    break;
  }
  return text;
}

// ---- the methods' options ----

namespace {

// Every option a built-in method reads from "options", and how: the reader
// of that member, which says whether the value was of its option's type and,
// when it took another value than the one given (a bound in place of one
// past it), what it took. A row whose value is not of its type leaves the
// default, and the reading notes either.
struct OptionRead {
  // Three outcomes are told apart: taken with an empty why (used as given), taken with a why
  // (another value was stored), and not taken. In the last case why stays empty, because
  // options_passed_over works out the reason from the value itself.
  bool taken = true;
  std::string why;      // "is above 256"; empty when taken as given
  std::string instead;  // "256 used"
};

// What an option takes, as its note says when a value is of another type.
enum class Takes : std::uint8_t { Whole, Number, Boolean };

// The read member is a plain function pointer, so the lambdas in the table must capture nothing.
// The takes member does not affect the reading; it picks the wording when read reports a value as
// not taken, so it has to agree with the type that read tests for.
struct OptionReader {
  std::string_view name;
  OptionRead (*read)(const Json& value, Options& into);
  Takes takes;
};

OptionRead not_taken() { return OptionRead{false, {}, {}}; }

OptionRead replaced(std::string why, const std::string& used) { return OptionRead{true, std::move(why), used + " used"}; }

// Assigns in either case: a value such as 2.5 sets the field to none, which is also its default,
// rather than leaving what was there before.
OptionRead read_whole(const Json& v, std::optional<std::uint64_t>& into) {
  into = whole_number(&v);
  return into ? OptionRead{} : not_taken();
}

// A whole number held to `least` … `most`, and what was said of it.
OptionRead whole_within(const Json& v, std::uint64_t& into, std::uint64_t least, std::uint64_t most) {
  // The type is tested before the field is touched, so a value that is not whole leaves the
  // default standing. With bounds 1 and 256, a given 1000 stores 256 and reports "is above 256"
  // with "256 used"; a given 0 stores 1; 256 itself passes without a remark.
  const auto n = whole_number(&v);
  if (!n) return not_taken();
  into = std::clamp<std::uint64_t>(*n, least, most);
  if (*n < least) return replaced("is below " + std::to_string(least), std::to_string(least));
  if (*n > most) return replaced("is above " + std::to_string(most), std::to_string(most));
  return OptionRead{};
}

// The counterpart of whole_within for fractions, with both bounds allowed: a threshold of -0.5 is
// stored as 0 and reported as below it, while a given 0 is taken without a remark.
OptionRead number_within(const Json& v, double& into, double least, double most) {
  if (!v.is_number()) return not_taken();
  const double given = v.get<double>();
  into = std::clamp(given, least, most);
  if (given < least) return replaced("is below " + text::display(least), text::display(least));
  if (given > most) return replaced("is above " + text::display(most), text::display(most));
  return OptionRead{};
}

// A row added here takes effect in three places at once: the constructor fills its field,
// options_passed_over can word its notes, and options_table offers its name. A row fills one
// shared field even where several methods use the option, so a default that depends on the method
// cannot be applied here.
const OptionReader kOptionReaders[] = {
    {"memory_gb", [](const Json& v, Options& o) { return read_whole(v, o.memory_gb); }, Takes::Whole},
    {"trajectories", [](const Json& v, Options& o) { return read_whole(v, o.trajectories); }, Takes::Whole},
    {"fusion", [](const Json& v, Options& o) { return whole_within(v, o.statevector.fusion, 1, 5); }, Takes::Whole},
    {"threshold", [](const Json& v, Options& o) { return number_within(v, o.pauli.threshold, 0.0, 1.0); },
     Takes::Number},
    {"max_weight", [](const Json& v, Options& o) { return read_whole(v, o.pauli.max_weight); }, Takes::Whole},
    // No terms at all would keep nothing: the run keeps one, and says so.
    {"max_terms",
     [](const Json& v, Options& o) {
       const OptionRead read = read_whole(v, o.pauli.max_terms);
       // An empty field also compares unequal to 0, so this returns early both for a value that
       // was not whole and for any count of 1 or more. Just a stored 0 goes on to be replaced by
       // 1.
       if (o.pauli.max_terms != 0U) return read;
       o.pauli.max_terms = 1;
       return replaced("is below 1", "1");
     },
     Takes::Whole},
    // A boolean: 0, "off" or [] would otherwise run the ladder with no word
    // of it, and are noted instead.
    {"ladder",
     [](const Json& v, Options& o) {
       if (!v.is_boolean()) return not_taken();
       o.pauli.ladder = v.get<bool>();
       return OptionRead{};
     },
     Takes::Boolean},
    {"max_bond", [](const Json& v, Options& o) { return whole_within(v, o.mps.max_bond, 1, 256); }, Takes::Whole},
    {"cutoff", [](const Json& v, Options& o) { return number_within(v, o.mps.cutoff, 0.0, 0.01); }, Takes::Number},
    {"terms",
     [](const Json& v, Options& o) {
       // Set before the type is tested, so "terms": "many" still records that an estimate was
       // asked for although no count is stored. The "or" keeps a mark already made through the
       // other of terms and epsilon, and null leaves the mark as it was.
       o.stabilizer_rank.sampled_asked = o.stabilizer_rank.sampled_asked || !v.is_null();
       return read_whole(v, o.stabilizer_rank.terms);
     },
     Takes::Whole},
    {"epsilon",
     [](const Json& v, Options& o) {
       o.stabilizer_rank.sampled_asked = o.stabilizer_rank.sampled_asked || !v.is_null();
       if (!v.is_number()) return not_taken();
       // Stored as written, with no clamping: a negative epsilon arrives here unchanged and
       // without a note, since refusing such values is left to the planning of the method.
       o.stabilizer_rank.epsilon = v.get<double>();
       return OptionRead{};
     },
     Takes::Number},
    {"confidence",
     [](const Json& v, Options& o) {
       // Tested before the assignment so that a text or null keeps the default of 0.95. Like
       // epsilon, a number outside the sensible range is kept as it is.
       if (!v.is_number()) return not_taken();
       o.stabilizer_rank.confidence = v.get<double>();
       return OptionRead{};
     },
     Takes::Number},
    {"path_restarts", [](const Json& v, Options& o) { return whole_within(v, o.tensor_network.path_restarts, 1, 64); },
     Takes::Whole},
};

// How controlled gates are held: read by the request reader, beside these.
constexpr std::string_view kControls = "controls";

}  // namespace

// Starts from the default member values and lets each row overwrite its own field. What the
// readers report is dropped here; a caller that wants the notes passes the same JSON to
// options_passed_over. A null value does go through its reader, which leaves the field at its
// default.
Options::Options(const Json& options) {
  if (!options.is_object()) return;
  for (const OptionReader& reader : kOptionReaders) {
    if (const Json* value = json::member(options, reader.name)) reader.read(*value, *this);
  }
}

// Both objects are function statics, built once on the first call. The vector is declared before
// the table made from it, so it is also destroyed after it; keep that order. The "controls" name
// is added by hand because it has no row in kOptionReaders.
const members::Table& options_table() {
  static const std::vector<members::Member> names = [] {
    std::vector<members::Member> out{{kControls}};
    for (const OptionReader& reader : kOptionReaders) out.push_back({reader.name});
    return out;
  }();
  static const members::Table table{"the methods' options", names};
  return table;
}

std::vector<std::string> options_passed_over(const Json& options) {
  std::vector<std::string> notes;
  if (!options.is_object()) {
    // Null counts as absent and gives no note, whereas "options": 5 gives one note for the whole
    // member.
    if (!options.is_null())
      notes.push_back(passed_over_note("options", options, "is not an object", "every default used"));
    return notes;
  }
  // Receives the values and is then thrown away; the outcome of each read is all that is used.
  // Running the real readers keeps the notes in step with what the constructor stores.
  Options scratch;
  for (const OptionReader& reader : kOptionReaders) {
    const Json* value = json::member(options, reader.name);
    if (value == nullptr || value->is_null()) continue;
    const std::string name = "options." + std::string(reader.name);
    const OptionRead read = reader.read(*value, scratch);
    if (!read.taken) {
      // A whole-number option gets its reason from not_whole, which tells several cases apart; the
      // other two kinds have one fixed wording each.
      const std::string why = reader.takes == Takes::Whole    ? not_whole(*value)
                              : reader.takes == Takes::Number ? std::string("is not a number")
                                                              : std::string("is not true or false");
      notes.push_back(passed_over_note(name, *value, why, "its default used"));
    } else if (!read.why.empty()) {
      notes.push_back(passed_over_note(name, *value, read.why, read.instead));
    }
  }
  // A name no built-in method reads, a misspelt one among them, would
  // otherwise run as if it were absent.
  for (auto it = options.begin(); it != options.end(); ++it) {
    // The "controls" option is skipped because another reader handles it, and would otherwise be
    // reported as unread. An unknown name whose value is null is not reported either.
    if (it.value().is_null() || it.key() == kControls) continue;
    const bool read = std::any_of(std::begin(kOptionReaders), std::end(kOptionReaders),
                                  [&](const OptionReader& reader) { return reader.name == it.key(); });
    if (!read) {
      notes.push_back("options." + text::excerpt(it.key()) + ": no built-in method reads this option; passed over");
    }
  }
  return notes;
}

namespace {

// The note of an "options.trajectories" that a run held to its range, when
// it did: `used` is what the run took.
std::optional<std::string> trajectories_held(const Request& form, std::uint64_t used) {
  // Expects used to be the asked value after being held to a range, so that any difference means a
  // bound was applied and its direction tells which one. Asked 2000000 with 1000000 used gives "is
  // above 1000000". Without the option there is nothing to report, whatever default the run took.
  const std::optional<std::uint64_t> asked = form.options.trajectories;
  if (!asked || *asked == used) return std::nullopt;
  return "options.trajectories " + std::to_string(*asked) +
         (*asked < used ? " is below " : " is above ") + std::to_string(used) + ": " + std::to_string(used) + " used";
}

}  // namespace

std::vector<std::string> trajectory_notes(const Request& form) {
  std::vector<std::string> notes;
  const std::uint64_t count = trajectory_count(form);
  if (auto held = trajectories_held(form, count)) notes.push_back(std::move(*held));
  // Independent of the note above, so one option can cause both: trajectories 0 with 5 shots is
  // first reported as held to 1, then as giving counts of 1 shot, not the 5 asked. Without shots
  // there are no counts to explain.
  if (form.shots > 0 && count != form.shots) {
    notes.push_back("options.trajectories " + std::to_string(*form.options.trajectories) +
                    ": each trajectory is one shot, so the counts hold " + std::to_string(count) + " shot" +
                    (count == 1 ? "" : "s") + ", not the " + std::to_string(form.shots) + " asked");
  }
  return notes;
}

std::vector<std::string> frame_expectation_notes(const Request& form) {
  std::vector<std::string> notes;
  if (auto held = trajectories_held(form, frame_expectation_shots(form))) notes.push_back(std::move(*held));
  return notes;
}

std::string not_whole(const Json& value) {
  if (!value.is_number()) return "is not a number";
  const double v = value.get<double>();
  if (std::isfinite(v) && v == std::floor(v)) return v < 0 ? "is below 0" : "is past 2^64 − 1";
  return "is not a whole number";
}

// ---- the plan record ----

namespace {

std::string not_a_plan(std::string_view detail) { return "invalid plan, expected struct Plan: " + std::string(detail); }

// Stricter than the reading of options: the number must be stored as an unsigned integer, so -1
// and 5.0 are refused even where the bound would allow 5. A Json made in code from a signed int is
// refused too, which is why a plan's counts are written from unsigned fields.
Result<std::uint64_t> whole(const Json& value, std::string_view name, std::uint64_t most) {
  const Json* m = json::member(value, name);
  if (!m) return Error{not_a_plan("missing member \"" + std::string(name) + "\"")};
  if (m->is_number_unsigned() && m->get<std::uint64_t>() <= most) return m->get<std::uint64_t>();
  return Error{not_a_plan("\"" + std::string(name) + "\" is " + json::dump(*m) + ", not a whole number from 0 to " +
                       std::to_string(most))};
}

Result<std::string> text_member(const Json& value, std::string_view name) {
  const Json* m = json::member(value, name);
  if (!m) return Error{not_a_plan("missing member \"" + std::string(name) + "\"")};
  if (!m->is_string()) return Error{not_a_plan("\"" + std::string(name) + "\" is " + json::dump(*m) + ", not a text")};
  return m->get<std::string>();
}

}  // namespace

// Members come out in the order they are assigned here. The two optional ones are left out when
// they hold their defaults, and read restores those defaults when they are missing.
Json Plan::json() const {
  Json out = Json::object();
  out["method"] = method;
  out["why"] = why;
  out["memory_bytes"] = memory_bytes;
  out["work"] = work;
  out["qubits"] = qubits;
  if (target) out["target"] = *target;
  if (metered) out["metered"] = true;
  return out;
}

// Members it does not know are ignored. The order of the checks decides which problem is named
// when a plan has several.
Result<Plan> Plan::read(const Json& value) {
  if (!value.is_object()) return Error{not_a_plan(std::string(json::type_name(value)) + " is not an object")};
  Plan plan;
  KIV_TRY(plan.method, text_member(value, "method"));
  KIV_TRY(plan.why, text_member(value, "why"));
  KIV_TRY(plan.memory_bytes, whole(value, "memory_bytes", std::numeric_limits<std::uint64_t>::max()));
  KIV_TRY(plan.work, whole(value, "work", std::numeric_limits<std::uint64_t>::max()));
  // Read into a 64-bit local with the 32-bit maximum as its bound, so the cast below cannot lose
  // bits: 4294967296 is refused rather than becoming 0.
  KIV_TRY(const std::uint64_t qubits, whole(value, "qubits", std::numeric_limits<std::uint32_t>::max()));
  plan.qubits = static_cast<std::uint32_t>(qubits);
  // A null target is read as none; storing it would make the optional hold a null, and json would
  // then write a "target" member.
  if (const Json* t = json::member(value, "target"); t && !t->is_null()) plan.target = *t;
  if (const Json* m = json::member(value, "metered"); m && !m->is_null()) {
    // Numbers do not stand in for a boolean: "metered": 1 is refused, while null leaves the
    // default of false.
    if (!m->is_boolean()) return Error{not_a_plan("\"metered\" is " + json::dump(*m) + ", not a boolean")};
    plan.metered = m->get<bool>();
  }
  return plan;
}

}  // namespace kiv_zuverur::engine::catalog
