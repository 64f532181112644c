// Loading the page again in a language just chosen, without losing the person's place or a
// key without a word: the editor has the focus back at once (so keys typed after the choice
// go on into the program, not into the list), the keys still on their way to the page are let
// in and kept in the draft, then the window takes no keys and says so until the page is back
// (early-keys.js says it on the page being built), and the editor's focus and selection are
// handed to the page that comes back (editor-place.js). Loaded when a language is chosen.
import { writeStored } from '../stores/stored.js';
import { LANGUAGE_NAMES } from '../texts/areas.js';
import { FOCUS_KEY, editorPlace } from './editor-place.js';

// Keys typed in a burst reach the page one after another, each once the page has taken the
// one before; the page loads again once none has come for this long, or at the latest this
// long after the language was chosen. On a loaded machine of few cores the page's process
// can wait a quarter of a second between two keys of one burst, so the rest is twice that.
export const KEYS_REST_MS = 500;
export const KEYS_WAIT_MOST_MS = 5000;
const INPUT_EVENTS = ['keydown', 'keyup', 'beforeinput', 'input', 'compositionend'];

// Settles once no key has reached the document for `rest` ms, or `most` ms after the start.
export function keysRest(doc, { rest = KEYS_REST_MS, most = KEYS_WAIT_MOST_MS, clock = () => Date.now() } = {}) {
  return new Promise((resolve) => {
    const began = clock();
    let timer = null;
    const done = () => {
      for (const type of INPUT_EVENTS) doc.removeEventListener(type, again, true);
      resolve();
    };
    const again = () => {
      clearTimeout(timer);
      timer = setTimeout(done, Math.max(0, Math.min(rest, began + most - clock())));
    };
    for (const type of INPUT_EVENTS) doc.addEventListener(type, again, true);
    again();
  });
}

// The reload of a language change: f is the frame (its editor and scope; `editorLeftFor`,
// the element that took the focus from the editor last, for a language list chosen with the
// pointer; `keepDraft`, `say`, `refusing`); locale: the language chosen. Once the keys on their
// way are in, the editor takes no more until the page is back, and the window says so at
// once, here and (the words handed over with the editor's place) on the page that comes back
// until its editor is there: a key typed then is refused with a word, never taken by a page
// about to go, where the last of them could be lost without one.
export async function reloadWhenKeysRest(f, locale, reload = () => f.scope.location.reload()) {
  const doc = f.scope.document;
  const { view } = f.editor;
  const hadIt = editorPlace(view, { activeElement: doc.activeElement, leftFor: f.editorLeftFor }) !== null;
  if (hadIt && !view.hasFocus) view.focus();
  await keysRest(doc);
  const note = f.text('frame.reloading', { language: LANGUAGE_NAMES[locale] ?? String(locale ?? '') });
  f.refusing = note;
  f.editor.setReadOnly(true);
  f.say(note, 'bad');
  f.keepDraft();
  const { anchor, head } = view.state.selection.main;
  writeStored(FOCUS_KEY, { ...(hadIt ? { anchor, head } : {}), refusing: note });
  reload();
}
