/*
 * Runs a module on reading and writes down, as statements, what remains to be done on the qubits.
 * `region` orders its operations by data flow and hands them to `run_op`, which calls the
 * control-flow methods or the ones for single operations; control flow comes back to `region` for
 * its bodies. Values live in a `Frame` per function call, where qubits move and classical values
 * are copied. Known integers steer loops and branches, while measured bits travel as conditions
 * and end up in `If` statements. The `Runner` holds the budgets for the whole run, and a refusal
 * is passed up through the callers. `renumber` and the note functions work on the finished result.
 */
#include "engine/formats/jeff_runner.hpp"

#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>

namespace kiv_zuverur::engine::formats::jeff {

namespace {

using emit::Cond;
using qasm::diag::Diagnostic;

constexpr std::string_view kBranchesDiffer = "it differs between the two sides of a branch on a measurement";
constexpr std::string_view kControlFlowNote = "structured control flow decided on reading, unrolled, or written as conditions";

Diagnostic refusal(std::string_view what, std::string_view message, std::string_view code) {
  return Diagnostic(std::string(what) + ": " + std::string(message), code);
}

std::string in_function(std::string_view name) { return "in function `" + std::string(name) + "`"; }

bool fits(const Ty& ty, const V& value) {
  // An opaque value fits any declared type, so a branch may leave one in a slot; `take` refuses it
  // only if something uses it. `V::Used` fits no type and falls through to false.
  if (value.as<V::Opaque>()) return true;
  switch (ty.kind) {
    case Ty::Kind::Qubit: return value.as<V::Qubit>() != nullptr;
    case Ty::Kind::Qureg: return value.as<V::Qureg>() != nullptr;
    case Ty::Kind::Int: {
      const auto* i = value.as<V::Int>();
      return i && i->width == ty.width;
    }
    case Ty::Kind::IntArray: {
      const auto* a = value.as<V::IntArray>();
      return a && a->width == ty.width;
    }
    case Ty::Kind::Float: return value.as<V::Float>() != nullptr;
    case Ty::Kind::FloatArray: return value.as<V::FloatArray>() != nullptr;
  }
  return false;
}

bool same_value(const V& a, const V& b) {
  // With the indices equal, `std::get<T>` below cannot throw, and values of different kinds are
  // simply unequal.
  if (a.node.index() != b.node.index()) return false;
  return std::visit(
      [&b](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.node);
        if constexpr (std::is_same_v<T, V::Qubit>) {
          return x.qubit == y.qubit;
        } else if constexpr (std::is_same_v<T, V::Qureg>) {
          return x.slots == y.slots;
        } else if constexpr (std::is_same_v<T, V::Int>) {
          return x.width == y.width && x.value == y.value;
        } else if constexpr (std::is_same_v<T, V::IntArray>) {
          return x.width == y.width && x.items == y.items;
        } else if constexpr (std::is_same_v<T, V::Float>) {
          return x.value == y.value;
        } else if constexpr (std::is_same_v<T, V::FloatArray>) {
          return x.items == y.items;
        } else if constexpr (std::is_same_v<T, V::Used>) {
          return true;
        } else {
          return x.reason == y.reason;
        }
      },
      a.node);
}

// A condition rebuilt with its bits renumbered.
Cond renumbered(const Cond& c, std::span<const std::uint32_t> order) {
  switch (c.kind()) {
    case Cond::Kind::Const: return Cond::constant(c.value());
    // `order` maps old to new: with {2, 0, 1}, bit 0 becomes 2 and bit 1 becomes 0. A bit beyond
    // the table keeps its number.
    case Cond::Kind::Bit: return Cond::bit(c.index() < order.size() ? order[c.index()] : c.index());
    case Cond::Kind::Not: return Cond::not_node(renumbered(c.inner(), order));
    case Cond::Kind::And: return Cond::and_node(renumbered(c.left(), order), renumbered(c.right(), order));
    case Cond::Kind::Or: return Cond::or_node(renumbered(c.left(), order), renumbered(c.right(), order));
  }
  return c;
}

std::string plural(std::uint64_t n) { return n == 1 ? "" : "s"; }

}  // namespace

