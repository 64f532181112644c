// The correctness record: when the person turns it on, every answer of the model becomes one
// entry, checked and completed by the engine (`telemetry` "record"), that says how far the
// engine checked it and whether the person took it. Kept on this device only; it leaves it
// only as a file the person saves.
import { element } from '../views/dom.js';
import { keptRecord } from './set-aside.js';
import { anything, fields, flag, listOf, matching, oneOf, readShape, text as textShape } from './record-shape.js';
import { setAsideNote } from '../views/set-aside.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/record.js';
import zh from '../texts/zh-CN/record.js';
import { messageOf } from '../../engine/operations.js';
import { readTelemetry } from '../../engine/answers/views/telemetry.js';

addArea('record', { en, 'zh-CN': zh });

const TELEMETRY_KEY = 'kiv.velmora.telemetry';
export const RECORD_FORMAT = 'kiv.zuverur.telemetry/1';
export const RECORD_FILE = 'correctness-record.json';
export const CORPUS_FILE = 'correctness-failures.json';
// The file a record set aside is saved as.
const SET_ASIDE_FILE = 'correctness-record.damaged.json';

// An entry as the engine completes it: its format, the codes it drew and the repairs, the
// person's decision, the verdict's level and holds, and the receipt's digest; what the engine
// copies as it was given (the time, the surface, the model, the task, the program, the
// intent, the run) may be anything.
const COPIED = Object.fromEntries(['at', 'surface', 'model', 'task', 'program', 'intent', 'run'].map((name) => [name, anything]));
const ENTRY = fields(
  { format: oneOf(RECORD_FORMAT), codes: listOf(textShape), repairs: listOf(textShape), decision: oneOf('accepted', 'rejected', 'pending') },
  { ...COPIED, verdict: fields({ level: oneOf('refused', 'parsed', 'executed', 'evidence', 'proof') }, { holds: anything }), receipt: matching(/^[0-9a-fA-F]{64}$/) },
);
// An entry is the same entry whatever the person decides of it.
const RECORD = fields({}, { on: flag, records: listOf(ENTRY, { id: (entry) => ({ ...entry, decision: null }) }) });

// The stored record read whole: on or off, every entry of its kinds; {ok: true, value} or
// {ok: false, fault}.
export const readCorrectnessRecord = (value) => readShape(RECORD, value);
const entryReads = (entry) => readShape(ENTRY, entry).ok;

// A JSON document as a saved file: indented by two spaces, with a final line break.
export const fileText = (document) => `${JSON.stringify(document, null, 2)}\n`;

// The exported record.
export const recordDocument = (records) => ({ format: RECORD_FORMAT, records });

// The count line: "{n} answer(s) recorded", and "; recording is off" while it is off.
export function countLine(n, on, text = pageText) {
  return `${text(n === 1 ? 'record.count_one' : 'record.count', { n })}${on ? '' : text('record.off')}`;
}

const codeList = (codes) => [...new Set(codes.filter((code) => typeof code === 'string' && code !== ''))];

// The fields of an assistant proposal's entry (the engine completes the rest). proposal:
// {qasm, lint, job, verdict}; model: the model's name; task: the question asked.
export function proposalFields(proposal, { model = null, task = '' } = {}) {
  const verdict = proposal?.verdict ?? null;
  const request = proposal?.job?.request ?? null;
  const fields = {
    model: model || null,
    task,
    program: proposal?.qasm ?? '',
    codes: codeList([
      proposal?.lint?.code,
      ...(verdict?.refusal?.codes ?? []),
      ...(verdict?.parsed?.diagnostics ?? []).map((d) => d?.code),
    ]),
    repairs: (verdict?.repairs ?? []).map((r) => r?.code).filter((code) => typeof code === 'string'),
    decision: 'pending',
  };
  if (request?.intent !== undefined) fields.intent = request.intent;
  if (proposal?.job) fields.run = { shots: request?.shots };
  if (verdict) fields.verdict = { level: verdict.level, holds: verdict.holds };
  const digest = proposal?.job?.result?.receipt?.digest;
  if (digest !== undefined) fields.receipt = digest;
  return fields;
}

