import assert from 'node:assert/strict';
import { test } from 'node:test';
import { StringStream } from '@codemirror/language';
import { engineCall } from '../../test/harness/engine-answers.js';
import { GATE_TABLE, TOKEN, startState, token } from './openqasm.js';

// Every token of the lines as [text, class], the state carried from line to line.
function tokens(source) {
  const state = startState();
  return source.split('\n').map((line) => {
    const stream = new StringStream(line, 4, 2);
    const out = [];
    while (!stream.eol()) {
      stream.start = stream.pos;
      const cls = token(stream, state);
      assert.ok(stream.pos > stream.start, `no progress at ${stream.pos} of ${line}`);
      if (cls !== null) out.push([stream.current(), cls]);
    }
    return out;
  });
}

const only = (source) => tokens(source)[0];

test('each word takes the class of the first list that holds it', () => {
  const cases = [
    ['qubit', TOKEN.typeName],
    ['creg', TOKEN.typeName],
    ['measure', TOKEN.keyword],
    ['CX', TOKEN.keyword],
    ['cnot', TOKEN.gate],
    ['rzz', TOKEN.gate],
    ['arctan', TOKEN.builtin],
    ['π', TOKEN.atom],
    ['euler', TOKEN.atom],
    ['my_reg$1', TOKEN.variable],
  ];
  for (const [word, cls] of cases) assert.deepEqual(only(word), [[word, cls]], word);
});

test('numbers take their exponent and unit with them', () => {
  for (const n of ['12.5ns', '.5', '3e-4', '1.2E+3dt', '2µs', '4im', '7']) {
    assert.deepEqual(only(n), [[n, TOKEN.number]], n);
  }
});

test('operators: the two-character ones are one token', () => {
  assert.deepEqual(only('a->b**2 == c'), [
    ['a', TOKEN.variable],
    ['->', TOKEN.operator],
    ['b', TOKEN.variable],
    ['**', TOKEN.operator],
    ['2', TOKEN.number],
    ['==', TOKEN.operator],
    ['c', TOKEN.variable],
  ]);
  // Brackets and separators have no class.
  assert.deepEqual(only('q[0];'), [
    ['q', TOKEN.variable],
    ['0', TOKEN.number],
  ]);
});

test('an unterminated string runs to the end of its line', () => {
  assert.deepEqual(tokens('include "stdgates.inc\nh q;'), [
    [
      ['include', TOKEN.keyword],
      ['"stdgates.inc', TOKEN.string],
    ],
    [
      ['h', TOKEN.gate],
      ['q', TOKEN.variable],
    ],
  ]);
  assert.deepEqual(only('"a" b'), [
    ['"a"', TOKEN.string],
    ['b', TOKEN.variable],
  ]);
});

test('a block comment over four lines is comment throughout, and the text after it is not', () => {
  const lines = tokens('h q; /* one\ntwo h q;\nthree "x"\nfour */ x q;');
  assert.deepEqual(lines[0].slice(2), [['/*', TOKEN.comment], [' one', TOKEN.comment]]);
  assert.deepEqual(lines[1], [['two h q;', TOKEN.comment]]);
  assert.deepEqual(lines[2], [['three "x"', TOKEN.comment]]);
  assert.deepEqual(lines[3], [
    ['four */', TOKEN.comment],
    ['x', TOKEN.gate],
    ['q', TOKEN.variable],
  ]);
});

test('a line comment takes the rest of the line', () => {
  assert.deepEqual(only('x q; // h q; /* not a block'), [
    ['x', TOKEN.gate],
    ['q', TOKEN.variable],
    ['// h q; /* not a block', TOKEN.comment],
  ]);
  assert.deepEqual(tokens('// a\nh')[1], [['h', TOKEN.gate]]);
});

// The editor keeps its own list of the gates it completes, with their angles and qubits; the
// engine's own reading of a program applying each of them, as listed, keeps the two in step.
test('every gate the editor completes is read by the engine with the angles and qubits it lists', () => {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[3] q;'];
  for (const [name, angles, qubits] of GATE_TABLE) {
    const params = angles ? `(${Array.from({ length: angles }, (_, i) => `0.${i + 1}`).join(', ')})` : '';
    lines.push(`${name}${params} ${Array.from({ length: qubits }, (_, i) => `q[${i}]`).join(', ')};`);
  }
  const { args, answer } = engineCall('lint_every_editor_gate');
  assert.equal(args.qasm, `${lines.join('\n')}\n`, 'the engine was asked about the editor’s list as it stands');
  assert.deepEqual([answer.ok, answer.gates], [true, GATE_TABLE.length], JSON.stringify(answer));
});
