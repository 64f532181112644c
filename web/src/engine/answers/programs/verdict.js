// The engine's verdict on a job or a refusal, checked once where it arrives: {ok: true,
// value}, the verdict with its level and statement (texts, the statement empty when absent),
// holds (true, false or null) and its lists (intent, critique, repairs); or {ok: false, error}
// when it gives no level.
import { answered, failed, isObject } from '../reading.js';
const list = (value) => (Array.isArray(value) ? value : []);

export function readVerdict(answer) {
  if (!isObject(answer) || typeof answer.level !== 'string' || answer.level === '') {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no verdict');
  }
  return answered({
    ...answer,
    statement: typeof answer.statement === 'string' ? answer.statement : '',
    holds: typeof answer.holds === 'boolean' ? answer.holds : null,
    intent: list(answer.intent),
    critique: list(answer.critique),
    repairs: list(answer.repairs),
  });
}
