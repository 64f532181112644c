// `landscape`: the answer of one energy-landscape operation (run, replay, sweep, compare):
// {ok: true, answer, result} with the whole answer (its receipt is checked as it came) and
// its result, the table rows always a list; or {ok: false, error} with the engine's refusal.
import { answerError } from '../../operations.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function readLandscape(answer) {
  const error = answerError(answer);
  if (error !== null) return { ok: false, error };
  if (!isObject(answer) || !isObject(answer.result)) return { ok: false, error: 'the engine answered no landscape result' };
  const result = { ...answer.result, member: isObject(answer.result.member) ? answer.result.member : {} };
  result.rows = Array.isArray(result.rows) ? result.rows.filter(isObject) : [];
  return { ok: true, answer, result };
}
