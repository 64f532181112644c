import assert from 'node:assert/strict';
import { test } from 'node:test';
import { columnAt, dragEdit, droppedGate, insertEdit, keyEdit, PALETTE, placePoint, wireAt } from './visual-editor.js';

// Three wires; columns holding operations 0 | 1 2 | 3.
const GEOMETRY = {
  n: 3,
  top: 25,
  row: 40,
  cols: [
    { x0: 54, x1: 90, ops: [0] },
    { x0: 90, x1: 126, ops: [1, 2] },
    { x0: 126, x1: 162, ops: [3] },
  ],
};
const gate = (name) => PALETTE.find((g) => g.name === name);

test('a point’s wire is the nearest, clamped to the wires; its column the first whose right edge lies right of it', () => {
  const wires = [[0, 0], [44, 0], [46, 1], [200, 2], [-100, 0]];
  for (const [y, w] of wires) assert.equal(wireAt(GEOMETRY, y), w, `y ${y}`);
  const columns = [[10, 0], [89.9, 0], [90, 1], [161, 2], [162, 3], [500, 3]];
  for (const [x, c] of columns) assert.equal(columnAt(GEOMETRY, x), c, `x ${x}`);
});

test('placing: a two-wire gate on the last wire takes the last two; the anchor is the first operation at or right of the column', () => {
  const cases = [
    [gate('cx'), 2, 0, { op: 'insert', name: 'cx', qubits: [1, 2], before: 0 }],
    [gate('swap'), 0, 1, { op: 'insert', name: 'swap', qubits: [0, 1], before: 1 }],
    [gate('rz'), 1, 2, { op: 'insert', name: 'rz', qubits: [1], params: ['pi/4'], before: 3 }],
    [gate('h'), 1, 3, { op: 'insert', name: 'h', qubits: [1], after: 3 }],
  ];
  for (const [g, w, c, edit] of cases) assert.deepEqual(insertEdit(g, GEOMETRY, w, c), { edit }, `${g.name} on ${w} at ${c}`);
  assert.deepEqual(insertEdit(gate('x'), { n: 1, top: 25, row: 40, cols: [] }, 0, 0), { edit: { op: 'insert', name: 'x', qubits: [0] } });
  assert.deepEqual(insertEdit(gate('cz'), { n: 1, top: 25, row: 40, cols: [] }, 0, 0), { refused: { gate: 'CZ', arity: 2, wires: 1 } });
});

test('dragging: wires shifted, then before or after the others by the release column; nothing when it lands where it was', () => {
  const item = { gate: 1, qubits: [0, 1], column: 1 };
  assert.equal(dragEdit(GEOMETRY, item, 0, 1), null);
  assert.deepEqual(dragEdit(GEOMETRY, item, 1, 1), { edit: { op: 'move', gate: 1, qubits: [1, 2] } });
  assert.deepEqual(dragEdit(GEOMETRY, item, 2, 1), { outside: true });
  assert.deepEqual(dragEdit(GEOMETRY, item, 0, 0), { edit: { op: 'move', gate: 1, before: 0 } });
  assert.deepEqual(dragEdit(GEOMETRY, item, 0, 3), { edit: { op: 'move', gate: 1, after: 3 } });
  assert.deepEqual(dragEdit(GEOMETRY, { gate: 3, qubits: [2], column: 2 }, -1, 1), { edit: { op: 'move', gate: 3, qubits: [1], before: 1 } });
  // The gate alone in the columns it passes: no anchor, nothing to send.
  assert.equal(dragEdit({ ...GEOMETRY, cols: [{ x0: 54, x1: 90, ops: [0] }, { x0: 90, x1: 126, ops: [] }] }, { gate: 0, qubits: [0], column: 0 }, 0, 1), null);
});

test('keys: delete, wire moves within the wires, left and right past neighbours but not past the ends', () => {
  const at = (g, qubits) => ({ gate: g, qubits, column: 0 });
  const cases = [
    ['Delete', at(2, [1]), { edit: { op: 'delete', gate: 2 } }],
    ['Backspace', at(2, [1]), { edit: { op: 'delete', gate: 2 } }],
    ['ArrowUp', at(2, [1, 2]), { edit: { op: 'move', gate: 2, qubits: [0, 1] } }],
    ['ArrowUp', at(0, [0]), { outside: true }],
    ['ArrowDown', at(2, [1, 2]), { outside: true }],
    ['ArrowLeft', at(2, [1]), { edit: { op: 'move', gate: 2, before: 1 } }],
    ['ArrowLeft', at(0, [0]), { handled: true }],
    ['ArrowRight', at(2, [1]), { edit: { op: 'move', gate: 2, after: 3 } }],
    ['ArrowRight', at(3, [1]), { handled: true }],
    ['a', at(1, [1]), null],
  ];
  for (const [key, item, wanted] of cases) assert.deepEqual(keyEdit(key, GEOMETRY, item), wanted, `${key} on ${item.gate}`);
});

test('a drop carries a palette gate by its name, nothing else', () => {
  assert.equal(droppedGate(JSON.stringify({ name: 'cx', label: 'CX', arity: 2 })), gate('cx'));
  assert.equal(droppedGate(JSON.stringify({ name: 'ccx', label: 'CCX', arity: 3 })), null);
  assert.equal(droppedGate('{not json'), null);
  assert.equal(droppedGate(''), null);
});

test('a place for the keys is drawn on its wire at the left edge of its column, or right of the last column', () => {
  const cases = [
    [GEOMETRY, 0, 0, { x: 54, y: 25 }],
    [GEOMETRY, 2, 1, { x: 90, y: 105 }],
    [GEOMETRY, 1, 3, { x: 169, y: 65 }],
    [{ ...GEOMETRY, left: 40, cols: [] }, 0, 0, { x: 61, y: 25 }],
  ];
  for (const [geometry, wire, column, point] of cases) assert.deepEqual(placePoint(geometry, wire, column), point, `${wire} ${column}`);
  // Where the keys place a gate is where a pointer in that column on that wire places it.
  for (const column of [0, 1, 2, 3]) assert.equal(columnAt(GEOMETRY, placePoint(GEOMETRY, 0, column).x + 1), column);
});
