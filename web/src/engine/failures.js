// How a failed call reads in every host: the failure of a cancelled run, the message of a
// failure, a call that failed read as a refusal, and the message of an answer that reports
// one. Apart from the table of operations (operations.js, which passes these on), so that the
// page's first script holds these few lines and not the table.
import { failed, isObject } from './answers/reading.js';

// The failure of a cancelled run, in every host; the frame tells cancellation from refusal
// by this text.
export const CANCELLED = 'cancelled';

// The message of a failure: an Error's message, or the thrown value as text.
export function messageOf(failure) {
  return typeof failure?.message === 'string' ? failure.message : String(failure);
}

// A call that failed as a call (it threw), read as the engine's refusals are: {ok: false,
// error} with its message.
export const callFailed = (failure) => failed(messageOf(failure));

// The message of an answer that reports a failure (an object with a non-empty "error"
// member), or null.
export function answerError(answer) {
  if (!isObject(answer)) return null;
  const error = answer.error;
  if (error === undefined || error === null || error === '' || error === false) return null;
  return typeof error === 'string' ? error : JSON.stringify(error);
}
