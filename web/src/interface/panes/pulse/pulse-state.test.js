import assert from 'node:assert/strict';
import { test } from 'node:test';
import { begin, drawn, end, pulseState } from './pulse-state.js';

test('one operation at a time; a drawing is remembered until cleared', () => {
  const state = pulseState();
  assert.equal(begin(state), true);
  assert.equal(begin(state), false);
  end(state);
  assert.equal(begin(state), true);
  assert.equal(state.drawn, false);
  drawn(state, true);
  assert.equal(state.drawn, true);
  drawn(state, false);
  assert.equal(state.drawn, false);
});
