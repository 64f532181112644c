// `if` and `switch`, decided on reading or branching on measured bits, and
// the merging of the classical state of paths that a run chooses between:
// every path is read in turn, and afterwards a variable keeps its value only
// where all the paths that go on agree on it.
#include <algorithm>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

constexpr std::uint8_t kNoFlow = 255;

// The paths of one `if` on measured bits.
struct PathRecord {
  std::vector<std::size_t> join_jumps;
  std::optional<Scopes> before;
  std::optional<Scopes> joined;
  std::uint8_t least_flow = kNoFlow;
  std::size_t entered = 0;
};

// A path of an `if` has ended with `flow` and the state in `el.scopes`.
Done leave_branch(Elab& el, Flow flow, PathRecord& record) {
  if (flow != Flow::Normal) {
    record.least_flow = std::min(record.least_flow, static_cast<std::uint8_t>(flow));
    return Unit{};
  }
  if (!record.joined) {
    record.joined = el.scopes;
    return Unit{};
  }
  std::vector<Scopes> states;
  states.push_back(std::move(*record.joined));
  states.push_back(el.scopes);
  KIV_TRY(Scopes merged, el.merge(std::move(states), el.scopes.size()));
  record.joined = std::move(merged);
  return Unit{};
}

// After the last path of an `if` on measured bits: the state every path
// that goes on agrees on, or, when none goes on, the flow that ends them.
Flow finish(Elab& el, PathRecord& record) {
  el.cond_depth -= record.entered;
  el.patch(record.join_jumps, el.steps.size());
  if (record.joined) {
    el.scopes = std::move(*record.joined);
    return Flow::Normal;
  }
  el.scopes = std::move(*record.before);
  return record.least_flow == kNoFlow ? Flow::Normal : static_cast<Flow>(record.least_flow);
}

R<Ct> condition(Elab& el, const ast::Expr& cond) {
  return el.deeper(cond.loc, [&] { return el.cond_here(cond); });
}

std::string assigned_differently(const std::string& name) {
  return "`" + name + "` is assigned differently on the paths of a condition on measured bits";
}

}  // namespace

// The branches after branch `taken` of an `if`, and its `else`: a branch
// decided on reading leaves them unrun.
Done unrun_after(Elab& el, const ast::S::If& s, std::size_t taken) {
  for (std::size_t j = taken + 1; j < s.branches.size(); ++j) {
    KIV_CHECK(el.check_unrun_condition(s.branches[j].first));
    KIV_CHECK(el.check_unrun(s.branches[j].second));
  }
  if (s.otherwise) return el.check_unrun(*s.otherwise);
  return Unit{};
}

// Every `case` value, in order: the language takes each once.
R<std::vector<i128>> case_values(Elab& el, const ast::S::Switch& s) {
  std::vector<i128> values;
  for (const ast::Case& c : s.cases) {
    for (const ast::Expr& label : c.labels) {
      KIV_CHECK(el.check_constant(label, "a `case` value"));
      KIV_TRY(const i128 n, el.int_of(label));
      if (std::find(values.begin(), values.end(), n) != values.end()) return el.twice_in_switch(n, label.loc);
      values.push_back(n);
    }
  }
  return values;
}

R<Flow> Elab::if_stmt(const ast::S::If& s, const ast::Stmt&) {
  PathRecord record;
  // A failure inside a measured path leaves the measured depth as it was.
  auto failed = [&](Diagnostic d) -> R<Flow> {
    cond_depth -= record.entered;
    return d;
  };
  auto measured_path = [&](const ast::Body& body) -> Done {
    R<Flow> flow = scoped(body);
    if (!flow.ok()) return std::move(flow).error();
    return leave_branch(*this, *flow, record);
  };
  for (std::size_t i = 0; i < s.branches.size(); ++i) {
    const auto& [cond, body] = s.branches[i];
    if (i > 0) {
      if (auto t = tick(cond.loc); !t.ok()) return failed(std::move(t).error());
    }
    R<Ct> tree = condition(*this, cond);
    if (!tree.ok()) return failed(std::move(tree).error());
    if (const auto* c = std::get_if<Ct::Const>(&tree->v)) {
      if (!c->value) {
        // Not run, but held to the language all the same.
        if (auto k = check_unrun(body); !k.ok()) return failed(std::move(k).error());
        continue;
      }
      // Decided on reading: this branch runs and no later one is run (they
      // are checked where they stand). It gets a scope of its own, as it
      // would on a measured path.
      if (auto k = unrun_after(*this, s, i); !k.ok()) return failed(std::move(k).error());
      if (!record.before) return scoped(body);
      if (auto p = measured_path(body); !p.ok()) return failed(std::move(p).error());
      return finish(*this, record);
    }
    needs_steps = true;
    std::vector<std::size_t> past;
    if (auto j = jump_false(*tree, past); !j.ok()) return failed(std::move(j).error());
    Scopes state = scopes;
    if (!record.before) record.before = state;
    ++cond_depth;
    ++record.entered;
    if (auto p = measured_path(body); !p.ok()) return failed(std::move(p).error());
    if (i + 1 == s.branches.size() && !s.otherwise) {
      patch(past, steps.size());
      scopes = std::move(state);
      // The path on which no branch ran.
      if (auto p = leave_branch(*this, Flow::Normal, record); !p.ok()) return failed(std::move(p).error());
      return finish(*this, record);
    }
    jump(record.join_jumps);
    patch(past, steps.size());
    scopes = std::move(state);
  }
  if (s.otherwise) {
    if (!record.before) return scoped(*s.otherwise);
    if (auto p = measured_path(*s.otherwise); !p.ok()) return failed(std::move(p).error());
    return finish(*this, record);
  }
  if (!record.before) return Flow::Normal;
  if (auto p = leave_branch(*this, Flow::Normal, record); !p.ok()) return failed(std::move(p).error());
  return finish(*this, record);
}

