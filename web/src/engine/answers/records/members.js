// The small checks the readers share: what kind of value a member holds, and the failure
// of an answer that is itself one.
import { isObject, unreadable } from '../reading.js';

export const isText = (v) => typeof v === 'string';
export const isCount = (v) => typeof v === 'number' && Number.isFinite(v);
export const listOf = (v) => (Array.isArray(v) ? v : []);
export const countOf = (v) => (isCount(v) ? v : 0);

// An answer that is itself a failure ({error: "…"}) keeps the engine's own words.
export const failureOf = (command, answer) =>
  isObject(answer) && isText(answer.error) && answer.error !== '' ? { ok: false, error: answer.error } : isObject(answer) ? null : unreadable(command, 'is not an object');
