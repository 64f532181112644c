import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { CANCELLED } from '../../../engine/operations.js';
import { FAILS_BEFORE_HINT, keptEntry, runOnce, runState } from './run-state.js';

test('one run at a time; a Cancel asked is forgotten when the next run begins', () => {
  const state = runState();
  const client = { where: 'this computer' };
  assert.equal(state.begin(client), true);
  assert.equal(state.begin({}), false);
  assert.equal(state.running(), client);
  state.askCancel();
  assert.equal(state.cancelAsked(), true);
  state.end();
  assert.equal(state.running(), null);
  state.begin(client);
  assert.equal(state.cancelAsked(), false);
});

test('the hint is due after two failed runs in a row, and a run that succeeds starts the count again', () => {
  const state = runState();
  const due = Array.from({ length: FAILS_BEFORE_HINT }, () => state.failed());
  assert.deepEqual(due, [false, true]);
  state.succeeded();
  assert.equal(state.failedRuns(), 0);
  assert.equal(state.failed(), false);
});

test('the entry of a run is titled against the programs kept before it, or without them when the history cannot list them', async () => {
  const job = engineAnswer('run_bell');
  const other = engineAnswer('run_ghz_n3');
  const title = (program, others) => `${others.length} before; ${program === job.request.qasm}`;
  const listing = { list: async () => [{ job: other }] };
  const failing = { list: async () => Promise.reject(new Error('no database')) };
  const cases = [
    [listing, '1 before; true'],
    [failing, '0 before; true'],
  ];
  for (const [history, expected] of cases) {
    const entry = await keptEntry({ history, job, key: 'k', where: 'this computer', qasm: undefined, saved: 5, title });
    assert.deepEqual(entry, { key: 'k', saved: 5, where: 'this computer', title: expected, job });
  }
});

// The road of one run: the attestation goes with the request when there is one, a Cancel
// that came while it was made keeps the run from beginning, and the answer's job and checks
// are kept apart; a failure is the call's or the answer's.
test('one run: attested, then run unless cancelled, its job kept apart from the checks it brought', async () => {
  const attested = engineAnswer('run_bell_attested');
  const account = engineAnswer('history_attest_bell');
  const later = Object.assign(new Error('queued'), { later: true });
  const refused = engineAnswer('run_refused');
  // [what attest does, whether Cancel came meanwhile, what the run does,
  //  the history the request carried when it ran (undefined: it did not run), the outcome]
  const cases = [
    [async () => account, false, async () => attested, account, { ok: true }],
    [null, false, async () => attested, null, { ok: true }],
    [async () => null, false, async () => attested, null, { ok: true }],
    [async () => Promise.reject(new Error('no history')), false, async () => attested, null, { ok: true }],
    [async () => account, true, async () => attested, undefined, { ok: false, error: CANCELLED }],
    [async () => account, false, async () => Promise.reject(later), account, { ok: false, failure: later }],
    [null, false, async () => refused, null, { ok: false, error: refused.error }],
  ];
  for (const [attest, cancelled, run, sentHistory, outcome] of cases) {
    let sent;
    let time = 10;
    const request = { qasm: 'q' };
    const ran = await runOnce({
      request,
      attest,
      cancelAsked: () => cancelled,
      run: (r) => ((sent = { ...r }), (time = 25), run()),
      clock: () => time,
    });
    const label = JSON.stringify(outcome).slice(0, 60);
    assert.equal(sent === undefined ? undefined : sent.history ?? null, sentHistory, label);
    assert.equal(ran.ok, outcome.ok, label);
    if (!outcome.ok) {
      if (outcome.failure) assert.equal(ran.failure, outcome.failure, label);
      else assert.equal(ran.failure.message, outcome.error, label);
      continue;
    }
    const { checks, ...job } = attested;
    assert.deepEqual(ran.job, job, label);
    assert.deepEqual(ran.checks, { receiptCheck: checks.receipt, accountCheck: checks.account }, label);
    assert.equal(ran.digest, attested.result.receipt.digest, label);
    assert.equal(ran.took, 15, label);
  }
});

// Cancel pressed while the versions pane is still attesting ends the run at once: the run
// never begins, and the attestation, whenever it answers, is not waited for.
test('a Cancel while the attestation is made ends the run at once, without waiting for it', async () => {
  const state = runState();
  state.begin({ where: 'here' });
  let run = 0;
  const never = new Promise(() => {});
  const ran = runOnce({
    request: { qasm: 'q' },
    attest: () => never,
    cancelAsked: () => state.cancelAsked(),
    whenCancelled: state.whenCancelled(),
    run: async () => (run += 1),
    clock: () => 0,
  });
  state.askCancel();
  const outcome = await ran;
  assert.equal(outcome.ok, false);
  assert.equal(outcome.failure.message, CANCELLED);
  assert.equal(run, 0, 'no job was started');
  // The next run's Cancel is its own: the one before is forgotten when it begins.
  state.end();
  state.begin({ where: 'here' });
  assert.equal(state.cancelAsked(), false);
  let settled = false;
  state.whenCancelled().then(() => (settled = true));
  await Promise.resolve();
  assert.equal(settled, false);
});
