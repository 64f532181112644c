import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FEATURES, featureFlags, startFlags } from './feature-flags.js';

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

test('any stored value but false counts as on; turning a feature off and on sets and takes its class', () => {
  const store = memoryStore({ 'kiv.velmora.flags': JSON.stringify({ set: { taste: 0, rules: null, novelty: false } }) });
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
  assert.deepEqual(JSON.parse(store.map.get('kiv.velmora.flags')).set, { taste: 0, rules: null, novelty: false, workbench: true });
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
  // A lock the frame sets once the check holds is kept for the page's life.
  flags.lock({ taste: false });
  assert.equal(featureFlags(fakeRoot(), { store }).held('taste'), true);
});
