/*
 * Keeps one constant record for each gate kind and turns the symbolic steps in those records into
 * concrete operations. A step names its qubits by position within the gate and its angles as
 * formulas over the gate's parameters; `step_op` resolves both against one applied gate, going
 * through `step_params` and `StepAngle::of`. The table is built at compile time and never changes,
 * and a kind's numeric value is its index, so `gate_record` is a plain array access. Step lists
 * are shared between fields and between records: `kQirRz`, for instance, is both the QIR form of
 * Rz and the controlled part of Rx, so an edit to one list can change several lowerings. The
 * basis-change functions at the end hand out views of constant storage, which callers may keep.
 */
#include "qasm/gate_table.hpp"

#include <bit>
#include <cstddef>
#include <numbers>

#include "result.hpp"

namespace kiv_zuverur::qasm {

namespace {

using linalg::C;
using A = Axis;
using F = InverseForm;
using quantum::BaseGate;

// The double nearest to π. The angles of the fixed gates are written as fractions of it, so that
// the records and the step lists agree to the last bit.
constexpr double kTablePi = std::numbers::pi;
// 1/√2 rounded.
constexpr double kRootHalf = std::bit_cast<double>(0x3FE6A09E667F3BCDull);
// Complex one. In the records that carry `omega_powers` it matches the power 0.
constexpr C kOne{1.0, 0.0};
// Value-initialised, so both parts are zero. Where a record gives `omega_powers` too, a cell
// holding this has the power -1, which marks an empty cell and is not an exponent.
constexpr C kZero{};

// The shared control label, under a local name. Cz and Ccz use it on the target as well, since
// those gates treat their qubits alike.
constexpr std::string_view kControl = kControlLabel;
// Drawn on the target of Cx and Ccx. The bytes are UTF-8, so the label is one character wide on
// screen but longer than one byte.
constexpr const char* kTarget = "⊕";  // U+2295
// Drawn on both exchanged qubits of Swap and Cswap. It is the multiplication sign and not the
// letter x.
constexpr const char* kSwap = "×";    // U+00D7

// Every cell of a one- or two-qubit rotation takes its parameters.
constexpr std::uint8_t kAllCells = 0b111;
// Only the target's cell (qubit 1) of a controlled rotation does.
constexpr std::uint8_t kSecondCell = 0b010;

// The angles of decomposition steps.
constexpr StepAngle param(std::uint8_t a) { return {StepAngle::Form::Param, a, 0, 0.0}; }
// The angle with its sign turned. H's conjugation of Ry needs it: H·Ry(θ)·H = Ry(-θ), because H
// maps Y to -Y, while it exchanges X and Z without a sign.
constexpr StepAngle negated(std::uint8_t a) { return {StepAngle::Form::Negated, a, 0, 0.0}; }
// A multiple of one parameter. Rz uses the factor -0.5 for the phase on its controls, because
// Rz(θ) = e^(-iθ/2)·P(θ), and a phase that is global on the bare gate becomes visible once the
// gate is controlled.
constexpr StepAngle scaled(std::uint8_t a, double by) { return {StepAngle::Form::Scaled, a, 0, by}; }
// The sum is taken first and then scaled: with φ = 0.2, λ = 0.4 and the factor 0.5 the angle is
// 0.3. The order of the two indices does not matter here, unlike in the difference.
constexpr StepAngle sum_scaled(std::uint8_t a, std::uint8_t b, double by) {
  return {StepAngle::Form::ScaledSum, a, b, by};
}
// The parameter `b` is subtracted from `a`, so the index order carries the sign. Cu passes (2, 1,
// 0.5) to get (λ - φ)/2; exchanging the indices would turn the phase the other way.
constexpr StepAngle difference_scaled(std::uint8_t a, std::uint8_t b, double by) {
  return {StepAngle::Form::ScaledDifference, a, b, by};
}
// An angle that reads no parameter, so it can be evaluated for gates that have none. The zero
// indices are fillers that `of` does not look at for this form.
constexpr StepAngle constant(double value) { return {StepAngle::Form::Constant, 0, 0, value}; }

// Builds one step; the first entry of `qubits` is the control where the kind has one. Entries left
// out become zero, so {0} is stored as {0, 0, 0}, and only as many entries as the kind has qubits
// mean anything. The angles work the same way: a kind without parameters leaves them at their
// defaults.
constexpr GateStep on(Kind kind, std::array<std::uint8_t, 3> qubits, std::array<StepAngle, 3> angles = {}) {
  return GateStep{kind, qubits, angles};
}

// The gates in QIR's names. A kind QIR names is its own single step.
constexpr GateStep kQirX[] = {on(Kind::X, {0})};
// One step on the gate's own qubit. This list and its one-step neighbours let a reader of
// `qir_steps` treat named and composed gates alike, with no special case.
constexpr GateStep kQirY[] = {on(Kind::Y, {0})};
// Also serves as the second power of S and Sdg and as the step under the controls of X and H,
// through `kJustZ`.
constexpr GateStep kQirZ[] = {on(Kind::Z, {0})};
// Also the change of basis between X and Z. H is its own inverse, so the same list leads in and
// out.
constexpr GateStep kQirH[] = {on(Kind::H, {0})};
// Through `kJustS` this is also the way back from X to Y, since S·X·S† = Y.
constexpr GateStep kQirS[] = {on(Kind::S, {0})};
// Through `kJustSdg` this is also the way from Y to X, since S†·Y·S = X.
constexpr GateStep kQirSdg[] = {on(Kind::Sdg, {0})};
// Through `kJustT` it is the first power of T and the seventh power of Tdg.
constexpr GateStep kQirT[] = {on(Kind::T, {0})};
// Through `kJustTdg` it is the first power of Tdg and the seventh power of T.
constexpr GateStep kQirTdg[] = {on(Kind::Tdg, {0})};
// H·S·H is the square root of X exactly, with no phase lost: conjugating diag(1, i) by H gives
// (1+i)/2 on the diagonal and (1-i)/2 off it, which are the cells of the Sx record. The dyadic
// form of Sx uses this list for the same reason.
constexpr GateStep kQirSx[] = {on(Kind::H, {0}), on(Kind::S, {0}), on(Kind::H, {0})};
// The mirror of the list for Sx with Sdg in the middle, which conjugates the cells: (1-i)/2 on the
// diagonal and (1+i)/2 off it.
constexpr GateStep kQirSxdg[] = {on(Kind::H, {0}), on(Kind::Sdg, {0}), on(Kind::H, {0})};
// Ry borrows this list as its controlled part, after S† has turned the Y axis into X.
constexpr GateStep kQirRx[] = {on(Kind::Rx, {0}, {param(0)})};
// The single parameter passes through unchanged.
constexpr GateStep kQirRy[] = {on(Kind::Ry, {0}, {param(0)})};
// Rx borrows this list as its controlled part between two H.
constexpr GateStep kQirRz[] = {on(Kind::Rz, {0}, {param(0)})};
// Rz borrows this list as its controlled part. P and Rz differ by the phase e^(-iθ/2), which the
// Rz record puts on the controls.
constexpr GateStep kQirP[] = {on(Kind::P, {0}, {param(0)})};
// The three parameters pass through in the order θ, φ, λ, which the other U lists rely on when
// they name them 0, 1 and 2.
constexpr GateStep kQirU[] = {on(Kind::U, {0}, {param(0), param(1), param(2)})};
// Control first, target second. Swap uses the list as the part that takes the controls, and Rzz as
// its change of basis in both directions.
constexpr GateStep kQirCx[] = {on(Kind::Cx, {0, 1})};
// S·X·S† = Y turns the CNOT into a controlled Y. Neither S needs the control: where the control is
// 0 the CNOT does nothing and S·S† cancels.
constexpr GateStep kQirCy[] = {on(Kind::Sdg, {1}), on(Kind::Cx, {0, 1}), on(Kind::S, {1})};
// The order of the two qubits is immaterial, because Cz only negates the state with both qubits at
// 1.
constexpr GateStep kQirCz[] = {on(Kind::Cz, {0, 1})};
// Equal to the controlled H up to the global phase e^(iπ/4). With the control at 0 the target
// steps multiply to that phase alone; with the control at 1 they give it times -i·H. The last S,
// on the control, supplies the factor i that removes this relative -i. Dropping it would leave a
// gate that differs only on superposed controls, where a test on basis states does not notice.
constexpr GateStep kQirCh[] = {on(Kind::H, {1}), on(Kind::Sdg, {1}),   on(Kind::Cx, {0, 1}), on(Kind::H, {1}),
                               on(Kind::T, {1}), on(Kind::Cx, {0, 1}), on(Kind::T, {1}),     on(Kind::H, {1}),
                               on(Kind::S, {1}), on(Kind::X, {1}),     on(Kind::S, {0})};
// The three half angles add up to θ only when both qubits are 1. For Cp(π/2) the parts are π/4,
// -π/4 and π/4: state 11 collects the first and last, π/2 in all; state 10 collects the first and,
// flipped to 11 by the CNOT, the second, giving 0; state 01 collects the last two, also 0. The
// second CNOT undoes the flip before the last phase.
constexpr GateStep kQirCp[] = {on(Kind::P, {0}, {scaled(0, 0.5)}), on(Kind::Cx, {0, 1}),
                               on(Kind::P, {1}, {scaled(0, -0.5)}), on(Kind::Cx, {0, 1}),
                               on(Kind::P, {1}, {scaled(0, 0.5)})};
// With the control at 0 the CNOTs do nothing and the two half rotations cancel. With it at 1 the
// CNOTs reverse the sign of the second half, X·Rz(-θ/2)·X = Rz(θ/2), so the halves add up to
// Rz(θ). The outer H turn that into Rx(θ) and cancel each other in the idle case.
constexpr GateStep kQirCrx[] = {on(Kind::H, {1}),     on(Kind::Rz, {1}, {scaled(0, 0.5)}),
                                on(Kind::Cx, {0, 1}), on(Kind::Rz, {1}, {scaled(0, -0.5)}),
                                on(Kind::Cx, {0, 1}), on(Kind::H, {1})};
// Halves that cancel or add, as for Crx. X reverses rotations about Y just as it does those about
// Z, so no change of basis is needed here. For θ = π the target gets Ry(π/2) and Ry(-π/2), the
// second turned back to Ry(π/2) when the control is 1.
constexpr GateStep kQirCry[] = {on(Kind::Ry, {1}, {scaled(0, 0.5)}), on(Kind::Cx, {0, 1}),
                                on(Kind::Ry, {1}, {scaled(0, -0.5)}), on(Kind::Cx, {0, 1})};
// Halves that cancel or add, with X reversing the sign of Rz directly. Both CNOTs are needed:
// without the second the target would be left flipped whenever the control is 1.
constexpr GateStep kQirCrz[] = {on(Kind::Rz, {1}, {scaled(0, 0.5)}), on(Kind::Cx, {0, 1}),
                                on(Kind::Rz, {1}, {scaled(0, -0.5)}), on(Kind::Cx, {0, 1})};
// Cu(θ, φ, λ, γ): the phases γ and (φ + λ)/2 on the control, then the
// two-CNOT form of the controlled U.
constexpr GateStep kQirCu[] = {
    on(Kind::P, {0}, {param(3)}),
    on(Kind::P, {0}, {sum_scaled(1, 2, 0.5)}),
    on(Kind::P, {1}, {difference_scaled(2, 1, 0.5)}),
    on(Kind::Cx, {0, 1}),
    on(Kind::U, {1}, {scaled(0, -0.5), constant(0.0), sum_scaled(1, 2, -0.5)}),
    on(Kind::Cx, {0, 1}),
    on(Kind::U, {1}, {scaled(0, 0.5), param(1), constant(0.0)}),
};
// A single named step here; the dyadic circuit has its own list of three CNOTs.
constexpr GateStep kQirSwap[] = {on(Kind::Swap, {0, 1})};
// Exact, with no global phase left over: 00 and 11 come back unchanged, while 10 becomes i·01 and
// 01 becomes i·10. The two CNOTs run in opposite directions, and H stands on the first qubit
// before them and on the second after them, so the qubit order matters although the finished gate
// is symmetric.
constexpr GateStep kQirIswap[] = {on(Kind::S, {0}),     on(Kind::S, {1}),     on(Kind::H, {0}),
                                  on(Kind::Cx, {0, 1}), on(Kind::Cx, {1, 0}), on(Kind::H, {1})};
// The whole angle passes through; the rotation's own definition holds the factor one half.
constexpr GateStep kQirRxx[] = {on(Kind::Rxx, {0, 1}, {param(0)})};
// One named step, like Rxx, so no change of basis is spelled out here. The controlled form needs
// one and has it in `kIntoYy` and `kOutOfYy`.
constexpr GateStep kQirRyy[] = {on(Kind::Ryy, {0, 1}, {param(0)})};
// Also the step that stands under the controls for Rxx and Ryy, once their axes have been turned
// to Z.
constexpr GateStep kQirRzz[] = {on(Kind::Rzz, {0, 1}, {param(0)})};
// A single step while the Toffoli is available by name; `kBasisCcx` is the expansion for circuits
// without it.
constexpr GateStep kQirCcx[] = {on(Kind::Ccx, {0, 1, 2})};
// H on the target turns the controlled X into a controlled Z, since H·X·H = Z. Any of the three
// qubits could play the target, as Ccz is symmetric; this list settles on the last.
constexpr GateStep kQirCcz[] = {on(Kind::H, {2}), on(Kind::Ccx, {0, 1, 2}), on(Kind::H, {2})};
// A swap is three CNOTs, and only the middle one has to see the control: when it does not fire,
// the outer two are equal and cancel. The outer CNOTs are controlled by qubit 2 and act on qubit
// 1, the reverse of the middle one, which targets qubit 2.
constexpr GateStep kQirCswap[] = {on(Kind::Cx, {2, 1}), on(Kind::Ccx, {0, 1, 2}), on(Kind::Cx, {2, 1})};

// 3π/4, and 5π/4 − 2π: the odd powers of T that are not T or T†.
constexpr double kThreeQuarterPi = 2.356194490192345;

// The integer powers of the kinds of finite order; a kind QIR names is its
// own one step, so its QIR steps serve as it.
constexpr const auto& kJustX = kQirX;
// A reference, not a copy, as are the other aliases beside it; editing the QIR list edits the
// powers and controlled forms too.
constexpr const auto& kJustZ = kQirZ;
// The same list is T's second power and Sdg's third.
constexpr const auto& kJustS = kQirS;
// The same list is S's third power and T's sixth.
constexpr const auto& kJustSdg = kQirSdg;
// Stands at both ends of the T family: the first power of T and the last of Tdg.
constexpr const auto& kJustT = kQirT;
// Stands at both ends in the opposite places: the last power of T and the first of Tdg.
constexpr const auto& kJustTdg = kQirTdg;
// Sx cannot borrow its QIR steps here as S does, because those are three gates and would write the
// first power of Sx as H, S, H.
constexpr GateStep kJustSx[] = {on(Kind::Sx, {0})};
// A list of its own for the same reason as Sx.
constexpr GateStep kJustSxdg[] = {on(Kind::Sxdg, {0})};
// T³, the phase π/4 taken three times. No fixed kind has this angle, so it is written as P.
constexpr GateStep kThreeEighths[] = {on(Kind::P, {0}, {constant(kThreeQuarterPi)})};
// T⁵ as a phase of -3π/4, which P cannot tell from 5π/4 because P repeats exactly after one full
// turn. With Rz the two angles would differ by a sign.
constexpr GateStep kFiveEighths[] = {on(Kind::P, {0}, {constant(-kThreeQuarterPi)})};
// The gate itself, needed as its own first power because its QIR form has six steps.
constexpr GateStep kJustIswap[] = {on(Kind::Iswap, {0, 1})};
// iswap². Applying iswap twice returns 01 and 10 to their places with the factor i·i = -1 and
// leaves 00 and 11 alone, which is Z on both qubits.
constexpr GateStep kBothZ[] = {on(Kind::Z, {0}), on(Kind::Z, {1})};
// iswap³ as the two rotations whose product it is.
constexpr GateStep kIswapCubed[] = {on(Kind::Rxx, {0, 1}, {constant(kTablePi / 2)}),
                                    on(Kind::Ryy, {0, 1}, {constant(kTablePi / 2)})};
using Power = std::span<const GateStep>;
// Entry i holds the power i + 1, so S, Z, S† are the powers 1, 2 and 3. The fourth power is the
// identity and has no entry, so an exponent has to be reduced modulo the length plus one, with 0
// meaning no gate. The other power lists are laid out the same way.
constexpr Power kPowersS[] = {kJustS, kJustZ, kJustSdg};
// The list for S read backwards, since the k-th power of S† is the (4 - k)-th power of S.
constexpr Power kPowersSdg[] = {kJustSdg, kJustZ, kJustS};
// Order four, as for S, with X at the half-way point: Sx² = X exactly, without a stray phase.
constexpr Power kPowersSx[] = {kJustSx, kJustX, kJustSxdg};
// The list for Sx read backwards.
constexpr Power kPowersSxdg[] = {kJustSxdg, kJustX, kJustSx};
// Seven entries for order eight. The powers step through the phases π/4, π/2, 3π/4, π, -3π/4, -π/2
// and -π/4; for example T⁶ is entry 5, S†, whose phase -π/2 equals 6·π/4 less one full turn.
constexpr Power kPowersT[] = {kJustT, kJustS, kThreeEighths, kJustZ, kFiveEighths, kJustSdg, kJustTdg};
// The list for T read backwards: (T†)³ is entry 2, the phase -3π/4.
constexpr Power kPowersTdg[] = {kJustTdg, kJustSdg, kFiveEighths, kJustZ, kThreeEighths, kJustS, kJustT};
// Order four, since the factor i on the exchanged states gives 1 after four applications. The
// third power is also the inverse, which is what the `Cubed` inverse form of Iswap refers to.
constexpr Power kPowersIswap[] = {kJustIswap, kBothZ, kIswapCubed};

// The basis lowerings' own steps, where the QIR steps hold U, P or the
// Toffoli itself.
constexpr StepAngle sum_scaled_plus(std::uint8_t a, std::uint8_t b, double by, std::uint8_t c) {
  // Gives (a + b)·by + c, where the parameter `c` is added after the scaling and is not scaled
  // itself. It comes last in the argument list although it is an index like the first two: (1, 2,
  // 0.5, 3) means (φ + λ)/2 + γ.
  return {StepAngle::Form::ScaledSumPlus, a, b, by, c};
}
// U(θ, φ, λ) = Rz(φ)·Ry(θ)·Rz(λ) up to a global phase.
constexpr GateStep kBasisU[] = {on(Kind::Rz, {0}, {param(2)}), on(Kind::Ry, {0}, {param(0)}),
                                on(Kind::Rz, {0}, {param(1)})};
// Cu(θ, φ, λ, γ): the controlled U as controlled rotations, then the phase
// γ + (φ + λ)/2 that the control sees as a z rotation.
constexpr GateStep kBasisCu[] = {
    on(Kind::Crz, {0, 1}, {param(2)}),
    on(Kind::Cry, {0, 1}, {param(0)}),
    on(Kind::Crz, {0, 1}, {param(1)}),
    on(Kind::Rz, {0}, {sum_scaled_plus(1, 2, 0.5, 3)}),
};
// The Toffoli in seven T gates: the doubly controlled Z between two H on the
// target, the second H as soon as the target is done with.
constexpr GateStep kBasisCcx[] = {
    on(Kind::H, {2}),     on(Kind::Cx, {1, 2}), on(Kind::Tdg, {2}),   on(Kind::Cx, {0, 2}), on(Kind::T, {2}),
    on(Kind::Cx, {1, 2}), on(Kind::Tdg, {2}),   on(Kind::Cx, {0, 2}), on(Kind::T, {1}),     on(Kind::T, {2}),
    on(Kind::H, {2}),     on(Kind::Cx, {0, 1}), on(Kind::T, {0}),     on(Kind::Tdg, {1}),   on(Kind::Cx, {0, 1}),
};
// The Pauli rotations of the kinds the rotation circuit writes so.
constexpr GateStep kPauliCp[] = {on(Kind::Rz, {0}, {scaled(0, 0.5)}), on(Kind::Rz, {1}, {scaled(0, 0.5)}),
                                 on(Kind::Rzz, {0, 1}, {scaled(0, -0.5)})};
// iSWAP is exp(iπ/4·(XX + YY)) while a rotation by θ is exp(-iθ/2·…), hence the minus sign in both
// angles. XX and YY commute, so the two rotations may stand in either order. Positive angles would
// give the inverse, which is `kIswapCubed`.
constexpr GateStep kPauliIswap[] = {on(Kind::Rxx, {0, 1}, {constant(-kTablePi / 2)}),
                                    on(Kind::Ryy, {0, 1}, {constant(-kTablePi / 2)})};

// The kinds the dyadic circuit writes a gate as, where they are not its QIR
// steps. U(θ, φ, λ) is P(λ), Ry(θ), P(φ) exactly, its global phase kept by
// the Ry; Cu is the controlled rotations of U with its phase (φ + λ)/2 + γ
// on the control; the swap is three CNOTs.
constexpr GateStep kDyadicU[] = {on(Kind::P, {0}, {param(2)}), on(Kind::Ry, {0}, {param(0)}),
                                 on(Kind::P, {0}, {param(1)})};
// Differs from `kBasisCu` only in the last step: P on the control keeps the phase exact, whereas
// Rz by the same angle is off by a global phase. The order λ, θ, φ follows U = Rz(φ)·Ry(θ)·Rz(λ),
// whose rightmost factor acts first.
constexpr GateStep kDyadicCu[] = {on(Kind::Crz, {0, 1}, {param(2)}), on(Kind::Cry, {0, 1}, {param(0)}),
                                  on(Kind::Crz, {0, 1}, {param(1)}),
                                  on(Kind::P, {0}, {sum_scaled_plus(1, 2, 0.5, 3)})};
// The middle CNOT runs the other way; three in the same direction would reduce to a single CNOT.
constexpr GateStep kDyadicSwap[] = {on(Kind::Cx, {0, 1}), on(Kind::Cx, {1, 0}), on(Kind::Cx, {0, 1})};

// The controlled forms: the change of basis around the steps written under
// the controls, and those steps (U as three rotations is `kBasisU`, Iswap as two
// `kPauliIswap`). A kind QIR names is its own one step.
constexpr const auto& kJustH = kQirH;
// H's eigenbasis turned into Z's and back, for its roots as for its
// controlled form.
constexpr GateStep kTurnHToZ[] = {on(Kind::Ry, {0}, {constant(-kTablePi / 4)})};
// The way back: Ry(π/4)·Z·Ry(-π/4) = (Z + X)/√2 = H. The axis of H lies halfway between Z and X,
// hence 45 degrees and not 90. Exchanging the two turns would give (Z - X)/√2 instead.
constexpr GateStep kTurnZToH[] = {on(Kind::Ry, {0}, {constant(kTablePi / 4)})};
// Sx = e^(iπ/4)·Rx(π/2). The bare gate could ignore the phase but a controlled one cannot, so the
// Sx record pairs this list with a `controls_phase` of π/4; the two have to be changed together.
constexpr GateStep kSxAsRx[] = {on(Kind::Rx, {0}, {constant(kTablePi / 2)})};
// Sxdg = e^(-iπ/4)·Rx(-π/2), paired in its record with a `controls_phase` of -π/4.
constexpr GateStep kSxdgAsRx[] = {on(Kind::Rx, {0}, {constant(-kTablePi / 2)})};
// The outer CNOT of a swap, with the second qubit as control. It leads both in and out, being its
// own inverse, so a controlled swap puts its controls on the middle CNOT alone.
constexpr GateStep kCxSecondOnFirst[] = {on(Kind::Cx, {1, 0})};
// After a CNOT the second qubit holds the parity of both, and Rz on it is the ZZ rotation. For
// inputs 01 and 10 the parity is 1 and the phase is +θ/2; for 00 and 11 it is 0 and the phase is
// -θ/2. The same CNOT then restores the qubit.
constexpr GateStep kRzzOnSecond[] = {on(Kind::Rz, {1}, {param(0)})};
// Turns XX into ZZ and back, so one list serves both sides of Rxx.
constexpr GateStep kBothH[] = {on(Kind::H, {0}), on(Kind::H, {1})};
// S† takes Y to X and H takes X to Z, on each qubit. The S† has to come first: H alone sends Y to
// -Y and would leave the axis where it was.
constexpr GateStep kIntoYy[] = {on(Kind::Sdg, {0}), on(Kind::Sdg, {1}), on(Kind::H, {0}), on(Kind::H, {1})};
// The inverse of `kIntoYy`: the order is reversed and S† becomes S. A change to one of the pair
// needs the matching change in the other, or the uncontrolled part no longer cancels when the
// controls are 0.
constexpr GateStep kOutOfYy[] = {on(Kind::H, {0}), on(Kind::H, {1}), on(Kind::S, {0}), on(Kind::S, {1})};

// Fields left out of a record keep their defaults. `images` lists, qubit by qubit, what X and then
// Z become under the gate: for Cx, X on the control becomes +XX and Z on the target +ZZ.
// `omega_powers` writes matrix cells as powers of e^(iπ/4): Y's -i and i are 6 and 2. `idle_turns`
// counts the full turns after which a rotation does nothing up to global phase, `idle_turns_exact`
// those after which it does nothing at all. Rz(2π) is -1, hence 1 and 2; under a control that sign
// is relative, so Crz has 2 and 2.
constexpr std::array<GateRecord, kKindCount> kRecords = {{
    // Fixed one-qubit gates.
    GateRecord{.kind = Kind::Id,
               .name = "Id",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Id,
               .inverse_form = F::Itself,
               .inverse = Kind::Id,
               .clifford = true,
               .images = {"+X", "+Z"},
               .axes = {A::Unknown},
               .labels = {"I"},
               .description = "identity on qubit {0}",
               .matrix = std::array<C, 4>{kOne, kZero, kZero, kOne},
               .jeff_gate = 12,
               .omega_powers = std::array<std::int8_t, 4>{0, -1, -1, 0},
               .root_form = RootForm::Identity,
               .wire_effect = WireEffect::Keeps,
               .idle_form = IdleForm::Always},
    GateRecord{.kind = Kind::X,
               .name = "X",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::X,
               .inverse_form = F::Itself,
               .inverse = Kind::X,
               .clifford = true,
               .images = {"+X", "-Z"},
               .axes = {A::X},
               .labels = {"X"},
               .description = "X on qubit {0}",
               .matrix = std::array<C, 4>{kZero, kOne, kOne, kZero},
               .qir_steps = kQirX,
               .qir_name = "x",
               .jeff_gate = 0,
               .h_image = on(Kind::Z, {0}),
               .omega_powers = std::array<std::int8_t, 4>{-1, 0, 0, -1},
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::X,
               .root_angle = kTablePi,
               .half_root = Kind::Sx,
               .wire_effect = WireEffect::Flips,
               .basis_gate = true,
               .dyadic_gate = BaseGate::X,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kJustH,
               .controlled_steps = kJustZ,
               .controlled_out_of = kJustH,
               .native_base = Native::Base::X},
    GateRecord{.kind = Kind::Y,
               .name = "Y",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Y,
               .inverse_form = F::Itself,
               .inverse = Kind::Y,
               .clifford = true,
               .images = {"-X", "-Z"},
               .axes = {A::Y},
               .labels = {"Y"},
               .description = "Y on qubit {0}",
               .matrix = std::array<C, 4>{kZero, C{0.0, -1.0}, C{0.0, 1.0}, kZero},
               .qir_steps = kQirY,
               .qir_name = "y",
               .jeff_gate = 1,
               .h_image = on(Kind::Y, {0}),
               .omega_powers = std::array<std::int8_t, 4>{-1, 6, 2, -1},
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Y,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::Flips,
               .basis_gate = true,
               .dyadic_gate = BaseGate::Y,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kJustSdg,
               .controlled_steps = kJustX,
               .controlled_out_of = kJustS,
               .native_base = Native::Base::Y},
    GateRecord{.kind = Kind::Z,
               .name = "Z",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Z,
               .inverse_form = F::Itself,
               .inverse = Kind::Z,
               .clifford = true,
               .images = {"-X", "+Z"},
               .phase = kTablePi,
               .phase_text = "pi",
               .axes = {A::Z},
               .labels = {"Z"},
               .description = "Z on qubit {0}",
               .matrix = std::array<C, 4>{kOne, kZero, kZero, C{-1.0, 0.0}},
               .qir_steps = kQirZ,
               .qir_name = "z",
               .jeff_gate = 2,
               .h_image = on(Kind::X, {0}),
               .omega_powers = std::array<std::int8_t, 4>{0, -1, -1, 4},
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::Keeps,
               .basis_gate = true,
               .dyadic_gate = BaseGate::Z,
               .controlled_form = ControlledForm::Phase,
               .native_base = Native::Base::Z},
    GateRecord{.kind = Kind::H,
               .name = "H",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::H,
               .inverse_form = F::Itself,
               .inverse = Kind::H,
               .clifford = true,
               .images = {"+Z", "+X"},
               .axes = {A::Unknown},
               .labels = {"H"},
               .description = "Hadamard on qubit {0}",
               .matrix = std::array<C, 4>{C{kRootHalf, 0.0}, C{kRootHalf, 0.0}, C{kRootHalf, 0.0}, C{-kRootHalf, 0.0}},
               .qir_steps = kQirH,
               .qir_name = "h",
               .jeff_gate = 9,
               .omega_powers = std::array<std::int8_t, 4>{0, 0, 0, 4},
               .root2_power = 1,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::H,
               .root_angle = kTablePi,
               .basis_gate = true,
               .dyadic_gate = BaseGate::H,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kTurnHToZ,
               .controlled_steps = kJustZ,
               .controlled_out_of = kTurnZToH,
               .native_base = Native::Base::H},
    GateRecord{.kind = Kind::S,
               .name = "S",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::S,
               .inverse_form = F::Partner,
               .inverse = Kind::Sdg,
               .clifford = true,
               .images = {"+Y", "+Z"},
               .phase = kTablePi / 2,
               .phase_text = "pi/2",
               .axes = {A::Z},
               .labels = {"S"},
               .description = "S on qubit {0}",
               .matrix = std::array<C, 4>{kOne, kZero, kZero, C{0.0, 1.0}},
               .qir_steps = kQirS,
               .qir_name = "s",
               .jeff_gate = 3,
               .h_image = on(Kind::Sx, {0}),
               .omega_powers = std::array<std::int8_t, 4>{0, -1, -1, 2},
               .powers = kPowersS,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = kTablePi / 2,
               .wire_effect = WireEffect::Keeps,
               .basis_gate = true,
               .dyadic_gate = BaseGate::S,
               .controlled_form = ControlledForm::Phase,
               .native_base = Native::Base::S,
               .native_angle = true},
    GateRecord{.kind = Kind::Sdg,
               .name = "Sdg",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Sdg,
               .inverse_form = F::Partner,
               .inverse = Kind::S,
               .clifford = true,
               .images = {"-Y", "+Z"},
               .phase = -kTablePi / 2,
               .phase_text = "-pi/2",
               .axes = {A::Z},
               .labels = {"S†"},
               .description = "S dagger on qubit {0}",
               .matrix = std::array<C, 4>{kOne, kZero, kZero, C{0.0, -1.0}},
               .qir_steps = kQirSdg,
               .qir_name = "s__adj",
               .h_image = on(Kind::Sxdg, {0}),
               .omega_powers = std::array<std::int8_t, 4>{0, -1, -1, 6},
               .powers = kPowersSdg,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = -kTablePi / 2,
               .wire_effect = WireEffect::Keeps,
               .basis_gate = true,
               .dyadic_gate = BaseGate::Sdg,
               .controlled_form = ControlledForm::Phase,
               .native_base = Native::Base::Sdg,
               .native_angle = true},
    GateRecord{.kind = Kind::T,
               .name = "T",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::T,
               .inverse_form = F::Partner,
               .inverse = Kind::Tdg,
               .phase = kTablePi / 4,
               .phase_text = "pi/4",
               .axes = {A::Z},
               .labels = {"T"},
               .description = "T on qubit {0}",
               .matrix = std::array<C, 4>{kOne, kZero, kZero, C{kRootHalf, kRootHalf}},
               .qir_steps = kQirT,
               .qir_name = "t",
               .jeff_gate = 4,
               .h_image = on(Kind::Rx, {0}, {constant(kTablePi / 4)}),
               .omega_powers = std::array<std::int8_t, 4>{0, -1, -1, 1},
               .powers = kPowersT,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = kTablePi / 4,
               .wire_effect = WireEffect::Keeps,
               .basis_gate = true,
               .dyadic_gate = BaseGate::T,
               .controlled_form = ControlledForm::Phase,
               .native_base = Native::Base::T,
               .native_angle = true,
               .t_count = 1},
    GateRecord{.kind = Kind::Tdg,
               .name = "Tdg",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Tdg,
               .inverse_form = F::Partner,
               .inverse = Kind::T,
               .phase = -kTablePi / 4,
               .phase_text = "-pi/4",
               .axes = {A::Z},
               .labels = {"T†"},
               .description = "T dagger on qubit {0}",
               .matrix = std::array<C, 4>{kOne, kZero, kZero, C{kRootHalf, -kRootHalf}},
               .qir_steps = kQirTdg,
               .qir_name = "t__adj",
               .h_image = on(Kind::Rx, {0}, {constant(-kTablePi / 4)}),
               .omega_powers = std::array<std::int8_t, 4>{0, -1, -1, 7},
               .powers = kPowersTdg,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = -kTablePi / 4,
               .wire_effect = WireEffect::Keeps,
               .basis_gate = true,
               .dyadic_gate = BaseGate::Tdg,
               .controlled_form = ControlledForm::Phase,
               .native_base = Native::Base::Tdg,
               .native_angle = true,
               .t_count = 1},
    GateRecord{.kind = Kind::Sx,
               .name = "Sx",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Sx,
               .inverse_form = F::Partner,
               .inverse = Kind::Sxdg,
               .clifford = true,
               .images = {"+X", "-Y"},
               .axes = {A::X},
               .labels = {"√X"},
               .description = "square root of X on qubit {0}",
               .matrix = std::array<C, 4>{C{0.5, 0.5}, C{0.5, -0.5}, C{0.5, -0.5}, C{0.5, 0.5}},
               .qir_steps = kQirSx,
               .h_image = on(Kind::S, {0}),
               .powers = kPowersSx,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::X,
               .root_angle = kTablePi / 2,
               .dyadic_steps = kQirSx,
               .controlled_form = ControlledForm::Composed,
               .controlled_steps = kSxAsRx,
               .controls_phase = constant(kTablePi / 4)},
    GateRecord{.kind = Kind::Sxdg,
               .name = "Sxdg",
               .arity = 1,
               .params = 0,
               .controls = 0,
               .target = Kind::Sxdg,
               .inverse_form = F::Partner,
               .inverse = Kind::Sx,
               .clifford = true,
               .images = {"+X", "+Y"},
               .axes = {A::X},
               .labels = {"√X†"},
               .description = "square root of X, dagger on qubit {0}",
               .matrix = std::array<C, 4>{C{0.5, -0.5}, C{0.5, 0.5}, C{0.5, 0.5}, C{0.5, -0.5}},
               .qir_steps = kQirSxdg,
               .h_image = on(Kind::Sdg, {0}),
               .powers = kPowersSxdg,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::X,
               .root_angle = -kTablePi / 2,
               .dyadic_steps = kQirSxdg,
               .controlled_form = ControlledForm::Composed,
               .controlled_steps = kSxdgAsRx,
               .controls_phase = constant(-kTablePi / 4)},
    // One-qubit gates of angles.
    GateRecord{.kind = Kind::Rx,
               .name = "Rx",
               .arity = 1,
               .params = 1,
               .controls = 0,
               .target = Kind::Rx,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Rx,
               .adds_angles = true,
               .axes = {A::X},
               .labels = {"Rx"},
               .labels_take_params = kAllCells,
               .description = "X rotation{p} on qubit {0}",
               .qir_steps = kQirRx,
               .qir_name = "rx",
               .jeff_gate = 6,
               .h_image = on(Kind::Rz, {0}, {param(0)}),
               .root_form = RootForm::Angle,
               .angle_form = AngleForm::Rotation,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kJustH,
               .controlled_steps = kQirRz,
               .controlled_out_of = kJustH,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2},
    GateRecord{.kind = Kind::Ry,
               .name = "Ry",
               .arity = 1,
               .params = 1,
               .controls = 0,
               .target = Kind::Ry,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Ry,
               .adds_angles = true,
               .axes = {A::Y},
               .labels = {"Ry"},
               .labels_take_params = kAllCells,
               .description = "Y rotation{p} on qubit {0}",
               .qir_steps = kQirRy,
               .qir_name = "ry",
               .jeff_gate = 7,
               .h_image = on(Kind::Ry, {0}, {negated(0)}),
               .root_form = RootForm::Angle,
               .angle_form = AngleForm::Rotation,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kJustSdg,
               .controlled_steps = kQirRx,
               .controlled_out_of = kJustS,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2},
    GateRecord{.kind = Kind::Rz,
               .name = "Rz",
               .arity = 1,
               .params = 1,
               .controls = 0,
               .target = Kind::Rz,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Rz,
               .adds_angles = true,
               .axes = {A::Z},
               .labels = {"Rz"},
               .labels_take_params = kAllCells,
               .description = "Z rotation{p} on qubit {0}",
               .qir_steps = kQirRz,
               .qir_name = "rz",
               .jeff_gate = 8,
               .h_image = on(Kind::Rx, {0}, {param(0)}),
               .root_form = RootForm::Angle,
               .wire_effect = WireEffect::Keeps,
               .angle_form = AngleForm::Rotation,
               .controlled_form = ControlledForm::Composed,
               .controlled_steps = kQirP,
               .controls_phase = scaled(0, -0.5),
               .z_angle = true,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2},
    GateRecord{.kind = Kind::P,
               .name = "P",
               .arity = 1,
               .params = 1,
               .controls = 0,
               .target = Kind::P,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::P,
               .adds_angles = true,
               .axes = {A::Z},
               .labels = {"P"},
               .labels_take_params = kAllCells,
               .description = "phase{p} on qubit {0}",
               .qir_steps = kQirP,
               .jeff_gate = 5,
               .h_image = on(Kind::Rx, {0}, {param(0)}),
               .root_form = RootForm::Phase,
               .root_kind = Kind::P,
               .wire_effect = WireEffect::Keeps,
               .angle_form = AngleForm::Phase,
               .controlled_form = ControlledForm::Phase,
               .native_base = Native::Base::Phase,
               .native_angle = true,
               .z_angle = true,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 1},
    GateRecord{.kind = Kind::U,
               .name = "U",
               .arity = 1,
               .params = 3,
               .controls = 0,
               .target = Kind::U,
               .inverse_form = F::NegatedU,
               .inverse = Kind::U,
               .axes = {A::Unknown},
               .labels = {"U"},
               .labels_take_params = kAllCells,
               .description = "U{p} on qubit {0}",
               .qir_steps = kQirU,
               .jeff_gate = 10,
               .root_form = RootForm::None,
               .angle_form = AngleForm::U,
               .basis_steps = kBasisU,
               .dyadic_steps = kDyadicU,
               .controlled_form = ControlledForm::Composed,
               .controlled_steps = kBasisU,
               .controls_phase = sum_scaled(2, 1, 0.5),
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2},
    // One control on a one-qubit gate.
    GateRecord{.kind = Kind::Cx,
               .name = "Cx",
               .arity = 2,
               .params = 0,
               .controls = 1,
               .target = Kind::X,
               .inverse_form = F::Itself,
               .inverse = Kind::Cx,
               .clifford = true,
               .images = {"+XX", "+ZI", "+IX", "+ZZ"},
               .axes = {A::Z, A::X},
               .labels = {kControl, kTarget},
               .description = "CNOT, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCx,
               .qir_name = "cx",
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::X,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::AddsControl,
               .basis_gate = true,
               .basis_cnots = 1},
    GateRecord{.kind = Kind::Cy,
               .name = "Cy",
               .arity = 2,
               .params = 0,
               .controls = 1,
               .target = Kind::Y,
               .inverse_form = F::Itself,
               .inverse = Kind::Cy,
               .clifford = true,
               .images = {"+XY", "+ZI", "+ZX", "+ZZ"},
               .axes = {A::Z, A::Y},
               .labels = {kControl, "Y"},
               .description = "controlled Y{p}, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCy,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Y,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::AddsControl},
    GateRecord{.kind = Kind::Cz,
               .name = "Cz",
               .arity = 2,
               .params = 0,
               .controls = 1,
               .target = Kind::Z,
               .inverse_form = F::Itself,
               .inverse = Kind::Cz,
               .clifford = true,
               .images = {"+XZ", "+ZI", "+ZX", "+IZ"},
               .axes = {A::Z, A::Z},
               .labels = {kControl, kControl},
               .description = "controlled Z on {all}",
               .qir_steps = kQirCz,
               .qir_name = "cz",
               .root_form = RootForm::Phase,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = kTablePi,
               .root_kind = Kind::Cp,
               .wire_effect = WireEffect::Keeps,
               .basis_gate = true,
               .basis_cnots = 1,
               .exchangeable = 0b11},
    GateRecord{.kind = Kind::Ch,
               .name = "Ch",
               .arity = 2,
               .params = 0,
               .controls = 1,
               .target = Kind::H,
               .inverse_form = F::Itself,
               .inverse = Kind::Ch,
               .axes = {A::Z, A::Unknown},
               .labels = {kControl, "H"},
               .description = "controlled Hadamard{p}, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCh,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::H,
               .root_angle = kTablePi},
    GateRecord{.kind = Kind::Cp,
               .name = "Cp",
               .arity = 2,
               .params = 1,
               .controls = 1,
               .target = Kind::P,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Cp,
               .adds_angles = true,
               .axes = {A::Z, A::Z},
               .labels = {kControl, "P"},
               .labels_take_params = kSecondCell,
               .description = "controlled phase{p} on {all}",
               .qir_steps = kQirCp,
               .root_form = RootForm::Phase,
               .root_kind = Kind::Cp,
               .wire_effect = WireEffect::Keeps,
               .angle_form = AngleForm::Phase,
               .pauli_steps = kPauliCp,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 1},
    GateRecord{.kind = Kind::Crx,
               .name = "Crx",
               .arity = 2,
               .params = 1,
               .controls = 1,
               .target = Kind::Rx,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Crx,
               .adds_angles = true,
               .axes = {A::Z, A::X},
               .labels = {kControl, "Rx"},
               .labels_take_params = kSecondCell,
               .description = "controlled X rotation{p}, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCrx,
               .root_form = RootForm::Angle,
               .angle_form = AngleForm::Rotation,
               .idle_form = IdleForm::Turns,
               .idle_turns = 2,
               .idle_turns_exact = 2},
    GateRecord{.kind = Kind::Cry,
               .name = "Cry",
               .arity = 2,
               .params = 1,
               .controls = 1,
               .target = Kind::Ry,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Cry,
               .adds_angles = true,
               .axes = {A::Z, A::Y},
               .labels = {kControl, "Ry"},
               .labels_take_params = kSecondCell,
               .description = "controlled Y rotation{p}, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCry,
               .root_form = RootForm::Angle,
               .angle_form = AngleForm::Rotation,
               .idle_form = IdleForm::Turns,
               .idle_turns = 2,
               .idle_turns_exact = 2},
    GateRecord{.kind = Kind::Crz,
               .name = "Crz",
               .arity = 2,
               .params = 1,
               .controls = 1,
               .target = Kind::Rz,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Crz,
               .adds_angles = true,
               .axes = {A::Z, A::Z},
               .labels = {kControl, "Rz"},
               .labels_take_params = kSecondCell,
               .description = "controlled Z rotation{p}, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCrz,
               .root_form = RootForm::Angle,
               .wire_effect = WireEffect::Keeps,
               .angle_form = AngleForm::Rotation,
               .idle_form = IdleForm::Turns,
               .idle_turns = 2,
               .idle_turns_exact = 2},
    GateRecord{.kind = Kind::Cu,
               .name = "Cu",
               .arity = 2,
               .params = 4,
               .controls = 1,
               .target = Kind::U,
               .inverse_form = F::NegatedU,
               .inverse = Kind::Cu,
               .axes = {A::Z, A::Unknown},
               .labels = {kControl, "U"},
               .labels_take_params = kSecondCell,
               .description = "controlled U{p}, control qubit {0}, target qubit {1}",
               .qir_steps = kQirCu,
               .root_form = RootForm::None,
               .angle_form = AngleForm::U,
               .basis_steps = kBasisCu,
               .dyadic_steps = kDyadicCu,
               .controls_phase = param(3)},
    // Two-qubit gates without controls.
    GateRecord{.kind = Kind::Swap,
               .name = "Swap",
               .arity = 2,
               .params = 0,
               .controls = 0,
               .target = Kind::Swap,
               .inverse_form = F::Itself,
               .inverse = Kind::Swap,
               .clifford = true,
               .images = {"+IX", "+IZ", "+XI", "+ZI"},
               .labels = {kSwap, kSwap},
               .description = "swap of {all}",
               .qir_steps = kQirSwap,
               .qir_name = "swap",
               .jeff_gate = 11,
               .root_form = RootForm::Swap,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::Exchanges,
               .basis_gate = true,
               .basis_cnots = 3,
               .dyadic_steps = kDyadicSwap,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kCxSecondOnFirst,
               .controlled_steps = kQirCx,
               .controlled_out_of = kCxSecondOnFirst,
               .exchangeable = 0b11},
    GateRecord{.kind = Kind::Iswap,
               .name = "Iswap",
               .arity = 2,
               .params = 0,
               .controls = 0,
               .target = Kind::Iswap,
               .inverse_form = F::Cubed,
               .inverse = Kind::Iswap,
               .clifford = true,
               .images = {"+ZY", "+IZ", "+YZ", "+ZI"},
               .labels = {"iSWAP", "iSWAP"},
               .description = "iSWAP of {all}",
               .qir_steps = kQirIswap,
               .powers = kPowersIswap,
               .root_form = RootForm::XxYy,
               .root_angle = -kTablePi / 2,
               .wire_effect = WireEffect::Exchanges,
               .pauli_steps = kPauliIswap,
               .dyadic_steps = kQirIswap,
               .controlled_form = ControlledForm::Composed,
               .controlled_steps = kPauliIswap,
               .exchangeable = 0b11},
    GateRecord{.kind = Kind::Rxx,
               .name = "Rxx",
               .arity = 2,
               .params = 1,
               .controls = 0,
               .target = Kind::Rxx,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Rxx,
               .adds_angles = true,
               .axes = {A::X, A::X},
               .labels = {"Rxx", "Rxx"},
               .labels_take_params = kAllCells,
               .description = "XX rotation{p} on {all}",
               .qir_steps = kQirRxx,
               .qir_name = "rxx",
               .root_form = RootForm::Angle,
               .angle_form = AngleForm::Rotation,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kBothH,
               .controlled_steps = kQirRzz,
               .controlled_out_of = kBothH,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2,
               .exchangeable = 0b11},
    GateRecord{.kind = Kind::Ryy,
               .name = "Ryy",
               .arity = 2,
               .params = 1,
               .controls = 0,
               .target = Kind::Ryy,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Ryy,
               .adds_angles = true,
               .axes = {A::Y, A::Y},
               .labels = {"Ryy", "Ryy"},
               .labels_take_params = kAllCells,
               .description = "YY rotation{p} on {all}",
               .qir_steps = kQirRyy,
               .qir_name = "ryy",
               .root_form = RootForm::Angle,
               .angle_form = AngleForm::Rotation,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kIntoYy,
               .controlled_steps = kQirRzz,
               .controlled_out_of = kOutOfYy,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2,
               .exchangeable = 0b11},
    GateRecord{.kind = Kind::Rzz,
               .name = "Rzz",
               .arity = 2,
               .params = 1,
               .controls = 0,
               .target = Kind::Rzz,
               .inverse_form = F::NegatedAngle,
               .inverse = Kind::Rzz,
               .adds_angles = true,
               .axes = {A::Z, A::Z},
               .labels = {"Rzz", "Rzz"},
               .labels_take_params = kAllCells,
               .description = "ZZ rotation{p} on {all}",
               .qir_steps = kQirRzz,
               .qir_name = "rzz",
               .root_form = RootForm::Angle,
               .wire_effect = WireEffect::Keeps,
               .angle_form = AngleForm::Rotation,
               .controlled_form = ControlledForm::Composed,
               .controlled_into = kQirCx,
               .controlled_steps = kRzzOnSecond,
               .controlled_out_of = kQirCx,
               .idle_form = IdleForm::Turns,
               .idle_turns = 1,
               .idle_turns_exact = 2,
               .exchangeable = 0b11},
    // Three-qubit gates.
    GateRecord{.kind = Kind::Ccx,
               .name = "Ccx",
               .arity = 3,
               .params = 0,
               .controls = 2,
               .target = Kind::X,
               .inverse_form = F::Itself,
               .inverse = Kind::Ccx,
               .axes = {A::Z, A::Z, A::X},
               .labels = {kControl, kControl, kTarget},
               .description = "Toffoli, controls qubits {0} and {1}, target qubit {2}",
               .qir_steps = kQirCcx,
               .qir_name = "ccx",
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::X,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::FlipsUnderBoth,
               .basis_steps = kBasisCcx,
               .toffoli = true,
               .exchangeable = 0b011},
    GateRecord{.kind = Kind::Ccz,
               .name = "Ccz",
               .arity = 3,
               .params = 0,
               .controls = 2,
               .target = Kind::Z,
               .inverse_form = F::Itself,
               .inverse = Kind::Ccz,
               .axes = {A::Z, A::Z, A::Z},
               .labels = {kControl, kControl, kControl},
               .description = "controlled-controlled Z on {all}",
               .qir_steps = kQirCcz,
               .root_form = RootForm::Eigen,
               .eigenbasis = Eigenbasis::Z,
               .root_angle = kTablePi,
               .wire_effect = WireEffect::Keeps,
               .toffoli = true,
               .exchangeable = 0b111},
    GateRecord{.kind = Kind::Cswap,
               .name = "Cswap",
               .arity = 3,
               .params = 0,
               .controls = 1,
               .target = Kind::Swap,
               .inverse_form = F::Itself,
               .inverse = Kind::Cswap,
               .axes = {A::Z, A::Unknown, A::Unknown},
               .labels = {kControl, kSwap, kSwap},
               .description = "controlled swap, control qubit {0}, swapping qubits {1} and {2}",
               .qir_steps = kQirCswap,
               .root_form = RootForm::Swap,
               .root_angle = kTablePi,
               .dyadic_steps = kQirCswap,
               .exchangeable = 0b110},
}};

// The records stand in the order of the kinds, so a kind's value is its index.
constexpr bool in_kind_order() {
  // Runs during compilation, over the whole table, because the static assertion below asks for its
  // value.
  for (std::size_t i = 0; i < kKindCount; ++i) {
    // The first record out of place settles the answer. If two neighbours were exchanged, the
    // earlier of them would already fail here.
    if (static_cast<std::size_t>(kRecords[i].kind) != i) return false;
  }
  // Reached only when each record's kind equals its position, which is what lets `gate_record`
  // index without searching.
  return true;
}
// A new kind in the enumeration needs its record at the same position; otherwise the build stops
// here instead of lookups returning a neighbour's record at run time.
static_assert(in_kind_order(), "the gate records must follow the order of the kinds");

}  // namespace

// Evaluates the formula against the parameters of the whole gate, not those of the step, so the
// indices `a`, `b` and `c` count in the gate's own parameter list. In a step of Cu, for example,
// index 3 is γ although the step itself may take one angle.
double StepAngle::of(std::span<const double> params) const {
  // Reads one parameter with a bounds check, which indexing a span does not do by itself. It is
  // called only in the branches that need it, so unused indices are not checked.
  const auto at = [&params](std::uint8_t i) {
    // An index past the end means that the op carries fewer parameters than its kind's steps refer
    // to. That is a broken internal invariant and not an error of the program being read, so it
    // raises a fault and not a diagnostic.
    if (i >= params.size()) internal_fault("a gate parameter missing from its op");
    return params[i];
  };
  // There is no default branch; a form without a case falls through to the fault after the switch.
  switch (form) {
    case Form::Param: return at(a);
    case Form::Negated: return -at(a);
    // For Cp(π/2), the factor 0.5 gives π/4 and the factor -0.5 gives -π/4.
    case Form::Scaled: return at(a) * value;
    // Added before scaling, in the same order as `sum_scaled` documents its indices; both
    // parameters have to be present.
    case Form::ScaledSum: return (at(a) + at(b)) * value;
    // With φ = 0.2, λ = 0.6, the indices (2, 1) and the factor 0.5, this gives (0.6 - 0.2)·0.5 =
    // 0.2.
    case Form::ScaledDifference: return (at(a) - at(b)) * value;
    // Here `value` is the angle itself and not a factor. No parameter is read, so an empty span is
    // fine.
    case Form::Constant: return value;
    // With φ = 0.2, λ = 0.4, γ = 0.1 and the factor 0.5, this gives 0.3 + 0.1 = 0.4; γ stays
    // outside the scaling.
    case Form::ScaledSumPlus: return (at(a) + at(b)) * value + at(c);
  }
  // Reached only when `form` holds a value with no case above. It also closes the path on which
  // the function would otherwise end without returning a number.
  internal_fault("a step angle of no known form");
}

// Looks the kind up by its value. The reference points into the constant table and stays valid for
// the whole run, so callers need no copy.
const GateRecord& gate_record(Kind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // An enumeration variable can hold a value outside its named kinds, for instance after a cast
  // from a number. The check has to come before the access, since the array index itself is
  // unchecked.
  if (i >= kKindCount) internal_fault("a gate kind outside the table of kinds");
  return kRecords[i];
}

// The whole table in kind order, for callers that go over all kinds. It is returned by reference,
// so iterating copies no records.
const std::array<GateRecord, kKindCount>& gate_records() { return kRecords; }

// Evaluates the angles of one step into the parameter list its own kind expects. `params` belongs
// to the gate being expanded: a Cu with four parameters yields three numbers for its U steps, one
// for its P steps and none for its CNOTs.
std::vector<double> step_params(const GateStep& step, std::span<const double> params) {
  std::vector<double> out;
  // The count comes from the step's kind because the angle array has three slots whatever the
  // kind; the rest are fillers. It also means that a step's kind may take at most three
  // parameters. U reaches that limit, and Cu, with four, cannot be used as a step.
  for (std::size_t i = 0; i < kind_param_count(step.kind); ++i) out.push_back(step.angles[i].of(params));
  return out;
}

// Turns one symbolic step into an op on real qubits. Calling it for each step of a list in order,
// with the same qubits and parameters, gives the expansion of the gate.
Op step_op(const GateStep& step, std::span<const std::uint32_t> gate_qubits, std::span<const double> params) {
  // The kind and the angles are settled first; the qubit list starts empty and is filled below in
  // the step's order.
  Op op{step.kind, {}, step_params(step, params)};
  // Translates positions within the gate into the caller's qubits. For a Cswap on qubits 5, 7, 9,
  // the step Cx on {2, 1} becomes Cx with control 9 and target 7. The arity bounds the loop
  // because the unused positions hold 0 and would add the first qubit again. `gate_qubits` has to
  // cover the positions named, as nothing checks it here.
  for (std::size_t i = 0; i < kind_arity(step.kind); ++i) op.qubits.push_back(gate_qubits[step.on[i]]);
  return op;
}

// One-qubit gates, in order of application, that carry the given Pauli axis to Z, so that an X or
// Y factor can be handled as a Z factor. Afterwards `out_of_z` for the same axis undoes them.
std::span<const Kind> into_z(Axis axis) {
  // Static storage is essential here: the function returns a view, and a view of an ordinary local
  // array would dangle after the return.
  static constexpr Kind kFromX[] = {Kind::H};
  // S† first turns Y into X and H then turns X into Z. In the opposite order H would only flip the
  // sign of Y, and S† would leave the result on the X axis.
  static constexpr Kind kFromY[] = {Kind::Sdg, Kind::H};
  if (axis == Axis::X) return kFromX;
  if (axis == Axis::Y) return kFromY;
  // Z needs no change. An unknown axis ends up here too, so an empty result does not prove that
  // the axis is Z; a caller that may meet `Unknown` has to tell the two apart beforehand.
  return {};
}

// The inverse of `into_z` for the same axis, again in order of application. Using a different axis
// on the two sides would leave a stray rotation on the qubit.
std::span<const Kind> out_of_z(Axis axis) {
  static constexpr Kind kToX[] = {Kind::H};
  // The inverse of S† followed by H: the order is reversed, H stays itself and S† becomes S.
  static constexpr Kind kToY[] = {Kind::H, Kind::S};
  if (axis == Axis::X) return kToX;
  if (axis == Axis::Y) return kToY;
  // Empty for Z and for an unknown axis, matching `into_z`, so that the pair still cancels.
  return {};
}

// Steps that turn the eigenbasis of a gate into that of Z, where the gate becomes a phase on the
// state 1 and its roots are fractions of that phase. The steps name position 0 only, so for a gate
// such as Cx, whose record gives the eigenbasis of its target, the target is the qubit to put in
// that position.
std::span<const GateStep> into_eigenbasis(Eigenbasis basis) {
  // The same two gates as `into_z` uses for Y, written as steps so that they can go through
  // `step_op` like the lists from the table.
  static constexpr GateStep kFromY[] = {on(Kind::Sdg, {0}), on(Kind::H, {0})};
  switch (basis) {
    // Already diagonal, so there is nothing to do. Unlike `into_z`, an empty result here means Z
    // and nothing else.
    case Eigenbasis::Z: return {};
    case Eigenbasis::X: return kJustH;
    case Eigenbasis::Y: return kFromY;
    // H has no Pauli axis, which is why it appears here and not in `into_z`; a turn of -π/4 about
    // Y brings its axis onto Z.
    case Eigenbasis::H: return kTurnHToZ;
  }
  // Reached only for a value outside the four bases. A silent empty list would be taken for the Z
  // basis and give a wrong circuit.
  internal_fault("an eigenbasis of no known kind");
}

// Undoes `into_eigenbasis` for the same basis, once the phase has been applied between the two.
// Each branch has to stay the exact inverse of its counterpart there, or a zero phase would no
// longer give the identity.
std::span<const GateStep> out_of_eigenbasis(Eigenbasis basis) {
  // H and then S, the reverse of S† and then H.
  static constexpr GateStep kToY[] = {on(Kind::H, {0}), on(Kind::S, {0})};
  switch (basis) {
    case Eigenbasis::Z: return {};
    // The same list as on the way in, since H undoes itself.
    case Eigenbasis::X: return kJustH;
    case Eigenbasis::Y: return kToY;
    // Turns by +π/4 about Y, cancelling the -π/4 of the way in.
    case Eigenbasis::H: return kTurnZToH;
  }
  // The same guard as on the way in, for a value that none of the cases names.
  internal_fault("an eigenbasis of no known kind");
}

// Finds the kind that is `target` under exactly `controls` controls: X gives Cx for 1 and Ccx for
// 2, and Swap gives Cswap for 1. With 0 controls a plain kind finds itself, because its record
// names itself as the target.
std::optional<Kind> controlled_kind(Kind target, std::size_t controls) {
  // A search over the whole table, as this question does not follow the index order. No two
  // records share both target and control count, so the first match is the only one.
  for (const GateRecord& record : kRecords) {
    // The target has to be the bare gate. Asking for Cx under one control finds nothing, because
    // the Ccx record names X as its target with two controls.
    if (record.controls == controls && record.target == target) return record.kind;
  }
  // An ordinary answer and not a fault: S under one control, or X under three, has no kind of its
  // own, and the caller has to compose the gate some other way.
  return std::nullopt;
}

}  // namespace kiv_zuverur::qasm
