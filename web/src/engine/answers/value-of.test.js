import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answered, failed } from './reading.js';
import { valueOf } from './value-of.js';

test('a reading gives its value, or throws its failure’s text for a flow that shows thrown failures', () => {
  assert.deepEqual(valueOf(answered({ n: 1 })), { n: 1 });
  assert.throws(() => valueOf(failed("the engine's course answer holds no units")), (thrown) => thrown instanceof Error && thrown.message === "the engine's course answer holds no units");
});
