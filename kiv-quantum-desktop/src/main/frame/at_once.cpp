#include "main/frame/at_once.hpp"

#include <vector>

#include "json.hpp"
#include "main/frame/inputs.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

std::optional<std::string> program_over(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                                        const ProgramBound& bound) {
  if (qasm.size() > bound.bytes) return "the program has " + std::to_string(qasm.size()) + " bytes";
  // The reader stops at the first step or unit of work past the bound, so a
  // short text that unrolls into millions of gates costs no more than the
  // bound to measure; past it, only the rest of the text is lexed and parsed.
  const kiv_zuverur::qasm::ReadLimits limits{bound.steps, bound.work};
  auto reading = kiv_zuverur::qasm::read_limited_with(qasm, inputs, limits);
  if (reading.ok()) {
    const std::uint32_t qubits = reading->program.qubit_count;
    if (qubits > bound.qubits) return "the program has " + std::to_string(qubits) + " qubits";
    return std::nullopt;
  }
  // With the reader's bits left unlimited, its only refusal of this kind is
  // one of the two limits set here, and it says which ("the program takes
  // more than the 20000 steps it is held to"). Any other refusal is the
  // program's own failure, answered at once.
  if (reading.error().code() == "Q323") return reading.error().message();
  return std::nullopt;
}

std::optional<std::string> arguments_over(std::string_view args, const ProgramBound& bound) {
  if (args.size() > bound.bytes) return "the arguments have " + std::to_string(args.size()) + " bytes";
  auto read = json_argument(args);
  if (!read) return std::nullopt;
  Inputs inputs;
  if (const auto* given = kiv_zuverur::json::member(*read, "inputs")) {
    if (auto values = inputs_from(*given)) inputs = std::move(*values);
  }
  // The whole text is within the bytes, so each string in it is too; only
  // its reading is left to bound.
  std::vector<const kiv_zuverur::json::Json*> pending{&*read};
  while (!pending.empty()) {
    const kiv_zuverur::json::Json& value = *pending.back();
    pending.pop_back();
    if (value.is_string()) {
      if (auto over = program_over(value.get_ref<const std::string&>(), inputs, bound)) return over;
    } else if (value.is_structured()) {
      for (const auto& item : value) pending.push_back(&item);
    }
  }
  return std::nullopt;
}

std::string program_bound_words(const ProgramBound& bound) {
  return "at most " + std::to_string(bound.bytes) + " bytes, " + std::to_string(bound.qubits) + " qubits, " +
         std::to_string(bound.steps) + " steps and " + std::to_string(bound.work) + " units of reading work";
}

Routing blocking_if(bool above) {
  if (above) return AsBlockingTask{};
  return AtOnce{};
}

}  // namespace kiv_zuverur_desktop
