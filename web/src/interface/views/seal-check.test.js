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
