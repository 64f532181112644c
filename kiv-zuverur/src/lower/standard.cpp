/*
 * Rewrites programs that hold gates under many controls into ordinary gates, and derives matrix
 * lists from the result. Work on a program first asks whether it has a whole op; if not, its own
 * ops are used as they are. Otherwise the gates are counted against the bounds, written out
 * through a sink, and the old op positions are mapped to the new ones with an index table. The
 * state-vector form is the exception: it keeps a whole op as one controlled step and skips both
 * the lowering and its bounds.
 */
#include "lower/standard.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::qasm {

namespace {

// All 128 bits set: the value at which gate counts stop growing.
constexpr controls::Count kCountMax = ~controls::Count{0};

bool any_whole(std::span<const Op> ops) {
  return std::any_of(ops.begin(), ops.end(), [](const Op& op) { return op.is_whole(); });
}

// The qubits beyond the kind's arity are controls: X on four qubits has three, Cx on two has none.
// The comparison keeps the unsigned difference from wrapping when an op has too few qubits.
std::size_t controls_of(const Op& op) {
  const std::size_t arity = kind_arity(op.kind);
  return op.qubits.size() > arity ? op.qubits.size() - arity : 0;
}


// Calls `action` for each of the fifteen gates of a Toffoli on (a, b, c).
template <class F>
void toffoli(std::uint32_t a, std::uint32_t b, std::uint32_t c, F&& g) {
  // Between the two H on c, T and Tdg add π/4 · (a + b + c − a⊕b − b⊕c − a⊕c + a⊕b⊕c), which is π
  // when all three bits are 1 and 0 otherwise. The Cx gates put each parity on a wire just before
  // its T or Tdg, so the order matters. The last Cx gives b back its value.
  g(Kind::H, c);
  g(Kind::Cx, b, c);
  g(Kind::Tdg, c);
  g(Kind::Cx, a, c);
  g(Kind::T, c);
  g(Kind::Cx, b, c);
  g(Kind::Tdg, c);
  g(Kind::Cx, a, c);
  g(Kind::T, b);
  g(Kind::T, c);
  g(Kind::H, c);
  g(Kind::Cx, a, b);
  g(Kind::T, a);
  g(Kind::Tdg, b);
  g(Kind::Cx, a, b);
}

}  // namespace

// The span points into `program` or into `lowered`, so both must outlive it. `lowered` is left
// alone when there is no whole op.
Result<std::span<const Op>> standard_form(const Program& program, std::optional<Program>& lowered) {
  if (!any_whole(program.ops)) return std::span<const Op>(program.ops);
  auto r = program.lowered_lines();
  if (!r.ok()) return r.error().to_error();
  lowered = std::move(r->first);
  return std::span<const Op>(lowered->ops);
}

// The count can exceed what the lowering produces: a whole Id counts 1 but writes no gate.
controls::Count standard_count(const Op& op) {
  if (!op.is_whole()) return 1;
  return controls::whole_len(op.kind, op.params, controls_of(op));
}

// Digits come out lowest first and are reversed at the end: 305 is collected as 5, 0, 3. Zero
// would skip the loop and give empty text, so it is answered up front.
std::string count_text(controls::Count count) {
  if (count == 0) return "0";
  std::string digits;
  while (count != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(count % 10)));
    count /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The parameters come before the qubits in this call but after them in `Op`.
Result<Unit, Error> Program::Standard::gate(Kind kind, std::vector<double> params, std::vector<std::uint32_t> qubits) {
  ops.push_back(Op{kind, std::move(qubits), std::move(params)});
  return Unit{};
}

unsigned __int128 Program::standard_gates(std::span<const Op> ops) {
  controls::Count total = 0;
  for (const Op& op : ops) {
    const controls::Count n = standard_count(op);
    // The room left is compared before adding, because an unsigned sum would wrap to a small
    // number and pass the bound. A total that just reaches the maximum is still added normally.
    total = total > kCountMax - n ? kCountMax : total + n;
  }
  return total;
}

