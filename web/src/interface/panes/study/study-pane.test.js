import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MEASURES, measureLabel, measureRow } from './study-pane.js';

const measures = {
  quality: { edits: 4, improved: 0, share: 0, trend: null },
  selection: { choices: 3, best_taken: 0, rate: 0, chance: 0.333 },
  calibration: { predictions: 0, mean_off: null, slope: null },
  unassisted: { probes: 2, mean: 0.75 },
  ownership: { answers: 1, mean: 6.2 },
  authorship: 0.5,
  novelty: { mean: 0.25 },
  diversity: { designs: 3, vendi: 2.5 },
  convergence: null,
};

test('each row shows the number as written, "—" when absent, and its note only when its count is there and not zero', () => {
  const rows = Object.fromEntries(MEASURES.map((key) => [key, measureRow(key, measures).slice(1)]));
  assert.deepEqual(rows, {
    quality: ['0', '0 of 4 edits'],
    quality_trend: ['—', ''],
    selection: ['0', '0 of 3; by chance 0.333'],
    calibration_off: ['—', ''],
    calibration_slope: ['—', ''],
    unassisted: ['0.75', '2 probes'],
    ownership: ['6.2', '1 answers'],
    authorship: ['0.5', ''],
    novelty: ['0.25', ''],
    diversity: ['2.5', '3 designs'],
    convergence: ['—', ''],
  });
});

test('an answer without "selection" shows "—" and no note in that row', () => {
  const { selection, ...without } = measures;
  assert.deepEqual(measureRow('selection', without), ['how often you took the engine’s best of those shown', '—', '']);
});

test('a measure without a label is shown by its key', () => {
  assert.equal(measureLabel('diversity'), 'how many distinct designs you made (Vendi)');
  assert.equal(measureLabel('speed'), 'speed');
});
