import assert from 'node:assert/strict';
import { test } from 'node:test';
import { UNSAVED_KEPT, flagInto, foundKey, foundRecord, isFoundRecord } from './found-state.js';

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

test('finds read only as a list of objects with whole counts from 0; any other is a record to set aside', () => {
  const cases = [
    [{}, true],
    [{ items: [{ kind: 'x' }], flagged: 1, saved: 0 }, true],
    [{ items: 'no' }, false],
    [{ items: [{ kind: 'x' }, 3] }, false],
    [{ flagged: -1 }, false],
    [{ saved: 1.5 }, false],
    [{ saved: '2' }, false],
  ];
  for (const [stored, reads] of cases) assert.equal(isFoundRecord(stored), reads, JSON.stringify(stored));
});

test('an unreadable record reads as empty; counts that are not whole numbers read 0', () => {
  assert.deepEqual(foundRecord('x'), { items: [], flagged: 0, saved: 0 });
  assert.deepEqual(foundRecord({ items: 'no', flagged: -1, saved: 1.5 }), { items: [], flagged: 0, saved: 0 });
});
