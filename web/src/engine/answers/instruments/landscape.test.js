import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readLandscape } from './landscape.js';

test("each operation's answer is read with its result and the whole answer for its receipt", () => {
  for (const name of ['landscape_example_run', 'landscape_example_replay', 'landscape_example_sweep', 'landscape_example_compare']) {
    const answer = engineAnswer(name);
    const read = readLandscape(answer);
    assert.equal(read.ok, true, name);
    assert.equal(read.value.answer, answer, name);
    assert.equal(typeof read.value.result.member.id, 'string', name);
    assert.ok(Array.isArray(read.value.result.rows), name);
  }
  assert.ok(readLandscape(engineAnswer('landscape_example_sweep')).value.result.rows.length > 0);
});

test('a refusal answers its reason; an answer with no result is a failure too', () => {
  assert.deepEqual(readLandscape(engineAnswer('landscape_unread')), { ok: false, error: 'Line 1: `vars` takes one whole number.' });
  assert.deepEqual(readLandscape({ request: {} }), { ok: false, error: 'the engine answered no landscape result' });
});
