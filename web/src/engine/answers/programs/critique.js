// The engine's critique of a program, checked once where it arrives: {ok: true, value: {the counts
// (qubits, bits, gates, one_qubit, two_qubit, three_qubit, t_count, non_clifford, depth,
// two_qubit_depth, measured, each a number), clifford and dynamic (booleans), by_gate (gate →
// count), fidelity_model (or null), smells (a list), and whatever else the engine adds}}; or
// {ok: false, error, line} for a program that does not read or an answer that is not one.
import { answered, isObject } from '../reading.js';
const COUNTS = ['qubits', 'bits', 'gates', 'one_qubit', 'two_qubit', 'three_qubit', 't_count', 'non_clifford', 'depth', 'two_qubit_depth', 'measured'];

export function readCritique(answer) {
  if (!isObject(answer)) return { ok: false, error: 'the engine gave no critique of the program', line: null };
  if (answer.ok !== true) {
    return { ...answer, ok: false, error: String(answer.error ?? ''), line: Number.isFinite(answer.line) ? answer.line : null };
  }
  const counts = Object.fromEntries(COUNTS.map((key) => [key, Number.isFinite(answer[key]) ? answer[key] : 0]));
  return answered({
    ...answer,
    ...counts,
    clifford: answer.clifford === true,
    dynamic: answer.dynamic === true,
    by_gate: isObject(answer.by_gate) ? answer.by_gate : {},
    fidelity_model: isObject(answer.fidelity_model) ? answer.fidelity_model : null,
    smells: Array.isArray(answer.smells) ? answer.smells : [],
  });
}
