import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerFields, endedNote, openProgram, savedAnswer } from './answer-views.js';

test('the saved answer ends in exactly one line break before the marker and one after it', () => {
  for (const written of ['a = Text("x")', 'a = Text("x")\n', 'a = Text("x")\n\n\n']) {
    assert.equal(savedAnswer(written, ']]>kiv:receipt {}'), 'a = Text("x")\n]]>kiv:receipt {}\n');
  }
});

test('the ending note counts statements, errors and notes', () => {
  const statements = [{}, {}, {}];
  for (const [errors, warnings, note] of [
    [0, 0, '3 statements; 0 errors.'],
    [1, 0, '3 statements; 1 error.'],
    [2, 1, '3 statements; 2 errors and 1 note.'],
    [0, 3, '3 statements; 0 errors and 3 notes.'],
  ]) {
    assert.equal(endedNote({ statements, errors, warnings }), note);
  }
});

test('the program still arriving: the last opening fence not closed later, among all lines but the last', () => {
  const open = 'root = Answer([bell])\n```qasm bell\nOPENQASM 3.0;\nqubit q;\nh';
  assert.deepEqual(openProgram(open), { name: 'bell', text: 'OPENQASM 3.0;\nqubit q;' });
  assert.equal(openProgram(`${open} q;\n\`\`\`\nc = Circuit(bell)`), null);
  assert.equal(openProgram('```qasm 9bell\nqubit q;\n'), null);
  assert.deepEqual(openProgram('```openqasm  b_2\n'), { name: 'b_2', text: '' });
});

test('a record entry from an answer: codes once, the first program that reads, the verdict’s intent', () => {
  const reading = {
    diagnostics: [{ code: 'J106' }],
    statements: [
      { name: 'bad', kind: 'program', reads: false, qasm: 'x' },
      { name: 'bell', kind: 'program', reads: true, qasm: 'BELL' },
      { name: 'v', view: 'Verdict', expr: { view: 'Verdict', args: [{ call: 'Check', args: [{ ref: 'bell' }, { object: [['00', { value: 0.5 }], ['11', { value: 0.5 }]] }] }] } },
    ],
  };
  const values = { v: { ok: true, value: { level: 'proof', holds: true }, codes: ['J106', 'J201'] } };
  assert.deepEqual(answerFields(reading, values), {
    codes: ['J106', 'J201'],
    program: 'BELL',
    verdict: { level: 'proof', holds: true },
    intent: { distribution: { '00': 0.5, '11': 0.5 } },
  });
  reading.statements[2].expr.args[0].args[1] = { object: [['prepares', { ref: 'bell' }]] };
  assert.deepEqual(answerFields(reading, values).intent, { prepares: 'BELL' });
  reading.statements[2].expr.args[0].args[1] = { ref: 'bell' };
  assert.deepEqual(answerFields(reading, values).intent, { equivalent: 'BELL' });
});
