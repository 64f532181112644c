import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readNovelty } from './novelty.js';

// Each match keeps the engine's members and gains the code of its route, the one member the
// page decides on (the engine's fan-out GHZ is another route to the chain's state).
test('a novelty keeps its nearest and what it rediscovers, each match with its route code', () => {
  for (const name of ['novelty_fanout', 'novelty_far']) {
    const answer = engineAnswer(name);
    const withCodes = { ...answer, rediscovers: answer.rediscovers.map((r) => ({ ...r, code: r.route_code })) };
    assert.deepEqual(readNovelty(answer), { ok: true, value: withCodes }, name);
  }
  assert.deepEqual(
    readNovelty(engineAnswer('novelty_fanout')).value.rediscovers.map((r) => r.code),
    ['different_route'],
  );
});

test('a novelty without a number is a failure; a missing nearest or list reads as none', () => {
  assert.equal(readNovelty({ ok: true }).ok, false);
  assert.equal(readNovelty({ ok: false, error: 'no' }).error, 'no');
  const read = readNovelty({ ok: true, novelty: 0.5 }).value;
  assert.deepEqual([read.nearest, read.rediscovers], [null, []]);
});
