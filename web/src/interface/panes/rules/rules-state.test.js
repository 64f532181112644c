import assert from 'node:assert/strict';
import { test } from 'node:test';
import { askHeld, gateNames, locksOf, readRules, ruleCount, rulesState, textItems } from './rules-state.js';

test('gates are read at commas and blanks, lower-cased; texts at commas only, their case and inner blanks kept', () => {
  assert.deepEqual(gateNames('H, cx  T'), ['h', 'cx', 't']);
  assert.deepEqual(gateNames(' ,\n '), []);
  assert.deepEqual(textItems('Measure Q, reset ,, '), ['Measure Q', 'reset']);
});

test('the locks object holds only what says something, in the engine’s member order', () => {
  assert.deepEqual(locksOf(rulesState(undefined)), {});
  const state = rulesState({ avoid_text: 'Bad Thing, x', region: [2, 4], qubits: true, gates: 'H, cx  T', avoid_gates: 'SWAP' });
  const locks = locksOf(state);
  assert.deepEqual(Object.keys(locks), ['gates', 'qubits', 'avoid_gates', 'avoid_text', 'region']);
  assert.deepEqual(locks, { gates: ['h', 'cx', 't'], qubits: true, avoid_gates: ['swap'], avoid_text: ['Bad Thing', 'x'], region: [2, 4] });
});

test('the count is one per member, one more when lines are held; a stored value of the wrong shape keeps its default', () => {
  assert.equal(ruleCount({}, 0), 0);
  assert.equal(ruleCount({}, 2), 1);
  assert.equal(ruleCount({ gates: ['h'], qubits: true }, 1), 3);
  assert.deepEqual(rulesState({ gates: 3, qubits: 'yes', region: [5, 2] }), { gates: '', qubits: false, avoid_gates: '', avoid_text: '', region: null });
  assert.deepEqual(rulesState({ region: [0, 2] }).region, null);
});

test('rules read only with every member of its kind; any other is a record to set aside', () => {
  const cases = [
    [{}, null],
    [{ gates: 'h cx', qubits: true, avoid_gates: '', avoid_text: 'x', region: [2, 4] }, null],
    [{ region: null }, null],
    [{ region: [3, 3], later: { kept: 'beside' } }, null],
    [{ gates: 3 }, 'gates'],
    [{ gates: null }, 'gates'],
    [{ avoid_text: ['x'] }, 'avoid_text'],
    [{ avoid_gates: { h: true } }, 'avoid_gates'],
    [{ qubits: 'yes' }, 'qubits'],
    [{ qubits: 1 }, 'qubits'],
    [{ region: [5, 2] }, 'region'],
    [{ region: [0, 2] }, 'region[0]'],
    [{ region: '2-4' }, 'region'],
    [{ region: [2] }, 'region'],
    [{ region: [2, 4, 6] }, 'region'],
    [{ region: [2, '4'] }, 'region[1]'],
    [{ region: [1.5, 4] }, 'region[0]'],
    [{ region: [1, 1e300] }, 'region[1]'],
    [{ region: [1, 2 ** 53] }, 'region[1]'],
  ];
  for (const [stored, fault] of cases) assert.equal(readRules(stored).fault ?? null, fault, JSON.stringify(stored));
});

test('the held lines are asked of the engine with the inputs; a refusal or a failed call is the failure', async () => {
  const asked = [];
  const answering = (given) => ({ locks: async (...args) => (asked.push(args), typeof given === 'function' ? given() : given) });
  assert.deepEqual(await askHeld(answering({ held: [[2, 3]], ops: [1] }), 'p', { n: 2 }), { ok: true, value: { held: [[2, 3]], ops: [1] } });
  assert.deepEqual(asked, [['held', { source: 'p', inputs: { n: 2 } }]]);
  assert.deepEqual(await askHeld(answering({ error: 'no rules here' }), 'p'), { ok: false, error: 'no rules here' });
  assert.deepEqual(await askHeld(answering(() => { throw new Error('the engine went away'); }), 'p'), { ok: false, error: 'the engine went away' });
});
