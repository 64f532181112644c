/*
 * Turns a program into message bytes in two passes over its steps. The first refuses branches,
 * finds the last step that uses each qubit and sizes the bit register; the second has W append the
 * operations. Values are numbered as they are made: a gate, a reset or a kept measurement gives
 * its qubit a fresh number, so operations must be made in program order to name the number the
 * qubit holds at that moment. The register passes through the stores in the same way. Finishing
 * moves the operations out of W, so it comes last.
 */
#include "engine/formats/jeff_write.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>

#include "engine/formats/capnp.hpp"
#include "engine/formats/jeff_schema.hpp"
#include "engine/formats/qir_write.hpp"
#include "engine/schema.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::formats::jeff {

namespace {

using capnp::Out;
using capnp::Ptr;
using qasm::Kind;
using qasm::diag::Diagnostic;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;

// Element sizes of the lists the writer makes: (data words, pointers).
constexpr std::uint16_t kOpData = 1;
constexpr std::uint16_t kOpPtrs = 4;

// The writer's state for one program: the values made so far (a value's
// number is its place here), the operations in order, and the value that
// holds each program qubit now.
class W {
 public:
  // Entries start at 0, which is also the number of the first value, so each qubit needs its
  // allocated value stored through current() before an operation uses it.
  explicit W(std::uint32_t qubits) : current_(qubits) {}

  std::uint32_t value(const Ty& ty) {
    values_.push_back(ty);
    return static_cast<std::uint32_t>(values_.size() - 1);
  }

  // The reference stays valid while values are added, because current_ keeps its size.
  std::uint32_t& current(std::uint32_t qubit) { return current_[qubit]; }

  // The family number tells a reader what kind of instruction pointer 3 holds. Pointer 2 stays
  // unset.
  void op(std::vector<std::uint32_t> inputs, std::vector<std::uint32_t> outputs, Family family, Out instruction) {
    Out o(kOpData, kOpPtrs);
    o.set_u16(0, static_cast<std::uint16_t>(family));
    o.ptrs[0] = Ptr::U32s{std::move(inputs)};
    o.ptrs[1] = Ptr::U32s{std::move(outputs)};
    o.ptrs[3] = std::move(instruction);
    ops_.push_back(std::move(o));
  }

  void qubit_op(QubitKind kind, std::optional<Out> gate, std::vector<std::uint32_t> inputs,
                std::vector<std::uint32_t> outputs) {
    Out instruction(1, 1);
    instruction.set_u16(0, static_cast<std::uint16_t>(kind));
    if (gate) instruction.ptrs[0] = std::move(*gate);
    op(std::move(inputs), std::move(outputs), Family::Qubit, std::move(instruction));
  }

  // A well-known gate, or a Pauli-product rotation when `paulis` is given,
  // on `targets` then `controls`, its parameters made as constants first.
  void gate(WellKnown number, std::vector<std::uint16_t> paulis, std::span<const std::uint32_t> targets,
            std::span<const std::uint32_t> controls, std::span<const double> params, bool adjoint = false) {
    // Inputs go targets, controls, parameters; outputs go targets, controls. The inputs beyond the
    // number of outputs are therefore the parameters. With a Pauli product `number` is not
    // written.
    Out g(2, 1);
    if (paulis.empty()) {
      g.set_u16(0, static_cast<std::uint16_t>(number));
    } else {
      g.set_u16(2, static_cast<std::uint16_t>(Gate::Variant::Ppr));
      g.ptrs[0] = Ptr::U16s{std::move(paulis)};
    }
    g.set_u8(6, static_cast<std::uint8_t>(controls.size()));
    g.set_bit(56, adjoint);

    std::vector<std::uint32_t> param_values;
    // The constants come before the gate in the list of operations, because an operation names
    // values already made.
    for (double p : params) {
      const std::uint32_t v = value(Ty::float_of(1));
      Out constant(2, 0);
      constant.set_u16(4, 1);  // a 64-bit constant
      constant.set_u64(8, std::bit_cast<std::uint64_t>(p));
      op({}, {v}, Family::Float, std::move(constant));
      param_values.push_back(v);
    }
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;
    // The old numbers are collected before the second loop overwrites them in current_. With two
    // qubits and a register made, h on the first qubit takes value 0 and gives value 3.
    for (auto qubits : {targets, controls}) {
      for (std::uint32_t q : qubits) inputs.push_back(current_[q]);
    }
    inputs.insert(inputs.end(), param_values.begin(), param_values.end());
    for (auto qubits : {targets, controls}) {
      for (std::uint32_t q : qubits) {
        current_[q] = value(Ty::qubit());
        outputs.push_back(current_[q]);
      }
    }
    qubit_op(QubitKind::Gate, std::move(g), std::move(inputs), std::move(outputs));
  }

