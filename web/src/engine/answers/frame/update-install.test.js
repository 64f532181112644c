import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readUpdateInstall } from './update-install.js';

test('an install answers only when it failed', () => {
  assert.deepEqual(readUpdateInstall({ error: 'no update is waiting: check for one first' }), {
    ok: false,
    error: 'no update is waiting: check for one first',
  });
  assert.deepEqual(readUpdateInstall({ error: { code: 7 } }), { ok: false, error: '{"code":7}' });
  for (const answer of [{}, { error: null }, null]) assert.equal(readUpdateInstall(answer).ok, true, JSON.stringify(answer));
});
