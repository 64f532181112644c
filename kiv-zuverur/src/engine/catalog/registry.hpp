// The component registry: every simulation method, compiler pass, noise
// channel and program front end of the process, each with its identity (kind,
// name, version, a digest of everything it declares, and its origin).
//
// The process-wide registry (`builtins()`) is built once, on first use, from
// the built-in components, and is read-only from then on: every component is
// used from any thread without locks, so component operations never change
// the component.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "numeric/linalg.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
namespace diag {
class Diagnostic;
}
}  // namespace kiv_zuverur::qasm
namespace kiv_zuverur::engine::formats {
struct Imported;
struct Exported;
}  // namespace kiv_zuverur::engine::formats
namespace kiv_zuverur::engine::compile {
struct PassInput;
struct PassOutput;
}  // namespace kiv_zuverur::engine::compile
namespace kiv_zuverur::engine::catalog {
struct Request;
struct Use;
}  // namespace kiv_zuverur::engine::catalog
namespace kiv_zuverur::quantum {
struct Circuit;
}
namespace kiv_zuverur::zuverur_tableau {
struct Clifford;
}

namespace kiv_zuverur::engine::registry {

using Json = nlohmann::ordered_json;

enum class ComponentKind : std::uint8_t { Method = 0, Pass = 1, Channel = 2, FrontEnd = 3 };
// "method", "pass", "channel", "front end": as messages write a kind.
std::string_view kind_word(ComponentKind kind);
// "method", "pass", "channel", "front_end": as JSON writes a kind.
std::string_view kind_json(ComponentKind kind);

enum class Origin : std::uint8_t { BuiltIn = 0, Registered = 1 };
// "built-in" or "registered".
std::string_view origin_json(Origin origin);

// What a job asks for, by which methods rank themselves for "auto".
enum class AutoCase : std::uint8_t { Noise = 0, Counts = 1, Expectations = 2, Amplitudes = 3 };
inline constexpr std::array<AutoCase, 4> kAutoCases = {AutoCase::Noise, AutoCase::Counts, AutoCase::Expectations,
                                                       AutoCase::Amplitudes};
// "noise", "counts", "expectations", "amplitudes".
std::string_view auto_case_word(AutoCase c);

// The gates a pass takes or gives: any; the lowered basis h x y z s sdg t
// tdg cx cz swap rz; Clifford+T.
enum class GateSet : std::uint8_t { Any = 0, Basis = 1, CliffordT = 2 };
// "any", "basis", "clifford_t".
std::string_view gate_set_word(GateSet set);

// Where a channel acts: after gates on the qubits they touched, or on the
// bits that measurement reads.
enum class Placement : std::uint8_t { AfterGate = 0, OnReadout = 1 };
// "after_gate", "on_readout".
std::string_view placement_word(Placement placement);

// One parameter of a channel, with its range.
struct Param {
  std::string name;
  double min = 0.0;
  double max = 0.0;
  std::string meaning;
};

struct Identity {
  ComponentKind kind = ComponentKind::Method;
  std::string name;
  std::string version;
  std::string digest;  // 64 lower-case hexadecimal digits
  Origin origin = Origin::BuiltIn;

  bool operator==(const Identity&) const = default;

  // {"kind", "name", "version", "digest", "origin"}, and "certified": false
  // after them for a registered component.
  Json to_json() const;
  // Whether `list` holds an identity equal to `identity`.
  static bool slice_contains(std::span<const Identity> list, const Identity& identity);
};

class Channel;
class Registry;
struct Entry;

// One noise channel a job uses: its parameter values, in the order of the
// channel's params, and the channel with its identity, lent by the registry.
struct ChannelUse {
  std::vector<double> values;
  const Channel* channel = nullptr;
  const Identity* identity = nullptr;
};

// The request form with every whole gate written in standard gates, made at
// most once and shared by the jobs of one planning; or the message of the
// lowering that failed.
class LoweredForm;

// A method's job: the registry, the request, the request form (absent for a
// method that reads its own program), the channel uses and its memory bound,
// and the derived forms of the program that several methods need, each made
// at most once, on first use, whichever thread asks first.
class Job {
 public:
  std::vector<ChannelUse> uses;
  const Registry* registry = nullptr;
  // The request whole, as sent: a method registered from outside, and the
  // pulse method, read it as their own.
  const Json* request = nullptr;
  // The same request read once, when the job's caller holds that reading:
  // the built-in methods take what they run on from it.
  const catalog::JobRequest* read = nullptr;
  std::uint64_t memory_bytes = 0;
  const catalog::Request* form = nullptr;
  // Present when the planner attached its lowering cell.
  std::shared_ptr<LoweredForm> lowered;
  // The job's cancel flag, when its caller holds one: a method reads it
  // between units of its work and then fails "cancelled".
  const std::atomic<bool>* stop = nullptr;