  void simple(WellKnown number, std::uint32_t q, std::span<const double> params = {}, bool adjoint = false) {
    gate(number, {}, std::span(&q, 1), {}, params, adjoint);
  }
  void controlled(WellKnown number, std::uint32_t target, std::uint32_t control, std::span<const double> params = {}) {
    gate(number, {}, std::span(&target, 1), std::span(&control, 1), params);
  }

  void write_op(const qasm::Op& o) {
    const auto& q = o.qubits;
    const std::span<const double> p = o.params;
    const qasm::GateRecord& record = qasm::gate_record(o.kind);
    if (o.kind == Kind::Sx || o.kind == Kind::Sxdg) {
      // √X is rx(π/2) up to the global phase e^{iπ/4}, kept as a gphase.
      const double sign = o.kind == Kind::Sx ? 1.0 : -1.0;
      const double half[] = {sign * kHalfPi};
      const double quarter[] = {sign * kQuarterPi};
      simple(WellKnown::Rx, q[0], half);
      // No qubits are passed, so this operation has one input, the angle, and no outputs. Both
      // angles change sign for sxdg, so sx followed by sxdg cancels, phase included.
      gate(WellKnown::Gphase, {}, {}, {}, quarter);
      return;
    }
    // The fourth angle is a phase that applies only when the control is 1, which is the same as p
    // on the control alone. cu(1, 2, 3, 4) q[0], q[1] gives U(1, 2, 3) on q1 controlled by q0,
    // then p(4) on q0.
    if (o.kind == Kind::Cu) {
      controlled(WellKnown::U, q[1], q[0], p.first(3));
      simple(WellKnown::P, q[0], p.subspan(3, 1));
      return;
    }
    if (record.adds_angles && record.arity == 2 && record.controls == 0) {
      // exp(-iθ/2 P⊗P) is the Pauli-product rotation of angle -θ/2.
      const std::uint16_t code = record.axes[0] == qasm::Axis::X ? 1 : record.axes[0] == qasm::Axis::Y ? 2 : 3;
      const double angle[] = {p[0] * -0.5};
      gate(WellKnown::X, {code, code}, std::span(q).first(2), {}, angle);
      return;
    }
    // The controls' target is a well-known gate, or the adjoint of one (S†,
    // T†); iswap has no well-known form and is written in its QIR steps.
    const qasm::GateRecord& target = qasm::gate_record(record.target);
    // Controls come first among a gate's qubits: ccx on q0, q1, q2 has controls q0 and q1 and
    // target q2, while cswap has one control and two targets.
    const std::span<const std::uint32_t> controls = std::span(q).first(record.controls);
    const std::span<const std::uint32_t> targets = std::span(q).subspan(record.controls, target.arity);
    const std::span<const double> params = record.params == 0 ? std::span<const double>() : p;
    if (target.jeff_gate) {
      gate(static_cast<WellKnown>(*target.jeff_gate), {}, targets, controls, params);
    } else if (const auto adjoint = qasm::gate_record(target.inverse).jeff_gate;
               target.inverse_form == qasm::InverseForm::Partner && adjoint) {
      // The target has no number of its own here, but its inverse has: sdg is written as s with
      // the adjoint flag.
      gate(static_cast<WellKnown>(*adjoint), {}, targets, controls, params, true);
    } else {
      // Each step goes through write_op again, so the steps must come down to gates with a form
      // above. iswap becomes s, s, h, cx, cx, h.
      for (const qasm::GateStep& step : record.qir_steps) write_op(qasm::step_op(step, q));
    }
  }

