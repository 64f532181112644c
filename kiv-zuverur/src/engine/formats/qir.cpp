/*
 * Reads a QIR module, given as LLVM text, into an OpenQASM program. `read` parses the module,
 * finds the entry function, settles which profile and capabilities apply, and then has `Walk`
 * follow the function's blocks and append statements to a circuit. `Walk::prepare` must succeed
 * before `emit_seq`, which relies on the block graph it builds and on that graph having no loops.
 * One `Reader` is shared by the whole walk and gathers counters and notes, while a `Path` holds
 * what is known along one path and is copied at a branch and merged where the arms meet.
 */
#include "engine/formats/qir.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/formats/mod.hpp"
#include "engine/formats/qir_module.hpp"
#include "engine/formats/qir_reader.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats::qir {

// Only ASCII letters are lowered, whatever the locale, and the suffix is removed repeatedly:
// "Adaptive_Profile" becomes "adaptive". Blanks are not trimmed, so " base" is unknown.
std::optional<Profile> parse_profile(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  constexpr std::string_view suffix = "_profile";
  while (lowered.ends_with(suffix)) lowered.resize(lowered.size() - suffix.size());
  if (lowered == "base") return Profile::Base;
  if (lowered == "adaptive") return Profile::Adaptive;
  return std::nullopt;
}

namespace {

using qasm::diag::Diagnostic;

// The greatest count accepted from `required_num_qubits` and `required_num_results`.
constexpr std::uint32_t kMostCount = 65536;
// Each nested branch adds a recursive call of `emit_seq`, so this also bounds the call stack.
constexpr unsigned kMostNesting = 64;
constexpr std::uint64_t kMostStatements = 1048576;
// Counts visits, not distinct blocks: a block that several arms run through before they meet is
// walked and written out once for each of them, so a small module can grow exponentially.
constexpr std::uint64_t kMostBlockVisits = 1048576;
constexpr std::uint64_t kMostInstructions = 4194304;
// Measured in the units that `branch` adds up for a path's state, not in bytes.
constexpr std::uint64_t kMostStateCopied = 67108864;

std::string_view trim_blanks(std::string_view s) {
  // The range 0x09 to 0x0D is tab, line feed, vertical tab, form feed and carriage return.
  const auto blank = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Stops at the largest value instead of wrapping, so a counter that has passed its limit cannot
// come round to a small number and pass the check. Comparing with the maximum less `b` cannot
// itself overflow.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The end of a block: return, jump or a branch on a condition.
struct Terminator {
  enum class Kind : std::uint8_t { Return, Jump, Branch };
  Kind kind = Kind::Return;
  std::string condition;  // "i1 %5"
  std::string when_true;  // the jump's label, or the branch's label when true
  std::string when_false;
  std::uint32_t line = 0;
};

// A label operand of `br`: "label %then" gives then.
std::string label_of(std::string_view piece) {
  // Quotes are dropped as well, so `label %"my block"` gives `my block`, the form then looked up
  // in the reader's labels.
  piece = trim_blanks(piece);
  while (piece.starts_with("label")) piece = trim_blanks(piece.substr(5));
  while (piece.starts_with('%')) piece.remove_prefix(1);
  while (!piece.empty() && piece.front() == '"') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == '"') piece.remove_suffix(1);
  return std::string(piece);
}

// The walk over the entry function's blocks along every forward path.
class Walk {
 public:
  // `entry_line` stands in when a refusal concerns a block that has no lines of its own.
  Walk(Reader& reader, std::uint32_t entry_line) : r_(reader), entry_line_(entry_line) {}