// Only the lowest bit of a known value counts, so 2 gives false and 3 gives true. `join` therefore
// calls this for values of width 1 only.
Cond IntV::as_cond() const { return is_known() ? Cond::constant((bits() & 1) != 0) : cond(); }

bool IntV::operator==(const IntV& other) const {
  // A known value and a measured one are unequal even if the condition happens to be a constant.
  if (is_known() != other.is_known()) return false;
  return is_known() ? bits() == other.bits() : cond() == other.cond();
}

std::uint64_t weight(const V& value) {
  // The cost of copying a value: a register of 3 qubits weighs 4, a lone integer 1. The extra 1
  // makes an empty array cost something too.
  if (const auto* r = value.as<V::Qureg>()) return r->slots.size() + 1;
  if (const auto* a = value.as<V::IntArray>()) return a->items.size() + 1;
  if (const auto* a = value.as<V::FloatArray>()) return a->items.size() + 1;
  return 1;
}

std::uint64_t weight(std::span<const V> values) {
  std::uint64_t sum = 0;
  for (const V& v : values) sum += weight(v);
  return sum;
}

// `values` must be declared before `types` in the class: members are initialised in that order,
// and `declared` has no size left to give once it has been moved from. The slots start empty,
// which `take` reads as not yet defined.
Frame::Frame(std::vector<Ty> declared, std::uint16_t function)
    : values(declared.size()), types(std::move(declared)), func(function) {}

// ---- values and budgets ----

R<V> Runner::take(Frame& frame, std::uint32_t index, std::string_view what) const {
  if (index >= frame.values.size()) {
    return refusal(what,
                   "value " + std::to_string(index) + " is outside the function's " +
                       std::to_string(frame.types.size()) + " values",
                   "Q713");
  }
  std::optional<V>& slot = frame.values[index];
  if (!slot) return refusal(what, "value " + std::to_string(index) + " is used before it is defined", "Q713");
  // Qubits and registers may be used once. Taking one moves it out and leaves `V::Used` behind, so
  // a second use is told apart from a value that was never defined. Classical values reach the
  // last line and are copied, so they can be taken any number of times.
  if (slot->as<V::Qubit>() || slot->as<V::Qureg>()) {
    V taken = std::move(*slot);
    slot = V(V::Used{});
    return taken;
  }
  if (slot->as<V::Used>()) {
    return refusal(what, "value " + std::to_string(index) + " (a qubit or register) is used a second time", "Q713");
  }
  // An opaque value is refused here, at its use, and the stored reason tells the user why it is
  // unknown.
  if (const auto* opaque = slot->as<V::Opaque>()) {
    return refusal(what, "value " + std::to_string(index) + " is not known on reading: " + opaque->reason, "Q714");
  }
  return *slot;
}

Done Runner::put(Frame& frame, std::uint32_t index, V value, std::string_view what) const {
  if (index >= frame.values.size() || index >= frame.types.size()) {
    return refusal(what,
                   "value " + std::to_string(index) + " is outside the function's " +
                       std::to_string(frame.types.size()) + " values",
                   "Q713");
  }
  // The declared type is checked at each store, so later reads can rely on it: a 32-bit integer
  // put into a 1-bit slot is refused. Whatever the slot held before is overwritten.
  if (!fits(frame.types[index], value)) {
    return refusal(what,
                   "value " + std::to_string(index) + " is declared " + frame.types[index].debug() +
                       ", and the operation gives it something else",
                   "Q713");
  }
  frame.values[index] = std::move(value);
  return Unit{};
}

// Returns the raw bit pattern; a caller that needs a signed number, as `for_op` does, has to
// extend the sign itself.
R<std::uint64_t> Runner::known_int(const V& value, std::string_view what, std::string_view which) const {
  const auto* i = value.as<V::Int>();
  if (i == nullptr) return refusal(what, std::string(which) + " is not an integer", "Q713");
  if (!i->value.is_known()) return refusal(what, std::string(which) + " depends on a measurement", "Q714");
  return i->value.bits();
}

