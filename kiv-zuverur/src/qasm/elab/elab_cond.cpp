// Conditions: a condition is read into a tree that is either decided on
// reading or compares measured bits with numbers, and a tree that reads
// measured bits becomes Branch and Jump steps whose targets are set later.
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace v = value::v;

// The target a step holds while it waits to be patched.
constexpr std::size_t kPending = std::numeric_limits<std::size_t>::max();

std::string not_bit_register(const std::string& name) {
  return "`" + name + "` is not a bit register; a condition reads measured bits";
}

// The operator that reads the same with its operands exchanged.
std::string_view mirrored(std::string_view op) {
  if (op == "<") return ">";
  if (op == ">") return "<";
  if (op == "<=") return ">=";
  if (op == ">=") return "<=";
  return op;
}

// One level deeper for a nested operand of a condition.
template <class F>
R<Ct> nested(Elab& el, const ast::Expr& at, F&& read) {
  if (el.depth >= kDepthLimit) return el.fail("Q006", at.loc, nest_message());
  ++el.depth;
  R<Ct> out = read();
  --el.depth;
  return out;
}

Ct negated(Ct t) {
  if (const auto* c = std::get_if<Ct::Const>(&t.v)) return Ct{Ct::Const{!c->value}};
  return Ct{Ct::Not{ast::Box<Ct>(std::move(t))}};
}

// `&&` and `||` with the left tree read and the right operand still unread:
// a decided left side may leave the right side unread.
R<Ct> cond_then(Elab& el, std::string_view op, Ct left, const ast::Expr& right) {
  const bool short_value = op == "||";
  if (const auto* c = std::get_if<Ct::Const>(&left.v)) {
    if (c->value == short_value) return left;
    return nested(el, right, [&] { return el.cond_here(right); });
  }
  KIV_TRY(Ct r, nested(el, right, [&] { return el.cond_here(right); }));
  if (const auto* c = std::get_if<Ct::Const>(&r.v)) {
    if (c->value == short_value) return r;
    return left;
  }
  return op == "&&" ? both(std::move(left), std::move(r)) : either(std::move(left), std::move(r));
}

// The comparison of two evaluated operands of a condition.
R<Ct> compared(Elab& el, std::string_view op, Ev left, Ev right, const ast::Expr& left_e, const ast::Expr& right_e,
               const ast::Loc& at) {
  auto* lv = std::get_if<Ev::Value>(&left.v);
  auto* rv = std::get_if<Ev::Value>(&right.v);
  const auto* lb = std::get_if<Ev::Bits>(&left.v);
  const auto* rb = std::get_if<Ev::Bits>(&right.v);
  if (lv && rv) {
    KIV_TRY(const Val result, el.binop(op, lv->val, std::move(rv->val), at));
    const std::optional<bool> t = truth(result);
    if (!t) internal_fault("a comparison that is not true or false");
    return Ct{Ct::Const{*t}};
  }
  auto with_number = [&](const Ev::Bits& bits, const Val& number, const ast::Expr& number_e,
                         std::string_view oper) -> R<Ct> {
    std::optional<i128> n = number.integer();
    // OpenQASM 2 reads an integer literal as a real number, whose 53 bits do
    // not hold every value of a 64-bit register; a condition compares the
    // register with the literal as written.
    if (const auto* literal = std::get_if<E::Int>(&number_e.kind); literal && el.version == 1) {
      if (literal->value < (u128{1} << 127)) {
        n = static_cast<i128>(literal->value);
      } else {
        // Still a whole number, past every value that bits a condition
        // reads can hold: it does not fit them, and it orders as 2^64 does
        // (bits wider than 64 are refused by `compare_bits` first).
        const std::size_t width = bits.list->size();
        if (width <= 64 && (oper == "==" || oper == "!=")) {
          return el.fail("Q304", at,
                         value::decimal_unsigned(literal->value) + " does not fit in " + std::to_string(width) + " bits");
        }
        n = i128{1} << 64;
      }
    }
    if (!n) {
      return el.fail("Q110", number_e.loc,
                     "`" + bits.name + "` is compared with a number, not " + std::string(number.kind_word()));
    }
    return el.compare_bits(*bits.list, oper, *n, at);
  };
  if (lb && rv) return with_number(*lb, rv->val, right_e, op);
  if (lv && rb) return with_number(*rb, lv->val, left_e, mirrored(op));
  if (lb && rb) {
    return el.fail("Q306", at,
                   "`" + lb->name + "` is compared with other measured bits; compare measured bits with a number");
  }
  const auto* lu = std::get_if<Ev::Unknown>(&left.v);
  const auto* ru = std::get_if<Ev::Unknown>(&right.v);
  const auto* lq = std::get_if<Ev::Qubits>(&left.v);
  const auto* rq = std::get_if<Ev::Qubits>(&right.v);
  if (lu) return el.fail("Q116", at, lu->reason);
  if (lq && ru) return el.fail("Q116", at, ru->reason);
  if (lq) return el.fail("Q302", at, not_bit_register(lq->name));
  if (rq) return el.fail("Q302", at, not_bit_register(rq->name));
  if (ru) return el.fail("Q116", at, ru->reason);
  internal_fault("a comparison of operands of no known kind");
}

}  // namespace

