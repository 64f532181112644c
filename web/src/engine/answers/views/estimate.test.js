import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readEstimate } from './estimate.js';

test('an estimate: the job kept whole, its parts and frontier as the engine gave them', () => {
  const answer = engineAnswer('estimate_clifford_t');
  const read = readEstimate(answer).value;
  assert.equal(read.job, answer);
  assert.equal(read.result.options.qubit.name, 'ns-e4');
  assert.equal(read.result.frontier.length, answer.result.frontier.length);
  assert.equal(read.result.frontier.filter((point) => point.headline).length, 1);
  assert.deepEqual(read.result.counts, answer.result.counts);
});

test('missing parts read as empty; a refusal or a frontier that is not points fails', () => {
  const read = readEstimate({ result: { ok: true } }).value;
  assert.deepEqual([read.result.frontier, read.result.options.qubit, read.result.estimate], [[], {}, {}]);
  assert.deepEqual(readEstimate({ result: { ok: false, error: 'no such qubit' } }), { ok: false, error: 'no such qubit' });
  assert.deepEqual(readEstimate({ result: { frontier: [1] } }), { ok: false, error: 'estimate: a point of the frontier is not an object' });
  assert.deepEqual(readEstimate(null), { ok: false, error: 'estimate: the answer is not an object' });
});