Done Runner::charge(std::uint64_t n, std::string_view what) {
  // The sum stops at the maximum instead of wrapping; a huge `n` could otherwise bring `work` back
  // to a small number and pass the test below. The total is kept even when the charge is refused,
  // so later charges fail as well.
  work = n > std::numeric_limits<std::uint64_t>::max() - work ? std::numeric_limits<std::uint64_t>::max() : work + n;
  if (work > kMostWork) {
    return refusal(what,
                   "the module makes more registers, arrays, values and conditions than the reader holds (" +
                       std::to_string(kMostWork) + " in all)",
                   "Q714");
  }
  return Unit{};
}

Done Runner::step(std::string_view what) {
  // Counting comes before the test, so operation number `kMostSteps` still runs and the next one
  // is refused. Loops call this once a pass as well, which ends even a loop with an empty body.
  if (++steps > kMostSteps) {
    return refusal(what, "the module runs to more than the " + std::to_string(kMostSteps) + " operations the reader runs",
                   "Q312");
  }
  return Unit{};
}

Done Runner::wrote(std::string_view what) {
  if (++gates > kMostGates) {
    return refusal(what, "the module runs to more than the " + std::to_string(kMostGates) + " gates the reader writes",
                   "Q210");
  }
  return Unit{};
}

R<IntV> Runner::cond(Cond condition, std::string_view what) {
  // The size is read before the condition is moved away on the last line. Each condition is
  // charged by its terms, so it draws on the same budget as arrays and registers, and the limit on
  // depth bounds recursive walks such as `renumbered`.
  const std::size_t size = condition.size();
  if (size > emit::kMostCondNodes || condition.depth() > emit::kMostCondDepth) {
    return refusal(what,
                   "a condition of more than " + std::to_string(emit::kMostCondNodes) + " terms or nested deeper than " +
                       std::to_string(emit::kMostCondDepth),
                   "Q714");
  }
  KIV_CHECK(charge(size, what));
  return IntV::measured(std::make_shared<const Cond>(std::move(condition)));
}

// Call this before building the array: it checks and charges the length, then hands it back
// unchanged, so no memory is reserved for a refused size.
R<std::uint64_t> Runner::array_len(std::uint64_t length, std::string_view what) {
  if (length > kMostArray) {
    return refusal(what,
                          "an array of " + std::to_string(length) + " elements, more than the reader holds (" +
                              std::to_string(kMostArray) + ")",
                          "Q714");
  }
  KIV_CHECK(charge(length, what));
  return length;
}

R<V::Qureg> Runner::fresh_register(std::uint64_t count, std::string_view what) {
  // Compared by subtraction because `qubits + count` could wrap: 10 qubits and a count of 2^64 - 5
  // would add up to 5. The subtraction needs `qubits` to stay within `kMostQubits`, which this
  // method and `fresh_qubit` both see to.
  if (count > kMostQubits - qubits) {
    return refusal(what,
                   "a register of " + std::to_string(count) + " qubits, beside " + std::to_string(qubits) +
                       " already, is more than the reader takes (" + std::to_string(kMostQubits) + ")",
                   "Q111");
  }
  KIV_CHECK(charge(count, what));
  V::Qureg reg;
  reg.slots.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) reg.slots.emplace_back(qubits++);
  return reg;
}

R<std::uint32_t> Runner::fresh_qubit(std::string_view what) {
  if (qubits >= kMostQubits) {
    return refusal(what, "more qubits than the reader takes (" + std::to_string(kMostQubits) + ")", "Q111");
  }
  return qubits++;
}

void Runner::note(std::string_view code, std::string message) {
  // The first message given for a code is kept and later ones are dropped; only the count goes up.
  auto [it, fresh] = notes.try_emplace(std::string(code), 0, std::move(message));
  (void)fresh;
  ++it->second.first;
}

