import assert from 'node:assert/strict';
import { mock, test } from 'node:test';
import { editorPlace } from './editor-place.js';
import { keysRest, KEYS_REST_MS, KEYS_WAIT_MOST_MS } from './language-reload.js';

// The page loads again only once the keys on their way have come in: each key holds the
// reload back by the rest time, up to the most it waits.
test('the reload waits until keys rest, and no longer than its most', async () => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  try {
    const doc = new EventTarget();
    let settled = false;
    keysRest(doc).then(() => (settled = true));
    const key = () => doc.dispatchEvent(new Event('keydown'));
    const tick = async (ms) => {
      mock.timers.tick(ms);
      await Promise.resolve();
    };
    // Keys every 100 ms keep it waiting.
    for (let i = 0; i < 5; i += 1) {
      await tick(100);
      key();
    }
    assert.equal(settled, false);
    await tick(KEYS_REST_MS - 1);
    assert.equal(settled, false);
    await tick(1);
    assert.equal(settled, true);

    // A key that never rests: the reload goes at the most it waits.
    settled = false;
    keysRest(doc).then(() => (settled = true));
    for (let waited = 0; waited < KEYS_WAIT_MOST_MS - 100; waited += 100) {
      await tick(100);
      key();
    }
    assert.equal(settled, false);
    await tick(100);
    assert.equal(settled, true);
  } finally {
    mock.timers.reset();
  }
});

test("the editor's place goes across the reload when it had the focus, or the language list took it from it", () => {
  const view = (hasFocus) => ({ hasFocus, state: { selection: { main: { anchor: 3, head: 7 } } } });
  const list = { id: 'vl-lang' };
  assert.deepEqual(editorPlace(view(true), { activeElement: null, leftFor: null }), { anchor: 3, head: 7 });
  assert.deepEqual(editorPlace(view(false), { activeElement: list, leftFor: list }), { anchor: 3, head: 7 });
  assert.equal(editorPlace(view(false), { activeElement: list, leftFor: { id: 'vl-run' } }), null);
  assert.equal(editorPlace(view(false), { activeElement: { id: 'vl-run' }, leftFor: list }), null);
});
