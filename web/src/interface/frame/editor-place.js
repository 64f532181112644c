// The editor's place (its selection, while it had the focus) handed from a page loaded again
// for a language chosen to the page that comes back, which gives the editor the focus there.
import { readStored, writeStored } from '../stores/stored.js';
import { takeEarlyKeys } from './early-keys.js';
import { FOCUS_KEY } from './editor-place-key.js';

export { FOCUS_KEY };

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

// The page that came back gives the editor the focus and selection the page before handed
// over, if any, and types there the keys that came while it was being built (which, with no
// place handed over, had no editor of the person's to go to). f: the frame, its editor made
// and its program restored.
export function restoreEditorPlace(f, early = takeEarlyKeys) {
  const { view } = f.editor;
  const place = takeEditorPlace(view.state.doc.length);
  const typed = early();
  if (!place) return;
  view.dispatch({ selection: place, scrollIntoView: true });
  view.focus();
  f.editor.typeIn(typed);
}
