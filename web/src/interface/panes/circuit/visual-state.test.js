import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readVisualEdit } from '../../../engine/answers/instruments/visual-edit.js';
import { askEdit, attached, dragging, edited, movedSpot, pressed, takeSelectAfter, visualState } from './visual-state.js';

test('the gate an edit names is selected once, after the next drawing; a delete selects none', () => {
  const state = visualState();
  edited(state, readVisualEdit(engineAnswer('visual_move_h_down')).value);
  attached(state, 'svg', { n: 2 });
  assert.equal(takeSelectAfter(state), 0);
  assert.equal(takeSelectAfter(state), null);
  edited(state, readVisualEdit(engineAnswer('visual_delete_astral')).value);
  assert.equal(takeSelectAfter(state), null);
});

test('a press becomes a drag at 5 units and stays one; a new diagram forgets it', () => {
  const state = visualState();
  pressed(state, 'item', { x: 0, y: 0 }, 1);
  assert.equal(dragging(state, 3, 3.9), false);
  assert.equal(dragging(state, 3, 4), true);
  assert.equal(dragging(state, 0, 0), true);
  attached(state, 'svg', { n: 2 });
  assert.equal(state.press, null);
});

test('the place the keys choose starts on the first wire right of the last column and stays on the drawing', () => {
  const state = visualState();
  const geometry = { n: 2, cols: [{}, {}, {}] };
  assert.deepEqual(movedSpot(state, geometry, 0, 0), { wire: 0, column: 3 });
  assert.deepEqual(movedSpot(state, geometry, -1, 1), { wire: 0, column: 3 });
  assert.deepEqual(movedSpot(state, geometry, 5, -2), { wire: 1, column: 1 });
  assert.deepEqual(movedSpot(state, geometry, 0, -9), { wire: 1, column: 0 });
  // A smaller drawing pulls it back onto its wires and columns.
  state.spot = { wire: 1, column: 3 };
  assert.deepEqual(movedSpot(state, { n: 1, cols: [{}] }, 0, 0), { wire: 0, column: 1 });
});

test('an edit is asked of the engine with the program it was made on, and read', async () => {
  const asked = [];
  const engine = { visualEdit: async (...args) => (asked.push(args), engineAnswer('visual_move_h_down')) };
  const read = await askEdit(engine, 'p', { op: 'move', gate: 0, to_qubit: 1 });
  assert.deepEqual(asked, [['p', { op: 'move', gate: 0, to_qubit: 1 }]]);
  assert.equal(read.value.summary, 'moved h q0 onto q1');
  assert.deepEqual(await askEdit({ visualEdit: async () => ({ error: 'no gate 9' }) }, 'p', {}), { ok: false, error: 'no gate 9' });
});
