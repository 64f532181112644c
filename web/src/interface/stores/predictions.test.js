import assert from 'node:assert/strict';
import { test } from 'node:test';
import { predictionsRecord, readPredictions } from './predictions.js';
import { memoryStore } from './memory-store.js';

test('kept predictions read whole: each its time, whether it was right and how far off, from 0 to 1', () => {
  const honest = [[], [{ at: 1765000000000, right: true, off: 0 }, { at: 1765000000001, right: false, off: 1 }]];
  for (const kept of honest) assert.deepEqual(readPredictions(kept), { ok: true, value: kept }, JSON.stringify(kept));
  // A member of another name reads, and is kept beside the predictions, not among them.
  const later = readPredictions([{ ...honest[1][0], later: 'kept' }]);
  assert.deepEqual([later.ok, later.value], [true, [honest[1][0]]]);
  const one = { at: 1, right: true, off: 0.25 };
  const cases = [
    [{}, ''],
    [[one, 3], '[1]'],
    [[one, null], '[1]'],
    [[{ ...one, right: 'yes' }], '[0].right'],
    [[{ ...one, off: 1.5 }], '[0].off'],
    [[{ ...one, off: -0.1 }], '[0].off'],
    [[{ ...one, off: '0.2' }], '[0].off'],
    [[{ ...one, at: 2 ** 60 }], '[0].at'],
    [[{ bits: '00', share: 0.5 }], '[0].at'],
  ];
  for (const [kept, fault] of cases) assert.deepEqual(readPredictions(kept), { ok: false, fault }, JSON.stringify(kept));
});

test('predictions that do not read are set aside as they were; the next one kept leaves them there', () => {
  const text = '[{"at":1,"right":true,"off":0.2},{"at":2,"right":"no","off":0.1}]';
  const store = memoryStore({ 'kiv.velmora.predictions': text });
  const record = predictionsRecord(store);
  assert.deepEqual([record.unread, record.value], [true, []]);
  assert.equal(record.write([{ at: 3, right: true, off: 0 }]), true);
  assert.deepEqual(predictionsRecord(store).asides(), [{ key: 'kiv.velmora.predictions-set-aside', text }]);
  assert.equal(predictionsRecord(store).unread, false);
});
