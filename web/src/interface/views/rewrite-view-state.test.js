import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { readRewriteOptions } from '../../engine/answers/views/rewrite.js';
import { rewriteState } from './rewrite-view-state.js';

test('the engine’s rewrites are shown by rule: cancel before move', () => {
  const state = rewriteState();
  state.begin('a');
  state.finish(readRewriteOptions(engineAnswer('rewrite_options')).value);
  assert.deepEqual(state.shown().options.map((o) => o.rule), ['cancel', 'move']);
});

test('the text is kept as it is asked: a failed look is not repeated until the text changes', () => {
  const state = rewriteState();
  assert.equal(state.first(), true);
  assert.equal(state.behind('a'), false, 'nothing looked at: nothing to follow');
  assert.equal(state.begin('a'), true);
  assert.equal(state.begin('b'), false, 'one look at a time');
  state.settle();
  assert.deepEqual([state.first(), state.behind('a'), state.behind('b')], [false, false, true]);
});
