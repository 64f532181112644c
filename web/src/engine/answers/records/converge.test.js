import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readConverge } from './converge.js';

test('the engine’s convergence answers read whole: converging on a proposal, holding its own with one version on one’s own', () => {
  const proposal = readConverge(engineAnswer('converge_proposal'));
  assert.equal(proposal.ok, true);
  assert.equal(proposal.value.converging, true);
  assert.deepEqual(proposal.value.series, []);
  assert.deepEqual(proposal.value.organic, { versions: 0, distance: null });
  const own = readConverge(engineAnswer('converge_own')).value;
  assert.equal(own.converging, false);
  assert.equal(own.organic.versions, 1);
  assert.equal(typeof own.series[0].distance, 'number');
});

test('an answer that is not a convergence fails with why', () => {
  const cases = [
    [null, /not an object/],
    [{ error: 'no history' }, /^no history$/],
    [{ why: 'x' }, /whether nor why/],
    [{ converging: 'yes', why: 'x' }, /whether nor why/],
  ];
  for (const [answer, error] of cases) {
    const read = readConverge(answer);
    assert.equal(read.ok, false, JSON.stringify(answer));
    assert.match(read.error, error);
  }
});

test('a missing group or an unmeasured distance reads as none, never as a number it is not', () => {
  const read = readConverge({ converging: false, why: 'too few versions', series: [{ distance: 'far' }], organic: { versions: '2' } }).value;
  assert.deepEqual(read.series, [{ distance: null }]);
  assert.deepEqual(read.organic, { versions: 0, distance: null });
  assert.deepEqual(read.assisted, { versions: 0, distance: null });
});
