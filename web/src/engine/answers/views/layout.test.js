import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readLayout } from './layout.js';

test('the engine’s layouts read as they came', () => {
  for (const name of ['layout_bell', 'layout_dynamic', 'layout_wide', 'layout_either']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readLayout(answer), { ok: true, value: answer }, name);
  }
});

test('an item without op or joined is a mark that joins nothing; absent columns are none', () => {
  const read = readLayout({ qubits: 1, columns: [[{ cells: [[0, 'M0']] }]] }).value;
  assert.deepEqual(read.columns, [[{ cells: [[0, 'M0']], joined: false, op: null }]]);
  assert.deepEqual(readLayout({ qubits: 0 }).value.columns, []);
});

test('a layout that is not one fails with its reason; an error answer is that failure', () => {
  for (const [answer, reason] of [
    ['text', 'layout: the answer is not an object'],
    [{ error: 'line 2: unknown gate hx [Q103]' }, 'line 2: unknown gate hx [Q103]'],
    [{ qubits: -1, columns: [] }, 'layout: "qubits" is not a whole number'],
    [{ qubits: 2, columns: [{}] }, 'layout: a column is not a list'],
    [{ qubits: 2, columns: [[{ cells: [['0', 'H']] }]] }, 'layout: a cell is not [qubit, label]'],
  ]) {
    assert.deepEqual(readLayout(answer), { ok: false, error: reason });
  }
});
