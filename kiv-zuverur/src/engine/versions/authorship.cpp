/*
 * Works out who wrote each line of a program version and sums that up by hand and by contributor.
 * `History::cells` replays the versions from the first one on and gives each line a cell, copied
 * from an earlier version, derived from a reworked line or made new. `blame`, `gate_hands` and
 * `authorship` start from the cells of one version, the last two tying gates to lines by reading
 * the program, and `attest` adds the digest and the size of the ancestry. Cells name versions by
 * position in `versions`, so a parent has to stand before its children.
 */
#include "engine/versions/authorship.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "engine/checks/critique.hpp"
#include "engine/editor/lex.hpp"
#include "engine/stop_flag.hpp"
#include "engine/versions/lines.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::versions {

namespace {

using Json = nlohmann::ordered_json;
using Texts = std::vector<std::string_view>;

// Indexed by the number of a `Hand` in `word`, so the order here has to follow that enum.
constexpr std::array<std::string_view, 7> kHandWords = {
    "person", "assistant", "agent", "engine", "origin", "assistant_then_person", "agent_then_person"};

// Converts by number alone: a `Kind` and the `Hand` of the same author must have equal values, or
// lines are credited to the wrong hand.
Hand hand_of(Kind kind) { return static_cast<Hand>(static_cast<std::uint8_t>(kind)); }

// Whether a removed line is close enough to an added line to be its
// predecessor: both have words, and at least half of all their distinct
// words are common to the two.
bool reworks(const std::set<std::string>& removed, const std::set<std::string>& added) {
  // Two lines without words would otherwise pass the test below as 0 >= 0, and blank lines would
  // become each other's predecessors.
  if (removed.empty() || added.empty()) return false;
  std::size_t common = 0;
  for (const std::string& word : added) common += removed.contains(word) ? 1 : 0;
  // The right side is the number of distinct words in both lines together. Two lines of 4 words
  // with 3 in common have 5, and 6 >= 5 holds; with 2 in common they have 6, and 4 >= 6 does not.
  return 2 * common >= removed.size() + added.size() - common;
}

// The cell of an added line whose predecessor line has `before`, in a
// version written by `author`.
Cell reworked_cell(const Cell& before, std::size_t version, Kind author) {
  // Anyone but a person takes the line over completely, and its earlier origin is dropped.
  if (author != Kind::person) return {version, hand_of(author), std::nullopt};
  // Keeps the first origin through repeated edits: a line an assistant wrote in version 0 and a
  // person changed in 1 and again in 2 still points to 0, not to 1.
  const std::size_t origin = before.from.value_or(before.version);
  switch (before.hand) {
    case Hand::assistant:
    case Hand::assistant_then_person:
      return {version, Hand::assistant_then_person, origin};
    case Hand::agent:
    case Hand::agent_then_person:
      return {version, Hand::agent_then_person, origin};
    default:
      return {version, Hand::person, std::nullopt};
  }
}

// The lines added by a one-parent version: each takes over the hand of the
// first removed line of its stretch (from a cursor that only moves forward)
// that it reworks.
void attribute_reworked(const Texts& parent_lines, const std::vector<Cell>& parent_cells, const Texts& lines,
                        std::size_t version, Kind author, std::vector<std::optional<Cell>>& got) {
  // A line is compared only with lines removed in its own stretch, so one that was moved elsewhere
  // and changed counts as new.
  for (const Hunk& hunk : hunks(parent_lines, lines)) {
    std::vector<std::set<std::string>> removed_words;
    for (std::size_t i = hunk.base_begin; i < hunk.base_end; ++i) removed_words.push_back(words(parent_lines[i]));
    std::size_t cursor = 0;
    for (std::size_t j = hunk.proposed_begin; j < hunk.proposed_end; ++j) {
      const std::set<std::string> added_words = words(lines[j]);
      std::optional<std::size_t> predecessor;
      // Takes the first removed line that is close enough, not the closest.
      for (std::size_t r = cursor; r < removed_words.size() && !predecessor; ++r) {
        if (reworks(removed_words[r], added_words)) predecessor = r;
      }
      if (predecessor) {
        // Moving past the predecessor keeps lines in order and uses each removed line once at
        // most. If lines A and B come back reworked as B, A, then B finds its predecessor and A,
        // now behind the cursor, counts as new unless a later line fits.
        cursor = *predecessor + 1;
        // `predecessor` counts from the start of the stretch, `parent_cells` from the start of the
        // program, hence the sum.
        got[j] = reworked_cell(parent_cells[hunk.base_begin + *predecessor], version, author);
      } else {
        got[j] = Cell{version, hand_of(author), std::nullopt};
      }
    }
  }
}

// A version found by id: its position and the cells of its lines.
struct Attributed {
  std::size_t position = 0;
  std::vector<Cell> cells;
};

Result<Attributed> attributed(const History& history, std::string_view id, const std::atomic<bool>* stop) {
  const Version* found = history.find(id);
  if (found == nullptr) return Error{std::string(id) + ": no such version"};
  // `find` has to point into `versions` itself for this difference to be the position.
  const auto position = static_cast<std::size_t>(found - history.versions.data());
  KIV_TRY(std::vector<std::vector<Cell>> all, history.cells(position, stop));
  // `cells` ends with the version asked for, so the last list is the one wanted.
  return Attributed{position, std::move(all.back())};
}

// The source line (from 1) of each gate of the version's program read with
// the inputs: "{id}: {message}" when it does not read.
Result<std::vector<std::size_t>> gate_lines(const Version& version, const Inputs& inputs) {
  auto read = qasm::parse_lines_with(version.source, inputs);
  if (!read.ok()) return Error::wrapped(version.id + ": ", read.error());
  return std::move(read).value().second;
}

// The cell of a gate's line, or none when the line number names no line.
const Cell* cell_of_line(const std::vector<Cell>& cells, std::size_t line) {
  // Lines count from 1 and cells from 0. The pointer leads into `cells` and lasts only as long as
  // that list does.
  return line >= 1 && line <= cells.size() ? &cells[line - 1] : nullptr;
}

bool counted_line(std::string_view line) {
  const std::string_view trimmed = editor::lex::trim_white_space(line);
  // Blank lines and lines holding nothing but a // comment are left out; code followed by a
  // comment counts.
  return !trimmed.empty() && !trimmed.starts_with("//");
}

Json counts_json(const std::map<Hand, std::uint64_t>& counts) {
  Json out = Json::object();
  // A hand without gates or lines has no entry, since `authorship` creates entries by counting; a
  // missing name means zero.
  for (const auto& [hand, count] : counts) out[std::string(word(hand))] = count;
  return out;
}

}  // namespace

