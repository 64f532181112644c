/*
 * Supplies the built-in simulation methods, pulse method, compile passes, noise channels and front
 * ends, and registers them in one registry. The components are thin adapters: they describe
 * themselves from fixed tables and branches, and hand planning, running, reading and writing to
 * the catalog, run, pulse, compile and formats code. A job is planned first, and the plan is then
 * passed back to run. Names tie the parts together: the string given at registration selects the
 * description, the noise model and the code that runs, so a renamed component must be renamed in
 * each of those places.
 */
#include "engine/registry/builtin.hpp"

#include <cmath>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/compile/compile.hpp"
#include "engine/formats/jeff.hpp"
#include "engine/formats/qir.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/pulse_job/run.hpp"
#include "engine/methods/runner.hpp"
#include "ijson.hpp"
#include "numeric/linalg.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/diag.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::registry {

namespace builtin {

namespace {

using R = std::optional<std::uint32_t>;
// Marks a case in which a method has no rank; the short name keeps the table below readable as
// columns.
constexpr R kNone = std::nullopt;

// Ranks in the order noise, counts, expectations, amplitudes.
const std::vector<MethodRecord>& records() {
  // Built on first use and kept for the rest of the program, so references to the records stay
  // valid. The last field says whether the method models noise and must agree with the first rank:
  // the three rows with a noise rank are the three marked true, and they are also the three that
  // BuiltinChannel::taken_by accepts.
  static const std::vector<MethodRecord> kMethods = {
    {{kNone, 20, 20, 10}, "exact", {"bit-exact", ""}, false},
    {{kNone, 30, 30, 20}, "statevector", {"exact", ""}, false},
    {{kNone, 40, 40, 30}, "statevector_single", {"single", ""}, false},
    {{20, 10, 10, kNone}, "stabilizer", {"exact", "estimate"}, true},
    {{kNone, kNone, 60, kNone}, "pauli", {"bounded", ""}, false},
    {{kNone, 60, 70, 70}, "mps", {"exact", "heuristic"}, false},
    {{kNone, kNone, 50, 50}, "stabilizer_rank", {"exact", "estimate"}, false},
    {{kNone, kNone, kNone, 60}, "tensor_network", {"exact", ""}, false},
    {{kNone, 50, kNone, 40}, "cutrank", {"exact", "single"}, false},
    {{kNone, kNone, kNone, kNone}, "cutrank_single", {"single", ""}, false},
    {{10, kNone, kNone, kNone}, "density_matrix", {"exact", ""}, true},
    {{30, kNone, kNone, kNone}, "trajectories", {"estimate", ""}, true},
  };
  return kMethods;
}

// A record has two fixed slots for accuracy classes, and an empty one means unused. {"exact", ""}
// becomes one entry, {"exact", "estimate"} becomes two in that order.
std::vector<std::string> class_list(const std::array<std::string_view, 2>& classes) {
  std::vector<std::string> out;
  for (std::string_view c : classes) {
    if (!c.empty()) out.emplace_back(c);
  }
  return out;
}

// The members of a text, or null when it has none of that name.
Json member_or_null(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

// Takes a member out of an object the way the pulse description loses its
// members: the last member moves into the place of the one taken out.
Json take_out(const Json& object, std::string_view key) {
  std::vector<std::pair<std::string, Json>> members;
  for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(it.key(), it.value());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].first != key) continue;
    // With members m, q, a, b, taking out m leaves b, q, a. The test skips the case where the
    // member is already last, which would move it onto itself; popping is then enough.
    if (i + 1 != members.size()) members[i] = std::move(members.back());
    members.pop_back();
    break;
  }
  Json out = Json::object();
  // Rebuilt from copies, so the caller's object is unchanged. A key that is not there gives back
  // an equal object.
  for (auto& [k, v] : members) out[k] = std::move(v);
  return out;
}

}  // namespace

// Adds the sizes with saturation, because a sum that wrapped past 64 bits would come out small and
// understate the result.
std::uint64_t pulse_result_bound(const std::array<std::uint64_t, 5>& sizes) {
  std::uint64_t total = 0;
  for (std::uint64_t size : sizes) total = catalog::saturating_add(total, size);
  return total;
}