Result<unsigned __int128, diag::Diagnostic> Program::standard_within(std::span<const Op> ops) {
  // The controls of all ops are checked before the total, so a program that breaks both bounds is
  // refused with Q208.
  for (const Op& op : ops) {
    if (controls_of(op) > kStandardMaxControls) {
      return diag::Diagnostic(
          "written in standard gates, modifiers add at most " + std::to_string(kStandardMaxControls) +
              " controls; a job on the state vector holds a gate under as many as 255 as one, and on the bit-exact "
              "method with \"options\": {\"controls\": \"whole\"}",
          "Q208");
    }
  }
  const controls::Count total = standard_gates(ops);
  if (total > kStandardMaxGates) {
    return diag::Diagnostic(count_text(total) + " gates written in standard gates; more than " +
                                std::to_string(kStandardMaxGates),
                            "Q210");
  }
  return total;
}

// The second value maps old op positions to new ones: ops that lower to 1, 4 and 1 gates give {0,
// 1, 5, 6}. It is empty when nothing was lowered, and positions then stay as they are.
Result<std::pair<Program, std::vector<std::size_t>>, diag::Diagnostic> Program::lowered_lines() const {
  if (!any_whole(ops)) return std::pair{*this, std::vector<std::size_t>{}};
  KIV_TRY(const controls::Count total, standard_within(ops));

  // The lowered ops, allocated once at the counted size.
  Standard sink;
  sink.ops.reserve(static_cast<std::size_t>(total));
  std::vector<std::size_t> index;
  index.reserve(ops.size() + 1);
  for (const Op& op : ops) {
    // Recorded before the op's gates are appended. An op that writes none shares its entry with
    // the next op.
    index.push_back(sink.ops.size());
    if (op.is_whole()) {
      if (kind_arity(op.kind) != 1) internal_fault("entered unreachable code: a whole op of a kind on several qubits");
      const std::span<const std::uint32_t> qubits(op.qubits);
      // The last qubit is the target and those before it are the controls.
      auto r = controls::ctrl_one(sink, op.kind, op.params, qubits.first(qubits.size() - 1), qubits.back());
      if (!r.ok()) internal_fault("the standard sink refused a gate: " + r.error().message);
    } else {
      sink.ops.push_back(op);
    }
  }
  // The closing entry gives the last op an end and lets a position just past the ops be mapped
  // too.
  index.push_back(sink.ops.size());

  Program out;
  out.ops = std::move(sink.ops);
  out.pairs = pairs;
  out.qubit_count = qubit_count;
  out.bit_count = bit_count;

  const auto map_op = [&](std::size_t p) {
    if (p >= index.size()) internal_fault("an op position past the end of the program");
    return index[p];
  };

  if (steps) {
    const auto& old = *steps;
    // Position map: the new index of each old step, and of the end.
    std::vector<std::size_t> position(old.size() + 1);
    std::size_t counter = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      position[i] = counter;
      if (const auto* g = std::get_if<instr::Gate>(&old[i])) {
        if (g->op >= ops.size()) internal_fault("a gate step of an op the program lacks");
        counter += index[g->op + 1] - index[g->op];
      } else {
        counter += 1;
      }
    }
    // A target equal to the old length means the end of the steps and stays the end.
    position[old.size()] = counter;
    const auto map_step = [&](std::size_t t) {
      if (t >= position.size()) internal_fault("a step target past the end of the steps");
      return position[t];
    };

    std::vector<Instr> rewritten;
    rewritten.reserve(counter);
    for (const Instr& step : old) {
      if (const auto* g = std::get_if<instr::Gate>(&step)) {
        // An empty range drops the step, and jumps to it then land on the step that follows.
        for (std::size_t j = index[g->op]; j < index[g->op + 1]; ++j) rewritten.push_back(instr::Gate{j});
      } else if (const auto* b = std::get_if<instr::Branch>(&step)) {
        instr::Branch moved = *b;
        moved.target = map_step(b->target);
        rewritten.push_back(std::move(moved));
      } else if (const auto* j = std::get_if<instr::Jump>(&step)) {
        rewritten.push_back(instr::Jump{map_step(j->target)});
      } else {
        rewritten.push_back(step);
      }
    }
    out.steps = std::move(rewritten);
  }

  out.extra = extra;
  for (Timing& t : out.extra.timing) t.position = map_op(t.position);
  for (Native& n : out.extra.natives) {
    // The op range is half open, so its end maps to the start of the next op's gates and the range
    // covers the whole expansion.
    n.first_op = map_op(n.first_op);
    n.end_op = map_op(n.end_op);
  }
  return std::pair{std::move(out), std::move(index)};
}

