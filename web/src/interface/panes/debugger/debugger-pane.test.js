import assert from 'node:assert/strict';
import { test } from 'node:test';
import { drawnPlace, entanglementText, finalText, pathText, pickFor } from './debugger-pane.js';

test('the picked qubits: the first two, one for a one-qubit program, an earlier pick kept while it fits', () => {
  const cases = [
    [[], 5, [0, 1]],
    [[], 1, [0]],
    [[3, 4], 5, [3, 4]],
    [[3, 4], 4, [0, 1]],
    [[], 0, []],
  ];
  for (const [picked, n, wanted] of cases) assert.deepEqual(pickFor(picked, n), wanted, `${picked} of ${n}`);
});

test('the path line: outcomes or none yet, weight, bits, and the decision taken just before this position', () => {
  const decision = { position: 2, kind: 'measure', qubit: 0, line: 6, outcome: 1, p: 0.5, by: 'recorded' };
  const answer = { position: 3, outcomes: [1], weight: 0.5, bits: true, classical: '01', decisions: [decision] };
  assert.equal(
    pathText(answer),
    'Path: outcomes 1 · weight 0.500000 · bits 01 · just now: measure q0 (line 6) read 1 with p 0.5000 (the branch chosen)',
  );
  assert.equal(pathText({ ...answer, position: 4 }), 'Path: outcomes 1 · weight 0.500000 · bits 01');
  assert.equal(
    pathText({ ...answer, decisions: [{ ...decision, by: 'zero', line: null }] }),
    'Path: outcomes 1 · weight 0.500000 · bits 01 · just now: measure q0 read 1 with p 0.5000 (certain)',
  );
  assert.equal(pathText({ position: 0, outcomes: [], weight: 1, bits: false, decisions: [] }), 'Path: no measurement yet · weight 1.000000 · bits none');
});

test('a leaf’s final text lists its outcomes and counts the ones not listed', () => {
  const leaf = { final: [{ bits: '00', p: 0.5 }, { bits: '11', p: 0.5 }], final_outcomes: 2 };
  assert.equal(finalText(leaf), 'final: 00 0.5000, 11 0.5000');
  assert.equal(finalText({ ...leaf, final_outcomes: 5 }), 'final: 00 0.5000, 11 0.5000 and 3 more');
});

test('the entanglement line: entropy, else negativity, else the note', () => {
  assert.equal(
    entanglementText({ cut: [0, 1], entropy_bits: 1, schmidt_rank: 2 }),
    'Entangled across q0 q1 | the rest: 1.000000 bits (Schmidt rank 2).',
  );
  assert.equal(entanglementText({ cut: [0], log_negativity: 0.5 }), 'Across q0 | the rest: logarithmic negativity 0.500000 bits.');
  assert.equal(entanglementText({ note: 'one qubit: no cut' }), 'one qubit: no cut');
  assert.equal(entanglementText(undefined), '');
});

test('the next step’s place in the drawing: a gate by its number, a measurement or reset as the n-th item on its wire', () => {
  // h q0; measure q0 -> c0; x q0 (inside an if, so a branch step 3 is not drawn); measure q0 -> c0
  // again; reset q1; cx q1, q0; measure q1.
  const outline = [
    { step: 0, kind: 'gate', op: 0, qubits: [0] },
    { step: 1, kind: 'measure', op: null, qubits: [0] },
    { step: 2, kind: 'gate', op: 1, qubits: [0] },
    { step: 4, kind: 'measure', op: null, qubits: [0] },
    { step: 5, kind: 'reset', op: null, qubits: [1] },
    { step: 6, kind: 'gate', op: 2, qubits: [1, 0] },
    { step: 7, kind: 'measure', op: null, qubits: [1] },
  ];
  const cases = [
    ['a gate', { step: 2, kind: 'gate', op: 1, qubits: [0] }, outline, { op: 1 }],
    ['a gate needs no outline', { step: 2, kind: 'gate', op: 1, qubits: [0] }, null, { op: 1 }],
    ['the first measurement of q0', { step: 1, kind: 'measure', qubits: [0] }, outline, { qubit: 0, nth: 1 }],
    ['the second, of the same bit, after a step not drawn', { step: 4, kind: 'measure', qubits: [0] }, outline, { qubit: 0, nth: 3 }],
    ['a reset first on its wire', { step: 5, kind: 'reset', qubits: [1] }, outline, { qubit: 1, nth: 0 }],
    ['after a gate whose control is on the wire', { step: 7, kind: 'measure', qubits: [1] }, outline, { qubit: 1, nth: 2 }],
    ['no outline yet', { step: 1, kind: 'measure', qubits: [0] }, null, null],
    ['a step the outline lacks', { step: 9, kind: 'measure', qubits: [0] }, outline, null],
    ['the end', null, outline, null],
  ];
  for (const [name, next, steps, place] of cases) assert.deepEqual(drawnPlace(next, steps), place, name);
});
