// The study pane: taking part in a research study from a sealed protocol the researcher
// hands over (the engine opens it, shows what it studies, and assigns a condition by the
// person's own key; joining fixes the feature switches to that condition), or keeping a
// record of one's own way of working. While a record is kept the pane asks the ownership
// questions and probe tasks, shows the engine's measures of the record, and exports it
// sealed with the person's key. Nothing is sent anywhere.
import { element } from '../../views/dom.js';
import { setAsideNote } from '../../views/set-aside.js';
import { studyRecord } from '../../stores/study-store.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/study.js';
import zh from '../../texts/zh-CN/study.js';
import { messageOf } from '../../../engine/operations.js';
import { isObject } from '../../../engine/answers/reading.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { askProtocol, askStudy, newestVersion, probeChoices, recordCounts, recordFile } from './study-state.js';

addArea('study', { en, 'zh-CN': zh });

// The measures in the order of the record's table.
export const MEASURES = [
  'quality',
  'quality_trend',
  'selection',
  'calibration_off',
  'calibration_slope',
  'unassisted',
  'ownership',
  'authorship',
  'novelty',
  'diversity',
  'convergence',
];

// Each measure's value in the engine's measures document, and its note: the key, its
// counted member (the note is left out when that count is absent or zero) and the
// placeholders. The quality note shows whenever "quality" is present.
const MEASURE_ROWS = {
  quality: { value: ['quality', 'share'], note: { of: 'quality', key: 'study.of_edits', always: true, words: (m) => ({ n: m.improved, of: m.edits }) } },
  quality_trend: { value: ['quality', 'trend'] },
  selection: {
    value: ['selection', 'rate'],
    note: { of: 'selection', key: 'study.of_choices', count: 'choices', words: (m) => ({ n: m.best_taken, of: m.choices, chance: m.chance }) },
  },
  calibration_off: { value: ['calibration', 'mean_off'], note: { of: 'calibration', key: 'study.predictions', count: 'predictions', words: (m) => ({ n: m.predictions }) } },
  calibration_slope: { value: ['calibration', 'slope'] },
  unassisted: { value: ['unassisted', 'mean'], note: { of: 'unassisted', key: 'study.probes', count: 'probes', words: (m) => ({ n: m.probes }) } },
  ownership: { value: ['ownership', 'mean'], note: { of: 'ownership', key: 'study.answers', count: 'answers', words: (m) => ({ n: m.answers }) } },
  authorship: { value: ['authorship'] },
  novelty: { value: ['novelty', 'mean'] },
  diversity: { value: ['diversity', 'vendi'], note: { of: 'diversity', key: 'study.designs', count: 'designs', words: (m) => ({ n: m.designs }) } },
  convergence: { value: ['convergence', 'share'] },
};

const at = (document, path) => path.reduce((v, name) => (isObject(v) ? v[name] : undefined), document);

// A measure's label: its text, or the key itself when it has none.
export function measureLabel(key, text = pageText) {
  const name = `study.measure_${key}`;
  const label = text(name);
  return label === name ? String(key) : label;
}

// One row of the record's table: [label, value text, note text].
export function measureRow(key, measures, text = pageText) {
  const row = MEASURE_ROWS[key];
  const value = at(measures, row.value);
  const shown = typeof value === 'number' ? String(value) : '—';
  let note = '';
  const told = row.note && at(measures, [row.note.of]);
  if (isObject(told)) {
    const count = row.note.always ? 1 : told[row.note.count];
    if (count !== undefined && count !== null && count !== 0) note = text(row.note.key, row.note.words(told));
  }
  return [measureLabel(key, text), shown, note];
}

// The file a record set aside is saved as.
export const SET_ASIDE_FILE = 'study.record.damaged.json';

// The sentence for a stored record set aside: why it did not hold, in words.
export function asideSentence(why, text = pageText) {
  const reason = why.why === 'protocol' ? text('study.aside_protocol', { error: why.error ?? '' }) : text(why.why === 'digest' ? 'study.aside_digest' : 'study.aside_assignment');
  return text('study.set_aside', { why: reason });
}

const counted = (n, one, many, text) => text(n === 1 ? one : many, { n });

const PROBE_PLACEHOLDER = 'OPENQASM 3.0;\nqubit[2] q;\n…';

