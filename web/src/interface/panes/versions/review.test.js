import assert from 'node:assert/strict';
import { test } from 'node:test';
import { changeText, takeWords } from './review.js';

test('the take button counts what is ticked: all of them, or so many of those that can be taken', () => {
  const cases = [
    [2, 2, 0, 'Take all 2'],
    [1, 2, 1, 'Take 1 of 1'],
    [0, 2, 1, 'Take 0 of 1'],
    [1, 3, 0, 'Take 1 of 3'],
  ];
  for (const [ticked, changes, blocked, words] of cases) assert.equal(takeWords(ticked, changes, blocked), words);
});

test('a change as text: the removed lines after a minus sign, then the added ones after a plus', () => {
  assert.equal(changeText({ line: 5, removed: ['h q[0];'], added: ['x q[0];', 't q[1];'] }), '\u2212 h q[0];\n+ x q[0];\n+ t q[1];');
  assert.equal(changeText({ line: 1, added: ['// new'] }), '+ // new');
});
