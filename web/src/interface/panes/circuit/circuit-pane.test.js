import assert from 'node:assert/strict';
import { test } from 'node:test';
import { drawWidth, legendText, smellMarks } from './circuit-pane.js';
import { paneTextsReady } from '../../texts/index.js';
import { readCritique } from '../../../engine/answers/programs/critique.js';

// The pane's words come with the first pane to open, as in the page.
await paneTextsReady();

test('the text drawing is as wide as its box at 7.8 px a character, 80 for no box, never under 40', () => {
  for (const [pixels, chars] of [[0, 80], [5, 80], [100, 40], [780, 100], [785, 100]]) assert.equal(drawWidth(pixels), chars, String(pixels));
});

test('the legend numbers its entries and tells of a cut drawing', () => {
  assert.equal(legendText(['a', 'b'], 3, 3), '1: a · 2: b');
  assert.equal(legendText([], 400, 450), 'The first 400 of 450 columns are drawn; “Text” shows them all.');
  assert.equal(legendText(undefined, 0, 0), '');
});

test('a smell marks its operations, or its qubits when it names none', () => {
  const critique = readCritique({ ok: true, smells: [{ ops: [1, 2], qubits: [0] }, { ops: [], qubits: [3] }, { qubits: [4] }] });
  assert.deepEqual(smellMarks(critique), { operations: [1, 2], qubits: [3, 4] });
  assert.deepEqual(smellMarks(readCritique({ ok: false })), { operations: [], qubits: [] });
});