  // Needs the reader's `labels` filled in, since jumps are resolved here. Each block's terminator
  // is read, even where no path reaches the block, so a malformed one is refused anywhere in the
  // function.
  Result<Unit, Diagnostic> prepare() {
    const auto& blocks = r_.entry->blocks;
    // One past the last block stands for the end of the function. All returns lead to it, so any
    // two paths have a point where they meet.
    exit_ = blocks.size();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      KIV_TRY(Terminator t, terminator(i));
      std::vector<std::size_t> next;
      if (t.kind == Terminator::Kind::Return) {
        next.push_back(exit_);
      } else {
        KIV_TRY(std::size_t when_true, block_of(t.when_true, t.line));
        // The true target is stored first and the false one second; `branch` picks them by that
        // position.
        next.push_back(when_true);
      }
      if (t.kind == Terminator::Kind::Branch) {
        KIV_TRY(std::size_t when_false, block_of(t.when_false, t.line));
        next.push_back(when_false);
      }
      terminators_.push_back(std::move(t));
      successors_.push_back(std::move(next));
    }
    // The loop check comes first because `post_dominators` needs its finishing order, which puts
    // successors before their block only in a graph without loops.
    KIV_TRY(std::vector<std::size_t> finished, without_loops());
    KIV_TRY(Unit one, one_return(finished));
    (void)one;
    post_dominators(finished);
    return Unit{};
  }

  // Walks from block `from` up to, but not including, `to`, appending to `body` and updating
  // `path`. It and `branch` call each other: a branch walks each arm with this method, stopping at
  // the block where the arms meet, and hands that block back so the outer walk goes on from there.
  Result<Unit, Diagnostic> emit_seq(std::size_t from, std::size_t to, Path& path, std::vector<emit::Stmt>& body,
                                    unsigned depth) {
    if (depth > kMostNesting) {
      return Reader::not_taken(first_line(from), "branches nested deeper than " + std::to_string(kMostNesting));
    }
    std::size_t b = from;
    while (b != to && b != exit_) {
      const Block& block = r_.entry->blocks[b];
      ++r_.blocks_visited;
      // The block is charged before its lines are read, so a walk over the limits stops before
      // doing that block's work. Its terminator counts as an instruction too.
      r_.instructions_walked = saturating_add(r_.instructions_walked, block.lines.size());
      if (r_.instructions_walked > kMostInstructions || r_.blocks_visited > kMostBlockVisits ||
          r_.statements > kMostStatements) {
        return Reader::not_taken(first_line(b), "branches that would be written out to more than the reader holds (" +
                                                    std::to_string(kMostStatements) + " statements, " +
                                                    std::to_string(kMostInstructions) +
                                                    " instructions run over every path)");
      }
      // The last line is the terminator, already parsed by `prepare`, so it is left out here.
      for (std::size_t i = 0; i + 1 < block.lines.size(); ++i) {
        KIV_TRY(Unit done, r_.instruction(block.lines[i], path, body));
        (void)done;
      }
      const Terminator& t = terminators_[b];
      // A return inside an arm makes `exit_` the meeting point of the enclosing branch, so the
      // outer walks end as well and nothing is written after the return.
      if (t.kind == Terminator::Kind::Return) return Unit{};
      if (t.kind == Terminator::Kind::Jump) {
        b = successors_[b][0];
        continue;
      }
      KIV_TRY(b, branch(b, t, path, body, depth));
    }
    return Unit{};
  }

 private:
  std::uint32_t first_line(std::size_t b) const {
    const auto& lines = r_.entry->blocks[b].lines;
    return lines.empty() ? entry_line_ : lines.front().number;
  }

  Result<std::size_t, Diagnostic> block_of(const std::string& label, std::uint32_t line) const {
    const auto found = r_.labels.find(label);
    if (found == r_.labels.end()) {
      return err("Q700", line, "a branch to %" + text::excerpt(label) + ", which is not a block of the entry point");
    }
    return found->second;
  }

