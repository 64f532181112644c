import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readVariants } from './variants.js';

test("the engine's variants are read as it gave them, an unchecked verdict among them", () => {
  for (const name of ['variants_two', 'variants_smell', 'variants_wide_unchecked']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readVariants(answer), { ok: true, value: answer.candidates }, name);
  }
});

test("a program the engine cannot read gives its reason; a candidate that does not hold names itself", () => {
  const unreadable = engineAnswer('variants_unreadable');
  assert.deepEqual(readVariants(unreadable), { ok: false, error: unreadable.error });
  const [good] = engineAnswer('variants_two').candidates;
  const cases = [
    [{}, 'the variants answer holds no list of candidates'],
    [{ candidates: [good, { ...good, qasm: null }] }, 'variant 2: no program text'],
    [{ candidates: [{ ...good, changes: 'x twice' }] }, 'variant 1: no list of changes'],
    [{ candidates: [{ ...good, equivalence: undefined }] }, 'variant 1: no verdict on whether it is the same circuit'],
  ];
  for (const [answer, error] of cases) assert.deepEqual(readVariants(answer), { ok: false, error }, error);
});
