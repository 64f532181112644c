import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readLint, readLintWith } from './lint.js';

test('a lint that reads keeps its counts; one that does not keeps where it failed', () => {
  const bell = readLint(engineAnswer('lint_bell'));
  assert.deepEqual([bell.ok, bell.value.qubits, bell.value.gates, bell.value.dynamic_steps], [true, 2, 2, null]);
  assert.equal(readLint(engineAnswer('lint_dynamic')).value.dynamic_steps, 5);
  const bad = readLint(engineAnswer('lint_bad'));
  assert.deepEqual([bad.ok, bad.error, bad.line, bad.column, bad.length, bad.code], [false, 'line 2: unknown gate hx [Q103]', 2, 1, 2, 'Q103']);
});

test('a lint answer that is not an object, or lacks its members, reads as a failure or as zero', () => {
  for (const answer of [null, 'ok', [1]]) assert.equal(readLint(answer).ok, false, JSON.stringify(answer));
  assert.deepEqual(readLint({ ok: true, qubits: '2' }).value.qubits, 0);
  assert.deepEqual(readLint({ ok: false }), { ok: false, error: '', line: null, column: null, length: null, code: null });
});

test('a generator’s lint at its inputs reads as a lint', () => {
  for (const name of ['lint_ghz_n3', 'lint_bad']) assert.deepEqual(readLintWith(engineAnswer(name)), readLint(engineAnswer(name)), name);
});
