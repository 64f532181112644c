// `picture`: the program drawn in one format ("svg", "latex" or "description"): {ok: true,
// value} with the drawing's text, or {ok: false, error} with the engine's refusal.
import { answerError } from '../../operations.js';

export function readPicture(answer, format) {
  const error = answerError(answer);
  if (error !== null) return { ok: false, error };
  const value = answer?.[format];
  if (typeof value !== 'string') return { ok: false, error: `the engine gave no ${format} drawing` };
  return { ok: true, value };
}

// The answer of a call that failed as a call, read as the engine's refusals are.
export const pictureFailed = (failure) => ({ ok: false, error: typeof failure?.message === 'string' ? failure.message : String(failure) });
