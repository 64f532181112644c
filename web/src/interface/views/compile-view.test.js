import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkCell, checkTitle, countCell, offerNote, smallNumber, summaryText } from './compile-view.js';

test('small numbers: two decimals, a negative exponent as a superscript power of ten', () => {
  const cases = [
    [1e-6, '1.00·10⁻⁶'],
    [2.346e-12, '2.35·10⁻¹²'],
    [0.05, '5.00·10⁻²'],
    [2.5, '2.50e+0'],
    [12345, '1.23e+4'],
    [0, '0'],
    [null, ''],
    [undefined, ''],
  ];
  for (const [value, words] of cases) assert.equal(smallNumber(value), words, String(value));
});

test('a count shows its value after the pass when unchanged, else before→after; a check its distance', () => {
  assert.equal(countCell(4, 4), '4');
  assert.equal(countCell(7, 3), '7→3');
  assert.equal(countCell(undefined, 2), '2');
  assert.equal(checkCell({ verdict: 'approximate', distance: 3e-7 }), 'approximate · 3.00·10⁻⁷');
  assert.equal(checkCell({ verdict: 'skipped' }), 'skipped');
  assert.equal(checkTitle({ how: 'not run', why: 'the circuit is too wide' }), 'not run: the circuit is too wide');
  assert.equal(checkTitle({ how: 'proof' }), 'proof');
});

test('the summary: verdict, bound, budget, what was spent, the whole distance and the certificate', () => {
  const approximate = {
    verdict: 'approximate',
    epsilon: { rotations: 2, each: 5e-7, bound: 9.5e-7, budget: 1e-6 },
    whole: { distance: 8e-7 },
  };
  assert.equal(
    summaryText(approximate, true),
    'Approximate: within 9.50·10⁻⁷ of the program, up to a global phase (budget 1.00·10⁻⁶; 2 rotations, 5.00·10⁻⁷ each). The whole output measured against the program: 8.00·10⁻⁷. The certificate verifies.',
  );
  const one = { verdict: 'approximate', epsilon: { rotations: 1, each: 1e-6, bound: 1e-6, budget: 1e-6 } };
  assert.match(summaryText(one, true), /; 1 rotation, 1\.00·10⁻⁶ each\)\. The certificate verifies\.$/);
  const proved = { verdict: 'composition', epsilon: { rotations: 0, bound: 0, budget: 1e-6 } };
  assert.equal(
    summaryText(proved, false),
    'Proved: within 0 of the program, up to a global phase (budget 1.00·10⁻⁶; nothing approximated). The certificate DOES NOT VERIFY.',
  );
});

test('the offer’s note names the basis, level, bound, budget and T count', () => {
  const certificate = { basis: 'clifford_t', level: 2, epsilon: { bound: 5e-7, budget: 1e-6 }, output: { counts: { t_count: 14 } } };
  assert.equal(offerNote(certificate, {}), 'Compiled to Clifford+T at level 2: within 5.00·10⁻⁷ of the program (budget 1.00·10⁻⁶), 14 T gates; every pass checked.');
  assert.match(offerNote({ epsilon: {}, output: { counts: { t_count: 0 } } }, { basis: 'standard', level: 1 }), /^Compiled to the standard gates at level 1:/);
});