  // A constant of 32 bits.
  std::uint32_t int32(std::uint32_t constant) {
    const std::uint32_t v = value(Ty::int_of(32));
    Out instruction(2, 0);
    // Kind 3 selects the 32-bit constant, whose value sits at byte 4.
    instruction.set_u16(2, 3);
    instruction.set_u32(4, constant);
    op({}, {v}, Family::Int, std::move(instruction));
    return v;
  }

  // A new bit register of `bits` false bits.
  std::uint32_t register_of(std::uint32_t bits) {
    const std::uint32_t v = value(Ty::int_array(1, bits));
    Out instruction(1, 1);
    instruction.ptrs[0] = Ptr::Bits{std::vector<bool>(bits, false)};
    op({}, {v}, Family::IntArray, std::move(instruction));
    return v;
  }

  // The register with bit `index` set to the measured value `bit`.
  std::uint32_t store(std::uint32_t reg, std::uint32_t bits, std::uint32_t index, std::uint32_t bit) {
    // A store leaves the old register value as it was and makes a new one, using up two numbers.
    // With register 2 and measured bit 6, the index becomes value 7 and the new register value 8.
    const std::uint32_t k = int32(index);
    const std::uint32_t v = value(Ty::int_array(1, bits));
    Out instruction(1, 1);
    instruction.set_u16(0, 7);
    op({reg, k, bit}, {v}, Family::IntArray, std::move(instruction));
    return v;
  }

  std::string finish(std::vector<std::uint32_t> targets) {
    // ops_ is moved away below, so finish() can be called only once and no operation may be added
    // afterwards.
    Out region(0, 4);
    region.ptrs[0] = Ptr::U32s{};
    region.ptrs[1] = Ptr::U32s{std::move(targets)};
    region.ptrs[2] = Ptr::Structs{std::move(ops_), kOpData, kOpPtrs};

    std::vector<Out> values;
    values.reserve(values_.size());
    for (const Ty& ty : values_) {
      Out type(2, 0);
      // An integer's width takes byte 2, a float's precision bytes 2 and 3. A qubit needs nothing
      // but its kind.
      type.set_u16(0, static_cast<std::uint16_t>(ty.kind));
      if (ty.kind == Ty::Kind::Int) type.set_u8(2, ty.width);
      if (ty.kind == Ty::Kind::IntArray) {
        type.set_u8(2, ty.width);
        type.set_u16(4, 1);  // a fixed length
        type.set_u32(8, ty.length.value_or(0));
      }
      if (ty.kind == Ty::Kind::Float) type.set_u16(2, ty.precision);
      Out v(0, 2);
      v.ptrs[0] = std::move(type);
      values.push_back(std::move(v));
    }

    // The data word stays zero, so the function's name is string 0, "main".
    Out function(1, 3);
    function.ptrs[0] = std::move(region);
    function.ptrs[1] = Ptr::Structs{std::move(values), 0, 2};
    std::vector<Out> functions;
    functions.push_back(std::move(function));

    Out root(2, 5);
    root.set_u32(8, kWrittenMinor);
    root.set_u32(12, kWrittenPatch);
    root.ptrs[0] = Ptr::Structs{std::move(functions), 1, 3};
    root.ptrs[1] = Ptr::Texts{{"main"}};
    root.ptrs[3] = Ptr::Text{std::string(schema::kEngineName)};
    root.ptrs[4] = Ptr::Text{std::string(schema::kEngineVersion)};
    return capnp::message_bytes(root);
  }

