import assert from 'node:assert/strict';
import { test } from 'node:test';
import { keptRecord, setAside } from './set-aside.js';
import { memoryStore } from './memory-store.js';
import { RECORD_MOST_CHARS, storedDefault } from './stored.js';
import { engineAnswer, engineCall } from '../../../test/harness/engine-answers.js';
import { readCorrectnessRecord } from './correctness-record.js';
import { readFlags } from './feature-flags.js';
import { readPredictions } from './predictions.js';
import { readStudyRecord } from './study-store.js';
import { readTasteStore } from './taste.js';
import { readInputs } from '../views/generator-inputs.js';
import { readSettings } from '../panes/assistant/assistant-pane.js';
import { readProgress } from '../panes/course/course-state.js';
import { readImportedTargets } from '../panes/device/device-state.js';
import { readFound } from '../panes/found/found-state.js';
import { readKeptSettings } from '../panes/program/job-settings.js';
import { readRules } from '../panes/rules/rules-state.js';
import { readKeptVersions } from '../panes/versions/versions-state.js';
import { readKeptWorkbench } from '../panes/workbench/kept-archive.js';

const KEY = 'kiv.velmora.found';
const ASIDE = 'kiv.velmora.found-set-aside';
const hasItems = (v) => Array.isArray(v.items);

test('a record that reads is taken as it is; none kept gives the default and sets nothing aside', () => {
  const store = memoryStore({ [KEY]: '{"items":[{"kind":"x"}]}' });
  const read = keptRecord(KEY, { store, check: hasItems });
  assert.deepEqual([read.value, read.unread, read.asides()], [{ items: [{ kind: 'x' }] }, false, []]);
  const none = keptRecord(KEY, { store: memoryStore(), check: hasItems });
  assert.deepEqual([none.value, none.unread, none.text], [{ items: [], flagged: 0, saved: 0 }, false, null]);
});

test('text that does not read, or does not check, is set aside byte for byte before the fresh value may be written', () => {
  for (const text of ['{"items":[{"kind":"x"}', '{"items":"x"}', '"items"', '']) {
    const store = memoryStore({ [KEY]: text });
    const read = keptRecord(KEY, { store, check: hasItems });
    assert.deepEqual([read.unread, read.value.items, store.map.get(ASIDE)], [true, [], text], JSON.stringify(text));
    assert.equal(read.write({ items: [] }), true);
    assert.equal(store.map.get(KEY), '{"items":[]}');
    assert.deepEqual(read.asides(), [{ key: ASIDE, text }]);
  }
});

test('a text set aside is never set aside over another: the same text keeps its key, another goes beside it', () => {
  const store = memoryStore({ [ASIDE]: 'first' });
  assert.equal(setAside(KEY, 'first', store), ASIDE);
  assert.equal(setAside(KEY, 'second', store), `${ASIDE}-2`);
  assert.equal(setAside(KEY, 'third', store), `${ASIDE}-3`);
  assert.equal(setAside(KEY, 'second', store), `${ASIDE}-2`);
  assert.deepEqual(
    keptRecord(KEY, { store }).asides().map((a) => a.text),
    ['first', 'second', 'third'],
  );
  // Reading the same damaged text on every start keeps one copy of it.
  const damaged = memoryStore({ [KEY]: '{' });
  keptRecord(KEY, { store: damaged });
  keptRecord(KEY, { store: damaged });
  assert.deepEqual(keptRecord(KEY, { store: damaged }).asides(), [{ key: ASIDE, text: '{' }]);
});

test('a text the engine later finds not holding is set aside as it was read, whatever was written since', () => {
  const store = memoryStore({ [KEY]: '{"items":[]}' });
  const read = keptRecord(KEY, { store });
  assert.equal(read.write({ items: [{ kind: 'y' }] }), true);
  assert.equal(read.setAside(), true);
  assert.equal(store.map.get(ASIDE), '{"items":[]}');
});

test('a damaged text that cannot be set aside is never written over', () => {
  const store = memoryStore({ [KEY]: '{' }, { refusing: true });
  const read = keptRecord(KEY, { store, check: hasItems });
  assert.equal(read.unread, true);
  store.setItem = (key, value) => store.map.set(key, value);
  assert.equal(read.write({ items: [] }), false);
  assert.equal(store.map.get(KEY), '{');
});

