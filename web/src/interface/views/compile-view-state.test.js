import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { readCompile } from '../../engine/answers/views/compile.js';
import { compileState } from './compile-view-state.js';

const compiled = readCompile(engineAnswer('compile_rotation')).value;
const asked = engineAnswer('compile_rotation').request;

test('a compile under way refuses a second; once shown, the text compiled is fresh and any other stale', () => {
  const state = compileState();
  assert.equal(state.staleness('a'), 'none');
  assert.equal(state.begin(), true);
  assert.equal(state.begin(), false);
  assert.equal(state.staleness('a'), 'none');
  state.finish('a', compiled, true, asked);
  state.settle();
  assert.deepEqual([state.staleness('a'), state.staleness('b')], ['fresh', 'stale']);
  state.begin();
  state.settle();
  assert.equal(state.staleness('a'), 'none', 'a failed compile leaves nothing to mark');
  state.finish('a', compiled, true, asked);
  state.refuse();
  assert.deepEqual([state.staleness('a'), state.shown()], ['none', null]);
});

test('a pass gives its counts after it and the program after it; only the latest choice is current', () => {
  const state = compileState();
  state.finish('a', compiled, true, asked);
  const last = compiled.passes.length - 1;
  const chosen = state.pass(last);
  assert.equal(chosen.of, compiled.passes.length);
  assert.equal(chosen.after.t_count, compiled.passes[last].after.t_count);
  assert.equal(chosen.qasm, compiled.stages[last].qasm);
  const first = state.choose(0);
  const second = state.choose(last);
  assert.deepEqual([state.latest(first), state.latest(second), state.chosen()], [false, true, last]);
  assert.deepEqual(state.pass(compiled.passes.length + 3).after, {});
});