std::string_view word(Hand hand) { return kHandWords[static_cast<std::size_t>(hand)]; }

Json Line::to_json() const {
  Json out = Json::object();
  out["version"] = version;
  out["hand"] = word(hand);
  if (from) out["from"] = *from;
  return out;
}

Json Contributor::to_json() const {
  Json out = Json::object();
  out["kind"] = word(kind);
  if (name) out["name"] = *name;
  out["hand"] = word(hand);
  out["gates"] = gates;
  out["lines"] = lines;
  return out;
}

Json Authorship::to_json() const {
  Json out = Json::object();
  out["gates"] = counts_json(gates);
  out["lines"] = counts_json(lines);
  // The totals that the counts by hand add up to, from which a reader can work out shares.
  out["of"] = Json{{"gates", of_gates}, {"lines", of_lines}};
  Json list = Json::array();
  for (const Contributor& contributor : contributors) list.push_back(contributor.to_json());
  out["contributors"] = std::move(list);
  return out;
}

// The result holds one list per version up to `target`, at the version's own position. Each pass
// of the loop must therefore add exactly one list, or the lookups in `out` go wrong.
Result<std::vector<std::vector<Cell>>> History::cells(std::size_t target, const std::atomic<bool>* stop) const {
  const std::map<std::string, std::size_t> ids = positions();
  // The latest position that held each text, for edits that restore one.
  std::map<std::string_view, std::size_t> by_text;
  std::vector<std::vector<Cell>> out;
  for (std::size_t i = 0; i <= target && i < versions.size(); ++i) {
    // Checked once per version; a stop gives an error, not the lists made so far.
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    const Version& version = versions[i];
    if (version.how == How::edit) {
      const auto earlier = by_text.find(version.source);
      if (earlier != by_text.end()) {
        // An edit that brings back an earlier text gets that text's cells unchanged, whoever made
        // it. If version 0 is an assistant's, 1 a person's rewrite and 2 an edit back to the text
        // of 0, the lines of 2 are the assistant's again.
        std::vector<Cell> restored = out[earlier->second];
        out.push_back(std::move(restored));
        // Updated here because `continue` skips the update at the end of the loop.
        earlier->second = i;
        continue;
      }
    }
    std::vector<std::size_t> parents;
    for (const std::string& id : version.parents) {
      const auto parent = ids.find(id);
      // A parent at or after this position has no cells in `out` yet, so the lookups below would
      // run past its end.
      if (parent == ids.end() || parent->second >= i) return Error{version.id + ": a parent is not an earlier version"};
      parents.push_back(parent->second);
    }
    const Texts lines = critique::lines_of(version.source);
    std::vector<std::optional<Cell>> got(lines.size());
    for (const std::size_t parent : parents) {
      const Texts parent_lines = critique::lines_of(versions[parent].source);
      for (const auto& [p, j] : matches(parent_lines, lines)) {
        // The first parent listed wins: a line found in both parents of a merge keeps the cell it
        // has in the first.
        if (!got[j]) got[j] = out[parent][p];
      }
    }
    // A merge does not look for reworked lines; those that match no parent fall to the merge's own
    // author below, as do the lines of a version without parents.
    if (parents.size() == 1) {
      attribute_reworked(critique::lines_of(versions[parents[0]].source), out[parents[0]], lines, i, version.by.kind,
                         got);
    }
    std::vector<Cell> cells;
    cells.reserve(lines.size());
    for (const std::optional<Cell>& cell : got) cells.push_back(cell.value_or(Cell{i, hand_of(version.by.kind), {}}));
    out.push_back(std::move(cells));
    // The key is a view of the version's own text, which stays in place while this method runs.
    by_text[version.source] = i;
  }
  return out;
}

