// The folding section "Device" of the job settings: a device target to run as on (one of the
// engine's built-in synthetic targets, one kept on this computer, or one imported into the
// page), its coupling map coloured by calibration in five bins, a legend, the calibration as
// tables, where a plan or a run placed the program; and the block of a run result that ran as
// on a target. The section loads with its own words when the frame builds it.
import { element, svgElement } from '../../views/dom.js';
import { keptRecord } from '../../stores/set-aside.js';
import { setAsideNote } from '../../views/set-aside.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/device.js';
import zh from '../../texts/zh-CN/device.js';
import { messageOf } from '../../../engine/operations.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import {
  IMPORTED,
  YOURS,
  askTargets,
  deviceState,
  forServiceOf,
  imported,
  importTarget,
  keepTarget,
  placed,
  readImportedTargets,
  targetOf,
  targetReads,
} from './device-state.js';

addArea('device', { en, 'zh-CN': zh });

const TARGETS_KEY = 'kiv.velmora.targets';
// The file targets set aside are saved as.
const SET_ASIDE_FILE = 'device.targets.damaged.json';
const BINS = [0, 1, 2, 3, 4];
const PAD = 22;
// A map label's reach, in the map's units (mono at 10: about 6.2 a Latin character, a full
// em for a wide one), and its height above its baseline.
const LABEL_HIGH = 10;
const labelWidth = (label) => [...String(label)].reduce((sum, c) => sum + (c.codePointAt(0) > 0x2e7f ? 10 : 6.2), 0);

// The colour measures, the default first: the value of a qubit for each. T1 is negated so
// that a shorter T1 falls in a worse (higher) bin.
export const MEASURES = [
  ['readout', 'device.by_readout', (q) => q.readout_error],
  ['one', 'device.by_one', (q) => q.error_1q],
  ['t1', 'device.by_t1', (q) => (typeof q.t1_us === 'number' ? -q.t1_us : null)],
];
const measureOf = (by) => MEASURES.find(([value]) => value === by) ?? MEASURES[0];

const finite = (value) => typeof value === 'number' && Number.isFinite(value);

// A calibration number as the views write it: "—" for none, exponents for the very small and
// the very large, else at most four decimals.
export function calibrationText(value) {
  if (value === null || value === undefined || !finite(Number(value))) return '—';
  const v = Number(value);
  if (v === 0) return '0';
  if (Math.abs(v) < 0.001 || Math.abs(v) >= 100000) return v.toExponential(2);
  return String(Number(v.toFixed(4)));
}

const fixed4 = (value) => (finite(value) ? value.toFixed(4) : '—');

// The four edges of five bins by quantile of the finite values, or none.
export function quantileEdges(values) {
  const sorted = values.filter(finite).sort((a, b) => a - b);
  if (sorted.length === 0) return [];
  return [1, 2, 3, 4].map((i) => sorted[Math.min(sorted.length - 1, Math.floor((i * sorted.length) / 5))]);
}

// The bin (0 to 4) of a value against the edges, or null for no value.
export function binOf(value, edges) {
  if (!finite(value)) return null;
  let bin = 0;
  while (bin < edges.length && value > edges[bin]) bin += 1;
  return bin;
}

const binClass = (bin) => (bin === null ? 'vl-dev-none' : `vl-dev-b${bin}`);
const sameLayout = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((q, i) => q === b[i]);

