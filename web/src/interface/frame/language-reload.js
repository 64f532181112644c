// Loading the page again in a language just chosen, without losing the person's place: the
// keys still on their way to the page are let in first (each is kept in the draft as it
// arrives), and the editor's focus and selection are handed to the page that comes back.
import { readStored, writeStored } from '../stores/stored.js';

// Keys typed in a burst reach the page one after another, each once the page has taken the
// one before; the page loads again once none has come for this long, or at the latest this
// long after the language was chosen.
export const KEYS_REST_MS = 250;
export const KEYS_WAIT_MOST_MS = 3000;
const INPUT_EVENTS = ['keydown', 'keyup', 'beforeinput', 'input', 'compositionend'];

export const FOCUS_KEY = 'kiv.velmora.editor-focus';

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

// Where the editor's focus goes across the reload: {anchor, head} of its selection while the
// editor had the focus when the language was chosen (also when the language list took it
// from the editor a moment before), else nothing.
export function editorPlace(view, { activeElement, leftFor }) {
  const list = activeElement?.id === 'vl-lang' ? activeElement : null;
  if (!view.hasFocus && !(list && leftFor === list)) return null;
  const { anchor, head } = view.state.selection.main;
  return { anchor, head };
}

// The hand-over read once by the page that comes back, and cleared: a place that fits in
// the text it restored, or null.
export function takeEditorPlace(length) {
  const place = readStored(FOCUS_KEY);
  writeStored(FOCUS_KEY, {});
  const fits = (n) => Number.isInteger(n) && n >= 0 && n <= length;
  return place && fits(place.anchor) && fits(place.head) ? { anchor: place.anchor, head: place.head } : null;
}

// The reload of a language change: f is the frame (its editor and scope). The editor tells
// which element took the focus from it last, for a language list chosen with the pointer.
export function languageReload(f, reload = () => f.scope.location.reload()) {
  return async () => {
    const doc = f.scope.document;
    await keysRest(doc);
    const place = editorPlace(f.editor.view, { activeElement: doc.activeElement, leftFor: f.editorLeftFor });
    writeStored(FOCUS_KEY, place ?? {});
    reload();
  };
}

// The page that came back gives the editor the focus and selection the page before handed
// over, if any.
export function restoreEditorPlace(f) {
  const { view } = f.editor;
  const place = takeEditorPlace(view.state.doc.length);
  if (!place) return;
  view.dispatch({ selection: place, scrollIntoView: true });
  view.focus();
}
