// The run document of one seed: what was run, what came out, how it stands
// against the exhaustive truth and the program's own checks, in numbers and
// in fixed sentences, with its price and the digests to re-run it by. It is
// a pure function of its inputs, so one job gives the same bytes anywhere.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include "hash.hpp"
#include "numeric/tolerance.hpp"
#include "text.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

namespace {

// JSON has no NaN or infinity. Turning them into null here means that code which inspects the
// value before it is written out sees null too.
json::Json number_or_null(double value) { return std::isfinite(value) ? json::Json(value) : json::Json(nullptr); }

// A double as the sentences write it: shortest digits, never an exponent.
std::string plain(double value) { return text::display(value); }

// The default is called "landscape" because that temperature is worked out from the landscape's
// own couplings. The return after the switch covers a value outside the enum.
std::string_view source_name(Plan::Source source) {
  switch (source) {
    case Plan::Source::default_: return "landscape";
    case Plan::Source::program: return "program";
    case Plan::Source::request: return "request";
  }
  return "landscape";
}

// Used only for sampling plans, since the two deterministic modes have no temperature to account
// for.
std::string_view source_sentence(Plan::Source source) {
  switch (source) {
    case Plan::Source::default_:
      return "That temperature is the default: the square root of the mean couplings a variable has, and at least 1.";
    case Plan::Source::program: return "The program asks for that temperature.";
    case Plan::Source::request: return "The request asks for that temperature.";
  }
  return "";
}

// The settle sentence leaves out restarts, because it makes one pass from a fixed start and its
// plan may hold 0 there. Temperature and source are read for sampling alone.
std::string mode_words(const Plan& plan) {
  switch (plan.mode) {
    case Plan::Mode::settle:
      return "Deterministic (temperature 0): every variable starts at 0, then settles, for at most " +
             price::plural(plan.sweeps, "sweep") + ".";
    case Plan::Mode::quench:
      return "Deterministic (temperature 0): " + price::plural(plan.restarts, "random start") + " of " +
             price::plural(plan.sweeps, "sweep") + " each. The lowest energy found is kept.";
    case Plan::Mode::sample:
      return "Sampling (above temperature 0): " + price::plural(plan.restarts, "random start") + " of " +
             price::plural(plan.sweeps, "sweep") + " each, cooling from temperature " +
             shown_temperature(plan.temperature) + " to 0. " + std::string(source_sentence(plan.source)) +
             " The lowest energy found is kept. The randomness is classical, from a seeded generator.";
  }
  return "";
}

// Takes the raw byte kept in Found, which can also hold a value outside settle::Ending.
// Found::kEverySweepRun is such a value and falls to the default: those runs do not stop at a rest
// test, so the words claim no rest.
std::string_view ended_word(std::uint8_t ending) {
  switch (ending) {
    case static_cast<std::uint8_t>(settle::Ending::AtRest): return "came to rest";
    case static_cast<std::uint8_t>(settle::Ending::TwoCycle): return "kept flipping between two states";
    case static_cast<std::uint8_t>(settle::Ending::NotAtRest): return "ran out of sweeps";
    default: return "every sweep run";
  }
}

// Whether the state is a fixed point of the zero-temperature update.
bool rests(const settle::Workload& workload, std::span<const std::int8_t> state) {
  // A state of another length cannot be a fixed point of this workload, and the test must come
  // before field() indexes into the state.
  if (state.size() != workload.n) return false;
  for (std::size_t i = 0; i < state.size(); ++i) {
    const std::int64_t field = workload.field(state, i);
    // Both comparisons are strict, so a field equal to the cost leaves the cell at 0. With cost 1,
    // a field of 1 expects 0, a field of 2 expects 1 and a field of -2 expects -1.
    const std::int8_t expected = field > workload.cost ? 1 : (field < -workload.cost ? -1 : 0);
    if (state[i] != expected) return false;
  }
  return true;
}

// Lists the indices of the variables that hold each named value, in the order plus, minus, zero.
// With plus named "on" and zero named "off", the state "+-0" gives on [0] and off [2], and
// variable 1 appears in no group.
json::Json groups(const program::Notes& notes, std::span<const std::int8_t> state) {
  json::Json out = json::Json::array();
  const std::pair<const std::optional<std::string>*, std::int8_t> named[] = {
      {&notes.plus, 1}, {&notes.minus, -1}, {&notes.zero, 0}};
  for (const auto& [name, value] : named) {
    // A value without a name gets no group at all, whereas a named value that no variable holds
    // still gets one with an empty list.
    if (!*name) continue;
    json::Json items = json::Json::array();
    for (std::size_t i = 0; i < state.size(); ++i) {
      if (state[i] == value) items.push_back(i);
    }
    out.push_back(json::Json{{"name", **name}, {"items", std::move(items)}});
  }
  return out;
}

json::Json warnings(const std::vector<program::Warning>& list) {
  json::Json out = json::Json::array();
  for (const program::Warning& warning : list) {
    // A warning that belongs to no particular line keeps its "line" key with null, so every entry
    // has the same three keys.
    out.push_back(json::Json{{"code", warning.key},
                             {"line", warning.line ? json::Json(*warning.line) : json::Json(nullptr)},
                             {"text", warning.message}});
  }
  return out;
}

// The program's checks graded against the state, in the program's order; a
// failed planted match names the planted answer's energy.
std::vector<program::Graded> graded_checks(const program::Program& program, std::span<const std::int8_t> state) {
  std::vector<program::Graded> out;
  for (const program::Check& check : program.notes.checks) {
    program::Graded graded = program::grade(check, state);
    const auto* planted = std::get_if<program::Matches>(&check);
    // The length must agree before the planted cells are given to energy(). The added sentence
    // lets a reader compare the planted answer's energy with the one the run reached.
    if (!graded.passed && planted && planted->planted.size() == program.landscape.n) {
      graded.detail +=
          " The planted answer has energy " + std::to_string(program.landscape.energy(planted->planted)) + ".";
    }
    out.push_back(std::move(graded));
  }
  return out;
}

// The answer's view of the declared weights, and whether it misses their
// lowest.
struct Declared {
  json::Json block;
  // NaN when the state's length differs from the weights'; the answer then shows null.
  double energy = 0.0;
  // Stays false when the weights have no exhaustive truth, so a missing truth alone never fails a
  // run.
  bool mismatch = false;
};

// Measures the state on the real-valued weights, while the run itself worked on couplings reduced
// to signs. The caller must have checked that the program has weights, because they are
// dereferenced here without a test.
Declared declared_block(const Job& job, std::span<const std::int8_t> state) {
  const program::Program& program = job.program;
  if (!program.quantisation) internal_fault("a program with weights has their quantisation");
  const energy::Weights& weights = *program.weights;
  Declared out;
  out.energy = state.size() == weights.n ? weights.energy(state) : std::nan("");
  // Null means that nothing was compared, which differs from false, where the lowest was known and
  // missed.
  json::Json reached = nullptr;
  if (job.weights_truth) {
    // Sums of doubles can differ in their last digits, so equality needs a tolerance here. A NaN
    // energy makes this comparison false and therefore counts as a mismatch.
    const bool near = std::abs(out.energy - job.weights_truth->lowest) <= tolerance::kSameEnergy;
    reached = near;
    out.mismatch = !near;
  }
  const program::Quantisation& q = *program.quantisation;
  // "fits" needs a relative error strictly below 0.35, so a NaN error gives false. In that case
  // the error itself is written as null.
  out.block = json::Json{
      {"energy", number_or_null(out.energy)},
      {"truth", job.weights_truth ? truth_json(*job.weights_truth) : json::Json(nullptr)},
      {"reached", std::move(reached)},
      {"quantised", json::Json{{"scale", number_or_null(q.scale)},
                               {"declared", q.declared},
                               {"kept", q.kept},
                               {"dropped", q.dropped},
                               {"relative_error", number_or_null(q.relative_error)},
                               {"fits", q.relative_error < 0.35}}}};
  return out;
}

// The word is one of "solved", "missed", "failed" and "unchecked". It is a view of a string
// literal, so it stays valid after verdict_of returns.
struct Verdict {
  std::string_view word;
  std::string summary;
};

// "Only one arrangement has the lowest energy, and ..." for a truth whose
// lowest arrangements do not all solve the problem.
std::string not_expressed(std::uint64_t at_lowest, std::uint64_t passing) {
  // The caller makes sure that at_lowest is greater than passing, so a single lowest arrangement
  // implies that none passes. For 4 and 1 the text reads "4 arrangements share the lowest energy,
  // and only 1 of them solves the problem".
  std::string out = at_lowest == 1 ? "Only one arrangement has the lowest energy"
                                   : price::group(at_lowest) + " arrangements share the lowest energy";
  if (passing == 0) {
    out += at_lowest == 1 ? ", and it does not solve the problem" : ", and none of them solves the problem";
  } else if (passing == 1) {
    out += ", and only 1 of them solves the problem";
  } else {
    out += ", and only " + price::group(passing) + " of them solve the problem";
  }
  return out + ": this landscape does not express the problem, whatever a run returns.";
}

// The rules are tried from top to bottom and the first that applies decides, so their order is
// part of the result. How the run ended comes first, then the declared weights, then whether the
// landscape expresses the problem, then the failing check, and only after these the comparison
// with the lowest energy. Each later rule relies on the earlier ones having been ruled out.
Verdict verdict_of(const Job& job, const Found& found, const std::optional<program::Graded>& failing,
                   const std::optional<Declared>& declared) {
  const std::string energy = std::to_string(found.energy);
  // Adds the detail of the first failing check, so a failure with an earlier cause still tells
  // what the answer got wrong. Without a failing check the sentence is returned unchanged.
  const auto with_failing = [&](std::string sentence) {
    if (failing) sentence += " " + failing->detail;
    return sentence;
  };
  const std::optional<truth::Truth>& truth = job.truth;
  // The landscape's energy is an integer, so exact equality with the lowest is enough, unlike for
  // declared weights. Without a truth this is false, which then means unknown and not missed.
  const bool hit = truth && static_cast<double>(found.energy) == truth->lowest;

  // This stands before any look at the energy: a run cut off by its sweep limit fails even when
  // its state happens to have the lowest energy.
  if (found.ending == static_cast<std::uint8_t>(settle::Ending::NotAtRest)) {
    return {"failed", with_failing("It ran out of sweeps before coming to rest.")};
  }
  if (found.ending == static_cast<std::uint8_t>(settle::Ending::TwoCycle)) {
    return {"failed", with_failing("It never came to rest: the deterministic mode kept flipping between two states, "
                                   "so this answer means nothing. Try a temperature above 0.")};
  }
  // A mismatch is set only when weights_truth exists, which is what allows the dereference below.
  // A weight of 2.5 between two variables in state "+-" gives energy 1 on the signs but 2.5 on the
  // weights, against a lowest of -2.5.
  if (declared && declared->mismatch) {
    return {"failed", with_failing("It reached energy " + energy +
                                   " on the signs its couplings could keep. On the weights as you declared them, "
                                   "this answer has energy " +
                                   plain(declared->energy) + " and the lowest possible is " +
                                   plain(job.weights_truth->lowest) + ".")};
  }
  // Applies only when the passing arrangements were counted. With 4 at the lowest and 1 passing,
  // finding the lowest energy does not mean solving the problem, so the verdict is "failed" even
  // if this answer passes its checks.
  if (truth && truth->at_lowest_passing && truth->at_lowest > *truth->at_lowest_passing) {
    std::string sentence = not_expressed(truth->at_lowest, *truth->at_lowest_passing);
    // The answer passes here, so the sentence must explain why the verdict is still a failure. If
    // a check did fail, its detail is added below instead.
    if (!failing) {
      sentence += hit ? " This run's answer is one of those that do, by luck of the draw."
                      : " This run's answer passes the check, without the lowest energy.";
    }
    return {"failed", with_failing(std::move(sentence))};
  }
  // Without a truth, hit is false and the shorter sentence is used, which makes no claim about the
  // lowest energy.
  if (failing) {
    return {"failed", with_failing(hit ? "It reached energy " + energy +
                                             ", the lowest this landscape has, and that still does not solve the "
                                             "problem."
                                       : "It reached energy " + energy + ", and that does not solve the problem.")};
  }
  // From here on no check has failed, so what remains is how the energy compares with the
  // exhaustive lowest.
  if (truth) {
    const std::string arrangements = price::group(truth->arrangements);
    if (!hit) {
      return {"missed", "It reached energy " + energy + ", and the lowest possible is " + plain(truth->lowest) +
                            ": all " + arrangements + " arrangements were checked. This run missed it."};
    }
    std::string sentence = "It reached energy " + energy + ". That is the lowest possible: all " + arrangements +
                           " arrangements were checked, and " +
                           (truth->at_lowest == 1 ? std::string("only this arrangement has it")
                                                  : price::group(truth->at_lowest) + " of them share it") +
                           ".";
    const auto& cells = found.arrangement;
    // With every variable at 0 the lowest energy is also what an untouched zero state has, so the
    // sentence does not credit a search. all_of is true for an empty arrangement as well.
    if (std::all_of(cells.begin(), cells.end(), [](std::int8_t cell) { return cell == 0; })) {
      sentence += " The answer leaves everything out, so it took no search to find.";
    }
    return {"solved", std::move(sentence)};
  }
  // No truth is known here, and an earlier rule has already returned for a failing check, so
  // having checks means that they all passed.
  if (!job.program.notes.checks.empty()) {
    return {"solved", "It reached energy " + energy +
                          ", and the answer passes the problem's own check. There are too many arrangements to "
                          "check them all, so nothing here says " +
                          energy + " is the lowest."};
  }
  // With neither a truth nor a check there is nothing to judge the answer by, so it is called
  // neither solved nor failed.
  return {"unchecked", "It reached energy " + energy +
                           ". There are too many arrangements to check them all, so nothing here says whether that "
                           "is the lowest."};
}

// The halving relies on a symmetric table: each coupled pair fills two entries, (i, j) and (j, i),
// and the diagonal is zero.
std::uint64_t coupled_pairs(const energy::Landscape& landscape) {
  const auto nonzero = std::count_if(landscape.couplings.begin(), landscape.couplings.end(),
                                     [](std::int8_t c) { return c != 0; });
  return static_cast<std::uint64_t>(nonzero) / 2;
}

// Lets an absent note keep its key with null, so the answer has the same keys for every program.
json::Json optional_text(const std::optional<std::string>& value) {
  return value ? json::Json(*value) : json::Json(nullptr);
}

}  // namespace

