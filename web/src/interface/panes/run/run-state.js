// The run pane's state and the road of one run: one run at a time and the client it runs on,
// a Cancel asked before the client began, the run shown, the failed runs in a row, and the
// checks of the latest result or refusal verdict; the calls of one run in their order and
// what the run keeps of their answers. No DOM.
import { CANCELLED } from '../../../engine/operations.js';
import { readRun } from '../../../engine/answers/programs/run.js';

// Two failed runs in a row offer the assistant's hint.
export const FAILS_BEFORE_HINT = 2;

export function runState() {
  let running = null;
  let cancelAsked = false;
  let cancelled = null;
  let whenCancelled = new Promise(() => {});
  let shown = null;
  let failedRuns = 0;
  let lastChecks = Promise.resolve();
  return {
    running: () => running,
    // A run begins on its client unless one runs: answers whether it began.
    begin(client) {
      if (running) return false;
      running = client;
      cancelAsked = false;
      whenCancelled = new Promise((resolve) => (cancelled = resolve));
      return true;
    },
    end() {
      running = null;
    },
    // Cancel pressed before the client's run began (while the versions pane attests): the
    // client has nothing to stop yet, so the run must not begin at all.
    askCancel() {
      cancelAsked = true;
      cancelled?.();
    },
    cancelAsked: () => cancelAsked,
    // Settles when Cancel is pressed during the run begun last.
    whenCancelled: () => whenCancelled,
    succeeded() {
      failedRuns = 0;
    },
    // One more failed run: answers whether the hint is now due.
    failed() {
      failedRuns += 1;
      return failedRuns >= FAILS_BEFORE_HINT;
    },
    failedRuns: () => failedRuns,
    show(run) {
      shown = run;
    },
    shown: () => shown,
    checking(checks) {
      lastChecks = checks;
      return checks;
    },
    settled: () => lastChecks,
  };
}

// The history entry of a finished run: its title tells it from the runs kept before it.
export async function keptEntry({ history, job, key, where, qasm, saved, title }) {
  const program = qasm ?? job?.request?.qasm;
  // The runs kept before are only there to tell the title apart: when the history cannot list
  // them, the title is made without them (it may repeat one) and the run is kept all the same.
  const kept = await history.list().catch(() => []);
  const others = kept.map((entry) => entry.job?.request?.qasm);
  return { key, saved, where, title: title(program, others), job };
}

// One run's calls, in order: the versions pane's attestation of the program, which goes with
// the request as its "history" (a run goes without it when there is none or the pane cannot
// attest), then, unless a Cancel came meanwhile, the client's run. attest (): the attestation
// or none; cancelAsked (); run (request): the client's answer; clock (): the time in ms.
// Answers {ok: true, job, checks: {receiptCheck, accountCheck}, digest, took} (the checks the
// answer carried, the receipt's digest, the time the run took), or {ok: false, failure}.
export async function runOnce({ request, attest, cancelAsked, whenCancelled = new Promise(() => {}), run, clock }) {
  if (attest) {
    // A run goes without the account when the versions pane cannot attest.
    const attested = Promise.resolve().then(attest).then(
      (attestation) => ({ attestation }),
      () => ({ attestation: null }),
    );
    const { attestation } = await Promise.race([attested, whenCancelled.then(() => ({ attestation: null }))]);
    if (attestation !== undefined && attestation !== null) request.history = attestation;
  }
  if (cancelAsked()) return { ok: false, failure: new Error(CANCELLED) };
  const started = clock();
  let answer;
  try {
    answer = readRun(await run(request));
  } catch (failure) {
    return { ok: false, failure };
  }
  if (!answer.ok) return { ok: false, failure: new Error(answer.error) };
  const { job, receiptCheck, accountCheck, result } = answer.value;
  return { ok: true, job, checks: { receiptCheck, accountCheck }, digest: result?.receipt?.digest, took: clock() - started };
}
