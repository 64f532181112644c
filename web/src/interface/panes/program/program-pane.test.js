import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readConvert } from '../../../engine/answers/programs/convert.js';
import { base64Of, conversionSentence, convertRequest } from './open-converted.js';
import { paneTextsReady, text } from '../../texts/index.js';
import { fileFormat, programLink } from './program-files.js';
import { lintProgram, lintWords } from './program-lint.js';

test('a file is QIR, jeff or text by the end of its name, in any case', () => {
  const cases = [
    ['X.QIR', 'qir'],
    ['prog.ll', 'qir'],
    ['p.Jeff', 'jeff'],
    ['a.txt', 'text'],
    ['bell.qasm', 'text'],
    ['qir', 'text'],
  ];
  for (const [name, format] of cases) assert.equal(fileFormat(name), format, name);
});

test('jeff travels as base64 of its bytes, across slices; QIR as its text', () => {
  const bytes = new Uint8Array(70000).map((_, i) => i % 251);
  assert.equal(base64Of(bytes), Buffer.from(bytes).toString('base64'));
  assert.deepEqual(convertRequest('qir', { source: 'x' }), { from: 'qir', to: 'qasm', program: 'x' });
  assert.deepEqual(convertRequest('jeff', { bytes: new Uint8Array([0, 1, 2]) }), { from: 'jeff', to: 'qasm', program_base64: 'AAEC' });
});

test('the conversion sentence names the version, the check and the notes, or the refusal', async () => {
  // Its words come with the panes' words, as when a file is opened.
  await paneTextsReady();
  const read = { program: 'p', read: { version: '0.4' }, notes: [{ message: 'dropped a label', code: 'N1' }, { message: 'kept', code: 'N2' }] };
  assert.deepEqual(conversionSentence('a.jeff', 'jeff', readConvert(read)), {
    ok: true,
    sentence: 'Opened a.jeff, read from jeff 0.4 as OpenQASM 3 (written back and checked: unchecked). Notes: dropped a label [N1]; kept [N2].',
  });
  assert.deepEqual(conversionSentence('b.ll', 'qir', readConvert({ error: 'no entry point' })), { ok: false, sentence: 'b.ll does not read as QIR: no entry point' });
});

test('the lint badge counts, names the inputs and the mid-way measures', async () => {
  // Its words come with the panes' words, as with the first lint.
  await paneTextsReady();
  assert.equal(lintWords({ qubits: 2, gates: 3 }), '2 qubits · 3 gates');
  // The engine sends the member for every program: null says there are no steps.
  assert.equal(lintWords({ qubits: 2, gates: 2, dynamic_steps: null }), '2 qubits · 2 gates');
  assert.equal(lintWords({ qubits: 1, gates: 1, dynamic_steps: 2 }, { theta: 0.5, n: 3 }), '1 qubit · 1 gate at theta = 0.5, n = 3 · measures in the middle');
});

test('the link drops the query and carries the program in its fragment', () => {
  assert.equal(programLink('https://h.example/app/?x=1#old', 'h q[0];\n'), 'https://h.example/app/#qasm=h%20q%5B0%5D%3B%0A');
});

// A cancel of a run stops the calls then at work: a lint stopped so is asked again, and the
// badge and marks are those of the program, never of the cancel.
test('a lint stopped by a cancel is asked again and shows the program', async () => {
  const doc = { toString: () => 'OPENQASM 3.0;\nqubit q;\nh q;\n', lines: 3, line: (n) => ({ from: 0, to: 0, number: n }) };
  const view = { state: { doc } };
  const cases = [
    [[{ error: 'cancelled' }, { ok: true, qubits: 1, gates: 1 }], '1 qubit · 1 gate', 'ok', 2],
    [[{ error: 'cancelled' }, { error: 'cancelled' }], '…', '', 2],
    [[{ error: 'unknown gate hx', line: 3 }], 'problem', 'bad', 1],
    [[{ ok: true, qubits: 1, gates: 1 }], '1 qubit · 1 gate', 'ok', 1],
  ];
  for (const [answers, words, cls, asked] of cases) {
    const given = [...answers];
    let calls = 0;
    const engine = { lint: async () => (calls += 1, given.shift()) };
    const badge = { textContent: '', className: '' };
    let seen = null;
    const marks = await lintProgram(view, { engine, badge, inputs: () => ({}), onLint: (ok) => (seen = ok), text });
    assert.equal(calls, asked, JSON.stringify(answers));
    assert.equal(badge.textContent, words, JSON.stringify(answers));
    assert.equal(badge.className, ['vl-badge', cls].filter(Boolean).join(' '), JSON.stringify(answers));
    assert.equal(seen, cls === '' ? null : cls === 'ok', JSON.stringify(answers));
    assert.equal(marks.length, cls === 'bad' ? 1 : 0, JSON.stringify(answers));
  }
});

