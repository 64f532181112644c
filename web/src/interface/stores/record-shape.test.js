import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fields, flag, listOf, mapOf, matching, number, oneOf, orNull, readShape, text, tuple, whole } from './record-shape.js';

const LESSON = fields({ passed: flag }, { checks: whole(), note: orNull(text) });
const RECORD = fields({ lessons: mapOf(LESSON, matching(/^[a-z]+$/)) }, { order: listOf(text), at: tuple(whole(), number), kind: oneOf('a', 'b') });
const fault = (value) => readShape(RECORD, JSON.parse(JSON.stringify(value))).fault ?? null;

test('a value read by its shape names the first place it does not hold, at any depth', () => {
  const cases = [
    [{ lessons: {} }, null],
    [{ lessons: { one: { passed: true, checks: 0, note: null } }, order: [], at: [0, -1.5], kind: 'b', later: { any: 'thing' } }, null],
    [null, ''],
    [[], ''],
    [{}, 'lessons'],
    [{ lessons: { one: {} } }, 'lessons.one.passed'],
    [{ lessons: { one: { passed: 'yes' } } }, 'lessons.one.passed'],
    [{ lessons: { one: { passed: true, checks: 2 ** 53 } } }, 'lessons.one.checks'],
    [{ lessons: { one: { passed: true, checks: -1 } } }, 'lessons.one.checks'],
    [{ lessons: { one: { passed: true, checks: 1.5 } } }, 'lessons.one.checks'],
    [{ lessons: { One: { passed: true } } }, 'lessons.One'],
    [{ lessons: {}, order: ['a', 1] }, 'order[1]'],
    [{ lessons: {}, order: 'a' }, 'order'],
    [{ lessons: {}, at: [1] }, 'at'],
    [{ lessons: {}, at: [1, 2, 3] }, 'at'],
    [{ lessons: {}, at: [1, '2'] }, 'at[1]'],
    [{ lessons: {}, kind: 'A' }, 'kind'],
    [{ lessons: {}, kind: null }, 'kind'],
  ];
  for (const [value, place] of cases) assert.equal(fault(value), place, JSON.stringify(value));
  // JSON reads a number past the double's range as Infinity, which is no number.
  assert.equal(readShape(RECORD, JSON.parse('{"lessons":{},"at":[1,1e400]}')).fault, 'at[1]');
});

test('only a record’s own members count: names every object inherits are not found on it', () => {
  const shape = fields({ constructor: text }, { toString: text });
  assert.equal(readShape(shape, {}).fault, 'constructor');
  assert.equal(readShape(shape, JSON.parse('{"constructor":"c"}')).ok, true);
  assert.equal(readShape(shape, JSON.parse('{"constructor":"c","toString":1}')).fault, 'toString');
  assert.equal(readShape(mapOf(flag), JSON.parse('{"__proto__":"x"}')).fault, '__proto__');
});
