import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readDraw } from './draw.js';

test('a drawing keeps its text; an answer without one is a failure with the reason', () => {
  const answer = engineAnswer('draw_bell');
  assert.deepEqual(readDraw(answer), { ok: true, value: answer });
  assert.deepEqual(readDraw({ error: 'too wide' }), { ok: false, error: 'too wide' });
  assert.equal(readDraw({ text: 7 }).ok, false);
});
