// The small checks the readers share: what kind of value a member holds, the failure a reader
// answers when an answer is not what its command promises, and the failure of an answer that
// is itself one.
import { failed, isObject } from '../reading.js';

export const isText = (v) => typeof v === 'string';
export const isCount = (v) => typeof v === 'number' && Number.isFinite(v);
export const listOf = (v) => (Array.isArray(v) ? v : []);
export const countOf = (v) => (isCount(v) ? v : 0);

// The failure of a reader: the command, and what was wrong with its answer.
export const unreadable = (command, what) => failed(`the engine's ${command} answer ${what}`);

// An answer that is itself a failure ({error: "…"}) keeps the engine's own words.
export const failureOf = (command, answer) =>
  isObject(answer) && isText(answer.error) && answer.error !== '' ? { ok: false, error: answer.error } : isObject(answer) ? null : unreadable(command, 'is not an object');
