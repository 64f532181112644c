// The desktop's answer to keeping a model server's credential: {ok: true, value: null} once kept, or
// {ok: false, error} when the answer says it was not.
import { answered, failed, isObject } from '../reading.js';

export function readModelCredential(answer) {
  if (isObject(answer) && answer.error !== undefined && answer.error !== null && answer.error !== '') return failed(String(answer.error));
  return answered(null);
}
