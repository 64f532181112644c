// The circuit diagram drawn in a real page under the window's policy: sizes that take
// effect, the glyphs, and marking operations by class.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
let page;
let errors;
before(async () => {
  session = await pageSession();
  ({ page, errors } = await session.open(await session.server()));
});
after(() => session.close());

const SMALL = {
  qubits: 3,
  columns: [
    [
      { op: 0, cells: [[0, 'rx(0.3)']], joined: false },
      { op: null, cells: [[1, 'M2']], joined: false },
    ],
    [{ op: 1, cells: [[0, '●'], [2, '⊕']], joined: true }],
    [
      { op: 2, cells: [[1, 'x?3']], joined: false },
      { op: null, cells: [[2, '|0⟩?1']], joined: false },
    ],
    [{ op: 3, cells: [[0, '×'], [1, '×']], joined: true }],
  ],
  legend: ['if bit 0 = 1'],
};

// Draws the layout into the page and keeps the drawing as window.drawn.
const drawInPage = (layout) =>
  page.evaluate((given) => {
    document.querySelector('#probe-diagram')?.remove();
    const drawn = window.probe.circuit.draw(given);
    drawn.svg.id = 'probe-diagram';
    document.body.append(drawn.svg);
    window.drawn = drawn;
    return { drawn: drawn.drawn, total: drawn.total, geometry: drawn.geometry, label: drawn.svg.getAttribute('aria-label') };
  }, layout);

