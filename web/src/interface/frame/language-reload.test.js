import assert from 'node:assert/strict';
import { mock, test } from 'node:test';
import { editorPlace } from './editor-place.js';
import { keysTypedBeforeAreIn, KEYS_REST_MS, refuseInputAfter } from './language-reload.js';

// A key press made at `at` (its timeStamp, on the page's clock).
const keyAt = (type, at, more = {}) => {
  const event = new Event(type, { cancelable: true });
  Object.defineProperty(event, 'timeStamp', { value: at });
  return Object.assign(event, more);
};

// The keys typed before the choice come one after another, however many are still on their
// way: each holds the reload back by the rest time, and the first key typed after the choice
// says they are all in.
test('the reload waits for every key typed before the choice, and no longer', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const doc = new EventTarget();
    const tick = async (ms) => {
      mock.timers.tick(ms);
      await Promise.resolve();
    };
    const since = 1000;
    let settled = false;
    keysTypedBeforeAreIn(doc, since).then(() => (settled = true));
    // Ten seconds of keys typed before the choice still coming, 100 ms apart.
    for (let i = 0; i < 100; i += 1) {
      await tick(100);
      doc.dispatchEvent(keyAt('keydown', 900 + i / 100));
      doc.dispatchEvent(keyAt('input', since + 5000 + i * 100));
    }
    assert.equal(settled, false);
    doc.dispatchEvent(keyAt('keydown', since));
    await Promise.resolve();
    assert.equal(settled, true, 'a key typed at the choice or after it says the keys before are in');

    // None typed after: in once none has come for the rest time.
    settled = false;
    keysTypedBeforeAreIn(doc, since).then(() => (settled = true));
    await tick(100);
    doc.dispatchEvent(keyAt('keydown', 999));
    await tick(KEYS_REST_MS - 1);
    assert.equal(settled, false);
    await tick(1);
    assert.equal(settled, true);
  } finally {
    mock.timers.reset();
  }
});

test('from the choice on, a key typed after it, a paste or a drop is refused with the word; the keys typed before go on', () => {
  const doc = new EventTarget();
  let said = 0;
  refuseInputAfter(doc, 1000, () => (said += 1));
  const cases = [
    [keyAt('keydown', 999, { key: 'a' }), false],
    [keyAt('keypress', 999, { key: 'a' }), false],
    [keyAt('keydown', 1000, { key: 'a' }), true],
    [keyAt('keydown', 1500, { key: 'Enter' }), true],
    [keyAt('keypress', 1500, { key: 'b' }), true],
    [keyAt('paste', 0), true],
    [keyAt('drop', 0), true],
  ];
  for (const [event, refused] of cases) {
    doc.dispatchEvent(event);
    assert.equal(event.defaultPrevented, refused, `${event.type} at ${event.timeStamp}`);
  }
  assert.equal(said, 4, 'the word is said for each key pressed, paste and drop refused');
});

test("the editor's place goes across the reload when it had the focus, or the language list took it from it", () => {
  const view = (hasFocus) => ({ hasFocus, state: { selection: { main: { anchor: 3, head: 7 } } } });
  const list = { id: 'vl-lang' };
  assert.deepEqual(editorPlace(view(true), { activeElement: null, leftFor: null }), { anchor: 3, head: 7 });
  assert.deepEqual(editorPlace(view(false), { activeElement: list, leftFor: list }), { anchor: 3, head: 7 });
  assert.equal(editorPlace(view(false), { activeElement: list, leftFor: { id: 'vl-run' } }), null);
  assert.equal(editorPlace(view(false), { activeElement: { id: 'vl-run' }, leftFor: list }), null);
});