std::string_view mode_name(Plan::Mode mode) {
  switch (mode) {
    case Plan::Mode::settle: return "settle";
    case Plan::Mode::quench: return "quench";
    case Plan::Mode::sample: return "sample";
  }
  return "sample";
}

// Anything other than 1 and -1 is written as '0', and the text has exactly one character per
// variable, in index order.
std::string state_text(std::span<const std::int8_t> cells) {
  std::string out;
  out.reserve(cells.size());
  for (const std::int8_t cell : cells) out.push_back(cell == 1 ? '+' : (cell == -1 ? '-' : '0'));
  return out;
}

// FNV-1a over one byte per cell. Adding 1 maps -1, 0, 1 to the bytes 0, 1, 2, so "+-0" hashes 2,
// 0, 1. The XOR must come before the multiplication, and the unsigned product wraps modulo 2 to
// the power 64 as the hash requires.
std::string state_hash(std::span<const std::int8_t> cells) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::int8_t cell : cells) {
    hash ^= static_cast<std::uint8_t>(cell + 1);
    hash *= 0x100000001b3ULL;
  }
  return kiv_zuverur::hash::hex_word(hash);
}

// Serves both the truth of the sign landscape and that of the declared weights, so the two blocks
// have the same shape. A null "at_lowest_passing" means that nobody counted, whereas 0 means that
// no lowest arrangement passes.
json::Json truth_json(const truth::Truth& truth) {
  return json::Json{{"arrangements", truth.arrangements},
                    {"lowest", number_or_null(truth.lowest)},
                    {"at_lowest", truth.at_lowest},
                    {"at_lowest_passing",
                     truth.at_lowest_passing ? json::Json(*truth.at_lowest_passing) : json::Json(nullptr)},
                    {"example", state_text(truth.best)}};
}

