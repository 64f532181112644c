// Expression evaluation: literals, names, unary operators, chains, sets and
// concatenation, the settling of bit references, and the folding of
// condition trees with the bits known on reading.
#include <cmath>

#include "qasm/elab/elab.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace v = value::v;


// Used where an operator or a set needs values but `settle` had to leave the bits as a reference.
std::string measured_message(const std::string& name) {
  return "`" + name + "` holds measured bits, known only at run time; conditions read bits directly (`if (" + name +
         " == 3)`), and no other run-time value is held";
}

bool in(const std::set<std::uint32_t>& s, std::uint32_t b) { return s.contains(b); }

}  // namespace

// The named constants; no binding hides them.
std::optional<double> builtin_constant(std::string_view name) {
  // ev_name asks here before it looks up a binding, so a variable called `pi` is never the one
  // read.
  if (name == "pi" || name == "π") return 3.141592653589793;
  if (name == "tau" || name == "τ") return 6.283185307179586;
  if (name == "euler" || name == "ℯ") return 2.718281828459045;
  return std::nullopt;
}

// Kinds without a branch of their own, such as bits or arrays, are shown by their kind word only,
// so an error message stays short however large the value is.
std::string show(const Val& val) {
  if (const auto* x = std::get_if<v::Int>(&val.kind)) return value::decimal(x->value);
  if (const auto* x = std::get_if<v::Float>(&val.kind)) return text::display(x->value);
  if (const auto* x = std::get_if<v::Angle>(&val.kind)) return text::display(x->radians);
  if (const auto* x = std::get_if<v::Bool>(&val.kind)) return x->value ? "true" : "false";
  return std::string(val.kind_word());
}

// Every nested expression comes back through here, which is why the depth limit and the work
// charge sit in this one place. Bits come out as references to bit numbers; a caller that wants
// their values uses `evs` instead.
R<Ev> Elab::ev(const ast::Expr& e) {
  if (depth >= kDepthLimit) return fail("Q006", e.loc, nest_message());
  ++depth;
  R<Ev> out = std::visit(
      [&](const auto& k) -> R<Ev> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, E::Ident>) {
          return ev_name(k.text, e);
        } else if constexpr (std::is_same_v<K, E::Index>) {
          return index_ev(k, e);
        } else if constexpr (std::is_same_v<K, E::Unary>) {
          return ev_unary(k.op, *k.operand, e);
        } else if constexpr (std::is_same_v<K, E::Binary>) {
          if (k.op == "&&" || k.op == "||") return ev_logic(k, e);
          return ev_binary(k, e);
        } else if constexpr (std::is_same_v<K, E::Chain>) {
          return ev_chain(k, e);
        } else if constexpr (std::is_same_v<K, E::Call>) {
          return call_ev(k, e);
        } else if constexpr (std::is_same_v<K, E::Cast>) {
          return ev_cast(k, e);
        } else if constexpr (std::is_same_v<K, E::Set>) {
          return ev_set(k.items, e);
        } else if constexpr (std::is_same_v<K, E::Concat>) {
          return reference(e);
        } else {
          return ev_leaf(e);
        }
      },
      e.kind);
  // Runs after a failure as well: a `return` inside the visitor leaves only the lambda, so the
  // count goes back down on each path.
  --depth;
  if (!out.ok()) return out;
  return charged(std::move(*out), e.loc, false);
}