const std::vector<MethodRecord>& method_records() { return records(); }

// ---- simulation methods ----

std::string BuiltinMethod::name() const { return std::string(record_.name); }
std::string BuiltinMethod::version() const { return std::string(kVersion); }
std::vector<std::string> BuiltinMethod::classes() const { return class_list(record_.classes); }
Json BuiltinMethod::descriptor() const { return catalog::method_text(record_.name); }

// Builds the description in a fixed order, with the qubit limit between the circuits and the
// answers. The limits of statevector, trajectories and density_matrix follow from the memory
// given; the others are constants. A method added to the table without a branch here would be
// described without "max_qubits".
Json BuiltinMethod::describe(std::uint64_t memory_bytes) const {
  const Json text = catalog::method_text(record_.name);
  Json d = Json::object();
  d["method"] = record_.name;
  d["accuracy"] = member_or_null(text, "accuracy");
  d["circuits"] = member_or_null(text, "circuits");
  const std::string_view n = record_.name;
  if (n == "exact") {
    d["max_qubits"] = 26;
  } else if (n == "statevector" || n == "trajectories") {
    d["max_qubits"] = catalog::statevector_max_qubits(memory_bytes);
  } else if (n == "statevector_single") {
    d["max_qubits"] = 0;
    // The method stays in the table and in the registry, so it can be described and looked up, but
    // it is announced as not available.
    d["available"] = false;
  } else if (n == "stabilizer" || n == "stabilizer_rank") {
    d["max_qubits"] = 32768;
  } else if (n == "pauli") {
    d["max_qubits"] = 1024;
  } else if (n == "mps" || n == "cutrank") {
    d["max_qubits"] = 4096;
  } else if (n == "tensor_network") {
    d["max_qubits"] = 65536;
  } else if (n == "cutrank_single") {
    d["max_qubits"] = 4096;
    d["max_cut"] = 0;
    d["available"] = false;
  } else if (n == "density_matrix") {
    d["max_qubits"] = catalog::density_max_qubits(memory_bytes);
  }
  d["answers"] = member_or_null(text, "answers");
  // The test is needed because reading a missing key from a constant JSON object is undefined.
  // Unlike the members above, which become null, absent options leave no key at all.
  if (text.contains("options")) d["options"] = text["options"];
  return d;
}

bool BuiltinMethod::models_noise() const { return record_.models_noise; }
bool BuiltinMethod::reads_program() const { return false; }
// The number of the case is used directly as the column of the rank table, so the order of
// AutoCase and the order of the columns must change together. For stabilizer, column 0 gives 20,
// column 1 gives 10 and column 3 gives no rank.
std::optional<std::uint32_t> BuiltinMethod::auto_rank(AutoCase c) const {
  return record_.ranks[static_cast<std::size_t>(c)];
}
// The channel decides, not the method: it holds the wording for each pair and returns an error for
// a method that cannot model it.
Result<std::string> BuiltinMethod::takes(const Channel& channel) const { return channel.taken_by(record_.name); }
Result<catalog::Plan> BuiltinMethod::plan(const Job& job) const { return catalog::try_method(record_.name, job); }

// The same plan as plan gives, with the bound on the result left empty; the pulse method is the
// one here that fills it.
Result<BoundedPlan> BuiltinMethod::plan_bounded(const Job& job) const {
  KIV_TRY(catalog::Plan p, plan(job));
  return BoundedPlan{std::move(p), std::nullopt};
}

Status BuiltinMethod::run(const Job& job, const catalog::Plan& plan, Json& result) const {
  return run::run_builtin(record_.name, job, plan, result);
}

// ---- the pulse method ----

std::string PulseMethod::name() const { return "pulse"; }
std::string PulseMethod::version() const { return std::string(kVersion); }
std::vector<std::string> PulseMethod::classes() const { return {"bounded"}; }
// The order of the two removals shows in the result, since each moves the last member forward.
// From method, max_qubits, a, b this gives b, a, while removing max_qubits first would give a, b.
Json PulseMethod::descriptor() const { return take_out(take_out(pulse::describe(), "method"), "max_qubits"); }
Json PulseMethod::describe(std::uint64_t) const { return pulse::describe(); }
bool PulseMethod::models_noise() const { return false; }
bool PulseMethod::reads_program() const { return true; }
// No rank in any case, in agreement with the empty ranks that declared gives for "pulse".
std::optional<std::uint32_t> PulseMethod::auto_rank(AutoCase) const { return std::nullopt; }
Result<std::string> PulseMethod::takes(const Channel& channel) const { return channel.taken_by("pulse"); }

