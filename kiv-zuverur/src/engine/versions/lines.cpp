/*
 * Cuts two texts into lines, pairs the lines they share and turns the gaps between pairs into
 * numbered changes. changes() and apply() both run through hunks() and matches(), so a number
 * taken from the first names the same stretch in the second as long as both get the same two
 * texts. matches() settles the common ends itself and leaves the differing middle to
 * middle_pairs(). words() stands apart and works on a single line.
 */
#include "engine/versions/lines.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/checks/critique.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::versions {

namespace {

using Lines = std::vector<std::string_view>;

// The pairs of a shortest edit script between a[0 .. n) and b[0 .. m) by the
// greedy forward search of Myers' difference algorithm, in decreasing order;
// none when no script is found within the pass cap.
std::vector<Pair> middle_pairs(const std::string_view* a, std::ptrdiff_t n, const std::string_view* b,
                               std::ptrdiff_t m) {
  // n + m passes are enough for any input, since dropping all of a and adding all of b is a
  // script; the cap bounds the trace, which grows with the square of the passes.
  const std::ptrdiff_t last_pass =
      std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(kMostSearchPasses));
  // Diagonals k = x - y from -(last_pass + 1) to last_pass + 1 are all a
  // search of at most `last_pass` passes ever reads.
  const std::ptrdiff_t offset = last_pass + 1;
  // Holds the furthest x reached on each diagonal. The zeros matter: pass 0 reads diagonal 1 and
  // so starts at x = 0, y = 0.
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * offset + 1), 0);
  auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return v[static_cast<std::size_t>(k + offset)]; };
  // The trace of pass d holds V on diagonals -d .. d before the pass.
  std::vector<std::vector<std::ptrdiff_t>> trace;
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= last_pass && found < 0; ++d) {
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    // A step changes k by one, so pass d writes diagonals of d's parity and reads neighbours still
    // holding pass d - 1; one array is enough.
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      // From k + 1 a line of b is added, from k - 1 a line of a is dropped; a tie goes to the
      // drop. With one differing line a side, pass 1 leaves x = 0 on diagonal -1 and x = 1 on
      // diagonal 1, so pass 2 takes 1 on diagonal 0 and ends at (1, 1).
      std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) {
        ++x;
        ++y;
      }
      at(k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  std::vector<Pair> pairs;
  if (found < 0) return pairs;
  std::ptrdiff_t x = n;
  std::ptrdiff_t y = m;
  auto run_down_to = [&](std::ptrdiff_t stop_x, std::ptrdiff_t stop_y) {
    while (x > stop_x && y > stop_y) {
      pairs.emplace_back(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(y - 1));
      --x;
      --y;
    }
  };
  for (std::ptrdiff_t d = found; d >= 1; --d) {
    const std::vector<std::ptrdiff_t>& pass = trace[static_cast<std::size_t>(d)];
    auto before = [&](std::ptrdiff_t k) { return pass[static_cast<std::size_t>(k + d)]; };
    const std::ptrdiff_t k = x - y;
    // Must repeat the forward test, tie included, or the walk back leaves the path that was found.
    const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
    const std::ptrdiff_t previous = down ? k + 1 : k - 1;
    const std::ptrdiff_t x0 = before(previous);
    const std::ptrdiff_t y0 = x0 - previous;
    // The run of equal lines after the step from (x0, y0).
    if (down) {
      run_down_to(x0, y0 + 1);
    } else {
      run_down_to(x0 + 1, y0);
    }
    x = x0;
    y = y0;
  }
  run_down_to(0, 0);
  return pairs;
}

std::vector<std::string> copied(const Lines& lines, std::size_t begin, std::size_t end) {
  return {lines.begin() + static_cast<std::ptrdiff_t>(begin), lines.begin() + static_cast<std::ptrdiff_t>(end)};
}

bool is_word_character(char32_t c) { return c == U'_' || c == U'.' || unicode::is_alphanumeric(c); }

}  // namespace

std::vector<Pair> matches(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const std::size_t na = a.size();
  const std::size_t nb = b.size();
  const std::size_t shorter = std::min(na, nb);
  std::size_t prefix = 0;
  while (prefix < shorter && a[prefix] == b[prefix]) ++prefix;
  // The sum is bounded so that no line counts twice: for {x} against {x, x} the prefix is 1 and
  // the suffix stays 0.
  std::size_t suffix = 0;
  while (prefix + suffix < shorter && a[na - 1 - suffix] == b[nb - 1 - suffix]) ++suffix;

  std::vector<Pair> pairs;
  for (std::size_t t = 0; t < prefix; ++t) pairs.emplace_back(t, t);
  const std::size_t n = na - prefix - suffix;
  const std::size_t m = nb - prefix - suffix;
  if (n > 0 && m > 0) {
    std::vector<Pair> middle = middle_pairs(a.data() + prefix, static_cast<std::ptrdiff_t>(n), b.data() + prefix,
                                            static_cast<std::ptrdiff_t>(m));
    for (auto it = middle.rbegin(); it != middle.rend(); ++it) pairs.emplace_back(it->first + prefix, it->second + prefix);
  }
  for (std::size_t t = 0; t < suffix; ++t) pairs.emplace_back(na - suffix + t, nb - suffix + t);
  return pairs;
}

