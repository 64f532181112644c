#include "engine/run/dynamic.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_set>

#include "numeric/tolerance.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::dynamic {

namespace {

using Word = std::uint64_t;
using zuverur_tableau::Clifford;
using zuverur_tableau::TableauError;

Error no_outcome(std::uint32_t qubit, bool outcome) {
  return Error{"qubit " + std::to_string(qubit) + " cannot read " + (outcome ? "1" : "0")};
}

Error limit_reached(std::uint64_t limit) {
  return Error{"this program's measurements branch into more states at once than the job's memory holds (" +
               std::to_string(limit) + "); measure fewer qubits in the middle of the circuit, or use fewer qubits"};
}

// The reader never makes a step that names an op past the list; a step list
// built some other way is refused instead of read out of bounds.
Error no_such_op(std::size_t op, std::size_t count) {
  return Error::internal("a step names op " + std::to_string(op) + " of " + std::to_string(count));
}

// A uniform strictly between 0 and 1 from the walk's generator.
double draw(std::uint64_t& rng) {
  splitmix::SplitMix64 gen(rng);
  const std::uint64_t z = gen.next();
  rng = gen.state();
  return (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
}

double clamp01(double p) { return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p); }

// Where a step sends the walk next: the following step, or a Branch's or a
// Jump's target.
std::size_t next_step(const qasm::Instr& step, std::size_t pc, const std::vector<bool>& bits) {
  if (const auto* jump = std::get_if<qasm::instr::Jump>(&step)) return jump->target;
  const auto& branch = std::get<qasm::instr::Branch>(step);
  const bool holds = qasm::branch_holds(branch, [&bits](std::uint32_t b) { return b < bits.size() && bits[b]; });
  return holds ? pc + 1 : branch.target;
}

// The outcome text of a branch's bits: the highest of the first `length` bits
// first.
std::string outcome_text(const std::vector<bool>& bits, std::uint32_t length) {
  std::string text(length, '0');
  for (std::uint32_t b = 0; b < length && b < bits.size(); ++b) {
    if (bits[b]) text[length - 1 - b] = '1';
  }
  return text;
}

// The qubit and, for a Measure, the bit of a step that measures.
struct Measured {
  std::uint32_t qubit = 0;
  std::optional<std::uint32_t> bit;  // absent for a Reset
};

// Takes the outcome on an engine: collapse, the qubit set back to 0 after a
// Reset that read 1, the bit written for a Measure.
template <Engine E>
Status settle(E& engine, std::vector<bool>& bits, const Measured& m, bool outcome) {
  KIV_CHECK(engine.collapse(m.qubit, outcome));
  if (outcome && !m.bit) KIV_CHECK(engine.flip(m.qubit));
  if (m.bit && *m.bit < bits.size()) bits[*m.bit] = outcome;
  return success();
}

Word row_bit(std::size_t row) { return Word{1} << (row % 64); }

// The first stabilizer row (n … 2n-1) with an x bit in the column.
std::optional<std::size_t> first_stabilizer_row(const Word* column, std::size_t n) {
  for (std::size_t w = n / 64; w * 64 < 2 * n; ++w) {
    Word m = column[w];
    if (w == n / 64) m &= ~(row_bit(n) - 1);
    if (m == 0) continue;
    const std::size_t row = w * 64 + static_cast<std::size_t>(std::countr_zero(m));
    if (row < 2 * n) return row;
    return std::nullopt;
  }
  return std::nullopt;
}

// One tableau row read out: the qubits where it is not the identity, its x
// and z bits there, and its sign.
struct RowLetters {
  std::vector<std::uint32_t> qubits;
  std::vector<std::uint8_t> xs;
  std::vector<std::uint8_t> zs;
  bool sign = false;
};

RowLetters letters_of(const zuverur_tableau::Tableau& t, std::size_t row) {
  RowLetters out;
  const std::size_t w = row / 64;
  const Word b = row_bit(row);
  for (std::uint32_t q = 0; q < t.qubits; ++q) {
    const bool x = (t.x_col(q)[w] & b) != 0;
    const bool z = (t.z_col(q)[w] & b) != 0;
    if (!x && !z) continue;
    out.qubits.push_back(q);
    out.xs.push_back(x);
    out.zs.push_back(z);
  }
  out.sign = (t.signs[w] & b) != 0;
  return out;
}

// Every row in `rows` (a word of 64 rows) becomes itself times row p, its
// sign by the phase rule: the sum over the qubits of the exponents of i that
// the letter products give, plus twice both signs, counted modulo 4 for the
// 64 rows at once in two bit planes.
void multiply_rows(zuverur_tableau::Tableau& t, std::size_t w, Word rows, const RowLetters& p) {
  Word lo = 0, hi = 0;
  for (std::size_t i = 0; i < p.qubits.size(); ++i) {
    const Word x2 = t.x_col(p.qubits[i])[w];
    const Word z2 = t.z_col(p.qubits[i])[w];
    Word plus = 0, minus = 0;
    if (p.xs[i] && !p.zs[i]) {  // X times Y gives +i, X times Z gives −i
      plus = x2 & z2;
      minus = z2 & ~x2;
    } else if (!p.xs[i] && p.zs[i]) {  // Z times X gives +i, Z times Y gives −i
      plus = x2 & ~z2;
      minus = x2 & z2;
    } else {  // Y times Z gives +i, Y times X gives −i
      plus = z2 & ~x2;
      minus = x2 & ~z2;
    }
    hi ^= lo & plus;
    lo ^= plus;
    lo ^= minus;
    hi ^= lo & minus;
  }
  // The rows commute with row p, so the sum is 0 or 2: its high plane is the
  // new sign.
  const Word signs = hi ^ t.signs[w] ^ (p.sign ? ~Word{0} : Word{0});
  t.signs[w] = (t.signs[w] & ~rows) | (signs & rows);
  for (std::size_t i = 0; i < p.qubits.size(); ++i) {
    if (p.xs[i]) t.x_col(p.qubits[i])[w] ^= rows;
    if (p.zs[i]) t.z_col(p.qubits[i])[w] ^= rows;
  }
}

// Moves row `from` into row `to` on every column and the signs, and clears
// row `from`.
void move_row(zuverur_tableau::Tableau& t, std::size_t from, std::size_t to) {
  const Word fb = row_bit(from), tb = row_bit(to);
  const std::size_t fw = from / 64, tw = to / 64;
  auto move = [&](Word* column) {
    const bool set = (column[fw] & fb) != 0;
    column[tw] = set ? (column[tw] | tb) : (column[tw] & ~tb);
    column[fw] &= ~fb;
  };
  for (std::size_t q = 0; q < t.qubits; ++q) {
    move(t.x_col(q));
    move(t.z_col(q));
  }
  move(t.signs.data());
}

// ---- the walk of the expectation values ----

struct Pending {
  std::size_t next = 0;
  double weight = 1.0;
  std::vector<bool> bits;
};

Result<double> leaf_value(const Stabilizer& engine, const Observable& observable) {
  auto value = engine.tableau.expectation(observable);
  if (!value) return value.error().to_error();
  return static_cast<double>(value.value());
}
Result<double> leaf_value(const Dense& engine, const Observable& observable) {
  return engine.state.expectation(observable) + 0.0;  // −0.0 counts as +0.0
}
Result<double> leaf_value(const DenseOps& engine, const Observable& observable) {
  return engine.state.expectation(observable) + 0.0;
}

template <Engine E>
Result<Weighed> weigh(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                      E engine, const std::vector<Observable>& observables, std::uint64_t limit) {
  const std::vector<bool> skip = terminal(steps, ops);
  Weighed out;
  out.values.assign(observables.size(), 0.0);
  // The outcome-1 branches wait here with their engines; the outcome-0 branch
  // goes on at once, so leaves come depth first, outcome 0 before 1.
  std::vector<std::pair<E, Pending>> stack;
  stack.emplace_back(std::move(engine), Pending{0, 1.0, std::vector<bool>(width(steps, bits), false)});
  std::uint64_t live = 1;
  while (!stack.empty()) {
    E current = std::move(stack.back().first);
    Pending branch = std::move(stack.back().second);
    stack.pop_back();
    std::size_t pc = branch.next;
    while (pc < steps.size()) {
      const std::size_t j = pc++;
      const qasm::Instr& step = steps[j];
      if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
        KIV_CHECK(current.gate(g->op));
        continue;
      }
      Measured m;
      if (const auto* measure = std::get_if<qasm::instr::Measure>(&step)) {
        if (skip[j]) continue;
        m = Measured{measure->qubit, measure->bit};
      } else if (const auto* reset = std::get_if<qasm::instr::Reset>(&step)) {
        m = Measured{reset->qubit, std::nullopt};
      } else {
        pc = next_step(step, j, branch.bits);
        continue;
      }
      KIV_TRY(const double raw, current.prob_one(m.qubit));
      const double p = clamp01(raw);
      const bool zero_possible = 1.0 - p > tolerance::kNegligibleProbability;
      const bool one_possible = p > tolerance::kNegligibleProbability;
      if (zero_possible && one_possible) {
        if (live >= limit) return limit_reached(limit);
        ++live;
        E copy = current;
        std::vector<bool> copy_bits = branch.bits;
        KIV_CHECK(settle(copy, copy_bits, m, true));
        stack.emplace_back(std::move(copy), Pending{pc, branch.weight * p, std::move(copy_bits)});
        KIV_CHECK(settle(current, branch.bits, m, false));
        branch.weight = branch.weight * (1.0 - p);
      } else if (zero_possible) {
        KIV_CHECK(settle(current, branch.bits, m, false));
      } else if (one_possible) {
        KIV_CHECK(settle(current, branch.bits, m, true));
      } else {
        return Error{"a measurement with no possible outcome"};
      }
    }
    if (out.branches == kMostLeaves) {
      return Error{"this program's measurements branch " + std::to_string(kMostLeaves) +
                   "+ ways, more than the exact expectation values follow; ask for counts, whose shots split only "
                   "where they fall"};
    }
    for (std::size_t i = 0; i < observables.size(); ++i) {
      KIV_TRY(const double value, leaf_value(current, observables[i]));
      out.values[i] = value * branch.weight + out.values[i];
    }
    ++out.branches;
    if (!stack.empty()) --live;
  }
  return out;
}

}  // namespace

