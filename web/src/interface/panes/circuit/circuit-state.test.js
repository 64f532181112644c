import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readPicture } from '../../../engine/answers/instruments/picture.js';
import { beginRefresh, circuitState, descriptionOf, isNewest } from './circuit-state.js';

test('only the newest refresh is shown', () => {
  const state = circuitState();
  const first = beginRefresh(state);
  assert.equal(isNewest(state, first), true);
  const second = beginRefresh(state);
  assert.deepEqual([isNewest(state, first), isNewest(state, second)], [false, true]);
});

test('the drawing is described by the engine, or by why it could not be', () => {
  const described = descriptionOf(readPicture(engineAnswer('picture_description'), 'description'));
  assert.ok(described.startsWith('A circuit on 2 qubits and 2 classical bits'));
  assert.equal(descriptionOf(readPicture(engineAnswer('picture_broken'), 'description')), 'line 3: unknown gate foo [Q103]');
});