std::vector<Hunk> hunks(const Lines& base, const Lines& proposed) {
  std::vector<Pair> pairs = matches(base, proposed);
  // A closing pair just past both ends, not a real line, so that differences after the last match
  // also become a hunk.
  pairs.emplace_back(base.size(), proposed.size());
  std::vector<Hunk> out;
  std::size_t i0 = 0;
  std::size_t j0 = 0;
  for (const auto& [i, j] : pairs) {
    if (i0 < i || j0 < j) out.push_back({i0, i, j0, j});
    i0 = i + 1;
    j0 = j + 1;
  }
  return out;
}

nlohmann::ordered_json Change::to_json() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["line"] = line;
  out["removed"] = removed;
  out["added"] = added;
  return out;
}

std::vector<Change> changes(std::string_view base, std::string_view proposed) {
  const Lines base_lines = critique::lines_of(base);
  const Lines proposed_lines = critique::lines_of(proposed);
  std::vector<Change> out;
  for (const Hunk& hunk : hunks(base_lines, proposed_lines)) {
    out.push_back({hunk.base_begin + 1, copied(base_lines, hunk.base_begin, hunk.base_end),
                   copied(proposed_lines, hunk.proposed_begin, hunk.proposed_end)});
  }
  return out;
}

Result<std::string> apply(std::string_view base, std::string_view proposed, const std::vector<std::size_t>& accepted) {
  const Lines base_lines = critique::lines_of(base);
  const Lines proposed_lines = critique::lines_of(proposed);
  const std::vector<Hunk> stretches = hunks(base_lines, proposed_lines);
  // Flags make order and repeats in `accepted` irrelevant.
  std::vector<bool> taken(stretches.size(), false);
  for (const std::size_t number : accepted) {
    if (number >= stretches.size()) {
      return Error{"change " + std::to_string(number) + ": the proposal makes " + std::to_string(stretches.size()) +
                   " change" + (stretches.size() == 1 ? "" : "s")};
    }
    taken[number] = true;
  }
  Lines result;
  std::size_t next = 0;  // the first base line not yet placed
  for (std::size_t h = 0; h < stretches.size(); ++h) {
    const Hunk& hunk = stretches[h];
    // The equal lines before the hunk come from the base; then one side of the hunk follows, and
    // `next` skips the base side whichever was taken.
    result.insert(result.end(), base_lines.begin() + static_cast<std::ptrdiff_t>(next),
                  base_lines.begin() + static_cast<std::ptrdiff_t>(hunk.base_begin));
    if (taken[h]) {
      result.insert(result.end(), proposed_lines.begin() + static_cast<std::ptrdiff_t>(hunk.proposed_begin),
                    proposed_lines.begin() + static_cast<std::ptrdiff_t>(hunk.proposed_end));
    } else {
      result.insert(result.end(), base_lines.begin() + static_cast<std::ptrdiff_t>(hunk.base_begin),
                    base_lines.begin() + static_cast<std::ptrdiff_t>(hunk.base_end));
    }
    next = hunk.base_end;
  }
  result.insert(result.end(), base_lines.begin() + static_cast<std::ptrdiff_t>(next), base_lines.end());
  std::string text;
  for (std::size_t k = 0; k < result.size(); ++k) {
    // Separators go between lines only: a text ending in a line feed has an empty last line, which
    // brings that line feed back.
    if (k > 0) text += '\n';
    text += result[k];
  }
  return text;
}

std::set<std::string> words(std::string_view line) {
  std::set<std::string> out;
  std::size_t start = 0;
  std::size_t pos = 0;
  auto close = [&](std::size_t end) {
    if (end > start) out.emplace(line.substr(start, end - start));
  };
  while (pos < line.size()) {
    const auto decoded = unicode::decode(line, pos);
    // A byte that is not UTF-8 is no letter: it separates words.
    const std::size_t length = decoded ? decoded->length : 1;
    // A separator ends the current word and moves `start` past itself; in two separators running,
    // close() sees an empty stretch and adds nothing.
    if (!decoded || !is_word_character(decoded->c)) {
      close(pos);
      start = pos + length;
    }
    pos += length;
  }
  close(pos);
  return out;
}

}  // namespace kiv_zuverur::engine::versions
