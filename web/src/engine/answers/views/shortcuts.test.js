import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readShortcuts } from './shortcuts.js';

test('the routes, the cheapest route to counts, the summary and the note', () => {
  const answer = engineAnswer('shortcuts_quick');
  const { ok, value: read } = readShortcuts(answer);
  assert.equal(ok, true);
  assert.deepEqual(read.routes, answer.routes);
  assert.equal(read.cheapestRoute, 'statevector');
  assert.equal(read.summary, answer.summary);
  assert.equal(read.note, answer.note);
});

test('an unreadable program is the engine’s refusal; missing parts read as none', () => {
  assert.deepEqual(readShortcuts(engineAnswer('shortcuts_bad')), { ok: true, value: { unread: 'line 2: unknown gate hx [Q103]' } });
  const bare = readShortcuts({ ok: true }).value;
  assert.deepEqual([bare.routes, bare.cheapestRoute, bare.summary, bare.note, bare.unread], [[], null, '', null, null]);
  assert.deepEqual(readShortcuts({ ok: true, routes: ['mps'] }), { ok: false, error: 'shortcuts: a route is not an object' });
});
