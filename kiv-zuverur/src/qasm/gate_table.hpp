// The gate table: one record per gate kind with what the engine knows of it,
// so that the writers, drawings, rewrites and lowerings read one place
// instead of each restating the kinds. Plain data only; behaviour that needs
// a higher layer reads the record where it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "numeric/linalg.hpp"
#include "numeric/quantum.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::qasm {

// How a kind's inverse is written.
enum class InverseForm : std::uint8_t {
  Itself,        // the gate is its own inverse
  Partner,       // the record's `inverse` kind, without parameters (S and Sdg)
  NegatedAngle,  // the same kind with its one angle negated
  NegatedU,      // U and Cu: (−θ, −λ, −φ), and −γ for Cu
  Cubed,         // Iswap: the gate three times, its fourth power being 1
};

// The Pauli axis a gate commutes with on one of its qubits: on such a qubit
// it lies in span{I, P}. Two gates with the same known axis on every shared
// qubit commute; Unknown makes no claim.
enum class Axis : std::uint8_t { Unknown, Z, X, Y };

// An angle of a decomposition step, formed from the gate's parameters p with
// a fixed order of roundings.
struct StepAngle {
  enum class Form : std::uint8_t {
    Param,             // p[a]
    Negated,           // −p[a]
    Scaled,            // p[a]·value
    ScaledSum,         // (p[a] + p[b])·value
    ScaledDifference,  // (p[a] − p[b])·value
    Constant,          // value
    ScaledSumPlus,     // (p[a] + p[b])·value + p[c]
  };
  Form form = Form::Constant;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  double value = 0.0;
  std::uint8_t c = 0;

  double of(std::span<const double> params) const;
};

// One step of a decomposition: a kind on some of the gate's own qubits (by
// position), with its kind's number of angles.
struct GateStep {
  Kind kind;
  std::array<std::uint8_t, 3> on;
  std::array<StepAngle, 3> angles;
};

// The basis in which a gate is a phase on its last qubit: Z itself, or the
// change of basis of X (H), Y (Sdg, H) or H (Ry(−π/4)) before the phase and
// its undoing after it (see `into_eigenbasis`, `out_of_eigenbasis`).
enum class Eigenbasis : std::uint8_t { Z, X, Y, H };

// How the reader writes a fractional power k of a gate exactly.
enum class RootForm : std::uint8_t {
  None,      // no exact form: the power is refused (U, Cu)
  Identity,  // Id: no gates
  Eigen,     // V·P(k·φ)·V⁻¹ on the last qubit, the phase under the gate's controls
  Phase,     // `root_kind` of the angle k·φ, φ the gate's own angle brought into (−π, π] or `root_angle`
  Swap,      // the swap of the last two qubits as Cx, H, P(k·φ), H, Cx, the phase on the first of them
             // under the gate's controls and the second
  XxYy,      // Rxx(k·φ) then Ryy(k·φ) on the gate's qubits
  Angle,     // the rotation's angle times k, for an angle within (−2π, 2π)
};

// What a gate does to the basis states of its qubits, phases aside.
enum class WireEffect : std::uint8_t {
  Mixes,            // anything else: no claim
  Keeps,            // diagonal: every basis state stays
  Flips,            // qubit 0 is negated (X, Y)
  AddsControl,      // qubit 1 takes the XOR of qubit 0 (Cx, Cy)
  Exchanges,        // qubits 0 and 1 trade places (Swap, Iswap)
  FlipsUnderBoth,   // qubit 2 takes the XOR of the AND of qubits 0 and 1 (Ccx)
};

// How the angles of a parametric kind make its matrix; a controlled kind's
// make its target's, under its controls.
enum class AngleForm : std::uint8_t {
  None,      // a fixed kind: no angles
  Rotation,  // exp(−iθ/2 · P⊗…⊗P), P the kind's Pauli axis on each of its qubits (Rx … Rzz)
  Phase,     // diag(1, e^{iθ}): the angle as a phase on |1⟩ (P)
  U,         // U(θ, φ, λ), and for Cu the phase γ on its control
};

// How a gate is written under controls of the caller's (see
// `qasm/controls`), with no ancilla.
enum class ControlledForm : std::uint8_t {
  None,      // nothing to write (Id); a kind with controls of its own is its target under all of them
  Phase,     // a phase on the controls and the qubit: the fixed `phase`, or P's angle
  Composed,  // the kind of that many controls where one exists (Y under one: Cy; X under two: Ccx);
             // else, for a one-qubit kind and a sink that keeps whole gates, the kind whole where
             // no step of `controlled_steps` has such a kind; else `controlled_into` on the gate's
             // own qubits, `controlled_steps` each under the controls, `controlled_out_of`, and
             // `controls_phase` on the controls
};

