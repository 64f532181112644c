// The classical shortcuts view under the circuit: every exact classical route the engine
// knows for the program, whether it applies, how large its state gets, and its memory,
// operations and time at the reference rate of 10^10 operations a second.
import { element } from './dom.js';
import { capitalised, markStale, panelBox, showMessage } from './panel.js';
import { addArea, countText, text as pageText } from '../texts/index.js';
import en from '../texts/en/shortcuts_view.js';
import zh from '../texts/zh-CN/shortcuts_view.js';
import { messageOf } from '../../engine/operations.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readShortcuts } from '../../engine/answers/views/shortcuts.js';

// The view's own words travel with it.
addArea('shortcuts_view', { en, 'zh-CN': zh });

const ROUTES = ['stabilizer', 'cutrank', 'mps', 'light_cone', 'tensor_network', 'statevector'];
// Binary units from the largest down, with their base-2 exponents.
const UNITS = [
  ['EiB', 60],
  ['PiB', 50],
  ['TiB', 40],
  ['GiB', 30],
  ['MiB', 20],
  ['KiB', 10],
];
const YEAR_S = 31_500_000;
const given = (value) => value !== undefined && value !== null;

export function routeName(route, text = pageText) {
  return ROUTES.includes(route) ? text(`shortcuts_view.route_${route}`) : String(route);
}

// Bytes: a power of two from 2^70 on; else the largest binary unit reached, with a decimal
// below 10 of it; else whole bytes.
export function bytesText(bytes) {
  const n = Number(bytes);
  if (n >= 2 ** 70) return `2^${Math.log2(n).toFixed(1)} B`;
  for (const [unit, power] of UNITS) {
    if (n < 2 ** power) continue;
    const units = n / 2 ** power;
    return `${units < 10 ? units.toFixed(1) : Math.round(units)} ${unit}`;
  }
  return `${Math.round(n)} B`;
}

// Seconds in the largest unit that keeps the number readable; years in exponential form.
export function timeText(seconds, text = pageText) {
  const s = Number(seconds);
  if (s < 0.001) return text('shortcuts_view.under_ms');
  if (s < 1) return `${Math.round(s * 1000)} ms`;
  if (s < 120) return `${Math.round(s)} s`;
  if (s < 7200) return `${Math.round(s / 60)} min`;
  if (s < 172_800) return `${Math.round(s / 3600)} h`;
  if (s < 63_000_000) return text('shortcuts_view.days', { n: Math.round(s / 86_400) });
  return text('shortcuts_view.years', { n: (s / YEAR_S).toExponential(1) });
}

export function operationsText(log2Work) {
  return `2^${Number(log2Work).toFixed(1)}`;
}

// The size a route reaches, from the first member its "size" holds in this order.
export function sizeText(size, text = pageText) {
  const s = size ?? {};
  if (given(s.widest_cut)) return countText('shortcuts_view.size_widest_cut', s.widest_cut, {}, text);
  if (given(s.log2_bond)) return Number(s.log2_bond) === 0 ? text('shortcuts_view.size_product_state') : text('shortcuts_view.size_bond', { n: s.log2_bond });
  if (given(s.widest)) return countText('shortcuts_view.size_cone', s.widest, {}, text);
  if (given(s.log2_largest_tensor)) return text('shortcuts_view.size_largest_tensor', { n: s.log2_largest_tensor });
  if (given(s.log2_amplitudes)) return text('shortcuts_view.size_amplitudes', { n: s.log2_amplitudes });
  if (given(s.tableau_bits)) return text('shortcuts_view.size_tableau');
  return '';
}

// One route's cells: route, size, memory, operations, time; and how its row is marked.
export function routeRow(route, cheapest, text = pageText) {
  const applies = route.applies === true;
  const priced = applies && given(route.log2_work);
  return {
    cells: [
      routeName(route.route, text),
      applies ? sizeText(route.size, text) : text('shortcuts_view.does_not_apply'),
      priced ? bytesText(route.memory_bytes) : '',
      priced ? operationsText(route.log2_work) : applies ? text('shortcuts_view.not_searched') : '',
      priced ? timeText(route.seconds_at_reference, text) : '',
    ],
    off: !applies,
    best: given(cheapest) && route.route === cheapest,
  };
}

// The closing note with the engine's own note as its last sentence; without one, the note ends
// at the sentence before.
export function closingNote(note, text = pageText) {
  const phrase = (note ?? '').trim();
  if (phrase !== '') return text('shortcuts_view.note', { note: capitalised(phrase) });
  const cut = '\u0000';
  const whole = text('shortcuts_view.note', { note: cut });
  return whole.slice(0, whole.indexOf(cut)).trimEnd();
}

function routesTable(answer, text) {
  const cheapest = answer.cheapestRoute;
  const heads = ['col_route', 'col_size', 'col_memory', 'col_operations', 'col_rate'].map((key) => element('th', { text: text(`shortcuts_view.${key}`) }));
  const rows = answer.routes.map((route) => {
    const row = routeRow(route, cheapest, text);
    return element(
      'tr',
      { class: [row.off ? 'off' : '', row.best ? 'best' : ''], title: route.why, 'data-route': route.route },
      row.cells.map((cell, i) => element('td', { class: i >= 2 ? 'num' : '', text: cell })),
    );
  });
  return element('table', { class: 'vl-table vl-routes' }, element('thead', {}, element('tr', {}, heads)), element('tbody', {}, rows));
}

// engine: its `shortcuts` (qasm, thorough); program (): the editor text.
export function shortcutsView({ engine, program, text = pageText }) {
  const quick = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-shortcuts-check',
    title: text('shortcuts_view.classical_cost_title'),
    text: text('shortcuts_view.classical_cost'),
  });
  const thorough = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-shortcuts-thorough',
    title: text('shortcuts_view.thorough_title'),
    text: text('shortcuts_view.thorough'),
  });
  const { node, body } = panelBox({ id: 'vl-shortcuts-panel', class: 'vl-shortcuts' }, text('shortcuts_view.heading'), [quick, thorough]);
  body.id = 'vl-shortcuts-body';
  let running = false;
  // The text of the answer shown, or null while none is.
  let shownFor = null;

  function show(answer) {
    if (answer.unread !== null) {
      showMessage(body, text('shortcuts_view.unread', { error: answer.unread }), 'bad');
      return;
    }
    body.replaceChildren(
      element('p', { id: 'vl-shortcuts-summary', class: 'vl-why', text: answer.summary }),
      element('div', { class: 'vl-scroll' }, routesTable(answer, text)),
      element('p', { class: 'vl-note', text: closingNote(answer.note, text) }),
    );
  }

  function stale(source) {
    if (running || shownFor === null) return;
    markStale(node, body, source === shownFor ? null : text('shortcuts_view.stale'));
  }

  async function check(deep = false) {
    if (running) return;
    running = true;
    quick.disabled = true;
    thorough.disabled = true;
    shownFor = null;
    markStale(node, body, null);
    showMessage(body, text(deep ? 'shortcuts_view.searching' : 'shortcuts_view.pricing'));
    const source = program();
    try {
      show(valueOf(readShortcuts(await engine.shortcuts(source, Boolean(deep)))));
      shownFor = source;
    } catch (failure) {
      showMessage(body, messageOf(failure), 'bad');
    } finally {
      running = false;
      quick.disabled = false;
      thorough.disabled = false;
    }
    stale(program());
  }

  quick.addEventListener('click', () => check(false));
  thorough.addEventListener('click', () => check(true));
  return { node, check, stale };
}