// Holds a result to the size limit and adds its cost to the running total. One unit is charged for
// the step itself, plus one per element when the result has storage of its own.
R<Ev> Elab::charged(Ev result, const ast::Loc& at, bool) {
  std::uint64_t n = 0;
  bool owned = false;
  if (const auto* b = std::get_if<Ev::Bits>(&result.v)) {
    n = b->list->size();
    // A use count of one means the list was built for this result. A list shared with a binding
    // was not copied, so naming a 1000-bit register costs 1, while a freshly joined list of 1000
    // costs 1001.
    owned = b->list.use_count() == 1;
  } else if (const auto* q = std::get_if<Ev::Qubits>(&result.v)) {
    n = q->list->size();
    owned = q->list.use_count() == 1;
  } else if (const auto* x = std::get_if<Ev::Value>(&result.v)) {
    owned = true;
    if (const auto* bits = std::get_if<v::Bits>(&x->val.kind)) n = bits->bits.size();
    if (const auto* arr = std::get_if<v::Array>(&x->val.kind)) n = arr->items.size();
  }
  if (n > bit_limit) {
    return fail("Q323", at,
                "a value of " + std::to_string(n) + " bits or elements; the program is held to " +
                    std::to_string(bit_limit));
  }
  // The additions saturate, so a huge total stays above the limit instead of wrapping round to a
  // small one.
  work = sat_add(work, sat_add(1, owned ? n : 0));
  if (work > work_limit) {
    return fail("Q323", at,
                "reading the program takes more than the " + std::to_string(work_limit) +
                    " units of work it is held to");
  }
  return result;
}

R<Ev> Elab::ev_leaf(const ast::Expr& e) {
  if (const auto* k = std::get_if<E::Int>(&e.kind)) {
    // Version 1 reads integer literals as floats, so the range check below does not apply to them.
    if (version == 1) return Ev{Ev::Value{value::float_val(static_cast<double>(k->value))}};
    // The value is unsigned up to here; from 2^127 on, the cast to a signed 128-bit integer could
    // not hold it.
    if (k->value >= (u128{1} << 127)) return fail("Q002", e.loc, value::decimal_unsigned(k->value) + " is too large an integer");
    return Ev{Ev::Value{value::int_val(static_cast<i128>(k->value))}};
  }
  if (const auto* k = std::get_if<E::Wide>(&e.kind)) return fail("Q002", e.loc, lex::number_fault(k->digits));
  if (const auto* k = std::get_if<E::Float>(&e.kind)) return Ev{Ev::Value{value::float_val(k->value)}};
  if (const auto* k = std::get_if<E::Imag>(&e.kind)) return Ev{Ev::Value{Val{v::Complex{0.0, k->value}}}};
  if (const auto* k = std::get_if<E::Bool>(&e.kind)) return Ev{Ev::Value{value::bool_val(k->value)}};
  if (const auto* k = std::get_if<E::Duration>(&e.kind)) {
    Duration d;
    // Seconds and their fractions are all brought to nanoseconds, so `2us` is stored as 2000, and
    // they rely on the unit's default being Nanoseconds. `dt` sets its own unit, because samples
    // cannot be converted here.
    switch (k->unit) {
      case lex::TimeUnit::Ns: d.amount = k->value; break;
      case lex::TimeUnit::Us: d.amount = k->value * 1000.0; break;
      case lex::TimeUnit::Ms: d.amount = k->value * 1e6; break;
      case lex::TimeUnit::S: d.amount = k->value * 1e9; break;
      case lex::TimeUnit::Dt:
        d.unit = Duration::Unit::Samples;
        d.amount = k->value;
        break;
    }
    return Ev{Ev::Value{Val{v::Duration{d}}}};
  }
  if (const auto* k = std::get_if<E::Str>(&e.kind)) {
    std::vector<std::uint8_t> bits;
    bool good = true;
    // Walks from the last character to the first, so that element 0 is the rightmost digit:
    // `"100"` becomes 0, 0, 1. The decrement inside the condition lets the unsigned index stop at
    // zero.
    for (std::size_t i = k->text.size(); i-- > 0;) {
      const char c = k->text[i];
      if (c == '_') {
        // An underscore stands between two digits, as in `"1010_0110"`.
        const bool between = i > 0 && i + 1 < k->text.size() && k->text[i - 1] != '_' && k->text[i + 1] != '_';
        good = good && between;
        continue;
      }
      if (c != '0' && c != '1') good = false;
      bits.push_back(c == '1' ? 1 : 0);
    }
    // A string with no digits at all is refused too, so a literal never makes an empty bit value.
    if (!good || bits.empty()) return fail("Q110", e.loc, "\"" + k->text + "\" is not a bit string");
    return Ev{Ev::Value{Val{v::Bits{std::move(bits)}}}};
  }
  // The forms from here on parse as expressions but have no value where one is asked for; each
  // error says where the form belongs or what it lacks.
  if (std::holds_alternative<E::Measure>(e.kind)) {
    return fail("Q128", e.loc, "a measurement gives bits: assign it to a bit register (`c = measure q;`)");
  }
  if (std::holds_alternative<E::Range>(e.kind)) {
    return fail("Q110", e.loc, "a range is read only in an index or a `for` loop");
  }
  if (std::holds_alternative<E::DurationOf>(e.kind)) {
    return fail("Q405", e.loc, "`durationof` needs the duration of each gate, which the program does not give the reader");
  }
  internal_fault("internal error: entered unreachable code: read by ev_here");
}

