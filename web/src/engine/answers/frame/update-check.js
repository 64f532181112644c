// What `update_check` answers, as it is (its callers read "error" here): a state, with the
// newer and this version when one is "available", else the reason or note why not; a check
// that failed answers {"error"}. Answers {ok: true, value: {state, version, current, why}}
// (version and current only for "available"; why the reason or note, or "") or
// {ok: false, error}.
export function readUpdateCheck(answer) {
  if (typeof answer?.error === 'string' && answer.error !== '') return { ok: false, error: answer.error };
  if (typeof answer?.state !== 'string' || answer.state === '') {
    return { ok: false, error: 'the update check answered no state' };
  }
  const why = [answer.reason, answer.note].find((t) => typeof t === 'string') ?? '';
  if (answer.state !== 'available') return { ok: true, value: { state: answer.state, why } };
  if (typeof answer.version !== 'string' || typeof answer.current !== 'string') {
    return { ok: false, error: 'the update check found an update but did not say its version and this one' };
  }
  return { ok: true, value: { state: 'available', version: answer.version, current: answer.current, why } };
}
