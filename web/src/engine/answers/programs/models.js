// A model server's list of models, checked once where it arrives: {ok: true, value}, the ids in
// the server's order (none when the answer lists none); {ok: false, error} when the server
// answered with an error and no list.
import { errorText } from './chat.js';

import { answered, failed, isObject } from '../reading.js';

export function readModels(answer) {
  if (isObject(answer) && answer.error !== undefined && answer.error !== null && answer.data === undefined) {
    return failed(errorText(answer.error));
  }
  const data = Array.isArray(answer?.data) ? answer.data : [];
  return answered(data.map((entry) => entry?.id).filter((id) => typeof id === 'string'));
}
