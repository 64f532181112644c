#include "engine/compile/options.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using Json = nlohmann::ordered_json;

// Above this ε a Clifford+T word would say too little about the rotation.
constexpr double kCliffordTLimit = 0.5;
constexpr std::uint64_t kLargestSeed = (std::uint64_t{1} << 53) - 1;

// The member's value, or null when it is absent or null: both keep the default.
const Json* given(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A whole number of 0 or more, however the text wrote it (1.0 and 1e0 are 1).
std::optional<std::uint64_t> whole(const Json& value) { return json::whole_count(value); }

Result<double> read_epsilon(const Json& value) {
  if (value.is_number()) {
    const double epsilon = value.get<double>();
    if (epsilon > 0 && std::isfinite(epsilon)) return epsilon;
  }
  return Error{"\"epsilon\" is a positive number: the most the output may differ from the program"};
}

Result<std::uint8_t> read_level(const Json& value) {
  const auto level = whole(value);
  if (!level || *level > 2) return Error{"\"level\" is 0 to 2"};
  return static_cast<std::uint8_t>(*level);
}

Result<Basis> read_basis(const Json& value) {
  if (value == "clifford_t") return Basis::CliffordT;
  if (value == "standard") return Basis::Standard;
  return Error{
      "\"basis\" is \"clifford_t\" (every rotation approximated within ε) or \"standard\" (nothing approximated)"};
}

Result<std::optional<std::uint64_t>> read_twirl(const Json& value) {
  if (value == true) return std::optional<std::uint64_t>(1);
  if (value == false) return std::optional<std::uint64_t>();
  if (value.is_object()) {
    if (const Json* seed = given(value, "seed")) {
      if (const auto n = whole(*seed); n && *n <= kLargestSeed) return std::optional<std::uint64_t>(*n);
    }
  }
  return Error{"\"twirl\" is true or {\"seed\": N}: the seed of the Paulis drawn"};
}

Result<std::optional<DdSequence>> read_dd(const Json& value) {
  if (value == false) return std::optional<DdSequence>();
  if (value == true) return std::optional<DdSequence>(DdSequence::Xx);
  const Json* name = &value;
  if (value.is_object()) {
    const auto it = value.find("sequence");
    name = it == value.end() ? nullptr : &*it;
  }
  if (name != nullptr && *name == "xx") return std::optional<DdSequence>(DdSequence::Xx);
  if (name != nullptr && *name == "xy4") return std::optional<DdSequence>(DdSequence::Xy4);
  return Error{"\"dd\" is \"xx\" or \"xy4\" (or {\"sequence\": …}): the decoupling sequence"};
}

}  // namespace

Result<Options> Options::read(const Json& value) {
  Options options;
  if (value.is_null()) return options;
  if (!value.is_object()) return Error{"compile options are an object: {\"epsilon\", \"level\", \"basis\"}"};
  if (const Json* m = given(value, "epsilon")) {
    KIV_TRY(options.epsilon, read_epsilon(*m));
  }
  if (const Json* m = given(value, "level")) {
    KIV_TRY(options.level, read_level(*m));
  }
  if (given(value, "target") != nullptr) {
    return Error{
        "\"target\" names a device; the gate set a compile writes is its \"basis\": \"clifford_t\" or "
        "\"standard\""};
  }
  if (const Json* m = given(value, "basis")) {
    KIV_TRY(options.basis, read_basis(*m));
  }
  if (const Json* m = given(value, "stages")) {
    if (!m->is_boolean()) return Error{"\"stages\" is true or false: whether to give the circuit after each pass"};
    options.stages = m->get<bool>();
  }
  if (const Json* m = given(value, "twirl")) {
    KIV_TRY(options.twirl, read_twirl(*m));
  }
  if (const Json* m = given(value, "dd")) {
    KIV_TRY(options.dd, read_dd(*m));
  }
  // Last, so that every member's own fault is reported before the budget.
  if (options.epsilon > kCliffordTLimit && options.basis != Basis::Standard) {
    return Error{"ε = " + text::display(options.epsilon) + ": at most " + text::display(kCliffordTLimit) +
                 " for Clifford+T"};
  }
  return options;
}

Json Options::to_json() const {
  Json out = Json::object();
  out["epsilon"] = epsilon;
  out["level"] = level;
  out["basis"] = basis == Basis::Standard ? "standard" : "clifford_t";
  if (twirl) out["twirl"] = Json{{"seed", *twirl}};
  if (dd) out["dd"] = *dd == DdSequence::Xy4 ? "xy4" : "xx";
  return out;
}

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
      return {"simplify", "lower", "simplify", "phase_fold", "lower", "approximate", "phase_fold", "simplify", "lower"};
    default:
      return {"simplify",    "lower",      "simplify",   "resynth_2q", "lower",    "resynth_1q", "phase_fold",
              "simplify",    "lower",      "approximate", "resynth_1q", "phase_fold", "simplify", "lower"};
  }
}

}  // namespace kiv_zuverur::engine::compile
