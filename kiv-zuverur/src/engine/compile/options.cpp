/*
 * Turns the JSON of a compile into checked options and a list of pass names, and holds the fixed
 * pipelines the levels stand for. Reading goes in two stages: a table of fields fills a draft,
 * whose members are judged one by one and then together, and after that the extra passes are
 * looked up among the registered ones. Jobs and requests share both stages and differ in how an
 * options fault is worded. Faults come back as errors, most of them tagged with a code.
 */
#include "engine/compile/options.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/catalog/registry.hpp"
#include "engine/fields.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using Json = nlohmann::ordered_json;

// Above this ε a Clifford+T word would say too little about the rotation.
constexpr double kCliffordTLimit = 0.5;
// 2^53 − 1: up to here every whole number has its own double, so a seed survives JSON readers that
// keep numbers as doubles.
constexpr std::uint64_t kLargestSeed = (std::uint64_t{1} << 53) - 1;

// A whole number of 0 or more, however the text wrote it (1.0 and 1e0 are 1).
std::optional<std::uint64_t> whole(const Json& value) { return json::whole_count(value); }

// A compile's members as they are read: its options, and its passes held
// until the options are whole (their budget is checked before the passes
// are looked up).
struct Draft {
  Options options;
  // Points into the JSON being read, which must outlive the draft; null when the member is absent.
  const Json* passes = nullptr;
};

// NaN fails the comparison with 0 and infinity fails isfinite, so both end in the same refusal as
// 0, a negative number or a text.
Status read_epsilon(const Json& value, Draft& into) {
  if (value.is_number()) {
    const double epsilon = value.get<double>();
    if (epsilon > 0 && std::isfinite(epsilon)) {
      into.options.epsilon = epsilon;
      return success();
    }
  }
  return Error{"\"epsilon\" is a positive number: the most the output may differ from the program"};
}

Status read_level(const Json& value, Draft& into) {
  const auto level = whole(value);
  // The bound is tested on the full 64-bit number, before the cast: 256 cut to 8 bits would pass
  // for level 0.
  if (!level || *level > 2) return Error{"\"level\" is 0 to 2"};
  into.options.level = static_cast<std::uint8_t>(*level);
  return success();
}

// Fails whatever the value is, so that a caller who writes "target" is pointed to "basis".
Status refuse_target(const Json&, Draft&) {
  return Error{
      "\"target\" names a device; the gate set a compile writes is its \"basis\": \"clifford_t\" or \"standard\""};
}

Status read_basis(const Json& value, Draft& into) {
  if (value == "clifford_t") {
    into.options.basis = Basis::CliffordT;
  } else if (value == "standard") {
    into.options.basis = Basis::Standard;
  } else {
    return Error{
        "\"basis\" is \"clifford_t\" (every rotation approximated within ε) or \"standard\" (nothing approximated)"};
  }
  return success();
}

Status read_stages(const Json& value, Draft& into) {
  if (!value.is_boolean()) return Error{"\"stages\" is true or false: whether to give the circuit after each pass"};
  into.options.stages = value.get<bool>();
  return success();
}

// A twirl object's members; its seed, once read, below 2^53.
Status read_seed(const Json& value, std::optional<std::uint64_t>& into) {
  // A seed that is no whole number, or is too large, is left unset without an error; read_twirl
  // then refuses it with the message that shows the whole member's form.
  if (const auto n = whole(value); n && *n <= kLargestSeed) into = *n;
  return success();
}
constexpr fields::Field<std::optional<std::uint64_t>> kTwirlFields[] = {{{"seed"}, read_seed}};
constexpr auto kTwirlMembers = fields::members_of(kTwirlFields);
constexpr members::Table kTwirl{"a twirl", kTwirlMembers};

// Accepts true, false or an object. True stands for seed 1, and false clears the option. An object
// without a usable seed, such as {}, is refused like a number or a text.
Status read_twirl(const Json& value, Draft& into) {
  if (value == true) {
    into.options.twirl = 1;
    return success();
  }
  if (value == false) {
    into.options.twirl.reset();
    return success();
  }
  std::optional<std::uint64_t> seed;
  if (value.is_object()) KIV_CHECK(fields::read<std::optional<std::uint64_t>>(value, kTwirlFields, seed));
  if (!seed) return Error{"\"twirl\" is true or {\"seed\": N}: the seed of the Paulis drawn"};
  into.options.twirl = seed;
  return success();
}

