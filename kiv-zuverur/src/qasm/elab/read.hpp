// The doors from program text to the program model. Every reader of
// OpenQASM text goes through one of these: they lex, parse and elaborate
// afresh on each call and keep nothing between calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/diag.hpp"
#include "qasm/builtin_gates.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {

// Values for the program's `input` declarations, by name.
using Inputs = std::map<std::string, std::int64_t, std::less<>>;

// The ordinary reading: gates under controls are written in standard gates.
Result<Reading, diag::Diagnostic> read_with(std::string_view source, const Inputs& inputs);
Result<Reading, diag::Diagnostic> read(std::string_view source);
// What a reading may spend before it refuses (Q323): the steps it writes
// (gates, measurements and the program's other steps) and the units of
// classical work it does (statements walked, values made). A caller that must
// answer at once prices a text by reading it held to what it can afford,
// whatever loops and gate definitions the text unrolls into.
// `stop`, when given, is looked at before each top-level statement, in the
// survey too, and within one as its statements are walked and its gates made
// (a loop unrolled into millions of gates): once seen set, the reading ends
// with "cancelled".
struct ReadLimits {
  std::uint64_t steps = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t work = std::numeric_limits<std::uint64_t>::max();
  const std::atomic<bool>* stop = nullptr;
};
// The ordinary reading held to `limits`: within them, what `read_with` gives.
Result<Reading, diag::Diagnostic> read_limited_with(std::string_view source, const Inputs& inputs, ReadLimits limits);

// The whole reading: a gate under controls stays one op of its kind. A
// `stop` seen set ends it as it ends a limited reading.
Result<Reading, diag::Diagnostic> read_whole_with(std::string_view source, const Inputs& inputs,
                                                  const std::atomic<bool>* stop = nullptr);
Result<Reading, diag::Diagnostic> read_whole(std::string_view source);

// The program with one source line per op; a failure is the diagnostic's text.
Result<std::pair<Program, std::vector<std::size_t>>> parse_lines_with(std::string_view source, const Inputs& inputs);
Result<std::pair<Program, std::vector<std::size_t>>> parse_lines(std::string_view source);
// The program alone; a failure is the diagnostic's text.
Result<Program> parse(std::string_view source);

}  // namespace kiv_zuverur::qasm
