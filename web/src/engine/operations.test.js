import assert from 'node:assert/strict';
import { test } from 'node:test';
import { callFailed } from './operations.js';

test('a call that failed as a call reads as a refusal with its message', () => {
  const cases = [
    [new Error('no engine'), 'no engine'],
    [new Error('the engine went away'), 'the engine went away'],
    ['refused outright', 'refused outright'],
  ];
  for (const [failure, error] of cases) assert.deepEqual(callFailed(failure), { ok: false, error }, error);
});