// The order of the lookups settles which meaning wins: named constants, then the gradient check,
// then physical qubits, then bindings.
R<Ev> Elab::ev_name(const std::string& name, const ast::Expr& e) {
  if (const std::optional<double> c = builtin_constant(name)) return Ev{Ev::Value{value::float_val(*c)}};
  // Applies only while gradients are followed and no gate argument is being read, which is when
  // arg_depth is 0.
  if (tangents && tangents->arg_depth == 0) {
    if (name_tangent(name)) {
      return fail("Q129", e.loc,
                  "`" + name +
                      "` depends on a parameter and is read here outside a gate's arguments (a classical variable, a "
                      "condition, an index, a size, a loop's range, a modifier or a subroutine's argument), where a "
                      "gradient does not follow it");
    }
  }
  if (const std::optional<std::uint32_t> k = is_physical(name)) {
    // Physical qubits are numbered from 0, so with 5 qubits `$4` is the last one and `$5` fails.
    if (*k >= n_qubits) {
      return fail("Q107", e.loc,
                  "$" + std::to_string(*k) + " is outside the program's " + std::to_string(n_qubits) + " qubits");
    }
    return Ev{Ev::Qubits{numbers({*k}), name}};
  }
  const Binding* b = lookup(name);
  if (!b) return fail("Q102", e.loc, "unknown name " + name);
  if (const auto* q = std::get_if<Binding::Qubits>(&b->v)) return Ev{Ev::Qubits{q->list, name}};
  if (const auto* bits = std::get_if<Binding::Bits>(&b->v)) return Ev{Ev::Bits{bits->list, name}};
  const auto& var = std::get<Binding::Variable>(b->v);
  // A variable without a value is not an error yet. Unknown travels up with its reason, and
  // `known` turns it into Q116 only if a value is really required.
  if (!var.value) return Ev{Ev::Unknown{var.reason.empty() ? "`" + name + "` is not known on reading" : var.reason}};
  // The value is copied out of its binding below, so the copy is paid for before it is made.
  if (std::holds_alternative<v::Bits>(var.value->kind) || std::holds_alternative<v::Array>(var.value->kind)) {
    KIV_CHECK(charge(size_of(*var.value), e.loc));
  }
  return Ev{Ev::Value{*var.value}};
}

