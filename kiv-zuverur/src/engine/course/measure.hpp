// What an exercise asks of a learner's program beyond its intent: its gates,
// its T and two-qubit counts, its qubits, the critique's smells, a resource
// estimate and where an injected error enters. Each constraint is checked on
// the programs as they were run, one per case, and told in the learner's
// locale; the program's measures and the critique's notes come from here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/course/feedback.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::course {

using Json = nlohmann::ordered_json;
using CaseInputs = std::map<std::string, std::int64_t, std::less<>>;

// The program text as run for one case.
struct Instance {
  std::optional<std::size_t> case_index;  // only when the exercise has cases
  std::string name;                       // the case's name as shown, when it has cases
  std::string text;                       // written out at the case's inputs
  CaseInputs inputs;
};

// One instance measured: its program read again with no inputs and its
// critique, made once and shared by every constraint.
struct Measured {
  Instance instance;
  std::shared_ptr<const qasm::Program> program;  // null when the text does not read
  Json critique;
};

std::vector<Measured> measure(const std::vector<Instance>& instances);

// The program's measures from the first instance's critique, or null when
// its text does not read.
Json measures(const Measured& first);

// The outcome of the injected-error constraint.
enum class Injection { Absent, Holds, Unused, Read, Where };

// Whether every instance that binds `input` places that error as one `x` on
// the qubit it names and the programs differ nowhere else.
Injection injected(const std::vector<Measured>& measured, std::string_view input);

// The constraints of an exercise checked on its measured instances.
struct Constrained {
  Json records;               // one record per checked constraint
  std::vector<Wrong> items;   // the violated ones, kind "constraint"
  std::optional<Json> estimate;  // the first instance's estimate summary, when one was made
};

Constrained constrain(const Json& constraints, const std::vector<Measured>& measured, std::string_view locale);

// The critique's notes on a program that did not pass, leaving out the
// smells the exercise rules out itself and those about idle or unmeasured
// qubits.
std::vector<Wrong> notes(std::string_view text, const Json& constraints, std::string_view locale);

}  // namespace kiv_zuverur::engine::course
