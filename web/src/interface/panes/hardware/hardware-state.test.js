import assert from 'node:assert/strict';
import { test } from 'node:test';
import { askProvider, choose, followed, following, hardwareState, nextPause, startWatching, stopWatching, stopWith } from './hardware-state.js';

test('choosing a provider names where runs happen; choosing none goes back to "your hardware"', () => {
  const state = hardwareState();
  assert.equal(state.where, 'your hardware');
  choose(state, 'lab');
  assert.deepEqual([state.provider, state.where], ['lab', 'your provider lab']);
  for (const none of [null, undefined, '']) {
    choose(state, none);
    assert.equal(state.where, 'your hardware', String(none));
  }
});

test('pauses grow by half up to the longest', () => {
  const state = hardwareState({ first: 2000, most: 10000 });
  const pauses = [state.first];
  for (let i = 0; i < 5; i += 1) pauses.push(nextPause(state, pauses.at(-1)));
  assert.deepEqual(pauses, [2000, 3000, 4500, 6750, 10000, 10000]);
});

test('a job ends being followed with its stop mark cleared; a job is watched once', () => {
  const state = hardwareState();
  following(state, 'pj-1');
  stopWith(state, 'later');
  assert.deepEqual([state.current, state.stop], ['pj-1', 'later']);
  followed(state);
  assert.deepEqual([state.current, state.stop], [null, null]);
  assert.equal(startWatching(state, 'pj-1'), true);
  assert.equal(startWatching(state, 'pj-1'), false);
  stopWatching(state, 'pj-1');
  assert.equal(startWatching(state, 'pj-1'), true);
});

test('each provider command is asked by name with its values and read by its own reader', async () => {
  const asked = [];
  const commands = {
    providersList: async (...values) => (asked.push(['providersList', ...values]), { providers: [{ name: 'lab' }], registry: '/etc/p.json' }),
    providerJob: async (...values) => (asked.push(['providerJob', ...values]), { id: 'pj-1', status: 'failed', error: 'calibration lost' }),
    providerEstimate: async (...values) => (asked.push(['providerEstimate', ...values]), { error: 'no such provider' }),
  };
  assert.deepEqual((await askProvider(commands, 'providersList')).value.registry, '/etc/p.json');
  assert.equal((await askProvider(commands, 'providerJob', 'pj-1', false)).value.job.status, 'failed');
  assert.deepEqual(await askProvider(commands, 'providerEstimate', 'lab', {}), { ok: false, error: 'no such provider' });
  assert.deepEqual(asked, [['providersList'], ['providerJob', 'pj-1', false], ['providerEstimate', 'lab', {}]]);
});
