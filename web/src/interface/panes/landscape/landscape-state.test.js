import assert from 'node:assert/strict';
import { test } from 'node:test';
import { begin, checkFailed, end, landscapeState } from './landscape-state.js';
import { receiptLine } from './landscape-pane.js';

test('one operation at a time: a second start is refused until the first ends', () => {
  const state = landscapeState();
  assert.equal(begin(state), true);
  assert.equal(begin(state), false);
  end(state);
  assert.equal(begin(state), true);
});

test('a check that failed as a call reads as a receipt that does not verify, saying why', () => {
  assert.equal(receiptLine(checkFailed(new Error('the engine went away'))), 'Its receipt DOES NOT VERIFY here: the check failed (the engine went away).');
});
