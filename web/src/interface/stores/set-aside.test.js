import assert from 'node:assert/strict';
import { test } from 'node:test';
import { keptRecord, setAside } from './set-aside.js';
import { memoryStore } from './memory-store.js';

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