// A decoupling object's members; its sequence's name, once read.
Status read_sequence(const Json& value, const Json*& into) {
  into = &value;
  return success();
}
constexpr fields::Field<const Json*> kDdFields[] = {{{"sequence"}, read_sequence}};
constexpr auto kDdMembers = fields::members_of(kDdFields);
constexpr members::Table kDd{"a decoupling", kDdMembers};

Status read_dd(const Json& value, Draft& into) {
  if (value == false) {
    into.options.dd.reset();
    return success();
  }
  if (value == true) {
    into.options.dd = DdSequence::Xx;
    return success();
  }
  const Json* name = &value;
  if (value.is_object()) {
    // Cleared before the object is read: if "sequence" is missing, the pointer stays null and the
    // value is refused instead of the object being taken for a name.
    name = nullptr;
    KIV_CHECK(fields::read<const Json*>(value, kDdFields, name));
  }
  if (name != nullptr && *name == "xx") {
    into.options.dd = DdSequence::Xx;
  } else if (name != nullptr && *name == "xy4") {
    into.options.dd = DdSequence::Xy4;
  } else {
    return Error{"\"dd\" is \"xx\" or \"xy4\" (or {\"sequence\": …}): the decoupling sequence"};
  }
  return success();
}

// Any value is accepted for now; passes_of judges its shape and its names once the options have
// passed.
Status hold_passes(const Json& value, Draft& into) {
  into.passes = &value;
  return success();
}

// A compile's members, in the order their faults are reported; the budget's
// bound for Clifford+T comes after them all, the passes' names last.
constexpr fields::Field<Draft> kCompileFields[] = {
    {{"epsilon"}, read_epsilon}, {{"level"}, read_level},   {{"target"}, refuse_target},
    {{"basis"}, read_basis},     {{"stages"}, read_stages}, {{"twirl", {&kTwirl}}, read_twirl},
    {{"dd", {&kDd}}, read_dd},   {{"passes"}, hold_passes},
};
constexpr auto kCompileMembers = fields::members_of(kCompileFields);
constexpr std::array<members::Member, 1> kProgramMembers{{{kProgram}}};
// A request carries the compile's members beside its program, at the same level, so its table is
// the two lists joined.
constexpr auto kRequestMembers = fields::joined(kProgramMembers, kCompileMembers);

// Null means every default, the same as an empty object. Any other value that is not an object is
// refused before a member is read.
Result<Draft> read_draft(const Json& value) {
  Draft draft;
  if (value.is_null()) return draft;
  if (!value.is_object()) return Error{"compile options are an object: {\"epsilon\", \"level\", \"basis\"}"};
  KIV_CHECK(fields::read<Draft>(value, kCompileFields, draft));
  // Last, so that every member's own fault is reported before the budget.
  const Options& options = draft.options;
  // The bound depends on two members, so it can be judged only when both are known: 0.7 passes
  // with "standard" and is refused for Clifford+T, in whatever order the object names them.
  if (options.epsilon > kCliffordTLimit && options.basis != Basis::Standard) {
    return Error{"ε = " + text::display(options.epsilon) + ": at most " + text::display(kCliffordTLimit) +
                 " for Clifford+T"};
  }
  return draft;
}

// The record of a read draft: its passes looked up, each name copied.
Result<Compile> compile_of(const std::vector<registry::Entry>& passes, const Draft& draft) {
  KIV_TRY(const PassList chosen, passes_of(passes, draft.passes));
  return Compile{draft.options, std::vector<std::string>(chosen.begin(), chosen.end())};
}

}  // namespace

const members::Table kCompile{"a compile", kCompileMembers};
const members::Table kRequest{"a compile request", kRequestMembers};