// Every store of the page, by its key and its own reader, with a record it reads, the next
// value its owner writes (the i-th, made from the value it holds), and the places in the
// record of its objects of named members inside it (a member's, a map's value's or a list
// element's), each a path of names and indices. Records of named members keep what they hold
// under other names; a map or a list (the inputs, the imported targets, the predictions) is
// its owner's in every name of its own, and none is kept beside it, but its values and
// elements of named members keep theirs.
const LINE5 = engineAnswer('target_line5').document;
const CHOICE = { kind: 'alternatives', k: 3, picked: 1, best: 0, at: 1 };
const SIDE = { digest: 'a'.repeat(64), source: 'qubit q;', features: { gates: 1 } };
const TASTE_CHOICE = { chosen: SIDE, other: { ...SIDE, digest: 'b'.repeat(64) }, task: 'equivalent', how: 'whole', at: 1 };
const ENTRY = { format: 'kiv.zuverur.telemetry/1', at: 1, model: 'm', task: 'ask', program: 'qubit q;', codes: [], repairs: [], decision: 'pending', verdict: { level: 'parsed', holds: null } };
const FIND = { kind: 'route', title: 'a route', key: 'route:qubit q;', saved: false, source: 'qubit q;', by: { kind: 'engine' } };
const STORES = [
  [
    'kiv.velmora.job-settings',
    readKeptSettings,
    { shots: '1', seed: '', method: 'auto', observables: '', amplitudes: '', mitigate: 'none', noise: { depolarizing_1q: '', depolarizing_2q: '', amplitude_damping: '', dephasing: '', readout: '' }, noise_open: false },
    (v, i) => ({ ...v, shots: String(i), noise: { ...v.noise, readout: String(i / 100) } }),
    [['noise']],
  ],
  [
    'kiv.velmora.versions',
    readKeptVersions,
    { history: engineAnswer('history_start_bell').history, current: 'v0' },
    (v) => ({ ...v, history: { versions: v.history.versions.map((version) => ({ ...version, by: { ...version.by } })) } }),
    [['history'], ['history', 'versions', 0], ['history', 'versions', 0, 'by']],
  ],
  ['kiv.velmora.flags', readFlags, { set: { rules: false }, locked: null }, (v, i) => ({ ...v, set: { ...v.set, critique: i % 2 === 0 } }), []],
  ['kiv.velmora.rules', readRules, storedDefault('kiv.velmora.rules'), (v, i) => ({ ...v, gates: 'h '.repeat(i) }), []],
  [
    'kiv.velmora.course',
    readProgress,
    { ...storedDefault('kiv.velmora.course'), lessons: { intro: { passed: false, checks: 1, hints: 0 } } },
    (v, i) => ({ ...v, lessons: { ...v.lessons, intro: { ...v.lessons.intro, checks: (v.lessons.intro?.checks ?? 0) + 1 }, [`l${i}`]: { passed: true, checks: i, hints: 0 } } }),
    [['lessons', 'intro']],
  ],
  [
    'kiv.velmora.found',
    readFound,
    { items: [FIND], flagged: 1, saved: 0 },
    (v, i) => ({ ...v, items: v.items.map((item) => ({ ...item, saved: i % 2 === 1 })), flagged: i }),
    [['items', 0], ['items', 0, 'by']],
  ],
  [
    'kiv.velmora.study',
    readStudyRecord,
    { ...storedDefault('kiv.velmora.study'), keeping: true, choices: [CHOICE], probes: [{ probe: 'p', source: 's', at: 1 }], ownership: [{ items: [1, 7], program: null, at: 1 }] },
    (v, i) => ({ ...v, keeping: i % 2 === 0, choices: [...v.choices, { ...CHOICE, at: 1 + i }] }),
    [['choices', 0], ['probes', 0], ['ownership', 0]],
  ],
  [
    'kiv.velmora.taste',
    readTasteStore,
    { current: 'mine', profiles: { mine: { taste: 1, name: 'mine', choices: [TASTE_CHOICE] } } },
    (v, i) => ({ current: `profile ${i}`, profiles: { ...v.profiles, mine: { ...v.profiles.mine, choices: [...(v.profiles.mine?.choices ?? []), { ...TASTE_CHOICE, at: 1 + i }] } } }),
    [['profiles', 'mine'], ['profiles', 'mine', 'choices', 0], ['profiles', 'mine', 'choices', 0, 'chosen']],
  ],
  [
    'kiv.velmora.telemetry',
    readCorrectnessRecord,
    { on: true, records: [ENTRY] },
    (v, i) => ({ on: i % 2 === 1, records: v.records.map((entry) => ({ ...entry, decision: i % 2 === 1 ? 'accepted' : 'rejected' })) }),
    [['records', 0], ['records', 0, 'verdict']],
  ],
  ['kiv.velmora.assistant', readSettings, storedDefault('kiv.velmora.assistant'), (v, i) => ({ ...v, model: `model ${i}` }), []],
  [
    'kiv.velmora.workbench',
    readKeptWorkbench,
    { spec: JSON.parse(engineCall('discover_start_workbench').args.spec), archive: engineAnswer('discover_submit_workbench_kept').archive },
    (v) => ({ spec: { ...v.spec }, archive: { ...v.archive, entries: v.archive.entries.map((entry) => ({ ...entry })), stats: { ...v.archive.stats } } }),
    [['spec'], ['archive'], ['archive', 'entries', 1], ['archive', 'stats']],
  ],
  ['kiv.velmora.inputs', readInputs, { n: 4 }, (v, i) => ({ ...v, n: i }), []],
  [
    'kiv.velmora.targets',
    readImportedTargets,
    { [LINE5.name]: LINE5 },
    (v) => Object.fromEntries(Object.entries(v).map(([name, document]) => [name, { ...document, qubits: document.qubits.map((qubit) => ({ ...qubit })) }])),
    [[LINE5.name], [LINE5.name, 'source'], [LINE5.name, 'calibration'], [LINE5.name, 'qubits', 0], [LINE5.name, 'qubits', 0, 'readout']],
  ],
  ['kiv.velmora.predictions', readPredictions, [{ at: 1, right: true, off: 0 }], (v, i) => [...v, { at: 1 + i, right: false, off: 0.5 }], [[0]]],
];
const OWNERS_IN_EVERY_MEMBER = new Set(['kiv.velmora.inputs', 'kiv.velmora.targets', 'kiv.velmora.predictions']);
const NAMED = STORES.filter(([key]) => !OWNERS_IN_EVERY_MEMBER.has(key));

