// The engine's drawing of a circuit in text, checked once where it arrives: {ok: true, value:
// {text, and whatever else the engine adds}}, or {ok: false, error} when the answer holds no drawing.
import { answered, failed, isObject } from '../reading.js';

export function readDraw(answer) {
  if (!isObject(answer) || typeof answer.text !== 'string') {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no drawing of the circuit');
  }
  return answered({ ...answer, text: answer.text });
}