Ct both(Ct a, Ct b) {
  if (auto* all = std::get_if<Ct::All>(&a.v)) {
    all->trees.push_back(std::move(b));
    return a;
  }
  std::vector<Ct> trees;
  trees.push_back(std::move(a));
  trees.push_back(std::move(b));
  return Ct{Ct::All{std::move(trees)}};
}

Ct either(Ct a, Ct b) {
  if (auto* any = std::get_if<Ct::Any>(&a.v)) {
    any->trees.push_back(std::move(b));
    return a;
  }
  std::vector<Ct> trees;
  trees.push_back(std::move(a));
  trees.push_back(std::move(b));
  return Ct{Ct::Any{std::move(trees)}};
}

R<Ct> Elab::cond_here(const ast::Expr& cond) {
  if (const auto* u = std::get_if<E::Unary>(&cond.kind); u && u->op == "!") {
    KIV_TRY(Ct inner, nested(*this, *u->operand, [&] { return cond_here(*u->operand); }));
    return negated(std::move(inner));
  }
  if (const auto* b = std::get_if<E::Binary>(&cond.kind)) {
    if (b->op == "&&" || b->op == "||") {
      KIV_TRY(Ct left, nested(*this, *b->left, [&] { return cond_here(*b->left); }));
      return cond_then(*this, b->op, std::move(left), *b->right);
    }
    if (b->op == "==" || b->op == "!=") {
      if (const auto* neg = std::get_if<E::Unary>(&b->left->kind); neg && neg->op == "!") {
        if (const std::optional<std::string> name = bit_name(*neg->operand)) {
          return fail("Q305", cond.loc, "write `" + *name + " != v` rather than negating a comparison");
        }
      }
    }
    if (is_comparison(b->op)) {
      // A register too wide to compare is named before the number it is
      // compared with is read: a number too large to hold would otherwise
      // hide the limit that refuses the comparison whatever the number.
      R<Ev> left = cond_operand(*b->left);
      if (left.ok()) KIV_CHECK(within_condition(*left, cond.loc));
      R<Ev> right = cond_operand(*b->right);
      if (right.ok()) KIV_CHECK(within_condition(*right, cond.loc));
      if (!left.ok()) return std::move(left).error();
      if (!right.ok()) return std::move(right).error();
      return compared(*this, b->op, std::move(*left), std::move(*right), *b->left, *b->right, cond.loc);
    }
  }
  if (const auto* c = std::get_if<E::Chain>(&cond.kind)) {
    const std::string_view first = c->rest.front().first;
    if (first == "&&" || first == "||") {
      KIV_TRY(Ct tree, nested(*this, *c->first, [&] { return cond_here(*c->first); }));
      for (const auto& [op, operand] : c->rest) {
        KIV_CHECK(tick(operand.loc));
        KIV_TRY(Ct next, cond_then(*this, op, std::move(tree), operand));
        tree = std::move(next);
      }
      return tree;
    }
  }
  KIV_TRY(Ev x, cond_operand(cond));
  if (const auto* val = std::get_if<Ev::Value>(&x.v)) {
    const std::optional<bool> t = truth(val->val);
    if (!t) return fail("Q110", cond.loc, "a condition is true or false, not " + std::string(val->val.kind_word()));
    return Ct{Ct::Const{*t}};
  }
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
    if (b->list->size() == 1) return fold(Ct{Ct::Compare{{b->list->front()}, 1, 1}});
    return fail("Q303", cond.loc, "compare the register `" + b->name + "` with a number, as `" + b->name + " == 3`");
  }
  if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) return fail("Q302", cond.loc, not_bit_register(q->name));
  return fail("Q116", cond.loc, std::get<Ev::Unknown>(x.v).reason);
}

R<Ev> Elab::cond_operand(const ast::Expr& e) {
  if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
    static constexpr std::string_view kConstants[] = {"pi", "π", "tau", "τ", "euler", "ℯ"};
    bool constant = false;
    for (std::string_view c : kConstants) constant = constant || id->text == c;
    if (!lookup(id->text) && !constant) return fail("Q302", e.loc, not_bit_register(id->text));
  }
  return ev(e);
}

Done Elab::within_condition(const Ev& operand, const ast::Loc& at) const {
  const auto* bits = std::get_if<Ev::Bits>(&operand.v);
  if (bits != nullptr && bits->list->size() > 64) return fail("Q307", at, "a condition reads at most 64 bits");
  return Unit{};
}