  Result<Terminator, Diagnostic> terminator(std::size_t b) const {
    const Block& block = r_.entry->blocks[b];
    if (block.lines.empty()) return err("Q700", entry_line_, "the block " + text::excerpt(block.label) + " is empty");
    const Line& last = block.lines.back();
    const std::string_view text = trim_blanks(last.text);
    Terminator t;
    t.line = last.number;
    if (text.starts_with("ret")) return t;
    if (text.starts_with("br ")) {
      // `br label %a` gives one piece, a jump; `br i1 %5, label %a, label %b` gives three, a
      // branch. Other numbers of pieces are refused.
      const std::vector<std::string_view> pieces = split_top(text.substr(3));
      if (pieces.size() == 1) {
        t.kind = Terminator::Kind::Jump;
        t.when_true = label_of(pieces[0]);
        return t;
      }
      if (pieces.size() == 3) {
        t.kind = Terminator::Kind::Branch;
        t.condition = std::string(trim_blanks(pieces[0]));
        t.when_true = label_of(pieces[1]);
        t.when_false = label_of(pieces[2]);
        return t;
      }
      return err("Q700", t.line, "a `br` that does not read");
    }
    if (text.starts_with("switch ")) {
      // `switch` is refused either way; the flags only decide whether the message says that the
      // module does not declare it or that the reader does not take it.
      if (r_.allowed.profile == Profile::Adaptive && r_.allowed.multiple_target_branching) {
        return Reader::not_taken(t.line, "`switch` (multiple-target branching)");
      }
      return r_.forbidden(t.line, "`switch` (its module flags do not declare multiple-target branching)");
    }
    for (std::string_view refused : {"unreachable", "indirectbr", "invoke"}) {
      if (text.starts_with(refused)) {
        return err("Q706", t.line, "`" + text::excerpt(text) + "`: a terminator the reader does not take");
      }
    }
    return err("Q700", t.line, "the block " + text::excerpt(block.label) + " does not end with `br` or `ret`");
  }

  // A depth-first walk from block 0; a block met again while open is a
  // loop. The blocks reached, in the order they are finished.
  Result<std::vector<std::size_t>, Diagnostic> without_loops() const {
    // An open block lies on the path being followed, so an edge to it closes a loop. An edge to a
    // finished block is only two paths joining. For 0 to 1 and 2, both to 3, the finishing order
    // is 3, 1, 2, 0.
    enum : std::uint8_t { kNew, kOpen, kDone };
    std::vector<std::uint8_t> state(exit_, kNew);
    std::vector<std::size_t> finished;
    // An explicit stack keeps a long chain of blocks from using up the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, 0}};  // (block, next successor)
    state[0] = kOpen;
    while (!stack.empty()) {
      auto& [b, next] = stack.back();
      if (next == successors_[b].size()) {
        state[b] = kDone;
        finished.push_back(b);
        stack.pop_back();
        continue;
      }
      // `next` is advanced before anything is pushed, because `emplace_back` may move the stack's
      // storage and leave `b` and `next` dangling.
      const std::size_t s = successors_[b][next++];
      if (s == exit_) continue;
      if (state[s] == kOpen) {
        const std::uint32_t line = r_.entry->blocks[b].lines.back().number;
        if (r_.allowed.profile == Profile::Base || r_.allowed.backwards_branching < 1) {
          return r_.forbidden(line, "a loop (its module flags do not declare backwards branching)");
        }
        return Reader::not_taken(line, "a loop (backwards branching)");
      }
      if (state[s] == kNew) {
        state[s] = kOpen;
        stack.emplace_back(s, 0);
      }
    }
    return finished;
  }

  // Only blocks that can be reached count. Two or more returns need the adaptive profile together
  // with its flag, and the refusal names the return with the highest line number.
  Result<Unit, Diagnostic> one_return(const std::vector<std::size_t>& reached) const {
    std::size_t returns = 0;
    std::uint32_t last = 0;
    for (std::size_t b : reached) {
      const auto& next = successors_[b];
      if (std::find(next.begin(), next.end(), exit_) == next.end()) continue;
      ++returns;
      last = std::max(last, terminators_[b].line);
    }
    if (returns >= 2 && !(r_.allowed.profile == Profile::Adaptive && r_.allowed.multiple_return_points)) {
      return r_.forbidden(last, "more than one return (its module flags do not declare multiple return points)");
    }
    return Unit{};
  }

  // Each successor is finished before its block, so its entry is known.
  void post_dominators(const std::vector<std::size_t>& finished) {
    // `exit_` is its own post-dominator at depth 0, the root that every climb ends at. Blocks that
    // are not reached keep these starting values.
    ipdom_.assign(exit_ + 1, exit_);
    depth_.assign(exit_ + 1, 0);
    for (std::size_t b : finished) {
      const auto& next = successors_[b];
      std::size_t a = next.at(0);
      for (std::size_t k = 1; k < next.size(); ++k) {
        std::size_t s = next[k];
        // Finds the nearest block that both successors must pass through: the deeper of the two
        // climbs to its own post-dominator until they are equal. With 0 to 1 and 2, both to 3,
        // blocks 1 and 2 have depth 2 and block 3 depth 1, so `a` climbs from 1 to 3, then `s`
        // from 2 to 3, and block 0 gets 3.
        while (a != s) {
          if (depth_[s] <= depth_[a] && a != exit_) {
            a = ipdom_[a];
          } else {
            s = ipdom_[s];
          }
        }
      }
      ipdom_[b] = a;
      depth_[b] = depth_[a] + 1;
    }
  }

