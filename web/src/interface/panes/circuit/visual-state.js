// The visual editor's state: the diagram and its geometry it edits now, the palette gate
// chosen to be placed with a click or the keys and the place the keys chose, the gate selected, the gate to select once the program is
// drawn again after an edit, the press of a drag under way, and the engine's `visual_edit`
// asked for one edit.
import { readVisualEdit } from '../../../engine/answers/instruments/visual-edit.js';

export const visualState = () => ({
  drawing: null,
  geometry: null,
  armed: null,
  spot: null,
  selected: null,
  selectAfter: null,
  press: null,
});

// The place chosen with the keys for the armed gate, moved by (dw wires, dc columns) and kept
// on the drawing: a wire of it, a column from 0 to right of the last (the first time: the
// first wire, right of the last column, where a new gate most often goes).
export function movedSpot(state, geometry, dw, dc) {
  const columns = geometry.cols.length;
  const spot = state.spot ?? { wire: 0, column: columns };
  const clamp = (v, hi) => Math.min(Math.max(v, 0), Math.max(hi, 0));
  state.spot = { wire: clamp(spot.wire + dw, geometry.n - 1), column: clamp(spot.column + dc, columns) };
  return state.spot;
}

// A new diagram: nothing selected or pressed on it yet.
export function attached(state, drawing, geometry) {
  state.drawing = drawing;
  state.geometry = geometry;
  state.selected = null;
  state.press = null;
}

// The gate to select after the next drawing, once taken: null from then on.
export function takeSelectAfter(state) {
  const gate = state.selectAfter;
  state.selectAfter = null;
  return gate;
}

// An edit the engine answered and the frame applied: the gate it names is selected once the
// program is drawn again.
export function edited(state, read) {
  state.selectAfter = read.gate;
}

// A press on a gate turns into a drag once it has moved this far (in drawing units).
export const DRAG_FROM = 5;

export const pressed = (state, item, at, pointer) => (state.press = { item, at, moved: false, pointer });

// Whether a pointer's move at (dx, dy) from the press drags the gate.
export function dragging(state, dx, dy) {
  if (!state.press.moved && Math.hypot(dx, dy) < DRAG_FROM) return false;
  state.press.moved = true;
  return true;
}

// One edit of a program asked of the engine, read: {ok: true, value: {edit (the text change),
// gate, summary}} or the refusal (a call that fails rejects).
export const askEdit = async (engine, program, edit) => readVisualEdit(await engine.visualEdit(program, edit));
