import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { sealCheck } from './seal-check.js';

const verifying = (verify) => ({ verify: async () => verify() });

test('a seal holds only when the engine verifies it; a check that cannot be made says why', async () => {
  const cases = [
    [() => engineAnswer('verify_bell'), { holds: true, failed: null }],
    [() => engineAnswer('verify_other_request'), { holds: false, failed: null }],
    [() => ({ valid: true, reasons: 'none' }), { holds: false, failed: 'verify: "reasons" is not a list' }],
    [() => { throw new Error('no verifier'); }, { holds: false, failed: 'no verifier' }],
  ];
  for (const [verify, expected] of cases) assert.deepEqual(await sealCheck(verifying(verify), {}), expected, JSON.stringify(expected));
});

test('a check made where the answer was sealed is read as the call’s answer, and the engine is not asked again', async () => {
  const refusing = { verify: async () => assert.fail('verify asked again') };
  const cases = [
    [engineAnswer('verify_bell'), { holds: true, failed: null }],
    [engineAnswer('verify_other_request'), { holds: false, failed: null }],
    [{ valid: true, reasons: 'none' }, { holds: false, failed: 'verify: "reasons" is not a list' }],
    [{ error: 'the job does not read' }, { holds: false, failed: 'the job does not read' }],
  ];
  for (const [made, expected] of cases) assert.deepEqual(await sealCheck(refusing, {}, made), expected, JSON.stringify(made).slice(0, 60));
});