 private:
  std::vector<Ty> values_;
  std::vector<Out> ops_;
  std::vector<std::uint32_t> current_;
};

// The program's steps: its own, or its gates followed by its measurements.
std::vector<qasm::Instr> steps_of(const qasm::Program& program) {
  // Steps, when present, already hold the gates and measurements in their order, so ops and pairs
  // are not appended to them.
  if (program.steps) return *program.steps;
  std::vector<qasm::Instr> steps;
  steps.reserve(program.ops.size() + program.pairs.size());
  for (std::size_t i = 0; i < program.ops.size(); ++i) steps.emplace_back(qasm::instr::Gate{i});
  for (const auto& [qubit, bit] : program.pairs) steps.emplace_back(qasm::instr::Measure{qubit, bit});
  return steps;
}

// write_op takes the number of controls from the gate's record, so gates held whole must be
// lowered before they get here.
Result<Written, Diagnostic> write_lowered(const qasm::Program& program) {
  const std::vector<qasm::Instr> steps = steps_of(program);
  std::uint64_t bits = program.bit_count;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // This must be complete before the second pass, where a measurement has to know whether its
  // qubit is used again. kNone marks a qubit no step touches.
  std::vector<std::size_t> last_use(program.qubit_count, kNone);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const qasm::Instr& step = steps[i];
    if (std::holds_alternative<qasm::instr::Branch>(step) || std::holds_alternative<qasm::instr::Jump>(step)) {
      return Diagnostic(
          "this program branches on what it measured: the jeff writer writes programs whose steps are gates, "
          "measurements and resets, without conditions",
          "Q720");
    }
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      for (std::uint32_t q : program.ops[g->op].qubits) last_use[q] = i;
    } else if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) {
      last_use[m->qubit] = i;
      // The register reaches the highest bit measured, even past the declared count: 2 declared
      // bits and a measurement into bit 4 make 5.
      bits = std::max<std::uint64_t>(bits, std::uint64_t{m->bit} + 1);
    } else {
      last_use[std::get<qasm::instr::Reset>(step).qubit] = i;
    }
  }
  const auto bit_count = static_cast<std::uint32_t>(bits);

  Written written;
  qir::dropped(program, written.notes);
  W w(program.qubit_count);
  for (std::uint32_t q = 0; q < program.qubit_count; ++q) {
    // Nothing is made before this loop, so qubit q starts as value q and the register, if there is
    // one, is value qubit_count.
    w.current(q) = w.value(Ty::qubit());
    w.qubit_op(QubitKind::Alloc, std::nullopt, {}, {w.current(q)});
  }
  std::optional<std::uint32_t> reg;
  if (bit_count > 0) reg = w.register_of(bit_count);

  std::vector<bool> freed(program.qubit_count, false);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const qasm::Instr& step = steps[i];
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      w.write_op(program.ops[g->op]);
    } else if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) {
      const std::uint32_t bit = w.value(Ty::int_of(1));
      std::uint32_t& held = w.current(m->qubit);
      // For a measure, x, measure sequence on one qubit as steps 0, 1 and 2, the last use is 2, so
      // the first measurement keeps the qubit and the second consumes it. The kept qubit is listed
      // before the bit, although the bit was numbered first.
      if (last_use[m->qubit] != i) {
        const std::uint32_t kept = w.value(Ty::qubit());
        w.qubit_op(QubitKind::MeasureKeep, std::nullopt, {held}, {kept, bit});
        held = kept;
      } else {
        w.qubit_op(QubitKind::Measure, std::nullopt, {held}, {bit});
        freed[m->qubit] = true;
      }
      // reg holds a value whenever a measurement exists, since the first pass made the register
      // wide enough for its bit.
      reg = w.store(*reg, bit_count, m->bit, bit);
    } else {
      std::uint32_t& held = w.current(std::get<qasm::instr::Reset>(step).qubit);
      const std::uint32_t after = w.value(Ty::qubit());
      w.qubit_op(QubitKind::Reset, std::nullopt, {held}, {after});
      held = after;
    }
  }
  // A qubit ends once, either in its last measurement or here; freeing a consumed one would use
  // its value twice.
  for (std::uint32_t q = 0; q < program.qubit_count; ++q) {
    if (!freed[q]) w.qubit_op(QubitKind::Free, std::nullopt, {w.current(q)}, {});
  }
  std::vector<std::uint32_t> targets;
  if (reg) targets.push_back(*reg);
  written.bytes = w.finish(std::move(targets));
  return written;
}

}  // namespace

Result<Written, Diagnostic> write(const qasm::Program& program) {
  const bool whole = std::any_of(program.ops.begin(), program.ops.end(),
                                 [](const qasm::Op& op) { return op.is_whole(); });
  if (!whole) return write_lowered(program);
  // The notes then come from the lowered program, and a failure to lower is handed on unchanged.
  auto lowered = program.lowered_lines();
  if (!lowered) return std::move(lowered).error();
  return write_lowered(lowered->first);
}

}  // namespace kiv_zuverur::engine::formats::jeff