std::uint32_t width(const std::vector<qasm::Instr>& steps, std::uint32_t bits) {
  std::uint64_t most = bits;
  for (const qasm::Instr& step : steps) {
    if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) most = std::max<std::uint64_t>(most, std::uint64_t{m->bit} + 1);
    if (const auto* b = std::get_if<qasm::instr::Branch>(&step)) {
      for (std::uint32_t bit : b->bits) most = std::max<std::uint64_t>(most, std::uint64_t{bit} + 1);
    }
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(most, UINT32_MAX));
}

std::vector<bool> terminal(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops) {
  std::vector<bool> marks(steps.size(), false);
  std::unordered_set<std::uint32_t> qubits_later;
  std::unordered_set<std::uint32_t> bits_read_later;
  for (std::size_t j = steps.size(); j-- > 0;) {
    const qasm::Instr& step = steps[j];
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      if (g->op < ops.size()) qubits_later.insert(ops[g->op].qubits.begin(), ops[g->op].qubits.end());
    } else if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) {
      marks[j] = !qubits_later.contains(m->qubit) && !bits_read_later.contains(m->bit);
      qubits_later.insert(m->qubit);
    } else if (const auto* r = std::get_if<qasm::instr::Reset>(&step)) {
      qubits_later.insert(r->qubit);
    } else if (const auto* b = std::get_if<qasm::instr::Branch>(&step)) {
      bits_read_later.insert(b->bits.begin(), b->bits.end());
    }
  }
  return marks;
}