// The coupling map of a target view: pairs coloured by their two-qubit error, qubits by the
// measure `by`, and the logical qubits of a placement ringed where they start and, when they
// move, where they end. Answers {svg, pairEdges, qubitEdges, by}.
export function deviceMap(view, { by = 'readout', placement = null, width = 340 } = {}, text = pageText) {
  const [measure, labelKey, valueOf] = measureOf(by);
  const qubits = Array.isArray(view?.qubits) ? view.qubits : [];
  const pairs = Array.isArray(view?.pairs) ? view.pairs : [];
  const xs = qubits.map((q) => Number(q.x) || 0);
  const ys = qubits.map((q) => Number(q.y) || 0);
  const minX = Math.min(0, ...xs);
  const minY = Math.min(0, ...ys);
  const spanX = Math.max(0, ...xs) - minX;
  const spanY = Math.max(0, ...ys) - minY;
  const scale = Math.min(48, (width - 2 * PAD) / Math.max(spanX, spanY, 1));
  const at = (i) => [PAD + (xs[i] - minX) * scale, PAD + (ys[i] - minY) * scale];
  const dot = Math.min(11, Math.max(5, 0.32 * scale));
  // The drawing's bounds grow to take in every label, so that none is cut at its edge.
  const bounds = { left: 0, top: 0, right: Math.max(60, 2 * PAD + spanX * scale), bottom: Math.max(60, 2 * PAD + spanY * scale) };
  const reach = (x1, y1, x2, y2) => {
    bounds.left = Math.min(bounds.left, x1);
    bounds.top = Math.min(bounds.top, y1);
    bounds.right = Math.max(bounds.right, x2);
    bounds.bottom = Math.max(bounds.bottom, y2);
  };

  const qubitEdges = quantileEdges(qubits.map(valueOf));
  const pairEdges = quantileEdges(pairs.map((p) => p.error));

  const lines = pairs.map((pair) => {
    const [a, b] = Array.isArray(pair.qubits) ? pair.qubits : [];
    if (!qubits[a] || !qubits[b]) return null;
    const bin = binOf(pair.error, pairEdges);
    const [x1, y1] = at(a);
    const [x2, y2] = at(b);
    const tip = text('device.pair_tip', { a, b, gate: pair.gate ?? text('device.two_qubit_gate'), error: calibrationText(pair.error) });
    return svgElement(
      'line',
      { class: `vl-dev-pair ${binClass(bin)}`, x1, y1, x2, y2, 'data-bin': bin ?? 'n', 'data-pair': `${a}-${b}` },
      svgElement('title', {}, tip),
    );
  });

  const dots = qubits.map((q, i) => {
    const bin = binOf(valueOf(q), qubitEdges);
    const [x, y] = at(i);
    const label = q.label ? text('device.qubit_label', { label: q.label }) : '';
    const tip = text('device.qubit_tip', {
      qubit: q.qubit ?? i,
      label,
      readout: calibrationText(q.readout_error),
      single: calibrationText(q.error_1q),
      t_one: calibrationText(q.t1_us),
      t_two: calibrationText(q.t2_us),
    });
    return svgElement(
      'g',
      { class: 'vl-dev-q', 'data-qubit': q.qubit ?? i, 'data-bin': bin ?? 'n' },
      svgElement('title', {}, tip),
      svgElement('circle', { class: `vl-dev-dot ${binClass(bin)}`, cx: x, cy: y, r: dot }),
      svgElement(
        'text',
        { class: `vl-dev-n vl-dev-ink${bin ?? 'n'}`, x, y, 'text-anchor': 'middle', 'dominant-baseline': 'central' },
        String(q.qubit ?? i),
      ),
    );
  });

  const marks = [];
  const layout = Array.isArray(placement?.layout) ? placement.layout : null;
  if (layout) {
    layout.forEach((physical, logical) => {
      if (!qubits[physical]) return;
      const [x, y] = at(physical);
      const label = `q${logical}`;
      reach(x + dot + 4, y - dot - 3 - LABEL_HIGH, x + dot + 4 + labelWidth(label), y - dot);
      marks.push(
        svgElement('circle', { class: 'vl-dev-ring', cx: x, cy: y, r: dot + 4, 'data-logical': logical }),
        svgElement('text', { class: 'vl-dev-l', x: x + dot + 4, y: y - dot - 3 }, label),
      );
    });
    const final = placement.final_layout;
    if (Array.isArray(final) && !sameLayout(layout, final)) {
      qubits.forEach((_, physical) => {
        const ends = final.indexOf(physical);
        if (ends < 0 || ends === layout.indexOf(physical)) return;
        const [x, y] = at(physical);
        const label = text('device.ends', { logical: ends });
        reach(x - dot - 4 - labelWidth(label), y + dot + 10 - LABEL_HIGH, x - dot - 4, y + dot + 13);
        marks.push(
          svgElement('circle', { class: 'vl-dev-ring2', cx: x, cy: y, r: dot + 7, 'data-logical': ends }),
          svgElement('text', { class: 'vl-dev-l vl-dev-ended', x: x - dot - 4, y: y + dot + 10, 'text-anchor': 'end' }, label),
        );
      });
    }
  }

  const placed = layout ? text('device.map_placed', { layout: layout.join(', ') }) : '';
  const w = Math.ceil(bounds.right - bounds.left + 2);
  const h = Math.ceil(bounds.bottom - bounds.top + 2);
  const svg = svgElement(
    'svg',
    {
      class: 'vl-dev-svg',
      role: 'img',
      viewBox: `${Math.floor(bounds.left - 1)} ${Math.floor(bounds.top - 1)} ${w} ${h}`,
      width: w,
      height: h,
      'aria-label': text('device.map_label', {
        name: view?.name ?? '',
        qubits: qubits.length,
        pairs: pairs.length,
        by: text(labelKey),
        placed,
      }),
    },
    lines,
    dots,
    marks,
  );
  return { svg, pairEdges, qubitEdges, by: measure };
}

