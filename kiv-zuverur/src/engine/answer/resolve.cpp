/*
 * Decides which statements of an answer can be used, what they depend on and in what order the
 * views are drawn. resolve sorts the statements by line, records what each name declares, checks
 * the statements against that table and then runs the Resolver's phases: faults and missing names,
 * cycles, drops carried to users, lists cleaned, and the Answer built. The order matters, as later
 * phases read the states that earlier ones left. parse treats the text as finished and drops a
 * statement that uses an undeclared name, while snapshot leaves it pending.
 */
#include "engine/answer/resolve.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::answer {

namespace {

using syntax::Expr;
using V = Expr::Variant;
using Index = std::map<std::string, std::size_t, std::less<>>;

using text::joined;

template <class Rows>
std::string row_names(const Rows& rows, std::string_view prefix) {
  std::string out;
  for (const Signature& s : rows) out += (out.empty() ? "" : ", ") + std::string(prefix) + std::string(s.name);
  return out;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Says what a name offers to the statements that use it. An unknown view or call keeps its kind
// but gets no name, and a view whose first argument is an engine call also tells which call it
// shows.
Declared declared(const Stmt& s) {
  if (s.program() != nullptr) return {Kind::Program, std::nullopt, std::nullopt};
  const Expr& e = *s.expr();
  if (e.is(V::Call)) return {Kind::Call, std::nullopt, call(e.name) ? std::optional<std::string>(e.name) : std::nullopt};
  if (!e.is(V::View)) return {Kind::Value, std::nullopt, std::nullopt};
  auto row = view(e.name);
  if (!row) return {Kind::View, std::nullopt, std::nullopt};
  std::optional<std::string> shows;
  if (!row->args.empty() && row->args[0].kind == ArgKind::EngineCall) shows = std::string(row->args[0].call);
  return {Kind::View, e.name, shows};
}

Need statement_need(const Stmt& s, const Table& table) {
  Need need;
  auto refuse = [&](std::string message, std::string_view code, std::uint32_t column) {
    need.own = Diag{std::move(message), s.name, std::string(code), s.line, column};
  };
  if (const Program* p = s.program()) {
    need.kind = Kind::Program;
    // The empty message drops the program without adding a diagnostic here, as settle_states
    // passes on only messages that are not empty.
    if (!p->reads) refuse("", "J106", 1);
    return need;
  }
  const Expr& e = *s.expr();
  const Declared d = declared(s);
  need.kind = d.kind;
  need.view = d.view;
  need.call = d.call;
  if (e.is(V::Call)) {
    if (auto row = call(e.name)) {
      check_args(*row, "@" + e.name, e.items, e.column, s, table, need);
    } else {
      refuse("no engine call @" + e.name + ": the calls are " + row_names(CALLS, "@"), "J102", e.column);
    }
  } else if (e.is(V::View)) {
    if (auto row = view(e.name)) {
      check_args(*row, e.name, e.items, e.column, s, table, need);
    } else {
      refuse("no view " + e.name + ": the views are " + row_names(VIEWS, ""), "J101", e.column);
    }
  } else if (e.is(V::Ref)) {
    refuse("a statement is a view, an engine call or a value, not another statement's name (" + e.name + ")", "J104",
           e.column);
  }
  return need;
}

// Which statements lie on a cycle of uses and lists: those in a strongly
// connected part of more than one statement, or naming themselves. Found
// without recursion, so a long chain of statements cannot exhaust the stack.
std::vector<bool> on_cycles(const std::vector<std::vector<std::size_t>>& edges) {
  // This is Tarjan's algorithm with the call stack kept in frames. order is the visiting number,
  // and low the smallest number found reachable among nodes still on the stack. For a -> b -> a
  // the numbers are 0 and 1, low of b falls to 0, and both leave the stack as one part when a is
  // finished.
  const std::size_t n = edges.size();
  constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
  std::vector<std::size_t> order(n, kUnseen), low(n, 0);
  std::vector<bool> stacked(n, false), cyclic(n, false);
  std::vector<std::size_t> stack;
  std::size_t counter = 0;
  struct Frame {
    std::size_t node;
    std::size_t next_edge;
  };
  for (std::size_t start = 0; start < n; ++start) {
    if (order[start] != kUnseen) continue;
    std::vector<Frame> frames{{start, 0}};
    order[start] = low[start] = counter++;
    stack.push_back(start);
    stacked[start] = true;
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.next_edge < edges[f.node].size()) {
        // The edge is counted off before a new frame is pushed, because push_back may move the
        // frames and leave f dangling; nothing may use f after that.
        const std::size_t to = edges[f.node][f.next_edge++];
        // A part of one node is not marked below, so a statement naming itself is caught here.
        if (to == f.node) cyclic[to] = true;
        if (order[to] == kUnseen) {
          order[to] = low[to] = counter++;
          stack.push_back(to);
          stacked[to] = true;
          frames.push_back({to, 0});
        } else if (stacked[to]) {
          // Only nodes still on the stack count: one already taken off belongs to a finished part
          // and cannot lead back here.
          low[f.node] = std::min(low[f.node], order[to]);
        }
        continue;
      }
      const std::size_t node = f.node;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[node]);
      // A node whose low is its own number is the first visited of its part; the rest of the part
      // lies above it on the stack.
      if (low[node] != order[node]) continue;
      std::vector<std::size_t> part;
      std::size_t member = kUnseen;
      do {
        member = stack.back();
        stack.pop_back();
        stacked[member] = false;
        part.push_back(member);
      } while (member != node);
      if (part.size() > 1) {
        for (std::size_t m : part) cyclic[m] = true;
      }
    }
  }
  return cyclic;
}

bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// The first number a line of prose states itself, if any: a run of digits
// (with a decimal point) that is not part of a word, a name or an index, and
// is more than a lone digit unless a point or a percent sign marks it.
std::optional<std::string> stated_number(std::string_view text) {
  // Works on code points, so that a character of several bytes is one neighbour. A byte that does
  // not decode becomes U+FFFD, and decoding goes on at the next byte.
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < text.size();) {
    auto d = unicode::decode(text, i);
    chars.push_back(d ? d->c : U'\uFFFD');
    i += d ? d->length : 1;
  }
  std::size_t i = 0;
  while (i < chars.size()) {
    if (!ascii_digit(chars[i])) {
      ++i;
      continue;
    }
    if (i > 0) {
      const char32_t before = chars[i - 1];
      // Testing for a digit as well keeps out the rest of a rejected run: in q12 the 1 is refused
      // for the letter, and the 2 for the 1.
      if (ascii_letter(before) || ascii_digit(before) || before == '_' || before == '[') {
        ++i;
        continue;
      }
    }
    std::size_t end = i;
    bool point = false;
    // A point belongs to the number only when a digit follows, so in "it took 40." the full stop
    // is left out and the number is 40.
    while (end < chars.size()) {
      if (ascii_digit(chars[end])) {
        ++end;
      } else if (chars[end] == '.' && end + 1 < chars.size() && ascii_digit(chars[end + 1])) {
        point = true;
        ++end;
      } else {
        break;
      }
    }
    const bool follows = end < chars.size();
    if (follows && (ascii_letter(chars[end]) || chars[end] == ']')) {
      i = end;
      continue;
    }
    const bool percent = follows && chars[end] == '%';
    // So 3 is passed over, while 3%, 0.5 and 10 are returned, the first with its sign.
    if (point || percent || end - i >= 2) {
      std::string out(chars.begin() + static_cast<std::ptrdiff_t>(i), chars.begin() + static_cast<std::ptrdiff_t>(end));
      return percent ? out + "%" : out;
    }
    i = end;
  }
  return std::nullopt;
}

// records, needs and states share one index, the place in line order, and index maps a name to it.
// resolve calls the phases in the order they are written here, and build, which moves the
// diagnostics out, has to come last.
struct Resolver {
  bool complete;
  std::vector<Stmt> records;
  Index index;
  Table table;
  std::vector<Need> needs;
  std::vector<Status> states;
  std::vector<Diag> diags;

  std::optional<std::size_t> find(std::string_view name) const {
    auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    return it->second;
  }

  void note(std::size_t i, std::string message, std::string_view code) {
    diags.push_back(Diag{std::move(message), records[i].name, std::string(code), records[i].line, 1});
  }

  void settle_states() {
    for (std::size_t i = 0; i < records.size(); ++i) {
      Need& need = needs[i];
      diags.insert(diags.end(), need.diags.begin(), need.diags.end());
      if (need.own) {
        states[i] = Status::Dropped;
        if (!need.own->message.empty()) diags.push_back(*need.own);
        continue;
      }
      std::vector<std::string> undeclared;
      for (const auto& m : need.missing) {
        // A missing name matters here only if it is used; one that is merely listed is left to
        // clean_lists and does not stop the statement.
        if (contains(need.uses, m)) undeclared.push_back(m);
      }
      if (undeclared.empty()) {
        states[i] = Status::Ready;
      } else if (complete) {
        note(i, records[i].name + " names " + joined(undeclared) + ", which no statement declares", "J106");
        states[i] = Status::Dropped;
      } else {
        states[i] = Status::Pending;
      }
    }
  }