// ---- the engines ----

Result<Stabilizer> Stabilizer::make(const qasm::Program& program) {
  KIV_TRY(auto per_op, qasm::Program::clifford_ops(program.ops));
  auto tableau = zuverur_tableau::Tableau::create(program.qubit_count);
  if (!tableau) return tableau.error().to_error();
  auto ops = std::make_shared<std::vector<std::vector<Clifford>>>();
  ops->reserve(per_op.size());
  for (auto& [gates, qubits] : per_op) ops->push_back(std::move(gates));
  return Stabilizer{std::move(ops), std::move(tableau).value()};
}

Status Stabilizer::gate(std::size_t op) {
  if (op >= ops->size()) return no_such_op(op, ops->size());
  for (const Clifford& c : (*ops)[op]) {
    auto applied = tableau.apply(c);
    if (!applied) return applied.error().to_error();
  }
  return success();
}

Result<double> Stabilizer::prob_one(std::uint32_t qubit) {
  const std::size_t n = tableau.qubits;
  if (qubit >= n) return TableauError::qubit_out_of_range(qubit, static_cast<std::uint32_t>(n)).to_error();
  if (first_stabilizer_row(tableau.x_col(qubit), n)) return 0.5;
  return tableau.z_negative(qubit) ? 1.0 : 0.0;
}