// One key of the legend, a row: its label, then the five bins, each a swatch with the edge
// it ends at beside it.
function legendKey(label, edges, t1) {
  const shown = (edge) => (t1 ? `${calibrationText(-edge)} µs` : calibrationText(edge));
  const [within, beyond] = t1 ? ['≥', '<'] : ['≤', '>'];
  return element(
    'div',
    { class: 'vl-dev-key' },
    element('span', { class: 'vl-dev-keyname', text: label }),
    BINS.map((bin) => {
      let words = '';
      if (edges.length > 0) words = bin < 4 ? `${within} ${shown(edges[bin])}` : `${beyond} ${shown(edges[3])}`;
      return element('span', { class: 'vl-dev-bin', 'data-bin': bin }, element('span', { class: `vl-dev-sw vl-dev-b${bin}` }), words);
    }),
  );
}

export function deviceLegend(pairEdges, qubitEdges, by = 'readout', text = pageText) {
  const [measure, labelKey] = measureOf(by);
  return element(
    'div',
    { class: 'vl-dev-legend' },
    element(
      'div',
      { class: 'vl-dev-keys' },
      legendKey(text('device.legend_pairs'), pairEdges, false),
      legendKey(text('device.legend_qubits', { by: text(labelKey) }), qubitEdges, measure === 't1'),
    ),
    element('p', { class: 'vl-note', text: text('device.legend_note') }),
  );
}

function table(heads, rows) {
  return element(
    'table',
    { class: 'vl-table' },
    element('thead', {}, element('tr', {}, heads.map((h) => element('th', { text: h })))),
    element('tbody', {}, rows.map((cells) => element('tr', {}, cells.map((c) => element('td', { text: c }))))),
  );
}

// The calibration as tables, under "As a table".
export function deviceTables(view, text = pageText) {
  const qubits = Array.isArray(view?.qubits) ? view.qubits : [];
  const pairs = Array.isArray(view?.pairs) ? view.pairs : [];
  return element(
    'details',
    { class: 'vl-dev-table' },
    element('summary', { text: text('device.as_table') }),
    table(
      [text('device.th_qubit'), 'T1 µs', 'T2 µs', text('device.th_readout'), text('device.th_error_1q')],
      qubits.map((q, i) => [
        String(q.qubit ?? i),
        calibrationText(q.t1_us),
        calibrationText(q.t2_us),
        calibrationText(q.readout_error),
        calibrationText(q.error_1q),
      ]),
    ),
    table(
      [text('device.th_pair'), text('device.th_error'), text('device.th_gate')],
      pairs.map((p) => [(p.qubits ?? []).join('–'), calibrationText(p.error), p.gate ?? '—']),
    ),
  );
}

