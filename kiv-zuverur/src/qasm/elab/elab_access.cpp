// Registers, arrays and element access: indices into positions, element
// reads and writes, the qubit and bit numbers of operands, register sizes,
// the bound on bits, and array values fitted to declared shapes.
#include <algorithm>
#include <span>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace v = value::v;

// The advice of a refusal of an undeclared register: its declaration as the
// program's own version writes it.
std::string declare_first(bool qubits, const std::string& name, std::uint8_t version) {
  // Any version other than Two, an unstated one included, gets the newer spelling. For a missing
  // qubit register `q`, version Two is told `qreg q[2];` and the others `qubit[2] q;`.
  const bool two = version == static_cast<std::uint8_t>(ast::LangVersion::Two);
  const std::string example = two ? std::string(qubits ? "qreg " : "creg ") + name + "[2];"
                                  : std::string(qubits ? "qubit[2] " : "bit[2] ") + name + ";";
  return "no " + std::string(qubits ? "qubit" : "bit") + " register named " + name + "; declare it first, e.g. `" +
         example + "`";
}

using Positions = std::vector<std::size_t>;

// Below this many qubits a reference is checked for repeats by comparing
// pairs; above it by a table of flags.
constexpr std::size_t kPairwise = 32;

// Tells an index that picks one element from one that picks a slice. The set `{3}` is not plain
// although it names a single position, so callers test this as well as the count of positions.
bool is_plain(const ast::Expr& index) {
  return !std::holds_alternative<E::Set>(index.kind) && !std::holds_alternative<E::Range>(index.kind);
}

// One position from a plain index: negative counts from the end.
R<i128> position(Elab& el, std::string_view what, std::size_t length, const ast::Expr& e) {
  // With length 4, a written -1 becomes 3, while -5 becomes -1 and is refused, as is 4. The
  // refusal quotes the number as written, not the shifted one. With length 0 every index is
  // refused.
  KIV_TRY(const i128 written, el.int_of(e));
  const i128 len = static_cast<i128>(length);
  const i128 p = written < 0 ? written + len : written;
  if (p < 0 || p >= len) {
    return el.fail("Q107", e.loc,
                   std::string(what) + "[" + value::decimal(written) + "] is outside " + std::string(what) +
                       ", which has " + std::to_string(length));
  }
  return p;
}

// The positions one index names, in the order it names them.
R<Positions> select_one(Elab& el, std::string_view what, std::size_t length, const ast::Expr& index) {
  Positions out;
  // The members of a set keep their written order and their repeats, so `{2,0,2}` gives 2, 0, 2.
  // One member outside the length refuses the whole set.
  if (const auto* set = std::get_if<E::Set>(&index.kind)) {
    for (const ast::Expr& member : set->items) {
      KIV_TRY(const i128 p, position(el, what, length, member));
      out.push_back(static_cast<std::size_t>(p));
    }
    return out;
  }
  const auto* range = std::get_if<E::Range>(&index.kind);
  if (!range) {
    KIV_TRY(const i128 p, position(el, what, length, index));
    out.push_back(static_cast<std::size_t>(p));
    return out;
  }
  // A range includes both of its ends. Over a length of 6, start 1, step 2 and end 5 give 1, 3, 5.
  // The start and end go through position(), so they may count from the end and are refused when
  // outside; the step is a plain signed number.
  i128 start = 0;
  if (range->start) {
    KIV_TRY(const i128 s, position(el, what, length, *range->start));
    start = s;
  }
  i128 step = 1;
  if (range->step) {
    KIV_TRY(const i128 s, el.int_of(*range->step));
    // A step of 0 would never move the loop below past its first position.
    if (s == 0) return el.fail("Q313", index.loc, "a range's step is not 0");
    step = s;
  }
  // For length 0 and a positive step this is -1, so the loop does not run and the range is empty
  // rather than refused.
  i128 end = step > 0 ? static_cast<i128>(length) - 1 : 0;
  if (range->end) {
    KIV_TRY(const i128 e, position(el, what, length, *range->end));
    end = e;
  }
  // The defaults may lie outside an empty register; positions never do.
  // A step longer than the register ends the range after one position, so
  // the sum below stays far inside 128 bits.
  const i128 len = static_cast<i128>(length);
  // The sign of the step picks the comparison. From 5 down to 0 by -2 this gives 5, 3, 1 and stops
  // when p reaches -1.
  for (i128 p = start; step > 0 ? p <= end : p >= end; p += step) {
    if (p < 0 || p >= len) break;
    out.push_back(static_cast<std::size_t>(p));
    if (step > len || step < -len) break;
  }
  return out;
}

