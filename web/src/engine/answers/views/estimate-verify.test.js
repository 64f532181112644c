import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readEstimateVerify } from './estimate-verify.js';

test('seals that hold and seals that do not, as the engine said', () => {
  const held = readEstimateVerify(engineAnswer('estimate_verify_clifford_t')).value;
  assert.deepEqual([held.valid, held.signed, held.receipts, held.reproduced, held.estimates], [true, true, true, true, 5]);
  const broken = readEstimateVerify(engineAnswer('estimate_verify_other_request')).value;
  assert.deepEqual([broken.valid, broken.signed, broken.estimates], [false, false, 0]);
  assert.match(broken.rerun_error, /\[QE05\]$/);
});

test('members that are not what they should be count as no; a non-object fails', () => {
  const read = readEstimateVerify({ valid: 1, signer: 5, estimates: -2 }).value;
  assert.deepEqual([read.valid, read.signer, read.estimates], [false, null, 0]);
  assert.deepEqual(readEstimateVerify('valid'), { ok: false, error: 'estimate_verify: the answer is not an object' });
});
