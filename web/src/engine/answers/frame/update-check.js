// What `update_check` answers, as it is (its callers read "error" here): a state, with the
// newer and this version when one is "available", else the reason or note why not; a check
// that failed answers {"error"}. Answers {ok: true, value: {state, version, current, why}}
// (version and current only for "available"; why the reason or note, or "") or
// {ok: false, error}.
import { answered, failed } from '../reading.js';
export function readUpdateCheck(answer) {
  if (typeof answer?.error === 'string' && answer.error !== '') return failed(answer.error);
  if (typeof answer?.state !== 'string' || answer.state === '') {
    return failed('the update check answered no state');
  }
  const why = [answer.reason, answer.note].find((t) => typeof t === 'string') ?? '';
  if (answer.state !== 'available') return answered({ state: answer.state, why });
  if (typeof answer.version !== 'string' || typeof answer.current !== 'string') {
    return failed('the update check found an update but did not say its version and this one');
  }
  return answered({ state: 'available', version: answer.version, current: answer.current, why });
}
