// The estimate view under the circuit: what a fault-tolerant machine would need to run the
// program (physical qubits, T factories, runtime, code distance) for a chosen physical qubit,
// error budget and code model; the frontier of estimates that trade runtime for qubits, as a
// chart and a table; the counts and the error split behind them; and whether the signed
// estimate receipts verify here.
import { element, svgElement } from './dom.js';
import { markStale, panelBox, showMessage } from './panel.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/estimate_view.js';
import zh from '../texts/zh-CN/estimate_view.js';
import { messageOf } from '../../engine/operations.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readEstimate } from '../../engine/answers/views/estimate.js';
import { readEstimateVerify } from '../../engine/answers/views/estimate-verify.js';
import { estimateState } from './estimate-view-state.js';

// The view's own words travel with it.
addArea('estimate_view', { en, 'zh-CN': zh });

export const QUBITS = ['ns-e4', 'ns-e3', 'us-e4', 'us-e3', 'meas-e4', 'meas-e6'];
export const MODELS = [
  ['exact_matching', 'fit_exact_matching'],
  ['union_find', 'fit_union_find'],
  ['assumed', 'assumed_model'],
];
export const MAX_SLOWDOWN = 256;
const YEAR_S = 31_557_600;
const DAY_S = 86_400;
const given = (value) => value !== undefined && value !== null;
const grouped = (n) => Number(n).toLocaleString('en-US');

// The chart's frame: a 520 × 240 drawing, the plot from x 64 to 492 and from y 14 to 200.
const CHART = { width: 520, height: 240, left: 64, right: 492, top: 14, bottom: 200 };

// A runtime in the unit that keeps it readable.
export function durationText(seconds, text = pageText) {
  const s = Number(seconds);
  if (!given(seconds) || !Number.isFinite(s)) return '—';
  if (s < 0.001) return `${(s * 1e6).toFixed(1)} µs`;
  if (s < 1) return `${(s * 1e3).toFixed(1)} ms`;
  if (s < 60) return `${s.toFixed(2)} s`;
  if (s < 3600) return `${(s / 60).toFixed(1)} min`;
  if (s < DAY_S) return `${(s / 3600).toFixed(1)} h`;
  if (s < YEAR_S) return text('estimate_view.days', { n: (s / DAY_S).toFixed(1) });
  return text('estimate_view.years', { n: (s / YEAR_S).toFixed(1) });
}

// A chart tick, always a power of ten of seconds: whole units, each unit kept for longer than
// the duration rule keeps it, since only powers of ten come here.
export function tickDurationText(seconds, text = pageText) {
  const s = Number(seconds);
  if (s < 0.001) return `${Math.round(s * 1e6)} µs`;
  if (s < 1) return `${Math.round(s * 1e3)} ms`;
  if (s < 1000) return `${Math.round(s)} s`;
  if (s < 100_000) return `${Math.round(s / 60)} min`;
  if (s < 1_000_000) return `${Math.round(s / 3600)} h`;
  if (s < 100_000_000) return text('estimate_view.days', { n: Math.round(s / DAY_S) });
  return text('estimate_view.years', { n: String(Number((s / YEAR_S).toPrecision(2))) });
}

// A small probability in exponential notation with one decimal.
export function shortExp(value) {
  if (!given(value)) return '—';
  const n = Number(value);
  if (n === 0) return '0';
  return n.toExponential(1);
}

const SCALES = [
  [1e12, 'T'],
  [1e9, 'G'],
  [1e6, 'M'],
  [1e3, 'K'],
];

// A count: grouped by thousands below ten thousand, else in the largest unit it reaches, one
// decimal while the quotient is below ten.
export function compactNumber(value) {
  const n = Number(value);
  if (!given(value) || !Number.isFinite(n)) return '—';
  if (Math.abs(n) < 10_000) return grouped(n);
  const [scale, letter] = SCALES.find(([s]) => Math.abs(n) >= s);
  const q = n / scale;
  return `${Math.abs(q) < 10 ? q.toFixed(1) : q.toFixed(0)}${letter}`;
}

// Rotations cost a fixed number of T each, or a range.
export function perRotation(t) {
  if (!given(t?.min)) return '';
  return t.min === t.max || !given(t.max) ? String(t.min) : `${t.min}–${t.max}`;
}

const plural = (n, one, other, text, values = {}) => text(Number(n) === 1 ? one : other, { n, ...values });

