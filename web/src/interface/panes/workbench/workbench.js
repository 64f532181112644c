// The Workbench's values and words, apart from its pane: the specification read from the form,
// the archive's kept generators, its lineage and its map, what a submission came to, and the
// log. The pane (workbench-pane.js) holds the state and the engine calls.
import { costWords } from '../assistant/assistant-prompts.js';
import { atlasScale, scaleGrid } from '../../views/atlas.js';
import { svgElement } from '../../views/dom.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/workbench.js';
import zh from '../../texts/zh-CN/workbench.js';

addArea('workbench', { en, 'zh-CN': zh });

// The measures, in their order: all may span the map; the first four carry cost weights.
export const MEASURES = ['depth', 'two_qubit', 't_count', 'gates', 'two_qubit_depth', 'one_qubit', 'three_qubit', 'non_clifford', 'qubits'];
export const WEIGHED = MEASURES.slice(0, 4);
export const LOG_LINES = 12;
// A search press: four calls of 25 evaluations.
export const SEARCH_CALLS = 4;
export const SEARCH_EACH = 25;
export const LINEAGE_MAX = 20;

export const measureWord = (name, text = pageText) => (MEASURES.includes(name) ? text(`workbench.measure_${name}`) : String(name));
export { costWords };

// A failure of the form: its message, nothing sent.
class FormError extends Error {}
const refuse = (message) => {
  throw new FormError(message);
};

// The sizes field read against the reference's input names: {name: [sizes ascending]}.
// Throws a FormError with the sentence to show.
export function readSizes(field, names, text = pageText) {
  const sizes = {};
  if (names.length === 0) return sizes;
  for (const part of String(field ?? '').split(';').map((p) => p.trim()).filter(Boolean)) {
    const named = /^([A-Za-z_][A-Za-z0-9_]*)\s*=(.*)$/s.exec(part);
    if (!named && names.length > 1) refuse(text('workbench.sizes_name_each', { list: names.map((n) => `${n} = 3, 5`).join('; ') }));
    const name = named ? named[1] : names[0];
    if (!names.includes(name)) refuse(text('workbench.sizes_no_input', { name, names: names.join(', ') }));
    const values = (named ? named[2] : part).split(/[\s,]+/).filter(Boolean);
    if (values.length === 0 || !values.every((v) => /^\d+$/.test(v))) refuse(text('workbench.sizes_whole', { name }));
    sizes[name] = [...new Set(values.map(Number))].sort((a, b) => a - b);
  }
  const missing = names.filter((n) => !sizes[n]);
  if (missing.length > 0) refuse(text('workbench.sizes_missing', { names: missing.join(', ') }));
  return Object.fromEntries(names.map((n) => [n, sizes[n]]));
}

// The gates field as the names it holds, lower-cased.
export const gateNames = (field) =>
  String(field ?? '')
    .split(/[\s,]+/)
    .map((g) => g.trim().toLowerCase())
    .filter(Boolean);

// form: {task, sizes, gates, connectivity, weights {measure: number}, axes [x, y]};
// reference: the editor's program; names: its input names. Answers {spec} or {error}.
export function workbenchSpec(form, reference, names, text = pageText) {
  try {
    const inputs = readSizes(form.sizes, names, text);
    const cost = Object.fromEntries(WEIGHED.map((m) => [m, Number(form.weights?.[m])]).filter(([, w]) => w > 0));
    if (Object.keys(cost).length === 0) refuse(text('workbench.cost_needs_weight'));
    const gates = gateNames(form.gates);
    const spec = { name: 'velmora', task: form.task, reference, inputs, connectivity: form.connectivity, cost, axes: [...form.axes] };
    if (gates.length > 0) spec.gates = gates;
    return { spec };
  } catch (failure) {
    if (failure instanceof FormError) return { error: failure.message };
    throw failure;
  }
}

// The form's fields written back from a specification.
export function formFromSpec(spec) {
  return {
    task: spec.task,
    sizes: Object.entries(spec.inputs ?? {})
      .map(([name, list]) => `${name} = ${list.join(', ')}`)
      .join('; '),
    gates: (spec.gates ?? []).join(', '),
    connectivity: spec.connectivity ?? 'all',
    weights: Object.fromEntries(WEIGHED.map((m) => [m, spec.cost?.[m] ?? 0])),
    axes: [...spec.axes],
  };
}

