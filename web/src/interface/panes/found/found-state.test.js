import assert from 'node:assert/strict';
import { test } from 'node:test';
import { UNSAVED_KEPT, flagInto, foundKey, foundRecord, readFound } from './found-state.js';

const find = (n, kind = 'novel') => ({ kind, title: `find ${n}`, where: 'Workbench', why: '', source: `qubit[${n}] q;\n` });

test('a find is keyed by its kind and its trimmed program, or its trimmed title without one', () => {
  assert.equal(foundKey({ kind: 'route', title: 't', source: '  h q;\n' }), 'route:h q;');
  assert.equal(foundKey({ kind: 'aberration', title: ' rule 3 ' }), 'aberration:rule 3');
});

test('the same program under one kind is kept once, under two kinds twice; the flagged count grows per find added', () => {
  let { record, added } = flagInto(foundRecord(null), find(1));
  assert.equal(added, true);
  ({ record, added } = flagInto(record, { ...find(1), title: 'another title', source: '\nqubit[1] q;\n' }));
  assert.equal(added, false);
  ({ record, added } = flagInto(record, find(1, 'route')));
  assert.equal(added, true);
  assert.deepEqual(record.items.map((i) => [i.key, i.saved]), [['route:qubit[1] q;', false], ['novel:qubit[1] q;', false]]);
  assert.equal(record.flagged, 2);
});

test(`with ${UNSAVED_KEPT} unsaved finds a new one lets the oldest unsaved go and keeps every saved one`, () => {
  let record = foundRecord({ items: [], flagged: 0, saved: 0 });
  // Finds 0 to 41, of which 1 and 2 are saved: 40 unsaved, none let go yet.
  for (let n = 0; n < UNSAVED_KEPT + 2; n += 1) {
    record = flagInto(record, find(n)).record;
    if (n === 2) record = { ...record, items: record.items.map((i, k) => (k <= 1 ? { ...i, saved: true } : i)), saved: 2 };
  }
  const unsaved = (r) => r.items.filter((i) => !i.saved).map((i) => i.title);
  assert.equal(unsaved(record).length, UNSAVED_KEPT);
  assert.equal(unsaved(record).at(-1), 'find 0');
  record = flagInto(record, find(UNSAVED_KEPT + 2)).record;
  assert.equal(unsaved(record).length, UNSAVED_KEPT);
  assert.equal(unsaved(record).at(-1), 'find 3', 'the oldest unsaved one went');
  assert.equal(record.items[0].title, `find ${UNSAVED_KEPT + 2}`);
  assert.deepEqual(record.items.filter((i) => i.saved).map((i) => i.title), ['find 2', 'find 1']);
  assert.equal(record.flagged, UNSAVED_KEPT + 3);
});

test('finds read whole: every item of its kinds at every depth, the counts whole from 0; any other is a record to set aside', () => {
  // A find as the pane keeps it, and one the page kept before with only its kind, title, key and mark.
  const kept = { kind: 'route', title: 'a route', where: 'Improve', why: 'the same circuit', source: 'qubit q;', by: { kind: 'assistant', name: 'm' }, key: 'route:qubit q;', saved: true, note: 'look' };
  const bare = { kind: 'aberration', title: 'rule 3', key: 'aberration:rule 3', saved: false };
  const honest = [{}, { items: [] }, { items: [kept, bare], flagged: 2, saved: 1 }, { items: [{ ...kept, kind: 'a kind of a later page', by: { kind: 'origin' } }] }];
  for (const stored of honest) {
    const { ok, value } = readFound(stored);
    assert.deepEqual({ ok, value }, { ok: true, value: stored }, JSON.stringify(stored));
  }
  // Members of other names read, and are kept beside the finds, not among them.
  const later = readFound({ ...honest[3], items: [{ ...honest[3].items[0], later: 1, by: { kind: 'origin', later: 2 } }], later: [1] });
  assert.deepEqual([later.ok, later.value], [true, honest[3]]);
  const cases = [
    ['items that are a text', { items: 'no' }, 'items'],
    ['an item that is a number', { items: [kept, 3] }, 'items[1]'],
    ['an item that is null', { items: [null] }, 'items[0]'],
    ['a title that is an object', { items: [{ ...kept, title: { en: 'a route' } }] }, 'items[0].title'],
    ['a title left out', { items: [{ ...bare, title: undefined }] }, 'items[0].title'],
    ['a kind that is a number', { items: [{ ...kept, kind: 1 }] }, 'items[0].kind'],
    ['saved that is a text', { items: [{ ...kept, saved: 'yes' }] }, 'items[0].saved'],
    ['a program that is a list', { items: [{ ...kept, source: ['qubit q;'] }] }, 'items[0].source'],
    ['a note that is null', { items: [{ ...kept, note: null }] }, 'items[0].note'],
    ['a hand of no known kind', { items: [{ ...kept, by: { kind: 'robot' } }] }, 'items[0].by.kind'],
    ['a hand that is a text', { items: [{ ...kept, by: 'person' }] }, 'items[0].by'],
    ['a hand whose name is a number', { items: [bare, { ...kept, by: { kind: 'agent', name: 7 } }] }, 'items[1].by.name'],
    ['a negative count', { flagged: -1 }, 'flagged'],
    ['a fractional count', { saved: 1.5 }, 'saved'],
    ['a count that is a text', { saved: '2' }, 'saved'],
    ['a count past 2^53', { flagged: 2 ** 53 + 2 }, 'flagged'],
    ['a count that is null', { flagged: null }, 'flagged'],
  ];
  for (const [what, stored, fault] of cases) assert.deepEqual(readFound(JSON.parse(JSON.stringify(stored))), { ok: false, fault }, what);
});

test('a find that would not read back is not kept', () => {
  for (const item of [{ ...find(1), title: { en: 'x' } }, { ...find(2), by: { kind: 'robot' } }, { ...find(3), source: 42 }]) {
    const { record, added } = flagInto(foundRecord(null), item);
    assert.deepEqual([added, record.items, record.flagged], [false, [], 0], JSON.stringify(item));
  }
});

test('an unreadable record reads as empty; counts that are not whole numbers read 0', () => {
  assert.deepEqual(foundRecord('x'), { items: [], flagged: 0, saved: 0 });
  assert.deepEqual(foundRecord({ items: 'no', flagged: -1, saved: 1.5 }), { items: [], flagged: 0, saved: 0 });
});