Result<catalog::Plan> PulseMethod::plan(const Job& job) const {
  // The pulse method works from the request itself, which is dereferenced next, so a job without
  // one is an error of the engine and not of the user. The same check stands in each entry point,
  // because none of them can count on another having run.
  if (job.request == nullptr) internal_fault("a pulse job without its request");
  return pulse::plan(*job.request, job.memory_bytes);
}

Result<BoundedPlan> PulseMethod::plan_bounded(const Job& job) const {
  if (job.request == nullptr) internal_fault("a pulse job without its request");
  KIV_TRY(pulse::BoundedPlan bounded, pulse::plan_bound(*job.request, job.memory_bytes));
  // The plan is moved out first, and the sizes are then read from the same object; they are a
  // separate member, so the move does not touch them.
  return BoundedPlan{std::move(bounded.plan), pulse_result_bound(bounded.sizes)};
}

Status PulseMethod::run(const Job& job, const catalog::Plan& plan, Json& result) const {
  if (job.request == nullptr) internal_fault("a pulse job without its request");
  // The answer goes into a local document first, so a failed run leaves the caller's result as it
  // was.
  KIV_TRY(Json document, pulse::run(*job.request, plan));
  result = std::move(document);
  return success();
}

// ---- compile passes ----

std::string BuiltinPass::name() const { return std::string(name_); }
std::string BuiltinPass::version() const { return std::string(kVersion); }

// Looks the pass up by name among the texts. A name with no entry gives an empty object and no
// error, so a new pass needs a line here as well as its registration.
Json BuiltinPass::descriptor() const {
  static constexpr std::pair<std::string_view, std::string_view> kDoes[] = {
      {"lower",
       "every gate in the basis h x y z s sdg t tdg cx cz swap rz, each decomposition checked against its gate's "
       "matrix"},
      {"simplify",
       "the engine's rewrites (cancel, merge, conjugate, carry past), each checked on the qubits it touches"},
      {"phase_fold", "phase gates on one parity merged into one, checked by recomputing the phase polynomial"},
      {"resynth_1q",
       "each run of one-qubit gates written again when shorter: Clifford+T runs in normal form (fewest T), others "
       "as one rotation"},
      {"resynth_2q",
       "each block on one pair of qubits written again with at most three CNOTs (KAK) when that uses fewer"},
      {"approximate",
       "every rotation off the multiples of π/4 written as a Clifford+T word within its share of the ε budget"},
      {"twirl",
       "each two-qubit Clifford gate framed by a seeded random Pauli and its image through the gate: the same gate, "
       "its noise made Pauli on average"},
      {"dd",
       "a dynamical-decoupling sequence (xx or xy4) in each window where a qubit idles long enough, spread across "
       "the window"},
  };
  Json d = Json::object();
  for (const auto& [pass, does] : kDoes) {
    if (pass == name_) d["does"] = does;
  }
  return d;
}

// The gate sets and the check bound are only reported here, as given at registration; run passes
// on just the name and the input.
GateSet BuiltinPass::takes() const { return takes_; }
GateSet BuiltinPass::gives() const { return gives_; }
std::optional<double> BuiltinPass::check() const { return bound_; }
Result<compile::PassOutput> BuiltinPass::run(const compile::PassInput& input) const {
  return compile::builtin_pass(name_, input);
}

// ---- noise channels ----

std::string BuiltinChannel::name() const { return std::string(name_); }
std::string BuiltinChannel::version() const { return std::string(kVersion); }
std::string BuiltinChannel::title() const { return std::string(title_); }

Json BuiltinChannel::descriptor() const {
  Json d = Json::object();
  d["does"] = does_;
  return d;
}

