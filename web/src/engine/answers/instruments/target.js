// `target`: one device target read from a name, a kept target's name or a device file's
// text: {ok: true, summary, view, document} with the summary's source, native gates and
// calibration as objects, the view's qubits and pairs as lists, and the target's document
// (null when it has no name to be kept under); or {ok: false, error} with the engine's reason.
import { answerError } from '../../operations.js';
import { answered, failed, isObject } from '../reading.js';

const objectOf = (value) => (isObject(value) ? value : {});
const listOf = (value) => (Array.isArray(value) ? value.filter(isObject) : []);

export function readTarget(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  if (!isObject(answer)) return failed('the engine answered no target');
  const summary = objectOf(answer.summary);
  const view = objectOf(answer.view);
  return answered({
    summary: { ...summary, source: objectOf(summary.source), native: objectOf(summary.native), calibration: objectOf(summary.calibration) },
    view: { ...view, qubits: listOf(view.qubits), pairs: listOf(view.pairs) },
    document: isObject(answer.document) && typeof answer.document.name === 'string' ? answer.document : null,
  });
}
