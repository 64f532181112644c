// A landscape program as the ruxML reader gives it, its refusals, and the
// checks its `#! check` lines state, with the grading of an arrangement
// against one check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"
#include "zuverur_landscape/kernels/energy.hpp"

namespace kiv_zuverur::zuverur_landscape::program {

// The refusal of a landscape program: a sentence, and the line it concerns
// when there is one.
struct Refusal {
  std::optional<std::uint64_t> line;
  std::string message;

  // "Line {line}: {message}", or the message alone.
  std::string plain() const;
  bool operator==(const Refusal&) const = default;
};

// Pairs of cells that must hold different values.
struct Different {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  bool operator==(const Different&) const = default;
};
// A side x side grid, row-major: one +1 in each row and column, no -1.
struct Permutation {
  std::uint64_t side = 0;
  bool operator==(const Permutation&) const = default;
};
// Every number on one of two equal piles (+1 or -1), none left out (0).
struct Balance {
  std::vector<std::int64_t> numbers;
  bool operator==(const Balance&) const = default;
};
// A planted arrangement, matched up to flipping every sign.
struct Matches {
  energy::State planted;
  bool operator==(const Matches&) const = default;
};

// What a good arrangement is; the reader builds only checks that fit the
// program's variables.
using Check = std::variant<Different, Permutation, Balance, Matches>;

struct Graded {
  std::string detail;  // a sentence for people
  std::string_view kind;  // "different", "permutation", "balance" or "matches"
  bool passed = false;
  bool operator==(const Graded&) const = default;
};

// Grades one arrangement (cells of -1, 0 or +1) against one check.
Graded grade(const Check& check, std::span<const std::int8_t> arrangement);
// Whether the arrangement passes the check: `grade`'s verdict without its sentence.
bool passes(const Check& check, std::span<const std::int8_t> arrangement);

// The items a check counts: its pairs, numbers or cells, side x side for a
// grid (saturating).
std::uint64_t items(const Check& check);

// The most bytes a program text may have, and the variables a program may declare.
inline constexpr std::uint64_t kMostBytes = 4194304;
inline constexpr std::size_t kMostVariables = 4096;

// A note the reader raised without refusing the program; `key` is one fixed
// word ("pair-repeated", "price-ignored", "sizes-lost", ...).
struct Warning {
  std::optional<std::uint64_t> line;
  std::string message;
  std::string key;
  bool operator==(const Warning&) const = default;
};

// How the sizes of declared weights were brought to couplings of -1, 0, +1.
struct Quantisation {
  double scale = 0.0;
  std::uint64_t declared = 0;
  std::uint64_t kept = 0;
  std::uint64_t dropped = 0;
  double relative_error = 0.0;
  bool operator==(const Quantisation&) const = default;
};

// The run line: `solve` samples chains (from its own starting temperature
// when it gives `t0=`); `minimize` settles within its steps.
struct Solve {
  std::optional<double> t0;
  std::uint32_t restarts = 8;
  std::uint32_t steps = 40;
  bool operator==(const Solve&) const = default;
};
struct Minimize {
  std::uint32_t steps = 60;
  bool operator==(const Minimize&) const = default;
};
using Run = std::variant<Solve, Minimize>;

// The `#!` notes: the checks and the texts that describe the program.
struct Notes {
  std::vector<Check> checks;
  std::optional<std::string> title, about, item, plus, minus, zero;
  std::optional<std::string> expect;  // "works" or "fails"
  bool operator==(const Notes&) const = default;
};

// A read landscape program.
struct Program {
  std::optional<Quantisation> quantisation;  // present exactly when weights are declared
  Run run;
  std::string text;  // byte for byte as given
  energy::Landscape landscape;
  Notes notes;
  std::vector<Warning> warnings;
  std::optional<energy::Weights> weights;  // the weights as declared
  std::uint64_t run_line = 0;              // the run line's number, from 1
};

// The word forms of the language. A line's words are split at spaces and
// tabs only.
std::vector<std::string_view> tokens(std::string_view line);
// Digits, or digits "." digits; at most 40 bytes; no sign, no exponent.
std::optional<double> decimal(std::string_view text);
// An optional "-" and digits, within signed 64 bits.
std::optional<std::int64_t> whole_number(std::string_view text);
// Digits only, leading zeros allowed, at most 19 digits after them.
std::optional<std::uint64_t> index(std::string_view text);
// An optional "-", a decimal, then optionally "e" or "E", an optional "-"
// and 1 to 3 digits; at most 40 bytes. Past the range of a double it is
// infinite.
std::optional<double> weight_number(std::string_view text);

// The key=value words of a run line, each key one of `allowed` and given
// at most once; refusals carry `line`.
using KeyValues = std::vector<std::pair<std::string_view, std::string_view>>;
Result<KeyValues, Refusal> key_values(std::string_view statement, std::span<const std::string_view> words,
                                      std::span<const std::string_view> allowed, std::uint64_t line);
// A whole-number key from 1 to `most`; `fallback` when it is not given.
Result<std::uint32_t, Refusal> whole(const KeyValues& values, std::string_view key, std::uint32_t fallback,
                                     std::uint32_t most, std::uint64_t line);

// The statement name nearest to a word in edits of single characters, an
// earlier name winning a tie, and that distance.
std::pair<std::string_view, std::size_t> suggest(std::string_view word);

// Reads a ruxML program text. A text longer than `kMostBytes` is refused at
// once, before anything of it is read.
Result<Program, Refusal> read(std::string_view text);

// Nothing, or why a temperature cannot be used.
std::optional<std::string> check_temperature(double temperature);

}  // namespace kiv_zuverur::zuverur_landscape::program
