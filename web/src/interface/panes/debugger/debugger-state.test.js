import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readDebugBranches, readDebugStep } from '../../../engine/answers/instruments/debug.js';
import { afterRefusal, branchesFor, debuggerState, forgetBranches, isNewest, keepBranches, nextAsk } from './debugger-state.js';

test("the engine's refusals lead to the path's end, to letting the picks go, or are said", () => {
  const past = readDebugStep(engineAnswer('debug_if_zero_past')).error;
  const picks = readDebugStep(engineAnswer('debug_one_stale_refused')).error;
  const cases = [
    [past, 6, [0, 1], 'end', [0, 1]],
    [past, 'end', [0, 1], 'refused', [0, 1]],
    [picks, 2, [1, 2], 'unpick', []],
    [picks, 2, [], 'refused', []],
    ['line 3: unknown gate foo', 0, [0], 'refused', [0]],
  ];
  for (const [error, to, picked, outcome, left] of cases) {
    const state = debuggerState();
    state.picked = picked;
    assert.equal(afterRefusal(state, error, to), outcome, `${error} at ${to}`);
    assert.deepEqual(state.picked, left);
  }
});

test('branches are kept for their program, noise and inputs only; only the newest step is shown', () => {
  const state = debuggerState();
  const read = readDebugBranches(engineAnswer('debug_bell_branches'));
  keepBranches(state, 'bell', read);
  assert.equal(branchesFor(state, 'bell'), read);
  assert.equal(branchesFor(state, 'bell with noise'), null);
  forgetBranches(state);
  assert.equal(branchesFor(state, 'bell'), null);
  const first = nextAsk(state);
  const second = nextAsk(state);
  assert.deepEqual([isNewest(state, first), isNewest(state, second)], [false, true]);
});
