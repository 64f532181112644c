// Two helpers of the Alternatives pane, working on values the pane already has: the atlas, a
// small scatter drawing of the draft and its candidates by two-qubit gates (across) and depth
// (up) through which a candidate is pointed at and picked, and the count of lines that differ
// between two programs, comments and blank lines aside.
import { svgElement } from './dom.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/gallery.js';
import zh from '../texts/zh-CN/gallery.js';

// The pane's words (its atlas's among them) come with the atlas, which the pane imports.
addArea('gallery', { en, 'zh-CN': zh });

// The drawing's fixed geometry, in SVG user units.
const LEFT = 34;
const RIGHT = 308;
const BOTTOM = 150;
const TOP = 22;
// Head room above the largest value on each scale.
const ROOM = 1.15;

// The candidates' numbers: 9-unit monospaced figures, each advancing a little less than
// FIGURE, reaching ASCENT above their baseline and DESCENT below it; a row of them starts
// 8 units beside its point, its baseline 7 above the point (or 14 below it). A row stays
// inside the drawing and above the across scale's numbers.
const FIGURE = 5.6;
const ASCENT = 7;
const DESCENT = 2;
const BESIDE = 8;
const SIDES = [
  [1, -7],
  [1, 14],
  [-1, -7],
  [-1, 14],
];
const LABEL_AREA = { left: 0, right: 320, top: 0, bottom: 156 };

// Where each candidate's number goes. Candidates at one place (equal measures) share one row,
// "1, 2, 3", each number its own; a row goes above right of its place unless it would leave
// the drawing or cover a row placed before it, then below right, above left, below left.
// places: each candidate's {cx, cy}; answers per candidate {x, y, text, width, shared, lead}
// (lead: the first of its place).
export function pointLabels(places) {
  const byPlace = new Map();
  places.forEach(({ cx, cy }, i) => {
    const key = `${cx},${cy}`;
    if (!byPlace.has(key)) byPlace.set(key, []);
    byPlace.get(key).push(i);
  });
  const taken = [];
  const labels = [];
  for (const members of byPlace.values()) {
    const { cx, cy } = places[members[0]];
    const words = members.map((i, j) => `${i + 1}${j < members.length - 1 ? ',' : ''}`);
    const widths = words.map((word) => word.length * FIGURE);
    const whole = widths.reduce((sum, w) => sum + w, 0) + FIGURE * (words.length - 1);
    const boxes = SIDES.map(([side, below]) => {
      const x = side > 0 ? cx + BESIDE : cx - BESIDE - whole;
      return { x, y: cy + below, left: x, right: x + whole, top: cy + below - ASCENT, bottom: cy + below + DESCENT };
    });
    const inside = (b) => b.left >= LABEL_AREA.left && b.right <= LABEL_AREA.right && b.top >= LABEL_AREA.top && b.bottom <= LABEL_AREA.bottom;
    const free = (b) => taken.every((o) => b.right <= o.left || o.right <= b.left || b.bottom <= o.top || o.bottom <= b.top);
    const box = boxes.find((b) => inside(b) && free(b)) ?? boxes.find(inside) ?? boxes[0];
    taken.push(box);
    let x = box.x;
    members.forEach((i, j) => {
      labels[i] = { x, y: box.y, text: words[j], width: widths[j], shared: members.length > 1, lead: j === 0 };
      x += widths[j] + FIGURE;
    });
  }
  return labels;
}

// A scale over values whose largest is `largest`: the scale's top (the largest, at least 1,
// with head room), and its ticks: 0 and every step up to the top, the step a quarter of the
// top rounded up (at least 1).
export function atlasScale(largest) {
  const top = ROOM * Math.max(1, Number(largest) || 0);
  const step = Math.max(1, Math.ceil(top / 4));
  const ticks = [];
  for (let tick = 0; tick <= top; tick += step) ticks.push(tick);
  return { top, step, ticks };
}

// The grid lines of two scales, each tick labelled: the across labels centred at `labels`,
// the up labels right-aligned at 28. x, y: a value's place on each scale.
export function scaleGrid(across, up, x, y, { left, right, top, bottom, labels }) {
  return [
    ...across.ticks.flatMap((t) => [
      svgElement('line', { class: 'vl-gridline', x1: x(t), x2: x(t), y1: top, y2: bottom }),
      svgElement('text', { class: 'vl-tick', x: x(t), y: labels, 'text-anchor': 'middle' }, String(t)),
    ]),
    ...up.ticks.flatMap((t) => [
      svgElement('line', { class: 'vl-gridline', x1: left, x2: right, y1: y(t), y2: y(t) }),
      svgElement('text', { class: 'vl-tick', x: 28, y: y(t) + 3, 'text-anchor': 'end' }, String(t)),
    ]),
  ];
}

