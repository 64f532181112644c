import assert from 'node:assert/strict';
import { test } from 'node:test';
import { INPUT_DEFAULT, clampInput, declaredInputs, inputValue, readInputs } from './generator-inputs.js';

test('integer inputs are declared one a line, with or without a width; other types declare nothing', () => {
  const cases = [
    ['input uint[16] n;\ninput int k;', ['n', 'k']],
    ['input float x;', []],
    ['  input uint n ;  // the size', ['n']],
    ['input int[8] _a1;\nqubit[n] q;\ninput uint b;', ['_a1', 'b']],
    ['input uint[16]n;', []],
    ['input uint 2n;', []],
    ['// input uint n;', []],
    ['input uint n', []],
    ['input uint n;\ninput uint n;', ['n']],
    [42, []],
    [null, []],
  ];
  for (const [program, names] of cases) assert.deepEqual(declaredInputs(program), names, JSON.stringify(program));
});

test('a value is rounded to a whole number within 0..4096, and 0 when it is not a number', () => {
  const cases = [
    ['5000', 4096],
    ['abc', 0],
    ['2.6', 3],
    ['2.4', 2],
    ['-3', 0],
    ['', 0],
    [' 7 ', 7],
    ['4096', 4096],
    [2.5, 3],
  ];
  for (const [raw, value] of cases) assert.equal(clampInput(raw), value, JSON.stringify(raw));
});

test('an input without a finite stored number is read at the default', () => {
  assert.equal(inputValue({ n: 9 }, 'n'), 9);
  assert.equal(inputValue({ n: 9 }, 'k'), INPUT_DEFAULT);
  assert.equal(inputValue({ n: '9' }, 'n'), INPUT_DEFAULT);
  assert.equal(inputValue({ n: null }, 'n'), INPUT_DEFAULT);
  assert.equal(inputValue(null, 'n'), INPUT_DEFAULT);
  assert.equal(INPUT_DEFAULT, 4);
});

test('kept values read whole: a whole number from 0 to 4096 for each input by its name, or they are set aside', () => {
  for (const kept of [{}, { n: 9 }, { n: 0, _k2: 4096, gone: 4 }]) assert.deepEqual(readInputs(kept), { ok: true, value: kept }, JSON.stringify(kept));
  const cases = [
    [{ n: '9' }, 'n'],
    [{ n: null }, 'n'],
    [{ n: 2.5 }, 'n'],
    [{ n: -1 }, 'n'],
    [{ n: 4097 }, 'n'],
    [{ n: 1e300 }, 'n'],
    [{ n: [9] }, 'n'],
    [{ n: 9, '2k': 3 }, '2k'],
    [{ n: { value: 9 } }, 'n'],
  ];
  for (const [kept, fault] of cases) assert.deepEqual(readInputs(kept), { ok: false, fault }, JSON.stringify(kept));
});