// Tries three ways in turn: a direct walk into a stored array, the refusal of names that are a
// single qubit or bit, and last the general way, which evaluates the base and then selects from
// the result.
R<Ev> Elab::index_ev(const E::Index& ix, const ast::Expr& e) {
  const auto* base = std::get_if<E::Ident>(&ix.base->kind);
  // The direct walk does not pass through ev_name and would miss its gradient check, so it is off
  // while tangents are followed. Sets and ranges pick several elements and need the general way
  // too.
  bool plain = base && !tangents;
  for (const ast::Expr& i : ix.items) {
    if (std::holds_alternative<E::Set>(i.kind) || std::holds_alternative<E::Range>(i.kind)) plain = false;
  }
  if (plain) {
    // Read the element in place, without copying the whole array first.
    const Binding* b = lookup(base->text);
    const auto* var = b ? std::get_if<Binding::Variable>(&b->v) : nullptr;
    const Val* at = var && var->value ? &*var->value : nullptr;
    // Each index goes one level deeper: for `a[1, 2]`, `at` moves to row 1 and then to its element
    // 2. Setting it to null gives up the walk and leaves the case to the code below.
    for (const ast::Expr& i : ix.items) {
      if (!at) break;
      const auto* arr = std::get_if<v::Array>(&at->kind);
      if (!arr) {
        at = nullptr;
        break;
      }
      KIV_TRY(const std::vector<std::size_t> pos, select("the array", arr->items.size(), {i}, i.loc));
      if (pos.size() != 1 || pos[0] >= arr->items.size()) {
        at = nullptr;
        break;
      }
      at = &arr->items[pos[0]];
    }
    if (at) {
      // Fewer indices than dimensions leave a whole sub-array, and copying that costs its size.
      if (std::holds_alternative<v::Array>(at->kind)) KIV_CHECK(charge(size_of(*at), e.loc));
      return Ev{Ev::Value{*at}};
    }
  }
  if (const auto* base = std::get_if<ast::E::Ident>(&ix.base->kind)) {
    // One declared qubit or bit is not a register of one: `q[0]` would name
    // an element that the declaration never made. Nor is a physical qubit.
    if (is_physical(base->text)) return physical_indexed(base->text, e.loc);
    // Has to come before the base is evaluated: the result of `ev` carries only a list and a name,
    // not whether the declaration was single.
    const Binding* b = lookup(base->text);
    const auto* q = b ? std::get_if<Binding::Qubits>(&b->v) : nullptr;
    const auto* bits = b ? std::get_if<Binding::Bits>(&b->v) : nullptr;
    if ((q && q->single) || (bits && bits->single)) {
      return fail("Q110", e.loc,
                  "`" + base->text + "` is one " + (q ? "qubit" : "bit") + ", not a register; name it without an index");
    }
  }
  KIV_TRY(Ev target, ev(*ix.base));
  if (auto* x = std::get_if<Ev::Value>(&target.v)) return element(std::move(x->val), ix.items, e);
  // `q[0]` is one qubit and `c[0]` one bit: neither holds elements.
  const auto* inner = std::get_if<ast::E::Index>(&ix.base->kind);
  // Only one plain index narrows to a single element, so `q[0][1]` is refused while `q[0:3][1]`
  // goes on and indexes the slice. An unknown base is let through, as it is returned further down.
  if (inner && inner->items.size() == 1 && !std::holds_alternative<ast::E::Range>(inner->items[0].kind) &&
      !std::holds_alternative<ast::E::Set>(inner->items[0].kind) && !std::holds_alternative<Ev::Unknown>(target.v)) {
    const bool qubit = std::holds_alternative<Ev::Qubits>(target.v);
    const ast::Loc& b = ix.base->loc;
    const std::string written(b.end > b.start && b.end <= source.size() ? source.substr(b.start, b.end - b.start)
                                                                           : std::string_view("the operand"));
    return fail("Q110", e.loc,
                "`" + written + "` is one " + (qubit ? "qubit" : "bit") + "; it has no elements to index");
  }
  if (const auto* q = std::get_if<Ev::Qubits>(&target.v)) {
    // `select` gives positions within the list, and the list gives the numbers of the qubits
    // themselves. If `q` stands for qubits 4, 5 and 6, `q[1]` is position 1 and so qubit 5. Bits
    // work the same way below.
    KIV_TRY(const std::vector<std::size_t> pos, select(q->name, q->list->size(), ix.items, e.loc));
    std::vector<std::uint32_t> chosen;
    for (std::size_t p : pos) chosen.push_back((*q->list)[p]);
    return Ev{Ev::Qubits{numbers(std::move(chosen)), q->name}};
  }
  if (const auto* b = std::get_if<Ev::Bits>(&target.v)) {
    KIV_TRY(const std::vector<std::size_t> pos, select(b->name, b->list->size(), ix.items, e.loc));
    std::vector<std::uint32_t> chosen;
    for (std::size_t p : pos) chosen.push_back((*b->list)[p]);
    return Ev{Ev::Bits{numbers(std::move(chosen)), b->name}};
  }
  // Only Unknown gets this far, and it keeps its reason.
  return target;
}

