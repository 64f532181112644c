// The two line-oriented texts of the error-correction work, read into plain
// items: the detector-circuit text (instructions with targets and REPEAT
// blocks) and the detector-error-model text (error, detector,
// logical_observable, shift_detectors and repeat blocks). Nothing is
// unrolled or given a meaning here; every failure names its 1-based line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "result.hpp"

// The error model is the detector circuits' own type; its header reaches
// this one through the circuit reader, so it is only named here.
namespace kiv_zuverur::zuverur_frame {
struct Mechanism;
struct ErrorModel;
}  // namespace kiv_zuverur::zuverur_frame

namespace kiv_zuverur::zuverur_qec_text {

// Qubit and detector indices as written stay below this.
inline constexpr std::uint32_t kIndexLimit = 16777216;
// The most blocks open at once.
inline constexpr std::size_t kMostDepth = 32;

// One physical line that holds something: its 1-based number among all the
// text's lines, and its text without comment and surrounding white space.
struct Line {
  std::uint64_t number = 0;
  std::string_view text;
};

// A failure of reading, at a 1-based line; shown as "line {}: {}".
struct TextError {
  std::string message;
  std::uint64_t line = 0;

  std::string display() const;
  bool operator==(const TextError&) const = default;
};

template <class T>
using TextResult = Result<T, TextError>;

// One argument: its text as written (trimmed) and its finite value.
struct Arg {
  std::string text;
  double value = 0.0;
  bool operator==(const Arg&) const = default;
};

// The head of a line: NAME[tag](args) and the trimmed rest.
struct Head {
  std::string name;
  std::optional<std::string> tag;
  std::vector<Arg> args;
  std::string_view rest;
};

// A circuit target.
struct Target {
  struct Qubit {
    std::uint32_t index = 0;
    bool inverted = false;
    bool operator==(const Qubit&) const = default;
  };
  // rec[-offset]: the offset-th most recent measurement.
  struct Record {
    std::uint32_t offset = 1;
    bool operator==(const Record&) const = default;
  };
  struct Pauli {
    char basis = 'X';  // 'X', 'Y' or 'Z'
    std::uint32_t qubit = 0;
    bool inverted = false;
    bool operator==(const Pauli&) const = default;
  };
  struct Sweep {
    std::uint32_t index = 0;
    bool operator==(const Sweep&) const = default;
  };
  // The '*' joining Pauli targets into one product.
  struct Combiner {
    bool operator==(const Combiner&) const = default;
  };

  std::variant<Qubit, Record, Pauli, Sweep, Combiner> target;

  Target(Qubit t) : target(t) {}
  Target(Record t) : target(t) {}
  Target(Pauli t) : target(t) {}
  Target(Sweep t) : target(t) {}
  Target(Combiner t) : target(t) {}
  bool operator==(const Target&) const = default;
};

// A model target.
struct DemTarget {
  struct Detector {
    std::uint32_t index = 0;  // as written, before any shift
    bool operator==(const Detector&) const = default;
  };
  struct Observable {
    std::uint32_t index = 0;
    bool operator==(const Observable&) const = default;
  };
  // The '^' between the parts of one error.
  struct Separator {
    bool operator==(const Separator&) const = default;
  };
  struct Number {
    std::uint64_t value = 0;
    bool operator==(const Number&) const = default;
  };

  std::variant<Detector, Observable, Separator, Number> target;