// The hand of a proposer, for the review and for Found.
export function proposerHand(proposer) {
  const name = String(proposer ?? '');
  if (name === 'mutate') return { kind: 'engine', name: 'the blind search' };
  if (name === 'person' || name === 'reference') return { kind: 'person' };
  if (name.startsWith('model')) {
    const rest = name.slice('model'.length).replace(/^:?\s*/, '');
    return rest ? { kind: 'assistant', name: rest } : { kind: 'assistant' };
  }
  return { kind: 'agent', name };
}

// The proposer name of the model by its name.
export const modelProposer = (name) => `model: ${name || 'the model'}`;

// The seed of the next search call: evaluations + duplicates + 1 of the archive as it is.
export const searchSeed = (archive) => Number(archive?.stats?.evaluations ?? 0) + Number(archive?.stats?.duplicates ?? 0) + 1;

// The parent of the editor's program: the entry last opened in the editor when the text
// differs from that entry's source (an edit of it), else none.
export const draftParent = (opened, source) => (opened && source !== opened.source ? opened.id : null);

// The kept generators: each cell's entry, cheapest first.
export function keptEntries(archive) {
  const entries = Array.isArray(archive?.entries) ? archive.entries : [];
  return Object.values(archive?.cells ?? {})
    .map((i) => entries[i])
    .filter(Boolean)
    .sort((a, b) => a.cost - b.cost);
}

export const entryById = (archive, id) => (Array.isArray(archive?.entries) ? archive.entries.find((e) => e.id === id) ?? null : null);

// The entry, its parent, the parent's parent and so on, at most 20.
export function lineage(archive, id) {
  const chain = [];
  for (let entry = entryById(archive, id); entry && chain.length < LINEAGE_MAX && !chain.includes(entry); entry = entryById(archive, entry.parent)) {
    chain.push(entry);
  }
  return chain;
}

// The log with a line added first, at most 12 lines.
export const logged = (log, line) => [line, ...log].slice(0, LOG_LINES);

// The outcome of one submission as a log line {text, cls}; who: the idea or "Your program".
export function outcomeLine(outcome, who, text = pageText) {
  if (outcome?.duplicate) return { text: text('workbench.outcome_duplicate', { who }), cls: 'bad' };
  const evaluation = outcome?.evaluation ?? {};
  if (!evaluation.verified) {
    return { text: text('workbench.outcome_not_verified', { who, failure: evaluation.failure || text('workbench.outcome_did_not_read') }), cls: 'bad' };
  }
  const cost = costWords(evaluation.cost);
  if (outcome.kept) {
    return { text: text(outcome.improvement ? 'workbench.outcome_improvement' : 'workbench.outcome_kept', { who, id: outcome.kept, cost }), cls: 'ok' };
  }
  return { text: text('workbench.outcome_verified', { who, cost }), cls: '' };
}

// An aberration in words: what it broke (null when it names nothing), and why it is worth a
// look, with the measures of the specification's axes.
export function aberrationWords(aberration, spec, text = pageText) {
  const broke = aberration?.broke ?? {};
  let what = text('workbench.aberration_breaks');
  let named = false;
  if (broke.kind === 'gates' && broke.gate) [what, named] = [text('workbench.aberration_uses', { gate: broke.gate }), true];
  else if (broke.kind === 'connectivity') [what, named] = [text('workbench.aberration_joins'), true];
  const [x, y] = spec.axes;
  const why = text('workbench.aberration_why', {
    rule: aberration.rule,
    strength: aberration.strength,
    cost: costWords(aberration.cost),
    x_measure: measureWord(x, text),
    x_value: aberration.axes?.[0],
    y_measure: measureWord(y, text),
    y_value: aberration.axes?.[1],
  });
  return { what, why, broke: named ? broke : null };
}

// The stats line of a summary.
export function statsLine(summary, text = pageText) {
  const stats = summary?.stats ?? {};
  const n = Number(stats.improvements ?? 0);
  const energy = typeof stats.joules === 'number' ? text('workbench.stats_energy', { joules: stats.joules.toFixed(2) }) : '';
  const head = text('workbench.stats', {
    evaluations: stats.evaluations ?? 0,
    verified: stats.verified ?? 0,
    kept: stats.kept ?? 0,
    improvements: text(n === 1 ? 'workbench.improvement_one' : 'workbench.improvement_many', { n }),
    energy,
  });
  const best = summary?.best;
  if (!best) return head;
  return `${head}${text('workbench.stats_best', {
    id: best.id,
    cost: costWords(best.cost),
    reference: costWords(summary.reference?.cost),
    proposer: best.proposer,
    strength: best.strength,
  })}`;
}

