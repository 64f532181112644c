#include "main/frame/at_once.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "json.hpp"
#include "main/frame/inputs.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/json_shape.hpp"
#include "saturating.hpp"

namespace kiv_zuverur_desktop {

BoundedProgram program_within(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                              const ProgramBound& bound) {
  if (qasm.size() > bound.bytes) return {"the program has " + std::to_string(qasm.size()) + " bytes", std::nullopt};
  // The reader stops at the first step or unit of work past the bound, so a
  // short text that unrolls into millions of gates costs no more than the
  // bound to measure; past it, only the rest of the text is lexed and parsed.
  const kiv_zuverur::qasm::ReadLimits limits{bound.steps, bound.work};
  auto reading = kiv_zuverur::qasm::read_limited_with(qasm, inputs, limits);
  if (reading.ok()) {
    const std::uint32_t qubits = reading->program.qubit_count;
    if (qubits > bound.qubits) return {"the program has " + std::to_string(qubits) + " qubits", std::nullopt};
    return {std::nullopt, std::move(reading->program)};
  }
  // With the reader's bits left unlimited, its only refusal of this kind is
  // one of the two limits set here, and it says which ("the program takes
  // more than the 20000 steps it is held to"). Any other refusal is the
  // program's own failure, answered at once.
  if (reading.error().code() == "Q323") return {reading.error().message(), std::nullopt};
  return {};
}

std::optional<std::string> program_over(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                                        const ProgramBound& bound) {
  return program_within(qasm, inputs, bound).over;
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

Routing blocking_if(bool above, std::size_t answer_bytes) {
  if (above) return AsBlockingTask{answer_bytes};
  return AtOnce{answer_bytes};
}

bool document_over(std::string_view text) {
  if (text.size() > kDocumentBytesAtOnce) return true;
  return json_shape(text).reading_work() > kReadingWorkAtOnce;
}

namespace {

constexpr auto times = kiv_zuverur::saturating_times;
constexpr auto plus = kiv_zuverur::saturating_add;

}  // namespace

std::optional<ProgramSize> program_size(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                                        std::uint64_t most_steps) {
  // Classical work that writes no step (a loop of additions) is held too,
  // so that a text cannot cost its measure more than its steps would.
  const kiv_zuverur::qasm::ReadLimits limits{most_steps, plus(times(most_steps, 10), 10'000)};
  auto reading = kiv_zuverur::qasm::read_limited_with(qasm, inputs, limits);
  if (reading.ok()) {
    const kiv_zuverur::qasm::Program& program = reading->program;
    // As the reader counts them: its operations and its measurements.
    return ProgramSize{program.ops.size() + program.pairs.size(), program.qubit_count};
  }
  if (reading.error().code() == "Q323") return std::nullopt;
  return ProgramSize{};
}

std::optional<std::uint64_t> programs_work(const std::vector<std::string_view>& texts,
                                           const kiv_zuverur::qasm::Inputs& inputs, bool states, std::uint64_t most) {
  const std::uint64_t n = texts.size();
  std::uint64_t work = 0;
  for (std::string_view text : texts) {
    // Every step costs at least n + kStepReadWork: no more steps than that
    // share of what is left can fit.
    const std::uint64_t left = most - work;
    auto size = program_size(text, inputs, left / (n + kStepReadWork));
    if (!size) return std::nullopt;
    std::uint64_t weight = n + kStepReadWork;
    if (states) weight = plus(weight, size->qubits >= 63 ? kiv_zuverur::kMostCount : std::uint64_t{1} << size->qubits);
    work = plus(work, plus(times(size->steps, weight), times(n, n)));
    if (work > most) return std::nullopt;
  }
  return work;
}

}  // namespace kiv_zuverur_desktop
