import assert from 'node:assert/strict';
import { test } from 'node:test';
import { STORED_KEYS, decodeStored, readStored, setAsideKey, writeStored } from './stored.js';

// A store that keeps texts in a map, as the page's local storage does.
function memoryStore(initial = {}) {
  const map = new Map(Object.entries(initial));
  return {
    map,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => map.set(key, String(value)),
  };
}

// A store that is full: every write fails with a quota error.
function fullStore(initial = {}) {
  const store = memoryStore(initial);
  store.setItem = () => {
    const error = new Error('the quota has been exceeded');
    error.name = 'QuotaExceededError';
    throw error;
  };
  return store;
}

// A store that refuses everything, as storage switched off does.
const refusingStore = {
  getItem() {
    throw new Error('access denied');
  },
  setItem() {
    throw new Error('access denied');
  },
};

const SAMPLE = {
  'kiv.zuverur-ide.signing-key': 'ab'.repeat(32),
  'kiv.velmora.locale': 'zh-CN',
  'kiv.velmora.draft': 'OPENQASM 3.0;\nqubit q;\n',
  'kiv.velmora.editor-focus': { anchor: 3, head: 7 },
  'kiv.velmora.run-going': { at: 1765860000000 },
  'kiv.velmora.predict-first': true,
  'kiv.velmora.assistant': { endpoint: 'http://localhost:9/v1', model: 'm', stance: 'write', initiative: 'hint' },
  'kiv.velmora.telemetry': { on: true, records: [{ at: 1 }] },
  'kiv.velmora.inputs': { n: 6 },
  'kiv.velmora.predictions': [{ at: 1, right: true, off: 0 }],
  'kiv.velmora.course': { schema: 'kiv.zuverur.learn-progress/1', kept: 'x', lessons: { a: {} }, current: 'a' },
  'kiv.velmora.course-open': true,
  'kiv.velmora.found': { items: [1], flagged: 1, saved: 0 },
  'kiv.velmora.study': { keeping: true, choices: [] },
  'kiv.velmora.flags': { set: { rules: false }, locked: null },
  'kiv.velmora.versions': { history: { versions: [] }, current: 'v1' },
  'kiv.velmora.rules': { gates: 'h cx', qubits: true, avoid_gates: '', avoid_text: '', region: [1, 2] },
  'kiv.velmora.taste': { current: 'mine', profiles: { mine: { taste: 1 } } },
  'kiv.velmora.workbench': { spec: {}, archive: {} },
  'kiv.velmora.organic': true,
  'kiv.velmora.targets': { t: { qubits: 2 } },
  'kiv.velmora.job-settings': { shots: '2000', seed: '', method: 'auto', observables: 'Z0', amplitudes: '', mitigate: 'none', noise: {}, noise_open: false },
};

test('the sample covers every stored key', () => {
  assert.deepEqual(Object.keys(SAMPLE).sort(), [...STORED_KEYS].sort());
});

test('every key reads back what was written', () => {
  const store = memoryStore();
  for (const [key, value] of Object.entries(SAMPLE)) {
    assert.equal(writeStored(key, value, store), true, key);
    assert.deepEqual(readStored(key, store), value, key);
  }
  assert.equal(store.map.get('kiv.velmora.predict-first'), '1');
  assert.equal(store.map.get('kiv.velmora.inputs'), '{"n":6}');
});

test('a text set aside for a stored key reads as it was, under the key and its number from the second on', () => {
  const store = memoryStore();
  const damaged = '{"history":{"versions":[]},"current":"v1"';
  for (const [key, n, aside] of [
    ['kiv.velmora.versions', 1, 'kiv.velmora.versions-set-aside'],
    ['kiv.velmora.study', 2, 'kiv.velmora.study-set-aside-2'],
    ['kiv.velmora.course', 12, 'kiv.velmora.course-set-aside-12'],
  ]) {
    assert.equal(setAsideKey(key, n), aside);
    assert.equal(writeStored(aside, damaged, store), true, aside);
    assert.equal(readStored(aside, store), damaged, aside);
  }
  for (const key of ['kiv.velmora.nothing-set-aside', 'kiv.velmora.study-set-aside-0', 'kiv.velmora.study-set-aside-02', 'kiv.velmora.study-set-aside-set-aside']) {
    assert.throws(() => readStored(key, store), /not a stored key of the interface/, key);
  }
});

test('a full store refuses every write and every key keeps its default', () => {
  const store = fullStore();
  for (const [key, value] of Object.entries(SAMPLE)) {
    assert.equal(writeStored(key, value, store), false, key);
    assert.deepEqual(readStored(key, store), readStored(key, memoryStore()), key);
  }
});

test('a store that refuses even to be read gives the defaults', () => {
  for (const key of STORED_KEYS) {
    assert.deepEqual(readStored(key, refusingStore), readStored(key, memoryStore()), key);
    assert.equal(writeStored(key, SAMPLE[key], refusingStore), false, key);
  }
  assert.deepEqual(readStored('kiv.velmora.rules', null).region, null);
});

