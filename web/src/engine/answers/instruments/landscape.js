// `landscape`: the answer of one energy-landscape operation (run, replay, sweep, compare):
// {ok: true, answer, result} with the whole answer (its receipt is checked as it came) and
// its result, the table rows always a list; or {ok: false, error} with the engine's refusal.
import { answerError } from '../../operations.js';
import { answered, failed, isObject } from '../reading.js';

export function readLandscape(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  if (!isObject(answer) || !isObject(answer.result)) return failed('the engine answered no landscape result');
  const result = { ...answer.result, member: isObject(answer.result.member) ? answer.result.member : {} };
  result.rows = Array.isArray(result.rows) ? result.rows.filter(isObject) : [];
  return answered({ answer, result });
}