// The block of a run result that ran as on a target: the target, its hash, the placement,
// the expected success, the noise and, when computed, the distance from the ideal run.
export function deviceResult(target, ideal = null, text = pageText) {
  const placement = target?.placement ?? {};
  const noise = target?.noise ?? {};
  const ns = (value) => Math.round(Number(value) || 0);
  const row = (key, value, attributes = {}) =>
    element('tr', {}, element('th', { text: text(key) }), element('td', { ...attributes, text: value }));
  const rows = [
    row('device.row_target', text('device.name_calibration', { name: target?.name ?? '', calibration: target?.calibration?.id ?? text('device.unnamed') }), {
      id: 'vl-dev-name',
    }),
    row('device.row_hash', target?.hash ?? '', { id: 'vl-dev-hash', class: 'vl-mono', title: target?.hash_is ?? null }),
    row(
      'device.row_placed',
      text('device.placed_row', {
        layout: (placement.layout ?? []).join(', '),
        final: (placement.final_layout ?? []).join(', '),
        swaps: placement.swaps ?? 0,
        gates: placement.native_gates ?? 0,
        basis: placement.basis ?? '—',
      }),
      { id: 'vl-dev-placed' },
    ),
    row(
      'device.row_success',
      text('device.success_row', { success: fixed4(placement.expected_success), fewest: fixed4(placement.fewest_swaps?.expected_success) }),
      { title: placement.expected_success_is ?? null },
    ),
    row('device.row_noise', text('device.noise_row', { channels: noise.channels ?? 0, ns: ns(noise.duration_ns), idle: ns(noise.idle_ns) })),
    ideal?.computed
      ? row(
          'device.row_ideal',
          text('device.ideal_row', { tvd: fixed4(ideal.total_variation_distance), fidelity: fixed4(ideal.hellinger_fidelity) }),
          { id: 'vl-dev-ideal' },
        )
      : null,
  ];
  const notes = [...(placement.notes ?? []), ...(noise.notes ?? [])];
  return element(
    'div',
    { id: 'vl-device-result', class: 'vl-block vl-device' },
    element('div', { class: 'vl-k', text: text('device.title') }),
    element('table', { class: 'vl-table' }, element('tbody', {}, rows)),
    element('p', { class: 'vl-note', text: text('device.model_note', { model: noise.model ?? '' }) }),
    notes.map((words) => element('p', { class: 'vl-note', text: String(words) })),
  );
}

// The section's nodes: the target choice, the colour measure, the import button and its
// file input, the about and placement lines, the map, its legend and the tables.
function deviceParts(text) {
  const none = () => element('option', { value: '', text: text('device.none') });
  const choice = element('select', { id: 'vl-target', class: 'vl-select', title: text('device.run_as_on') }, none());
  const colour = element(
    'select',
    { id: 'vl-dev-colour', class: 'vl-select' },
    MEASURES.map(([value, key]) => element('option', { value, text: text(key) })),
  );
  const file = element('input', { id: 'vl-target-file', type: 'file', accept: '.json,application/json', hidden: true });
  const importButton = element('button', {
    type: 'button',
    id: 'vl-target-import',
    class: 'vl-btn',
    title: text('device.import_title'),
    text: text('device.import'),
  });
  const about = element('p', { id: 'vl-dev-about', class: 'vl-note' });
  const placedLine = element('p', { id: 'vl-dev-placed', class: 'vl-note vl-dev-placed' });
  const map = element('div', { id: 'vl-device-map', class: 'vl-dev-map' });
  const legend = element('div');
  const tables = element('div');
  const field = (label, control) => element('label', { class: 'vl-field' }, element('span', { text: label }), control);
  const node = element(
    'details',
    { id: 'vl-device', class: 'vl-device vl-dev' },
    element('summary', { text: text('device.title') }),
    element('div', { class: 'vl-row vl-dev-ctl' }, field(text('device.target_label'), choice), field(text('device.colour_by'), colour), importButton, file),
    about,
    placedLine,
    map,
    legend,
    tables,
  );
  return { node, none, choice, colour, file, importButton, about, placedLine, map, legend, tables };
}