// When a gate does nothing, up to a global phase, as the critique reports it.
enum class IdleForm : std::uint8_t {
  Never,   // no claim: the fixed kinds but Id, and Cu, whose four angles are not checked
  Always,  // Id
  Turns,   // its first angle a whole number of `idle_turns` turns; U also needs φ + λ a whole number of turns
};

// The drawing's text on a qubit that controls a gate.
inline constexpr std::string_view kControlLabel = "●";  // U+25CF

struct GateRecord {
  Kind kind = Kind::Id;
  std::string_view name{};    // as messages print it ("Cx")
  std::uint8_t arity = 0;     // qubits of an ordinary op
  std::uint8_t params = 0;    // parameters the kind takes
  std::uint8_t controls = 0;  // leading qubits that only control
  Kind target = Kind::Id;     // what the controls apply (Cx: X, Cswap: Swap); the kind itself without controls
  InverseForm inverse_form = InverseForm::Itself;
  Kind inverse = Kind::Id;  // the inverse's kind
  // One angle, and two such gates in a row are one of the summed angle
  // (Rx … Rzz); its inverse negates the angle.
  bool adds_angles = false;
  bool clifford = false;  // a Clifford gate (fixed kinds only)
  // Conjugation images of X and Z on each qubit in order (X0, Z0, X1, Z1), as
  // signed Pauli strings with the first qubit first; empty when not Clifford
  // or on three qubits.
  std::array<std::string_view, 4> images{};
  // The phase a fixed diagonal one-qubit gate puts on |1⟩ (Z: π), and that
  // angle's program text; P's phase is its parameter.
  std::optional<double> phase{};
  std::string_view phase_text{};
  std::array<Axis, 3> axes{};  // per own qubit
  // The drawing's cell texts, one per own qubit; a parametric kind's cells
  // marked in `labels_take_params` get the parameters between parentheses.
  std::array<std::string_view, 3> labels{};
  std::uint8_t labels_take_params = 0;  // bit i: the cell of qubit i
  // The plain-words description: {p} is the parameter text, {0} {1} {2} the
  // qubits, {all} the list of all qubits.
  std::string_view description{};
  // The exact 2×2 matrix of a fixed one-qubit kind (Id … Sxdg), rows first.
  std::optional<std::array<linalg::C, 4>> matrix{};
  // The gate in the gates QIR names (see `qir_name`), with P and U standing
  // for the writer's own forms of them; equal to the gate up to a global
  // phase. A kind QIR names is its own one step; Id has none.
  std::span<const GateStep> qir_steps{};
  // The QIR name of a kind that stands in `qir_steps` ("x", "s__adj");
  // empty for P, U and the kinds QIR does not name.
  std::string_view qir_name{};
  // The kind's number among jeff's well-known gates (x 0, y 1, z 2, s 3, t 4,
  // p 5, rx 6, ry 7, rz 8, h 9, U 10, swap 11, id 12), for the kinds it names.
  std::optional<std::uint8_t> jeff_gate{};
  // The one-qubit gate H·G·H is, up to a global phase (X: Z, T: Rx(π/4),
  // Ry(θ): Ry(−θ)), for the one-qubit kinds it maps to one.
  std::optional<GateStep> h_image{};
  // The exact matrix of a letter of Clifford+T words (Id X Y Z H S Sdg T
  // Tdg): each entry ω^k for ω = e^{iπ/4} (−1 for a zero entry), rows first,
  // the whole over √2^root2_power.
  std::optional<std::array<std::int8_t, 4>> omega_powers{};
  std::uint8_t root2_power = 0;
  // The integer powers of a kind whose m-th power is the identity, for
  // m − 1 = powers.size(): powers[j − 1] are the gates of its j-th power (T:
  // T, S, P(3π/4), Z, …; Iswap² is Z on both qubits).
  std::span<const std::span<const GateStep>> powers{};
  // The fractional powers: the form, the eigenbasis and the angle φ that k
  // scales (X: Eigen in X of π; Iswap: XxYy of −π/2), the kind a Phase form
  // writes, and the kind written for the power ½ where one stands for it.
  RootForm root_form = RootForm::None;
  Eigenbasis eigenbasis = Eigenbasis::Z;
  double root_angle = 0.0;
  Kind root_kind = Kind::Id;
  std::optional<Kind> half_root{};
  WireEffect wire_effect = WireEffect::Mixes;
  // How its angles make the matrix (matrices, and the angle checks of U's
  // φ + λ).
  AngleForm angle_form = AngleForm::None;
  // The basis lowerings: the compile basis (engine/synth/lower) and the Pauli
  // rotations (lower/rotations).
  // A fixed gate of the compile basis, which its lowering keeps whole (X Y Z
  // H S Sdg T Tdg Cx Cz Swap; Rz is the basis' one rotation), and the CNOTs
  // a two-qubit one counts as (Swap: 3).
  bool basis_gate = false;
  std::uint8_t basis_cnots = 0;
  // The gate in rotations (Rx … Rzz, Crx … Crz) and fixed basis gates where
  // its QIR steps are not: U as Rz(λ)·Ry(θ)·Rz(φ); Cu as Crz(λ), Cry(θ),
  // Crz(φ) and Rz(γ + (φ + λ)/2) on the control; Ccx in seven T gates. Equal
  // to the gate up to a global phase; both lowerings write these in place of
  // the QIR steps.
  std::span<const GateStep> basis_steps{};
  // The gate as Pauli rotations where the rotation circuit writes it so in
  // place of its other steps: Cp(θ) as Rz(θ/2) on each qubit and Rzz(−θ/2),
  // Iswap as Rxx(−π/2)·Ryy(−π/2).
  std::span<const GateStep> pauli_steps{};
  // How the dyadic circuit writes the kind, where its angle form does not
  // say: the circuit's own gate of a fixed one-qubit kind that has one (X …
  // T†; a controlled kind writes its target's under its controls), and the
  // kinds written in turn for the other fixed kinds and U's form (U as P, Ry,
  // P), with angles formed from the kind's parameters.
  std::optional<quantum::BaseGate> dyadic_gate{};
  std::span<const GateStep> dyadic_steps{};
  // The gate under controls: its form and, for a composed one, the change of
  // basis around the steps under the controls and those steps (Y: Sdg, X, S;
  // Rz: P(θ), then −θ/2 on the controls), the phase the controls take after
  // them (Sx = e^(iπ/4)·Rx(π/2); Cu: its fourth angle), and a one-qubit
  // kind's base in the native description, which carries the kind's phase
  // as its angle where `native_angle` says so (S, T, P; not Z).
  ControlledForm controlled_form = ControlledForm::None;
  std::span<const GateStep> controlled_into{};
  std::span<const GateStep> controlled_steps{};
  std::span<const GateStep> controlled_out_of{};
  std::optional<StepAngle> controls_phase{};
  std::optional<Native::Base> native_base{};
  bool native_angle = false;
  // The T gates (T and T†) the kind is where it stands, one each; a kind
  // made of T gates only once written out (Ccx in `basis_steps`) counts none
  // here.
  std::uint8_t t_count = 0;
  // A one-qubit kind whose one angle is a phase about Z, up to a global
  // phase (Rz, P: Rz(θ) is e^(−iθ/2)·P(θ)).
  bool z_angle = false;
  // A Toffoli up to a change of basis on its target (Ccx, Ccz): what a
  // resource count takes as one Toffoli.
  bool toffoli = false;
  // When it does nothing: the form and, for `Turns`, after how many whole
  // turns of its first angle it is the identity up to a global phase, and
  // exactly (Rx: 1 and 2; P: 1 and 1; Crx: 2 and 2, a turn being a phase
  // on one branch only). Under extra controls a global phase becomes a
  // relative one, so a gate held whole needs the exact count.
  IdleForm idle_form = IdleForm::Never;
  std::uint8_t idle_turns = 0;
  std::uint8_t idle_turns_exact = 0;
  // Bit i: qubit i may trade places with the others so marked and the gate
  // stays the same (Cz, Swap, Rzz: both; Ccx: its controls; Cswap: its
  // targets). A claim, never beyond the truth: Cp, symmetric too, is not
  // claimed, and the critique pairs two Cp only on the same qubits in order.
  std::uint8_t exchangeable = 0;
};

