import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { fixFor, fixFromVariants } from './smell-fix.js';

test('the fix of a smell is the candidate whose one change is that smell', () => {
  const same = { verdict: 'equivalent', how: 'tableau', why: '' };
  const candidates = [
    { qasm: 'both', changes: ['a', 'b'], equivalence: same },
    { qasm: 'b only', changes: ['b'], equivalence: same },
    { qasm: 'a only', changes: ['a'], equivalence: same },
  ];
  assert.equal(fixFor(candidates, 'a').qasm, 'a only');
  assert.equal(fixFor(candidates, 'c'), null);
  assert.equal(fixFor([], 'a'), null);
});

test('a candidate the engine did not find equivalent is no fix', () => {
  const wide = { verdict: 'unchecked', how: 'none', why: '30 qubits and not both Clifford: wider than this check runs (22 qubits)' };
  for (const equivalence of [wide, { verdict: 'different', how: 'random', why: '' }]) {
    assert.equal(fixFor([{ qasm: 'a only', changes: ['a'], equivalence }], 'a'), null, JSON.stringify(equivalence));
  }
});

test("from the engine's variants: a checked fix is offered, an unchecked one is not, an unread answer says why", () => {
  const smell = 'h on qubit 0 twice in a row (lines 5 and 6): together they do nothing';
  const fixed = fixFromVariants(engineAnswer('variants_smell'), smell);
  assert.equal(fixed.ok, true);
  assert.doesNotMatch(fixed.value.qasm, /h q\[0\];\s*h q\[0\];/);
  const wide = 'h on qubit 0 twice in a row (lines 4 and 5): together they do nothing';
  assert.deepEqual(fixFromVariants(engineAnswer('variants_wide_unchecked'), wide), { ok: true, value: null });
  assert.deepEqual(fixFromVariants({}, smell), { ok: false, error: 'the variants answer holds no list of candidates' });
});