  // A conditional branch at the end of block b: the block the walk goes on at.
  Result<std::size_t, Diagnostic> branch(std::size_t b, const Terminator& t, Path& path,
                                         std::vector<emit::Stmt>& body, unsigned depth) {
    if (r_.allowed.profile == Profile::Base) return r_.forbidden(t.line, "a conditional branch");
    KIV_TRY(Val v, r_.value(arg_value(t.condition), path, t.line));
    emit::Cond cond = emit::Cond::constant(false);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    if (auto* boolean = std::get_if<val::Bool>(&v)) {
      cond = std::move(boolean->cond);
      reads = std::move(boolean->reads);
    } else if (const auto* n = std::get_if<val::Int>(&v)) {
      // Only the lowest bit of an integer counts, as for an `i1`: 3 is true and 2 is false.
      cond = emit::Cond::constant((n->value & 1) != 0);
    } else {
      return err("Q707", t.line, text::excerpt(t.condition) + ": not a boolean");
    }
    // A boolean remembers the generation of each result it was computed from. The `if` written out
    // reads the classical bit when it runs, so a result measured again in between would give it a
    // different value, and the branch is refused.
    for (const auto& [result, generation] : reads) {
      if (path.generation(result) != generation) {
        return err("Q708", t.line,
                   text::excerpt(t.condition) + " reads result " + std::to_string(result) +
                       ", which is measured again before this branch: the branch would read the later measurement");
      }
    }
    const std::size_t when_true = successors_[b][0];
    const std::size_t when_false = successors_[b][1];
    // With a constant condition just the side taken is walked, as a plain continuation: no `if` is
    // written, no state is copied and the other side leaves no statements.
    if (cond.kind() == emit::Cond::Kind::Const) return cond.value() ? when_true : when_false;

    const std::size_t meet = ipdom_[b];
    // Estimates the cost of copying the path before it is copied: one unit for each generation and
    // each value, and more for a boolean by the size of its condition and reads. It is charged
    // twice, once for each arm, so 10 generations and 3 plain values cost 26 units.
    std::uint64_t units = path.generations.size();
    for (const auto& [name, value] : path.vals) {
      const auto* boolean = std::get_if<val::Bool>(&value);
      units = saturating_add(units, boolean != nullptr ? boolean->cond.size() + boolean->reads.size() + 1 : 1);
    }
    r_.state_copied = saturating_add(r_.state_copied, saturating_add(units, units));
    if (r_.state_copied > kMostStateCopied) {
      return Reader::not_taken(t.line, "branches whose paths would copy more state than the reader does (" +
                                           std::to_string(kMostStateCopied) + ")");
    }
    // Each arm starts from the state before the branch, so what one measures or defines is not
    // seen by the other.
    Path then_path = path;
    Path else_path = path;
    std::vector<emit::Stmt> then_body;
    std::vector<emit::Stmt> else_body;
    KIV_TRY(Unit then_done, emit_seq(when_true, meet, then_path, then_body, depth + 1));
    KIV_TRY(Unit else_done, emit_seq(when_false, meet, else_path, else_body, depth + 1));
    (void)then_done;
    (void)else_done;
    path = merge(std::move(then_path), std::move(else_path));
    // An `if` with an empty first body is not written: when only the false arm has statements, the
    // condition is negated and that arm becomes the body. When both are empty nothing is written,
    // though the branch still counts as a statement.
    if (!then_body.empty()) {
      body.emplace_back(emit::Stmt::If{std::move(cond), std::move(then_body), std::move(else_body)});
    } else if (!else_body.empty()) {
      body.emplace_back(emit::Stmt::If{emit::Cond::not_(std::move(cond)), std::move(else_body), {}});
    }
    ++r_.statements;
    return meet;
  }