// The record of a kind; a value outside the kinds is an internal fault.
const GateRecord& gate_record(Kind kind);

// Every record, in the order of the kinds.
const std::array<GateRecord, kKindCount>& gate_records();

// A step's angles, formed from the gate's parameters.
std::vector<double> step_params(const GateStep& step, std::span<const double> params = {});

// A decomposition step as an op on the gate's qubits (the step names them by
// position), its angles formed from the gate's parameters.
Op step_op(const GateStep& step, std::span<const std::uint32_t> gate_qubits, std::span<const double> params = {});

// The change of basis that takes an axis to Z: the gates before a Z rotation
// (X: H; Y: Sdg, H) and after it (X: H; Y: H, S), so that the three make the
// rotation about the axis. None for Z and Unknown.
std::span<const Kind> into_z(Axis axis);
std::span<const Kind> out_of_z(Axis axis);

// The gates on one qubit before a phase that make it the phase in the
// eigenbasis, and after it; none for Z.
std::span<const GateStep> into_eigenbasis(Eigenbasis basis);
std::span<const GateStep> out_of_eigenbasis(Eigenbasis basis);

// The kind that is `target` under `controls` controls of its own (X under
// one: Cx, under two: Ccx; P under one: Cp), if there is one.
std::optional<Kind> controlled_kind(Kind target, std::size_t controls);

}  // namespace kiv_zuverur::qasm
