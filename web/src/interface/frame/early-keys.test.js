import assert from 'node:assert/strict';
import { test } from 'node:test';
import { heldText, holdEarlyKeys, keyText } from './early-keys.js';

// A stand-in document: key events dispatched to it with a target and a key.
function documentOf() {
  const doc = new EventTarget();
  const root = { children: [], append: (node) => root.children.push(node) };
  doc.getElementById = (id) => (id === 'velmora' ? root : null);
  doc.createElement = () => ({ setAttribute() {} });
  doc.press = (key, target = { tagName: 'BODY' }, { timeStamp, ...more } = {}) => {
    const event = new Event('keydown', { cancelable: true });
    Object.assign(event, { key, ctrlKey: false, metaKey: false, altKey: false, ...more });
    Object.defineProperty(event, 'target', { value: target });
    if (timeStamp !== undefined) Object.defineProperty(event, 'timeStamp', { value: timeStamp });
    doc.dispatchEvent(event);
    return event;
  };
  return { doc, root };
}

test('a key types its character, Enter a line break, Backspace takes one back; keys with Control, Alt or Meta type nothing', () => {
  const cases = [
    [{ key: 'a' }, 'a'],
    [{ key: ' ' }, ' '],
    [{ key: '中' }, '中'],
    [{ key: 'Enter' }, '\n'],
    [{ key: 'Backspace' }, '\b'],
    [{ key: 'Shift' }, null],
    [{ key: 'ArrowLeft' }, null],
    [{ key: 'a', ctrlKey: true }, null],
    [{ key: 'a', altKey: true }, null],
  ];
  for (const [event, typed] of cases) assert.equal(keyText({ ctrlKey: false, metaKey: false, altKey: false, ...event }), typed, JSON.stringify(event));
  assert.equal(heldText(['a', 'b', '\b', 'c', '\n', '\b', '\b', '\b', 'd']), 'd');
});

test('keys typed before there is an editor are held in order and given once; a key to anything focused is its own', () => {
  const { doc } = documentOf();
  const take = holdEarlyKeys(doc);
  for (const key of ['x', ' ', 'q', 'Enter', 'y']) assert.equal(doc.press(key).defaultPrevented, true, key);
  assert.equal(doc.press('z', { tagName: 'INPUT' }).defaultPrevented, false);
  assert.equal(doc.press('w', { isContentEditable: true }).defaultPrevented, false);
  assert.equal(doc.press('Enter', { tagName: 'BUTTON' }).defaultPrevented, false, 'a button keeps its Enter');
  assert.equal(take(), 'x q\ny');
  doc.press('v');
  assert.equal(take(), '', 'once taken, the editor takes the keys itself');
});

// The page before said it takes no keys until this one is back: the words stand in the root
// at once, and the keys are refused, none held to be typed later.
test('a page loaded again after a refusal says the words at once and holds none of the keys', () => {
  const { doc, root } = documentOf();
  const take = holdEarlyKeys(doc, 'Loading the page in English: it takes no keys until it is back.');
  assert.equal(root.children.length, 1);
  assert.equal(root.children[0].textContent, 'Loading the page in English: it takes no keys until it is back.');
  assert.equal(doc.press('a').defaultPrevented, true);
  assert.equal(take(), '');
});

// Keys typed before the language was chosen may still be on their way when the page before
// has gone: this one holds those (known by their time against the moment handed over) and
// refuses the keys typed after the choice.
test('a page loaded again after a refusal still holds the keys typed before the choice', () => {
  const { doc } = documentOf();
  const take = holdEarlyKeys(doc, 'Loading the page in English: it takes no keys until it is back.', { before: 5000, timeOrigin: 4000 });
  for (const [key, at] of [['a', 998], ['b', 999], ['c', 1000], ['Enter', 1001]]) {
    assert.equal(doc.press(key, undefined, { timeStamp: at }).defaultPrevented, true, key);
  }
  assert.equal(take(), 'ab');
});