  Job();

  // A job on the request form with its channel uses, each (position in the
  // registry's channel list, parameter values). A position outside that list
  // is a fault of the caller.
  static Job create(const Registry& registry, const Json& request, std::uint64_t memory_bytes,
                    const catalog::Request& form, std::span<const catalog::Use> uses);
  // A job for a method that reads its own program: no form, no uses.
  static Job reading_itself(const Registry& registry, const Json& request, std::uint64_t memory_bytes);
  // An empty lowering cell, for a planner to attach to the jobs it makes.
  static std::shared_ptr<LoweredForm> lowering_cell();

  // The request form: the lowered copy when a lowering cell is attached,
  // else the form itself; a message without a form or when lowering fails.
  Result<const catalog::Request*> request_form() const;
  // The channel uses whose component was registered rather than built in, in
  // the job's order.
  std::vector<const ChannelUse*> registered_channels() const;
  // The program's bit-exact circuit (the form's own program when
  // options.controls is "whole"), or the lowering's message.
  Result<const quantum::Circuit*> dyadic() const;
  // The Clifford gates of the form's own program, or why it is not Clifford.
  Result<const std::vector<zuverur_tableau::Clifford>*> clifford() const;

 private:
  struct Cells;
  std::shared_ptr<Cells> cells_;
};

// A plan, with a bound on the size of its result in bytes where the method
// can give one.
struct BoundedPlan {
  catalog::Plan plan;
  std::optional<std::uint64_t> bound;
};

// A dense matrix, row-major.
using Matrix = std::vector<linalg::C>;

struct PauliTerm {
  double probability = 0.0;
  std::string label;  // one of I, X, Y, Z per qubit the channel acts on
};

class Method {
 public:
  virtual ~Method() = default;
  virtual std::string name() const = 0;
  virtual std::string version() const = 0;
  // One or more of "bit-exact", "exact", "single", "bounded", "estimate",
  // "heuristic".
  virtual std::vector<std::string> classes() const = 0;
  virtual Json descriptor() const = 0;
  // The method's entry in the methods list, worked out for a memory budget.
  virtual Json describe(std::uint64_t memory_bytes) const = 0;
  virtual bool models_noise() const = 0;
  // True: the method reads the request's program itself, and its jobs carry
  // no request form and no channel uses.
  virtual bool reads_program() const = 0;
  // The rank for "auto", lower first; none when auto never picks it.
  virtual std::optional<std::uint32_t> auto_rank(AutoCase c) const = 0;
  // How the method applies the channel, or why it does not.
  virtual Result<std::string> takes(const Channel& channel) const = 0;
  virtual Result<catalog::Plan> plan(const Job& job) const = 0;
  virtual Result<BoundedPlan> plan_bounded(const Job& job) const = 0;
  virtual Status run(const Job& job, const catalog::Plan& plan, Json& result) const = 0;
};

class Pass {
 public:
  virtual ~Pass() = default;
  virtual std::string name() const = 0;
  virtual std::string version() const = 0;
  virtual Json descriptor() const = 0;
  virtual GateSet takes() const = 0;
  virtual GateSet gives() const = 0;
  // The bound of the pass's own fidelity check; none when the pass is held
  // to the rewrite ladder instead.
  virtual std::optional<double> check() const = 0;
  virtual Result<compile::PassOutput> run(const compile::PassInput& input) const = 0;
};

class Channel {
 public:
  virtual ~Channel() = default;
  virtual std::string name() const = 0;
  virtual std::string version() const = 0;
  virtual std::string title() const = 0;
  virtual Json descriptor() const = 0;
  virtual std::vector<Param> params() const = 0;
  virtual std::uint32_t arity() const = 0;
  virtual Placement placement() const = 0;
  // Kraus operators for the parameter values, each of side 2^arity.
  virtual std::vector<Matrix> kraus(std::span<const double> values) const = 0;
  virtual std::optional<std::vector<PauliTerm>> pauli(std::span<const double> values) const = 0;
  // How the method named applies this channel, or why it does not.
  virtual Result<std::string> taken_by(std::string_view method) const = 0;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual std::string name() const = 0;
  virtual std::string version() const = 0;
  virtual std::string title() const = 0;
  virtual Json descriptor() const = 0;
  virtual bool binary() const = 0;
  virtual std::vector<std::string> extensions() const = 0;
  virtual std::vector<std::string> profiles() const = 0;
  virtual Result<formats::Imported, qasm::diag::Diagnostic> read(std::span<const std::uint8_t> bytes) const = 0;
  virtual Result<formats::Exported, qasm::diag::Diagnostic> write(const qasm::Program& program,
                                                                  std::optional<std::string_view> profile) const = 0;
};

// One component of any kind, owned; what `Registry::add` takes.
using Component =
    std::variant<std::unique_ptr<Method>, std::unique_ptr<Pass>, std::unique_ptr<Channel>, std::unique_ptr<FrontEnd>>;

struct Entry {
  Identity identity;
  Component component;