Result<std::vector<gates::Gate>> Program::matrices() const {
  std::optional<Program> lowered;
  KIV_TRY(const auto form, standard_form(*this, lowered));
  std::vector<gates::Gate> out;
  out.reserve(form.size());
  for (const Op& op : form) {
    KIV_TRY(auto g, op.matrix());
    out.push_back(std::move(g));
  }
  return out;
}

void Program::local_steps(
    std::span<const Op> ops,
    const std::function<void(Kind, std::span<const std::uint32_t>, std::span<const double>)>& action) {
  // The spans given to `action` point at a local array here and at a temporary op further down.
  // They hold only during the call, so a caller that keeps them must copy.
  const auto g = [&](Kind kind, auto... qubits) {
    const std::uint32_t list[] = {qubits...};
    action(kind, list, {});
  };
  for (const Op& op : ops) {
    if (op.is_whole()) internal_fault("entered unreachable code: local steps of a whole gate");
    // This also keeps the lookups q[step.on[…]] below within the op's qubits.
    if (op.qubits.size() < kind_arity(op.kind)) internal_fault("an op with fewer qubits than its kind takes");
    const auto& q = op.qubits;
    if (kind_arity(op.kind) != 3) {
      action(op.kind, op.qubits, op.params);
      continue;
    }
    // A three-qubit gate in its QIR steps, each Toffoli in standard gates.
    for (const GateStep& step : gate_record(op.kind).qir_steps) {
      if (step.kind == Kind::Ccx) {
        toffoli(q[step.on[0]], q[step.on[1]], q[step.on[2]], g);
        continue;
      }
      action(step.kind, step_op(step, q).qubits, {});
    }
  }
}

Result<std::vector<gates::Gate>> Program::local_matrices() const {
  std::optional<Program> lowered;
  KIV_TRY(const auto form, standard_form(*this, lowered));
  std::vector<gates::Gate> out;
  out.reserve(form.size());
  // The callback returns nothing, so the first failure is stored here. Later calls then return at
  // once, though the walk itself runs to its end.
  std::optional<Error> failed;
  local_steps(form, [&](Kind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) {
    if (failed) return;
    const Op op{kind, std::vector<std::uint32_t>(qubits.begin(), qubits.end()),
                std::vector<double>(params.begin(), params.end())};
    auto g = op.matrix();
    if (!g.ok()) {
      failed = std::move(g).error();
      return;
    }
    out.push_back(std::move(*g));
  });
  if (failed) return std::move(*failed);
  return out;
}

Result<std::vector<zuverur_sv::SvOp>> Program::sv_ops(std::span<const Op> ops) {
  std::vector<zuverur_sv::SvOp> out;
  out.reserve(ops.size());
  for (const Op& op : ops) {
    if (op.is_whole()) {
      if (kind_arity(op.kind) != 1) internal_fault("entered unreachable code: a whole op of a kind on several qubits");
      // One 2×2 matrix serves any number of controls, so the op's size in memory grows with its
      // qubit list and not with 2^n.
      KIV_TRY(const gates::M2 m, one_qubit(op.kind, op.params));
      zuverur_sv::SvOp::Controlled step;
      step.controls.assign(op.qubits.begin(), op.qubits.end() - 1);
      step.target = op.qubits.back();
      step.matrix = m;
      out.push_back(zuverur_sv::SvOp{std::move(step)});
    } else {
      KIV_TRY(auto g, op.matrix());
      out.push_back(zuverur_sv::SvOp{zuverur_sv::SvOp::Dense{std::move(g)}});
    }
  }
  return out;
}

}  // namespace kiv_zuverur::qasm
