import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readRewriteOptions } from './rewrite.js';

test('the engine’s rewrites read as they came, none for a program without gates', () => {
  const answer = engineAnswer('rewrite_options');
  assert.deepEqual(readRewriteOptions(answer), { ok: true, options: answer.options, note: null, unread: null });
  assert.deepEqual(readRewriteOptions(engineAnswer('rewrite_no_gates')).options, []);
});

test('a note is trimmed, an unread program says why, a refusal is a failure with its error', () => {
  assert.equal(readRewriteOptions({ ok: true, options: [], note: '  too wide to check  ' }).note, 'too wide to check');
  assert.equal(readRewriteOptions({ ok: true, note: '  ' }).note, null);
  assert.equal(readRewriteOptions({ ok: true, unread: 'line 2: unknown gate hx' }).unread, 'line 2: unknown gate hx');
  assert.deepEqual(readRewriteOptions({ ok: false, error: 'no such call' }), { ok: false, error: 'no such call' });
});

test('options that are not options fail with their reason', () => {
  assert.throws(() => readRewriteOptions({ ok: true, options: [null] }), /rewrite: an option is not an object/);
  assert.throws(() => readRewriteOptions({ ok: true, options: [{ gates: 3 }] }), /rewrite: "gates" is not a list/);
});
