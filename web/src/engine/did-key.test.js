import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../test/harness/engine-answers.js';
import { didOfKey } from './did-key.js';

test('the did:key of a receipt key is the one the engine names for it', () => {
  // The engine's own signer and a seal it made with that key.
  const { did } = engineAnswer('signer');
  const key = engineAnswer('discover_start_workbench').archive.entries[0].sealed.receipt.key;
  assert.match(did, /^did:key:z6Mk/);
  assert.equal(didOfKey(key), did);
  for (const notKey of [key.toUpperCase(), key.slice(2), `${key}00`, 42, null]) assert.equal(didOfKey(notKey), null, String(notKey));
});
