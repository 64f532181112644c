import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inlineParts, lessonBlocks } from './lesson-markdown.js';

test('a lesson reads as fenced blocks, headings, lists and paragraphs, comments gone', () => {
  const source = [
    '<!-- a note for translators',
    'over two lines -->Opening words',
    'go on here.',
    '# Top',
    '```qasm extra',
    '# not a heading',
    '- not an item',
    '```',
    '## Second',
    '- one',
    '  carried on',
    '* two',
    '1. first',
    '2. second',
    'closing the list',
    '',
    '### Third',
    '#### Fourth',
    '##### too deep',
    '```',
    'unclosed',
  ].join('\n');
  assert.deepEqual(lessonBlocks(source), [
    { kind: 'paragraph', text: 'Opening words go on here.' },
    { kind: 'heading', level: 3, text: 'Top' },
    { kind: 'code', lang: 'qasm', text: '# not a heading\n- not an item' },
    { kind: 'heading', level: 4, text: 'Second' },
    { kind: 'list', ordered: false, items: ['one carried on', 'two'] },
    { kind: 'list', ordered: true, items: ['first', 'second'] },
    { kind: 'paragraph', text: 'closing the list' },
    { kind: 'heading', level: 5, text: 'Third' },
    { kind: 'heading', level: 6, text: 'Fourth' },
    { kind: 'paragraph', text: '##### too deep' },
    { kind: 'code', lang: 'text', text: 'unclosed' },
  ]);
});

test('a list item ends the paragraph; a blank line ends the list; an indented line outside a list is a paragraph line', () => {
  assert.deepEqual(lessonBlocks('words\n- item\n\n  indented'), [
    { kind: 'paragraph', text: 'words' },
    { kind: 'list', ordered: false, items: ['item'] },
    { kind: 'paragraph', text: 'indented' },
  ]);
});

test('inside a line only strong, code and emphasis are markup; HTML stays text', () => {
  const cases = [
    ['**a** and `c` and *e*', [['strong', 'a'], ['text', ' and '], ['code', 'c'], ['text', ' and '], ['em', 'e']]],
    ['<b>x</b>', [['text', '<b>x</b>']]],
    ['2 * 3 * 4', [['text', '2 * 3 * 4']]],
    ['`**not strong**`', [['code', '**not strong**']]],
    ['**', [['text', '**']]],
    ['a *b', [['text', 'a *b']]],
  ];
  for (const [line, parts] of cases) {
    assert.deepEqual(
      inlineParts(line).map((p) => [p.kind, p.text]),
      parts,
      line,
    );
  }
});