const line = (words, cls) => element('p', { class: ['vl-note', cls], text: words });
const button = (text, key, onclick, id) => element('button', { type: 'button', class: 'vl-btn vl-small', id, text: text(key), onclick });

// A study operation whose answer is read once as it arrives (study-state.js asks it); a
// reader's failure is the call's.
const studyCall = async ({ engine }, name, args) => valueOf(await askStudy(engine, name, args));

// The pane's places: the status and set-aside lines, the protocol's offer, the record's tools,
// the output below them.
function studyNodes(text, featuresView, save) {
  // Said while a stored record that did not read, or did not hold when the engine checked
  // it, is kept aside.
  const aside = setAsideNote({ id: 'vl-study-aside', sentence: 'study.set_aside_kept', download: 'study.download_set_aside', file: SET_ASIDE_FILE, save, text });
  const nodes = {
    status: element('p', { class: 'vl-note', id: 'vl-study-status' }),
    aside,
    chooser: element('input', { type: 'file', accept: '.json,application/json', hidden: true, id: 'vl-study-file' }),
    loadButton: element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-study-load', text: text('study.load') }),
    keepBox: element('input', { type: 'checkbox', id: 'vl-study-keep' }),
    offer: element('div', { class: 'vl-study-offer', id: 'vl-study-offer' }),
    kept: element('p', { class: 'vl-note', id: 'vl-study-kept' }),
    actions: element('div', { class: 'vl-actions' }),
    out: element('div', { class: 'vl-study-out', id: 'vl-study-out' }),
  };
  nodes.keepLabel = element('label', { class: 'vl-check' }, nodes.keepBox, element('span', { text: text('study.keep') }));
  nodes.tools = element('div', { id: 'vl-study-tools' }, nodes.kept, nodes.actions);
  nodes.node = element(
    'section',
    { id: 'vl-study', class: 'vl-pane vl-study' },
    element('div', { class: 'vl-head' }, element('h2', { text: text('study.title') })),
    element(
      'div',
      { class: 'vl-study-body' },
      nodes.aside.node,
      nodes.status,
      element('div', { class: 'vl-actions' }, nodes.loadButton, nodes.chooser, nodes.keepLabel),
      nodes.offer,
      nodes.tools,
      nodes.out,
      featuresView ?? null,
    ),
  );
  return nodes;
}

// The output replaced, first undoing what the one before asked (a probe's pause of the assistant).
function setOut(ctx, ...children) {
  const undo = ctx.onClear;
  ctx.onClear = null;
  undo?.();
  ctx.nodes.out.replaceChildren(...children);
}

// The record's buttons: always its three tools, the export and leaving while enrolled, and
// forgetting once it holds anything.
function recordButtons(ctx, enrolled, any) {
  const { text, log } = ctx;
  const buttons = [
    button(text, 'study.own', () => ownershipForm(ctx), 'vl-study-own'),
    button(text, 'study.probe', () => probeTask(ctx), 'vl-study-probe'),
    button(text, 'study.my_record', () => myRecord(ctx), 'vl-study-record'),
  ];
  if (enrolled) buttons.push(button(text, 'study.export', () => exportRecord(ctx), 'vl-study-export'), button(text, 'study.leave', () => leave(ctx), 'vl-study-leave'));
  if (any) {
    const forget = () => {
      log.forget();
      setOut(ctx);
      show(ctx);
    };
    buttons.push(button(text, 'study.forget', forget, 'vl-study-forget'));
  }
  return buttons;
}

function show(ctx) {
  const { log, nodes, text } = ctx;
  const record = log.state();
  const enrolled = log.enrolled();
  nodes.keepBox.checked = log.keeping();
  nodes.keepLabel.hidden = enrolled;
  const researcher = enrolled ? (log.researcher?.() ?? null) : null;
  const sealedBy = researcher ? ` ${text('study.sealed_by', { signer: researcher })}` : '';
  nodes.status.textContent = enrolled ? `${text('study.enrolled', { condition: record.condition, study: record.study })}${sealedBy}` : text('study.intro');
  // The reason this page found is said over the sentence of every record kept aside.
  const setAside = log.aside?.() ?? null;
  nodes.aside.show(log.asides?.() ?? [], { sentence: setAside === null || setAside.why === 'unread' ? null : asideSentence(setAside, text), record: log.stored });
  nodes.tools.hidden = !log.keeping();
  if (!log.keeping()) return;
  const counts = recordCounts(record);
  nodes.kept.textContent = text('study.kept', {
    choices: counted(counts.choices, 'study.choice_one', 'study.choices', text),
    probes: counted(counts.probes, 'study.probe_one', 'study.probes', text),
    answers: counted(counts.answers, 'study.answer_one', 'study.answers', text),
  });
  nodes.actions.replaceChildren(...recordButtons(ctx, enrolled, counts.any));
}

