/*
 * Builds the text of a surface code memory circuit, ready to be parsed as a stabilizer circuit.
 * Patch works out the grid once: which qubits exist, their numbers, the CX pairs of a layer and
 * the rec offsets of measurements. Writer turns those lists into indented lines and leaves the
 * noise lines out when the probability is zero. surface_code_memory drives both: coordinates,
 * resets, a first round, the repeated rounds, then the data readout with its detectors and the
 * observable. The rec offsets hold only while MR and M list their qubits in the ascending order of
 * Patch's lists.
 */
#include "zuverur_frame/surface_memory.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "result.hpp"
#include "text.hpp"

namespace kiv_zuverur::zuverur_frame {

namespace {

using Numbers = std::vector<std::uint64_t>;

// The patch on its grid: data qubits at odd (x, y), measure qubits at even
// ones, each numbered by its place in the rows of width 2d + 1 (two grid rows
// share a row of numbers).
struct Patch {
  struct Check {
    std::int64_t x = 0, y = 0;
    std::uint64_t number = 0;
    bool x_type = false;
  };

  // The lists are filled column by column, for distance 3 the data as 1, 8, 15, 3 and so on, so
  // they must be sorted before place can search them.
  explicit Patch(std::int64_t distance) : d(distance) {
    for (std::int64_t i = 0; i < d; ++i) {
      for (std::int64_t j = 0; j < d; ++j) data.push_back(number(2 * i + 1, 2 * j + 1));
    }
    std::sort(data.begin(), data.end());
    for (std::int64_t a = 0; a <= d; ++a) {
      if (0 < a && a < d && a % 2 == 1) add_check(a, 0);
      for (std::int64_t c = 1; c <= d; ++c) {
        const bool odd = (a + c) % 2 == 1;
        // Inner places are all kept; on the edges every second one is, without corners. The left
        // and right edges keep Z checks, the top and bottom X checks. Distance 3 keeps 8 checks,
        // one fewer than its 9 data qubits.
        const bool kept = a == 0 ? c % 2 == 0 && c != d : a < d ? c != d || odd : !odd && c != d;
        if (kept) add_check(a, c);
      }
    }
    for (const Check& k : checks) measures.push_back(k.number);
    std::sort(measures.begin(), measures.end());
    for (const Check& k : checks) {
      if (k.x_type) x_measures.push_back(k.number);
    }
    std::sort(x_measures.begin(), x_measures.end());
  }

  std::uint64_t number(std::int64_t x, std::int64_t y) const {
    // Halving y puts an odd row and the even row before it on the same numbers, and the parity of
    // x keeps them apart. For distance 3, data (1, 3) is 1 * 7 + 1 = 8 and check (0, 4) is 2 * 7 +
    // 0 = 14.
    return static_cast<std::uint64_t>((y / 2) * (2 * d + 1) + x);
  }
  bool is_data(std::int64_t x, std::int64_t y) const {
    return x % 2 == 1 && y % 2 == 1 && 0 < x && x < 2 * d && 0 < y && y < 2 * d;
  }
  // The number must be in the list: for an absent one this gives the place where it would be
  // inserted.
  static std::int64_t place(const Numbers& sorted, std::uint64_t n) {
    return std::lower_bound(sorted.begin(), sorted.end(), n) - sorted.begin();
  }
  // rec offsets of a data qubit in the final measurement, and of a measure
  // qubit `back` rounds before the final measurement (1 is the last round).
  std::int64_t data_record(std::int64_t x, std::int64_t y) const {
    // For distance 3, qubit 1 is first of 9 and gives -9, qubit 19 is last and gives -1.
    return place(data, number(x, y)) - static_cast<std::int64_t>(data.size());
  }
  std::int64_t round_record(std::uint64_t measure, std::int64_t back) const {
    return place(measures, measure) - back * static_cast<std::int64_t>(measures.size());
  }