// Settles the operand first, so bits whose values are known act as a value and only measured ones
// are refused. An unknown operand makes the result unknown, not an error.
R<Ev> Elab::ev_unary(std::string_view op, const ast::Expr& operand, const ast::Expr& e) {
  // An integer value does not carry a width, so the width has to be taken from the operand's
  // expression.
  const std::optional<std::uint32_t> w = op == "~" ? uint_width(operand) : std::nullopt;
  KIV_TRY(Ev x, evs(operand));
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) return fail("Q306", e.loc, measured_message(b->name));
  if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) return fail("Q110", e.loc, "`" + q->name + "` is qubits, not a value");
  if (std::holds_alternative<Ev::Unknown>(x.v)) return x;
  Val& val = std::get<Ev::Value>(x.v).val;
  auto refuse = [&]() {
    return fail("Q110", e.loc, "`" + std::string(op) + "` does not apply to " + std::string(val.kind_word()));
  };
  auto out = [](Val r) { return Ev{Ev::Value{std::move(r)}}; };
  if (op == "~" && w) {
    if (const auto* i = std::get_if<v::Int>(&val.kind)) {
      // Flips within the declared width: for a width of 8, `~5` is 250. Without the mask, the ones
      // above bit 7 would make the result negative.
      const u128 mask = (u128{1} << *w) - 1;
      return out(value::int_val(static_cast<i128>(~static_cast<u128>(i->value) & mask)));
    }
  }
  if (op == "!") {
    const std::optional<bool> t = truth(val);
    if (!t) return fail("Q110", e.loc, "`!` reads true or false, not " + std::string(val.kind_word()));
    return out(value::bool_val(!*t));
  }
  if (op == "-") {
    if (const auto* i = std::get_if<v::Int>(&val.kind)) {
      // The lowest 128-bit integer has no positive counterpart, and negating it would be
      // undefined.
      if (i->value == static_cast<i128>(u128{1} << 127)) return fail("Q112", e.loc, "an integer expression overflows");
      return out(value::int_val(-i->value));
    }
    if (const auto* f = std::get_if<v::Float>(&val.kind)) return out(value::float_val(-f->value));
    if (const auto* a = std::get_if<v::Angle>(&val.kind)) {
      if (!a->width) return out(Val{v::Angle{std::nullopt, 0, -a->radians}});
      if (*a->width > 64) internal_fault("an angle wider than 64 bits");
      // Negation is taken modulo a full turn: at width 4, k = 3 becomes 13, and the remainder
      // brings k = 0 back to 0 instead of 16. The turn is 128 bits wide because 2^64, for width
      // 64, does not fit in 64 bits.
      const u128 turn = u128{1} << *a->width;
      const auto k = static_cast<std::uint64_t>((turn - a->k) % turn);
      return out(Val{v::Angle{a->width, k, static_cast<double>(k) / std::ldexp(1.0, static_cast<int>(*a->width)) * kTwoPi}});
    }
    // A bool counts as the integer 0 or 1 here, so `-true` is -1.
    if (const auto* b = std::get_if<v::Bool>(&val.kind)) return out(value::int_val(b->value ? -1 : 0));
    if (const auto* c = std::get_if<v::Complex>(&val.kind)) return out(Val{v::Complex{-c->re, -c->im}});
    // A Text duration is left to the refusal below: changing the sign of its placeholder amount
    // would leave its words as they were.
    if (const auto* d = std::get_if<v::Duration>(&val.kind); d && d->d.unit != Duration::Unit::Text) {
      Duration negated = d->d;
      negated.amount = -negated.amount;
      return out(Val{v::Duration{negated}});
    }
    return refuse();
  }
  if (op == "~") {
    if (const auto* bits = std::get_if<v::Bits>(&val.kind)) {
      std::vector<std::uint8_t> flipped = bits->bits;
      for (std::uint8_t& bit : flipped) bit = bit ? 0 : 1;
      return out(Val{v::Bits{std::move(flipped)}});
    }
    if (const auto* b = std::get_if<v::Bool>(&val.kind)) return out(value::bool_val(!b->value));
    // Reached only when no width is known; the value is then treated as signed, so `~5` is -6.
    if (const auto* i = std::get_if<v::Int>(&val.kind)) return out(value::int_val(~i->value));
  }
  return refuse();
}

