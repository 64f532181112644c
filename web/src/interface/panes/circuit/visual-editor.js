// Editing the program by drawing: a palette of gates above the circuit diagram, dragged onto
// a wire or chosen and then placed with a click or with the keys (a place on each wire, moved
// by the arrows), and the diagram's gates selected, moved by keys or by dragging, and
// deleted. The page never edits the text itself: each edit goes to the engine's visual editor
// with the current text, and the text change it answers is handed to the frame, which applies
// it as the person's own edit.
import { element, svgElement } from '../../views/dom.js';
import { capitalised } from '../../views/panel.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/visual_edit.js';
import zh from '../../texts/zh-CN/visual_edit.js';
import { messageOf } from '../../../engine/operations.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { DRAG_FROM, askEdit, attached, dragging, edited, movedSpot, pressed, takeSelectAfter, visualState } from './visual-state.js';

addArea('visual_edit', { en, 'zh-CN': zh });

export const PALETTE = [
  { name: 'h', label: 'H' },
  { name: 'x', label: 'X' },
  { name: 'y', label: 'Y' },
  { name: 'z', label: 'Z' },
  { name: 's', label: 'S' },
  { name: 't', label: 'T' },
  { name: 'rz', label: 'Rz(π/4)', params: ['pi/4'] },
  { name: 'cx', label: 'CX', arity: 2 },
  { name: 'cz', label: 'CZ', arity: 2 },
  { name: 'swap', label: 'SWAP', arity: 2 },
];
export const GATE_TYPE = 'application/x-kiv-quantum-gate';
// A press that moves less than DRAG_FROM (in drawing units) before it is let go selects.
export { DRAG_FROM };

// The wire under a drawing's y, clamped to the wires there are.
export function wireAt(geometry, y) {
  const w = Math.round((y - geometry.top) / geometry.row);
  return Math.min(Math.max(w, 0), Math.max(geometry.n - 1, 0));
}

// The column under a drawing's x: the first whose right edge lies right of it, or the
// number of columns right of the drawing.
export function columnAt(geometry, x) {
  const index = geometry.cols.findIndex((c) => c.x1 > x);
  return index === -1 ? geometry.cols.length : index;
}

// The qubits a gate of `arity` wires takes when placed on wire w of n: w alone, or w and the
// wire below it, or the wire above it on the last wire.
export function placedQubits(arity, w, n) {
  if (arity < 2) return [w];
  return w === n - 1 ? [w - 1, w] : [w, w + 1];
}

const opsIn = (cols) => cols.flatMap((c) => c.ops);

// Where an inserted gate goes: before the first operation drawn in its column or right of
// it, else after the last operation, else nowhere in particular.
export function insertAnchor(geometry, column) {
  const right = opsIn(geometry.cols.slice(column));
  if (right.length > 0) return { before: Math.min(...right) };
  const all = opsIn(geometry.cols);
  return all.length > 0 ? { after: Math.max(...all) } : {};
}

// The insert edit of a palette gate placed at wire w and a column; null with the refusal's
// words when the program has too few wires.
export function insertEdit(gate, geometry, w, column) {
  const arity = gate.arity ?? 1;
  if (geometry.n < arity) return { refused: { gate: gate.label, arity, wires: geometry.n } };
  const edit = { op: 'insert', name: gate.name, qubits: placedQubits(arity, w, geometry.n) };
  if (gate.params) edit.params = [...gate.params];
  return { edit: { ...edit, ...insertAnchor(geometry, column) } };
}

// The move edit of a dragged gate: its qubits shifted by the wires moved, and its place
// among the others by the column it was let go in. null: nothing to send; {outside}: a
// qubit would leave the wires.
export function dragEdit(geometry, { gate, qubits, column }, shift, releaseColumn) {
  const edit = { op: 'move', gate };
  if (shift !== 0) {
    const moved = qubits.map((q) => q + shift);
    if (moved.some((q) => q < 0 || q >= geometry.n)) return { outside: true };
    edit.qubits = moved;
  }
  const others = (cols) => opsIn(cols).filter((op) => op !== gate);
  if (releaseColumn < column) {
    const ops = others(geometry.cols.slice(releaseColumn));
    if (ops.length > 0) edit.before = Math.min(...ops);
  } else if (releaseColumn > column) {
    const ops = others(geometry.cols.slice(0, releaseColumn + 1));
    if (ops.length > 0) edit.after = Math.max(...ops);
  }
  const sends = edit.qubits !== undefined || edit.before !== undefined || edit.after !== undefined;
  return sends ? { edit } : null;
}