// What the page's local storage holds for its origin, keys and values together, in WebKit
// and in Chromium alike.
const ORIGIN_ROOM = 5 * 1024 * 1024;
// What a later page keeps beside the members this one knows.
const LATER = { kept_by: 'a later page', n: 1 };

test('every store reads its record as it is written, and keeps a later page’s member through every write', () => {
  for (const [key, read, sample] of STORES) {
    const kept = keptRecord(key, { store: memoryStore({ [key]: JSON.stringify(sample) }), read });
    assert.deepEqual([kept.unread, kept.asides()], [false, []], key);
  }
  for (const [key, read, sample, next] of NAMED) {
    const store = memoryStore({ [key]: JSON.stringify({ ...sample, later: LATER }) });
    const kept = keptRecord(key, { store, read });
    assert.equal(kept.unread, false, key);
    // The owner writes the members it knows, as it holds them.
    let value = sample;
    for (let i = 1; i <= 3; i += 1) {
      value = next(value, i);
      assert.equal(kept.write(value), true, key);
      const written = JSON.parse(store.map.get(key));
      assert.deepEqual(written, { ...value, later: LATER }, `${key}, write ${i}`);
    }
  }
});

// A later page's member at each of `places` in a copy of `value`, each naming its place.
function withLater(value, places) {
  const copy = structuredClone(value);
  for (const place of places) {
    const inner = place.reduce((at, step) => at[step], copy);
    inner.later = { ...LATER, at: place.join('.') };
  }
  return copy;
}

test('every store keeps a later page’s members inside its objects, its maps’ values and its lists’ elements through three writes, and holds none of them', () => {
  for (const [key, read, sample, next, nested] of STORES) {
    const places = OWNERS_IN_EVERY_MEMBER.has(key) ? nested : [[], ...nested];
    const store = memoryStore({ [key]: JSON.stringify(withLater(sample, places)) });
    const kept = keptRecord(key, { store, read });
    // What the owner holds, and so sends, is the record as it reads it, without them.
    assert.deepEqual([kept.unread, kept.value], [false, sample], key);
    let value = kept.value;
    for (let i = 1; i <= 3; i += 1) {
      value = next(value, i);
      assert.equal(kept.write(value), true, key);
      assert.deepEqual(JSON.parse(store.map.get(key)), withLater(value, places), `${key}, write ${i}`);
    }
  }
});

