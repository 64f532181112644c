import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readSigner } from './signer.js';

test("the engine's did is the signer; anything else is a failure that names it", () => {
  const { did } = engineAnswer('signer');
  assert.deepEqual(readSigner(did), { ok: true, value: did });
  for (const value of ['', null, undefined, { did }, 'z6Mk-without-scheme']) {
    const read = readSigner(value);
    assert.equal(read.ok, false, JSON.stringify(value));
    assert.match(read.error, /not a did text/);
  }
});
