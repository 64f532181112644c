import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readVerify } from './verify.js';

test('a verified job, a job that does not verify and a landscape check keep what the engine said', () => {
  const valid = readVerify(engineAnswer('verify_bell')).value;
  assert.equal(valid.valid, true);
  assert.deepEqual(valid.reasons, []);
  assert.match(valid.signer, /^did:key:/);
  // A result sealed under a request whose program does not read: the seal does not bind it, and
  // the engine would refuse the request, in its own words.
  const other = readVerify(engineAnswer('verify_other_request')).value;
  assert.deepEqual(other.reasons, ['digest_mismatch', 'request_refused']);
  assert.equal(other.request_refused.code, 'Q103');
  assert.equal(readVerify(engineAnswer('verify_landscape_example_run')).value.landscape.op, 'run');
});

test('an unsigned answer has no key, form or signer; a valid that is not true is not valid', () => {
  const unsigned = readVerify(engineAnswer('verify_answer_seal')).value;
  assert.deepEqual([unsigned.valid, unsigned.key, unsigned.form, unsigned.signer], [false, null, null, null]);
  assert.equal(readVerify({ valid: 'yes' }).value.valid, false);
});

test('an answer that is no verification fails with its reason', () => {
  for (const [answer, reason] of [
    [null, 'verify: the answer is not an object'],
    [[], 'verify: the answer is not an object'],
    [{ valid: true, reasons: 'none' }, 'verify: "reasons" is not a list'],
    [{ valid: false, reasons: [3] }, 'verify: a reason is not a text'],
  ]) {
    assert.deepEqual(readVerify(answer), { ok: false, error: reason });
  }
});

test("a landscape's check: its problems, and recomputed only when the whole or each of its parts was", () => {
  assert.equal(readVerify(engineAnswer('verify_landscape_example_run')).value.landscape.recomputed, true);
  assert.equal(readVerify(engineAnswer('verify_landscape_example_sweep')).value.landscape.recomputed, false);
  const mixed = engineAnswer('verify_landscape_mixed');
  assert.deepEqual(readVerify(mixed).value.landscape.problems, mixed.landscape.problems);
  for (const [said, whole] of [[true, true], [{ energy: true, plan: false }, false], [{}, false], [false, false], [undefined, false]]) {
    assert.equal(readVerify({ valid: true, landscape: { recomputed: said } }).value.landscape.recomputed, whole, JSON.stringify(said));
  }
  assert.deepEqual(readVerify({ landscape: 'run' }), { ok: false, error: 'verify: "landscape" is not an object' });
  assert.deepEqual(readVerify({ landscape: { problems: [1] } }), { ok: false, error: 'verify: a landscape problem is not a text' });
});