function placedText({ placement, noise }, text) {
  if (!placement) return '';
  const layout = placement.layout ?? [];
  const final = placement.final_layout;
  const moved = Array.isArray(final) && !sameLayout(layout, final);
  return text('device.placed', {
    layout: layout.join(', '),
    ending: moved ? text('device.ending_on', { layout: final.join(', ') }) : '',
    swaps: placement.swaps ?? 0,
    success: fixed4(placement.expected_success),
    fewest: fixed4(placement.fewest_swaps?.expected_success),
    noise: noise ? text('device.placed_noise', { channels: noise.channels ?? 0, ns: Math.round(Number(noise.duration_ns) || 0) }) : '',
  });
}

// The chosen target's map, legend, tables and about line, and the placement line.
function redraw({ parts, state, text }) {
  const read = state.reads.get(parts.choice.value);
  parts.placedLine.textContent = placedText(state, text);
  if (!read) {
    parts.map.replaceChildren();
    parts.legend.replaceChildren();
    parts.tables.replaceChildren();
    parts.about.textContent = '';
    return;
  }
  // Drawn to the width of its box (the section may be folded: then the width it usually has).
  const drawn = deviceMap(read.view, { by: parts.colour.value, placement: state.placement, width: parts.map.clientWidth || undefined }, text);
  parts.map.replaceChildren(drawn.svg);
  parts.legend.replaceChildren(deviceLegend(drawn.pairEdges, drawn.qubitEdges, drawn.by, text));
  parts.tables.replaceChildren(deviceTables(read.view, text));
  const { summary } = read;
  parts.about.textContent = text('device.about', {
    qubits: summary.qubits ?? '?',
    pairs: summary.pairs ?? '?',
    basis: summary.native.basis ?? '—',
    costed: summary.native.exact === false ? text('device.costed_own') : '',
    calibration: summary.calibration.id ?? text('device.unnamed'),
    when: summary.calibration.timestamp ? text('device.when', { timestamp: summary.calibration.timestamp }) : '',
    source: summary.source.note || summary.source.format || '',
    hash: String(summary.hash ?? '').slice(0, 16),
  });
}

// A choice made: its target asked of the engine once, then drawn and handed to the job.
async function choose(dev, value) {
  const { parts, state } = dev;
  parts.choice.value = value;
  if (parts.choice.value !== value) parts.choice.value = '';
  placed(state, null);
  const chosen = parts.choice.value;
  const kept = await keepTarget(dev.engine, state, chosen);
  if (!kept.ok) dev.say(kept.error, 'bad');
  if (parts.choice.value !== chosen) return;
  redraw(dev);
  dev.changed(targetOf(state, chosen));
}

const group = (label, options) => (options.length ? element('optgroup', { label }, options) : null);

// The choice filled from the engine's targets, the kept ones and the ones imported here.
async function fill({ engine, parts, state, text }) {
  const listed = valueOf(await askTargets(engine));
  const before = parts.choice.value;
  const option = (value, name, qubits) => element('option', { value, text: text('device.option', { name, qubits }) });
  const builtIn = listed.builtIn.map((t) => option(t.name, t.name, t.qubits));
  const yours = listed.yours.map((t) => option(`${YOURS}${t.kept_as}`, t.kept_as, t.qubits));
  // An imported document is the person's file as kept here, so its qubits may be anything.
  const here = Object.entries(state.imported).map(([name, document]) =>
    option(`${IMPORTED}${name}`, name, Array.isArray(document?.qubits) ? document.qubits.length : '?'),
  );
  const groups = [group(text('device.built_in'), builtIn), group(text('device.yours'), yours), group(text('device.imported_here'), here)];
  parts.choice.replaceChildren(parts.none(), ...groups.filter(Boolean));
  parts.choice.value = before;
  if (parts.choice.value !== before) parts.choice.value = '';
}