Result<Options> Options::read(const Json& value) {
  KIV_TRY(const Draft draft, read_draft(value));
  return draft.options;
}

PassList Compile::pass_list() const { return PassList(passes.begin(), passes.end()); }

// Here the options sit inside a job under "compile", so their faults get that prefix. Faults in
// the list of passes already carry it from passes_of, so they are returned without a second one.
Result<Compile> read_job_compile(const std::vector<registry::Entry>& passes, const Json& compile) {
  auto draft = read_draft(compile);
  if (!draft.ok()) return refusal::tag(Error::wrapped("compile: ", draft.error()), "J006");
  return compile_of(passes, *draft);
}

// The members stand at the request's top level, so their faults need no prefix; the code is the
// same as for a job.
Result<Compile> read_request_compile(const std::vector<registry::Entry>& passes, const Json& request) {
  auto draft = read_draft(request);
  if (!draft.ok()) return refusal::tag(std::move(draft).error(), "J006");
  return compile_of(passes, *draft);
}

// Writes a form that Options::read takes back. Short forms come out spelled out: "twirl": true is
// written as {"seed": 1} and "dd": true as "xx". Twirl and dd are left out when they are off,
// which reads back as unset.
Json Options::to_json() const {
  Json out = Json::object();
  out["epsilon"] = epsilon;
  out["level"] = level;
  out["basis"] = basis == Basis::Standard ? "standard" : "clifford_t";
  if (twirl) out["twirl"] = Json{{"seed", *twirl}};
  if (dd) out["dd"] = *dd == DdSequence::Xy4 ? "xy4" : "xx";
  return out;
}

// Keeps the names in the order given, repeats included. An absent or null list is an empty one,
// not a fault.
Result<PassList> passes_of(const std::vector<registry::Entry>& passes, const Json* names) {
  PassList list;
  if (names == nullptr || names->is_null()) return list;
  // Every element is checked to be a text before any name is looked up.
  const auto is_text = [](const Json& name) { return name.is_string(); };
  if (!names->is_array() || !std::all_of(names->begin(), names->end(), is_text)) {
    return Error{refusal::tag("compile: \"passes\" is a list of the names of passes to run after the level's", "J006")};
  }
  for (const Json& name : *names) {
    const std::string& wanted = name.get_ref<const std::string&>();
    const auto held = std::find_if(passes.begin(), passes.end(),
                                   [&](const registry::Entry& e) { return e.identity.name == wanted; });
    if (held == passes.end()) {
      std::string here;
      // The refusal lists every registered pass, so the caller can correct the name from the
      // message alone.
      for (const registry::Entry& e : passes) {
        if (!here.empty()) here += ", ";
        here += e.pass()->name();
      }
      return Error{refusal::tag("compile: no pass " + wanted + " here; the passes here are " + here, "J060")};
    }
    list.push_back(wanted);
  }
  return list;
}

// The passes a level runs, in order; names may recur, as one pass can open work for another. Every
// list has "lower", and each Clifford+T list has "approximate" once, after a "lower". The default
// branches take level 2 and anything above, though read_level lets nothing above 2 through.
PassList base_pipeline(Basis basis, std::uint8_t level) {
  if (basis == Basis::Standard) {
    switch (level) {
      case 0: return {"lower"};
      case 1: return {"simplify", "lower", "simplify", "phase_fold", "simplify"};
      default:
        return {"simplify", "lower", "simplify", "resynth_2q", "lower", "phase_fold", "resynth_1q", "simplify"};
    }
  }
  switch (level) {
    case 0: return {"lower", "approximate"};
    case 1:
      // From level 1 on the Clifford+T lists end in "lower", so whatever the passes after
      // "approximate" leave is written in the basis again.
      return {"simplify", "lower", "simplify", "phase_fold", "lower", "approximate", "phase_fold", "simplify", "lower"};
    default:
      return {"simplify",    "lower",      "simplify",   "resynth_2q", "lower",    "resynth_1q", "phase_fold",
              "simplify",    "lower",      "approximate", "resynth_1q", "phase_fold", "simplify", "lower"};
  }
}

}  // namespace kiv_zuverur::engine::compile