// The measurement update of Aaronson and Gottesman with the outcome given
// instead of drawn.
Status Stabilizer::collapse(std::uint32_t qubit, bool outcome) {
  const std::size_t n = tableau.qubits;
  if (qubit >= n) return TableauError::qubit_out_of_range(qubit, static_cast<std::uint32_t>(n)).to_error();
  const std::optional<std::size_t> found = first_stabilizer_row(tableau.x_col(qubit), n);
  if (!found) {
    if (tableau.z_negative(qubit) != outcome) return no_outcome(qubit, outcome);
    return success();
  }
  const std::size_t p = *found;
  const std::size_t pw = p / 64;
  const Word pb = row_bit(p);
  const RowLetters row_p = letters_of(tableau, p);
  for (std::size_t w = 0; w < tableau.words; ++w) {
    Word rows = tableau.x_col(qubit)[w];
    if (w == pw) rows &= ~pb;
    if (rows != 0) multiply_rows(tableau, w, rows, row_p);
  }
  // Row p is untouched by the products; it becomes its partner destabilizer,
  // and the measured Z with the imposed sign takes its place.
  move_row(tableau, p, p - n);
  tableau.z_col(qubit)[pw] |= pb;
  if (outcome) tableau.signs[pw] |= pb;
  return success();
}

Status Stabilizer::flip(std::uint32_t qubit) {
  auto applied = tableau.apply(Clifford{Clifford::Kind::X, qubit, 0});
  if (!applied) return applied.error().to_error();
  return success();
}

namespace {

Status apply_dense(zuverur_sv::StateVector& state, const gates::Gate& gate) {
  auto checked = zuverur_sv::StateVector::check(state.n_qubits, gate, 0);
  if (!checked) return checked.error().to_error();
  state.apply_unchecked(gate);
  return success();
}

Status collapse_dense(zuverur_sv::StateVector& state, std::uint32_t qubit, bool outcome) {
  auto p = state.collapse(qubit, outcome);
  if (!p) return p.error().to_error();
  if (!(p.value() > 0.0)) return no_outcome(qubit, outcome);
  return success();
}

Status flip_dense(zuverur_sv::StateVector& state, std::uint32_t qubit) {
  const gates::Gate x{{qubit}, {linalg::C{0.0, 0.0}, linalg::C{1.0, 0.0}, linalg::C{1.0, 0.0}, linalg::C{0.0, 0.0}}};
  return apply_dense(state, x);
}

Result<zuverur_sv::StateVector> zero_state(std::uint32_t qubits) {
  auto zero = zuverur_sv::StateVector::zero(qubits);
  if (!zero) return zero.error().to_error();
  return std::move(zero).value();
}

}  // namespace

Result<Dense> Dense::make(const qasm::Program& program) {
  KIV_TRY(auto gates, program.matrices());
  KIV_TRY(auto state, zero_state(program.qubit_count));
  return Dense{std::make_shared<const std::vector<gates::Gate>>(std::move(gates)), std::move(state)};
}

Result<DenseOps> DenseOps::make(const qasm::Program& program) {
  KIV_TRY(auto ops, qasm::Program::sv_ops(program.ops));
  KIV_TRY(auto state, zero_state(program.qubit_count));
  return DenseOps{std::make_shared<const std::vector<zuverur_sv::SvOp>>(std::move(ops)), std::move(state)};
}