// The range of one axis over the logarithms: from the floor of the smallest to the ceiling
// of the largest, widened by half a decade on each side when every value is the same exact
// power of ten.
function logRange(logs) {
  let low = Math.floor(Math.min(...logs));
  let high = Math.ceil(Math.max(...logs));
  if (high - low < 1) {
    low -= 0.5;
    high += 0.5;
  }
  return { low, high };
}

const powersIn = ({ low, high }) => {
  const out = [];
  for (let p = Math.ceil(low); p <= Math.floor(high); p += 1) out.push(p);
  return out;
};

// The frontier as a chart of runtime against physical qubits on log scales; onPoint (index)
// hears of the point that the pointer enters or that gets the focus.
export function frontierChart(points, head, onPoint = () => {}, text = pageText) {
  const runtimes = points.map((p) => Math.log10(Number(p.runtime_s)));
  const qubits = points.map((p) => Math.log10(Number(p.physical_qubits)));
  const xr = logRange(runtimes);
  const yr = logRange(qubits);
  const x = (v) => CHART.left + ((v - xr.low) / (xr.high - xr.low)) * (CHART.right - CHART.left);
  const y = (v) => CHART.bottom - ((v - yr.low) / (yr.high - yr.low)) * (CHART.bottom - CHART.top);

  const grid = [];
  for (const p of powersIn(xr)) {
    const anchor = p === xr.high ? 'end' : p === xr.low ? 'start' : 'middle';
    grid.push(
      svgElement('line', { class: 'vl-frontier-grid', x1: x(p), y1: CHART.top, x2: x(p), y2: CHART.bottom }),
      svgElement('text', { class: 'vl-frontier-tick', x: x(p), y: 216, 'text-anchor': anchor }, tickDurationText(10 ** p, text)),
    );
  }
  for (const p of powersIn(yr)) {
    grid.push(
      svgElement('line', { class: 'vl-frontier-grid', x1: CHART.left, y1: y(p), x2: CHART.right, y2: y(p) }),
      svgElement('text', { class: 'vl-frontier-tick', x: 56, y: y(p), 'text-anchor': 'end', 'dominant-baseline': 'middle' }, compactNumber(10 ** p)),
    );
  }
  const axes = [
    svgElement('text', { class: 'vl-frontier-axis', x: 278, y: 234, 'text-anchor': 'middle' }, text('estimate_view.runtime')),
    svgElement(
      'text',
      { class: 'vl-frontier-axis', x: 14, y: 107, 'text-anchor': 'middle', transform: 'rotate(-90 14 107)' },
      text('estimate_view.physical_qubits'),
    ),
  ];
  const at = points.map((_, i) => [x(runtimes[i]), y(qubits[i])]);
  const line = points.length > 1 ? svgElement('polyline', { class: 'vl-frontier-line', points: at.map((xy) => xy.join(',')).join(' ') }) : null;

  const dots = points.map((point, i) => {
    const [px, py] = at[i];
    const isHead = i === head;
    const runtime = durationText(point.runtime_s, text);
    const group = svgElement(
      'g',
      {
        class: ['vl-frontier-point', isHead ? 'head' : ''].filter(Boolean).join(' '),
        tabindex: 0,
        role: 'button',
        'data-index': i,
        'aria-label': text('estimate_view.point_label', {
          slowdown: point.slowdown,
          qubits: point.physical_qubits,
          runtime,
          distance: point.distance,
          factories: point.factories,
        }),
      },
      svgElement('title', {}, text('estimate_view.point_title', { slowdown: point.slowdown, qubits: compactNumber(point.physical_qubits), runtime })),
      svgElement('circle', { class: 'vl-frontier-hit', cx: px, cy: py, r: 12 }),
      svgElement('circle', { class: 'vl-frontier-dot', cx: px, cy: py, r: isHead ? 6 : 4 }),
    );
    group.addEventListener('pointerenter', () => onPoint(i));
    group.addEventListener('focus', () => onPoint(i));
    return group;
  });

  let label = null;
  if (head >= 0 && head < points.length) {
    const [hx, hy] = at[head];
    const right = hx > (CHART.left + CHART.right) / 2;
    label = svgElement(
      'text',
      { class: 'vl-frontier-label', x: right ? hx - 10 : hx + 10, y: hy - 10, 'text-anchor': right ? 'end' : null },
      text('estimate_view.the_estimate'),
    );
  }

  return svgElement(
    'svg',
    {
      id: 'vl-frontier',
      class: 'vl-frontier',
      viewBox: `0 0 ${CHART.width} ${CHART.height}`,
      role: 'group',
      'aria-label': plural(points.length, 'estimate_view.frontier_label_one', 'estimate_view.frontier_label_other', text),
    },
    grid,
    axes,
    line,
    dots,
    label,
  );
}

