import assert from 'node:assert/strict';
import { test } from 'node:test';
import { EditorSelection, EditorState, Text } from '@codemirror/state';
import { heldRegions, holdChanges, selectedLines } from './held-lines.js';

test('held regions run from a lock line to the next unlock line, both included; an open one runs to the end', () => {
  const cases = [
    [['a', 'b', '// @lock', 'c', 'd', '// @unlock', 'e'], [[3, 6]]],
    [['// @lock', 'a', '  // @lock again', 'b'], [[1, 4]]],
    [['// @unlock', 'a', '  // @lock held', '// @unlock', '// @lock'], [[3, 4], [5, 5]]],
    [['a', '// lock', 'b'], []],
  ];
  for (const [lines, regions] of cases) assert.deepEqual(heldRegions(lines.join('\n')), regions, lines.join(' | '));
});

test('the selection’s lines: a selection ending at the very start of a later line leaves that line out', () => {
  const doc = Text.of(['l1', 'l2', 'l3', 'l4']);
  const lines = (anchor, head) => selectedLines(EditorState.create({ doc, selection: EditorSelection.single(anchor, head) }));
  // Line 4 begins at 9.
  assert.deepEqual(lines(3, 9), [2, 3]);
  assert.deepEqual(lines(3, 10), [2, 4]);
  assert.deepEqual(lines(9, 3), [2, 3]);
  assert.deepEqual(lines(3, 3), [2, 2]);
  assert.deepEqual(lines(4, 4), [2, 2]);
});

test('holding lines puts a lock line before the first and an unlock line after the last, in one change', () => {
  const state = EditorState.create({ doc: 'a\nb\nc\nd' });
  const held = state.update({ changes: holdChanges(state.doc, 2, 3) }).state.doc.toString();
  assert.equal(held, 'a\n// @lock\nb\nc\n// @unlock\nd');
  assert.deepEqual(heldRegions(held), [[2, 5]]);
});