// The file stem of a download: "workbench-", the spec digest's first 8 characters, "-" and
// the evaluations.
export const downloadStem = (archive) => `workbench-${String(archive?.spec ?? '').slice(0, 8)}-${archive?.stats?.evaluations ?? 0}`;

// A point's kind: the reference, the best, a model's, the blind search's, a person's.
export function pointKind(cell, bestId) {
  if (cell.proposer === 'reference') return 'ref';
  if (cell.id === bestId) return 'best';
  if (String(cell.proposer).startsWith('model')) return 'model';
  if (cell.proposer === 'mutate') return 'mutate';
  return 'person';
}
const DRAW_ORDER = ['mutate', 'model', 'person', 'ref', 'best'];

// The map's geometry, in SVG user units.
const LEFT = 34;
const RIGHT = 308;
const TOP = 22;
const BOTTOM = 164;

// The map of a summary's cells by the specification's two axes. selected: the id shown;
// onSelect (id).
export function archiveMap(summary, spec, { selected = null, onSelect = () => {} } = {}, text = pageText) {
  const cells = Array.isArray(summary?.cells) ? summary.cells : [];
  const [xName, yName] = spec.axes;
  const across = atlasScale(Math.max(0, ...cells.map((c) => c.axes[0])));
  const up = atlasScale(Math.max(0, ...cells.map((c) => c.axes[1])));
  const x = (v) => LEFT + (v / across.top) * (RIGHT - LEFT);
  const y = (v) => BOTTOM - (v / up.top) * (BOTTOM - TOP);
  const grid = scaleGrid(across, up, x, y, { left: LEFT, right: RIGHT, top: TOP, bottom: BOTTOM, labels: 177 });
  const axes = [
    // Far enough under the ticks across that no face, a tall CJK one included, sets the two
    // rows into each other.
    svgElement('text', { class: 'vl-axis', x: RIGHT, y: 194, 'text-anchor': 'end' }, `${measureWord(xName, text)} →`),
    svgElement('text', { class: 'vl-axis', x: 4, y: 12, 'text-anchor': 'start' }, `↑ ${measureWord(yName, text)}`),
  ];
  const bestId = summary?.best?.id;
  const kinds = cells.map((cell) => ({ cell, kind: pointKind(cell, bestId) }));
  kinds.sort((a, b) => DRAW_ORDER.indexOf(a.kind) - DRAW_ORDER.indexOf(b.kind));
  const points = kinds.map(({ cell, kind }) => {
    const [cx, cy] = [x(cell.axes[0]), y(cell.axes[1])];
    const cost = costWords(cell.cost);
    const point = svgElement(
      'g',
      {
        class: ['vl-pt', `vl-wb-${kind}`, cell.id === selected ? 'vl-sel' : ''].filter(Boolean).join(' '),
        tabindex: 0,
        role: 'button',
        'data-id': cell.id,
        'aria-label': text('workbench.point_label', {
          id: cell.id,
          proposer: cell.proposer,
          cost,
          x: `${measureWord(xName, text)} ${cell.axes[0]}`,
          y: `${measureWord(yName, text)} ${cell.axes[1]}`,
        }),
      },
      svgElement('title', {}, text('workbench.point_title', { id: cell.id, proposer: cell.proposer, cost })),
      svgElement('circle', { class: 'vl-hit', r: 8, cx, cy }),
      svgElement('circle', { class: kind === 'ref' ? 'vl-ring' : 'vl-dot', r: kind === 'ref' ? 6 : 4.5, cx, cy }),
    );
    point.addEventListener('click', () => onSelect(cell.id));
    point.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      onSelect(cell.id);
    });
    return point;
  });
  return svgElement(
    'svg',
    {
      class: 'vl-atlas vl-wb-map',
      id: 'vl-wb-map',
      viewBox: '0 0 320 198',
      role: 'img',
      'aria-label': text('workbench.map_label', { n: cells.length, x: measureWord(xName, text), y: measureWord(yName, text) }),
    },
    grid,
    axes,
    points,
  );
}
