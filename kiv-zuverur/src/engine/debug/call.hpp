// The step debugger's one entry point: a call by name with a JSON object of
// arguments. "step" walks one path of the program to the position, the end
// or the source line asked for and answers the probe there; "branches"
// answers the tree of every path through its measurements.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/debug/prepare.hpp"
#include "engine/debug/probe.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::debug {

// The most entries a step answer lists of amplitudes or outcomes.
inline constexpr std::uint32_t kMostTop = 65536;

// Where a step moves before it answers: nowhere (the start), to the end of
// its path, to a position, or to the next step on a source line.
struct Move {
  enum class Kind : std::uint8_t { start, end, position, line };
  Kind kind = Kind::start;
  std::uint64_t at = 0;  // the position or the line
};

// How far a step's request may walk, as its "to", "line" and "length" say
// before they are read whole: the end, a position, a line when no "to" is
// given, the path's length.
struct Reach {
  bool to_end = false;
  std::optional<std::uint64_t> position;
  std::optional<std::uint64_t> line;
  bool length = false;
};

// A debugger call read whole where it arrives: which call, the notes of
// what it passes over, the program prepared, and for a step the outcomes it
// follows, its probe and its move. Each of these three is its reading's
// refusal where the request has one, given when the walk reaches it, so a
// step refuses in the order it runs. Nothing later reads the request.
struct Asked {
  bool branches = false;
  std::vector<std::string> notes;
  Prepared prepared;
  Result<std::vector<std::uint8_t>> outcomes;
  Result<Probe> probe;
  Result<Move> move;
};

// Reads the debugger call `name` (compared exactly) on `args`: its numbers,
// its members, the call's name, the program (a step's walk priced first:
// one that its program shows to pass the path's limit is refused before the
// program's per-operation data is built) and the step's own members.
Result<Asked> read_call(std::string_view name, const Json& args);

// Runs a call as read. `stop`, when given and set, ends either call's walk
// between two steps.
Result<Json> run(Asked asked, const std::atomic<bool>* stop = nullptr);

// Runs the debugger call `name` (compared exactly) on `args`. A step walk
// that its program shows to pass the path's limit is refused before the
// program's per-operation data is built. `stop`, when given and set, ends
// either call's walk between two steps.
Result<Json> call(std::string_view name, const Json& args, const std::atomic<bool>* stop = nullptr);

// The probe a step request asks for: "top", "qubits" and "cut" from its
// "probe" object, "length" and "outline" from the request itself.
Result<Probe> read_probe(const Json& args);

}  // namespace kiv_zuverur::engine::debug
