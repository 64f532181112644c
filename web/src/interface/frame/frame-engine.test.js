import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { awaitedClient, signerOf } from './frame-engine.js';

test("the panes get the engine's did, or a failure that says why there is none", async () => {
  const { did } = engineAnswer('signer');
  assert.equal(await signerOf({ signer: async () => did }), did);
  await assert.rejects(signerOf({ signer: async () => '' }), /not a did text/);
  await assert.rejects(signerOf({ signer: async () => Promise.reject(new Error('no key')) }), /no key/);
});

test('every operation of the awaited client waits for the client, then is its', async () => {
  let resolve;
  const later = new Promise((r) => (resolve = r));
  const base = { where: 'this computer', lint: async () => 'base' };
  const client = awaitedClient(base, () => later);
  assert.equal(client.where, 'this computer');
  const answered = client.lint('q');
  resolve({ lint: async (q) => `late ${q}`, instance: async (p) => `written ${p}` });
  assert.equal(await answered, 'late q');
  assert.equal(await client.instance('p'), 'written p');
});