// A device file read by the engine, kept under its name (storage that cannot be written
// keeps it for this page only), listed and chosen; a file that does not read is said.
async function importText(dev, textOfFile) {
  const { state, text } = dev;
  try {
    const { value, target: read } = valueOf(await importTarget(dev.engine, state, textOfFile));
    dev.kept.write(state.imported);
    await fill(dev);
    await choose(dev, value);
    dev.say(
      text(dev.desktop ? 'device.imported_app' : 'device.imported_browser', {
        name: read.document.name,
        format: read.summary.source.format ?? '',
        qubits: read.summary.qubits ?? '?',
      }),
      'ok',
    );
    return true;
  } catch (failure) {
    dev.say(text('device.import_failed', { error: messageOf(failure) }), 'bad');
    return false;
  }
}

// The job request's target set from outside (a job opened, a run shown): a document is
// imported, a name chosen when it is listed, anything else chooses none.
async function set(dev, value) {
  if (value === null || value === undefined) {
    await choose(dev, '');
    return;
  }
  if (typeof value === 'object') {
    // Only a document that reads as a target is kept: the next start would set aside any other.
    if (!targetReads(value)) return;
    const chosen = imported(dev.state, value);
    dev.kept.write(dev.state.imported);
    await fill(dev);
    await choose(dev, chosen);
    return;
  }
  await fill(dev);
  const name = String(value);
  const options = Array.from(dev.parts.choice.options, (option) => option.value);
  if (options.includes(name)) await choose(dev, name);
  else if (options.includes(`${YOURS}${name}`)) await choose(dev, `${YOURS}${name}`);
  else await choose(dev, '');
}

async function importFile(dev) {
  const { file } = dev.parts;
  const chosen = file.files?.[0];
  file.value = '';
  if (!chosen) return;
  let contents;
  try {
    contents = await chosen.text();
  } catch (failure) {
    dev.say(dev.text('device.import_failed', { error: messageOf(failure) }), 'bad');
    return;
  }
  await importText(dev, contents);
}

// engine: offers `targets` and `target`; changed (value): the job request's target value
// after every change of the choice; say (text, kind); desktop: where an import is kept; save
// (name, text, type): where a text set aside was saved; store: the local storage (the page's
// unless given). Targets imported before whose documents do not read are set aside as they
// were, said in the section (which then opens) with their text to download, and none is
// listed.
export function devicePane({ engine, changed = () => {}, say = () => {}, desktop = false, save = async (name) => name, store, text = pageText } = {}) {
  const parts = deviceParts(text);
  const kept = keptRecord(TARGETS_KEY, { store, read: readImportedTargets });
  const state = deviceState({ ...kept.value });
  const dev = { engine, changed, say, desktop, text, parts, state, kept };
  const aside = setAsideNote({ id: 'vl-dev-aside', sentence: 'device.set_aside', download: 'device.download_set_aside', file: SET_ASIDE_FILE, save, text, record: kept });
  aside.show(kept.asides());
  parts.about.before(aside.node);
  if (kept.asides().length > 0) parts.node.open = true;
  const { node, choice } = parts;

  node.addEventListener('toggle', () => {
    if (!node.open || choice.options.length > 1) return;
    fill(dev).catch((failure) => say(messageOf(failure), 'bad'));
  });
  choice.addEventListener('change', () => choose(dev, choice.value));
  parts.colour.addEventListener('change', () => redraw(dev));
  parts.importButton.addEventListener('click', () => parts.file.click());
  parts.file.addEventListener('change', () => importFile(dev));

  return {
    node,
    choice,
    target: () => targetOf(state, choice.value),
    forService: () => forServiceOf(state, choice.value),
    refresh: () => fill(dev),
    set: (value) => set(dev, value),
    choose: (value) => choose(dev, value),
    importText: (contents) => importText(dev, contents),
    showPlacement: (shown = null, shownNoise = null) => {
      placed(state, shown, shownNoise);
      redraw(dev);
    },
    answer: () => state.reads.get(choice.value) ?? null,
  };
}
