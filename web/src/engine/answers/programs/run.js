// A finished job as an engine client answers it, checked once where it arrives: {ok: true,
// value: {job, status, method, why, request, result, receiptCheck, accountCheck}}: the job
// exactly as given (it is kept, downloaded and its receipt verified, so nothing is added to
// it), beside its members checked: status a word ("done" when absent), method and why texts,
// request and result objects or null. The desktop's answer also carries "checks", the checks
// it made where it sealed the job: "receipt", what `verify` answers on the job, and
// "account", what the history's check_job answers on it; they are taken out of the job into
// receiptCheck and accountCheck (each null when the answer has none). {ok: false, error} when
// the answer is not a job.
import { answered, failed, isObject } from '../reading.js';

const CHECKS = 'checks';

export function readRun(answer) {
  if (!isObject(answer) || (answer.status === undefined && answer.result === undefined)) {
    return failed(isObject(answer) && answer.error ? String(answer.error) : 'the engine gave no job');
  }
  let job = answer;
  let checks = null;
  if (Object.hasOwn(answer, CHECKS)) ({ [CHECKS]: checks, ...job } = answer);
  const checkOf = (name) => (isObject(checks) && isObject(checks[name]) ? checks[name] : null);
  return answered({
    job,
    status: typeof answer.status === 'string' ? answer.status : 'done',
    method: typeof answer.method === 'string' ? answer.method : '',
    why: typeof answer.why === 'string' ? answer.why : '',
    request: isObject(answer.request) ? answer.request : null,
    result: isObject(answer.result) ? answer.result : null,
    receiptCheck: checkOf('receipt'),
    accountCheck: checkOf('account'),
  });
}
