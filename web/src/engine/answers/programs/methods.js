// The methods an engine client can run, checked once where it arrives: {ok: true, value:
// {methods, and whatever else the engine adds}}, each method with its name (a text; an entry without one
// is left out) and `available` (false only when the engine says so), every other member kept;
// or {ok: false, error} when the answer holds no list of methods.
import { answered, failed, isObject } from '../reading.js';

export function readMethods(answer) {
  if (!isObject(answer) || !Array.isArray(answer.methods)) {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no list of methods');
  }
  const methods = answer.methods.filter((m) => isObject(m) && typeof m.method === 'string').map((m) => ({ ...m, available: m.available !== false }));
  return answered({ ...answer, methods });
}