test('what a later page kept inside a list’s element goes with the element, wherever the owner puts it, and goes when the owner drops it', () => {
  const later = (n) => ({ ...LATER, n });
  const find = (n) => ({ ...FIND, title: `find ${n}`, key: `route:${n}` });
  const choice = (at) => ({ ...CHOICE, at });
  const cases = [
    // A find is the one of its key, however the person marked it; a new one goes first.
    [
      'kiv.velmora.found',
      readFound,
      { items: [{ ...find(1), later: later(1) }, { ...find(2), later: later(2) }], flagged: 2, saved: 0 },
      [
        [{ items: [find(3), { ...find(2), saved: true }, find(1)], flagged: 3, saved: 1 }, { items: [find(3), { ...find(2), saved: true, later: later(2) }, { ...find(1), later: later(1) }], flagged: 3, saved: 1 }],
        [{ items: [find(3), find(1)], flagged: 3, saved: 0 }, { items: [find(3), { ...find(1), later: later(1) }], flagged: 3, saved: 0 }],
      ],
    ],
    // A log's oldest entries are let go as new ones come: what the first held goes with it,
    // and an entry of the same members as one read takes what that one held.
    [
      'kiv.velmora.study',
      readStudyRecord,
      { choices: [{ ...choice(1), later: later(1) }, choice(2), { ...choice(2), later: later(2) }] },
      [
        [{ choices: [choice(2), choice(2), choice(3)] }, { choices: [choice(2), { ...choice(2), later: later(2) }, choice(3)] }],
        [{ choices: [choice(3)] }, { choices: [choice(3)] }],
      ],
    ],
    // A lesson dropped takes its members with it, and one made again under its name has none.
    [
      'kiv.velmora.course',
      readProgress,
      { ...storedDefault('kiv.velmora.course'), lessons: { intro: { passed: true, checks: 1, later: later(1) } } },
      [
        [storedDefault('kiv.velmora.course'), storedDefault('kiv.velmora.course')],
        [{ ...storedDefault('kiv.velmora.course'), lessons: { intro: { passed: false, checks: 0, hints: 0 } } }, { ...storedDefault('kiv.velmora.course'), lessons: { intro: { passed: false, checks: 0, hints: 0 } } }],
      ],
    ],
  ];
  for (const [key, read, record, writes] of cases) {
    const store = memoryStore({ [key]: JSON.stringify(record) });
    const kept = keptRecord(key, { store, read });
    assert.equal(kept.unread, false, key);
    for (const [i, [value, written]] of writes.entries()) {
      assert.equal(kept.write(value), true, key);
      assert.deepEqual(JSON.parse(store.map.get(key)), written, `${key}, write ${i + 1}`);
    }
  }
});

test('a member the owner drops on purpose stays dropped: only names its reader does not know are kept', () => {
  const key = 'kiv.velmora.targets';
  const line5 = engineAnswer('target_line5').document;
  const store = memoryStore({ [key]: JSON.stringify({ [line5.name]: line5 }) });
  const kept = keptRecord(key, { store, read: readImportedTargets });
  assert.equal(kept.write({}), true);
  assert.equal(store.map.get(key), '{}');
  // A member the reader knows, written anew, is the owner's value, not the one read.
  const rules = memoryStore({ 'kiv.velmora.rules': JSON.stringify({ ...storedDefault('kiv.velmora.rules'), gates: 'h', later: 1 }) });
  const read = keptRecord('kiv.velmora.rules', { store: rules, read: readRules });
  read.write({ ...storedDefault('kiv.velmora.rules'), later: 2 });
  assert.deepEqual(JSON.parse(rules.map.get('kiv.velmora.rules')), { ...storedDefault('kiv.velmora.rules'), later: 2 });
});