// Grades the checks, measures the declared weights, derives the verdict from both and then writes
// the document. A failed run is still an answer: the failure stands in "verdict" and "summary",
// and the body itself returns no refusal.
Result<json::Json, program::Refusal> answer_of(const member::Certified& member, const Job& job, const Plan& plan,
                                               std::uint64_t seed, const Found& found) {
  const program::Program& program = job.program;
  const std::span<const std::int8_t> state = found.arrangement;
  // A quench is neither settling nor sampling: it shares the kernel and the random starts with
  // sampling, but the price and the temperature of 0 with settling.
  const bool settling = plan.mode == Plan::Mode::settle;
  const bool sampling = plan.mode == Plan::Mode::sample;

  std::string label = member.label();
  // The label says what the reading covers, because a meter may take in more than this run.
  // Without a scope it is taken to be this run alone.
  if (found.meter) {
    label += " Beside the priced figures is a reading of " +
             (found.meter->scope ? *found.meter->scope : std::string("this run alone")) + ".";
  }

  const std::vector<program::Graded> checks = graded_checks(program, state);
  std::optional<program::Graded> failing;
  json::Json checks_json = json::Json::array();
  for (const program::Graded& graded : checks) {
    // All checks are listed in the answer, but only the first failure is kept, as the summary
    // quotes a single detail.
    if (!graded.passed && !failing) failing = graded;
    checks_json.push_back(json::Json{{"kind", graded.kind}, {"passed", graded.passed}, {"detail", graded.detail}});
  }
  std::optional<Declared> declared;
  if (program.weights) declared = declared_block(job, state);
  // Must run before the declared block is moved into the answer, and needs the declared energy and
  // mismatch worked out just above.
  Verdict verdict = verdict_of(job, found, failing, declared);

  json::Json joules = price::priced(found.accumulates, sampling, found.sweeps);
  joules["metered"] = found.meter ? found.meter->json() : json::Json(nullptr);

  // Keys appear in the order in which they are assigned, so moving a line below changes the bytes
  // of the document.
  json::Json answer;
  answer["protocol"] = "kiv.zuverur.landscape/1";
  answer["label"] = std::move(label);
  answer["member"] =
      member::with_capacity(member, member::describe(member, settling ? member::kSettleKernel : member::kSampleKernel));
  answer["program_digest"] = hash::hex(hash::blake3(std::string_view(program.text)));
  answer["title"] = optional_text(program.notes.title);
  answer["about"] = optional_text(program.notes.about);
  answer["item"] = optional_text(program.notes.item);
  answer["expect"] = optional_text(program.notes.expect);
  answer["variables"] = program.landscape.n;
  answer["pairs"] = coupled_pairs(program.landscape);
  // Written as a string because many JSON readers hold numbers as doubles, which are exact only up
  // to 2 to the power 53. A seed such as 18446744073709551615 would lose digits there.
  answer["seed"] = std::to_string(seed);
  answer["mode"] = mode_name(plan.mode);
  answer["mode_words"] = mode_words(plan);
  // The literal 0.0 keeps the type a floating-point number in the deterministic modes too.
  answer["temperature"] = sampling ? number_or_null(plan.temperature) : json::Json(0.0);
  answer["temperature_from"] = sampling ? json::Json(source_name(plan.source)) : json::Json(nullptr);
  // A settle's plan can hold 0 restarts, but it does make one pass, so 1 is reported.
  answer["restarts"] = settling ? 1U : plan.restarts;
  answer["sweeps"] = plan.sweeps;
  answer["state"] = state_text(state);
  answer["groups"] = groups(program.notes, state);
  answer["energy"] = found.energy;
  answer["truth"] = job.truth ? truth_json(*job.truth) : json::Json(nullptr);
  answer["reached"] =
      job.truth ? json::Json(static_cast<double>(found.energy) == job.truth->lowest) : json::Json(nullptr);
  // Only the block is moved out; the verdict has already used the energy and the mismatch.
  answer["declared"] = declared ? std::move(declared->block) : json::Json(nullptr);
  answer["warnings"] = warnings(program.warnings);
  answer["checks"] = std::move(checks_json);
  answer["verdict"] = verdict.word;
  answer["summary"] = std::move(verdict.summary);
  // "sweeps" here is what the run performed, while the key of that name above is the plan's
  // figure. Cell updates are sweeps times variables: 7 sweeps of 3 variables make 21.
  answer["work"] = json::Json{{"sweeps", found.sweeps},
                              {"accumulates", found.accumulates},
                              {"cell_updates", found.sweeps * static_cast<std::uint64_t>(program.landscape.n)},
                              {"draws", found.draws},
                              {"ended", ended_word(found.ending)},
                              {"rests", rests(job.workload, state)}};
  answer["joules"] = std::move(joules);
  // This hash covers the cells alone, so different runs that end in the same state share it. The
  // replay digest also takes in the program text, the seed, the plan and the energy.
  answer["state_hash"] = state_hash(state);
  answer["replay"] = replay_digest(program.text, seed, plan, state, found.energy);
  return answer;
}

}  // namespace kiv_zuverur::zuverur_landscape::run
