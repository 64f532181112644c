import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { FAILS_BEFORE_HINT, keptEntry, runState } from './run-state.js';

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
