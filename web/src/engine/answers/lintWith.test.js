import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { readLint } from './lint.js';
import { readLintWith } from './lintWith.js';

test('a generator’s lint at its inputs reads as a lint', () => {
  for (const name of ['lint_ghz_n3', 'lint_bad']) assert.deepEqual(readLintWith(engineAnswer(name)), readLint(engineAnswer(name)), name);
});
