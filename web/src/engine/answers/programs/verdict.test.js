import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readVerdict } from './verdict.js';

test('a verdict keeps every member the engine gives', () => {
  for (const name of ['verdict_refused', 'verdict_service_result']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readVerdict(answer), { ok: true, value: answer }, name);
  }
});

test('a verdict without a level is a failure; a missing statement reads empty and missing lists empty', () => {
  assert.equal(readVerdict({ statement: 'Refused.' }).ok, false);
  assert.equal(readVerdict({ level: 'refused' }).value.statement, '');
  assert.equal(readVerdict(null).ok, false);
  const { value: verdict } = readVerdict({ level: 'executed', statement: 'Ran.', holds: 'yes' });
  assert.deepEqual([verdict.holds, verdict.intent, verdict.repairs], [null, [], []]);
});