// The lines written above the chart, from the estimate answer's result.
export function summaryText(result, text = pageText) {
  const est = result.estimate;
  return text('estimate_view.summary', {
    qubit: result.options.qubit.name ?? '',
    qubits: grouped(est.physical_qubits),
    factories: plural(est.factories, 'estimate_view.t_factories_one', 'estimate_view.t_factories_other', text),
    share: (100 * Number(est.factory_fraction)).toFixed(1),
    runtime: durationText(est.runtime_s, text),
    distance: est.distance,
    code: est.code ?? '',
  });
}

export function countsText(counts, text = pageText) {
  const c = counts ?? {};
  const ancillas = Number(c.ancillas) > 0 ? plural(compactNumber(c.ancillas), 'estimate_view.ancillas_one', 'estimate_view.ancillas_other', text) : '';
  return text('estimate_view.counts', {
    logical: compactNumber(c.logical_qubits),
    ancillas,
    measurements: compactNumber(c.measurements),
    t: compactNumber(c.t_gates),
    toffolis: compactNumber(c.toffolis),
    rotations: compactNumber(c.rotations),
    rotation_t: compactNumber(c.rotation_t),
    depths: given(c.t_depth) ? text('estimate_view.depths', { t_depth: compactNumber(c.t_depth), depth: compactNumber(c.depth) }) : '',
    bound: c.bound === 'upper' ? text('estimate_view.bound_upper') : '',
  });
}

// The synthesis sentence, then the code model's.
export function errorSplitText(epsilon, calibration, text = pageText) {
  const eps = epsilon ?? {};
  const synth = given(eps.each)
    ? text('estimate_view.synth', {
        each: shortExp(eps.each),
        synthesis: shortExp(eps.synthesis),
        budget: shortExp(eps.budget),
        per: perRotation(eps.t_per_rotation),
      })
    : text('estimate_view.synth_none', { budget: shortExp(eps.budget) });
  const cal = calibration ?? {};
  const model =
    cal.applies === true && given(cal.prefactor) && given(cal.label)
      ? text('estimate_view.calibration', {
          prefactor: Number(cal.prefactor).toFixed(4),
          threshold: Number(cal.threshold).toFixed(5),
          label: cal.label,
          extrapolated: cal.extrapolated === true ? text('estimate_view.extrapolated') : '',
        })
      : String(cal.decoder ?? '');
  return model === '' ? synth : `${synth} ${model}`;
}

export function receiptText(check, text = pageText) {
  if (check.valid === true) {
    const signer = check.signer || text('estimate_view.this_key');
    return plural(check.estimates, 'estimate_view.verified_one', 'estimate_view.verified_other', text, { signer });
  }
  return text('estimate_view.not_verified', { signed: check.signed, receipts: check.receipts, reproduced: check.reproduced });
}

export function readoutText(point, text = pageText) {
  const which = point.headline === true ? text('estimate_view.the_estimate_cap') : text('estimate_view.slowed', { slowdown: point.slowdown });
  return text('estimate_view.readout', {
    which,
    qubits: compactNumber(point.physical_qubits),
    factories: plural(point.factories, 'estimate_view.factories_one', 'estimate_view.factories_other', text),
    runtime: durationText(point.runtime_s, text),
    distance: point.distance,
  });
}

function frontierTable(points, text) {
  const heads = ['col_slowdown', 'col_d', 'col_factories', 'physical_qubits', 'runtime'].map((key) => element('th', { text: text(`estimate_view.${key}`) }));
  const rows = points.map((point, i) => {
    const isHead = point.headline === true;
    return element(
      'tr',
      { class: isHead ? 'head' : '', 'data-index': i },
      element('th', { text: `×${point.slowdown}${isHead ? ` · ${text('estimate_view.the_estimate')}` : ''}` }),
      element('td', { class: 'num', text: point.distance }),
      element('td', { class: 'num', text: point.factories }),
      element('td', { class: 'num', text: grouped(point.physical_qubits) }),
      element('td', { class: 'num', text: durationText(point.runtime_s, text) }),
    );
  });
  return element('table', { id: 'vl-frontier-table', class: 'vl-table' }, element('thead', {}, element('tr', {}, heads)), element('tbody', {}, rows));
}