// The truth of a value written into bits.
bool bit_truth(const Val& w) {
  // Bits count as true when at least one of them is set. A kind not listed here, such as an array,
  // counts as false.
  if (const auto* i = std::get_if<v::Int>(&w.kind)) return i->value != 0;
  if (const auto* f = std::get_if<v::Float>(&w.kind)) return f->value != 0.0;
  if (const auto* a = std::get_if<v::Angle>(&w.kind)) return a->radians != 0.0;
  if (const auto* b = std::get_if<v::Bool>(&w.kind)) return b->value;
  if (const auto* bits = std::get_if<v::Bits>(&w.kind)) {
    for (std::uint8_t bit : bits->bits) {
      if (bit) return true;
    }
  }
  return false;
}

// Builds the one refusal shared by set_in's two dead ends: an integer value whose declared type is
// not an integer, and a value or declared type that is not an array.
Diagnostic nothing_to_set(const Elab& el, std::string_view name, const ast::Loc& at) {
  return el.fail("Q110", at, "`" + std::string(name) + "` has no elements to set");
}

// Takes the old value by value and hands back the changed one, recursing one dimension for each
// plain index. After a refusal the partly moved value is dropped with the parameter, so no
// half-changed result is returned.
R<Val> set_in(Elab& el, Val value, std::span<const ast::Expr> indices, Val w, const Ty& declared,
              std::string_view name, const ast::Loc& at) {
  if (auto* i = std::get_if<v::Int>(&value.kind)) {
    if (!std::holds_alternative<Ty::Int>(declared.kind) && !std::holds_alternative<Ty::Uint>(declared.kind)) {
      return nothing_to_set(el, name, at);
    }
    if (indices.size() != 1) return el.fail("Q110", at, "`" + std::string(name) + "` has one dimension");
    KIV_TRY(const Positions pos, select_one(el, name, 64, indices.front()));
    // The bits are changed in the unsigned 128-bit form, where a negative integer shows its two's
    // complement bits. Positions lie in 0 to 63, so the shift stays in range. Setting bit 1 of 5
    // gives 7.
    auto bits = static_cast<u128>(i->value);
    const bool one = bit_truth(w);
    for (std::size_t p : pos) {
      const u128 mask = u128{1} << p;
      bits = one ? bits | mask : bits & ~mask;
    }
    // The changed bits may no longer fit the declared width, so the number goes through the same
    // conversion as any other value written to this type.
    return el.coerce(value::int_val(static_cast<i128>(bits)), declared, name, at);
  }
  if (auto* b = std::get_if<v::Bits>(&value.kind)) {
    if (indices.size() != 1) return el.fail("Q110", at, "`" + std::string(name) + "` has one dimension");
    KIV_TRY(const Positions pos, select_one(el, name, b->bits.size(), indices.front()));
    const std::uint8_t one = bit_truth(w) ? 1 : 0;
    for (std::size_t p : pos) b->bits[p] = one;
    return value;
  }
  auto* arr = std::get_if<v::Array>(&value.kind);
  const auto* type = std::get_if<Ty::Array>(&declared.kind);
  if (!arr || !type) return nothing_to_set(el, name, at);
  const std::size_t d = type->dims.size();
  // An array type with no dimensions listed still takes one index, hence the floor of 1.
  if (indices.size() > std::max<std::size_t>(d, 1)) {
    return el.fail("Q110", at, "`" + std::string(name) + "` has " + std::to_string(d) + " dimension(s)");
  }
  // The caller must give at least one index: both front() here and subspan(1) below rely on it.
  KIV_TRY(const Positions pos, select_one(el, name, arr->items.size(), indices.front()));
  // The type of one item: an array declared with dimensions 2, 3 has items that are arrays of
  // dimension 3, and an array of one dimension has items of the element type itself.
  const Ty inner = d < 2 ? *type->element
                         : Ty{Ty::Array{type->element, std::vector<std::size_t>(type->dims.begin() + 1, type->dims.end())}};
  const std::span<const ast::Expr> rest = indices.subspan(1);
  if (pos.size() == 1 && is_plain(indices.front())) {
    Val& slot = arr->items[pos.front()];
    if (rest.empty()) {
      KIV_TRY(Val converted, el.coerce(std::move(w), inner, name, at));
      slot = std::move(converted);
    } else {
      // The slot is moved into the recursion and filled again from its result, which avoids
      // copying the inner array at each level.
      KIV_TRY(Val updated, set_in(el, std::move(slot), rest, std::move(w), inner, name, at));
      slot = std::move(updated);
    }
    return value;
  }
  auto* from = std::get_if<v::Array>(&w.kind);
  if (!from) return el.fail("Q110", at, "a slice of `" + std::string(name) + "` is set from an array");
  // A slice must come last among the indices, and the array written into it must hold exactly one
  // value for each position.
  if (!rest.empty() || from->items.size() != pos.size()) {
    return el.fail("Q110", at,
                   "a slice of " + std::to_string(pos.size()) + " of `" + std::string(name) + "` set from " +
                       std::to_string(from->items.size()) + " values");
  }
  // Values pair with positions in the order the index names them: setting `{2,0}` from 7, 9 puts 7
  // at position 2 and 9 at position 0. If a position is named twice, the later value stays.
  for (std::size_t k = 0; k < pos.size(); ++k) {
    KIV_TRY(Val converted, el.coerce(std::move(from->items[k]), inner, name, at));
    arr->items[pos[k]] = std::move(converted);
  }
  return value;
}

