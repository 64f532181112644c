// The circuit diagram: an SVG drawing of the engine's circuit layout, one wire per qubit and
// one group per operation, each group carrying its operation index, column and qubits so that
// other views can mark operations by class and the visual editor can find what was hit.
import { svgElement } from './dom.js';
import { addArea, text } from '../texts/index.js';
import en from '../texts/en/circuit_svg.js';
import zh from '../texts/zh-CN/circuit_svg.js';

// The drawing's own words travel with it.
addArea('circuit_svg', { en, 'zh-CN': zh });

export const ROW = 40;
export const LEFT = 40;
export const PAD = 14;
export const TOP = 25;
export const MAX_COLUMNS = 400;
const MIN_COLUMN = 36;
const GLYPH = 28;

const CONDITION = /^(.*)\?(\d+)$/su;
const MEASURE = /^M(\d+)$/u;
const SIMPLE_KIND = { '●': 'control', '⊕': 'target', '×': 'swap', '|0⟩': 'reset' };

// A cell's text read as a glyph: its kind, the glyph itself, the condition when the text ends
// in "?" and digits, and the classical bit of a measurement.
export function readGlyph(cellText) {
  let glyph = String(cellText);
  let cond = null;
  const conditioned = CONDITION.exec(glyph);
  if (conditioned) {
    glyph = conditioned[1];
    cond = conditioned[2];
  }
  const measured = MEASURE.exec(glyph);
  if (measured) return { kind: 'measure', glyph, cond, bit: measured[1] };
  return { kind: SIMPLE_KIND[glyph] ?? 'gate', glyph, cond, bit: null };
}

// Counted in tenths, so that a 7-character label is 65.8 wide exactly, not 65.80000000000001.
function glyphTenths({ kind, glyph }) {
  if (kind !== 'gate' && kind !== 'reset') return GLYPH * 10;
  return Math.max(GLYPH * 10, 74 * [...glyph].length + 140);
}

export function glyphWidth(glyph) {
  return glyphTenths(glyph) / 10;
}

const cellsOf = (item) => (Array.isArray(item?.cells) ? item.cells : []);

// The columns drawn (at most 400) with their left edges and widths, and the drawing's size.
export function planDrawing(layout) {
  const qubits = Number(layout?.qubits) || 0;
  const all = Array.isArray(layout?.columns) ? layout.columns : [];
  const shown = all.slice(0, MAX_COLUMNS);
  const columns = [];
  let x0Tenths = (LEFT + PAD) * 10;
  shown.forEach((items, index) => {
    let tenths = MIN_COLUMN * 10;
    for (const item of items) {
      for (const [, cellText] of cellsOf(item)) tenths = Math.max(tenths, glyphTenths(readGlyph(cellText)) + 120);
    }
    columns.push({ index, items, x0: x0Tenths / 10, width: tenths / 10, centre: (x0Tenths + tenths / 2) / 10 });
    x0Tenths += tenths;
  });
  const width = (x0Tenths + PAD * 10) / 10;
  const itemCount = all.reduce((sum, items) => sum + (Array.isArray(items) ? items.length : 0), 0);
  return { qubits, columns, width, height: ROW * qubits + 10, total: all.length, itemCount };
}

const wireY = (q) => TOP + ROW * q;
// Sums of tenths stay exact; the rest is rounded so that attributes read cleanly.
const num = (v) => String(Math.round(v * 100) / 100);

function label(x, y, content, cls, extra = {}) {
  return svgElement(
    'text',
    { x: num(x), y: num(y), class: cls, 'text-anchor': 'middle', 'dominant-baseline': 'central', ...extra },
    content,
  );
}

const line = (x1, y1, x2, y2, cls, extra = {}) =>
  svgElement('line', { x1: num(x1), y1: num(y1), x2: num(x2), y2: num(y2), class: cls, ...extra });

function shapes(glyph, x, y) {
  switch (glyph.kind) {
    case 'control':
      return [svgElement('circle', { cx: num(x), cy: num(y), r: 5, class: 'qc-dot' })];
    case 'target':
      return [
        svgElement('circle', { cx: num(x), cy: num(y), r: 10, class: 'qc-ring' }),
        line(x - 10, y, x + 10, y, 'qc-stroke'),
        line(x, y - 10, x, y + 10, 'qc-stroke'),
      ];
    case 'swap':
      return [line(x - 6, y - 6, x + 6, y + 6, 'qc-stroke'), line(x - 6, y + 6, x + 6, y - 6, 'qc-stroke')];
    case 'measure':
      return [
        svgElement('rect', { x: num(x - 14), y: num(y - 12), width: 28, height: 24, rx: 4, class: 'qc-box' }),
        svgElement('path', {
          d: `M ${num(x - 8)} ${num(y + 5)} A 9 9 0 0 1 ${num(x + 8)} ${num(y + 5)}`,
          class: 'qc-meter',
        }),
        line(x, y + 5, x + 6, y - 5, 'qc-meter'),
        label(x + 13, y + 15, glyph.bit, 'qc-sub'),
      ];
    default: {
      const w = glyphWidth(glyph);
      return [
        svgElement('rect', { x: num(x - w / 2), y: num(y - 13), width: num(w), height: 26, rx: 5, class: 'qc-box' }),
        label(x, y, glyph.glyph, 'qc-label'),
      ];
    }
  }
}

function glyphGroup(cellText, x, y) {
  const glyph = readGlyph(cellText);
  const cls = glyph.cond === null ? `qc-${glyph.kind}` : `qc-${glyph.kind} qc-cond`;
  const condition = glyph.cond === null ? null : label(x + glyphWidth(glyph) / 2 + 2, y - 15, glyph.cond, 'qc-sub');
  return svgElement('g', { class: cls }, shapes(glyph, x, y), condition);
}

