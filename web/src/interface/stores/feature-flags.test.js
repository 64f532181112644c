import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FEATURES, featureFlags, readFlags, startFlags } from './feature-flags.js';

function memoryStore(initial = {}) {
  const map = new Map(Object.entries(initial));
  return { map, getItem: (key) => (map.has(key) ? map.get(key) : null), setItem: (key, value) => map.set(key, String(value)) };
}
function fakeRoot() {
  const classes = new Set();
  return { classes, classList: { toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)) } };
}
const offClasses = (root) => [...root.classes].sort();

test('with nothing stored, or a store that does not read, every feature is on and nothing is fixed', () => {
  for (const store of [memoryStore(), memoryStore({ 'kiv.velmora.flags': '{not json' })]) {
    const root = fakeRoot();
    const flags = startFlags(root, { store });
    assert.ok(FEATURES.every((name) => flags.on(name)));
    assert.equal(flags.locked(), false);
    assert.deepEqual(offClasses(root), []);
  }
});

test('a feature nobody set is on; turning a feature off and on sets and takes its class', () => {
  const store = memoryStore({ 'kiv.velmora.flags': JSON.stringify({ set: { taste: true, novelty: false } }) });
  const root = fakeRoot();
  const flags = startFlags(root, { store });
  assert.deepEqual([flags.on('taste'), flags.on('rules'), flags.on('novelty')], [true, true, false]);
  let told = 0;
  flags.onChange(() => (told += 1));
  flags.set('workbench', false);
  assert.deepEqual(offClasses(root), ['vl-off-novelty', 'vl-off-workbench']);
  flags.set('workbench', true);
  assert.deepEqual(offClasses(root), ['vl-off-novelty']);
  assert.equal(told, 2);
  assert.deepEqual(JSON.parse(store.map.get('kiv.velmora.flags')).set, { taste: true, novelty: false, workbench: true });
});

test('switches read whole: a value that is not true or false sets them all aside', () => {
  for (const kept of [{}, { set: {} }, { set: { rules: false }, locked: null }, { set: Object.fromEntries(FEATURES.map((n) => [n, true])), locked: { taste: false } }, { later: 1 }]) {
    assert.equal(readFlags(kept).ok, true, JSON.stringify(kept));
  }
  const cases = [
    ['a switch that is 0', { set: { taste: 0 } }, 'set.taste'],
    ['a switch that is null', { set: { rules: null } }, 'set.rules'],
    ['a switch that is a text', { set: { rules: 'off' } }, 'set.rules'],
    ['a switch that is an object', { set: { rules: { on: false } } }, 'set.rules'],
    ['switches that are a list', { set: [false] }, 'set'],
    ['a lock that is a list', { locked: ['taste'] }, 'locked'],
    ['a lock whose value is a text', { locked: { taste: 'false' } }, 'locked.taste'],
  ];
  for (const [what, kept, fault] of cases) assert.deepEqual(readFlags(kept), { ok: false, fault }, what);
  // Set aside as they were, every feature on again; the person's next choice keeps them aside.
  const text = JSON.stringify({ set: { rules: false, taste: 0 } });
  const store = memoryStore({ 'kiv.velmora.flags': text });
  const root = fakeRoot();
  const flags = startFlags(root, { store });
  assert.deepEqual([FEATURES.every((n) => flags.on(n)), offClasses(root)], [true, []]);
  flags.set('critique', false);
  assert.deepEqual([store.map.get('kiv.velmora.flags-set-aside'), flags.asides()], [text, [{ key: 'kiv.velmora.flags-set-aside', text }]]);
  assert.deepEqual(JSON.parse(store.map.get('kiv.velmora.flags')).set, { critique: false });
});

test('a study fixes its features: the person’s choice is ignored while fixed and applies again after unlocking', () => {
  const store = memoryStore();
  const root = fakeRoot();
  const flags = featureFlags(root, { store });
  flags.set('rules', true);
  flags.lock({ rules: false, critique: true });
  assert.equal(flags.locked(), true);
  assert.deepEqual([flags.held('rules'), flags.held('taste')], [true, false]);
  flags.set('rules', true);
  flags.set('critique', false);
  assert.deepEqual([flags.on('rules'), flags.on('critique')], [false, true]);
  assert.deepEqual(offClasses(root), ['vl-off-rules']);
  flags.unlock();
  assert.deepEqual([flags.on('rules'), flags.locked()], [true, false]);
  assert.deepEqual(offClasses(root), []);
});

test('at start nothing stored fixes a switch: neither a study record nor a stored lock, until the engine has checked the study', () => {
  const store = memoryStore({
    'kiv.velmora.study': JSON.stringify({ digest: 'abc', flags: { taste: false } }),
    'kiv.velmora.flags': JSON.stringify({ set: { rules: false }, locked: { taste: false } }),
  });
  const first = fakeRoot();
  const flags = startFlags(first, { store });
  assert.deepEqual([flags.held('taste'), flags.locked(), flags.on('taste')], [false, false, true]);
  assert.deepEqual(offClasses(first), ['vl-off-rules']);
  // A lock the frame sets once the check holds is kept for the page's life; of the settings a
  // study gives, those of features this page has.
  flags.lock({ taste: false, teleport: false, rules: 'off' });
  assert.equal(featureFlags(fakeRoot(), { store }).held('taste'), true);
  assert.deepEqual(JSON.parse(store.map.get('kiv.velmora.flags')).locked, { taste: false });
});

// A later page may have a feature this one does not: its switch, set or fixed, is kept beside
// this page's through every write and used by none.
test('a switch of a feature this page does not have is kept through every write, and nothing is set aside', () => {
  const text = JSON.stringify({ set: { rules: false, teleport: false }, locked: null });
  const store = memoryStore({ 'kiv.velmora.flags': text });
  const root = fakeRoot();
  const flags = startFlags(root, { store });
  assert.deepEqual([flags.on('rules'), offClasses(root), flags.asides()], [false, ['vl-off-rules'], []]);
  flags.set('critique', false);
  flags.set('rules', true);
  assert.deepEqual(JSON.parse(store.map.get('kiv.velmora.flags')), { set: { rules: true, critique: false, teleport: false }, locked: null });
  assert.equal(store.map.get('kiv.velmora.flags-set-aside'), undefined);
});
