// A model server's list of models through the desktop, checked once where it arrives:
// {ok: true, ids}, the ids in the server's order; {ok: false, error} for the server's error or
// an answer without its list.
import { errorText } from './chat.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function readModels(answer) {
  if (!isObject(answer) || !Array.isArray(answer.data)) {
    return { ok: false, error: isObject(answer) && answer.error !== undefined && answer.error !== null ? errorText(answer.error) : 'the model server gave no list of models' };
  }
  const ids = answer.data.map((entry) => entry?.id).filter((id) => typeof id === 'string' && id !== '');
  return { ok: true, ids };
}