// Folds the operands from left to right in a loop, so a long chain does not use up the depth
// limit. `rest` must hold at least one pair, as its first operator decides which kind of chain
// this is.
R<Ev> Elab::ev_chain(const E::Chain& chain, const ast::Expr& e) {
  (void)e;
  const std::string_view first_op = chain.rest.front().first;
  if (first_op == "&&" || first_op == "||") {
    KIV_TRY(Ev so_far, evs(*chain.first));
    for (const auto& [op, operand] : chain.rest) {
      KIV_CHECK(tick(operand.loc));
      // The operand goes in unevaluated, unlike in the loop further down, so logic_then can take
      // the left side into account before reading it.
      KIV_TRY(Ev next, logic_then(op, std::move(so_far), operand, chain.first->loc));
      so_far = std::move(next);
    }
    return so_far;
  }
  KIV_TRY(Ev acc, evs(*chain.first));
  bool shifts = true;
  // The width of the first operand is used only if the whole chain is made of shifts; any other
  // operator in it leaves `w` empty.
  for (const auto& [op, operand] : chain.rest) shifts = shifts && (op == "<<" || op == ">>");
  const std::optional<std::uint32_t> w = shifts ? uint_width(*chain.first) : std::nullopt;
  for (const auto& [op, operand] : chain.rest) {
    KIV_CHECK(tick(operand.loc));
    KIV_TRY(Ev right, evs(operand));
    // Covers the chain from its start to the current operand, so in `a + b + c` an error in the
    // first sum points at `a + b` only.
    const ast::Loc span{chain.first->loc.line, chain.first->loc.column, chain.first->loc.start, operand.loc.end};
    if (op == "<<" && w) {
      KIV_TRY(Ev r, shifted(std::move(acc), std::move(right), *w, span));
      acc = std::move(r);
    } else {
      KIV_TRY(Ev r, binary_of(op, std::move(acc), std::move(right), span));
      acc = std::move(r);
    }
  }
  return acc;
}

// Items keep their written order and duplicates stay. One unknown item makes the whole set
// unknown, and an empty set gives an empty array.
R<Ev> Elab::ev_set(const std::vector<ast::Expr>& items, const ast::Expr&) {
  std::vector<Val> kept;
  for (const ast::Expr& item : items) {
    KIV_CHECK(tick(item.loc));
    KIV_TRY(Ev x, evs(item));
    if (auto* val = std::get_if<Ev::Value>(&x.v)) {
      kept.push_back(std::move(val->val));
    } else if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
      return fail("Q306", item.loc, measured_message(b->name));
    } else if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) {
      return fail("Q110", item.loc, "`" + q->name + "` is qubits, not a value");
    } else {
      return x;
    }
  }
  return Ev{Ev::Value{Val{v::Array{std::move(kept)}}}};
}

// Joins lists of qubit or bit numbers without reading any values, so the result still says which
// bits are meant. Bits 0, 1 joined with bit 4 give 0, 1, 4, and the name of the leftmost part is
// kept for messages.
R<Ev> Elab::reference(const ast::Expr& e) {
  const auto* c = std::get_if<E::Concat>(&e.kind);
  if (!c) return ev(e);
  KIV_TRY(Ev left, reference(*c->left));
  KIV_TRY(Ev right, reference(*c->right));
  auto joined = [](const Numbers& a, const Numbers& b) {
    std::vector<std::uint32_t> out = *a;
    out.insert(out.end(), b->begin(), b->end());
    return numbers(std::move(out));
  };
  const auto* lq = std::get_if<Ev::Qubits>(&left.v);
  const auto* rq = std::get_if<Ev::Qubits>(&right.v);
  if (lq && rq) return Ev{Ev::Qubits{joined(lq->list, rq->list), lq->name}};
  const auto* lb = std::get_if<Ev::Bits>(&left.v);
  const auto* rb = std::get_if<Ev::Bits>(&right.v);
  if (lb && rb) return Ev{Ev::Bits{joined(lb->list, rb->list), lb->name}};
  return fail("Q110", e.loc, "`++` joins qubits to qubits, or bits to bits");
}

