import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readLint } from '../../../engine/answers/programs/lint.js';
import { lintMarks, newestOnly } from './program-state.js';

test('only the newest of answers asked in turn may land', () => {
  const plans = newestOnly();
  const first = plans.ask();
  const second = plans.ask();
  assert.deepEqual([plans.isNewest(first), plans.isNewest(second)], [false, true]);
});

test('a lint that reads marks nothing; one that does not marks its line with the error', () => {
  assert.deepEqual(lintMarks(readLint(engineAnswer('lint_bell'))), []);
  assert.deepEqual(lintMarks(readLint(engineAnswer('lint_bad'))), [{ line: 2, error: 'line 2: unknown gate hx [Q103]' }]);
});
