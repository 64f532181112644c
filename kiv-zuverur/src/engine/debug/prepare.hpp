// A debugger request turned into the program the step debugger walks: the
// method it steps with, each operation's gates in the forms the states need,
// and the steps with the source line each one stands on. Read-only once made.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "numeric/gates.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "numeric/quantum.hpp"
#include "result.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::debug {

using Json = nlohmann::ordered_json;

// The form of state the debugger steps: one byte, in this order.
struct Method {
  enum Value : std::uint8_t { exact = 0, statevector = 1, density_matrix = 2 };
  Value value = exact;

  constexpr Method(Value v = exact) : value(v) {}
  // "exact", "statevector" or "density_matrix", as requests and answers write it.
  std::string_view name() const;
  // {"class", "note"}: how far the method's numbers can be trusted (written
  // in engine/debug/describe.cpp).
  Json accuracy() const;
  bool operator==(const Method&) const = default;
};

// The most qubits the debugger steps: on a state vector (either form) and
// on the density matrix.
inline constexpr std::uint32_t kMostVectorQubits = 16;
inline constexpr std::uint32_t kMostDensityQubits = 8;

struct Prepared {
  // The built-in noise's five probabilities, present only when the request names a noise.
  std::optional<catalog::BuiltinNoise> noise;
  qasm::Program program;
  std::vector<qasm::Instr> steps;
  std::vector<std::optional<std::size_t>> step_lines;  // parallel to the steps
  std::vector<gates::Gate> matrices;                   // one dense gate per operation
  std::vector<std::vector<quantum::Gate>> exact_gates;  // per operation; the exact method only
  std::vector<bool> final_flags;                        // per step: a measurement nothing acts after
  // Per operation, its elementary Clifford gates: only without noise, and
  // only when every operation is Clifford.
  std::optional<std::vector<std::vector<zuverur_tableau::Clifford>>> clifford;
  Method method;

  // The JSON description of step `s` (below the step count) in the
  // debugger's answers (written in engine/debug/describe.cpp).
  Json describe(std::size_t s) const;
};

// The first part of preparation: the request's program text, its inputs and
// the program they read to, with each operation's source line. A caller may
// price what the request asks of the program on it before the per-operation
// data is built.
struct Reading {
  std::string_view text;  // the request's "qasm"
  qasm::Inputs inputs;
  qasm::Program program;
  std::vector<std::size_t> op_lines;
};
Result<Reading> read_program(const Json& request);
Result<Reading> read_program(const catalog::JobRequest& request);

// Reads "qasm", "inputs", "noise" and "method" of a debugger request and
// prepares its program, or refuses it with the message of the first fault;
// the second form goes on from the request's reading.
Result<Prepared> prepare(const Json& request);
Result<Prepared> prepare(const catalog::JobRequest& request, Reading reading);

// The request's "inputs": absent or null is none; otherwise an object whose
// values are JSON integers within signed 64 bits. Refused [J003] when it is no
// object or a value is of another kind ("inputs: n takes a whole number"),
// [J005] when the value is a whole number past ±(2^53 − 1).
Result<qasm::Inputs> read_inputs(const Json& request);
Result<qasm::Inputs> read_inputs(const catalog::JobRequest& request);

// Each operation's bit-exact gates, each lowered alone on a copy of the
// program; the first that does not lower gives its diagnostic's text.
Result<std::vector<std::vector<quantum::Gate>>> lower_dyadic(const qasm::Program& program);

// The source lines of the `count` measure and reset steps, found by marking
// each measure and reset statement with an identity gate and reading the
// marked text again; all none when that does not account for every step.
// `ids` is how many identity operations the program has of its own.
std::vector<std::optional<std::size_t>> measure_lines(std::string_view text, const qasm::Inputs& inputs,
                                                      std::size_t count, std::size_t ids);

}  // namespace kiv_zuverur::engine::debug