  // CX layer k: X checks drive their data neighbours, data neighbours drive
  // Z checks; the offsets order the layers so that no hook error lines up
  // with a logical operator.
  Numbers layer(std::size_t k) const {
    static constexpr std::array<std::array<int, 2>, 4> x_offsets{{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};
    static constexpr std::array<std::array<int, 2>, 4> z_offsets{{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
    Numbers pairs;
    for (const bool x_pass : {true, false}) {
      const auto& offset = x_pass ? x_offsets[k] : z_offsets[k];
      for (const Check& c : checks) {
        // Checks on an edge have only two data neighbours, so they sit out the layers whose offset
        // leaves the patch.
        if (c.x_type != x_pass || !is_data(c.x + offset[0], c.y + offset[1])) continue;
        const std::uint64_t data = number(c.x + offset[0], c.y + offset[1]);
        // CX reads its targets as control, then target. Within a layer no qubit appears twice,
        // since the X and Z offsets never lead from one data qubit to checks of both types.
        pairs.push_back(x_pass ? c.number : data);
        pairs.push_back(x_pass ? data : c.number);
      }
    }
    return pairs;
  }

  std::int64_t d;
  Numbers data;               // ascending
  Numbers measures;           // ascending
  Numbers x_measures;         // ascending
  std::vector<Check> checks;  // in construction order

  void add_check(std::int64_t a, std::int64_t c) {
    checks.push_back(Check{2 * a, 2 * c, number(2 * a, 2 * c), (a + c) % 2 == 1});
  }
};

std::string joined(const Numbers& numbers) {
  return text::joined(numbers, " ", [](std::uint64_t n) { return std::to_string(n); });
}

std::string records(const std::vector<std::int64_t>& offsets) {
  std::string out;
  for (const std::int64_t r : offsets) {
    if (!out.empty()) out += ' ';
    out += "rec[" + std::to_string(r) + "]";
  }
  return out;
}

struct Writer {
  // Keeps a reference, so the patch must outlive the writer.
  Writer(const Patch& on, double p) : patch(on), noisy(p != 0.0), probability(text::display(p)) {}

  void line(const std::string& text) { out += indent + text + "\n"; }
  void noise(const std::string& channel, const Numbers& targets) {
    if (noisy) line(channel + "(" + probability + ") " + joined(targets));
  }

  void round() {
    const std::string x_measures = joined(patch.x_measures);
    noise("DEPOLARIZE1", patch.data);
    line("H " + x_measures);
    noise("DEPOLARIZE1", patch.x_measures);
    line("TICK");
    for (std::size_t k = 0; k < 4; ++k) {
      const Numbers pairs = patch.layer(k);
      line("CX " + joined(pairs));
      noise("DEPOLARIZE2", pairs);
      line("TICK");
    }
    line("H " + x_measures);
    noise("DEPOLARIZE1", patch.x_measures);
    line("TICK");
    // An X_ERROR before MR flips the recorded result; the one after it flips the state the reset
    // leaves for the next round.
    noise("X_ERROR", patch.measures);
    line("MR " + joined(patch.measures));
    noise("X_ERROR", patch.measures);
  }

  const Patch& patch;
  bool noisy;
  std::string probability;
  std::string indent;
  std::string out;
};

std::string coords(std::int64_t x, std::int64_t y, std::int64_t t) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(t) + ")";
}

}  // namespace

std::string surface_code_memory(std::uint32_t distance, std::uint32_t rounds, double p) {
  if (distance < 2 || rounds < 1) internal_fault("distance ≥ 2 and at least one round");
  const Patch patch(distance);
  Writer w(patch, p);

  struct Placed {
    std::uint64_t number;
    std::int64_t x, y;
  };
  std::vector<Placed> qubits;
  for (std::int64_t i = 0; i < patch.d; ++i) {
    for (std::int64_t j = 0; j < patch.d; ++j) qubits.push_back({patch.number(2 * i + 1, 2 * j + 1), 2 * i + 1, 2 * j + 1});
  }
  for (const Patch::Check& c : patch.checks) qubits.push_back({c.number, c.x, c.y});
  std::sort(qubits.begin(), qubits.end(), [](const Placed& a, const Placed& b) { return a.number < b.number; });
  for (const Placed& q : qubits) {
    w.line("QUBIT_COORDS(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") " + std::to_string(q.number));
  }

  // Without noise a single R line does, as nothing has to stand between the two resets.
  if (w.noisy) {
    w.line("R " + joined(patch.data));
    w.noise("X_ERROR", patch.data);
    w.line("R " + joined(patch.measures));
    w.noise("X_ERROR", patch.measures);
  } else {
    w.line("R " + joined(patch.data) + " " + joined(patch.measures));
  }
  w.line("TICK");
  w.round();
  for (const Patch::Check& c : patch.checks) {
    // After a reset to zero only the Z checks have a fixed first result; the X checks give random
    // ones and get detectors once there is an earlier round to compare with.
    if (!c.x_type) w.line("DETECTOR" + coords(c.x, c.y, 0) + " " + records({patch.round_record(c.number, 1)}));
  }

  if (rounds > 1) {
    // The first round stands outside because the detectors here look back two rounds. Five rounds
    // give REPEAT 4, while two rounds write the body once without a block.
    const bool block = rounds > 2;
    if (block) {
      w.line("REPEAT " + std::to_string(rounds - 1) + " {");
      w.indent = "    ";
    }
    w.line("TICK");
    w.round();
    // Moves the time coordinate on by one per pass, so the detectors below can all say 0. It must
    // come before them, or the first pass would share time 0 with the first round.
    w.line("SHIFT_COORDS(0, 0, 1)");
    std::vector<const Patch::Check*> by_number;
    for (const Patch::Check& c : patch.checks) by_number.push_back(&c);
    std::sort(by_number.begin(), by_number.end(),
              [](const Patch::Check* a, const Patch::Check* b) { return a->number < b->number; });
    for (const Patch::Check* c : by_number) {
      w.line("DETECTOR" + coords(c->x, c->y, 0) + " " +
             records({patch.round_record(c->number, 1), patch.round_record(c->number, 2)}));
    }
    if (block) {
      w.indent.clear();
      w.line("}");
    }
  }

  w.noise("X_ERROR", patch.data);
  w.line("M " + joined(patch.data));
  const auto n = static_cast<std::int64_t>(patch.data.size());
  for (const Patch::Check& c : patch.checks) {
    if (c.x_type) continue;
    std::vector<std::int64_t> offsets;
    for (const std::int64_t dx : {-1, 1}) {
      for (const std::int64_t dy : {-1, 1}) {
        if (patch.is_data(c.x + dx, c.y + dy)) offsets.push_back(patch.data_record(c.x + dx, c.y + dy));
      }
    }
    std::sort(offsets.begin(), offsets.end(), std::greater<>());
    // The data measurements come after the last round, so its records lie n further back. For
    // distance 3, check (0, 4) compares data records -3 and -6 with -4 - 9 = -13.
    offsets.push_back(patch.round_record(c.number, 1) - n);
    w.line("DETECTOR" + coords(c.x, c.y, 1) + " " + records(offsets));
  }
  std::vector<std::int64_t> logical;
  // The observable is the parity of the data row y = 1, for distance 3 rec[-7] rec[-8] rec[-9].
  for (std::int64_t x = 1; x < 2 * patch.d; x += 2) logical.push_back(patch.data_record(x, 1));
  std::sort(logical.begin(), logical.end(), std::greater<>());
  w.line("OBSERVABLE_INCLUDE(0) " + records(logical));
  // A member is not moved implicitly on return, so without std::move the whole text would be
  // copied.
  return std::move(w.out);
}

}  // namespace kiv_zuverur::zuverur_frame