// A candidate's hit area, dot and number. Where several share a place, the first holds the
// place's hit area and the dots of the others let the pointer through to it; each number
// carries a hit area of its own, so every candidate there can still be pointed at and picked.
function pointParts(cx, cy, label) {
  const number = svgElement('text', { class: 'vl-tick vl-pt-n', x: label.x, y: label.y }, label.text);
  if (!label.shared) {
    return [svgElement('circle', { class: 'vl-hit', r: 12, cx, cy }), svgElement('circle', { class: 'vl-dot', r: 5, cx, cy }), number];
  }
  return [
    label.lead ? svgElement('circle', { class: 'vl-hit', r: 12, cx, cy }) : null,
    svgElement('circle', { class: label.lead ? 'vl-dot' : 'vl-dot vl-dot-shared', r: 5, cx, cy }),
    svgElement('rect', { class: 'vl-hit', x: label.x - 1, y: label.y - ASCENT - 1, width: label.width + 2, height: ASCENT + DESCENT + 2 }),
    number,
  ];
}

const measureOf = (m, key) => (typeof m?.[key] === 'number' ? m[key] : 0);

// draft: the draft's measures ("two_qubit", "depth"); candidates: each with "measures" and
// "label"; onPoint (index, chosen): −1 for no candidate; chosen is true for a click or key,
// false for pointing or focus.
export function atlas(draft, candidates, onPoint = () => {}, text = pageText) {
  const all = [draft, ...candidates.map((c) => c.measures)];
  const across = atlasScale(Math.max(...all.map((m) => measureOf(m, 'two_qubit'))));
  const up = atlasScale(Math.max(...all.map((m) => measureOf(m, 'depth'))));
  const x = (v) => LEFT + (v / across.top) * (RIGHT - LEFT);
  const y = (v) => BOTTOM - (v / up.top) * (BOTTOM - TOP);
  const at = (m) => ({ cx: x(measureOf(m, 'two_qubit')), cy: y(measureOf(m, 'depth')) });
  const words = (m) => ({ two_qubit: measureOf(m, 'two_qubit'), depth: measureOf(m, 'depth') });

  const grid = scaleGrid(across, up, x, y, { left: LEFT, right: RIGHT, top: TOP, bottom: BOTTOM, labels: 163 });
  const axes = [
    // Far enough under the ticks across that no face, a tall CJK one included, sets the two
    // rows into each other (the last tick often stands right above the title).
    svgElement('text', { class: 'vl-axis', x: RIGHT, y: 180, 'text-anchor': 'end' }, text('gallery.axis_two_qubit')),
    svgElement('text', { class: 'vl-axis', x: 28, y: 10, 'text-anchor': 'start' }, text('gallery.axis_depth')),
  ];
  const draftPoint = svgElement(
    'g',
    { class: 'vl-pt vl-pt-draft' },
    svgElement('title', {}, text('gallery.draft_point', words(draft))),
    svgElement('circle', { class: 'vl-ring', r: 6, ...at(draft) }),
  );
  const places = candidates.map((candidate) => at(candidate.measures));
  const labels = pointLabels(places);
  const points = candidates.map((candidate, i) => {
    const { cx, cy } = places[i];
    const point = svgElement(
      'g',
      {
        class: 'vl-pt',
        tabindex: 0,
        role: 'button',
        'data-i': i,
        'aria-label': text('gallery.point_label', { n: i + 1, ...words(candidate.measures) }),
      },
      svgElement('title', {}, text('gallery.point_title', { n: i + 1, label: candidate.label, ...words(candidate.measures) })),
      ...pointParts(cx, cy, labels[i]),
    );
    point.addEventListener('click', () => onPoint(i, true));
    point.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      onPoint(i, true);
    });
    for (const name of ['mouseenter', 'focus']) point.addEventListener(name, () => onPoint(i, false));
    for (const name of ['mouseleave', 'blur']) point.addEventListener(name, () => onPoint(-1, false));
    return point;
  });
  return svgElement(
    'svg',
    {
      class: 'vl-atlas',
      id: 'vl-atlas',
      viewBox: '0 0 320 184',
      role: 'img',
      'aria-label': text('gallery.atlas_label', { n: candidates.length }),
    },
    grid,
    axes,
    draftPoint,
    points,
  );
}

// A program's lines as compared: everything from the first "//" on removed, the rest trimmed,
// empty lines dropped.
const comparedLines = (source) =>
  String(source ?? '')
    .split('\n')
    .map((line) => {
      const comment = line.indexOf('//');
      return (comment < 0 ? line : line.slice(0, comment)).trim();
    })
    .filter((line) => line !== '');

// The length of the longest common subsequence of two lists of lines, one row at a time.
function commonLength(a, b) {
  let row = new Array(b.length + 1).fill(0);
  for (const line of a) {
    const next = [0];
    for (let j = 0; j < b.length; j += 1) next.push(line === b[j] ? row[j] + 1 : Math.max(row[j + 1], next[j]));
    row = next;
  }
  return row[b.length];
}

// {changed, of}: the lines of either program outside their longest common run of lines, and
// the larger of the two line counts.
export function lineChanges(a, b) {
  const linesA = comparedLines(a);
  const linesB = comparedLines(b);
  const common = commonLength(linesA, linesB);
  return { changed: linesA.length - common + (linesB.length - common), of: Math.max(linesA.length, linesB.length) };
}
