import assert from 'node:assert/strict';
import { test } from 'node:test';
import { atlasScale, lineChanges, pointLabels } from './atlas.js';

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

// The box a placed number covers: 9-unit figures, 7 above the baseline and 2 below.
const boxOf = (l) => ({ left: l.x, right: l.x + l.width, top: l.y - 7, bottom: l.y + 2 });
const cover = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('numbers: one place alone keeps its number above right; one place shared gives one row; a row moves where it is free and inside', () => {
  const cases = [
    // name, places, [text, x, y] per candidate
    ['alone', [{ cx: 100, cy: 80 }], [['1', 108, 73]]],
    ['three at one place', [{ cx: 100, cy: 80 }, { cx: 100, cy: 80 }, { cx: 100, cy: 80 }], [['1,', 108, 73], ['2,', 108 + 2 * 5.6 + 5.6, 73], ['3', 108 + 4 * 5.6 + 2 * 5.6, 73]]],
    ['shared near the right edge: the row goes left', [{ cx: 300, cy: 80 }, { cx: 300, cy: 80 }], [['1,', 300 - 8 - 4 * 5.6, 73], ['2', 300 - 8 - 5.6, 73]]],
    ['a row that would cover an earlier one goes below', [{ cx: 100, cy: 80 }, { cx: 102, cy: 82 }], [['1', 108, 73], ['2', 110, 96]]],
    ['near the top: the row goes below', [{ cx: 100, cy: 4 }], [['1', 108, 18]]],
  ];
  for (const [name, places, expected] of cases) {
    const labels = pointLabels(places);
    const seen = labels.map((l) => [l.text, Number(l.x.toFixed(6)), l.y]);
    assert.deepEqual(seen, expected.map(([t, x, y]) => [t, Number(x.toFixed(6)), y]), name);
    const boxes = labels.map(boxOf);
    boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b) => assert.ok(!cover(a, b), `${name}: ${JSON.stringify([a, b])}`)));
  }
});

test('numbers of a shared place: only the first leads, every one is marked shared', () => {
  const labels = pointLabels([{ cx: 50, cy: 60 }, { cx: 90, cy: 60 }, { cx: 50, cy: 60 }]);
  assert.deepEqual(labels.map((l) => [l.text, l.shared, l.lead]), [['1,', true, true], ['2', false, true], ['3', true, false]]);
});
