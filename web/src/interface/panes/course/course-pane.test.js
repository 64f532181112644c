import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkStatement, hintPrompt, withoutFences } from './course-pane.js';

test('fenced blocks are taken out of an answer, an unclosed one to the end', () => {
  const cases = [
    ['Look at the gate.', { text: 'Look at the gate.', removed: false }],
    ['```qasm\nx q[0];\n```', { text: '', removed: true }],
    ['Before\n```\ncode\n```\nafter\n```qasm\nunclosed', { text: 'Before\n\nafter', removed: true }],
  ];
  for (const [answer, expected] of cases) assert.deepEqual(withoutFences(answer), expected, answer);
});

test('the hint request names the exercise, the check and what went wrong, never asking for the program', () => {
  const check = { statement: 'Not yet.', what_went_wrong: [{ text: 'the outcome is 0', engine: 'p = 1' }, { text: 'no gate' }] };
  const prompt = hintPrompt({ title: 'First', task: 'Add a gate.', requirements: ['always 1', 'one gate'], check, locale: 'en' });
  assert.equal(
    prompt,
    'I am doing the exercise "First": Add a gate.\n\nIt must: always 1; one gate.\n\nThe engine checked my program: Not yet.\n\n' +
      'What went wrong, as the engine found it:\n- the outcome is 0 (p = 1)\n- no gate\n\n' +
      'Give me one hint toward the next step, in a sentence or two. Do not write the program, any line of it, or the answer; point me at what to think about.',
  );
  const bare = hintPrompt({ title: 'First', task: 'Add a gate.', requirements: [], check: { statement: '', what_went_wrong: [] }, locale: 'zh-CN' });
  assert.equal(
    bare,
    'I am doing the exercise "First": Add a gate.\n\nGive me one hint toward the next step, in a sentence or two. Do not write the program, any line of it, or the answer; point me at what to think about.\n\nAnswer in Simplified Chinese.',
  );
});

test('a check that failed counts what to look at in the page’s words, one thing as one; any other keeps the engine’s sentence', () => {
  const wrong = (...kinds) => kinds.map((kind) => ({ kind, text: kind }));
  const engine = 'Not yet: 1 thing(s) to look at under What went wrong?.';
  const cases = [
    [{ passed: false, statement: engine, what_went_wrong: wrong('case') }, 'Not yet: 1 thing to look at under What went wrong?'],
    [{ passed: false, statement: engine, what_went_wrong: wrong('case', 'note', 'rule') }, 'Not yet: 2 things to look at under What went wrong?'],
    [{ passed: false, statement: 'Not decided: the engine could not check every case.', what_went_wrong: wrong('note') }, 'Not decided: the engine could not check every case.'],
    [{ passed: true, statement: 'Passed.', what_went_wrong: wrong('case') }, 'Passed.'],
    [{}, ''],
  ];
  for (const [checked, words] of cases) assert.equal(checkStatement(checked), words, JSON.stringify(checked));
});