// All channels share this one parameter, and kraus and pauli read it as values[0]. The range
// matters: outside 0 to 1 the square roots of p and 1 - p are not both real.
std::vector<Param> BuiltinChannel::params() const { return {Param{"p", 0.0, 1.0, "a probability"}}; }
// The two-qubit channel is the exception, and any other name falls to one qubit. The length of the
// labels in form must match: two letters for depolarizing_2q, one for the rest.
std::uint32_t BuiltinChannel::arity() const { return name_ == "depolarizing_2q" ? 2 : 1; }
Placement BuiltinChannel::placement() const {
  return name_ == "readout" ? Placement::OnReadout : Placement::AfterGate;
}

std::optional<std::vector<PauliTerm>> BuiltinChannel::form(std::string_view name, double p) {
  if (name == "depolarizing_1q") {
    const double third = p / 3.0;
    return std::vector<PauliTerm>{{1.0 - p, "I"}, {third, "X"}, {third, "Y"}, {third, "Z"}};
  }
  if (name == "depolarizing_2q") {
    const double fifteenth = p / 15.0;
    std::vector<PauliTerm> terms{{1.0 - p, "II"}};
    for (char a : {'I', 'X', 'Y', 'Z'}) {
      for (char b : {'I', 'X', 'Y', 'Z'}) {
        // The identity pair already stands first with 1 - p. Skipping it leaves 4 * 4 - 1 = 15
        // terms, which is why p is divided by 15: p = 0.15 gives II 0.85 and each other pair 0.01.
        if (a == 'I' && b == 'I') continue;
        terms.push_back({fifteenth, std::string{a, b}});
      }
    }
    return terms;
  }
  if (name == "dephasing") return std::vector<PauliTerm>{{1.0 - p, "I"}, {p, "Z"}};
  if (name == "readout") return std::vector<PauliTerm>{{1.0 - p, "I"}, {p, "X"}};
  return std::nullopt;
}

namespace {

// √probability times the label's Pauli string.
Matrix scaled_pauli(double probability, std::string_view label) {
  // A Kraus operator acts on both sides of the density matrix, so its factor counts squared:
  // probability 0.09 needs the factor 0.3. Real and imaginary parts are both scaled, since the
  // entries of Y are imaginary.
  const double s = std::sqrt(probability);
  Matrix out = pauli_string(label);
  for (linalg::C& c : out) c = {s * c.re, s * c.im};
  return out;
}

}  // namespace

// Without values p is taken as 0, which leaves the state unchanged.
std::vector<Matrix> BuiltinChannel::kraus(std::span<const double> values) const {
  const double p = values.empty() ? 0.0 : values[0];
  if (name_ == "amplitude_damping") {
    // Row by row, the first matrix keeps |0> and shrinks |1> by √(1 - p), and the second takes |1>
    // to |0> with √p. Their squares on |1> add up to 1, so probability is kept: p = 0.36 gives 0.8
    // and 0.6, and 0.64 + 0.36 = 1.
    return {Matrix{{1, 0}, {0, 0}, {0, 0}, {std::sqrt(1.0 - p), 0}}, Matrix{{0, 0}, {std::sqrt(p), 0}, {0, 0}, {0, 0}}};
  }
  std::vector<Matrix> ops;
  if (const auto terms = form(name_, p)) {
    for (const PauliTerm& t : *terms) {
      // Terms of probability zero would add only zero matrices. At p = 0 a Pauli channel is left
      // with the identity alone, at p = 1 the identity drops out.
      if (t.probability > 0.0) ops.push_back(scaled_pauli(t.probability, t.label));
    }
  }
  return ops;
}

// Keeps terms of probability zero, unlike kraus, so the number of terms does not depend on p.
std::optional<std::vector<PauliTerm>> BuiltinChannel::pauli(std::span<const double> values) const {
  return form(name_, values.empty() ? 0.0 : values[0]);
}