const recordOf = (ctx) => studyRecord(ctx.log.state(), { history: ctx.history() ?? null, inputs: ctx.inputs() });

// A protocol from a file: opened and assigned by the engine, then offered.
async function loadProtocol(ctx, file) {
  const { text } = ctx;
  try {
    offerProtocol(ctx, valueOf(await askProtocol(ctx.engine, await file.text(), ctx.signer)));
  } catch (failure) {
    ctx.nodes.offer.replaceChildren(line(text('study.not_protocol', { error: messageOf(failure) }), 'bad'));
  }
}

function offerProtocol(ctx, offer) {
  const { text, nodes } = ctx;
  const join = () => {
    ctx.log.join(...offer.join);
    ctx.flags.lock(offer.flags);
    nodes.offer.replaceChildren();
    show(ctx);
  };
  nodes.offer.replaceChildren(
    element('h3', { class: 'vl-study-name', text: offer.study }),
    element('p', { class: 'vl-study-hyp', text: text('study.hypotheses') }),
    element('ul', { class: 'vl-study-hyp' }, offer.hypotheses.map((h) => element('li', { text: h }))),
    line(text('study.compares', { n: offer.conditions, digest: offer.digest, primary: measureLabel(offer.primary, text) })),
    ...(offer.signer ? [line(text('study.sealed_by', { signer: offer.signer }))] : []),
    element('div', { class: 'vl-actions' }, button(text, 'study.join', join, 'vl-study-join'), button(text, 'study.not_now', () => nodes.offer.replaceChildren(), 'vl-study-not-now')),
  );
}

function leave(ctx) {
  ctx.log.leave();
  ctx.flags.unlock();
  setOut(ctx, line(ctx.text('study.left')));
  show(ctx);
}

// A list the engine gives without arguments; when the call fails the output says why.
async function listed(ctx, name, member) {
  try {
    return (await studyCall(ctx, name, {}))[member];
  } catch (failure) {
    setOut(ctx, line(ctx.text('study.list_failed', { error: messageOf(failure) }), 'bad'));
    return null;
  }
}

async function ownershipForm(ctx) {
  const { text, log } = ctx;
  const statements = await listed(ctx, 'ownership_items', 'items');
  if (!statements) return;
  const choices = statements.map((statement) => {
    const select = element(
      'select',
      { 'aria-label': statement },
      element('option', { value: '', text: '–' }),
      [1, 2, 3, 4, 5, 6, 7].map((n) => element('option', { value: String(n), text: String(n) })),
    );
    return { statement, select };
  });
  const saveButton = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-study-save-answers', text: text('study.save_answers') });
  saveButton.addEventListener('click', () => {
    if (choices.some((c) => c.select.value === '')) {
      saveButton.textContent = text('study.answer_all');
      return;
    }
    log.ownership({ items: choices.map((c) => Number(c.select.value)), program: newestVersion(ctx.history()) });
    setOut(ctx, line(text('study.saved_answers'), 'ok'));
    show(ctx);
  });
  setOut(
    ctx,
    line(text('study.own_scale')),
    element('ul', { class: 'vl-own' }, choices.map((c) => element('li', {}, element('span', { text: c.statement }), c.select))),
    element('div', { class: 'vl-actions' }, saveButton),
  );
}

// A probe's answer scored by the engine and kept in the record; the outcome said below it.
async function scoreProbe(ctx, { which, answer, result }) {
  const { text } = ctx;
  const probe = which.value;
  const source = answer.value;
  try {
    const scored = await studyCall(ctx, 'score_probe', { probe, qasm: source });
    ctx.log.probe({ probe, source });
    result.textContent = scored.verified
      ? text('study.verified', { score: scored.score, cost: scored.cost, reference: scored.reference_cost })
      : text('study.not_verified', { failure: scored.failure });
    result.className = ['vl-note', scored.verified ? 'ok' : 'bad'].join(' ');
    show(ctx);
  } catch (failure) {
    result.textContent = messageOf(failure);
    result.className = 'vl-note bad';
  }
}

