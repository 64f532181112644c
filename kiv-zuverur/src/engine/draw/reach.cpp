#include "engine/draw/reach.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::draw {

namespace {

constexpr std::size_t kReachNoVar = std::numeric_limits<std::size_t>::max();

std::uint64_t reach_pair_key(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t{a} << 32) | b;
}

}  // namespace

// A condition written out: one branch's test (as it holds or fails), or
// several parts that all hold or of which one holds.
struct Reach::Expr {
  enum class Kind { Test, All, Any };
  Kind kind = Kind::Test;
  std::size_t var = 0;
  bool holds = true;
  std::vector<Expr> parts;
};

std::string test_words(const qasm::instr::Branch& branch, bool holds) {
  const bool equal = (branch.comparison != 0) == holds;
  const std::string tail = std::string(equal ? " = " : " ≠ ") + std::to_string(branch.value);
  if (branch.bits.size() == 1) return "bit " + std::to_string(branch.bits[0]) + tail;
  std::string bits;
  for (auto it = branch.bits.rbegin(); it != branch.bits.rend(); ++it) {
    if (!bits.empty()) bits += ' ';
    bits += std::to_string(*it);
  }
  return "bits (" + bits + ")" + tail;
}

std::size_t Reach::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::size_t>{}(k.var);
  h = h * 1000003u ^ k.low;
  return h * 1000003u ^ k.high;
}

Reach::Reach(const std::vector<qasm::Instr>& steps) : steps_(steps) {
  nodes_.push_back(Node{kReachNoVar, kNever, kNever});
  nodes_.push_back(Node{kReachNoVar, kAlways, kAlways});
  const std::size_t count = steps.size();
  // Every jump goes forward, so one pass in step order sees all the ways
  // into a step before the step itself.
  std::vector<Cond> into(count, kNever);
  if (count != 0) into[0] = kAlways;
  at_.resize(count, kNever);
  const auto reach = [&](std::size_t from, std::size_t to, Cond c) {
    if (to <= from) internal_fault("a step list that jumps back to an earlier step");
    if (to < count) into[to] = joined(into[to], c, false);
  };
  for (std::size_t s = 0; s < count; ++s) {
    const Cond here = into[s];
    at_[s] = here;
    if (const auto* branch = std::get_if<qasm::instr::Branch>(&steps[s])) {
      reach(s, s + 1, joined(here, node(s, kNever, kAlways), true));
      reach(s, branch->target, joined(here, node(s, kAlways, kNever), true));
    } else if (const auto* jump = std::get_if<qasm::instr::Jump>(&steps[s])) {
      reach(s, jump->target, here);
    } else {
      reach(s, s + 1, here);
    }
  }
}

Reach::Cond Reach::test(std::size_t index) {
  if (index >= steps_.size() || !std::holds_alternative<qasm::instr::Branch>(steps_[index])) {
    internal_fault("the test of a step that is not a branch");
  }
  return node(index, kNever, kAlways);
}

Reach::Cond Reach::node(std::size_t var, Cond low, Cond high) {
  if (low == high) return low;
  const Key key{var, low, high};
  if (const auto it = unique_.find(key); it != unique_.end()) return it->second;
  if (nodes_.size() >= std::numeric_limits<Cond>::max()) internal_fault("a condition past 2^32 decision nodes");
  const auto made = static_cast<Cond>(nodes_.size());
  nodes_.push_back(Node{var, low, high});
  unique_.emplace(key, made);
  return made;
}

// Both `a` and `b` holding when `all`, else either of them.
Reach::Cond Reach::joined(Cond a, Cond b, bool all) {
  const Cond decides = all ? kNever : kAlways;
  const Cond neutral = all ? kAlways : kNever;
  if (a == decides || b == decides) return decides;
  if (a == neutral || a == b) return b;
  if (b == neutral) return a;
  std::unordered_map<std::uint64_t, Cond>& done = all ? both_done_ : either_done_;
  const std::uint64_t key = reach_pair_key(a, b);
  if (const auto it = done.find(key); it != done.end()) return it->second;
  const Node x = nodes_[a];
  const Node y = nodes_[b];
  const std::size_t var = std::min(x.var, y.var);
  const Cond low = joined(x.var == var ? x.low : a, y.var == var ? y.low : b, all);
  const Cond high = joined(x.var == var ? x.high : a, y.var == var ? y.high : b, all);
  const Cond made = node(var, low, high);
  done.emplace(key, made);
  return made;
}

Reach::Cond Reach::opposite(Cond c) {
  if (c == kNever) return kAlways;
  if (c == kAlways) return kNever;
  if (const auto it = opposite_done_.find(c); it != opposite_done_.end()) return it->second;
  const Node n = nodes_[c];
  const Cond made = node(n.var, opposite(n.low), opposite(n.high));
  opposite_done_.emplace(c, made);
  return made;
}

