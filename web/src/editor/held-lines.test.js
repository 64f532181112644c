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

// A key typed inside a line of no marker leaves every region where it was, so the marks only
// move with the text; any change that adds or takes a line, or touches a marker line before
// or after it, reads the regions again.
test('a change moves the held lines exactly when it adds or takes a line or touches a marker line', async () => {
  const { movesHeldLines } = await import('./held-lines.js');
  const doc = ['h q[0];', '// @lock', 'x q[0];', '// @unlock', 'z q[0];'].join('\n');
  const at = (line, column) => doc.split('\n').slice(0, line - 1).join('\n').length + (line > 1 ? 1 : 0) + column;
  const cases = [
    ['a letter inside a held line', { from: at(3, 2), insert: 'y' }, false],
    ['a letter in a line outside', { from: at(5, 0), insert: 'y' }, false],
    ['a letter taken from a held line', { from: at(3, 0), to: at(3, 1) }, false],
    ['a line break typed', { from: at(3, 7), insert: '\n' }, true],
    ['a line break taken', { from: at(1, 7), to: at(2, 0) }, true],
    ['a letter on the lock line', { from: at(2, 8), insert: 's' }, true],
    ['a letter taken from the unlock line', { from: at(4, 9), to: at(4, 10) }, true],
    ['a marker typed into a plain line', { from: at(5, 0), insert: '// @lock ' }, true],
  ];
  const start = EditorState.create({ doc });
  for (const [what, change, moves] of cases) {
    const tr = start.update({ changes: change });
    assert.equal(movesHeldLines({ changes: tr.changes, startState: start, state: tr.state }), moves, what);
  }
});
