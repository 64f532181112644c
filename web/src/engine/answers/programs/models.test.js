import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readModels } from './models.js';

test('a list of models gives the ids in order, dropping entries without one; no list, no ids', () => {
  assert.deepEqual(readModels({ data: [{ id: 'b' }, { name: 'x' }, { id: 'a' }] }), { ok: true, value: ['b', 'a'] });
  assert.deepEqual(readModels({ object: 'list' }), { ok: true, value: [] });
});

test('an error without a list is a failure with the reason', () => {
  assert.deepEqual(readModels({ error: 'unauthorised' }), { ok: false, error: 'unauthorised' });
  assert.deepEqual(readModels({ error: { message: 'no key' } }), { ok: false, error: 'no key' });
});
