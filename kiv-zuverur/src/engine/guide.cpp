#include "engine/guide.hpp"

namespace kiv_zuverur::engine::guide {

namespace {

struct Hint {
  std::string_view code;
  std::string_view fix;
};

constexpr Hint kHints[] = {
    {"Q103", "use a standard gate (the language resource lists them), or define it with `gate`"},
    {"Q104", "give the gate the parameters and qubits it takes"},
    {"Q109", "name distinct qubits"},
    {"Q108", "give registers of one length, or index the qubits"},
    {"Q107", "index within the register: 0 to its size less one"},
    {"Q310", "bound the loop: `@kiv.max_iterations N` on the line before the `while`"},
    {"Q320", "write where the result goes: `c[0] = measure q[0];`"},
    {"Q306", "branch on the measured bits instead (`if (c == 1)`), or compute the value after the run from the counts"},
    {"Q405", "give the duration itself (`delay[100ns] q[0];`)"},
    {"Q114",
     "give the value (`\"inputs\": {\"n\": 5}`, or the window's generator inputs), or write the circuit out with the "
     "`instantiate` command"},
    {"Q004", "end the statement with `;`"},
    {"Q100", "declare a qubit register"},
};

}  // namespace

std::optional<std::string_view> fix_for(std::string_view code) {
  for (const Hint& hint : kHints) {
    if (hint.code == code) return hint.fix;
  }
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::guide