test('a value that does not read as expected gives the default', () => {
  const cases = [
    ['kiv.velmora.predict-first', 'yes', false],
    ['kiv.velmora.organic', '', false],
    ['kiv.velmora.inputs', '{"n":', {}],
    ['kiv.velmora.inputs', '[1,2]', {}],
    ['kiv.velmora.inputs', 'null', {}],
    ['kiv.velmora.predictions', '{"at":1}', []],
    ['kiv.velmora.found', '"text"', { items: [], flagged: 0, saved: 0 }],
    ['kiv.velmora.taste', '', { current: 'mine', profiles: {} }],
    ['kiv.velmora.versions', '[]', null],
  ];
  for (const [key, text, expected] of cases) {
    assert.deepEqual(readStored(key, memoryStore({ [key]: text })), expected, `${key} ${text}`);
  }
});

test('each read of a default is a fresh copy', () => {
  const store = memoryStore();
  const first = readStored('kiv.velmora.telemetry', store);
  first.records.push({ at: 1 });
  assert.deepEqual(readStored('kiv.velmora.telemetry', store), { on: false, records: [] });
});

test('a key the interface does not keep is a fault of the caller', () => {
  assert.throws(() => readStored('kiv.velmora.nothing', memoryStore()), /kiv\.velmora\.nothing/);
  assert.throws(() => writeStored('kiv.velmora.nothing', 1, memoryStore()), /kiv\.velmora\.nothing/);
});

test('a value that cannot be written as JSON is refused, not stored half-way', () => {
  const store = memoryStore();
  const cyclic = {};
  cyclic.self = cyclic;
  assert.equal(writeStored('kiv.velmora.inputs', cyclic, store), false);
  assert.equal(store.map.size, 0);
});

// The one-switch and one-word settings and the hand-overs, each holding what this page does not
// read, and three values the page writes there one after another.
const UNREAD = [
  ['kiv.velmora.course-open', 'true', [true, false, true], { kind: 'flag' }],
  ['kiv.velmora.predict-first', 'yes', [false, true, true], { kind: 'flag' }],
  ['kiv.velmora.organic', '{"mode":"own","by":"a later page"}', [true, true, false], { kind: 'flag' }],
  ['kiv.velmora.organic', '', [false, false, true], { kind: 'flag' }],
  ['kiv.velmora.locale', 'fr', ['en', 'zh-CN', 'en'], { kind: 'text' }],
  ['kiv.zuverur-ide.signing-key', 'AB'.repeat(32), ['ab'.repeat(32), 'cd'.repeat(32), 'ef'.repeat(32)], { kind: 'text' }],
  ['kiv.velmora.run-going', '{"at":"soon"}', [{ at: 1 }, {}, { at: 2 }], { place: 'at' }],
  ['kiv.velmora.editor-focus', '{"anchor":[1],"head":2}', [{}, { anchor: 1, head: 1, refusing: 'r' }, {}], { place: 'anchor' }],
  ['kiv.velmora.run-going', '[{"at":1}]', [{ at: 1 }, {}, { at: 3 }], undefined],
];

test('a setting or hand-over that does not read is kept aside as it was before the first write over it, and stays there', () => {
  for (const [key, text, values, fault] of UNREAD) {
    const store = memoryStore({ [key]: text });
    const where = `${key} ${text}`;
    assert.deepEqual(readStored(key, store), readStored(key, memoryStore()), where);
    assert.deepEqual(decodeStored(key, text).fault, fault, where);
    for (const value of values) {
      assert.equal(writeStored(key, value, store), true, where);
      assert.deepEqual(readStored(key, store), value, where);
    }
    // Read again, as the page loaded again does: the text kept aside is still the first.
    assert.equal(store.map.get(setAsideKey(key)), text, where);
    assert.equal(store.map.has(setAsideKey(key, 2)), false, where);
  }
});

test('a write over a text that does not read, where it cannot be kept aside, is refused and leaves it', () => {
  for (const [key, text, [value]] of UNREAD) {
    // Room for the text as it is and no more.
    const store = memoryStore({ [key]: text });
    store.setItem = (k, v) => {
      if (k !== key) throw new Error('the quota has been exceeded');
      store.map.set(k, String(v));
    };
    assert.equal(writeStored(key, value, store), false, key);
    assert.equal(store.map.get(key), text, key);
  }
});

test('what a hand-over holds under names this page does not know survives every write of it', () => {
  const later = { kept_by: 'a later page', n: 1 };
  const cases = [
    ['kiv.velmora.run-going', { at: 5, later }, [{ at: 6 }, {}, { at: 7 }]],
    ['kiv.velmora.editor-focus', { refusing: 'r', later }, [{}, { anchor: 2, head: 3, refusing: 's', before: 9 }, {}]],
  ];
  for (const [key, held, values] of cases) {
    const store = memoryStore({ [key]: JSON.stringify(held) });
    for (const value of values) {
      assert.equal(writeStored(key, value, store), true, key);
      // The page's own members are the value written, none of those it held before.
      assert.deepEqual(JSON.parse(store.map.get(key)), { later, ...value }, key);
      assert.deepEqual(readStored(key, store), { later, ...value }, key);
    }
    assert.equal(store.map.has(setAsideKey(key)), false, key);
  }
});
