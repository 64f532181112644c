import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readRewriteExplain, readRewriteOptions } from './rewrite.js';

test('the engine’s rewrites read as they came, none for a program without gates', () => {
  const answer = engineAnswer('rewrite_options');
  assert.deepEqual(readRewriteOptions(answer), { ok: true, value: { options: answer.options, note: null, unread: null } });
  assert.deepEqual(readRewriteOptions(engineAnswer('rewrite_no_gates')).value.options, []);
});

test('a note is trimmed, an unread program says why, a refusal is a failure with its error', () => {
  assert.equal(readRewriteOptions({ ok: true, options: [], note: '  too wide to check  ' }).value.note, 'too wide to check');
  assert.equal(readRewriteOptions({ ok: true, note: '  ' }).value.note, null);
  assert.equal(readRewriteOptions({ ok: true, unread: 'line 2: unknown gate hx' }).value.unread, 'line 2: unknown gate hx');
  assert.deepEqual(readRewriteOptions({ ok: false, error: 'no such call' }), { ok: false, error: 'no such call' });
});

test('options that are not options fail with their reason', () => {
  assert.deepEqual(readRewriteOptions({ ok: true, options: [null] }), { ok: false, error: 'rewrite: an option is not an object' });
  assert.deepEqual(readRewriteOptions({ ok: true, options: [{ gates: 3 }] }), { ok: false, error: 'rewrite: "gates" is not a list' });
});

test("the engine's chains read as they came: each side's steps, found and not reordered", () => {
  for (const name of ['explain_variant_every', 'explain_variant_only', 'explain_model_short']) {
    const answer = engineAnswer(name);
    const { ok, value: read } = readRewriteExplain(answer);
    assert.deepEqual([ok, read.found, read.reordered], [true, true, false], name);
    assert.deepEqual(read.a_steps, answer.a_steps, name);
    assert.deepEqual(read.b_steps, answer.b_steps, name);
  }
});

test('a chain not found, a refusal, and steps that are not steps', () => {
  assert.deepEqual([readRewriteExplain({ ok: true, found: 'yes' }).value.found, readRewriteExplain({ ok: true }).value.a_steps], [false, []]);
  assert.deepEqual(readRewriteExplain({ ok: false, error: 'line 2: unknown gate hx' }), { ok: false, error: 'line 2: unknown gate hx' });
  assert.deepEqual(readRewriteExplain({ ok: true, a_steps: 'cancel' }), { ok: false, error: 'rewrite: "a_steps" is not a list' });
  assert.deepEqual(readRewriteExplain({ ok: true, b_steps: [null] }), { ok: false, error: 'rewrite: a step of the chain is not an object' });
});
