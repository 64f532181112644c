// The two stages of reading a ruxML program around its statements: the
// `#!` note lines before, and after them the fit of the checks, the
// quantisation of declared weights or the sizing of pins, and the warnings
// about the finished landscape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::program {

// The lines of a text, split at line feeds; a carriage return just before a
// line feed belongs to the break. Line k (from 1) is element k - 1.
std::vector<std::string_view> lines_of(std::string_view text);

// The `#!` notes of every line, refused at the first note that does not read.
Result<Notes, Refusal> read_notes(std::span<const std::string_view> lines);

// One `weight` statement as read.
struct DeclaredWeight {
  std::uint64_t line = 0;
  std::size_t first = 0;
  std::size_t second = 0;
  double weight = 0.0;
};

// A variable's pin: the line that last pinned it, and its sign.
struct Pin {
  std::uint64_t line = 0;
  int sign = 0;
};

// Finishes a program whose statements are read (landscape, run line,
// notes and statement warnings set): fits its checks, quantises its
// weights or sizes its pins, and adds the warnings about the result.
using Finished = Result<Unit, Refusal>;
Finished finish(Program& program, std::span<const DeclaredWeight> weights, std::span<const std::optional<Pin>> pins);

}  // namespace kiv_zuverur::zuverur_landscape::program
