// `targets`: the device targets to choose from: the engine's built-in ones ({name, qubits})
// and the ones kept on this computer that read ({kept_as, qubits}); or {ok: false, error}.
import { answerError } from '../../operations.js';
import { answered, failed } from '../reading.js';

const listOf = (value) => (Array.isArray(value) ? value.filter((entry) => entry !== null && typeof entry === 'object') : []);

export function readTargets(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  return answered({
    builtIn: listOf(answer?.targets).filter((t) => typeof t.name === 'string'),
    // A kept target that does not read is listed by the engine to say so, not to be chosen.
    yours: listOf(answer?.yours).filter((t) => !t.unreadable && typeof t.kept_as === 'string'),
  });
}