  // Held by reference, so the reader must outlive the walk.
  Reader& r_;
  std::uint32_t entry_line_;
  std::size_t exit_ = 0;
  std::vector<Terminator> terminators_;
  std::vector<std::vector<std::size_t>> successors_;
  // Like `depth_`, has one entry more than there are blocks, for `exit_`; `branch` takes the arms'
  // meeting point from here.
  std::vector<std::size_t> ipdom_;
  std::vector<std::size_t> depth_;
};

// An unsigned decimal count: an optional "+", digits only, at most `most`.
std::optional<std::uint32_t> count_text(std::string_view text, std::uint32_t most) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the value small, so no length of input can overflow it. With
    // a limit of 65536, "65537" is refused at its last digit, when 6553 * 10 + 7 passes the limit.
    if (value > most) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The value may carry its type, so only the last word is compared: "i1 true" and "i32 1" are both
// set. A missing flag is not set.
bool flag_set(const Module& module, std::string_view name) {
  const auto value = flag(module, name);
  if (!value) return false;
  const std::string_view text = trim_blanks(*value);
  const std::size_t space = text.find_last_of(" \t");
  const std::string_view word = space == std::string_view::npos ? text : text.substr(space + 1);
  return word == "1" || word == "true";
}

}  // namespace

// Joins what two arms know where they meet: a result or qubit flag set in either arm stays set,
// while a named value survives only if both arms hold an equal one.
Path merge(Path a, Path b) {
  const std::size_t n = std::max(a.generations.size(), b.generations.size());
  a.grow(n);
  b.grow(n);
  Path out;
  out.grow(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A result measured differently in the two arms gets a generation above both, so a boolean
    // read in either arm no longer counts as current: 1 and 2 give 3, while 1 and 1 stay 1.
    out.generations[i] = a.generations[i] == b.generations[i] ? a.generations[i]
                                                                : std::max(a.generations[i], b.generations[i]) + 1;
  }
  const auto either = [n](const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y,
                          std::vector<std::uint8_t>& into) {
    for (std::size_t i = 0; i < n; ++i) into[i] = (i < x.size() && x[i]) || (i < y.size() && y[i]) ? 1 : 0;
  };
  either(a.measured_flags, b.measured_flags, out.measured_flags);
  either(a.touched_flags, b.touched_flags, out.touched_flags);
  for (auto& [name, value] : a.vals) {
    const auto other = b.vals.find(name);
    if (other != b.vals.end() && other->second == value) out.vals.emplace(name, std::move(value));
  }
  return out;
}