async function probeTask(ctx) {
  const { text, organic } = ctx;
  const probes = await listed(ctx, 'probes', 'probes');
  if (!probes) return;
  const before = organic?.on() ?? false;
  const choices = probeChoices(probes, ctx.log.state());
  const which = element('select', { id: 'vl-study-which' }, choices.map((p) => element('option', { value: p.probe, text: `${p.probe}${p.done ? text('study.done_before') : ''}` })));
  const task = element('p', { class: 'vl-study-task' });
  const answer = element('textarea', { class: 'vl-probe-answer', id: 'vl-study-answer', rows: 7, spellcheck: 'false', placeholder: PROBE_PLACEHOLDER });
  const result = element('p', { class: 'vl-note', id: 'vl-study-result' });
  const showTask = () => {
    task.textContent = probes.find((p) => p.probe === which.value)?.task ?? '';
    result.textContent = '';
    result.className = 'vl-note';
  };
  which.addEventListener('change', showTask);
  setOut(
    ctx,
    line(text('study.probe_note')),
    element('label', { class: 'vl-field', for: 'vl-study-which' }, element('span', { text: text('study.which_probe') })),
    which,
    task,
    element('label', { class: 'vl-field', for: 'vl-study-answer' }, element('span', { text: text('study.answer_label') })),
    answer,
    element('div', { class: 'vl-actions' }, button(text, 'study.score', () => scoreProbe(ctx, { which, answer, result }), 'vl-study-score'), button(text, 'study.close', () => setOut(ctx), 'vl-study-close')),
    result,
  );
  // While the probe is open the person works on their own; closing it gives back the setting.
  organic?.set(true);
  ctx.onClear = () => organic?.set(before);
  showTask();
}

async function myRecord(ctx) {
  const { text } = ctx;
  try {
    const { measures } = await studyCall(ctx, 'measure', { record: recordOf(ctx) });
    const rows = MEASURES.map((key) => {
      const [label, value, note] = measureRow(key, measures, text);
      return element('tr', { 'data-measure': key }, element('th', { text: label }), element('td', { class: 'num', text: value }), element('td', { text: note }));
    });
    setOut(ctx, element('table', { class: 'vl-table vl-study-measures' }, element('tbody', {}, rows)), line(text('study.measures_note')));
  } catch (failure) {
    setOut(ctx, line(messageOf(failure), 'bad'));
  }
}

async function exportRecord(ctx) {
  try {
    const sealed = await studyCall(ctx, 'seal_record', { record: recordOf(ctx) });
    const where = await ctx.save(recordFile(sealed), `${JSON.stringify(sealed.sealed, null, 2)}\n`, 'application/json');
    setOut(ctx, line(ctx.text('study.exported', { where }), 'ok'));
  } catch (failure) {
    setOut(ctx, line(messageOf(failure), 'bad'));
  }
}

// engine: the base engine client (its `study`); log: the study store; flags: the feature
// switches (lock, unlock); history (): the Versions history document; inputs (): the generator
// inputs; signer (): the person's did:key; save (name, text, type): where it was saved;
// organic: the exploring-on-one's-own switch (on, set); featuresView: the feature list.
export function studyPane({ engine, log, flags, history, inputs, signer, save, organic, featuresView, text = pageText }) {
  const nodes = studyNodes(text, featuresView, save);
  const ctx = { engine, log, flags, history, inputs, signer, save, organic, text, nodes, onClear: null };
  nodes.loadButton.addEventListener('click', () => nodes.chooser.click());
  nodes.chooser.addEventListener('change', () => {
    const [file] = nodes.chooser.files ?? [];
    nodes.chooser.value = '';
    if (file) loadProtocol(ctx, file);
  });
  nodes.keepBox.addEventListener('change', () => {
    log.setKeeping(nodes.keepBox.checked);
    show(ctx);
  });
  log.onChange?.(() => show(ctx));
  show(ctx);
  return { node: nodes.node, show: () => show(ctx), loadProtocol: (file) => loadProtocol(ctx, file) };
}