// The answer is a sentence on how the method applies the channel, or an error when it cannot.
// Depolarizing and dephasing noise share the last sentence of each method, and a method not named
// here is refused for every channel.
Result<std::string> BuiltinChannel::taken_by(std::string_view method) const {
  const bool damping = name_ == "amplitude_damping";
  const bool readout = name_ == "readout";
  if (method == "stabilizer") {
    // Frames carry Paulis only, and amplitude damping has no Pauli form, as form shows by
    // returning nothing for it.
    if (damping) return Error{"stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping"};
    if (readout) return std::string("each measured bit flipped in the Pauli frames' samples");
    return std::string("as Pauli frames against a noiseless stabilizer tableau, each frame drawing its Paulis");
  }
  if (method == "trajectories") {
    // The chance of a jump depends on how much of the state is in |1>, so it cannot be drawn
    // beforehand as a Pauli can. The operators shrink the state, hence the renormalising.
    if (damping) return std::string("as a jump drawn with the state's own probability, the state renormalised");
    if (readout) return std::string("each measured bit flipped in each trajectory's sample");
    return std::string("a Pauli drawn in each trajectory, shots that draw the same sharing a state");
  }
  if (method == "density_matrix") {
    if (readout) return std::string("exactly: each measured bit's flip applied to the measured distribution");
    return std::string("exactly: its Kraus sum applied to the density matrix as one superoperator with each gate");
  }
  return Error{std::string(method) + " does not model noise"};
}

// ---- front ends ----

std::string Fe::name() const { return std::string(formats::format_name(format_)); }
std::string Fe::version() const { return std::string(kVersion); }

std::string Fe::title() const {
  switch (format_) {
    case formats::Format::Qasm: return "OpenQASM 3";
    case formats::Format::Qir: return "QIR";
    case formats::Format::Jeff: return "jeff";
  }
  // Reached only by a value outside the enumeration; the switch has no default, which lets a
  // compiler point out a format that was added without a title.
  return "";
}

Json Fe::descriptor() const {
  Json d = Json::object();
  switch (format_) {
    case formats::Format::Qasm:
      d["reads"] = "OpenQASM 3, and the OpenQASM 2 forms in common use";
      d["writes"] = "OpenQASM 3";
      break;
    case formats::Format::Qir:
      d["reads"] = "QIR as LLVM text, under its base and adaptive profiles";
      d["writes"] = "QIR 2.0 under the base or the adaptive profile";
      break;
    case formats::Format::Jeff:
      d["reads"] = "jeff, its Cap'n Proto message";
      d["writes"] = "jeff, its Cap'n Proto message";
      break;
  }
  return d;
}

// Must agree with read, which hands jeff its raw bytes and demands UTF-8 of the other formats.
bool Fe::binary() const { return format_ == formats::Format::Jeff; }

std::vector<std::string> Fe::extensions() const {
  switch (format_) {
    case formats::Format::Qasm: return {"qasm", "inc"};
    case formats::Format::Qir: return {"ll", "qir"};
    case formats::Format::Jeff: return {"jeff"};
  }
  return {};
}

// These are the names write accepts through parse_profile and lists in its message. An empty list
// means that write refuses any profile for the format.
std::vector<std::string> Fe::profiles() const {
  if (format_ == formats::Format::Qir) return {"base", "adaptive"};
  return {};
}

// jeff comes first because its message is binary and would fail the UTF-8 test. The test then runs
// before either text reader, so both are given valid UTF-8 and bad bytes get the same Q700 for
// both formats.
Result<formats::Imported, qasm::diag::Diagnostic> Fe::read(std::span<const std::uint8_t> bytes) const {
  if (format_ == formats::Format::Jeff) return formats::jeff::read(bytes);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ijson::valid_utf8(text)) return qasm::diag::Diagnostic(name() + " is text, and this is not UTF-8", "Q700");
  if (format_ == formats::Format::Qir) return formats::qir::read(text);
  // The text is OpenQASM already: the reading only confirms that it reads.
  // The answer is the very text received, not a rewriting of it; its notes
  // come again when a job reads the text.
  const auto reading = qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) return reading.error();
  formats::Imported imported;
  // Copied, because the text is only a view into the caller's bytes and the import may outlive
  // them.
  imported.qasm = std::string(text);
  imported.info = nlohmann::ordered_json::object();
  imported.info["form"] = "qasm";
  return imported;
}