// The estimate shown: the summary, counts and error split, the frontier as a chart and a table
// with the point read out, and whether the seals verify.
function showEstimate(body, state, text) {
  const { estimate, check } = state.shown();
  const { result } = estimate;
  const points = state.points();
  const readout = element('p', { id: 'vl-estimate-point', class: 'vl-why' });
  const table = frontierTable(points, text);
  const select = (index) => {
    state.select(index);
    readout.textContent = readoutText(points[index], text);
    table.querySelectorAll('tbody tr').forEach((row, i) => row.classList.toggle('on', i === index));
  };
  body.replaceChildren(
    element('p', { id: 'vl-estimate-summary', class: 'vl-why', text: summaryText(result, text) }),
    element('p', { id: 'vl-estimate-counts', class: 'vl-note', text: countsText(result.counts, text) }),
    element('p', { id: 'vl-estimate-eps', class: 'vl-note', text: errorSplitText(result.epsilon, result.calibration, text) }),
    element('figure', { class: 'vl-frontier-figure' }, frontierChart(points, state.head(), select, text)),
    readout,
    element('div', { class: 'vl-scroll' }, table),
    element('p', { id: 'vl-estimate-receipts', class: ['vl-why', check.valid ? 'ok' : 'bad'], text: receiptText(check, text) }),
    element('p', { class: 'vl-note', text: text('estimate_view.model_note') }),
  );
  if (state.point() >= 0) select(state.point());
}

function chooser(id, options, attributes) {
  return element('select', { class: 'vl-select vl-small-input', id, ...attributes }, options.map(([value, words]) => element('option', { value, text: words })));
}

// engine: its `estimate` (request) and `estimateVerify` (answer), and `instance` (text) when
// it writes generator inputs out; program (): the editor text.
export function estimateView({ engine, program, text = pageText }) {
  const qubit = chooser(
    'vl-estimate-qubit',
    QUBITS.map((q) => [q, text(`estimate_view.qubit_${q.replace('-', '_')}`)]),
    { title: text('estimate_view.qubit_title'), 'aria-label': text('estimate_view.qubit_label') },
  );
  const budget = element('input', {
    type: 'text',
    class: 'vl-input vl-small-input',
    id: 'vl-estimate-budget',
    value: '1e-3',
    spellcheck: 'false',
    title: text('estimate_view.budget_title'),
    'aria-label': text('estimate_view.budget_aria'),
  });
  const model = chooser(
    'vl-estimate-calibration',
    MODELS.map(([value, key]) => [value, text(`estimate_view.${key}`)]),
    { title: text('estimate_view.model_title'), 'aria-label': text('estimate_view.model_label') },
  );
  const button = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-estimate',
    title: text('estimate_view.estimate_title'),
    text: text('estimate_view.estimate'),
  });
  const controls = [
    element('label', { class: 'vl-inline' }, text('estimate_view.qubit_label'), qubit),
    element('label', { class: 'vl-inline' }, text('estimate_view.budget'), budget),
    element('label', { class: 'vl-inline' }, text('estimate_view.model_label'), model),
    button,
  ];
  const { node, body } = panelBox({ id: 'vl-estimate-panel', class: 'vl-shortcuts vl-estimate' }, text('estimate_view.heading'), controls);
  body.id = 'vl-estimate-body';
  const state = estimateState();

  function stale(source) {
    const staleness = state.staleness(source);
    if (staleness !== 'none') markStale(node, body, staleness === 'fresh' ? null : text('estimate_view.stale'));
  }

  async function estimate() {
    if (state.running()) return;
    const typed = budget.value.trim();
    const chance = typed === '' ? NaN : Number(typed);
    if (!(chance > 0 && chance < 1)) {
      state.refuse();
      markStale(node, body, null);
      showMessage(body, text('estimate_view.bad_budget'), 'bad');
      return;
    }
    state.begin();
    button.disabled = true;
    const source = program();
    markStale(node, body, null);
    showMessage(body, text('estimate_view.estimating'));
    try {
      const qasm = typeof engine.instance === 'function' ? await engine.instance(source) : source;
      const asked = { qasm, budget: chance, qubit: qubit.value, calibration: model.value, max_slowdown: MAX_SLOWDOWN };
      const answer = valueOf(readEstimate(await engine.estimate(asked)));
      const check = valueOf(readEstimateVerify(await engine.estimateVerify(answer.job)));
      state.finish(source, answer, check);
      showEstimate(body, state, text);
    } catch (failure) {
      state.refuse();
      showMessage(body, messageOf(failure), 'bad');
    } finally {
      state.settle();
      button.disabled = false;
    }
    stale(program());
  }

  button.addEventListener('click', () => estimate());
  return { node, estimate, stale, state };
}