// Falls back to the function's number when either index is out of range, so a refusal can still
// name its place in a malformed module.
std::string Runner::name(std::uint16_t func) const {
  if (func < module.functions.size()) {
    const std::uint16_t index = module.functions[func].first;
    if (index < module.strings.size()) return module.strings[index];
  }
  return "#" + std::to_string(func);
}

// ---- regions ----

R<Values> Runner::region(Frame& frame, const Region& region, Values arguments, Stmts& out, unsigned depth) {
  const std::string place = in_function(name(frame.func));
  // Nested regions and calls each add 1 to the depth, so this bounds the native stack, also for a
  // function that calls itself.
  if (depth > kMostNesting) {
    return refusal(place, "regions and calls nested deeper than " + std::to_string(kMostNesting), "Q209");
  }
  if (arguments.size() != region.sources.size()) {
    return refusal(place,
                   "a region takes " + std::to_string(region.sources.size()) + " values and is given " +
                       std::to_string(arguments.size()),
                   "Q713");
  }
  const std::size_t slots = frame.values.size();
  // Each pass of a loop body starts without the values of the previous one.
  for (const Op& op : region.ops) {
    for (std::uint32_t o : op.outputs) {
      // Indices out of range are only skipped here; they are refused below, when `giver` is
      // filled.
      if (o < slots) frame.values[o].reset();
    }
  }
  const std::string source_what = place + ", a region's source";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    KIV_CHECK(put(frame, region.sources[i], std::move(arguments[i]), source_what));
  }

  // Which operation gives each value, then the data-flow order: the lowest
  // ready position first.
  const std::size_t n = region.ops.size();
  std::unordered_map<std::uint32_t, std::size_t> giver;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t o : region.ops[i].outputs) {
      if (o >= slots) {
        return refusal(place,
                       "operation " + std::to_string(i) + " gives value " + std::to_string(o) +
                           ", outside the function's " + std::to_string(slots) + " values",
                       "Q713");
      }
      // Each value has at most one giver in a region. With two, the data-flow order would not say
      // which of them a reader should see.
      if (!giver.emplace(o, i).second) {
        return refusal(place, "value " + std::to_string(o) + " is given by two operations", "Q713");
      }
    }
  }
  std::vector<std::vector<std::size_t>> followers(n);
  std::vector<std::size_t> waiting(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t in : region.ops[i].inputs) {
      const auto g = giver.find(in);
      // A value no operation here gives is a source of the region or comes from outside it, since
      // a nested region shares its function's frame. It adds no wait; if it is undefined, `take`
      // reports it.
      if (g == giver.end()) continue;
      followers[g->second].push_back(i);
      // An operation that takes the same value twice waits for 2 and is listed twice among the
      // followers, so the count still comes down to 0.
      ++waiting[i];
    }
  }
  // `std::greater` puts the smallest position on top, so independent operations keep the module's
  // order and the output is the same on each run. If operation 0 takes what 1 gives and 2 is
  // independent, `ready` starts with 1 and 2; running 1 releases 0, and the order is 1, 0, 2.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i) {
    if (waiting[i] == 0) ready.push(i);
  }
  std::vector<std::size_t> order;
  order.reserve(n);
  while (!ready.empty()) {
    const std::size_t i = ready.top();
    ready.pop();
    order.push_back(i);
    for (std::size_t f : followers[i]) {
      if (--waiting[f] == 0) ready.push(f);
    }
  }
  // Operations on a cycle, or behind one, never come down to a wait of 0, so they are absent from
  // `order`.
  if (order.size() != n) return refusal(place, "its operations' values form a cycle", "Q713");

  for (std::size_t i : order) {
    const Op& op = region.ops[i];
    const std::string what = place + ", operation " + std::to_string(i);
    KIV_CHECK(step(what));
    KIV_TRY(Values results, run_op(frame, op, out, depth, what));
    if (results.size() != op.outputs.size()) {
      return refusal(what,
                     "the operation gives " + std::to_string(results.size()) + " values and names " +
                         std::to_string(op.outputs.size()),
                     "Q713");
    }
    for (std::size_t k = 0; k < results.size(); ++k) KIV_CHECK(put(frame, op.outputs[k], std::move(results[k]), what));
  }

  // Targets are taken like inputs: a qubit moves out to the caller, and one listed twice is
  // refused.
  return take_all(frame, region.targets, place + ", a region's targets");
}

