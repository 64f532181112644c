import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readModels } from './models.js';

test('a list of models gives the ids in order, dropping entries without one', () => {
  assert.deepEqual(readModels({ data: [{ id: 'b' }, { name: 'x' }, { id: 'a' }] }), { ok: true, ids: ['b', 'a'] });
});

test('an error or an answer without its list is a failure', () => {
  assert.deepEqual(readModels({ error: 'unauthorised' }), { ok: false, error: 'unauthorised' });
  assert.equal(readModels({ data: 'none' }).ok, false);
});
