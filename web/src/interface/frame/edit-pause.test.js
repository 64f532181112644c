import assert from 'node:assert/strict';
import { mock, test } from 'node:test';
import { EDIT_PAUSE_MS, editPause } from './edit-pause.js';

// A burst of keys costs one timer a key: the pause's work runs once, after the typing rests;
// the draft is written in the idle time after a key, once for the keys that came before it.
test('the work of an edit waits for a pause; the draft is kept in the idle time after the keys', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const did = [];
    const pause = editPause({ rested: () => did.push('rested'), keepDraft: () => did.push('draft'), timers: globalThis });
    // Three keys in one task, then 8 ms a key for a second.
    pause.edited();
    pause.edited();
    pause.edited();
    mock.timers.tick(0);
    assert.deepEqual(did, ['draft'], 'one draft for the keys before the idle time');
    for (let t = 0; t < 1000; t += 8) {
      mock.timers.tick(8);
      pause.edited();
    }
    assert.ok(!did.includes('rested'), 'no pause came in the burst');
    mock.timers.tick(0);
    assert.equal(did.at(-1), 'draft', 'the last key is in the draft before any pause');
    mock.timers.tick(EDIT_PAUSE_MS - 1);
    assert.ok(!did.includes('rested'));
    mock.timers.tick(1);
    assert.equal(did.filter((d) => d === 'rested').length, 1, 'one pause for the whole burst');
    // A key and a flush before the pause: the work runs now, and not again at the pause.
    pause.edited();
    assert.equal(pause.flush(), true);
    mock.timers.tick(EDIT_PAUSE_MS);
    assert.equal(did.filter((d) => d === 'rested').length, 2);
    assert.equal(pause.flush(), false, 'nothing waits');
  } finally {
    mock.timers.reset();
  }
});
