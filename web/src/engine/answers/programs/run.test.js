import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readRun } from './run.js';

test('a finished job is kept exactly as given, beside its checked members', () => {
  for (const name of ['run_bell', 'run_ghz_n3', 'run_pulse_example']) {
    const answer = engineAnswer(name);
    const read = readRun(answer).value;
    assert.equal(read.job, answer, name);
    assert.deepEqual(read.job, engineAnswer(name), `${name} unchanged`);
    assert.deepEqual([read.status, read.method, read.request, read.result], ['done', answer.method, answer.request, answer.result], name);
  }
});

test('an answer that is not a job is a failure; a job missing parts has them null or empty', () => {
  assert.deepEqual(readRun(engineAnswer('run_refused')), { ok: false, error: 'line 2: unknown gate hx [Q103]' });
  assert.equal(readRun('done').ok, false);
  const read = readRun({ status: 'done', result: 'none' }).value;
  assert.deepEqual([read.result, read.request, read.method], [null, null, '']);
  assert.deepEqual(read.job, { status: 'done', result: 'none' });
});