R<Flow> Elab::switch_stmt(const ast::S::Switch& s, const ast::Stmt& stmt) {
  KIV_TRY(Ev subject, ev(s.subject));
  if (const auto* known = std::get_if<Ev::Value>(&subject.v)) {
    const std::optional<i128> target = known->val.integer();
    if (!target) return fail("Q110", s.subject.loc, "a `switch` reads an integer");
    KIV_TRY(const std::vector<i128> values, case_values(*this, s));
    // The case that runs; the others are checked where they stand.
    const ast::Body* chosen = s.default_ ? &*s.default_ : nullptr;
    std::size_t at = 0;
    for (const ast::Case& c : s.cases) {
      for (std::size_t j = 0; j < c.labels.size(); ++j, ++at) {
        if (values[at] == *target && (chosen == nullptr || chosen == &*s.default_)) chosen = &c.body;
      }
    }
    for (const ast::Case& c : s.cases) {
      if (&c.body != chosen) KIV_CHECK(check_unrun(c.body));
    }
    if (s.default_ && chosen != &*s.default_) KIV_CHECK(check_unrun(*s.default_));
    if (chosen) return scoped(*chosen);
    return Flow::Normal;
  }
  if (const auto* q = std::get_if<Ev::Qubits>(&subject.v)) {
    return fail("Q110", stmt.loc, "`" + q->name + "` is qubits; a `switch` reads an integer");
  }
  if (const auto* u = std::get_if<Ev::Unknown>(&subject.v)) return fail("Q116", s.subject.loc, u->reason);

  // Measured bits (or bits of a register, which `fold` decides when no
  // measurement wrote them): every case becomes a test and a body.
  const Numbers bits = std::get<Ev::Bits>(subject.v).list;
  KIV_CHECK(case_values(*this, s));
  needs_steps = true;
  const Scopes before = scopes;
  std::vector<Scopes> ends;
  std::vector<std::size_t> end_jumps_here;
  ++cond_depth;
  auto failed = [&](Diagnostic d) -> R<Flow> {
    --cond_depth;
    return d;
  };
  for (const ast::Case& c : s.cases) {
    std::optional<Ct> tree;
    for (const ast::Expr& label : c.labels) {
      R<i128> n = int_of(label);
      if (!n.ok()) return failed(std::move(n).error());
      R<Ct> one = compare_bits(*bits, "==", *n, label.loc);
      if (!one.ok()) return failed(std::move(one).error());
      tree = tree ? either(std::move(*tree), std::move(*one)) : std::move(*one);
    }
    if (!tree) tree = Ct{Ct::Const{false}};
    std::vector<std::size_t> past;
    if (auto j = jump_false(*tree, past); !j.ok()) return failed(std::move(j).error());
    scopes = before;
    R<Flow> flow = scoped(c.body);
    if (!flow.ok()) return failed(std::move(flow).error());
    if (*flow == Flow::Normal) ends.push_back(scopes);
    jump(end_jumps_here);
    patch(past, steps.size());
  }
  scopes = before;
  if (s.default_) {
    R<Flow> flow = scoped(*s.default_);
    if (!flow.ok()) return failed(std::move(flow).error());
    if (*flow == Flow::Normal) ends.push_back(scopes);
  } else {
    // The path on which no case matched.
    ends.push_back(before);
  }
  --cond_depth;
  patch(end_jumps_here, steps.size());
  if (ends.empty()) {
    scopes = before;
  } else {
    KIV_TRY(Scopes merged, merge(std::move(ends), scopes.size()));
    scopes = std::move(merged);
  }
  return Flow::Normal;
}

R<Scopes> Elab::merge(std::vector<Scopes> states, std::size_t n) {
  if (states.empty()) internal_fault("a merge of no states");
  for (Scopes& state : states) {
    if (state.size() > n) state.resize(n);
  }
  Scopes result = std::move(states.front());
  for (std::size_t k = 1; k < states.size(); ++k) {
    const Scopes& other = states[k];
    const std::size_t levels = std::min(result.size(), other.size());
    for (std::size_t i = 0; i < levels; ++i) {
      for (auto& [name, binding] : result[i]) {
        auto* mine = std::get_if<Binding::Variable>(&binding.v);
        if (!mine || !mine->value) continue;
        const auto it = other[i].find(name);
        if (it == other[i].end()) continue;
        const auto* theirs = std::get_if<Binding::Variable>(&it->second.v);
        if (!theirs) continue;
        if (!theirs->value || !(*theirs->value == *mine->value)) {
          mine->value.reset();
          mine->reason = assigned_differently(name);
        }
      }
    }
  }
  return result;
}

}  // namespace kiv_zuverur::qasm::elab
