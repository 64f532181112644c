import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { readEstimate } from '../../engine/answers/views/estimate.js';
import { readEstimateVerify } from '../../engine/answers/views/estimate-verify.js';
import { estimateState } from './estimate-view-state.js';

const estimate = readEstimate(engineAnswer('estimate_clifford_t')).value;
const check = readEstimateVerify(engineAnswer('estimate_verify_clifford_t')).value;

test('an estimate shown reads out its headline point first, then the point chosen', () => {
  const state = estimateState();
  assert.deepEqual([state.points(), state.head(), state.point()], [[], -1, -1]);
  state.begin();
  state.finish('a', estimate, check);
  state.settle();
  const head = estimate.result.frontier.findIndex((p) => p.headline);
  assert.ok(head >= 0);
  assert.deepEqual([state.head(), state.point()], [head, head]);
  state.select(0);
  assert.equal(state.point(), 0);
  assert.equal(state.shown().check.estimates, 5);
});

test('one estimate at a time; the text estimated is fresh, another stale, a refused one none', () => {
  const state = estimateState();
  assert.equal(state.begin(), true);
  assert.equal(state.begin(), false);
  assert.equal(state.staleness('a'), 'none');
  state.finish('a', estimate, check);
  state.settle();
  assert.deepEqual([state.staleness('a'), state.staleness('b')], ['fresh', 'stale']);
  state.refuse();
  assert.deepEqual([state.staleness('a'), state.shown(), state.points()], ['none', null, []]);
});
