// The engine's conversion of a program from another format, checked once where it arrives:
// {ok: true, value: {program, version (of the format read, or null), check (the equivalence word, or
// "unchecked"), notes ([{message, code}])}}, or {ok: false, error} for a refusal or an answer
// without a program.
import { answered, failed, isObject } from '../reading.js';

export function readConvert(answer) {
  if (!isObject(answer)) return failed('the engine gave no converted program');
  if (answer.error !== undefined && answer.error !== null) return { ...answer, ok: false, error: String(answer.error) };
  if (typeof answer.program !== 'string') return failed('the engine gave no converted program');
  const verdict = answer.check?.verdict?.verdict;
  return answered({
    ...answer,
    version: typeof answer.read?.version === 'string' && answer.read.version !== '' ? answer.read.version : null,
    check: typeof verdict === 'string' ? verdict : 'unchecked',
    notes: (Array.isArray(answer.notes) ? answer.notes : []).filter(isObject),
  });
}
