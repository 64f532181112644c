/*
 * Judges an arrangement of -1, 0 and +1 cells against one check. `grade` and `passes` both
 * dispatch on the kind of check and end in the same counting helper, so the verdict with a
 * sentence and the one without cannot drift apart. The helpers index the cells by what the check
 * holds, so a check must first be known to fit the arrangement. The size of a check, the text of a
 * refusal and the limits on a temperature are worked out here too.
 */
#include "zuverur_landscape/program.hpp"

#include <algorithm>
#include <cmath>


namespace kiv_zuverur::zuverur_landscape::program {

namespace {

// The decimal text of a magnitude below 10^38 (a pile difference is at most
// 4096 numbers of 2^63), written as the parts above and below 10^19.
std::string decimal_text(unsigned __int128 n) {
  // The largest power of ten that fits in 64 bits, so both the quotient and the remainder of a
  // number below 10^38 fit as well.
  constexpr std::uint64_t kTenTo19 = 10000000000000000000ULL;
  const auto high = static_cast<std::uint64_t>(n / kTenTo19);
  const std::string low = std::to_string(static_cast<std::uint64_t>(n % kTenTo19));
  if (high == 0) return low;
  // The lower part loses its leading zeros in `to_string` and needs them back: 10^19 + 5 splits
  // into 1 and "5", and 18 zeros go between them.
  return std::to_string(high) + std::string(19 - low.size(), '0') + low;
}

// What keeps an arrangement from passing each kind of check, counted
// without building any text, so that `passes` is cheap enough to call for
// every arrangement of a small landscape.
std::size_t same_pairs(const Different& check, std::span<const std::int8_t> cells) {
  // Two cells that are both 0 count as the same. The indexes are not tested against the size of
  // `cells`, so each must be below it. A pair listed twice is counted twice.
  return static_cast<std::size_t>(std::count_if(check.pairs.begin(), check.pairs.end(), [&](const auto& pair) {
    return cells[pair.first] == cells[pair.second];
  }));
}

// Minuses are counted apart from the lines because a row such as 1, -1 still has exactly one +1
// and would otherwise pass.
struct GridFaults {
  std::uint64_t rows = 0, columns = 0, minus = 0;
  bool none() const { return rows == 0 && columns == 0 && minus == 0; }
};
// Needs at least side x side cells. Each turn of the outer loop counts row `line` and column
// `line` together, the column by swapping the two indexes.
GridFaults grid_faults(const Permutation& check, std::span<const std::int8_t> cells) {
  const std::uint64_t k = check.side;
  GridFaults out;
  for (std::uint64_t line = 0; line < k; ++line) {
    std::uint64_t in_row = 0;
    std::uint64_t in_column = 0;
    for (std::uint64_t other = 0; other < k; ++other) {
      in_row += cells[line * k + other] == 1 ? 1 : 0;
      in_column += cells[other * k + line] == 1 ? 1 : 0;
    }
    out.rows += in_row != 1 ? 1 : 0;
    out.columns += in_column != 1 ? 1 : 0;
  }
  out.minus = static_cast<std::uint64_t>(std::count_if(cells.begin(), cells.end(), [](std::int8_t c) { return c < 0; }));
  return out;
}

// The difference has 128 bits because 4096 numbers of size 2^63 can add up to 2^75. Zeros are
// counted as well, since leaving out every number also gives a difference of 0.
struct Piles {
  __int128 difference = 0;
  std::size_t left_out = 0;
  bool even() const { return difference == 0 && left_out == 0; }
};
Piles piles(const Balance& check, std::span<const std::int8_t> cells) {
  Piles out;
  const std::size_t both = std::min(check.numbers.size(), cells.size());
  for (std::size_t i = 0; i < both; ++i) out.difference += static_cast<__int128>(cells[i]) * check.numbers[i];
  out.left_out = static_cast<std::size_t>(std::count(cells.begin(), cells.end(), std::int8_t{0}));
  return out;
}

// The places the arrangement differs from the planted one, or from it with
// every sign flipped, whichever is fewer.
std::size_t planted_differences(const Matches& check, std::span<const std::int8_t> cells) {
  // Places past the shorter of the two are not compared, so a difference in length does not count
  // as a difference.
  const std::size_t both = std::min(check.planted.size(), cells.size());
  std::size_t differ = 0;
  std::size_t differ_flipped = 0;
  for (std::size_t i = 0; i < both; ++i) {
    differ += cells[i] != check.planted[i] ? 1 : 0;
    // A planted 0 is its own opposite and must be 0 in both readings. For planted 1, -1, 0 and
    // cells 1, 1, 0, one place differs directly and one differs when flipped, so the result is 1.
    differ_flipped += cells[i] != -check.planted[i] ? 1 : 0;
  }
  return std::min(differ, differ_flipped);
}

// A check without pairs has nothing the same and passes.
Graded graded_different(const Different& check, std::span<const std::int8_t> cells) {
  const std::size_t same = same_pairs(check, cells);
  const std::string pairs = std::to_string(check.pairs.size());
  if (same > 0) {
    return {std::to_string(same) + " of " + pairs + " pairs that must differ are the same.", "different", false};
  }
  return {"All " + pairs + " pairs that must differ do differ.", "different", true};
}

Graded graded_permutation(const Permutation& check, std::span<const std::int8_t> cells) {
  const GridFaults faults = grid_faults(check, cells);
  const std::string grid = std::to_string(check.side) + "\u00d7" + std::to_string(check.side);
  if (faults.none()) {
    return {"Every row and column of the " + grid + " grid has exactly one choice.", "permutation", true};
  }
  // The tail stays empty without minuses. With them it may be the whole reason for failing, and
  // the sentence then reports 0 rows and 0 columns.
  std::string tail;
  if (faults.minus == 1) tail = ", and 1 cell holds a minus, which an assignment has no meaning for";
  if (faults.minus > 1) {
    tail = ", and " + std::to_string(faults.minus) + " cells hold a minus, which an assignment has no meaning for";
  }
  return {"This is not a valid assignment on the " + grid + " grid: " + std::to_string(faults.rows) + " rows and " +
              std::to_string(faults.columns) + " columns do not have exactly one choice" + tail + ".",
          "permutation", false};
}

Graded graded_balance(const Balance& check, std::span<const std::int8_t> cells) {
  const Piles two = piles(check, cells);
  if (two.even()) return {"The two piles are equal, and every number is used.", "balance", true};
  // The sign is dropped while still in 128 bits, where negating cannot overflow at these sizes.
  const auto magnitude = static_cast<unsigned __int128>(two.difference < 0 ? -two.difference : two.difference);
  return {"The two piles differ by " + decimal_text(magnitude) + ", and " + std::to_string(two.left_out) +
              " numbers were left out.",
          "balance", false};
}

Graded graded_matches(const Matches& check, std::span<const std::int8_t> cells) {
  const std::size_t differ = planted_differences(check, cells);
  if (differ > 0) {
    return {"This differs from the planted answer in " + std::to_string(differ) + " places.", "matches", false};
  }
  return {"This matches the planted answer.", "matches", true};
}

}  // namespace

std::string Refusal::plain() const {
  return line ? "Line " + std::to_string(*line) + ": " + message : message;
}

std::optional<std::string> check_temperature(double temperature) {
  // This test comes first because NaN compares false with everything and would slip through the
  // two range tests below. Negative zero is not below 0.0 and passes as 0.
  if (!std::isfinite(temperature)) return "A temperature must be an ordinary number.";
  if (temperature < 0.0) return "A temperature cannot be negative. Use 0 for the deterministic mode.";
  if (temperature > 0.0 && temperature < 0.000001) {
    return "A temperature above 0 must be at least 0.000001. Use 0 for the deterministic mode.";
  }
  return std::nullopt;
}

std::uint64_t items(const Check& check) {
  if (const auto* grid = std::get_if<Permutation>(&check)) {
    std::uint64_t square = 0;
    // A side of 2^32 would wrap to 0 items in 64 bits. Saturating keeps such a grid from looking
    // small to a limit or equal to a count of variables.
    return __builtin_mul_overflow(grid->side, grid->side, &square) ? UINT64_MAX : square;
  }
  if (const auto* different = std::get_if<Different>(&check)) return different->pairs.size();
  if (const auto* balance = std::get_if<Balance>(&check)) return balance->numbers.size();
  return std::get<Matches>(check).planted.size();
}

bool passes(const Check& check, std::span<const std::int8_t> arrangement) {
  // Each branch is compiled for its own kind only, so a kind added to `Check` needs a branch here
  // and another in `grade`.
  return std::visit(
      [&](const auto& kind) -> bool {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Different>) return same_pairs(kind, arrangement) == 0;
        if constexpr (std::is_same_v<Kind, Permutation>) return grid_faults(kind, arrangement).none();
        if constexpr (std::is_same_v<Kind, Balance>) return piles(kind, arrangement).even();
        if constexpr (std::is_same_v<Kind, Matches>) return planted_differences(kind, arrangement) == 0;
      },
      check);
}

Graded grade(const Check& check, std::span<const std::int8_t> arrangement) {
  return std::visit(
      [&](const auto& kind) -> Graded {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Different>) return graded_different(kind, arrangement);
        if constexpr (std::is_same_v<Kind, Permutation>) return graded_permutation(kind, arrangement);
        if constexpr (std::is_same_v<Kind, Balance>) return graded_balance(kind, arrangement);
        if constexpr (std::is_same_v<Kind, Matches>) return graded_matches(kind, arrangement);
      },
      check);
}

}  // namespace kiv_zuverur::zuverur_landscape::program
