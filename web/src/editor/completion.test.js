import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CompletionContext } from '@codemirror/autocomplete';
import { EditorState } from '@codemirror/state';
import { completeOpenqasm, declaredRegisters } from './completion.js';

// The completion answer with the cursor at "|" in the text.
function complete(withCursor, explicit = false) {
  const at = withCursor.indexOf('|');
  const doc = withCursor.slice(0, at) + withCursor.slice(at + 1);
  return completeOpenqasm(new CompletionContext(EditorState.create({ doc }), at, explicit));
}

const option = (answer, label) => answer.options.find((o) => o.label === label);

test('a gate inserts its name with one empty place per angle', () => {
  const answer = complete('qubit q;\n|');
  assert.equal(answer, null);
  const asked = complete('r|');
  const cases = [
    ['rx', 'rx()', '1 angle, 1 qubit'],
    ['u2', 'u2(, )', '2 angles, 1 qubit'],
    ['cu', 'cu(, , , )', '4 angles, 2 qubits'],
    ['h', 'h', '1 qubit'],
    ['ccx', 'ccx', '3 qubits'],
  ];
  for (const [label, apply, detail] of cases) {
    assert.deepEqual(
      { apply: option(asked, label).apply, detail: option(asked, label).detail, type: option(asked, label).type },
      { apply, detail, type: 'function' },
      label,
    );
  }
  assert.equal(asked.from, 0);
});

test('with nothing typed, completion opens only when asked, and then offers everything, registers last', () => {
  const source = 'qubit[2] q;\nbit c;\nqreg r[3];\ncreg m[3];\n|';
  assert.equal(complete(source), null);
  const answer = complete(source, true);
  const labels = answer.options.map((o) => o.label);
  assert.deepEqual(labels.slice(0, 3), ['id', 'x', 'y']);
  assert.deepEqual(labels.slice(36, 38), ['OPENQASM', 'include']);
  assert.deepEqual(
    answer.options.slice(-7).map((o) => [o.label, o.type, o.detail]),
    [
      ['pi', 'constant', undefined],
      ['tau', 'constant', undefined],
      ['euler', 'constant', undefined],
      ['q', 'variable', 'qubit register'],
      ['c', 'variable', 'bit register'],
      ['r', 'variable', 'qubit register'],
      ['m', 'variable', 'bit register'],
    ],
  );
  assert.ok(answer.validFor.test('rx2_$'));
  assert.ok(!answer.validFor.test('rx('));
});

test('registers: sizes in brackets are optional; words that merely contain a type are not declarations', () => {
  const found = declaredRegisters('qubit[4]a; qubit  b; bit[n] c;\nmyqubit d; qubits e; qreg f[2]; creg g;');
  assert.deepEqual(
    found.map((r) => [r.name, r.qubits]),
    [
      ['a', true],
      ['b', true],
      ['c', false],
      ['f', true],
      ['g', false],
    ],
  );
});