// `f` with the node `at` taken as the constant `by`.
Reach::Cond Reach::replaced(Cond f, Cond at, Cond by, std::unordered_map<Cond, Cond>& done) {
  if (f == at) return by;
  if (f == kNever || f == kAlways) return f;
  if (const auto it = done.find(f); it != done.end()) return it->second;
  const Node n = nodes_[f];
  const Cond made = node(n.var, replaced(n.low, at, by, done), replaced(n.high, at, by, done));
  done.emplace(f, made);
  return made;
}

// The condition as parts joined by "and" and "or", read from the top test
// down: a test that alone decides one way, then a node that every path to
// one outcome passes (the condition splits into what leads there and what
// follows), and only when neither is found both ways of the top test.
Reach::Expr Reach::expr(Cond f, std::size_t& budget) {
  const auto test_of = [&budget](std::size_t var, bool holds) {
    if (budget != 0) --budget;
    return Expr{Expr::Kind::Test, var, holds, {}};
  };
  const auto joined = [](Expr::Kind kind, Expr a, Expr b) {
    Expr out{kind, 0, true, {}};
    for (Expr* part : {&a, &b}) {
      if (part->kind == kind) {
        for (Expr& p : part->parts) out.parts.push_back(std::move(p));
      } else {
        out.parts.push_back(std::move(*part));
      }
    }
    return out;
  };
  const Node n = nodes_[f];
  if (budget == 0) return test_of(n.var, true);
  if (n.low == kNever) {
    return n.high == kAlways ? test_of(n.var, true) : joined(Expr::Kind::All, test_of(n.var, true), expr(n.high, budget));
  }
  if (n.high == kNever) {
    return n.low == kAlways ? test_of(n.var, false) : joined(Expr::Kind::All, test_of(n.var, false), expr(n.low, budget));
  }
  if (n.high == kAlways) return joined(Expr::Kind::Any, test_of(n.var, true), expr(n.low, budget));
  if (n.low == kAlways) return joined(Expr::Kind::Any, test_of(n.var, false), expr(n.high, budget));

  std::vector<Cond> inner;
  std::unordered_set<Cond> seen;
  std::vector<Cond> open{n.low, n.high};
  while (!open.empty()) {
    const Cond c = open.back();
    open.pop_back();
    if (c == kNever || c == kAlways || !seen.insert(c).second) continue;
    inner.push_back(c);
    open.push_back(nodes_[c].low);
    open.push_back(nodes_[c].high);
  }
  std::sort(inner.begin(), inner.end(), [this](Cond a, Cond b) {
    return nodes_[a].var != nodes_[b].var ? nodes_[a].var < nodes_[b].var : a < b;
  });
  for (const Cond d : inner) {
    std::unordered_map<Cond, Cond> done;
    if (replaced(f, d, kNever, done) == kNever) {
      done.clear();
      const Cond before = replaced(f, d, kAlways, done);
      Expr first = expr(before, budget);
      return joined(Expr::Kind::All, std::move(first), expr(d, budget));
    }
    done.clear();
    if (replaced(f, d, kAlways, done) == kAlways) {
      done.clear();
      const Cond before = replaced(f, d, kNever, done);
      Expr first = expr(before, budget);
      return joined(Expr::Kind::Any, std::move(first), expr(d, budget));
    }
  }
  Expr when_holds = joined(Expr::Kind::All, test_of(n.var, true), expr(n.high, budget));
  Expr when_fails = joined(Expr::Kind::All, test_of(n.var, false), expr(n.low, budget));
  return Expr{Expr::Kind::Any, 0, true, {std::move(when_holds), std::move(when_fails)}};
}

std::string Reach::written(const Expr& e, bool bracketed) const {
  if (e.kind == Expr::Kind::Test) return test_words(std::get<qasm::instr::Branch>(steps_[e.var]), e.holds);
  std::string out;
  for (const Expr& part : e.parts) {
    if (!out.empty()) out += e.kind == Expr::Kind::All ? " and " : " or ";
    out += written(part, true);
  }
  return bracketed ? "(" + out + ")" : out;
}

std::string Reach::words(Cond c) {
  if (c == kAlways) return "if always";
  if (c == kNever) return "if never";
  std::size_t budget = kMostComparisonsWritten + 1;
  const Expr e = expr(c, budget);
  if (budget == 0) {
    return "if a condition on measured bits holds that takes more than " + std::to_string(kMostComparisonsWritten) +
           " comparisons to write out";
  }
  return "if " + written(e, false);
}

}  // namespace kiv_zuverur::engine::draw