// Works on one dimension per call: it first cuts a flat list into rows if it can, then checks the
// count, then fits each item to the remaining dimensions.
R<std::vector<Val>> shape_in(Elab& el, std::vector<Val> values, const Ty& element, std::span<const std::size_t> dims,
                             std::string_view name, const ast::Loc& at) {
  // With no dimensions to check, nested arrays keep whatever shape they have and only their
  // innermost values are converted to the element type.
  if (dims.empty()) {
    for (Val& item : values) {
      if (auto* inner = std::get_if<v::Array>(&item.kind)) {
        KIV_TRY(std::vector<Val> fitted, shape_in(el, std::move(inner->items), element, dims, name, at));
        inner->items = std::move(fitted);
      } else {
        KIV_TRY(Val converted, el.coerce(std::move(item), element, name, at));
        item = std::move(converted);
      }
    }
    return values;
  }
  if (dims.size() >= 2) {
    bool flat = true;
    // An empty list also counts as flat, which is how an array with a dimension of 0 reaches the
    // case of empty rows below.
    for (const Val& item : values) flat = flat && !std::holds_alternative<v::Array>(item.kind);
    // The product of the inner dimensions, and of all of them, held in 128 bits.
    u128 row = 1;
    // The loop stops once row passes 64 bits, so each multiplication has two factors below 2^64
    // and cannot overflow 128 bits.
    for (std::size_t k = 1; k < dims.size() && row <= std::numeric_limits<std::uint64_t>::max(); ++k) row *= dims[k];
    // This product may wrap when row is above 64 bits, so the condition below tests row before it
    // uses the product.
    const u128 all = row * dims[0];
    // Dimensions 2, 3 with six plain values give row 3 and all 6, so the values become two rows of
    // three. With dimensions 2, 2, 3, twelve values become two rows of six here, and the recursion
    // cuts each of those into two of three. Any other count is left for the size check below to
    // refuse.
    if (flat && row <= std::numeric_limits<std::uint64_t>::max() && all == values.size()) {
      std::vector<Val> rows;
      if (row == 0) {
        // Rows of no elements: d0 empty rows, each one counted as a value made.
        KIV_CHECK(el.make(dims[0] <= kValueLimit / 32, 32 * std::uint64_t{dims[0]} + 32, at));
        rows.assign(dims[0], Val{v::Array{}});
      } else {
        const auto width = static_cast<std::size_t>(row);
        rows.reserve(dims[0]);
        for (std::size_t r = 0; r < dims[0]; ++r) {
          // Moves each stretch of values out of the flat list, which is replaced once all the rows
          // are built.
          std::vector<Val> cut(std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>(r * width)),
                               std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>((r + 1) * width)));
          rows.push_back(Val{v::Array{std::move(cut)}});
        }
      }
      values = std::move(rows);
    }
  }
  // Rows cut above always pass this; it catches lists that were written nested or with the wrong
  // number of values.
  if (values.size() != dims[0]) {
    return el.fail("Q110", at,
                   "`" + std::string(name) + "` holds " + std::to_string(dims[0]) + " values in this dimension, given " +
                       std::to_string(values.size()));
  }
  const std::span<const std::size_t> rest = dims.subspan(1);
  for (Val& item : values) {
    if (rest.empty()) {
      KIV_TRY(Val converted, el.coerce(std::move(item), element, name, at));
      item = std::move(converted);
      continue;
    }
    // Reached by a mixed list such as `[[1, 2], 3]`, which is not flat and so was not cut into
    // rows.
    auto* inner = std::get_if<v::Array>(&item.kind);
    if (!inner) {
      return el.fail("Q110", at, "`" + std::string(name) + "` holds arrays here, not " + std::string(item.kind_word()));
    }
    KIV_TRY(std::vector<Val> fitted, shape_in(el, std::move(inner->items), element, rest, name, at));
    inner->items = std::move(fitted);
  }
  return values;
}

