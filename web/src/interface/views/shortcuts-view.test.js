import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bytesText, closingNote, routeRow, sizeText, timeText } from './shortcuts-view.js';

test('bytes in the largest binary unit reached, a decimal below 10 of it, powers of two from 2^70', () => {
  const cases = [
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KiB'],
    [1536, '1.5 KiB'],
    [10_240, '10 KiB'],
    [3.5 * 2 ** 30, '3.5 GiB'],
    [2 ** 60 * 1000, '1000 EiB'],
    [2 ** 70 - 2 ** 60, '1023 EiB'],
    [2 ** 70, '2^70.0 B'],
    [2 ** 72, '2^72.0 B'],
  ];
  for (const [bytes, words] of cases) assert.equal(bytesText(bytes), words, String(bytes));
});

test('times from under a millisecond to years in exponential form', () => {
  const cases = [
    [0.0004, 'under 1 ms'],
    [0.0015, '2 ms'],
    [0.9994, '999 ms'],
    [90, '90 s'],
    [119.4, '119 s'],
    [120, '2 min'],
    [3 * 3600, '3 h'],
    [172_800, '2 days'],
    [62_999_999, '729 days'],
    [63_000_000, '2.0e+0 years'],
    [1e9, '3.2e+1 years'],
  ];
  for (const [seconds, words] of cases) assert.equal(timeText(seconds), words, String(seconds));
});

test('the size text from the first member present, a bond of 2^0 being a product state', () => {
  const cases = [
    [{ widest_cut: 3, log2_bond: 2 }, 'widest cut 3 bits'],
    [{ widest_cut: 1 }, 'widest cut 1 bit'],
    [{ log2_bond: 0 }, 'a product state'],
    [{ log2_bond: 4, widest: 9 }, 'bond ≤ 2^4'],
    [{ widest: 5 }, 'cone of 5 qubits'],
    [{ widest: 1 }, 'cone of 1 qubit'],
    [{ log2_largest_tensor: 12 }, 'largest tensor 2^12'],
    [{ log2_amplitudes: 20 }, '2^20 amplitudes'],
    [{ tableau_bits: 80 }, 'a tableau'],
    [{ log2_bond: null, other: 1 }, ''],
    [undefined, ''],
  ];
  for (const [size, words] of cases) assert.equal(sizeText(size), words, JSON.stringify(size));
});

test('a route is priced only when it applies and was searched', () => {
  const priced = { route: 'mps', applies: true, log2_work: 30.25, memory_bytes: 1536, seconds_at_reference: 0.0004, size: { log2_bond: 0 } };
  assert.deepEqual(routeRow(priced, 'mps'), {
    cells: ['Exact matrix product state', 'a product state', '1.5 KiB', '2^30.3', 'under 1 ms'],
    off: false,
    best: true,
  });
  const unsearched = { route: 'tensor_network', applies: true, log2_work: null, memory_bytes: 9, seconds_at_reference: 9, size: { log2_largest_tensor: 7 } };
  assert.deepEqual(routeRow(unsearched, 'mps'), { cells: ['Tensor network', 'largest tensor 2^7', '', 'not searched', ''], off: false, best: false });
  const not = { route: 'new_route', applies: false, log2_work: 3, size: { widest: 2 } };
  assert.deepEqual(routeRow(not, undefined), { cells: ['new_route', 'does not apply', '', '', ''], off: true, best: false });
});

test('the closing note ends with the engine’s note as a sentence, or at the sentence before without one', () => {
  const lead = 'Each route is exact; operations are to a first sample, amplitude or expectation value. The times are at a reference rate, not a measurement.';
  assert.equal(closingNote('the cheapest route is exact'), `${lead} The cheapest route is exact.`);
  assert.equal(closingNote(''), lead);
  assert.equal(closingNote(undefined), lead);
});