R<Values> Runner::take_all(Frame& frame, std::span<const std::uint32_t> indices, std::string_view what) const {
  Values inputs;
  inputs.reserve(indices.size());
  // Taking one by one, in order, is what catches a qubit named twice in the same operation.
  for (std::uint32_t in : indices) {
    KIV_TRY(V value, take(frame, in, what));
    inputs.push_back(std::move(value));
  }
  return inputs;
}

R<Values> Runner::run_op(Frame& frame, const Op& op, Stmts& out, unsigned depth, std::string_view what) {
  // The declared type of the first output, or null if there is none or its index is out of range.
  // The integer operations receive it alongside their inputs.
  const Ty* output = !op.outputs.empty() && op.outputs[0] < frame.types.size() ? &frame.types[op.outputs[0]] : nullptr;
  // The three structured operations take their inputs themselves, so they must be dispatched
  // before `take_all`. After it, their qubits would already be marked used and a second take would
  // be refused.
  if (const auto* s = std::get_if<ins::Switch>(&op.ins)) return switch_op(frame, op, *s, out, depth, what);
  if (const auto* f = std::get_if<ins::For>(&op.ins)) return for_op(frame, op, *f, out, depth, what);
  if (const auto* w = std::get_if<ins::While>(&op.ins)) return while_op(frame, op, *w, out, depth, what);
  KIV_TRY(Values inputs, take_all(frame, op.inputs, what));
  if (const auto* c = std::get_if<ins::Call>(&op.ins)) {
    note("Q715", std::string(kControlFlowNote));
    return call(c->function, std::move(inputs), out, depth + 1, what);
  }
  if (const auto* q = std::get_if<ins::Qubit>(&op.ins)) {
    return qubit_op(q->kind, q->gate ? &*q->gate : nullptr, std::move(inputs), out, what);
  }
  if (const auto* q = std::get_if<ins::Qureg>(&op.ins)) return qureg_op(q->kind, std::move(inputs), what);
  const auto one = [](R<V> value) -> R<Values> {
    if (!value) return std::move(value).error();
    Values results;
    results.push_back(std::move(value).value());
    return results;
  };
  if (const auto* i = std::get_if<ins::Int>(&op.ins)) return one(int_op(i->kind, i->constant, inputs, output, what));
  if (const auto* a = std::get_if<ins::IntArray>(&op.ins)) {
    return one(int_array_op(a->kind, a->constants, a->width, inputs, output, what));
  }
  if (const auto* f = std::get_if<ins::Float>(&op.ins)) {
    // A float operation whose output is declared as an integer gets that width; otherwise this
    // stays empty.
    std::optional<std::uint8_t> int_output;
    if (output && output->kind == Ty::Kind::Int) int_output = output->width;
    return one(float_op(f->kind, f->constant, inputs, int_output, what));
  }
  // The only alternative left at this point. A new kind of instruction needs its own test above,
  // or `std::get` throws here.
  const auto& fa = std::get<ins::FloatArray>(op.ins);
  return one(float_array_op(fa.kind, fa.constants, inputs, what));
}

// ---- control flow ----

