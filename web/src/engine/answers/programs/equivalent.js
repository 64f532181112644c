// The engine's answer to whether two programs are the same circuit, checked once where it
// arrives: {ok: true, value: {verdict ("equivalent", "different" or the engine's other word),
// how, why}}, or {ok: false, error} when the answer gives no verdict.
import { answered, failed, isObject } from '../reading.js';

export function readEquivalent(answer) {
  if (!isObject(answer) || typeof answer.verdict !== 'string' || answer.verdict === '') {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no verdict on the two programs');
  }
  return answered({
    ...answer,
    how: typeof answer.how === 'string' ? answer.how : '',
    why: typeof answer.why === 'string' ? answer.why : '',
  });
}