test('under the served policy the boxes and the drawing take their computed sizes', async () => {
  const { geometry } = await drawInPage(SMALL);
  const sizes = await page.evaluate(() => {
    const svg = window.drawn.svg;
    const box = svg.querySelector('.qc-item[data-op="0"] .qc-box');
    const bounds = box.getBBox();
    return {
      box: [Math.round(bounds.width * 10) / 10, Math.round(bounds.height), Math.round(bounds.x * 10) / 10],
      drawing: [svg.getBoundingClientRect().width, svg.getBoundingClientRect().height],
      viewBox: svg.getAttribute('viewBox'),
    };
  });
  assert.deepEqual(sizes, { box: [65.8, 26, 60], drawing: [274, 130], viewBox: '0 0 274 130' });
  assert.deepEqual(geometry, {
    n: 3,
    top: 25,
    row: 40,
    left: 40,
    cols: [
      { x0: 54, x1: 131.8, ops: [0] },
      { x0: 131.8, x1: 171.8, ops: [1] },
      { x0: 171.8, x1: 220, ops: [2] },
      { x0: 220, x1: 260, ops: [3] },
    ],
  });
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('a layout of 450 columns draws 400; the label counts all 450 columns and all their items', async () => {
  const columns = Array.from({ length: 450 }, (_, i) => [
    { op: 2 * i, cells: [[0, 'H']], joined: false },
    { op: 2 * i + 1, cells: [[1, 'Z']], joined: false },
  ]);
  const seen = await drawInPage({ qubits: 2, columns, legend: [] });
  assert.deepEqual([seen.drawn, seen.total, seen.geometry.cols.length], [400, 450, 400]);
  assert.equal(seen.label, 'The circuit: 2 qubits, 900 operations in 450 columns');
  const groups = await page.evaluate(() => [
    window.drawn.svg.querySelectorAll('.qc-item').length,
    window.drawn.svg.querySelector('.qc-item:last-of-type').getAttribute('data-col'),
  ]);
  assert.deepEqual(groups, [800, '399']);
});

test('wires, labels, joins and the glyph of each kind', async () => {
  await drawInPage(SMALL);
  const seen = await page.evaluate(() => {
    const svg = window.drawn.svg;
    const attrs = (el, names) => names.map((n) => el.getAttribute(n));
    const group = (op) => svg.querySelector(`.qc-item[data-op="${op}"]`);
    const nullOps = [...svg.querySelectorAll('.qc-item:not([data-op])')];
    const measure = nullOps[0];
    const reset = nullOps[1];
    const conditioned = group(2).querySelector('.qc-gate');
    return {
      names: [...svg.querySelectorAll('.qc-name')].map((n) => [n.textContent, ...attrs(n, ['x', 'y', 'data-q'])]),
      wire: attrs(svg.querySelector('.qc-wire[data-q="2"]'), ['x1', 'x2', 'y1', 'y2']),
      item0: [...attrs(group(0), ['data-op', 'data-col', 'data-qubits']), group(0).querySelector('title').textContent],
      cx: [
        attrs(group(1), ['data-col', 'data-qubits']),
        attrs(group(1).querySelector('.qc-join'), ['x1', 'y1', 'x2', 'y2']),
        group(1).querySelector('title').textContent,
        [...group(1).children].map((c) => c.getAttribute('class') ?? c.tagName),
        attrs(group(1).querySelector('.qc-dot'), ['r', 'cx', 'cy']),
        group(1).querySelectorAll('.qc-target .qc-stroke').length,
      ],
      measure: [
        measure.getAttribute('data-qubits'),
        measure.querySelector('.qc-measure .qc-box').getAttribute('width'),
        measure.querySelector('path.qc-meter').getAttribute('d'),
        measure.querySelector('.qc-sub').textContent,
        attrs(measure.querySelector('.qc-sub'), ['x', 'y']),
      ],
      conditioned: [
        conditioned.getAttribute('class'),
        conditioned.querySelector('.qc-label').textContent,
        conditioned.querySelector('.qc-sub').textContent,
        attrs(conditioned.querySelector('.qc-sub'), ['x', 'y']),
      ],
      reset: [reset.querySelector('g').getAttribute('class'), reset.querySelector('.qc-label').textContent],
      swap: group(3).querySelectorAll('.qc-swap .qc-stroke').length,
      centred: [...svg.querySelectorAll('text')].every(
        (t) => t.getAttribute('text-anchor') === 'middle' && t.getAttribute('dominant-baseline') === 'central',
      ),
    };
  });
  assert.deepEqual(seen, {
    names: [
      ['q0', '26', '25', '0'],
      ['q1', '26', '65', '1'],
      ['q2', '26', '105', '2'],
    ],
    wire: ['40', '260', '105', '105'],
    item0: ['0', '0', '0', 'rx(0.3) on q0'],
    cx: [['1', '0 2'], ['151.8', '25', '151.8', '105'], '● on q0, ⊕ on q2', ['title', 'qc-join', 'qc-control', 'qc-target'], ['5', '151.8', '25'], 2],
    measure: ['1', '28', 'M 84.9 70 A 9 9 0 0 1 100.9 70', '2', ['105.9', '80']],
    conditioned: ['qc-gate qc-cond', 'x', '3', ['211.9', '50']],
    reset: ['qc-reset qc-cond', '|0⟩'],
    swap: 4,
    centred: true,
  });
});

test('marking by class: operations and qubits compared as texts; no lists clear; null ops are never marked', async () => {
  await drawInPage(SMALL);
  const marked = () =>
    page.evaluate(() => ({
      ops: [...window.drawn.svg.querySelectorAll('.qc-item.qc-flag')].map((g) => g.getAttribute('data-op')),
      qubits: [...window.drawn.svg.querySelectorAll('[data-q].qc-flag')].map((e) => `${e.tagName}${e.getAttribute('data-q')}`),
    }));
  await page.evaluate(() => window.probe.circuit.mark(window.drawn.svg, 'qc-flag', [0, '2', null, 'null'], [1]));
  assert.deepEqual(await marked(), { ops: ['0', '2'], qubits: ['text1', 'line1'] });
  await page.evaluate(() => window.probe.circuit.mark(window.drawn.svg, 'qc-flag', [3], []));
  assert.deepEqual(await marked(), { ops: ['3'], qubits: [] });
  await page.evaluate(() => window.probe.circuit.mark(window.drawn.svg, 'qc-held', [1]));
  await page.evaluate(() => window.probe.circuit.mark(window.drawn.svg, 'qc-flag', []));
  assert.deepEqual(await marked(), { ops: [], qubits: [] });
  await page.evaluate(() => window.probe.circuit.mark(window.drawn.svg, 'qc-flag'));
  assert.deepEqual(await marked(), { ops: [], qubits: [] });
  assert.equal(await page.evaluate(() => window.drawn.svg.querySelectorAll('.qc-held').length), 1);
});

test('annotating adds the message to that operation\'s title', async () => {
  await drawInPage(SMALL);
  const titles = await page.evaluate(() => {
    const { annotate } = window.probe.circuit;
    annotate(window.drawn.svg, 1, 'a CNOT that cancels');
    annotate(window.drawn.svg, '1', 'twice');
    annotate(window.drawn.svg, 9, 'nowhere');
    return [...window.drawn.svg.querySelectorAll('.qc-item > title')].map((t) => t.textContent);
  });
  assert.deepEqual(titles, [
    'rx(0.3) on q0',
    'M2 on q1',
    '● on q0, ⊕ on q2 · a CNOT that cancels · twice',
    'x?3 on q1',
    '|0⟩?1 on q2',
    '× on q0, × on q1',
  ]);
});
