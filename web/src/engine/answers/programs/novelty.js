// The engine's novelty of a program against the known ones, checked once where it arrives:
// {ok: true, value: {qubits, compared, novelty (a number), nearest ({name, distance} or null),
// rediscovers (a list)}}, or {ok: false, error} for an answer that is not one.
import { answered, failed, isObject } from '../reading.js';

export function readNovelty(answer) {
  if (!isObject(answer) || answer.ok !== true || !Number.isFinite(answer.novelty)) {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no novelty of the program');
  }
  return answered({
    ...answer,
    qubits: Number.isFinite(answer.qubits) ? answer.qubits : 0,
    compared: Number.isFinite(answer.compared) ? answer.compared : 0,
    nearest: isObject(answer.nearest) ? answer.nearest : null,
    rediscovers: Array.isArray(answer.rediscovers) ? answer.rediscovers.filter(isObject) : [],
  });
}