function itemGroup(item, column) {
  const cells = cellsOf(item);
  const qubits = cells.map(([q]) => Number(q));
  const op = item?.op === null || item?.op === undefined ? null : item.op;
  const title = cells
    .map(([q, gate]) => text('circuit_svg.cell', { gate, q }))
    .join(text('circuit_svg.cell_sep'));
  const join =
    item?.joined === true && cells.length > 1
      ? line(column.centre, wireY(Math.min(...qubits)), column.centre, wireY(Math.max(...qubits)), 'qc-join')
      : null;
  return svgElement(
    'g',
    { class: 'qc-item', 'data-op': op, 'data-col': column.index, 'data-qubits': qubits.join(' ') },
    svgElement('title', {}, title),
    join,
    cells.map(([q, cellText]) => glyphGroup(cellText, column.centre, wireY(Number(q)))),
  );
}

// draw(layout) → {svg, drawn, total, geometry}: the drawing of the first 400 columns; its
// accessible label counts every column and every item of the layout.
export function draw(layout) {
  const plan = planDrawing(layout);
  const svg = svgElement('svg', {
    width: num(plan.width),
    height: num(plan.height),
    viewBox: `0 0 ${num(plan.width)} ${num(plan.height)}`,
    class: 'qc',
    role: 'img',
    'aria-label': text('circuit_svg.label', { qubits: plan.qubits, gates: plan.itemCount, columns: plan.total }),
  });
  for (let q = 0; q < plan.qubits; q += 1) {
    svg.append(
      label(26, wireY(q), `q${q}`, 'qc-name', { 'data-q': q }),
      line(LEFT, wireY(q), plan.width - PAD, wireY(q), 'qc-wire', { 'data-q': q }),
    );
  }
  for (const column of plan.columns) {
    for (const item of column.items) svg.append(itemGroup(item, column));
  }
  const geometry = {
    n: plan.qubits,
    top: TOP,
    row: ROW,
    left: LEFT,
    cols: plan.columns.map((c) => ({
      x0: c.x0,
      x1: (c.x0 * 10 + c.width * 10) / 10,
      ops: c.items.map((item) => item?.op).filter((op) => op !== null && op !== undefined),
    })),
  };
  return { svg, drawn: plan.columns.length, total: plan.total, geometry };
}

// Puts the class on every operation group whose index is among `operations` and on every
// labelled wire whose qubit is among `qubits`, and takes it off all others; indices are
// compared as texts, so no lists clear it everywhere.
export function mark(diagram, cls, operations = [], qubits = []) {
  if (!diagram) return;
  const ops = new Set((operations ?? []).map(String));
  const qs = new Set((qubits ?? []).map(String));
  for (const group of diagram.querySelectorAll('.qc-item')) {
    const op = group.getAttribute('data-op');
    group.classList.toggle(cls, op !== null && ops.has(op));
  }
  for (const el of diagram.querySelectorAll('[data-q]')) el.classList.toggle(cls, qs.has(el.getAttribute('data-q')));
}

const onWire = (group, qubit) => String(group.getAttribute('data-qubits') ?? '').split(' ').includes(String(qubit));

// The item drawn at a place: {op} the group of that operation; {qubit, nth} the nth group
// (from 0) with a cell on that wire, as the wire's items stand left to right. null when it
// is not drawn.
export function itemAt(diagram, place) {
  if (!diagram || !place) return null;
  const groups = [...diagram.querySelectorAll('.qc-item')];
  if (place.op !== undefined) return groups.find((g) => g.getAttribute('data-op') === String(place.op)) ?? null;
  return groups.filter((g) => onWire(g, place.qubit))[place.nth] ?? null;
}

// Puts the class on the item at a place alone (none: it is taken off all) and scrolls the
// drawing's box just enough to show that item; an item already in view moves nothing.
export function markPlace(diagram, cls, place) {
  if (!diagram) return null;
  const item = itemAt(diagram, place);
  for (const group of diagram.querySelectorAll('.qc-item')) group.classList.toggle(cls, group === item);
  if (item) keepInView(diagram.parentElement, item);
  return item;
}

// Scrolls the box (only it, not the page around it) by the least that brings the element
// inside it, with a margin where the box has room for one.
export function keepInView(box, el, margin = 12) {
  if (!box || !el) return;
  const outer = box.getBoundingClientRect();
  const inner = el.getBoundingClientRect();
  const shift = (lo, hi, from, to) => {
    const room = Math.max(0, Math.min(margin, (to - from - (hi - lo)) / 2));
    if (lo - room < from) return lo - room - from;
    if (hi + room > to) return Math.min(hi + room - to, lo - room - from);
    return 0;
  };
  const left = outer.left + box.clientLeft;
  const top = outer.top + box.clientTop;
  box.scrollLeft += shift(inner.left, inner.right, left, left + box.clientWidth);
  box.scrollTop += shift(inner.top, inner.bottom, top, top + box.clientHeight);
}

// Brings an element of the drawing into the window by the least scroll of the column that
// holds the drawing (the side column, scrolling on its own in a wide window), or of the page
// where the column does not scroll on its own.
export function revealInWindow(el, column) {
  if (!el) return;
  const scrolls = column && column.scrollHeight > column.clientHeight && getComputedStyle(column).overflowY !== 'visible';
  if (scrolls) keepInView(column, el);
  else el.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

// Appends " · message" to the title of that operation's group.
export function annotate(diagram, operation, message) {
  if (!diagram) return;
  const op = String(operation);
  for (const group of diagram.querySelectorAll('.qc-item[data-op]')) {
    if (group.getAttribute('data-op') !== op) continue;
    const title = group.querySelector(':scope > title');
    if (title) title.textContent += ` · ${message}`;
  }
}
