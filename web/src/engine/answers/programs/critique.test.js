import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readCritique } from './critique.js';

test('a critique that reads keeps every member the engine gives', () => {
  const answer = engineAnswer('critique_t');
  assert.deepEqual(readCritique(answer), { ok: true, value: answer });
});

test('a refused critique keeps its error and line; an answer that is not one is a failure', () => {
  assert.deepEqual(readCritique(engineAnswer('critique_unreadable')), { ok: false, error: 'line 2: unknown gate hx [Q103]', line: 2 });
  assert.equal(readCritique(undefined).ok, false);
});

test('a critique missing members reads with zero counts, no gates, no model and no smells', () => {
  const read = readCritique({ ok: true, qubits: 3 }).value;
  assert.deepEqual([read.qubits, read.t_count, read.clifford, read.by_gate, read.fidelity_model, read.smells], [3, 0, false, {}, null, []]);
});