// Without a profile the choice is left to the format's writer. A given profile is checked before
// anything is written: first that the format is QIR, then that the name is known. Both refusals
// carry Q720, and their messages tell them apart.
Result<formats::Exported, qasm::diag::Diagnostic> Fe::write(const qasm::Program& program,
                                                            std::optional<std::string_view> profile) const {
  if (!profile) return formats::write(format_, program, std::nullopt);
  if (format_ != formats::Format::Qir) {
    return qasm::diag::Diagnostic("a profile is QIR's; " + name() + " takes none", "Q720");
  }
  const std::optional<formats::qir::Profile> parsed = formats::qir::parse_profile(*profile);
  if (!parsed) {
    return qasm::diag::Diagnostic(
        "profile: " + std::string(*profile) + " is not a QIR profile; the profiles are base and adaptive", "Q720");
  }
  return formats::write(format_, program, parsed);
}

}  // namespace builtin

// ---- the registry of the built-ins ----

Registry Registry::with_builtins() {
  using namespace builtin;
  Registry r;
  // The components are fixed in the code, so a refused one is an error in the program and stops
  // with the registry's own message instead of being reported to a caller.
  const auto admit = [&r](Component c) {
    const Status added = r.add(std::move(c), Origin::BuiltIn);
    if (!added.ok()) internal_fault("a built-in registers: " + text::quoted(added.error().message));
  };
  for (const MethodRecord& record : method_records()) admit(std::make_unique<BuiltinMethod>(record));
  admit(std::make_unique<PulseMethod>());

  // The first argument is the bound that check returns, and the passes given nullopt have none.
  // The gate sets chain the passes: lower gives the basis that approximate takes, so approximate
  // needs a circuit that is already in that basis.
  admit(std::make_unique<BuiltinPass>(tolerance::kExactDistance, "lower", GateSet::Any, GateSet::Basis));
  admit(std::make_unique<BuiltinPass>(std::nullopt, "simplify", GateSet::Any, GateSet::Any));
  admit(std::make_unique<BuiltinPass>(std::nullopt, "phase_fold", GateSet::Any, GateSet::Any));
  admit(std::make_unique<BuiltinPass>(tolerance::kExactDistance, "resynth_1q", GateSet::Any, GateSet::Any));
  admit(std::make_unique<BuiltinPass>(tolerance::kSynthesisDistance, "resynth_2q", GateSet::Any, GateSet::Any));
  admit(std::make_unique<BuiltinPass>(0.5, "approximate", GateSet::Basis, GateSet::CliffordT));
  admit(std::make_unique<BuiltinPass>(std::nullopt, "twirl", GateSet::Any, GateSet::Any));
  admit(std::make_unique<BuiltinPass>(std::nullopt, "dd", GateSet::Any, GateSet::Any));

  // The names must be spelled as form, arity, placement, kraus and taken_by compare them; a
  // misspelt one would register as a one-qubit channel with no operators.
  admit(std::make_unique<BuiltinChannel>(
      "depolarizing_1q", "one-qubit depolarizing noise",
      "X, Y and Z each with probability p/3 after each gate on other than two qubits, on each qubit it touched"));
  admit(std::make_unique<BuiltinChannel>(
      "depolarizing_2q", "two-qubit depolarizing noise",
      "each of the 15 non-identity two-qubit Paulis with probability p/15 after each two-qubit gate"));
  admit(std::make_unique<BuiltinChannel>("amplitude_damping", "amplitude damping",
                                         "amplitude damping of strength p after each gate, on each qubit it touched"));
  admit(std::make_unique<BuiltinChannel>("dephasing", "dephasing",
                                         "Z with probability p after each gate, on each qubit it touched"));
  admit(std::make_unique<BuiltinChannel>("readout", "readout error", "each measured bit read flipped with probability p"));

  admit(std::make_unique<Fe>(formats::Format::Qasm));
  admit(std::make_unique<Fe>(formats::Format::Qir));
  admit(std::make_unique<Fe>(formats::Format::Jeff));
  return r;
}

// Answers from the method table without building a registry. Pulse has no row there, so its empty
// ranks and its class are written out and must match PulseMethod. Names of passes, channels and
// front ends give nothing, like unknown ones.
std::optional<Declared> declared(std::string_view name) {
  if (name == "pulse") return Declared{{}, {"bounded"}};
  for (const builtin::MethodRecord& record : builtin::method_records()) {
    if (record.name == name) return Declared{record.ranks, builtin::class_list(record.classes)};
  }
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::registry