// Where a place for a palette gate is drawn: on wire w, at the left edge of column c (the
// gate goes before what is drawn there and right of it), or right of the last column.
export function placePoint(geometry, wire, column) {
  const { cols, top, row } = geometry;
  const x = column < cols.length ? cols[column].x0 : (cols.at(-1)?.x1 ?? geometry.left + 14) + 7;
  return { x, y: top + row * wire };
}

// The edit a key asks of a focused gate: {edit}, {outside} or null (a key it does not
// take, or a move past the first or last gate).
export function keyEdit(key, geometry, { gate, qubits }) {
  const shifted = (by) => {
    const moved = qubits.map((q) => q + by);
    return moved.some((q) => q < 0 || q >= geometry.n) ? { outside: true } : { edit: { op: 'move', gate, qubits: moved } };
  };
  switch (key) {
    case 'Delete':
    case 'Backspace':
      return { edit: { op: 'delete', gate } };
    case 'ArrowUp':
      return shifted(-1);
    case 'ArrowDown':
      return shifted(1);
    case 'ArrowLeft':
      return gate > 0 ? { edit: { op: 'move', gate, before: gate - 1 } } : { handled: true };
    case 'ArrowRight': {
      const largest = Math.max(-1, ...opsIn(geometry.cols));
      return gate < largest ? { edit: { op: 'move', gate, after: gate + 1 } } : { handled: true };
    }
    default:
      return null;
  }
}

// The palette entry a drop carries, by its name; anything else is no gate.
export function droppedGate(data) {
  try {
    const name = JSON.parse(data)?.name;
    return PALETTE.find((gate) => gate.name === name) ?? null;
  } catch {
    return null;
  }
}

const itemOf = (target) => (target instanceof Element ? target.closest('.qc-item[data-op]') : null);
const itemGate = (item) => ({
  gate: Number(item.getAttribute('data-op')),
  column: Number(item.getAttribute('data-col')),
  qubits: String(item.getAttribute('data-qubits') ?? '')
    .split(' ')
    .filter((q) => q !== '')
    .map(Number),
});

// The palette's chips and the Delete button, in their toolbar; `arm (gate, keys)` answers a
// chip's click (keys: made with the keyboard).
function paletteParts(text, arm) {
  const chips = PALETTE.map((gate) => {
    const chip = element('button', {
      type: 'button',
      class: 'vl-btn vl-gate-chip',
      draggable: 'true',
      'aria-pressed': 'false',
      'data-gate': gate.name,
      title: text('visual_edit.chip_title', { gate: gate.label }),
      text: gate.label,
    });
    chip.addEventListener('dragstart', (event) => {
      event.dataTransfer.setData(GATE_TYPE, JSON.stringify(gate));
      event.dataTransfer.effectAllowed = 'copy';
    });
    chip.addEventListener('click', (event) => arm(gate, event.detail === 0));
    return chip;
  });
  const deleteButton = element('button', {
    type: 'button',
    id: 'vl-gate-delete',
    class: 'vl-btn',
    title: text('visual_edit.delete_title'),
    disabled: true,
    text: text('visual_edit.delete'),
  });
  const node = element(
    'div',
    { id: 'vl-palette', class: 'vl-palette', role: 'toolbar', 'aria-label': text('visual_edit.palette_label') },
    element('span', { class: 'vl-k', text: text('visual_edit.edit_by_drawing') }),
    chips,
    deleteButton,
  );
  return { node, chips, deleteButton };
}

// The palette gate chosen to be placed (null: none), its chip pressed and a place for it on
// every wire of the drawing; chosen with the keys, the focus goes to the place on the first
// wire.
function arm(ed, gate, { keys = false } = {}) {
  ed.state.armed = gate;
  if (!gate) ed.state.spot = null;
  ed.parts.chips.forEach((chip, i) => chip.setAttribute('aria-pressed', String(PALETTE[i] === gate)));
  if (gate) ed.status(ed.text(keys ? 'visual_edit.armed_keys' : 'visual_edit.armed', { gate: gate.label }));
  drawPlaces(ed, keys && gate ? 0 : null);
}

// The places of the armed gate, one per wire at the chosen column, in a group of their own on
// top of the drawing; only the chosen wire's place is reached by Tab, the arrows move between
// them. focusWire: the wire whose place takes the focus (null: none).
function drawPlaces(ed, focusWire) {
  const { drawing, geometry, armed } = ed.state;
  drawing?.querySelector(':scope > .qc-places')?.remove();
  if (!drawing || !geometry || !armed || geometry.n === 0) return;
  const spot = movedSpot(ed.state, geometry, 0, 0);
  const last = spot.column >= geometry.cols.length;
  const places = Array.from({ length: geometry.n }, (_, wire) => {
    const { x, y } = placePoint(geometry, wire, spot.column);
    const qubits = placedQubits(armed.arity ?? 1, wire, geometry.n).map((q) => `q${q}`).join(ed.text('visual_edit.qubit_sep'));
    const label = last
      ? ed.text('visual_edit.place_last', { gate: armed.label, qubits })
      : ed.text('visual_edit.place_label', { gate: armed.label, qubits, column: spot.column + 1, columns: geometry.cols.length });
    return svgElement(
      'g',
      { class: 'qc-place', 'data-wire': wire, role: 'button', tabindex: wire === spot.wire ? '0' : '-1', 'aria-label': label },
      svgElement('title', {}, label),
      svgElement('rect', { x: x - 5, y: y - 15, width: 10, height: 30, rx: 3 }),
    );
  });
  drawing.append(svgElement('g', { class: 'qc-places' }, places));
  if (focusWire !== null) places[Math.min(focusWire, places.length - 1)].focus();
}

