import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readEquivalent } from './equivalent.js';

test('a verdict on two programs keeps its word, how and why', () => {
  for (const name of ['equivalent_model_short', 'equivalent_model_other']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readEquivalent(answer), { ok: true, value: answer }, name);
  }
});

test('an answer without a verdict is a failure; one without how or why has them empty', () => {
  assert.equal(readEquivalent({ how: 'exact' }).ok, false);
  assert.deepEqual(readEquivalent({ verdict: 'equivalent' }), { ok: true, value: { verdict: 'equivalent', how: '', why: '' } });
});
