// A finished job as an engine client answers it, checked once where it arrives: {ok: true,
// value: {job, status, method, why, request, result}}: the job exactly as given (it is kept, downloaded
// and its receipt verified, so nothing is added to it), beside its members checked: status
// a word ("done" when absent), method and why texts, request and result objects or null.
// {ok: false, error} when the answer is not a job.
import { answered, failed, isObject } from '../reading.js';

export function readRun(answer) {
  if (!isObject(answer) || (answer.status === undefined && answer.result === undefined)) {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no job');
  }
  return answered({
    job: answer,
    status: typeof answer.status === 'string' ? answer.status : 'done',
    method: typeof answer.method === 'string' ? answer.method : '',
    why: typeof answer.why === 'string' ? answer.why : '',
    request: isObject(answer.request) ? answer.request : null,
    result: isObject(answer.result) ? answer.result : null,
  });
}
