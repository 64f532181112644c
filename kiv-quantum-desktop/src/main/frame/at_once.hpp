// Where one call of a quick command runs, by the size of its input. Quick
// commands run one at a time on the quick lane, so one that ran long would
// hold up every call behind it and could not be cancelled: each must answer
// at once or not there at all: each one names, in its own module, the
// largest input it answers at once, and a call above it either runs as a
// blocking task on the pool or is refused with a message naming the bound.
// Measuring a call costs little whatever its size: a text's length first,
// then at most a reading held to the bound, never the whole program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qasm/elab/read.hpp"

namespace kiv_zuverur_desktop {

// The call runs now, on the calling thread. `answer_bytes`, where the route
// could price the answer before the body runs, is the room it takes among
// the answers in flight (none: counted once made).
struct AtOnce {
  std::size_t answer_bytes = 0;
};
// The call's body runs on the pool of blocking threads and answers from
// there, once its priced answer has room.
struct AsBlockingTask {
  std::size_t answer_bytes = 0;
};
// The call is answered at once with this text, and its body never runs.
struct Refused {
  std::string answer;
};
using Routing = std::variant<AtOnce, AsBlockingTask, Refused>;

// The largest program a command answers at once: the bytes of its text, the
// qubits it declares (a drawing's cost grows with its wires as with its
// gates), and what reading it may spend (the steps it writes: gates,
// measurements and the like; the units of classical work it does).
struct ProgramBound {
  std::size_t bytes;
  std::uint32_t qubits;
  std::uint64_t steps;
  std::uint64_t work;
};

// As many qubits as the reader takes: a command whose cost does not grow
// with the wires bounds them no further.
inline constexpr std::uint32_t kEveryQubit = 65'536;

// A program text measured against a bound: what it is over by, in words,
// or, within it, the program it reads as (none for a text that does not
// read, whose failure is answered at once).
struct BoundedProgram {
  std::optional<std::string> over;
  std::optional<kiv_zuverur::qasm::Program> program;
};
BoundedProgram program_within(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                              const ProgramBound& bound);

// What a program text is over `bound` by, in words ("the program has
// 15000000 bytes", "the program has 65536 qubits", or the reader's own "the
// program takes more than the 20000 steps it is held to"); none when it is
// within. A text that does not read is within: its failure comes from a
// reading no longer than the bound allows. A text too long is not looked
// into at all.
std::optional<std::string> program_over(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                                        const ProgramBound& bound);

// What the JSON text of a tool's arguments is over `bound` by: its bytes
// first (the bound's bytes count the whole text), then every string in it
// that reads as a program, each measured as `program_over` measures one, at
// the arguments' "inputs" when they name some. Strings that do not read as
// programs (names, words, digests) cost nothing; arguments that are not JSON
// are within, their failure answered at once.
std::optional<std::string> arguments_over(std::string_view args, const ProgramBound& bound);

// "at most {bytes} bytes, {qubits} qubits, {steps} steps and {work} units of
// reading work".
std::string program_bound_words(const ProgramBound& bound);

// A call above the bound runs as a blocking task, any other at once; either
// with its answer priced at `answer_bytes`.
Routing blocking_if(bool above, std::size_t answer_bytes = 0);

// What reading a document argument may cost on the quick lane, in
// units of `JsonShape::reading_work` (a value each, a comparison of an
// object's keys each), and the bytes past which a document text is not
// walked at all. Every quick call's document arguments, and the object of
// its arguments itself, are held to it before anything parses them.
inline constexpr std::uint64_t kReadingWorkAtOnce = 25'000;
inline constexpr std::size_t kDocumentBytesAtOnce = 4'194'304;

// Whether reading a document text costs more than those: its bytes first,
// then its shape, walked without reading it.
bool document_over(std::string_view text);

// The steps a program writes and the qubits it declares.
struct ProgramSize {
  std::uint64_t steps = 0;
  std::uint32_t qubits = 0;
};

// The program read held to `most_steps` steps (and ten units of reading work
// a step); none when it takes more. A text that does not read writes no
// step: its failure is answered at once.
std::optional<ProgramSize> program_size(std::string_view qasm, const kiv_zuverur::qasm::Inputs& inputs,
                                        std::uint64_t most_steps);

// What reading a step costs, in the units of `programs_work`: a step is
// read, unrolled and tokenised once whatever it is compared with, which
// costs about as much as comparing it with forty other programs.
inline constexpr std::uint64_t kStepReadWork = 40;

// What programs judged together cost, in units of work: each of n programs
// is compared with every other one, step by step, so each step costs n and
// its reading kStepReadWork, and each program n more: Σ (steps × (n + 40) +
// n²). Where `states` is set, each step is also applied to every amplitude
// of its program's state, 2^qubits more a step. Each program is read held to
// what is left of `most`, so the measure never costs more than the bound;
// none when the programs cost more than `most`.
std::optional<std::uint64_t> programs_work(const std::vector<std::string_view>& texts,
                                           const kiv_zuverur::qasm::Inputs& inputs, bool states, std::uint64_t most);

}  // namespace kiv_zuverur_desktop