// All or nothing: a single bit found in `written` leaves the whole list a reference. Otherwise
// each bit reads 1 if it is in `ones` and 0 if not, so the list 2, 3 with only 3 in `ones` becomes
// 0, 1.
Ev Elab::settle(Ev e) const {
  const auto* b = std::get_if<Ev::Bits>(&e.v);
  if (!b) return e;
  std::vector<std::uint8_t> read;
  read.reserve(b->list->size());
  for (std::uint32_t bit : *b->list) {
    if (in(written, bit)) return e;
    read.push_back(in(ones, bit) ? 1 : 0);
  }
  return Ev{Ev::Value{Val{v::Bits{std::move(read)}}}};
}

R<Ev> Elab::evs(const ast::Expr& e) {
  KIV_TRY(Ev x, ev(e));
  return settle(std::move(x));
}

// The strict form of `evs`: whatever is not a value becomes an error, so callers such as
// `duration` and int_of need not deal with references or unknowns.
R<Val> Elab::known(const ast::Expr& e) {
  KIV_TRY(Ev x, evs(e));
  if (auto* val = std::get_if<Ev::Value>(&x.v)) return std::move(val->val);
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
    return fail("Q116", e.loc,
                "`" + b->name + "` holds measured bits, known only at run time; the reader needs a value known on "
                                "reading here");
  }
  if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) return fail("Q110", e.loc, "`" + q->name + "` is qubits, not a value");
  return fail("Q116", e.loc, "not known on reading: " + std::get<Ev::Unknown>(x.v).reason);
}

R<i128> Elab::int_of(const ast::Expr& e) {
  KIV_TRY(const Val val, known(e));
  // The kind is checked before the conversion, so angles, durations and complex numbers are
  // refused whatever number they hold. A float has to pass `integer()` as well.
  const bool readable = std::holds_alternative<v::Int>(val.kind) || std::holds_alternative<v::Bool>(val.kind) ||
                        std::holds_alternative<v::Float>(val.kind) || std::holds_alternative<v::Bits>(val.kind);
  const std::optional<i128> n = readable ? val.integer() : std::nullopt;
  if (!n) return fail("Q110", e.loc, show(val) + " is not an integer");
  return *n;
}

// Evaluates a condition as far as the known bits allow. What remains asks only about bits in
// `written`, and the tree shrinks to a constant if nothing is left to ask.
Ct Elab::fold(const Ct& tree) const {
  if (const auto* c = std::get_if<Ct::Compare>(&tree.v)) {
    Ct::Compare kept{{}, 0, c->equal};
    for (std::size_t i = 0; i < c->bits.size(); ++i) {
      const std::uint32_t bit = c->bits[i];
      // Bits from position 64 on have no place in the 64-bit value and are compared with 0; the
      // test on `i` also avoids an oversized shift.
      const bool wanted = i < 64 && ((c->value >> i) & 1) != 0;
      if (in(written, bit)) {
        // Dropped bits close the gaps, so the wanted bit moves to its place in the kept list.
        // Comparing bits 4, 5 with binary 10, where 4 is known to be 0, leaves bit 5 alone
        // compared with 1.
        if (wanted) kept.value |= std::uint64_t{1} << kept.bits.size();
        kept.bits.push_back(bit);
        continue;
      }
      // One known bit that differs settles the comparison whatever the others turn out to be:
      // false for `==`, true for `!=`.
      if (in(ones, bit) != wanted) return Ct{Ct::Const{c->equal == 0}};
    }
    // Every bit was known and matched, which makes `==` true and `!=` false.
    if (kept.bits.empty()) return Ct{Ct::Const{c->equal != 0}};
    return Ct{std::move(kept)};
  }
  if (const auto* n = std::get_if<Ct::Not>(&tree.v)) {
    Ct inner = fold(*n->tree);
    if (const auto* c = std::get_if<Ct::Const>(&inner.v)) return Ct{Ct::Const{!c->value}};
    return Ct{Ct::Not{ast::Box<Ct>(std::move(inner))}};
  }
  const bool all = std::holds_alternative<Ct::All>(tree.v);
  // Forms other than All and Any have nothing to fold at this point and come back unchanged.
  if (!all && !std::holds_alternative<Ct::Any>(tree.v)) return tree;
  const std::vector<Ct>& list = all ? std::get<Ct::All>(tree.v).trees : std::get<Ct::Any>(tree.v).trees;
  // All: false decides, true drops out. Any: the other way round.
  const bool decides = !all;
  std::vector<Ct> kept;
  for (const Ct& t : list) {
    Ct f = fold(t);
    if (const auto* c = std::get_if<Ct::Const>(&f.v)) {
      // The trees after a deciding one are not folded, as they cannot change the result. In an
      // Any, one tree that folds to true makes the whole of it true.
      if (c->value == decides) return Ct{Ct::Const{decides}};
      continue;
    }
    kept.push_back(std::move(f));
  }
  // Each tree dropped out without deciding, so All becomes true and Any false; an empty list gives
  // the same.
  if (kept.empty()) return Ct{Ct::Const{!decides}};
  // A single remaining tree stands for the whole, so no wrapper of one is built.
  if (kept.size() == 1) return std::move(kept.front());
  if (all) return Ct{Ct::All{std::move(kept)}};
  return Ct{Ct::Any{std::move(kept)}};
}

