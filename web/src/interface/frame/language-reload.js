// Loading the page again in a language just chosen, without losing the person's place or a
// key: the editor has the focus back at once (so keys typed after the choice go on into the
// program, not into the list), the keys still on their way to the page are let in, then the
// editor takes no more and says so until the page is back, the draft holds every key taken,
// and the editor's focus and selection are handed to the page that comes back
// (editor-place.js), which also takes the keys typed while it was being built
// (early-keys.js). Loaded when a language is chosen.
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
// pointer; `keepDraft`, `say`, `lockedWord`, `reloadingTo`); locale: the language chosen.
export async function reloadWhenKeysRest(f, locale, reload = () => f.scope.location.reload()) {
  const doc = f.scope.document;
  const { view } = f.editor;
  const hadIt = editorPlace(view, { activeElement: doc.activeElement, leftFor: f.editorLeftFor }) !== null;
  if (hadIt && !view.hasFocus) view.focus();
  await keysRest(doc);
  f.reloadingTo = LANGUAGE_NAMES[locale] ?? String(locale ?? '');
  f.editor.setReadOnly(true);
  f.root.classList.add('vl-reloading');
  f.say(f.lockedWord(), 'bad');
  f.keepDraft();
  const { anchor, head } = view.state.selection.main;
  writeStored(FOCUS_KEY, hadIt ? { anchor, head } : {});
  reload();
}