  // The component through its kind's interface; null for another kind.
  const Method* method() const;
  const Pass* pass() const;
  const Channel* channel() const;
  const FrontEnd* front_end() const;
};

class Registry {
 public:
  // Each list in the order its components were added; never shrinks or
  // reorders.
  std::vector<Entry> methods;
  std::vector<Entry> passes;
  std::vector<Entry> channels;
  std::vector<Entry> front_ends;

  // The registry of the built-in components, all of origin built-in.
  static Registry with_builtins();

  // Admits one component, or refuses it with J063 and stays unchanged.
  Status add(Component component, Origin origin);

  // The entry of that kind and name. Methods, passes and channels match the
  // name byte for byte; a front end is also found by any name of its format.
  const Entry* identity(ComponentKind kind, std::string_view name) const;
  const FrontEnd* front_end(std::string_view name) const;

  // The refusal (J010) of a method `name` the registry does not hold: "unknown
  // method {}; the methods here are {}, each listed with the qubits it holds
  // by the methods command".
  Error unknown_method(std::string_view name) const;

  // The methods "auto" tries for a case: by rank, registry order on ties.
  std::vector<const Entry*> auto_order(AutoCase c) const;

  // Runs one job request under its plan: the job-result document. Defined
  // with the job runner (`methods/runner`), which sits above the registry and
  // reaches the methods through it.
  Result<Json> run(const Json& request, const catalog::Plan& plan) const;

  // Plans one job request within `job_bytes`, through the route planner
  // under a contract. Defined with the planning (`planner/plan`), which sits
  // above the registry.
  Result<catalog::Plan> plan_within(const Json& request, std::uint64_t job_bytes) const;
};

// The Kronecker product of a Pauli string's 2×2 matrices, the first letter on
// the most significant index bit; any letter other than X, Y and Z is I.
Matrix pauli_string(std::string_view label);

// The superoperator of weighted operators (w, M) of side d: the row-major
// d² × d² matrix S with S[i·d + j][k·d + l] = Σ w · M[i][k] · conj(M[j][l]),
// which maps the row-major flattening of ρ to that of Σ w · M ρ M†. Every
// operator holds d² entries.
Matrix superop(std::size_t d, std::span<const std::pair<double, Matrix>> ops);

// Checks a channel's operators at the parameter values: well-formed, trace
// preserving Kraus operators and, when the channel has one, a Pauli form that
// is a probability distribution over Pauli strings making the same channel.
// Each failure is refused J062, naming the channel and how far it is off.
Status validate(const Channel& channel, std::span<const double> values);

// The process-wide registry of the built-ins, built by its first reader.
const Registry& builtins();

// The full descriptor of a component: its declared descriptor and its
// answers to the registry's questions.
Json descriptor_of_method(const Method& method);
Json descriptor_of_pass(const Pass& pass);
Json descriptor_of_channel(const Channel& channel);
Json descriptor_of_front_end(const FrontEnd& front_end);

// BLAKE3 of the canonical text of {"kind", "name", "version", "descriptor"},
// as 64 lower-case hexadecimal digits.
std::string digest_of(ComponentKind kind, std::string_view name, std::string_view version, const Json& descriptor);

// Appends the registry's canonical text of a value: keys sorted by UTF-16
// code units and strings escaped as RFC 8785 does, but integers written with
// every digit, and doubles written as the integer they equal below 2^53 in
// magnitude, else positionally for exponents -5 to 15 and in exponent form
// outside.
void canonical(const Json& value, std::string& out);

// The ranks and accuracy classes a built-in method declares, by name, for
// callers that hold no registry; pulse included, nothing else.
struct Declared {
  std::array<std::optional<std::uint32_t>, 4> ranks;  // by AutoCase
  std::vector<std::string> classes;
};
std::optional<Declared> declared(std::string_view name);

}  // namespace kiv_zuverur::engine::registry