// Finds the width of an unsigned expression from its form and the declared types, without
// evaluating it. An empty result means that no fixed width is known, and ev_unary and ev_chain
// then use their general rules.
std::optional<std::uint32_t> Elab::uint_width(const ast::Expr& e) const {
  auto uint_of = [](const Ty& t) -> std::optional<std::uint32_t> {
    if (const auto* u = std::get_if<Ty::Uint>(&t.kind)) return u->width;
    return std::nullopt;
  };
  if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
    const Binding* b = lookup(id->text);
    const auto* var = b ? std::get_if<Binding::Variable>(&b->v) : nullptr;
    return var ? uint_of(var->ty) : std::nullopt;
  }
  if (const auto* ix = std::get_if<E::Index>(&e.kind)) {
    const auto* id = std::get_if<E::Ident>(&ix->base->kind);
    if (!id) return std::nullopt;
    for (const ast::Expr& i : ix->items) {
      if (std::holds_alternative<E::Set>(i.kind) || std::holds_alternative<E::Range>(i.kind)) return std::nullopt;
    }
    const Binding* b = lookup(id->text);
    const auto* var = b ? std::get_if<Binding::Variable>(&b->v) : nullptr;
    const auto* arr = var ? std::get_if<Ty::Array>(&var->ty.kind) : nullptr;
    // Each dimension needs its index; with fewer, the result is still an array and not an integer.
    if (!arr || arr->dims.size() != ix->items.size()) return std::nullopt;
    return uint_of(*arr->element);
  }
  // `~` keeps the width of its operand; the other unary operators give up on it.
  if (const auto* u = std::get_if<E::Unary>(&e.kind)) return u->op == "~" ? uint_width(*u->operand) : std::nullopt;
  if (const auto* b = std::get_if<E::Binary>(&e.kind)) {
    if (b->op == "<<" || b->op == ">>") return uint_width(*b->left);
    if (b->op == "&" || b->op == "^" || b->op == "|") {
      const auto l = uint_width(*b->left);
      const auto r = uint_width(*b->right);
      // Both sides must have the same width: 8 with 8 gives 8, while 8 with 16 gives none.
      return l && r && *l == *r ? l : std::nullopt;
    }
    return std::nullopt;
  }
  if (const auto* c = std::get_if<E::Chain>(&e.kind)) {
    // Only shifts leave the width of the first operand standing; one other operator in the chain
    // is enough to lose it.
    for (const auto& [op, operand] : c->rest) {
      if (op != "<<" && op != ">>") return std::nullopt;
    }
    return uint_width(*c->first);
  }
  if (const auto* c = std::get_if<E::Cast>(&e.kind)) {
    const auto* u = std::get_if<ast::Type::Uint>(&c->ty->kind);
    // Reads the size only when it is written as a literal from 1 to 64. A cast with no size, or
    // with a size given by a name, yields no width, as nothing is evaluated here.
    const auto* lit = u && u->size ? std::get_if<E::Int>(&u->size->kind) : nullptr;
    if (lit && lit->value >= 1 && lit->value <= 64) return static_cast<std::uint32_t>(lit->value);
  }
  return std::nullopt;
}

}  // namespace kiv_zuverur::qasm::elab