  void drop_cycles() {
    std::vector<std::vector<std::size_t>> edges(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      for (const auto* names : {&needs[i].uses, &needs[i].lists}) {
        for (const auto& n : *names) {
          if (auto j = find(n)) edges[i].push_back(*j);
        }
      }
    }
    const std::vector<bool> cyclic = on_cycles(edges);
    for (std::size_t i = 0; i < records.size(); ++i) {
      // A statement dropped before gets no second message, but its edges still counted, so the
      // others on the circle are found.
      if (!cyclic[i] || states[i] == Status::Dropped) continue;
      note(i, records[i].name + " names itself through the statements it uses", "J109");
      states[i] = Status::Dropped;
    }
  }

  // Whole passes in line order until nothing changes, where a pass looks
  // again only at statements whose used names changed state since they were
  // last looked at: the same outcome and messages as full passes, without
  // a pass per link of a long chain.
  void carry_drops() {
    std::vector<std::vector<std::size_t>> users(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      for (const auto& n : needs[i].uses) {
        if (auto j = find(n)) users[*j].push_back(i);
      }
    }
    std::set<std::size_t> pass;
    for (std::size_t i = 0; i < records.size(); ++i) pass.insert(i);
    std::set<std::size_t> next;
    while (!pass.empty()) {
      const std::size_t i = *pass.begin();
      pass.erase(pass.begin());
      if (step(i)) {
        // A user further down is still ahead in this pass, while one above has been passed and
        // waits for the next: when statement 5 changes, 9 is looked at in this pass and 2 in the
        // next. The loop ends because a state only moves forward, from Ready to Pending to
        // Dropped.
        for (std::size_t user : users[i]) (user > i ? pass : next).insert(user);
      }
      if (pass.empty()) std::swap(pass, next);
    }
  }

  // One look at a statement in a pass; true when its state changed.
  bool step(std::size_t i) {
    const auto& uses = needs[i].uses;
    if (states[i] == Status::Dropped || uses.empty()) return false;
    std::vector<std::string> dropped;
    bool waits = false;
    for (const auto& n : uses) {
      auto j = find(n);
      if (!j) continue;
      if (states[*j] == Status::Dropped) dropped.push_back(n);
      if (states[*j] == Status::Pending) waits = true;
    }
    // A dropped name outweighs a pending one, since waiting cannot bring it back.
    if (!dropped.empty()) {
      note(i, records[i].name + " names " + joined(dropped) + ", which is left out", "J106");
      states[i] = Status::Dropped;
      return true;
    }
    if (states[i] == Status::Ready && waits) {
      states[i] = Status::Pending;
      return true;
    }
    return false;
  }