// The first qubit a list names twice, or nothing.
std::optional<std::uint32_t> repeated(const std::vector<std::uint32_t>& list, std::uint32_t n_qubits) {
  // Both methods return the qubit whose second mention comes first: for 5, 7, 7, 5 that is 7.
  // Pairs need no table sized by the whole program, and 32 entries take at most 496 comparisons.
  if (list.size() <= kPairwise) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (list[j] == list[i]) return list[i];
      }
    }
    return std::nullopt;
  }
  std::vector<std::uint8_t> seen(n_qubits, 0);
  std::vector<std::uint32_t> beyond;
  for (std::uint32_t q : list) {
    if (q < n_qubits) {
      if (seen[q]) return q;
      seen[q] = 1;
    } else {
      // Numbers at or past n_qubits have no flag in the table, so they are compared with one
      // another instead of indexing outside it.
      for (std::uint32_t b : beyond) {
        if (b == q) return q;
      }
      beyond.push_back(q);
    }
  }
  return std::nullopt;
}

}  // namespace

// Accepts 0 to 4294967295, both included. A value that has no integer reading is refused in the
// same way as one outside that range.
R<std::size_t> Elab::size(const ast::Expr& e) {
  KIV_TRY(const Val val, known(e));
  const std::optional<i128> n = val.integer();
  if (!n || *n < 0 || *n > std::numeric_limits<std::uint32_t>::max()) {
    return fail("Q110", e.loc, show(val) + " is not a register size or index");
  }
  return static_cast<std::size_t>(*n);
}

// For targets of a single dimension, where exactly one index is allowed; arrays call select_one
// for each of their indices instead.
R<std::vector<std::size_t>> Elab::select(std::string_view what, std::size_t length,
                                         const std::vector<ast::Expr>& indices, const ast::Loc& at) {
  if (indices.size() != 1) return fail("Q110", at, "`" + std::string(what) + "` has one dimension");
  return select_one(*this, what, length, indices.front());
}

