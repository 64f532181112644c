// Where the desktop saved a job: {ok: true, value}, the path the engine names or, when it names
// none, the name it was given; {ok: false, error} when the answer says it failed.
import { answered, failed, isObject } from '../reading.js';

export function readSaveJob(answer, name) {
  if (isObject(answer) && answer.error) return failed(String(answer.error));
  return answered(isObject(answer) && typeof answer.path === 'string' && answer.path !== '' ? answer.path : name);
}