  void clean_lists() {
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::vector<std::string> gone;
      for (const auto& n : needs[i].lists) {
        auto j = find(n);
        // An undeclared name stays on the list while text may still come, and is taken out once
        // the answer is complete.
        const bool out = j ? states[*j] == Status::Dropped : complete;
        if (out && !contains(gone, n)) gone.push_back(n);
      }
      if (gone.empty()) continue;
      std::erase_if(needs[i].lists, [&](const std::string& n) { return contains(gone, n); });
      if (states[i] == Status::Dropped) continue;
      note(i,
           records[i].name + " lists " + joined(gone) + ", which " + (gone.size() == 1 ? "is" : "are") +
               " left out: drawn without",
           "J106");
    }
  }

  void walk(std::size_t at, std::size_t depth, std::vector<std::string>& order) const {
    // The root is at depth 0, so 17 levels of Answers are followed and a deeper one adds nothing.
    if (depth > 16) return;
    for (const auto& l : needs[at].lists) {
      auto j = find(l);
      // An Answer inside a list is replaced by its own views at that place, and a view listed
      // twice keeps its first place: [a, inner, b] with inner = [c, a] gives a, c, b.
      if (j && needs[*j].view == "Answer") {
        walk(*j, depth + 1, order);
      } else if (!contains(order, l)) {
        order.push_back(l);
      }
    }
  }

  Answer build(const Stream& stream) {
    Answer answer;
    answer.complete = complete;
    answer.text = stream.text;
    answer.receipt = stream.receipt;
    for (std::size_t i = 0; i < records.size(); ++i) {
      Checked c;
      static_cast<Stmt&>(c) = records[i];
      c.deps = needs[i].uses;
      // deps holds the uses first and then the lists, because warn_unreached has to follow both.
      for (const auto& l : needs[i].lists) {
        if (!contains(c.deps, l)) c.deps.push_back(l);
      }
      c.view = needs[i].view;
      c.call = needs[i].call;
      c.status = states[i];
      c.kind = needs[i].kind;
      answer.statements.push_back(std::move(c));
    }
    auto root = find("root");
    const bool has_root = root && states[*root] != Status::Dropped && needs[*root].view == "Answer";
    if (root && states[*root] != Status::Dropped && !has_root) {
      diags.push_back(Diag{"root is the answer's layout: root = Answer([...])", "root", "J104", records[*root].line, 1});
    }
    if (!root && complete) {
      diags.push_back(
          Diag{"no root = Answer([...]): the views are drawn in the order they are written", std::nullopt, "J107", 1, 1});
    }
    if (has_root) {
      answer.root = "root";
      walk(*root, 0, answer.order);
    } else {
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (needs[i].kind == Kind::View && needs[i].view != "Answer" && states[i] != Status::Dropped) {
          answer.order.push_back(records[i].name);
        }
      }
    }
    if (has_root && complete) warn_unreached(*root, answer);
    warn_stated_numbers();
    std::stable_sort(diags.begin(), diags.end(), [](const Diag& a, const Diag& b) { return a.line < b.line; });
    answer.diagnostics = std::move(diags);
    return answer;
  }

  // Follows deps from the root, relying on answer.statements having the same index as records.
  // Whatever is not met is reported, including a program or a plain value, unless it was dropped.
  void warn_unreached(std::size_t root, const Answer& answer) {
    std::vector<bool> reached(records.size(), false);
    std::vector<std::size_t> stack{root};
    reached[root] = true;
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      for (const auto& d : answer.statements[at].deps) {
        auto j = find(d);
        if (j && !reached[*j]) {
          reached[*j] = true;
          stack.push_back(*j);
        }
      }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (reached[i] || states[i] == Status::Dropped) continue;
      note(i, "the root does not reach " + records[i].name + ": it is not drawn", "J112");
    }
  }

  void warn_stated_numbers() {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Expr* e = records[i].expr();
      // The test for Text comes first because expr() is null for a program, and a program has no
      // view name.
      if (needs[i].view != "Text" || e->items.empty() || e->items[0].string() == nullptr) continue;
      if (auto number = stated_number(*e->items[0].string())) {
        diags.push_back(Diag{"the text states " + *number + ", which no engine call gave: let a view show it", records[i].name,
                             "J111", records[i].line, e->items[0].column});
      }
    }
  }
};

}  // namespace

std::string_view status_word(Status status) {
  switch (status) {
    case Status::Ready:
      return "ready";
    case Status::Pending:
      return "pending";
    case Status::Dropped:
      return "dropped";
  }
  return "dropped";
}

const Checked* Answer::find(std::string_view name) const {
  auto it = std::find_if(statements.begin(), statements.end(), [&](const Checked& c) { return c.name == name; });
  return it == statements.end() ? nullptr : &*it;
}

Answer resolve(const Stream& stream, bool complete) {
  Resolver r{complete, stream.statements, {}, {}, {}, {}, stream.diagnostics};
  // After this an index is a place in line order, which the passes of carry_drops and the drawing
  // order without a root rely on.
  std::stable_sort(r.records.begin(), r.records.end(), [](const Stmt& a, const Stmt& b) { return a.line < b.line; });
  for (std::size_t i = 0; i < r.records.size(); ++i) {
    r.index[r.records[i].name] = i;
    r.table[r.records[i].name] = declared(r.records[i]);
  }
  // The table has to be full before this, or a statement naming one further down would find
  // nothing declared.
  for (const Stmt& s : r.records) r.needs.push_back(statement_need(s, r.table));
  r.states.assign(r.records.size(), Status::Ready);
  r.settle_states();
  r.drop_cycles();
  r.carry_drops();
  r.clean_lists();
  return r.build(stream);
}

Answer parse(std::string_view text) {
  Stream stream;
  (void)stream.push(text);
  stream.end();
  return resolve(stream, true);
}

Answer snapshot(std::string_view text) {
  Stream stream;
  (void)stream.push(text);
  // With complete false, undeclared names leave their users pending, since the declarations may
  // still arrive.
  return resolve(stream, false);
}

}  // namespace kiv_zuverur::engine::answer
