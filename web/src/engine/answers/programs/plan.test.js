import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readPlan } from './plan.js';

test('a plan keeps its method, costs and target; one without a target has null', () => {
  const bell = readPlan(engineAnswer('plan_bell'));
  assert.deepEqual([bell.ok, bell.value.method, bell.value.memory_bytes, bell.value.target], [true, 'stabilizer', 67172870, null]);
  const line = readPlan(engineAnswer('plan_line5')).value;
  assert.deepEqual(line.target.placement.layout, [3, 4]);
});

test('a plan without a method is a failure with the engine error when it gives one', () => {
  assert.deepEqual(readPlan(engineAnswer('plan_too_big')), { ok: false, error: 'statevector holds at most 29 qubits in a job\'s memory [J011]' });
  assert.equal(readPlan(null).ok, false);
});
