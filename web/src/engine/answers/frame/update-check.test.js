import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readUpdateCheck } from './update-check.js';

test('a copy that does not update itself says why', () => {
  const answer = engineAnswer('update_check');
  assert.deepEqual(readUpdateCheck(answer), { ok: true, value: { state: 'off', why: answer.reason } });
});

test('an available update comes with both versions', () => {
  assert.deepEqual(readUpdateCheck({ state: 'available', version: '1.4.0', current: '1.3.2' }), {
    ok: true,
    value: { state: 'available', version: '1.4.0', current: '1.3.2', why: '' },
  });
});

test('a failed check, or one that says too little, is a failure', () => {
  const cases = [
    [{ error: 'no network' }, 'no network'],
    [{}, 'the update check answered no state'],
    [null, 'the update check answered no state'],
    [{ state: 'available', version: '1.4.0' }, 'the update check found an update but did not say its version and this one'],
  ];
  for (const [answer, error] of cases) assert.deepEqual(readUpdateCheck(answer), { ok: false, error }, JSON.stringify(answer));
});