R<Values> Runner::switch_op(Frame& frame, const Op& op, const ins::Switch& ins, Stmts& out, unsigned depth,
                            std::string_view what) {
  KIV_TRY(Values inputs, take_all(frame, op.inputs, what));
  if (inputs.empty()) return refusal(what, "a `switch` with nothing to switch on", "Q713");
  const V selector = std::move(inputs.front());
  Values arguments(std::make_move_iterator(inputs.begin() + 1), std::make_move_iterator(inputs.end()));
  note("Q715", std::string(kControlFlowNote));
  const auto* chosen = selector.as<V::Int>();
  // A known selector leaves no `If`: the chosen branch writes straight into `out` and the others
  // are never run. With three branches, 2 picks the last and 5 goes to the default.
  if (chosen && chosen->value.is_known()) {
    const std::uint64_t pick = chosen->value.bits();
    const Region* branch = nullptr;
    if (pick < ins.branches.size()) {
      branch = &ins.branches[pick];
    } else if (ins.fallback) {
      branch = &**ins.fallback;
    } else {
      return refusal(what, "a `switch` on " + std::to_string(pick) + " with no such branch and no default", "Q714");
    }
    return region(frame, *branch, std::move(arguments), out, depth + 1);
  }
  if (!chosen || chosen->width != 1) {
    return refusal(what, "a `switch` on a value that is neither known on reading nor a measured bit", "Q714");
  }
  if (ins.branches.empty()) return refusal(what, "a `switch` with no branches", "Q713");
  // For a measured bit, branch 0 serves 0 and branch 1 serves 1; a lone branch leaves 1 to the
  // default.
  const Region* one_side = ins.branches.size() >= 2 ? &ins.branches[1] : nullptr;
  if (one_side == nullptr && ins.fallback) one_side = &**ins.fallback;
  if (one_side == nullptr) return refusal(what, "a `switch` on a measured bit with no branch for 1", "Q713");
  // Both sides run, each from the same arguments, so the first gets a copy and the second the
  // originals. The copy is paid for before it is made.
  KIV_CHECK(charge(weight(arguments), what));
  const CondRef condition = chosen->value.cond_ref();
  Stmts then_stmts;
  Stmts else_stmts;
  KIV_TRY(Values ones, region(frame, *one_side, arguments, then_stmts, depth + 1));
  KIV_TRY(Values zeros, region(frame, ins.branches[0], std::move(arguments), else_stmts, depth + 1));
  if (ones.size() != zeros.size()) {
    return refusal(what, "a `switch` whose branches give different numbers of values", "Q713");
  }
  Values results;
  results.reserve(ones.size());
  for (std::size_t i = 0; i < ones.size(); ++i) {
    // Results are merged pairwise by position, which is why the two counts must agree first.
    KIV_TRY(V merged, join(condition, std::move(ones[i]), std::move(zeros[i]), what));
    results.push_back(std::move(merged));
  }
  out.emplace_back(emit::Stmt::If{*condition, std::move(then_stmts), std::move(else_stmts)});
  return results;
}

R<Values> Runner::for_op(Frame& frame, const Op& op, const ins::For& ins, Stmts& out, unsigned depth,
                         std::string_view what) {
  KIV_TRY(Values inputs, take_all(frame, op.inputs, what));
  if (inputs.size() < 3) return refusal(what, "a `for` takes a start, a stop and a step", "Q713");
  KIV_TRY(const std::uint64_t start_bits, known_int(inputs[0], what, "a loop's start"));
  KIV_TRY(const std::uint64_t stop_bits, known_int(inputs[1], what, "a loop's stop"));
  KIV_TRY(const std::uint64_t step_bits, known_int(inputs[2], what, "a loop's step"));
  // Stop and step are read at the start's width, all three as signed numbers. In 8 bits, 255 is
  // -1, so a start of 3 with stop and step both 255 runs 3, 2, 1, 0.
  const unsigned width = inputs[0].as<V::Int>()->width;
  const std::int64_t start = sign_extended(start_bits, width);
  const std::int64_t stop = sign_extended(stop_bits, width);
  const std::int64_t stride = sign_extended(step_bits, width);
  if (stride == 0) return refusal(what, "a `for` with a step of 0", "Q313");
  note("Q715", std::string(kControlFlowNote));
  Values carried(std::make_move_iterator(inputs.begin() + 3), std::make_move_iterator(inputs.end()));
  // The counter is held exactly, so it never wraps past the stop.
  for (__int128 i = start; stride > 0 ? i < stop : i > stop; i += stride) {
    KIV_CHECK(step(what));
    // Keeps the low 64 bits in two's complement, and `masked` then cuts them to the width: -1 in 8
    // bits becomes 255 for the body.
    const auto pattern = static_cast<std::uint64_t>(static_cast<unsigned __int128>(i));
    Values arguments;
    arguments.reserve(carried.size() + 1);
    arguments.emplace_back(V::Int{IntV::known(masked(pattern, width)), static_cast<std::uint8_t>(width)});
    for (V& v : carried) arguments.push_back(std::move(v));
    // The body's results become the next pass's arguments behind the index, so a body that gives
    // too few or too many is refused by `region` on the next pass. With no pass at all, the loop's
    // own inputs are returned unchanged.
    KIV_TRY(carried, region(frame, *ins.body, std::move(arguments), out, depth + 1));
  }
  return carried;
}

