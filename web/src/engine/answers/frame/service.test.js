import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readServiceDescription } from './service.js';

// The job service is not the engine: its description is written by hand, as the service sends it.
test("the job service's description gives its receipt key, or none when it names no text", () => {
  const cases = [
    [{ receipt_key: 'k1', idempotency: { on: ['jobs'] } }, 'k1'],
    [{}, null],
    [{ receipt_key: 7 }, null],
  ];
  for (const [answer, receiptKey] of cases) assert.deepEqual(readServiceDescription(answer), { ok: true, value: { receiptKey } });
});

test('a description that is not an object is a failure', () => {
  for (const answer of [null, 'v1', [{ receipt_key: 'k1' }]]) assert.equal(readServiceDescription(answer).ok, false);
});
