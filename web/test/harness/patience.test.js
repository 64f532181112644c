import assert from 'node:assert/strict';
import { test } from 'node:test';
import { slowdownOf } from './patience.js';

test('the slowdown is a positive number, 1 when unset or unreadable', () => {
  for (const [text, factor] of [
    [undefined, 1],
    ['', 1],
    ['3', 3],
    ['0.5', 0.5],
    ['0', 1],
    ['-2', 1],
    ['fast', 1],
  ]) {
    assert.equal(slowdownOf(text), factor, String(text));
  }
});
