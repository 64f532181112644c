// The readers of the five provider commands' answers. The desktop answers them as they are,
// so a refusal arrives as an answer with "error"; some answers carry "error" beside the plan
// or the job they are about, and those are read by what they are about. Each reader answers
// {ok: true, ...} with the members the hardware road uses, or {ok: false, error}.
import { answerError } from '../../operations.js';
import { answered, failed, isObject } from '../reading.js';

const objectOf = (value) => (isObject(value) ? value : {});
const listOf = (value) => (Array.isArray(value) ? value : []);

// `providers_list`: the person's providers and the file the desktop read them from (null when
// it does not say).
export function readProvidersList(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  const registry = typeof answer?.registry === 'string' && answer.registry !== '' ? answer.registry : null;
  // An entry the desktop cannot use carries its problem (a text that names it); null for one it can.
  const providers = listOf(answer?.providers)
    .filter(isObject)
    .map((entry) => ({ ...entry, problem: typeof entry.problem === 'string' ? entry.problem : null }));
  return answered({ providers, registry });
}

// `provider_jobs`: the jobs sent from this computer, as the ledger lists them, each with the
// request it was sent; the ledger's folder (null when the answer does not say); and each
// record of it that could not be read, {where, why}, from the ledger's "{file}: {why}".
export function readProviderJobs(answer) {
  const error = answerError(answer);
  if (error !== null) return failed(error);
  const ledger = typeof answer?.ledger === 'string' && answer.ledger !== '' ? answer.ledger : null;
  const unread = listOf(answer?.unread)
    .filter((line) => typeof line === 'string')
    .map((line) => unreadRecord(line, ledger));
  return answered({ jobs: listOf(answer?.jobs).filter(isObject).map(jobOf), ledger, unread });
}

// One unread record: the file, a name in the ledger's folder, split from why at the first
// ": " after the folder; a text that names no file there is all why, where null.
function unreadRecord(line, ledger) {
  const folder = ledger === null ? null : `${ledger.replace(/\/+$/, '')}/`;
  const at = folder !== null && line.startsWith(folder) ? line.indexOf(': ', folder.length) : -1;
  return at > folder?.length ? { where: line.slice(0, at), why: line.slice(at + 2) } : { where: null, why: line };
}

// A price as the cost dialog shows it: its cost, provider and plan (with what the program
// was compiled to) each an object.
function priced(answer) {
  const plan = objectOf(answer.plan);
  return { ...answer, estimate: objectOf(answer.estimate), provider: objectOf(answer.provider), plan: { ...plan, compile: objectOf(plan.compile) } };
}

// `provider_estimate`: the price and plan of a run; free only when the answer says so.
export function readProviderEstimate(answer) {
  const error = answerError(answer);
  if (!isObject(answer) || (error !== null && !('plan' in answer))) return failed(error ?? 'the provider gave no estimate');
  return answered({ estimate: priced(answer), free: answer.free === true });
}

// A job with the request it was sent (an object, empty when the provider does not say).
const jobOf = (answer) => ({ ...answer, request: objectOf(answer.request) });

// `run_on_provider`: the job started, or the new price to confirm when the provider's price
// moved from the one shown (an answer with "needs_confirmation" and the plan to show).
export function readRunOnProvider(answer) {
  if (isObject(answer) && answer.needs_confirmation === true && isObject(answer.plan)) return answered({ reprice: priced(answer.plan) });
  const error = answerError(answer);
  if (error !== null) return failed(error);
  if (!isObject(answer)) return failed('the provider started no job');
  return answered({ job: jobOf(answer) });
}

// `provider_job`: the job as the provider last told it; a job that failed carries its
// "error" beside its status and is a job, not a failure of the ask.
export function readProviderJob(answer) {
  const error = answerError(answer);
  if (!isObject(answer) || (error !== null && !('status' in answer))) return failed(error ?? 'the provider told nothing of the job');
  return answered({ job: jobOf(answer) });
}
