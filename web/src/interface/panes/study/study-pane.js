// The study pane: taking part in a research study from a sealed protocol the researcher
// hands over (the engine opens it, shows what it studies, and assigns a condition by the
// person's own key; joining fixes the feature switches to that condition), or keeping a
// record of one's own way of working. While a record is kept the pane asks the ownership
// questions and probe tasks, shows the engine's measures of the record, and exports it
// sealed with the person's key. Nothing is sent anywhere.
import { element } from '../../views/dom.js';
import { studyRecord } from '../../stores/study-store.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/study.js';
import zh from '../../texts/zh-CN/study.js';
import { messageOf } from '../../../engine/operations.js';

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

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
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

// The sentence for a stored record set aside: why it did not hold, in words.
export function asideSentence(why, text = pageText) {
  const reason = why.why === 'protocol' ? text('study.aside_protocol', { error: why.error ?? '' }) : text(why.why === 'digest' ? 'study.aside_digest' : 'study.aside_assignment');
  return text('study.set_aside', { why: reason });
}

const counted = (n, one, many, text) => text(n === 1 ? one : many, { n });

const PROBE_PLACEHOLDER = 'OPENQASM 3.0;\nqubit[2] q;\n…';

// engine: the base engine client (its `study`); log: the study store; flags: the feature
// switches (lock, unlock); history (): the Versions history document; inputs (): the generator
// inputs; signer (): the person's did:key; save (name, text, type): where it was saved;
// organic: the exploring-on-one's-own switch (on, set); featuresView: the feature list.
export function studyPane({ engine, log, flags, history, inputs, signer, save, organic, featuresView, text = pageText }) {
  const call = (name, args) => engine.study(name, args);
  // A list the engine gives without arguments; nothing when the call fails, which leaves the
  // pane as it was.
  const listOf = (name) => call(name, {}).then((list) => (Array.isArray(list) ? list : []), () => null);
  const status = element('p', { class: 'vl-note', id: 'vl-study-status' });
  // Said when the stored record did not hold when the engine checked it.
  const aside = element('p', { class: 'vl-note bad', id: 'vl-study-aside', hidden: true });
  const chooser = element('input', { type: 'file', accept: '.json,application/json', hidden: true, id: 'vl-study-file' });
  const loadButton = element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-study-load', text: text('study.load') });
  const keepBox = element('input', { type: 'checkbox', id: 'vl-study-keep' });
  const keepLabel = element('label', { class: 'vl-check' }, keepBox, element('span', { text: text('study.keep') }));
  const offer = element('div', { class: 'vl-study-offer', id: 'vl-study-offer' });
  const kept = element('p', { class: 'vl-note', id: 'vl-study-kept' });
  const actions = element('div', { class: 'vl-actions' });
  const tools = element('div', { id: 'vl-study-tools' }, kept, actions);
  const out = element('div', { class: 'vl-study-out', id: 'vl-study-out' });
  // What to undo when the output is replaced: a probe's pause of the assistant.
  let onClear = null;

  const node = element(
    'section',
    { id: 'vl-study', class: 'vl-pane vl-study' },
    element('div', { class: 'vl-head' }, element('h2', { text: text('study.title') })),
    element(
      'div',
      { class: 'vl-study-body' },
      aside,
      status,
      element('div', { class: 'vl-actions' }, loadButton, chooser, keepLabel),
      offer,
      tools,
      out,
      featuresView ?? null,
    ),
  );

  function setOut(...children) {
    const undo = onClear;
    onClear = null;
    undo?.();
    out.replaceChildren(...children);
  }
  const line = (words, cls) => element('p', { class: ['vl-note', cls], text: words });
  const button = (key, onclick, id) => element('button', { type: 'button', class: 'vl-btn vl-small', id, text: text(key), onclick });

  function show() {
    const record = log.state();
    const enrolled = log.enrolled();
    keepBox.checked = log.keeping();
    keepLabel.hidden = enrolled;
    status.textContent = enrolled ? text('study.enrolled', { condition: record.condition, study: record.study }) : text('study.intro');
    const setAside = log.aside?.() ?? null;
    aside.hidden = setAside === null;
    aside.textContent = setAside === null ? '' : asideSentence(setAside, text);
    tools.hidden = !log.keeping();
    if (!log.keeping()) return;
    kept.textContent = text('study.kept', {
      choices: counted(record.choices.length, 'study.choice_one', 'study.choices', text),
      probes: counted(record.probes.length, 'study.probe_one', 'study.probes', text),
      answers: counted(record.ownership.length, 'study.answer_one', 'study.answers', text),
    });
    const buttons = [
      button('study.own', ownershipForm, 'vl-study-own'),
      button('study.probe', probeTask, 'vl-study-probe'),
      button('study.my_record', myRecord, 'vl-study-record'),
    ];
    if (enrolled) buttons.push(button('study.export', exportRecord, 'vl-study-export'), button('study.leave', leave, 'vl-study-leave'));
    if (record.choices.length + record.probes.length + record.ownership.length > 0) {
      buttons.push(
        button('study.forget', () => {
          log.forget();
          setOut();
          show();
        }, 'vl-study-forget'),
      );
    }
    actions.replaceChildren(...buttons);
  }

  const record = () => studyRecord(log.state(), { history: history() ?? null, inputs: inputs() });

  // A protocol from a file: opened and assigned by the engine, then offered.
  async function loadProtocol(file) {
    try {
      const sealed = JSON.parse(await file.text());
      const opened = await call('open_protocol', { sealed });
      const participant = await signer();
      const assignment = await call('assign', { sealed, participant });
      offerProtocol(sealed, opened, assignment);
    } catch (failure) {
      offer.replaceChildren(line(text('study.not_protocol', { error: messageOf(failure) }), 'bad'));
    }
  }

  function offerProtocol(sealed, opened, assignment) {
    const protocol = opened?.protocol ?? {};
    const hypotheses = Array.isArray(protocol.hypotheses) ? protocol.hypotheses : [];
    const conditions = Array.isArray(protocol.conditions) ? protocol.conditions : [];
    offer.replaceChildren(
      element('h3', { class: 'vl-study-name', text: String(protocol.study ?? '') }),
      element('p', { class: 'vl-study-hyp', text: text('study.hypotheses') }),
      element('ul', { class: 'vl-study-hyp' }, hypotheses.map((h) => element('li', { text: String(h) }))),
      line(
        text('study.compares', {
          n: conditions.length,
          digest: String(opened?.digest ?? '').slice(0, 16),
          primary: measureLabel(protocol.primary, text),
        }),
      ),
      element(
        'div',
        { class: 'vl-actions' },
        button('study.join', () => {
          log.join(sealed, opened.digest, protocol.study, assignment);
          flags.lock(assignment?.flags ?? {});
          offer.replaceChildren();
          show();
        }, 'vl-study-join'),
        button('study.not_now', () => offer.replaceChildren(), 'vl-study-not-now'),
      ),
    );
  }

  function leave() {
    log.leave();
    flags.unlock();
    setOut(line(text('study.left')));
    show();
  }

  async function ownershipForm() {
    const statements = await listOf('ownership_items');
    if (!statements) return;
    const choices = statements.map((statement) => {
      const select = element(
        'select',
        { 'aria-label': String(statement) },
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
      const versions = history()?.versions;
      const newest = Array.isArray(versions) && versions.length > 0 ? versions.at(-1).id ?? null : null;
      log.ownership({ items: choices.map((c) => Number(c.select.value)), program: newest });
      setOut(line(text('study.saved_answers'), 'ok'));
      show();
    });
    setOut(
      line(text('study.own_scale')),
      element('ul', { class: 'vl-own' }, choices.map((c) => element('li', {}, element('span', { text: String(c.statement) }), c.select))),
      element('div', { class: 'vl-actions' }, saveButton),
    );
  }

  async function probeTask() {
    const probes = await listOf('probes');
    if (!probes) return;
    const before = organic?.on() ?? false;
    const done = new Set(log.state().probes.map((p) => p.probe));
    const which = element(
      'select',
      { id: 'vl-study-which' },
      probes.map((p) => element('option', { value: String(p.probe), text: `${p.probe}${done.has(p.probe) ? text('study.done_before') : ''}` })),
    );
    const task = element('p', { class: 'vl-study-task' });
    const answer = element('textarea', { class: 'vl-probe-answer', id: 'vl-study-answer', rows: 7, spellcheck: 'false', placeholder: PROBE_PLACEHOLDER });
    const result = element('p', { class: 'vl-note', id: 'vl-study-result' });
    const chosen = () => probes.find((p) => String(p.probe) === which.value);
    const showTask = () => {
      task.textContent = String(chosen()?.task ?? '');
      result.textContent = '';
      result.className = 'vl-note';
    };
    which.addEventListener('change', showTask);
    async function score() {
      const probe = which.value;
      const source = answer.value;
      try {
        const scored = await call('score_probe', { probe, qasm: source });
        log.probe({ probe, source });
        result.textContent = scored?.verified === true
          ? text('study.verified', { score: scored.score, cost: scored.cost, reference: scored.reference_cost })
          : text('study.not_verified', { failure: scored?.failure });
        result.className = ['vl-note', scored?.verified === true ? 'ok' : 'bad'].join(' ');
        show();
      } catch (failure) {
        result.textContent = messageOf(failure);
        result.className = 'vl-note bad';
      }
    }
    setOut(
      line(text('study.probe_note')),
      element('label', { class: 'vl-field', for: 'vl-study-which' }, element('span', { text: text('study.which_probe') })),
      which,
      task,
      element('label', { class: 'vl-field', for: 'vl-study-answer' }, element('span', { text: text('study.answer_label') })),
      answer,
      element('div', { class: 'vl-actions' }, button('study.score', score, 'vl-study-score'), button('study.close', () => setOut(), 'vl-study-close')),
      result,
    );
    // While the probe is open the person works on their own; closing it gives back the setting.
    organic?.set(true);
    onClear = () => organic?.set(before);
    showTask();
  }

  async function myRecord() {
    try {
      const measures = await call('measure', { record: record() });
      const rows = MEASURES.map((key) => {
        const [label, value, note] = measureRow(key, measures, text);
        return element('tr', { 'data-measure': key }, element('th', { text: label }), element('td', { class: 'num', text: value }), element('td', { text: note }));
      });
      setOut(element('table', { class: 'vl-table vl-study-measures' }, element('tbody', {}, rows)), line(text('study.measures_note')));
    } catch (failure) {
      setOut(line(messageOf(failure), 'bad'));
    }
  }

  async function exportRecord() {
    try {
      const sealed = await call('seal_record', { record: record() });
      const id = String(sealed?.record?.participant ?? '').slice(-12);
      const where = await save(`study-record-${id}.json`, `${JSON.stringify(sealed, null, 2)}\n`, 'application/json');
      setOut(line(text('study.exported', { where }), 'ok'));
    } catch (failure) {
      setOut(line(messageOf(failure), 'bad'));
    }
  }

  loadButton.addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => {
    const [file] = chooser.files ?? [];
    chooser.value = '';
    if (file) loadProtocol(file);
  });
  keepBox.addEventListener('change', () => {
    log.setKeeping(keepBox.checked);
    show();
  });
  log.onChange?.(show);
  show();
  return { node, show, loadProtocol };
}
