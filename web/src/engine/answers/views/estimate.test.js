import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readEstimate } from './estimate.js';

test('an estimate: the job kept whole, its parts and frontier as the engine gave them', () => {
  const answer = engineAnswer('estimate_clifford_t');
  const read = readEstimate(answer);
  assert.equal(read.job, answer);
  assert.equal(read.result.options.qubit.name, 'ns-e4');
  assert.equal(read.result.frontier.length, answer.result.frontier.length);
  assert.equal(read.result.frontier.filter((point) => point.headline).length, 1);
  assert.deepEqual(read.result.counts, answer.result.counts);
});

test('missing parts read as empty; a refusal or a frontier that is not points fails', () => {
  const read = readEstimate({ result: { ok: true } });
  assert.deepEqual([read.result.frontier, read.result.options.qubit, read.result.estimate], [[], {}, {}]);
  assert.throws(() => readEstimate({ result: { ok: false, error: 'no such qubit' } }), /^Error: no such qubit$/);
  assert.throws(() => readEstimate({ result: { frontier: [1] } }), /estimate: a point of the frontier is not an object/);
  assert.throws(() => readEstimate(null), /estimate: the answer is not an object/);
});