// Keys on a place: the arrows move it (up and down to the place on the next wire, left and
// right a column), Enter or Space puts the gate there, Escape lets it go.
function onPlaceKey(ed, event, place) {
  const { geometry, armed } = ed.state;
  const wire = Number(place.getAttribute('data-wire'));
  const moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
  if (event.key in moves) {
    const [dw, dc] = moves[event.key];
    ed.state.spot = { ...movedSpot(ed.state, geometry, 0, 0), wire };
    drawPlaces(ed, movedSpot(ed.state, geometry, dw, dc).wire);
  } else if (event.key === 'Enter' || event.key === ' ') {
    // The chip holds the focus until the new gate, once drawn, takes it.
    const { column } = movedSpot(ed.state, geometry, 0, 0);
    letGo(ed);
    placeAt(ed, armed, wire, column);
  } else if (event.key === 'Escape') {
    letGo(ed);
  } else {
    return;
  }
  event.preventDefault();
  event.stopPropagation();
}

// The armed gate let go (with Escape, or once placed with the keys): its chip takes the focus
// back.
function letGo(ed) {
  const chip = ed.parts.chips[PALETTE.indexOf(ed.state.armed)];
  arm(ed, null);
  chip?.focus();
}

// One edit asked of the engine and its text change handed to the frame; a refusal is said.
async function send(ed, edit) {
  const sent = ed.program();
  // The places and gate numbers of the edit are those of the drawing: a drawing of an earlier
  // text (its refresh after the last key is still to come) would put it in the wrong place.
  if (ed.drawnFor !== null && sent !== ed.drawnFor) {
    ed.status(ed.text('visual_edit.stale'), 'bad');
    return;
  }
  try {
    const read = valueOf(await askEdit(ed.engine, sent, edit));
    // An edit worked out for a text that has changed since would land in the wrong place.
    if (ed.program() !== sent) return;
    if (!(await ed.apply(read))) return;
    edited(ed.state, read);
    ed.status(ed.text('visual_edit.edited', { summary: capitalised(read.summary) }), 'ok');
  } catch (failure) {
    ed.status(messageOf(failure), 'bad');
  }
}

const noWire = (ed) => ed.status(ed.text('visual_edit.no_wire'), 'bad');

// A screen point in the drawing's own units.
function drawingPoint(ed, event) {
  const matrix = ed.state.drawing.getScreenCTM();
  if (!matrix) return { x: 0, y: 0 };
  const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
  return { x: point.x, y: point.y };
}

function place(ed, gate, event) {
  const { geometry } = ed.state;
  const { x, y } = drawingPoint(ed, event);
  placeAt(ed, gate, wireAt(geometry, y), columnAt(geometry, x));
}

// A palette gate put on a wire in a column, the same edit however the place was chosen.
function placeAt(ed, gate, wire, column) {
  const outcome = insertEdit(gate, ed.state.geometry, wire, column);
  if (outcome.refused) {
    ed.status(ed.text('visual_edit.too_few_wires', outcome.refused), 'bad');
    return;
  }
  send(ed, outcome.edit);
}

function select(ed, item) {
  for (const other of ed.state.drawing?.querySelectorAll('.qc-selected') ?? []) other.classList.remove('qc-selected');
  ed.state.selected = item;
  item.classList.add('qc-selected');
  ed.parts.deleteButton.disabled = false;
  item.focus();
}

