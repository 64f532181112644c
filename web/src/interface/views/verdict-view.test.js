import assert from 'node:assert/strict';
import { test } from 'node:test';
import { equivalenceBadge, readVerdict } from './verdict-view.js';

test('a verdict reads as its level words and class; only checked levels fail', () => {
  const cases = [
    [{ level: 'proof', holds: false }, { level: 'proof', words: 'checked as proof', levelClass: 'ok', fails: true }],
    [{ level: 'proof', holds: true }, { level: 'proof', words: 'checked as proof', levelClass: 'ok', fails: false }],
    [{ level: 'evidence', holds: false }, { level: 'evidence', words: 'checked as evidence', levelClass: 'run', fails: true }],
    [{ level: 'evidence', holds: null }, { level: 'evidence', words: 'checked as evidence', levelClass: 'run', fails: false }],
    [{ level: 'executed', holds: false }, { level: 'executed', words: 'executed, not checked', levelClass: '', fails: false }],
    [{ level: 'refused' }, { level: 'refused', words: 'refused', levelClass: 'bad', fails: false }],
    [{ holds: false }, { level: 'parsed', words: 'parsed, not run', levelClass: '', fails: false }],
    [null, { level: 'parsed', words: 'parsed, not run', levelClass: '', fails: false }],
    [{ level: 'guessed', holds: false }, { level: 'guessed', words: 'guessed', levelClass: '', fails: false }],
    [{ level: 'toString' }, { level: 'toString', words: 'toString', levelClass: '', fails: false }],
  ];
  for (const [verdict, expected] of cases) assert.deepEqual(readVerdict(verdict), expected, JSON.stringify(verdict));
});

test('an equivalence answer reads as its verdict and method, with its reason', () => {
  const cases = [
    [undefined, { text: 'not checked', class: '', why: '' }],
    [
      { verdict: 'equivalent', how: 'zx', why: 'Both reduce to the same graph.' },
      { text: 'same circuit · zx', class: 'ok', why: 'Both reduce to the same graph.' },
    ],
    [
      { verdict: 'equivalent', how: 'tableau', why: 'w' },
      { text: 'same circuit · equal tableaus', class: 'ok', why: 'w' },
    ],
    [
      { verdict: 'equivalent', how: 'random', why: 'w' },
      { text: 'same circuit · on random inputs', class: 'ok', why: 'w' },
    ],
    [{ verdict: 'different', how: 'exact', why: 'd' }, { text: 'a different circuit', class: 'bad', why: 'd' }],
    [{ verdict: 'unchecked', how: 'none', why: 'too big' }, { text: 'not checked', class: '', why: 'too big' }],
  ];
  for (const [answer, expected] of cases) assert.deepEqual(equivalenceBadge(answer), expected, JSON.stringify(answer));
});
