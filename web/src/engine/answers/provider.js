// The readers of the five provider commands' answers. The desktop answers them as they are,
// so a refusal arrives as an answer with "error"; some answers carry "error" beside the plan
// or the job they are about, and those are read by what they are about. Each reader answers
// {ok: true, ...} with the members the hardware road uses, or {ok: false, error}.
import { answerError } from '../operations.js';

const failed = (error) => ({ ok: false, error });
const listOf = (value) => (Array.isArray(value) ? value : []);
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// `providers_list`: the person's providers and the file the desktop read them from (null when
// it does not say).
export function readProvidersList(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  const registry = typeof answer?.registry === 'string' && answer.registry !== '' ? answer.registry : null;
  return { ok: true, providers: listOf(answer?.providers).filter(isObject), registry };
}

// `provider_jobs`: the jobs sent from this computer, as the ledger lists them.
export function readProviderJobs(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  return { ok: true, jobs: listOf(answer?.jobs).filter(isObject) };
}

// `provider_estimate`: the price and plan of a run; free only when the answer says so.
export function readProviderEstimate(answer) {
  const error = answerError(answer);
  if (!isObject(answer) || (error !== null && !('plan' in answer))) return failed(error ?? 'the provider gave no estimate');
  return { ok: true, estimate: answer, free: answer.free === true };
}

// `run_on_provider`: the job started, or the new price to confirm when the provider's price
// moved from the one shown (an answer with "needs_confirmation" and the plan to show).
export function readRunOnProvider(answer) {
  if (isObject(answer) && answer.needs_confirmation === true && isObject(answer.plan)) return { ok: true, reprice: answer.plan };
  const error = answerError(answer);
  if (error !== null) return failed(error);
  if (!isObject(answer)) return failed('the provider started no job');
  return { ok: true, job: answer };
}

// `provider_job`: the job as the provider last told it; a job that failed carries its
// "error" beside its status and is a job, not a failure of the ask.
export function readProviderJob(answer) {
  const error = answerError(answer);
  if (!isObject(answer) || (error !== null && !('status' in answer))) return failed(error ?? 'the provider told nothing of the job');
  return { ok: true, job: answer };
}
