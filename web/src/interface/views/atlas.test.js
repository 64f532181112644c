import assert from 'node:assert/strict';
import { test } from 'node:test';
import { atlasScale, lineChanges } from './atlas.js';

test('a scale: head room over the largest value (at least 1), a step of a quarter rounded up, ticks not above the top', () => {
  const cases = [
    // largest, top, step, ticks
    [0, 1.15, 1, [0, 1]],
    [1, 1.15, 1, [0, 1]],
    [10, 11.5, 3, [0, 3, 6, 9]],
    [4, 4.6, 2, [0, 2, 4]],
    [100, 115, 29, [0, 29, 58, 87]],
  ];
  for (const [largest, top, step, ticks] of cases) {
    const scale = atlasScale(largest);
    assert.ok(Math.abs(scale.top - top) < 1e-9, `${largest}: ${scale.top}`);
    assert.deepEqual([scale.step, scale.ticks], [step, ticks], String(largest));
  }
});

test('changed lines: comments and blank lines do not count; a swap counts one out and one in; against nothing, every line', () => {
  const program = 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n';
  const cases = [
    ['the same', program, program, { changed: 0, of: 4 }],
    ['comments and blanks only', program, '// a note\nOPENQASM 3.0;\n\nqubit[2] q;   // two\n  h q[0];\n\ncx q[0], q[1];\n', { changed: 0, of: 4 }],
    ['two adjacent lines swapped', program, 'OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\nh q[0];\n', { changed: 2, of: 4 }],
    ['one line dropped', program, 'OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\n', { changed: 1, of: 4 }],
    ['against an empty text', program, '', { changed: 4, of: 4 }],
    ['lines compared exactly after trimming', 'h q[0];\n', 'h  q[0];\n', { changed: 2, of: 1 }],
  ];
  for (const [name, a, b, expected] of cases) assert.deepEqual(lineChanges(a, b), expected, name);
});
