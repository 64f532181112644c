import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readConvert } from './convert.js';

test('a refused conversion is a failure with the engine error', () => {
  const read = readConvert(engineAnswer('convert_bad_jeff'));
  assert.deepEqual([read.ok, read.error], [false, 'not a jeff module: 3 bytes: shorter than a segment table [Q700]']);
});

test('a conversion gives its program, the format version, the check word and the notes', () => {
  const cases = [
    [{ program: 'P', read: { version: '0.1' }, check: { verdict: { verdict: 'equivalent' } }, notes: [{ message: 'm', code: 'Q1' }] }, ['0.1', 'equivalent', 1]],
    [{ program: 'P', notes: 'none' }, [null, 'unchecked', 0]],
  ];
  for (const [answer, [version, check, notes]] of cases) {
    const read = readConvert(answer);
    assert.deepEqual([read.ok, read.value.program, read.value.version, read.value.check, read.value.notes.length], [true, 'P', version, check, notes]);
  }
  assert.equal(readConvert({ read: {} }).ok, false, 'no program');
});