  DemTarget(Detector t) : target(t) {}
  DemTarget(Observable t) : target(t) {}
  DemTarget(Separator t) : target(t) {}
  DemTarget(Number t) : target(t) {}
  bool operator==(const DemTarget&) const = default;
};

// One instruction line of either text.
template <class T>
struct BasicInstruction {
  std::string name;
  std::optional<std::string> tag;
  std::vector<Arg> args;
  std::vector<T> targets;
  std::uint64_t line = 0;
  bool operator==(const BasicInstruction&) const = default;
};

// A repeat block of either text: its count as written (zero allowed), its
// tag, its body and the line that opened it.
template <class I>
struct BasicRepeat {
  std::uint64_t count = 0;
  std::optional<std::string> tag;
  std::vector<I> body;
  std::uint64_t line = 0;
  bool operator==(const BasicRepeat&) const = default;
};

using Instruction = BasicInstruction<Target>;
using DemInstruction = BasicInstruction<DemTarget>;

struct Item {
  std::variant<Instruction, BasicRepeat<Item>> item;
  bool operator==(const Item&) const = default;
};
struct DemItem {
  std::variant<DemInstruction, BasicRepeat<DemItem>> item;
  bool operator==(const DemItem&) const = default;
};
using Repeat = BasicRepeat<Item>;
using DemRepeat = BasicRepeat<DemItem>;

// The lines that hold something, numbered among all lines; never fails.
// The list is made at the room `lines_bytes` prices.
std::vector<Line> lines(std::string_view text);

// What `lines` of the text takes from the heap, before it is made: room
// for one line per line feed and one more.
std::uint64_t lines_bytes(std::string_view text);

// What the items read so far take from the heap, and the most they may
// take: past it a reading ends at the line it stands at ("the text's items
// read so far take more than the {most_bytes} bytes they may hold"), so that
// a long text is refused before all of it is read into items.
struct ReadBudget {
  std::uint64_t most_bytes = UINT64_MAX;
  std::uint64_t held_bytes = 0;
};

// Reads the head of one line's text.
TextResult<Head> head(std::string_view text, std::uint64_t line);

// A 32-bit index (digits, an optional leading '+'); `noun` names what was
// expected in the message.
TextResult<std::uint32_t> number(std::uint64_t line, std::string_view text, std::string_view noun);

// Reads items from `lines`, starting at `position` and advancing it. Inside
// a block a line "}" closes it; `open_line` is the line of the block's
// opening and `depth` the number of blocks open. The top-level call is
// (lines, position 0, false, 0, 0). With a budget, what the items take
// (their lists at their room, the longer texts they hold, and a list's
// next room while both are held) is counted in it as they are read.
TextResult<std::vector<Item>> circuit_block(const std::vector<Line>& lines, std::size_t& position, bool inside,
                                            std::uint64_t open_line, std::size_t depth, ReadBudget* budget = nullptr);
TextResult<std::vector<DemItem>> dem_block(const std::vector<Line>& lines, std::size_t& position, bool inside,
                                           std::uint64_t open_line, std::size_t depth, ReadBudget* budget = nullptr);

// Models unroll to at most this many instructions and block passes.
inline constexpr std::uint64_t kMostUnrolled = 50000000;

// The expansion of one model text's items into an error model: repeat blocks
// unrolled, detector indices shifted, coordinates laid out, and finally equal
// mechanisms merged. Users include "zuverur_frame/error_model.hpp" for the
// mechanisms it holds.
struct DemWalk {
  // What makes two mechanisms equal: their detectors, observables, tag and
  // parts (written out: each part's detector count, detectors and mask).
  // Lines of equal symptoms split into other parts stay apart, so that each
  // adds its probability to the graph edges of its own parts.
  using MechanismKey =
      std::tuple<std::vector<std::uint32_t>, std::uint64_t, std::optional<std::string>, std::vector<std::uint64_t>>;

  std::vector<double> coordinate_shift;  // entry i is added to a detector's i-th coordinate
  // In the order the error lines first make them. One equal to an earlier
  // one merges into it as it comes: in line order, which is the order a
  // stable sort would leave them in, so the merged probability is the same,
  // and a model of many repeated lines stays as small as its distinct ones.
  std::vector<zuverur_frame::Mechanism> mechanisms;
  std::map<MechanismKey, std::size_t> mechanism_at;  // where each key is in `mechanisms`
  std::uint64_t detector_offset = 0;                 // added to every D index
  std::uint64_t detector_count = 0;                  // one past the highest detector named
  std::map<std::uint64_t, std::vector<double>> coordinates;
  std::uint64_t instructions = 0;  // instructions and block passes so far
  std::uint32_t observable_count = 0;
  // The most the mechanisms, their keys and the coordinates may hold: past
  // it the walk ends at the line it stands at ("the model's mechanisms and
  // coordinates so far take more than the {most_bytes} bytes it may hold"),
  // so that a short text of large blocks is refused before it is built.
  std::uint64_t most_bytes = UINT64_MAX;
  // What they hold so far, but the list of mechanisms (counted with the one
  // it grows into next when it is full).
  std::uint64_t held_bytes = 0;

  // Expands the items (the top-level call passes `dem_block`'s items and
  // depth 0); a failure names the line of the item at fault.
  TextResult<Unit> items(const std::vector<DemItem>& items, std::size_t depth);
  // Reads the text's lines one top-level item at a time and expands each
  // before the next is read, so that only the item at hand (a repeat block
  // with its body) is held beside what the walk builds: its items are
  // counted in `held_bytes` while they are held. A failure of reading or
  // of expanding names its line; a text with both fails at the first.
  TextResult<Unit> text(const std::vector<Line>& lines);
  // Sorts the mechanisms by detectors, observables, tag and parts and lays out one
  // coordinate list per detector (none at all when no detector has
  // coordinates).
  zuverur_frame::ErrorModel finish();

 private:
  TextResult<Unit> item(const DemItem& item, std::size_t depth);
  TextResult<Unit> instruction(const DemInstruction& item);
  TextResult<Unit> error(const DemInstruction& item);
  TextResult<std::uint32_t> detector(std::uint32_t written, std::uint64_t line);
  void add(zuverur_frame::Mechanism m);
};

}  // namespace kiv_zuverur::zuverur_qec_text
