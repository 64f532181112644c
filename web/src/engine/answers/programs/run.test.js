import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readRun } from './run.js';

test('a finished job is kept exactly as given, beside its checked members', () => {
  for (const name of ['run_bell', 'run_ghz_n3', 'run_pulse_example']) {
    const { checks, ...answer } = engineAnswer(name);
    const read = readRun(answer).value;
    assert.equal(read.job, answer, name);
    assert.deepEqual(read.job, readRun(engineAnswer(name)).value.job, `${name} unchanged`);
    assert.deepEqual(
      [read.status, read.method, read.request, read.result, read.receiptCheck, read.accountCheck],
      ['done', answer.method, answer.request, answer.result, null, null],
      name,
    );
  }
});

// The desktop checks the job it has just sealed and says so beside it; the job kept,
// downloaded and checked again later is the job alone.
test('the checks a desktop run carries are taken out of the job', () => {
  for (const name of ['run_bell', 'run_ghz_n3', 'run_pulse_example']) {
    const answer = engineAnswer(name);
    assert.equal(answer.checks?.receipt?.valid, true, name);
    const read = readRun(answer).value;
    assert.deepEqual([read.receiptCheck, read.accountCheck], [answer.checks.receipt, null], name);
    assert.deepEqual(Object.keys(read.job), Object.keys(answer).filter((key) => key !== 'checks'), name);
    assert.equal('checks' in answer, true, `${name}: the answer itself is left as it came`);
  }
  const account = { ok: true, version: 'v1', problems: [] };
  const cases = [
    [{ receipt: { valid: true }, account }, [{ valid: true }, account]],
    [{ account: { error: 'the request carries no history [J001]' } }, [null, { error: 'the request carries no history [J001]' }]],
    // A check that is not an object is no check.
    [{ receipt: true, account: [] }, [null, null]],
    [true, [null, null]],
  ];
  for (const [checks, expected] of cases) {
    const read = readRun({ status: 'done', result: {}, checks }).value;
    assert.deepEqual([read.receiptCheck, read.accountCheck], expected, JSON.stringify(checks));
    assert.deepEqual(read.job, { status: 'done', result: {} });
  }
});

test('an answer that is not a job is a failure; a job missing parts has them null or empty', () => {
  assert.deepEqual(readRun(engineAnswer('run_refused')), { ok: false, error: 'line 2: unknown gate hx [Q103]' });
  assert.equal(readRun('done').ok, false);
  const read = readRun({ status: 'done', result: 'none' }).value;
  assert.deepEqual([read.result, read.request, read.method], [null, null, '']);
  assert.deepEqual(read.job, { status: 'done', result: 'none' });
});
