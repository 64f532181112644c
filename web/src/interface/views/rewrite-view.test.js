import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readRewriteOptions } from '../../engine/answers/views/rewrite.js';
import { linesText, offerNoteFor, sortOptions } from './rewrite-view.js';

test('options sort by rule, an unknown rule first, one rule’s options in the engine’s order', () => {
  const options = [
    { id: 'm1', rule: 'move' },
    { id: 'c1', rule: 'cancel' },
    { id: 't1', rule: 'through' },
    { id: 'x1', rule: 'swap_out' },
    { id: 'c2', rule: 'cancel' },
    { id: 'g1', rule: 'merge' },
    { id: 'd1', rule: 'drop' },
    { id: 'j1', rule: 'conjugate' },
  ];
  assert.deepEqual(sortOptions(options).map((o) => o.id), ['x1', 'c1', 'c2', 'g1', 't1', 'j1', 'd1', 'm1']);
  // An answer without options reads as none, and none sort to none.
  assert.deepEqual(sortOptions(readRewriteOptions({ ok: true }).value.options), []);
});

test('the lines of an option: each distinct number once, in first order, one line read as such', () => {
  assert.equal(linesText([4, 4]), 'line 4');
  assert.equal(linesText([5, 3, 5, 4]), 'lines 5, 3, 4');
  assert.equal(linesText([]), '');
});

test('the offer’s note puts one full stop after the engine’s sentence', () => {
  assert.equal(offerNoteFor('h h is the identity'), 'A rewrite, checked by the engine: h h is the identity.');
  assert.equal(offerNoteFor('Two x gates cancel.'), 'A rewrite, checked by the engine: Two x gates cancel.');
});