Status Dense::gate(std::size_t op) {
  if (op >= ops->size()) return no_such_op(op, ops->size());
  return apply_dense(state, (*ops)[op]);
}
Result<double> Dense::prob_one(std::uint32_t qubit) { return state.probability_one(qubit); }
Status Dense::collapse(std::uint32_t qubit, bool outcome) { return collapse_dense(state, qubit, outcome); }
Status Dense::flip(std::uint32_t qubit) { return flip_dense(state, qubit); }

Status DenseOps::gate(std::size_t op) {
  if (op >= ops->size()) return no_such_op(op, ops->size());
  const zuverur_sv::SvOp& step = (*ops)[op];
  if (const auto* dense = std::get_if<zuverur_sv::SvOp::Dense>(&step.step)) return apply_dense(state, dense->gate);
  auto applied = state.apply_controlled(std::get<zuverur_sv::SvOp::Controlled>(step.step));
  if (!applied) return applied.error().to_error();
  return success();
}
Result<double> DenseOps::prob_one(std::uint32_t qubit) { return state.probability_one(qubit); }
Status DenseOps::collapse(std::uint32_t qubit, bool outcome) { return collapse_dense(state, qubit, outcome); }
Status DenseOps::flip(std::uint32_t qubit) { return flip_dense(state, qubit); }

// ---- the sampling walk ----

template <Engine E>
Status Walk::sample(std::size_t start, E engine, std::vector<bool> bits, std::uint64_t shots, Sampled& sampled) {
  std::uint64_t s = shots;
  std::size_t pc = start;
  while (pc < steps->size()) {
    const qasm::Instr& step = (*steps)[pc++];
    Measured m;
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      KIV_CHECK(engine.gate(g->op));
      continue;
    }
    if (const auto* measure = std::get_if<qasm::instr::Measure>(&step)) {
      m = Measured{measure->qubit, measure->bit};
    } else if (const auto* reset = std::get_if<qasm::instr::Reset>(&step)) {
      m = Measured{reset->qubit, std::nullopt};
    } else {
      pc = next_step(step, pc - 1, bits);
      continue;
    }
    KIV_TRY(const double raw, engine.prob_one(m.qubit));
    const double p = clamp01(raw);
    std::uint64_t ones = 0;
    if (p >= 1.0) {
      ones = s;
    } else if (p > 0.0) {
      for (std::uint64_t k = 0; k < s; ++k) ones += draw(rng) < p ? 1 : 0;
    }
    const bool majority = s - ones < ones;  // an even split goes on with 0
    const std::uint64_t minority = majority ? s - ones : ones;
    if (minority > 0) {
      if (live >= limit) return limit_reached(limit);
      ++live;
      peak = std::max(peak, live);
      E copy = engine;
      std::vector<bool> copy_bits = bits;
      KIV_CHECK(settle(copy, copy_bits, m, !majority));
      // The smaller part goes first, so the held branches never pass
      // 1 + log2(shots).
      KIV_CHECK(sample(pc, std::move(copy), std::move(copy_bits), minority, sampled));
      --live;
    }
    KIV_CHECK(settle(engine, bits, m, majority));
    s -= minority;
  }
  sampled.counts[outcome_text(bits, outcome_bits)] += s;
  ++sampled.branches_run;
  return success();
}

template Status Walk::sample<Stabilizer>(std::size_t, Stabilizer, std::vector<bool>, std::uint64_t, Sampled&);
template Status Walk::sample<Dense>(std::size_t, Dense, std::vector<bool>, std::uint64_t, Sampled&);
template Status Walk::sample<DenseOps>(std::size_t, DenseOps, std::vector<bool>, std::uint64_t, Sampled&);

Result<Weighed> expectations(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                             Stabilizer engine, const std::vector<Observable>& observables) {
  return weigh(steps, ops, bits, std::move(engine), observables, kStabilizerLimit);
}
Result<Weighed> expectations(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                             Dense engine, const std::vector<Observable>& observables, std::uint64_t limit) {
  return weigh(steps, ops, bits, std::move(engine), observables, limit);
}
Result<Weighed> expectations(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                             DenseOps engine, const std::vector<Observable>& observables, std::uint64_t limit) {
  return weigh(steps, ops, bits, std::move(engine), observables, limit);
}

}  // namespace kiv_zuverur::engine::dynamic
