import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readQecCode, readQecDecode, readQecThreshold } from './qec.js';

test('a code answers its checks, decoders and certificate, with the whole answer for its seal', () => {
  const answer = engineAnswer('qec_code_surface3');
  const read = readQecCode(answer).value;
  assert.equal(read.answer, answer);
  assert.equal(read.code.n, 9);
  assert.ok(read.code.checks.length > 0 && read.code.checks.every(Array.isArray));
  assert.ok(read.code.decoders.includes('matching'));
  assert.equal(read.certificate.format, 'kiv.zuverur.distance/1');
  assert.equal(readQecCode({ result: { ok: true, code: { name: 'x' } } }).value.certificate, null);
});

test('a decode answers its correction and residual; a threshold its points, with no fit as null', () => {
  const one = readQecDecode(engineAnswer('qec_decode_one')).value.result;
  assert.deepEqual([one.correction, one.residual.logical], [[4], false]);
  assert.deepEqual(readQecDecode(engineAnswer('qec_decode_none')).value.result.correction, []);
  const threshold = readQecThreshold(engineAnswer('qec_threshold_short')).value.result;
  assert.equal(threshold.points.length, 9);
  assert.equal(threshold.fit, null);
  assert.ok(threshold.below_threshold.length > 0);
});

test('a refusal or an answer with no result answers why', () => {
  for (const reader of [readQecCode, readQecDecode, readQecThreshold]) {
    assert.deepEqual(reader({ error: 'no code surface:2' }), { ok: false, error: 'no code surface:2' });
    assert.deepEqual(reader({ request: {} }), { ok: false, error: 'the engine answered no error-correction result' });
  }
  assert.deepEqual(readQecCode({ result: {} }), { ok: false, error: 'the engine answered no code' });
});