R<Values> Runner::while_op(Frame& frame, const Op& op, const ins::While& ins, Stmts& out, unsigned depth,
                           std::string_view what) {
  KIV_TRY(Values state, take_all(frame, op.inputs, what));
  note("Q715", std::string(kControlFlowNote));
  while (true) {
    KIV_CHECK(step(what));
    // `before` gives the condition first and then the values that go on. These feed `after`, whose
    // results are the next state, or, once the condition is 0, become the loop's results.
    KIV_TRY(Values before, region(frame, *ins.before, std::move(state), out, depth + 1));
    if (before.empty()) return refusal(what, "a `while` whose `before` region gives no condition", "Q713");
    const auto* condition = before.front().as<V::Int>();
    // The loop is unrolled while reading, so whether to go on has to be known at this point; a
    // measured bit cannot decide it.
    if (condition == nullptr || !condition->value.is_known()) {
      return refusal(what, "a `while` whose condition depends on a measurement", "Q714");
    }
    const bool again = condition->value.bits() != 0;
    Values rest(std::make_move_iterator(before.begin() + 1), std::make_move_iterator(before.end()));
    if (!again) return rest;
    KIV_TRY(state, region(frame, *ins.after, std::move(rest), out, depth + 1));
  }
}

R<Values> Runner::call(std::uint16_t func, Values arguments, Stmts& out, unsigned depth, std::string_view what) {
  if (depth > kMostNesting) {
    return refusal(what, "calls nested deeper than " + std::to_string(kMostNesting), "Q209");
  }
  if (func >= module.functions.size()) {
    return refusal(what, "a call of function " + std::to_string(func) + ", which the module does not have", "Q713");
  }
  const auto* defined = std::get_if<Func::Defined>(&module.functions[func].second.form);
  if (defined == nullptr) {
    return refusal(what, "a call of `" + name(func) + "`, which the module declares and does not define", "Q706");
  }
  // The new frame has one slot per declared value, charged before it is allocated. The callee sees
  // only its arguments, and each recursive call has its own slots.
  KIV_CHECK(charge(defined->values.size(), what));
  Frame callee(defined->values, func);
  // The caller has already added 1 to the depth for this call, so it is passed on as it is.
  return region(callee, defined->body, std::move(arguments), out, depth);
}