R<Ev> Elab::element(Val target, const std::vector<ast::Expr>& indices, const ast::Expr& e) {
  if (const auto* i = std::get_if<v::Int>(&target.kind)) {
    KIV_TRY(const Positions pos, select("the integer", 64, indices, e.loc));
    // The bits come out in the order the index names them: positions `{0,2}` of 6 give 0, 1. A
    // single position gives a bool, even when it was written as a set or a range.
    const auto bits = static_cast<u128>(i->value);
    std::vector<std::uint8_t> out;
    out.reserve(pos.size());
    for (std::size_t p : pos) out.push_back(static_cast<std::uint8_t>((bits >> p) & 1));
    if (out.size() == 1) return Ev{Ev::Value{value::bool_val(out.front() != 0)}};
    return Ev{Ev::Value{Val{v::Bits{std::move(out)}}}};
  }
  if (const auto* b = std::get_if<v::Bits>(&target.kind)) {
    KIV_TRY(const Positions pos, select("the bits", b->bits.size(), indices, e.loc));
    // Unlike the integer case, a set or range naming one position still gives bits of length 1;
    // only a plain index gives a bool.
    if (pos.size() == 1 && is_plain(indices.front())) return Ev{Ev::Value{value::bool_val(b->bits[pos.front()] != 0)}};
    std::vector<std::uint8_t> out;
    out.reserve(pos.size());
    for (std::size_t p : pos) out.push_back(b->bits[p]);
    return Ev{Ev::Value{Val{v::Bits{std::move(out)}}}};
  }
  if (!std::holds_alternative<v::Array>(target.kind)) {
    return fail("Q110", e.loc, std::string(target.kind_word()) + " has no elements");
  }
  Val current = std::move(target);
  for (const ast::Expr& index : indices) {
    auto* arr = std::get_if<v::Array>(&current.kind);
    if (!arr) return fail("Q110", e.loc, "an index into something that is not an array");
    KIV_TRY(const Positions pos, select_one(*this, "the array", arr->items.size(), index));
    if (pos.size() == 1 && is_plain(index)) {
      // The item lives inside current, so it is moved out first; assigning it straight to current
      // would overwrite the array that still owns it.
      Val chosen = std::move(arr->items[pos.front()]);
      current = std::move(chosen);
      continue;
    }
    std::vector<Val> chosen;
    chosen.reserve(pos.size());
    // Copied, not moved, because a set may name the same position twice and the second mention
    // needs the item intact.
    for (std::size_t p : pos) chosen.push_back(arr->items[p]);
    current = Val{v::Array{std::move(chosen)}};
  }
  return Ev{Ev::Value{std::move(current)}};
}

// The changed value is returned, not stored, so the caller has to put it back where the old one
// came from.
R<Val> Elab::set_element(Val value, const std::vector<ast::Expr>& indices, Val new_value, const Ty& declared,
                         std::string_view name, const ast::Loc& at) {
  return set_in(*this, std::move(value), indices, std::move(new_value), declared, name, at);
}

// The recursion works on a span, so each level drops its first dimension without copying the list.
R<std::vector<Val>> Elab::shape(std::vector<Val> values, const Ty& element, const std::vector<std::size_t>& dims,
                                std::string_view name, const ast::Loc& at) {
  return shape_in(*this, std::move(values), element, dims, name, at);
}

// Tells whether the short path in qubits_of may be used: no tangents are kept, the work, bit and
// step limits all stand at their largest values, and the depth has more than three levels to
// spare.
bool Elab::reads_plainly() const {
  constexpr auto kMost64 = std::numeric_limits<std::uint64_t>::max();
  constexpr auto kMost32 = std::numeric_limits<std::uint32_t>::max();
  return !tangents && work_limit == kMost64 && bit_limit == kMost32 && step_limit == kMost64 &&
         depth + 3 < kDepthLimit;
}

// An empty result is not a refusal; it only sends qubits_of on to its general path. That covers an
// unknown name, a binding that is not qubits, a single qubit and an index past the end.
std::optional<std::uint32_t> Elab::register_qubit(std::string_view name, u128 index) const {
  if (name.empty() || name.front() == '$') return std::nullopt;
  // The named constants are read before any binding.
  if (name == "pi" || name == "tau" || name == "euler" || name == "π" || name == "τ" || name == "ℯ") {
    return std::nullopt;
  }
  const Binding* b = lookup(name);
  const auto* q = b ? std::get_if<Binding::Qubits>(&b->v) : nullptr;
  // The index is compared in 128 bits before it is narrowed, so a huge literal cannot wrap round
  // to a valid position.
  if (!q || q->single || index >= q->list->size()) return std::nullopt;
  return (*q->list)[static_cast<std::size_t>(index)];
}