// A new diagram made editable: its gates named and reached by keys, pressed and dragged.
function attach(ed, svg, shape) {
  attached(ed.state, svg, shape);
  ed.parts.deleteButton.disabled = true;
  const items = [...svg.querySelectorAll('.qc-item[data-op]')];
  for (const item of items) {
    const gate = item.querySelector(':scope > title')?.textContent || ed.text('visual_edit.a_gate');
    item.setAttribute('tabindex', '0');
    item.setAttribute('role', 'button');
    item.setAttribute('aria-label', ed.text('visual_edit.gate_label', { gate }));
  }
  if (items.length > 0) svg.setAttribute('role', 'group');
  svg.addEventListener('keydown', (event) => onKey(ed, event));
  svg.addEventListener('pointerdown', (event) => onPress(ed, event));
  svg.addEventListener('pointermove', (event) => onMove(ed, event));
  svg.addEventListener('pointerup', (event) => onRelease(ed, event));
  svg.addEventListener('pointercancel', () => onCancel(ed));
  drawPlaces(ed, null);
  const after = takeSelectAfter(ed.state);
  if (after !== null) {
    const item = svg.querySelector(`.qc-item[data-op="${Number(after)}"]`);
    if (item) select(ed, item);
  }
}

function onKey(ed, event) {
  const place = event.target instanceof Element ? event.target.closest('.qc-place') : null;
  if (place && ed.state.armed) {
    onPlaceKey(ed, event, place);
    return;
  }
  const item = itemOf(event.target);
  if (!item || !ed.state.geometry) return;
  const selecting = event.key === 'Enter' || event.key === ' ';
  const outcome = selecting ? { handled: true } : keyEdit(event.key, ed.state.geometry, itemGate(item));
  if (!outcome) return;
  event.preventDefault();
  event.stopPropagation();
  if (selecting) select(ed, item);
  if (outcome.outside) noWire(ed);
  else if (outcome.edit) send(ed, outcome.edit);
}

function onPress(ed, event) {
  const item = itemOf(event.target);
  if (!item || event.button !== 0) return;
  pressed(ed.state, item, drawingPoint(ed, event), event.pointerId);
  item.setPointerCapture?.(event.pointerId);
  event.preventDefault();
}

function onMove(ed, event) {
  const { press } = ed.state;
  if (!press || event.pointerId !== press.pointer) return;
  const at = drawingPoint(ed, event);
  const dx = at.x - press.at.x;
  const dy = at.y - press.at.y;
  if (!dragging(ed.state, dx, dy)) return;
  press.item.classList.add('qc-dragging');
  press.item.setAttribute('transform', `translate(${dx.toFixed(1)} ${dy.toFixed(1)})`);
}

function onCancel(ed) {
  const { press } = ed.state;
  if (!press) return;
  press.item.classList.remove('qc-dragging');
  press.item.removeAttribute('transform');
  ed.state.press = null;
}

function onRelease(ed, event) {
  const { press, geometry } = ed.state;
  if (!press || event.pointerId !== press.pointer) return;
  const { item, at, moved } = press;
  onCancel(ed);
  if (!moved) {
    select(ed, item);
    return;
  }
  const end = drawingPoint(ed, event);
  const shift = wireAt(geometry, end.y) - wireAt(geometry, at.y);
  const outcome = dragEdit(geometry, itemGate(item), shift, columnAt(geometry, end.x));
  if (outcome?.outside) noWire(ed);
  else if (outcome) send(ed, outcome.edit);
}

// The diagram's box takes palette gates dropped on it, or placed with a click once chosen.
function bind(ed, container) {
  container.addEventListener('dragover', (event) => {
    if (!ed.state.drawing || !Array.from(event.dataTransfer?.types ?? []).includes(GATE_TYPE)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  container.addEventListener('drop', (event) => {
    const gate = droppedGate(event.dataTransfer?.getData(GATE_TYPE) ?? '');
    if (!ed.state.drawing || !gate) return;
    event.preventDefault();
    place(ed, gate, event);
  });
  container.addEventListener('click', (event) => {
    const gate = ed.state.armed;
    if (!gate || !ed.state.drawing || itemOf(event.target)) return;
    arm(ed, null);
    place(ed, gate, event);
  });
  ed.parts.deleteButton.addEventListener('click', () => {
    const { selected } = ed.state;
    if (selected) send(ed, { op: 'delete', gate: Number(selected.getAttribute('data-op')) });
  });
}

// engine; program () the current text; apply (read) hands the engine's text change (its
// `edit`) to the frame, answering false when it refused; status (message, kind).
export function visualEditor({ engine, program, apply, status = () => {}, text = pageText }) {
  const ed = { engine, program, apply, status, text, state: visualState(), parts: null, drawnFor: null };
  // A chip pressed with Enter or Space clicks with no pointer behind it (detail 0).
  ed.parts = paletteParts(text, (gate, keys) => arm(ed, ed.state.armed === gate ? null : gate, { keys }));
  ed.parts.node.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !ed.state.armed) return;
    event.preventDefault();
    letGo(ed);
  });
  // attach (svg, shape, source): a new drawing, of the program text source (null: unknown).
  return {
    node: ed.parts.node,
    attach: (svg, shape, source = null) => {
      ed.drawnFor = source;
      attach(ed, svg, shape);
    },
    bind: (container) => bind(ed, container),
  };
}