R<V> Runner::join(const CondRef& condition, V one, V zero, std::string_view what) {
  // Equal results need no condition, which is also how a qubit that both sides return unchanged
  // passes through.
  if (same_value(one, zero)) return one;
  const V opaque = V::Opaque{std::string(kBranchesDiffer)};
  if (one.as<V::Qubit>() || one.as<V::Qureg>()) {
    // A qubit's place must be fixed on reading and cannot hang on a measurement, so two different
    // qubits or registers are refused at once rather than made opaque.
    if (one.node.index() == zero.node.index()) {
      return refusal(what, "a qubit leaves the two sides of a branch in different places", "Q708");
    }
    return opaque;
  }
  const auto merge_bits = [&](const IntV& b1, const IntV& b0) -> R<IntV> {
    // Reads as: `b1` where the condition holds, `b0` where it does not. With `b1` 1 and `b0` 0 the
    // result is true exactly when the condition is.
    return cond(Cond::or_(Cond::and_(*condition, b1.as_cond()), Cond::and_(Cond::not_(*condition), b0.as_cond())),
                what);
  };
  if (const auto* i1 = one.as<V::Int>()) {
    const auto* i0 = zero.as<V::Int>();
    // Only single bits can be written as one condition. Two different 32-bit integers, say 7 and
    // 8, become opaque and are refused only if used later.
    if (i0 == nullptr || i1->width != 1 || i0->width != 1) return opaque;
    KIV_TRY(IntV merged, merge_bits(i1->value, i0->value));
    return V(V::Int{std::move(merged), 1});
  }
  if (const auto* a1 = one.as<V::IntArray>()) {
    const auto* a0 = zero.as<V::IntArray>();
    if (a1->width != 1 || a0 == nullptr || a0->items.size() != a1->items.size()) return opaque;
    KIV_TRY(const std::uint64_t length, array_len(a1->items.size(), what));
    V::IntArray merged{{}, 1};
    merged.items.reserve(length);
    for (std::size_t k = 0; k < length; ++k) {
      // Equal items are kept as they are, so known bits stay known. For [1, 0, 1] against [1, 1,
      // 1] only the middle item gets a condition, true when the branch's condition is false.
      if (a1->items[k] == a0->items[k]) {
        merged.items.push_back(a1->items[k]);
        continue;
      }
      KIV_TRY(IntV bit, merge_bits(a1->items[k], a0->items[k]));
      merged.items.push_back(std::move(bit));
    }
    return V(std::move(merged));
  }
  return opaque;
}

// ---- after the run ----

void renumber(Stmts& stmts, std::span<const std::uint32_t> order) {
  for (emit::Stmt& stmt : stmts) {
    if (auto* m = std::get_if<emit::Stmt::Measure>(&stmt.node)) {
      // Measurements and conditions must go through the same `order`, or an `If` would test
      // another bit than the one measured. Apply it once only: under {2, 0, 1} a second pass would
      // send bit 0 on from 2 to 1.
      if (m->bit < order.size()) m->bit = order[m->bit];
    } else if (auto* branch = std::get_if<emit::Stmt::If>(&stmt.node)) {
      branch->cond = renumbered(branch->cond, order);
      renumber(branch->then_stmts, order);
      renumber(branch->else_stmts, order);
    }
  }
}

std::vector<Diagnostic> note_list(const Runner& runner) {
  std::vector<Diagnostic> list;
  // One diagnostic for each code, however often it was noted; the count in `entry.first` is not
  // shown.
  for (const auto& [code, entry] : runner.notes) list.emplace_back(entry.second, code);
  return list;
}

std::vector<Diagnostic> collect_notes(const Runner& runner) {
  std::vector<Diagnostic> list;
  for (const auto& [name, count] : runner.gate_names) {
    std::string small = name;
    for (char& c : small) {
      // Lowers ASCII letters only, whatever the locale, and leaves other bytes of the name alone:
      // `CX` becomes `cx`.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    list.emplace_back("the custom gate `" + name + "` (" + std::to_string(count) + " use" + plural(count) +
                          ") read as the standard library's `" + small + "`, by its name",
                      "Q711");
  }
  // Counters at 0 give no note, so a module without such rotations stays quiet.
  if (runner.rotations > 0) {
    list.emplace_back(std::to_string(runner.rotations) + " Pauli-product rotation" + plural(runner.rotations) +
                          " exp(iθP) lowered exactly to basis changes, a parity ladder and one rz",
                      "Q712");
  }
  if (runner.odd_angles > 0) {
    list.emplace_back(std::to_string(runner.odd_angles) + " rotation" + plural(runner.odd_angles) +
                          " at angles that are not dyadic multiples of 2π: the double-precision methods take them; "
                          "the bit-exact method refuses them (Q500)",
                      "Q709");
  }
  return list;
}

}  // namespace kiv_zuverur::engine::formats::jeff
