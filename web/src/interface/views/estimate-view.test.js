import assert from 'node:assert/strict';
import { test } from 'node:test';
import { compactNumber, countsText, durationText, errorSplitText, perRotation, receiptText, shortExp, tickDurationText } from './estimate-view.js';

test('runtimes in the unit that keeps them readable, days and years through the texts', () => {
  const cases = [
    [NaN, '—'],
    [Infinity, '—'],
    [undefined, '—'],
    [2.5e-7, '0.3 µs'],
    [0.0005, '500.0 µs'],
    [0.001, '1.0 ms'],
    [0.25, '250.0 ms'],
    [1, '1.00 s'],
    [59.994, '59.99 s'],
    [90, '1.5 min'],
    [3599, '60.0 min'],
    [3600, '1.0 h'],
    [86_400, '1.0 days'],
    [31_557_599, '365.2 days'],
    [31_557_600, '1.0 years'],
    [3.2e9, '101.4 years'],
  ];
  for (const [seconds, words] of cases) assert.equal(durationText(seconds), words, String(seconds));
});

test('ticks at powers of ten keep each unit longer than the duration rule', () => {
  const cases = [
    [1e-6, '1 µs'],
    [1e-4, '100 µs'],
    [1e-3, '1 ms'],
    [0.1, '100 ms'],
    [1, '1 s'],
    [100, '100 s'],
    [1000, '17 min'],
    [1e4, '167 min'],
    [1e5, '28 h'],
    [1e6, '12 days'],
    [1e7, '116 days'],
    [1e8, '3.2 years'],
    [1e9, '32 years'],
    [1e11, '3200 years'],
  ];
  for (const [seconds, words] of cases) assert.equal(tickDurationText(seconds), words, String(seconds));
});

test('small probabilities with one decimal; counts grouped, then in the largest unit reached', () => {
  assert.deepEqual([undefined, null, 0, 1e-3, 0.00123456, 0.5].map(shortExp), ['—', '—', '0', '1.0e-3', '1.2e-3', '5.0e-1']);
  const cases = [
    [NaN, '—'],
    [0, '0'],
    [9999, '9,999'],
    [10_000, '10K'],
    [12_500, '13K'],
    [99_999, '100K'],
    [1_000_000, '1.0M'],
    [3.4e8, '340M'],
    [2.5e9, '2.5G'],
    [7e12, '7.0T'],
    [4.2e15, '4200T'],
    [-25_000, '-25K'],
  ];
  for (const [n, words] of cases) assert.equal(compactNumber(n), words, String(n));
});

test('T per rotation: one number when the range is one, else the range with an en dash', () => {
  assert.equal(perRotation({ min: 10, max: 14 }), '10–14');
  assert.equal(perRotation({ min: 12, max: 12 }), '12');
});

test('the error split: synthesis or its absence, then the fitted model or the decoder sentence', () => {
  const eps = { each: 2.5e-5, synthesis: 5e-4, budget: 1e-3, t_per_rotation: { min: 10, max: 14 } };
  const fitted = { applies: true, prefactor: 0.03, threshold: 0.0105, label: 'exact-matching', extrapolated: true };
  assert.equal(
    errorSplitText(eps, fitted),
    'Each rotation within 2.5e-5 (the synthesis share 5.0e-4 of the budget 1.0e-3), 10–14 T apiece. ' +
      'Code distance from P(d) = a·(p/p*)^((d+1)/2) with a = 0.0300, p* = 0.01050, fitted to this engine’s exact-matching decoder, extrapolated past the measured p = 0.002–0.005.',
  );
  // A model that does not apply, or lacks its prefactor, gives way to the engine's sentence.
  for (const calibration of [{ ...fitted, applies: false }, { ...fitted, prefactor: undefined }]) {
    assert.equal(errorSplitText({ budget: 1e-3 }, { ...calibration, decoder: 'The assumed model.' }), 'Budget 1.0e-3; nothing to synthesise. The assumed model.');
  }
  assert.equal(errorSplitText({ budget: 1e-3 }, {}), 'Budget 1.0e-3; nothing to synthesise.');
});

test('counts: ancillas, depths and the branching bound only when they apply', () => {
  const counts = { logical_qubits: 3, ancillas: 0, measurements: 2, t_gates: 12_345, toffolis: 0, rotations: 1, rotation_t: 14 };
  assert.equal(countsText(counts), '3 logical qubits, 2 measurements, 12K T, 0 Toffolis, 1 rotations (14 T in their words).');
  assert.equal(
    countsText({ ...counts, ancillas: 1, t_depth: 7, depth: 20, bound: 'upper' }),
    '3 logical qubits (1 ancilla), 2 measurements, 12K T, 0 Toffolis, 1 rotations (14 T in their words); T depth 7, depth 20; the program branches, so these bound every run.',
  );
});

test('the receipts line: valid only when "valid" is exactly true', () => {
  assert.equal(
    receiptText({ valid: true, estimates: 1, signer: null }),
    '1 estimate sealed with this key: the seals verify, and the request re-run here gives every figure.',
  );
  assert.equal(
    receiptText({ valid: true, estimates: 3, signer: 'did:key:z6Mk' }),
    '3 estimates sealed with did:key:z6Mk: the seals verify, and the request re-run here gives every figure.',
  );
  assert.equal(
    receiptText({ valid: 'true', signed: 3, receipts: 2, reproduced: 3 }),
    'The seals DO NOT VERIFY here (signed 3, receipts 2, reproduced 3).',
  );
});
