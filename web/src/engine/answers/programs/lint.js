// The engine's lint of a program, checked once where it arrives. A program that reads gives
// {ok: true, value: {qubits, gates, bits, measured, dynamic_steps}} (dynamic_steps a count, or null when
// the program has no list of steps); one that does not, {ok: false, error} with where it
// fails beside (line, column, length, code), the place null when the engine names none. Any other answer is a failure.
// A generator's lint at its inputs (`lintWith`) is the same command's answer, read the same.
import { answered, isObject } from '../reading.js';
const count = (value) => (Number.isFinite(value) ? value : 0);
const numberOr = (value, fallback) => (Number.isFinite(value) ? value : fallback);

export function readLint(answer) {
  if (!isObject(answer)) return { ok: false, error: 'the engine gave no lint of the program', line: null, column: null, length: null, code: null };
  if (answer.ok === true) {
    return answered({
      ...answer,
      qubits: count(answer.qubits),
      gates: count(answer.gates),
      bits: count(answer.bits),
      measured: count(answer.measured),
      dynamic_steps: numberOr(answer.dynamic_steps, null),
    });
  }
  return {
    ...answer,
    ok: false,
    error: String(answer.error ?? ''),
    line: numberOr(answer.line, null),
    column: numberOr(answer.column, null),
    length: numberOr(answer.length, null),
    code: typeof answer.code === 'string' ? answer.code : null,
  };
}

export const readLintWith = (answer) => readLint(answer);
