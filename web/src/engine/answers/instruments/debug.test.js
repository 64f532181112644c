import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readDebugBranches, readDebugStep } from './debug.js';

test('a step answers its state with the twin and the pick as objects or null', () => {
  const cases = [
    ['debug_bell_first', { ideal: false, next: true }],
    ['debug_bell_noise_first', { ideal: true, next: true }],
    ['debug_bell_end', { ideal: false, next: false }],
  ];
  for (const [name, has] of cases) {
    const read = readDebugStep(engineAnswer(name));
    assert.equal(read.ok, true, name);
    assert.equal(read.value.ideal !== null, has.ideal, name);
    assert.equal(read.value.next !== null, has.next, name);
    assert.equal(typeof read.value.accuracy.class, 'string', name);
    assert.ok(Array.isArray(read.value.outcomes), name);
  }
});

test("the engine's refusals of a step answer their reasons", () => {
  for (const name of ['debug_if_zero_past', 'debug_one_stale_refused']) {
    assert.deepEqual(readDebugStep(engineAnswer(name)), { ok: false, error: engineAnswer(name).error }, name);
  }
});

test('branches answer their leaves, and a tree only where the measurements branch', () => {
  const one = readDebugBranches(engineAnswer('debug_one_branches')).value;
  assert.equal(one.tree, null);
  assert.equal(one.leaves.length, 1);
  const dynamic = readDebugBranches(engineAnswer('debug_dynamic_branches')).value;
  assert.notEqual(dynamic.tree, null);
  assert.ok(dynamic.leaves.length > 1);
  assert.deepEqual(readDebugBranches('nothing'), { ok: false, error: 'the engine answered no branches' });
});
