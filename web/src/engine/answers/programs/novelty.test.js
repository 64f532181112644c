import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readNovelty } from './novelty.js';

test('a novelty keeps its nearest and what it rediscovers', () => {
  for (const name of ['novelty_fanout', 'novelty_far']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readNovelty(answer), { ok: true, value: answer }, name);
  }
});

test('a novelty without a number is a failure; a missing nearest or list reads as none', () => {
  assert.equal(readNovelty({ ok: true }).ok, false);
  assert.equal(readNovelty({ ok: false, error: 'no' }).error, 'no');
  const read = readNovelty({ ok: true, novelty: 0.5 }).value;
  assert.deepEqual([read.nearest, read.rediscovers], [null, []]);
});
