// What steers one compile: its options record, read from and written as
// JSON, the extra passes a request names, and the fixed pipeline of built-in
// passes each basis and level runs.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/members.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::registry {
struct Entry;
}

namespace kiv_zuverur::engine::compile {

// The gate set a compile writes: Clifford+T, every rotation approximated
// within its share of ε; or the lowering basis, nothing approximated.
enum class Basis : std::uint8_t { CliffordT, Standard };

// The dynamical-decoupling sequence: X X or X Y X Y.
enum class DdSequence : std::uint8_t { Xx, Xy4 };

struct Options {
  // The seed of the twirl's Paulis, below 2^53; none: no twirl.
  std::optional<std::uint64_t> twirl;
  // The most the output may differ from the program.
  double epsilon = 1e-6;
  Basis basis = Basis::CliffordT;
  // Whether the circuit text after each pass is kept.
  bool stages = false;
  std::optional<DdSequence> dd;
  // 0 to 2.
  std::uint8_t level = 1;

  // Reads the object holding the compile members (a compile request, or a
  // job's "compile"); null gives the defaults. The first member at fault, in
  // the order epsilon, level, target, basis, stages, twirl, dd, ends the
  // reading with its message; ε above 0.5 for Clifford+T is checked last.
  static Result<Options> read(const nlohmann::ordered_json& value);

  // {"epsilon", "level", "basis"}, then "twirl" and "dd" when set; stages is
  // not written.
  nlohmann::ordered_json to_json() const;

  bool operator==(const Options&) const = default;
};

// The members a compile reads, at every depth, each beside its reading in
// options.cpp: its options and its extra passes, as a job's "compile" holds
// them (`kCompile`), and the same beside the program in a compile request
// (`kRequest`, its program the member `kProgram`).
extern const members::Table kCompile;
extern const members::Table kRequest;
inline constexpr std::string_view kProgram = "qasm";

// The names of passes, in the order they run.
using PassList = std::vector<std::string_view>;

// The extra passes from a request's "passes" (absent or null: none). Each
// name refers to the request's text. Refused J006 when it is not a list of
// texts, J060 for the first name no pass entry holds.
Result<PassList> passes_of(const std::vector<registry::Entry>& passes, const nlohmann::ordered_json* names);

// A compile as asked, read once where the request arrives: its options and
// the extra passes it names, each name held by the record itself.
struct Compile {
  Options options;
  std::vector<std::string> passes;

  // The extra passes as the pipeline takes them: views of `passes`, held
  // while the record is.
  PassList pass_list() const;

  bool operator==(const Compile&) const = default;
};

// Reads a job's "compile" (its names checked against `kCompile` first):
// its options, refused as "compile: {the options' refusal}" [J006], then its
// passes as `passes_of` refuses them, each looked up among `passes`.
Result<Compile> read_job_compile(const std::vector<registry::Entry>& passes, const nlohmann::ordered_json& compile);

// Reads the compile members beside a compile request's program (its names
// checked against `kRequest` first): its options, refused as `Options::read`
// refuses them, then its passes as `passes_of` does.
Result<Compile> read_request_compile(const std::vector<registry::Entry>& passes, const nlohmann::ordered_json& request);

// The built-in passes a basis and level run; a level above 1 counts as 2.
PassList base_pipeline(Basis basis, std::uint8_t level);

}  // namespace kiv_zuverur::engine::compile
