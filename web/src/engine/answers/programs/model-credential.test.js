import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readModelCredential } from './model-credential.js';

test('a kept credential reads as kept; an answer with an error as a failure', () => {
  assert.deepEqual(readModelCredential({ kept: true }), { ok: true, value: null });
  assert.deepEqual(readModelCredential(null), { ok: true, value: null });
  assert.deepEqual(readModelCredential({ error: 'no keyring' }), { ok: false, error: 'no keyring' });
});
