import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isObject } from './reading.js';

test('only a plain object is an object', () => {
  const cases = [
    [{}, true],
    [{ a: 1 }, true],
    [null, false],
    [[], false],
    ['{}', false],
    [7, false],
    [undefined, false],
  ];
  for (const [value, expected] of cases) assert.equal(isObject(value), expected, JSON.stringify(value));
});