Result<Imported, Diagnostic> read(std::string_view text, std::size_t most_bytes) {
  if (text.size() > most_bytes) {
    return Diagnostic("a module of " + std::to_string(text.size()) + " bytes, larger than the " +
                          std::to_string(most_bytes) + " the reader takes",
                      "Q700");
  }
  auto parsed = parse_module(text);
  if (!parsed) return std::move(parsed).error();
  const Module& module = *parsed;

  std::vector<Diagnostic> notes;
  std::vector<const Func*> entries;
  for (const Func& f : module.funcs) {
    // The mark may stand on the function itself or in an attribute group it refers to.
    const bool marked = std::any_of(f.attrs.begin(), f.attrs.end(), [&](const std::string& a) {
      if (a == "entry_point") return true;
      const auto group = module.groups.find(a);
      return group != module.groups.end() &&
             std::any_of(group->second.begin(), group->second.end(),
                         [](const Attribute& attribute) { return attribute.first == "entry_point"; });
    });
    if (marked) entries.push_back(&f);
  }
  if (entries.size() >= 2) return err("Q700", entries[1]->line, "more than one entry point");
  if (entries.empty()) {
    // Without a mark, a sole function is accepted with a note; among several there is no telling
    // which to read, so the module is refused.
    if (module.funcs.size() != 1) return err("Q700", 0, "no function has the `entry_point` attribute");
    entries.push_back(&module.funcs[0]);
    notes.push_back(err("Q702", module.funcs[0].line,
                        "@" + module.funcs[0].name +
                            " has no `entry_point` attribute; read as the entry point, the module's only function"));
  }
  const Func& entry = *entries[0];
  const std::uint32_t at = entry.line;
  std::vector<Attribute> attributes;
  for (const std::string& a : entry.attrs) {
    const auto group = module.groups.find(a);
    if (group != module.groups.end()) attributes.insert(attributes.end(), group->second.begin(), group->second.end());
  }
  // The first attribute with the key wins. The pointer returned leads into `attributes`, which
  // must not change while it is in use.
  const auto attribute = [&](std::string_view key) -> const Attribute* {
    for (const Attribute& a : attributes) {
      if (a.first == key) return &a;
    }
    return nullptr;
  };

  const std::optional<std::int64_t> major = flag_int(module, "qir_major_version");
  const std::optional<std::int64_t> minor = flag_int(module, "qir_minor_version");
  // Without a major version the module is still read, with a note; the minor version is only
  // reported and restricts nothing.
  if (!major) notes.push_back(err("Q702", 0, "no qir_major_version module flag: read as QIR 2.x"));
  if (major && *major != 1 && *major != 2) {
    return err("Q701", 0, "qir_major_version " + std::to_string(*major) + ": the reader takes QIR 1.x and 2.x");
  }

  Allowed allowed;
  const Attribute* profiles = attribute("qir_profiles");
  if (profiles != nullptr && profiles->second) {
    bool adaptive = false;
    bool base = false;
    // The value is a list separated by commas. Adaptive wins if both profiles are named, and an
    // unknown name is passed over as long as a known one stands beside it.
    std::string_view rest = *profiles->second;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = trim_blanks(rest.substr(0, comma));
      adaptive = adaptive || piece == "adaptive_profile";
      base = base || piece == "base_profile";
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (!adaptive && !base) {
      return err("Q703", at,
                 "qir_profiles=\"" + *profiles->second + "\": the reader takes base_profile and adaptive_profile");
    }
    allowed.profile = adaptive ? Profile::Adaptive : Profile::Base;
  } else {
    bool needs_adaptive = false;
    for (const Block& block : entry.blocks) {
      for (const Line& line : block.lines) {
        // With no profile named, reading a measurement result or branching on a condition is taken
        // as a sign that the adaptive profile is needed.
        needs_adaptive = needs_adaptive || line.text.find("read_result") != std::string_view::npos ||
                         line.text.starts_with("br i1");
      }
    }
    allowed.profile = needs_adaptive ? Profile::Adaptive : Profile::Base;
    notes.push_back(err("Q702", at,
                        "@" + text::excerpt(entry.name) + " names no qir_profiles: read under the " +
                            (needs_adaptive ? "adaptive" : "base") + " profile, which its instructions need"));
  }
  allowed.int_computations = flag_strings(module, "int_computations").value_or(std::vector<std::string>{});
  allowed.float_computations = flag_strings(module, "float_computations").value_or(std::vector<std::string>{});
  allowed.backwards_branching = flag_int(module, "backwards_branching").value_or(0);
  allowed.ir_functions = flag_set(module, "ir_functions");
  allowed.multiple_target_branching = flag_set(module, "multiple_target_branching");
  allowed.multiple_return_points = flag_set(module, "multiple_return_points");
  allowed.dynamic_qubit_management = flag_set(module, "dynamic_qubit_management");
  allowed.dynamic_result_management = flag_set(module, "dynamic_result_management");
  allowed.arrays = flag_set(module, "arrays");
  const bool dynamic = allowed.dynamic_qubit_management || allowed.dynamic_result_management;
  if (allowed.profile == Profile::Base && dynamic) {
    return err("Q704", 0,
               "the base profile forbids dynamic qubit or result management, which the module flags declare");
  }

  std::optional<std::uint32_t> counts[2];
  const char* const count_keys[2] = {"required_num_qubits", "required_num_results"};
  for (int i = 0; i < 2; ++i) {
    const Attribute* a = attribute(count_keys[i]);
    // An attribute without a value is treated like a missing one, and the count then comes from
    // the indices used.
    if (a == nullptr || !a->second) continue;
    counts[i] = count_text(*a->second, kMostCount);
    if (!counts[i]) {
      return err("Q707", at,
                 std::string(count_keys[i]) + "=\"" + *a->second + "\": not a count the reader takes (at most " +
                     std::to_string(kMostCount) + ")");
    }
  }
  for (int i = 0; i < 2; ++i) {
    // Under dynamic management a missing count is not worth a note.
    if (!counts[i] && !dynamic) {
      notes.push_back(err("Q702", at,
                          "@" + text::excerpt(entry.name) + " gives no " + count_keys[i] +
                              ": the count is the highest index used, plus one"));
    }
  }
  // The walk starts at block 0 and the loop check marks it without looking, so there must be one.
  if (entry.blocks.empty()) return err("Q700", at, "@" + text::excerpt(entry.name) + " has no blocks");

  Reader reader(module, entry, allowed);
  // Must come before `prepare`, which resolves jump targets through these labels.
  for (std::size_t i = 0; i < entry.blocks.size(); ++i) reader.labels[entry.blocks[i].label] = i;
  reader.required_qubits = counts[0];
  reader.required_results = counts[1];
  Walk walk(reader, at);
  KIV_TRY(Unit prepared, walk.prepare());
  (void)prepared;
  Path path;
  emit::Circuit circuit;
  // The end passed is the number of blocks, which equals the walk's `exit_`, so the whole function
  // is walked.
  KIV_TRY(Unit walked, walk.emit_seq(0, entry.blocks.size(), path, circuit.stmts, 0));
  (void)walked;
  // A declared count wins over the indices seen, so declared qubits that no gate touches still
  // appear in the program.
  circuit.qubits = counts[0].value_or(reader.qubits_used);
  circuit.bits = counts[1].value_or(reader.results_used);
  if (circuit.qubits == 0) return err("Q100", at, "@" + text::excerpt(entry.name) + " uses no qubits");

  notes.insert(notes.end(), reader.notes.begin(), reader.notes.end());
  if (reader.arbitrary_angles > 0) {
    notes.push_back(err("Q709", 0,
                        std::to_string(reader.arbitrary_angles) + " rotation" +
                            (reader.arbitrary_angles == 1 ? "" : "s") +
                            " at angles that are not dyadic multiples of 2π: the double-precision methods take them; "
                            "the bit-exact method refuses them (Q500)"));
  }
  // Gives "2.0" with both numbers, "2" without a minor one, and "unstated" without a major one,
  // even if a minor one is present.
  std::string version = "unstated";
  if (major) version = std::to_string(*major) + (minor ? "." + std::to_string(*minor) : "");
  const char* profile = allowed.profile == Profile::Base ? "base" : "adaptive";

  Imported imported;
  imported.qasm = circuit.to_qasm("Read from QIR " + version + ", " + profile + " profile, entry point @" + entry.name +
                                  ": qubit i is q[i], result r is c[r].");
  imported.notes = std::move(notes);
  nlohmann::ordered_json& info = imported.info;
  info["format"] = "qir";
  info["version"] = version;
  info["profile"] = profile;
  info["entry_point"] = entry.name;
  info["qubits"] = circuit.qubits;
  info["results"] = circuit.bits;
  // The array mixes two forms: a capability with a value is an object with one key, while a plain
  // flag is just its name. Those not declared are left out.
  auto capabilities = nlohmann::ordered_json::array();
  if (!allowed.int_computations.empty()) capabilities.push_back({{"int_computations", allowed.int_computations}});
  if (!allowed.float_computations.empty()) {
    capabilities.push_back({{"float_computations", allowed.float_computations}});
  }
  const std::pair<const char*, bool> set_flags[] = {
      {"ir_functions", allowed.ir_functions},
      {"multiple_target_branching", allowed.multiple_target_branching},
      {"multiple_return_points", allowed.multiple_return_points},
      {"dynamic_qubit_management", allowed.dynamic_qubit_management},
      {"dynamic_result_management", allowed.dynamic_result_management},
      {"arrays", allowed.arrays},
  };
  for (const auto& [name, set] : set_flags) {
    if (set) capabilities.push_back(name);
  }
  if (allowed.backwards_branching > 0) capabilities.push_back({{"backwards_branching", allowed.backwards_branching}});
  info["capabilities"] = std::move(capabilities);
  info["recorded"] = reader.recorded;
  info["typed_pointers"] = module.typed_pointers;
  info["arbitrary_angles"] = reader.arbitrary_angles;
  return imported;
}

}  // namespace kiv_zuverur::engine::formats::qir
