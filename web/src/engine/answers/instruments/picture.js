// `picture`: the program drawn in one format ("svg", "latex" or "description"): {ok: true,
// value} with the drawing's text, or {ok: false, error} with the engine's refusal.
import { answerError } from '../../operations.js';
import { answered, failed } from '../reading.js';

export function readPicture(answer, format) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  const value = answer?.[format];
  if (typeof value !== 'string') return failed(`the engine gave no ${format} drawing`);
  return answered(value);
}
