import assert from 'node:assert/strict';
import { test } from 'node:test';
import { glyphWidth, planDrawing, readGlyph } from './circuit-svg.js';

test('glyph texts: kind, glyph, condition and measured bit', () => {
  const cases = [
    ['●', { kind: 'control', glyph: '●', cond: null, bit: null }],
    ['⊕?2', { kind: 'target', glyph: '⊕', cond: '2', bit: null }],
    ['×', { kind: 'swap', glyph: '×', cond: null, bit: null }],
    ['M2', { kind: 'measure', glyph: 'M2', cond: null, bit: '2' }],
    ['M12?1', { kind: 'measure', glyph: 'M12', cond: '1', bit: '12' }],
    ['|0⟩?1', { kind: 'reset', glyph: '|0⟩', cond: '1', bit: null }],
    ['x?3', { kind: 'gate', glyph: 'x', cond: '3', bit: null }],
    ['M', { kind: 'gate', glyph: 'M', cond: null, bit: null }],
    ['Rx(π/2)', { kind: 'gate', glyph: 'Rx(π/2)', cond: null, bit: null }],
    ['a?b', { kind: 'gate', glyph: 'a?b', cond: null, bit: null }],
  ];
  for (const [cellText, expected] of cases) assert.deepEqual(readGlyph(cellText), expected, cellText);
});

test('box widths: 7.4 per character plus 14, at least 28; other glyphs 28', () => {
  const cases = [
    ['rx(0.3)', 65.8],
    ['H', 28],
    ['√X†', 36.2],
    ['|0⟩', 36.2],
    ['●', 28],
    ['M7', 28],
  ];
  for (const [cellText, width] of cases) assert.equal(glyphWidth(readGlyph(cellText)), width, cellText);
});

test('a column is as wide as its widest glyph plus 12; the drawing adds its margins', () => {
  const plan = planDrawing({
    qubits: 2,
    columns: [
      [{ op: 0, cells: [[0, 'rx(0.3)']], joined: false }, { op: 1, cells: [[1, 'H']], joined: false }],
      [{ op: 2, cells: [[0, '●'], [1, '⊕']], joined: true }],
    ],
  });
  assert.deepEqual(
    plan.columns.map((c) => [c.x0, c.width, c.centre]),
    [
      [54, 77.8, 92.9],
      [131.8, 40, 151.8],
    ],
  );
  assert.equal(plan.width, 40 + 14 + 77.8 + 40 + 14);
  assert.equal(plan.height, 90);
  assert.equal(plan.itemCount, 3);
});

test('a layout of 450 columns plans 400 and counts all 450 and all their items', () => {
  const columns = Array.from({ length: 450 }, (_, i) =>
    i % 2 ? [{ op: i, cells: [[0, 'H']], joined: false }] : [{ op: i, cells: [[0, 'X']], joined: false }, { op: null, cells: [[1, 'M0']], joined: false }],
  );
  const plan = planDrawing({ qubits: 2, columns, legend: [] });
  assert.equal(plan.columns.length, 400);
  assert.equal(plan.total, 450);
  assert.equal(plan.itemCount, 225 * 2 + 225);
  assert.equal(plan.width, 54 + 400 * 40 + 14);
});

test('a layout with nothing in it plans an empty drawing', () => {
  assert.deepEqual(
    (({ columns, width, height, total, itemCount }) => ({ columns, width, height, total, itemCount }))(
      planDrawing({ qubits: 0, columns: [], legend: [] }),
    ),
    { columns: [], width: 68, height: 10, total: 0, itemCount: 0 },
  );
});
