// `debug`: the step debugger's two answers, each read into what the debugger shows, or
// {ok: false, error} with the engine's refusal (a position past the path's end, picked qubits
// the program lacks, a program that does not read).
import { answerError } from '../../operations.js';
import { answered, failed, isObject } from '../reading.js';

const listOf = (value) => (Array.isArray(value) ? value : []);
const objectOr = (value, fallback) => (isObject(value) ? value : fallback);

function refusal(answer, what) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  return isObject(answer) ? null : failed(`the engine answered no ${what}`);
}

const outlineStep = (s) => ({
  step: Number.isInteger(s.step) ? s.step : null,
  kind: String(s.kind ?? ''),
  op: Number.isInteger(s.op) ? s.op : null,
  qubits: listOf(s.qubits).filter(Number.isInteger),
});

// "step": the state at one position along the chosen path. The accuracy's class and note are
// texts; `next`, `ideal` (the noiseless twin, under noise only) and `reduced` (the picked
// qubits' state) are objects or null; the outcomes and decisions lists; the outline (when
// asked: every drawn step in order, each {step, kind, op (a gate's, else null), qubits}) a
// list, or null when not asked.
export function readDebugStep(answer) {
  const refused = refusal(answer, 'step');
  if (refused) return refused;
  const accuracy = objectOr(answer.accuracy, {});
  return answered({
    ...answer,
    accuracy: { class: String(accuracy.class ?? ''), note: String(accuracy.note ?? '') },
    next: objectOr(answer.next, null),
    ideal: objectOr(answer.ideal, null),
    reduced: objectOr(answer.reduced, null),
    outcomes: listOf(answer.outcomes),
    decisions: listOf(answer.decisions),
    qubits: Number.isInteger(answer.qubits) ? answer.qubits : 0,
    outline: Array.isArray(answer.outline) ? answer.outline.filter(isObject).map(outlineStep) : null,
  });
}

// "branches": every branch of the program's measurements in the middle: the leaves (a list),
// the words on how weights are computed, and the tree (null when there is one path only).
export function readDebugBranches(answer) {
  const refused = refusal(answer, 'branches');
  if (refused) return refused;
  return answered({ leaves: listOf(answer.leaves).filter(isObject), weights: answer.weights, tree: objectOr(answer.tree, null) });
}