// engine: a client with `telemetry`. now (): the time in ms. store: the local storage (the
// page's unless given). A stored record that does not read is set aside as it was and a fresh
// one, off and empty, takes its place.
export function correctnessRecord({ engine, now = () => Date.now(), store }) {
  const kept = keptRecord(TELEMETRY_KEY, { store, read: readCorrectnessRecord });
  const state = {
    on: kept.value.on === true,
    records: kept.value.records ?? [],
  };
  const listeners = [];
  const changed = () => {
    kept.write(state);
    for (const listener of listeners) listener();
  };

  return {
    on: () => state.on,
    set(on) {
      state.on = on === true;
      changed();
    },
    records: () => state.records.map((entry) => structuredClone(entry)),
    // The entry's index, or null when the record is off or the engine gave no entry.
    async record(fields) {
      if (!state.on) return null;
      let entry;
      try {
        entry = readTelemetry('record', await engine.telemetry('record', { fields: { at: now(), surface: 'velmora', ...fields } }));
      } catch {
        // A refused call drops the entry without a word: the record is kept on the side, and
        // what the person was doing goes on whether or not it was logged.
        return null;
      }
      // The engine's refusal of the fields drops the entry in the same way, and so does an
      // entry that would not read back.
      if (!entry.ok || !entryReads(entry.value)) return null;
      // An answer that arrives after the record was turned off is dropped.
      if (!state.on) return null;
      state.records.push(entry.value);
      changed();
      return state.records.length - 1;
    },
    decide(index, decision) {
      if (!state.on || index === null || index === undefined || !state.records[index]) return;
      state.records[index].decision = decision;
      changed();
    },
    clear() {
      state.records = [];
      changed();
    },
    // The failures as an eval corpus; the engine's refusal is a failure the section shows.
    async corpus() {
      const corpus = readTelemetry('corpus', await engine.telemetry('corpus', { records: state.records }));
      if (!corpus.ok) throw new Error(corpus.error);
      return corpus.value;
    },
    onChange: (listener) => listeners.push(listener),
    // Every text of the record set aside, in this page's life or before; the kept record.
    asides: () => kept.asides(),
    stored: kept,
  };
}

// The section of the assistant pane: the switch, what it keeps, the count, and export,
// export of the failures as an eval corpus, and delete. saveFile (name, text, type): the
// frame's; say (sentence, class): the status line.
export function recordSection({ record, saveFile, say = () => {}, text = pageText }) {
  const on = element('input', { type: 'checkbox', id: 'vl-tel-on' });
  const count = element('p', { id: 'vl-tel-count', class: 'vl-note' });
  const button = (id, words) => element('button', { type: 'button', class: 'vl-btn', id, text: words });
  const exportButton = button('vl-tel-export', text('record.export'));
  const corpusButton = button('vl-tel-corpus', text('record.corpus'));
  const deleteButton = button('vl-tel-delete', text('record.delete'));
  // Said while a record kept on this device that did not read is kept aside.
  const aside = setAsideNote({ id: 'vl-tel-aside', sentence: 'record.set_aside', download: 'record.download_set_aside', file: SET_ASIDE_FILE, save: saveFile, text, record: record.stored });
  const asides = record.asides?.() ?? [];
  aside.show(asides);
  const node = element(
    'details',
    // Opened when it has a record set aside to tell of.
    { id: 'vl-tel', class: 'vl-tel', open: asides.length > 0 },
    element('summary', { text: text('record.title') }),
    aside.node,
    element('label', { class: 'vl-check' }, on, element('span', { text: text('record.keep') })),
    element('p', {
      class: 'vl-note',
      text: text('record.note'),
    }),
    count,
    element('div', { class: 'vl-actions' }, exportButton, corpusButton, deleteButton),
  );

  function draw() {
    const n = record.records().length;
    on.checked = record.on();
    count.textContent = countLine(n, record.on(), text);
    for (const b of [exportButton, corpusButton, deleteButton]) b.disabled = n === 0;
  }
  const saved = (name, body) =>
    saveFile(name, body, 'application/json').catch((failure) => say(messageOf(failure), 'bad'));

  on.addEventListener('change', () => record.set(on.checked));
  exportButton.addEventListener('click', () => saved(RECORD_FILE, fileText(recordDocument(record.records()))));
  corpusButton.addEventListener('click', async () => {
    try {
      await saved(CORPUS_FILE, fileText(await record.corpus()));
    } catch (failure) {
      say(messageOf(failure), 'bad');
    }
  });
  deleteButton.addEventListener('click', () => record.clear());
  record.onChange(draw);
  draw();
  return { node, draw };
}