// A record's text with one member written again after the rest, as a hand editing it might
// leave it: JSON.parse would read the later value alone.
function doubled(sample) {
  const text = JSON.stringify(sample);
  if (Array.isArray(sample)) return text.replace(/^\[\{/, '[{"at":0,');
  const [name, value] = Object.entries(sample)[0];
  return `${text.slice(0, -1)},${JSON.stringify(name)}:${JSON.stringify(value)}}`;
}

// A record's text past the most a record may hold, as the course record of 4.9 M characters:
// a store holds it, but has no room for a copy of it beside it.
function oversized(sample) {
  const padding = JSON.stringify('x'.repeat(4_900_000));
  const text = JSON.stringify(sample);
  const past = Array.isArray(sample) ? `[${padding},${text.slice(1)}` : `{"padding":${padding},${text.slice(1)}`;
  assert.ok(past.length > RECORD_MOST_CHARS && past.length * 2 > ORIGIN_ROOM);
  return past;
}

test('every store sets a record with a member named twice, or past the most a record may hold, aside byte for byte, and keeps what comes next', () => {
  for (const [key, read, sample, next] of STORES) {
    for (const [what, text, fault] of [
      ['a member named twice', doubled(sample), 'twice'],
      ['past the most a record may hold', oversized(sample), 'size'],
    ]) {
      const store = memoryStore({ [key]: text }, { room: ORIGIN_ROOM });
      const kept = keptRecord(key, { store, read });
      const where = `${key}: ${what}`;
      assert.equal(kept.unread, true, where);
      assert.ok(kept.fault?.[fault] !== undefined, where);
      assert.deepEqual(kept.asides(), [{ key: `${key}-set-aside`, text }], where);
      assert.equal(store.map.get(`${key}-set-aside`) === text, true, where);
      assert.equal(kept.write(next(storedDefault(key) ?? sample, 1)), true, where);
      assert.deepEqual(JSON.parse(store.map.get(key)), next(storedDefault(key) ?? sample, 1), where);
    }
  }
});

// A change the owner made that the storage does not take is told to the owner, with why, for
// its note to say: the record with it past the most a record may hold (here by what a later
// page kept beside the owner's members, which is never dropped to make room), or the storage
// refusing it; and told again once a change is kept.
test('every store tells its owner a change it could not keep, and why, until one is kept', () => {
  for (const [key, read, sample, next] of STORES) {
    const told = [];
    const store = memoryStore({ [key]: JSON.stringify(sample) });
    const kept = keptRecord(key, { store, read });
    kept.watch((refused) => told.push(refused));
    const setItem = store.setItem;
    store.setItem = () => {
      throw new Error('the quota has been exceeded');
    };
    assert.equal(kept.write(next(sample, 1)), false, key);
    assert.deepEqual([kept.refused(), store.map.get(key)], [{ full: true }, JSON.stringify(sample)], key);
    store.setItem = setItem;
    assert.equal(kept.write(next(sample, 2)), true, key);
    assert.deepEqual([kept.refused(), told], [null, [{ full: true }, null]], key);
  }
  // The stores whose owner's next write makes the record longer (the others write it again
  // as it was).
  const growing = NAMED.filter(([, , sample, next]) => JSON.stringify(next(sample, 1)).length > JSON.stringify(sample).length);
  for (const [key, read, sample, next] of growing) {
    // Kept with a later page's member that brings the record to the most it may hold, after
    // the owner's next write: which then holds more.
    const written = JSON.stringify({ ...next(sample, 1), later: '' }).length;
    const text = JSON.stringify({ ...sample, later: 'x'.repeat(RECORD_MOST_CHARS + 1 - written) });
    const store = memoryStore({ [key]: text }, { room: ORIGIN_ROOM });
    const kept = keptRecord(key, { store, read });
    assert.equal(kept.unread, false, key);
    const told = [];
    kept.watch((refused) => told.push(refused));
    assert.equal(kept.write(next(sample, 1)), false, key);
    assert.deepEqual([kept.refused(), told, store.map.get(key) === text], [{ size: RECORD_MOST_CHARS + 1 }, [{ size: RECORD_MOST_CHARS + 1 }], true], key);
  }
});

// A text too large to copy beside itself, where the storage then refuses it under the
// set-aside key even once its own key is given up: it goes back to its own key as it was,
// said as still held there, and nothing is written over it.
test('a text too large to set aside that the storage will not take under its set-aside key goes back to its key byte for byte', () => {
  const [key, read, sample, next] = STORES.find(([k]) => k === 'kiv.velmora.course');
  const text = oversized(sample);
  const store = memoryStore({ [key]: text }, { room: ORIGIN_ROOM });
  const setItem = store.setItem;
  store.setItem = (name, value) => {
    if (name !== key && String(value).length > 0) throw new Error('the quota has been exceeded');
    setItem(name, value);
  };
  const kept = keptRecord(key, { store, read });
  assert.equal(store.map.get(key) === text, true);
  assert.equal(kept.asides().length, 1);
  assert.deepEqual([kept.asides()[0].key, kept.asides()[0].held, kept.asides()[0].text === text, kept.asides()[0].fault], [key, true, true, { size: text.length }]);
  assert.equal(kept.write(next(storedDefault(key), 1)), false);
  assert.equal(store.map.get(key) === text, true);
});