Result<std::vector<Line>> History::blame(std::string_view id, const std::atomic<bool>* stop) const {
  KIV_TRY(const Attributed found, attributed(*this, id, stop));
  std::vector<Line> out;
  for (const Cell& cell : found.cells) {
    // Positions become version ids here, so callers never see the numbering used inside cells.
    out.push_back({versions[cell.version].id, cell.hand,
                   cell.from ? std::optional<std::string>(versions[*cell.from].id) : std::nullopt});
  }
  return out;
}

Result<std::vector<Hand>> History::gate_hands(std::string_view id, const Inputs& inputs,
                                              const std::atomic<bool>* stop) const {
  KIV_TRY(const Attributed found, attributed(*this, id, stop));
  KIV_TRY(const std::vector<std::size_t> lines, gate_lines(versions[found.position], inputs));
  // One hand per gate, in the reader's order; a line that holds three gates gives its hand three
  // times.
  std::vector<Hand> out;
  for (const std::size_t line : lines) {
    const Cell* cell = cell_of_line(found.cells, line);
    // A gate with no line of its own is taken as the person's.
    out.push_back(cell != nullptr ? cell->hand : Hand::person);
  }
  return out;
}

Result<Authorship> History::authorship(std::string_view id, const Inputs& inputs, const std::atomic<bool>* stop) const {
  KIV_TRY(const Attributed found, attributed(*this, id, stop));
  const Version& version = versions[found.position];
  KIV_TRY(const std::vector<std::size_t> lines, gate_lines(version, inputs));
  Authorship out;
  // Counts by hand and by the version the hand's text came from.
  std::map<std::pair<Hand, std::size_t>, std::pair<std::uint64_t, std::uint64_t>> by_origin;
  // For a line a person reworked, the key leads to the version of the original text. The
  // contributor listed is thus the assistant or agent who wrote it first, with the mixed hand.
  auto origin_of = [](const Cell& cell) { return std::make_pair(cell.hand, cell.from.value_or(cell.version)); };
  for (const std::size_t line : lines) {
    const Cell* cell = cell_of_line(found.cells, line);
    // Left out of the total as well as the counts, unlike in `gate_hands`, so `of_gates` can be
    // lower than the number of gates read.
    if (cell == nullptr) continue;
    ++out.gates[cell->hand];
    ++by_origin[origin_of(*cell)].first;
    ++out.of_gates;
  }
  // Has to split the text just as `cells` does, since line k and cell k are paired by position.
  const Texts texts = critique::lines_of(version.source);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (!counted_line(texts[k])) continue;
    ++out.lines[found.cells[k].hand];
    ++by_origin[origin_of(found.cells[k])].second;
    ++out.of_lines;
  }
  // Origins become their versions' authors; equal ones add up. The map's
  // order (hand, kind, then name with no name first) breaks ties.
  std::map<std::tuple<Hand, Kind, std::optional<std::string>>, std::pair<std::uint64_t, std::uint64_t>> by_author;
  for (const auto& [key, counts] : by_origin) {
    const By& author = versions[key.second].by;
    // Two versions by the same author under the same hand, with 2 gates and 1 line and with 3
    // gates and 2 lines, become one entry of 5 and 3.
    auto& sum = by_author[{key.first, author.kind, author.name}];
    sum.first += counts.first;
    sum.second += counts.second;
  }
  for (const auto& [key, counts] : by_author) {
    out.contributors.push_back({std::get<1>(key), std::get<2>(key), std::get<0>(key), counts.first, counts.second});
  }
  // Most gates first, then most lines. The sort must be stable, or contributors with equal counts
  // would lose the map's order.
  std::stable_sort(out.contributors.begin(), out.contributors.end(), [](const Contributor& a, const Contributor& b) {
    return a.gates != b.gates ? a.gates > b.gates : a.lines > b.lines;
  });
  return out;
}