R<std::vector<std::uint32_t>> Elab::qubits_of(const ast::Expr& operand) {
  // The usual operand, a register indexed by a whole number (`q[3]`), read
  // at once. A whole number is exact as a double below 2^53, so OpenQASM 2's
  // reading of it as a real number gives the same position.
  if (reads_plainly()) {
    const auto* ix = std::get_if<E::Index>(&operand.kind);
    const auto* base = ix && ix->items.size() == 1 ? std::get_if<E::Ident>(&ix->base->kind) : nullptr;
    const auto* index = base ? std::get_if<E::Int>(&ix->items.front().kind) : nullptr;
    if (index) {
      if (const std::optional<std::uint32_t> q = register_qubit(base->text, index->value)) {
        return std::vector<std::uint32_t>{*q};
      }
    }
  }
  // The name is checked before the operand is evaluated, so that an undeclared register is
  // answered with the declaration to write.
  if (const std::optional<std::string> base = base_name(operand); base && !lookup(*base) && !is_physical(*base)) {
    if (base->front() == '$') {
      // A physical qubit past any number this service reads.
      return fail("Q111", operand.loc,
                  *base + ": this service reads programs of at most " + std::to_string(kQubitLimit) + " qubits");
    }
    return fail("Q102", operand.loc, declare_first(true, *base, version));
  }
  KIV_TRY(const Ev x, reference(operand));
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
    return fail("Q110", operand.loc, "`" + b->name + "` is a bit register, not qubits");
  }
  const auto* q = std::get_if<Ev::Qubits>(&x.v);
  if (!q) return fail("Q110", operand.loc, "expected qubits");
  // A repeat within one operand is refused here, whereas qubit_list merges repeats between
  // operands.
  if (const std::optional<std::uint32_t> twice = repeated(*q->list, n_qubits)) {
    return fail("Q109", operand.loc, "qubit " + std::to_string(*twice) + " named twice in one reference");
  }
  return *q->list;
}

// Gives the distinct qubits of several operands in order of first mention. In a program whose only
// register is `q` of three qubits, `q[1], q` gives 1, 0, 2. No operands at all means every qubit,
// in rising order.
R<std::vector<std::uint32_t>> Elab::qubit_list(const std::vector<ast::Expr>& operands) {
  if (operands.empty()) {
    std::vector<std::uint32_t> all(n_qubits);
    for (std::uint32_t q = 0; q < n_qubits; ++q) all[q] = q;
    return all;
  }
  // One operand needs no merging, since qubits_of has already refused repeats inside it.
  if (operands.size() == 1) return qubits_of(operands.front());
  std::vector<std::uint32_t> out;
  std::vector<std::uint8_t> seen(n_qubits, 0);
  for (const ast::Expr& operand : operands) {
    KIV_TRY(const std::vector<std::uint32_t> list, qubits_of(operand));
    for (std::uint32_t q : list) {
      if (q < n_qubits) {
        if (seen[q]) continue;
        // The flags are sized once, before the operands are read, so a number at or past that size
        // is looked for in the result itself.
        seen[q] = 1;
      } else if (std::find(out.begin(), out.end(), q) != out.end()) {
        continue;
      }
      out.push_back(q);
    }
  }
  return out;
}

// The base name is looked up first, so an undeclared name and a classical variable each get their
// own refusal before the operand is evaluated.
R<Numbers> Elab::bits_of(const ast::Expr& operand) {
  if (const std::optional<std::string> base = base_name(operand)) {
    const Binding* b = lookup(*base);
    if (!b) {
      return fail("Q102", operand.loc, declare_first(false, *base, version));
    }
    if (const auto* var = std::get_if<Binding::Variable>(&b->v)) {
      return fail("Q128", operand.loc,
                  "`" + *base + "` is " + var->ty.name() +
                      ", not bits: a measurement writes bits, and the reader holds no other value that a measurement "
                      "sets at run time");
    }
  }
  KIV_TRY(const Ev x, reference(operand));
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) return b->list;
  if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) {
    return fail("Q110", operand.loc, "`" + q->name + "` is qubits, not bits");
  }
  return fail("Q110", operand.loc, "expected bits");
}

// Only checks and leaves the counters as they are, so the caller still has to add the new bits.
Done Elab::bit_bound(std::uint32_t count, const ast::Loc& at) {
  // Starting from a 64-bit count keeps the sum from wrapping at 32 bits. Reaching the limit
  // exactly is allowed: with a limit of 100, 60 bits and 30 hidden ones, 10 more pass and 11 are
  // refused.
  const std::uint64_t total = std::uint64_t{count} + n_bits + hidden_bits;
  if (total > bit_limit) {
    return fail("Q323", at, std::to_string(total) + " bits; the program is held to " + std::to_string(bit_limit));
  }
  return Unit{};
}

}  // namespace kiv_zuverur::qasm::elab