R<Ct> Elab::compare_bits(const std::vector<std::uint32_t>& bits, std::string_view op, i128 number,
                         const ast::Loc& at) {
  const std::size_t n = bits.size();
  if (n > 64) return fail("Q307", at, "a condition reads at most 64 bits");
  const i128 limit = i128{1} << n;  // n ≤ 64, so 2^n fits
  if (op == "==" || op == "!=") {
    if (number < 0 || number >= limit) {
      return fail("Q304", at, value::decimal(number) + " does not fit in " + std::to_string(n) + " bits");
    }
    return fold(Ct{Ct::Compare{bits, static_cast<std::uint64_t>(number), static_cast<std::uint8_t>(op == "==")}});
  }
  // x < w: x agrees with w above some position where w has 1 and x has 0.
  auto less_than = [&](i128 w) -> Ct {
    if (w <= 0) return Ct{Ct::Const{false}};
    if (w >= limit) return Ct{Ct::Const{true}};
    std::vector<Ct> terms;
    for (std::size_t i = n; i-- > 0;) {
      if (((w >> i) & 1) == 0) continue;
      const auto above = static_cast<std::uint64_t>((w >> i) & ~i128{1});
      std::vector<std::uint32_t> part(bits.begin() + static_cast<std::ptrdiff_t>(i), bits.end());
      terms.push_back(Ct{Ct::Compare{std::move(part), above, 1}});
    }
    if (terms.size() == 1) return std::move(terms.front());
    return Ct{Ct::Any{std::move(terms)}};
  };
  // Numbers here are bounded by the 128-bit reading of literals; one more
  // than the largest would wrap, and every such bound lies past 2^64 anyway.
  const i128 largest = static_cast<i128>(~u128{0} >> 1);
  const i128 next = number == largest ? limit : number + 1;
  Ct tree{Ct::Const{false}};
  if (op == "<") {
    tree = less_than(number);
  } else if (op == "<=") {
    tree = less_than(next);
  } else if (op == ">") {
    tree = negated(less_than(next));
  } else if (op == ">=") {
    tree = negated(less_than(number));
  } else {
    internal_fault("a comparison of measured bits by an operator that does not compare");
  }
  return fold(tree);
}

std::optional<std::string> Elab::bit_name(const ast::Expr& e) const {
  const ast::Expr* at = &e;
  while (const auto* ix = std::get_if<E::Index>(&at->kind)) at = ix->base.get();
  const auto* id = std::get_if<E::Ident>(&at->kind);
  if (!id) return std::nullopt;
  const Binding* b = lookup(id->text);
  if (!b || !std::holds_alternative<Binding::Bits>(b->v)) return std::nullopt;
  return id->text;
}

Done Elab::jump_false(const Ct& tree, std::vector<std::size_t>& pending) {
  return std::visit(
      [&](const auto& t) -> Done {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, Ct::Const>) {
          if (!t.value) jump(pending);
        } else if constexpr (std::is_same_v<T, Ct::Compare>) {
          pending.push_back(steps.size());
          steps.emplace_back(instr::Branch{t.bits, t.value, t.equal, kPending});
        } else if constexpr (std::is_same_v<T, Ct::Not>) {
          return jump_true(*t.tree, pending);
        } else if constexpr (std::is_same_v<T, Ct::All>) {
          for (const Ct& part : t.trees) KIV_CHECK(jump_false(part, pending));
        } else {
          // Any: every alternative but the last jumps into the body when it
          // holds; the last one decides the jump past it.
          std::vector<std::size_t> into;
          for (std::size_t i = 0; i + 1 < t.trees.size(); ++i) KIV_CHECK(jump_true(t.trees[i], into));
          if (!t.trees.empty()) KIV_CHECK(jump_false(t.trees.back(), pending));
          patch(into, steps.size());
        }
        return Unit{};
      },
      tree.v);
}

Done Elab::jump_true(const Ct& tree, std::vector<std::size_t>& pending) {
  return std::visit(
      [&](const auto& t) -> Done {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, Ct::Const>) {
          if (t.value) jump(pending);
        } else if constexpr (std::is_same_v<T, Ct::Compare>) {
          pending.push_back(steps.size());
          steps.emplace_back(instr::Branch{t.bits, t.value, static_cast<std::uint8_t>(1 - t.equal), kPending});
        } else if constexpr (std::is_same_v<T, Ct::Not>) {
          return jump_false(*t.tree, pending);
        } else if constexpr (std::is_same_v<T, Ct::All>) {
          std::vector<std::size_t> past;
          for (std::size_t i = 0; i + 1 < t.trees.size(); ++i) KIV_CHECK(jump_false(t.trees[i], past));
          if (!t.trees.empty()) KIV_CHECK(jump_true(t.trees.back(), pending));
          patch(past, steps.size());
        } else {
          for (const Ct& part : t.trees) KIV_CHECK(jump_true(part, pending));
        }
        return Unit{};
      },
      tree.v);
}

void Elab::jump(std::vector<std::size_t>& pending) {
  pending.push_back(steps.size());
  steps.emplace_back(instr::Jump{kPending});
}

}  // namespace kiv_zuverur::qasm::elab
