import assert from 'node:assert/strict';
import { mock, test } from 'node:test';
import { DRAFT_MOST_MS, EDIT_PAUSE_MS, editPause } from './edit-pause.js';

// A burst of keys costs one timer a key: the pause's work runs once, after the typing rests;
// a burst that never rests still keeps the draft, at most DRAFT_MOST_MS after its first key.
test('the work of an edit waits for a pause, and the draft is kept during a burst that never rests', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const did = [];
    const pause = editPause({ rested: () => did.push('rested'), keepDraft: () => did.push('draft'), timers: globalThis });
    // 8 ms a key, for longer than the draft may wait.
    for (let t = 0; t < DRAFT_MOST_MS + 100; t += 8) {
      mock.timers.tick(8);
      pause.edited();
    }
    assert.deepEqual(did, ['draft'], 'no pause came; the draft was kept once');
    mock.timers.tick(EDIT_PAUSE_MS - 1);
    assert.deepEqual(did, ['draft']);
    mock.timers.tick(1);
    assert.deepEqual(did, ['draft', 'rested']);
    assert.equal(pause.waiting(), false);
    // A key and a flush before the pause: the work runs now, and not again at the pause.
    pause.edited();
    assert.equal(pause.flush(), true);
    mock.timers.tick(DRAFT_MOST_MS);
    assert.deepEqual(did, ['draft', 'rested', 'rested']);
    assert.equal(pause.flush(), false, 'nothing waits');
  } finally {
    mock.timers.reset();
  }
});
