// Loading the page again in a language just chosen, without losing the person's place or a
// key without a word: the editor has the focus back at once, and the window says at once that
// it takes no keys until the page is back. The keys typed before the choice that are still on
// their way (the window hands the page its key presses one at a time, so on a busy machine
// many may still come) are let in and kept in the draft, and a key typed after the choice is
// refused with those words. The page loads again once every key typed before the choice is
// in, the editor's focus and selection handed to the page that comes back (editor-place.js)
// with the moment of the choice, before which a key that reaches that page while it is built
// is still the person's (early-keys.js). Loaded when a language is chosen.
import { writeStored } from '../stores/stored.js';
import { LANGUAGE_NAMES } from '../texts/areas.js';
import { FOCUS_KEY, editorPlace } from './editor-place.js';

// Keys come in the order they were typed, so once a key typed after the choice has come,
// every key typed before it is in. With none typed after, the keys typed before are in once
// none has come for this long: on a loaded machine of few cores the page's process can wait
// a quarter of a second between two keys of one burst, so the rest is twice that.
export const KEYS_REST_MS = 500;
const INPUT_EVENTS = ['keydown', 'keyup', 'beforeinput', 'input', 'compositionend'];

// Settles once every key typed before `since` (an event's timeStamp, or null for none) has
// reached the document: a key typed at or after it has come, or none has come for `rest` ms.
export function keysTypedBeforeAreIn(doc, since, { rest = KEYS_REST_MS } = {}) {
  return new Promise((resolve) => {
    let timer = null;
    const done = () => {
      clearTimeout(timer);
      for (const type of INPUT_EVENTS) doc.removeEventListener(type, again, true);
      resolve();
    };
    const again = (event) => {
      if (event?.type === 'keydown' && !(event.timeStamp < since)) return done();
      clearTimeout(timer);
      timer = setTimeout(done, rest);
    };
    for (const type of INPUT_EVENTS) doc.addEventListener(type, again, true);
    again();
  });
}

// From the choice on, until the page goes: a key typed at or after `since`, a paste or a drop,
// is refused (refuse ()); the keys typed before are let through.
export function refuseInputAfter(doc, since, refuse) {
  const onKey = (event) => {
    if (event.timeStamp < since) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.type === 'keydown') refuse();
  };
  const onOther = (event) => {
    event.preventDefault();
    event.stopPropagation();
    refuse();
  };
  for (const type of ['keydown', 'keypress']) doc.addEventListener(type, onKey, true);
  for (const type of ['paste', 'drop']) doc.addEventListener(type, onOther, true);
}

// The reload of a language change: f is the frame (its editor and scope; `editorLeftFor`,
// the element that took the focus from the editor last, for a language list chosen with the
// pointer; `keepDraft`, `say`); locale: the language chosen. The moment of the choice is the
// latest key or pointer press that reached the page (the click that opened the list, or the
// key that chose in it).
export async function reloadWhenKeysAreIn(f, locale, reload = () => f.scope.location.reload()) {
  const doc = f.scope.document;
  const { view } = f.editor;
  const since = f.editor.lastPressAt() ?? -Infinity;
  const hadIt = editorPlace(view, { activeElement: doc.activeElement, leftFor: f.editorLeftFor }) !== null;
  if (hadIt && !view.hasFocus) view.focus();
  const note = f.text('frame.reloading', { language: LANGUAGE_NAMES[locale] ?? String(locale ?? '') });
  const say = () => f.say(note, 'bad');
  say();
  // The page is going away: a call cut off as it goes fails ("Load failed"), and its words
  // would stand where the window says it takes no keys.
  new f.scope.MutationObserver(() => f.statusLine.textContent !== note && say()).observe(f.statusLine, {
    childList: true,
    characterData: true,
    subtree: true,
  });
  refuseInputAfter(doc, since, say);
  await keysTypedBeforeAreIn(doc, since);
  f.keepDraft();
  const { anchor, head } = view.state.selection.main;
  const before = Number.isFinite(since) ? { before: f.scope.performance.timeOrigin + since } : {};
  writeStored(FOCUS_KEY, { ...(hadIt ? { anchor, head } : {}), refusing: note, ...before });
  reload();
}
