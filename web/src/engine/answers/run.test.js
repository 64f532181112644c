import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { readRun } from './run.js';

test('a finished job keeps every member the engine gives', () => {
  for (const name of ['run_bell', 'run_ghz_n3', 'run_pulse_example']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readRun(answer), { ok: true, job: answer }, name);
  }
});

test('an answer that is not a job is a failure; a job missing parts has them null or empty', () => {
  assert.deepEqual(readRun(engineAnswer('run_refused')), { ok: false, error: 'line 2: unknown gate hx [Q103]' });
  assert.equal(readRun('done').ok, false);
  const { job } = readRun({ status: 'done', result: 'none' });
  assert.deepEqual([job.result, job.request, job.method], [null, null, '']);
});