Result<Json> History::attest(std::string_view id, const Inputs& inputs, const std::atomic<bool>* stop) const {
  KIV_TRY(const Authorship shares, authorship(id, inputs, stop));
  // The pointer cannot be null here, because `authorship` has already refused an unknown id.
  const Version& version = *find(id);
  // The distinct versions of the ancestry, the version itself included.
  const std::map<std::string, std::size_t> ids = positions();
  std::set<std::size_t> seen = {static_cast<std::size_t>(&version - versions.data())};
  std::vector<std::size_t> open(seen.begin(), seen.end());
  while (!open.empty()) {
    const std::size_t at = open.back();
    open.pop_back();
    for (const std::string& parent : versions[at].parents) {
      const auto found = ids.find(parent);
      // A version enters the walk only when it is first seen, so an ancestor shared by both sides
      // of a merge counts once: 0, its children 1 and 2, and their merge 3 make 4 versions.
      if (found != ids.end() && seen.insert(found->second).second) open.push_back(found->second);
    }
  }
  Json out = Json::object();
  out["head"] = version.digest;
  out["version"] = id;
  out["versions"] = seen.size();
  Json written = shares.to_json();
  // The members of the authorship stand at the top level, after the three above, and not in an
  // object of their own.
  for (auto& [name, value] : written.items()) out[name] = std::move(value);
  // Without inputs the member is left out, not written as an empty object.
  if (!inputs.empty()) {
    Json given = Json::object();
    for (const auto& [name, value] : inputs) given[name] = value;
    out["inputs"] = std::move(given);
  }
  return out;
}

}  // namespace kiv_zuverur::engine::versions
