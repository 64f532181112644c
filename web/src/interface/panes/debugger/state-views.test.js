import assert from 'node:assert/strict';
import { test } from 'node:test';
import { blochProject, complexText, densityCell, fixedText, overlayKeys, ringShape, signedText } from './state-views.js';

test('number texts: fixed and signed with the true minus sign, "—" for what is not a finite number', () => {
  const cases = [
    [fixedText(0.5), '0.500'],
    [fixedText(1 / 3, 6), '0.333333'],
    [fixedText(NaN), '—'],
    [fixedText(null), '—'],
    [signedText(0.25), '+0.250'],
    [signedText(-0.25, 4), '\u22120.2500'],
    [signedText(Infinity), '—'],
    [complexText(0.7071067811865476, 0), '+0.7071 + 0.0000i'],
    [complexText(-0.5, -0.25), '\u22120.5000 \u2212 0.2500i'],
  ];
  for (const [got, wanted] of cases) assert.equal(got, wanted);
});

test('the purity ring: none for a maximally mixed qubit, a full ring for a pure one, half a ring clockwise from the top at 0.75', () => {
  const ring = (purity) => ringShape((purity - 0.5) / 0.5, 20, 18);
  assert.equal(ring(0.5), null);
  assert.equal(ring(0.5004), null);
  assert.deepEqual(ring(1), { kind: 'circle', cx: '20.00', cy: '20.00', r: '18.00' });
  assert.deepEqual(ring(0.75), { kind: 'path', d: 'M 20.00 2.00 A 18.00 18.00 0 0 1 20.00 38.00' });
  // Three quarters of a turn takes the large arc and ends on the left.
  assert.deepEqual(ringShape(0.75, 20, 18), { kind: 'path', d: 'M 20.00 2.00 A 18.00 18.00 0 1 1 2.00 20.00' });
  assert.deepEqual(ringShape(7, 20, 18).kind, 'circle');
  assert.equal(ringShape(-1, 20, 18), null);
});

test('the Bloch projection: |0⟩ straight up, the x axis to the lower left of the front, the centre fixed', () => {
  const close = ([a, b], [c, d]) => Math.abs(a - c) < 1e-12 && Math.abs(b - d) < 1e-12;
  const r35 = (35 * Math.PI) / 180;
  const t20 = (20 * Math.PI) / 180;
  assert.ok(close(blochProject([0, 0, 1]), [0, Math.cos(t20)]));
  assert.ok(close(blochProject([0, 0, 0]), [0, 0]));
  assert.ok(close(blochProject([1, 0, 0]), [Math.cos(r35), Math.sin(r35) * Math.sin(t20)]));
  assert.ok(close(blochProject([0, 1, 0]), [Math.sin(r35), -Math.cos(r35) * Math.sin(t20)]));
});

test('a density entry below 5e-5 shows a dot and keeps its value as the tooltip; its tint is its share of the largest', () => {
  assert.deepEqual(densityCell([4e-5, 0], 0.5), { shown: '·', title: '+0.0000 + 0.0000i', mag: '0.000' });
  assert.deepEqual(densityCell([0, -3e-5], 0.5), { shown: '·', title: '+0.0000 \u2212 0.0000i', mag: '0.000' });
  assert.deepEqual(densityCell([0.3, 0.4], 0.5), { shown: '0.500', title: '+0.3000 + 0.4000i', mag: '1.000' });
  assert.deepEqual(densityCell([5e-5, 0], 1).shown, '0.000');
});

test('the overlay: outcomes of either state, the noisy likeliest first, ties by bit string, at most 32', () => {
  const noisy = new Map([
    ['11', 0.4],
    ['00', 0.4],
    ['01', 0.2],
  ]);
  const noiseless = new Map([
    ['00', 0.5],
    ['10', 0.5],
  ]);
  assert.deepEqual(overlayKeys(noisy, noiseless), ['00', '11', '01', '10']);
  const many = (from) => new Map(Array.from({ length: 20 }, (_, i) => [(from + i).toString(2).padStart(6, '0'), (i + 1) / 1000]));
  const keys = overlayKeys(many(0), many(20));
  assert.equal(keys.length, 32);
  assert.equal(keys[0], '010011');
});
