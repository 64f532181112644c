// The keys typed while the page is built, before there is an editor to take them: a page
// loaded again comes back while the person may still be typing, and those keys reach a
// document with nothing focused. From the first statement of the page's script they are
// held here as the text they would have typed (a character, Enter as a line break, Backspace
// taking back the last one held), until the frame takes them (`takeEarlyKeys`) and types them
// where the editor's caret comes back. A page loaded again for a language said, as it went,
// that it takes no keys until it is back: this one goes on saying so, in those words, in its
// root element until the frame replaces them, and refuses the keys typed after the choice;
// one typed before it (the page before handed over its moment) that only reaches this page
// now is still held, as the person's.
import { readStored } from '../stores/stored.js';
import { FOCUS_KEY } from './editor-place-key.js';

// The text typed by a key press, or null for one that types nothing here.
export function keyText(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (event.key === 'Enter') return '\n';
  if (event.key === 'Backspace') return '\b';
  return typeof event.key === 'string' && [...event.key].length === 1 ? event.key : null;
}

// A key reaches nothing of its own when its target is the document's body (or the document
// itself): nothing has the focus. A key to anything focused (a field, a button, an editor
// already there) is that element's.
const reachesNothing = (target, doc) => !target || target === doc || target === doc?.body || target === doc?.documentElement || target.tagName === 'BODY';

// The held keys joined: each Backspace takes back the character before it, if any.
export function heldText(keys) {
  const typed = [];
  for (const key of keys) {
    if (key === '\b') typed.pop();
    else typed.push(key);
  }
  return typed.join('');
}

// Starts holding the keys that reach `doc` with nothing to take them, or, given the words of
// a refusal, shows them in the page's root and holds only those typed before `before` (a
// time on the clock of `performance.timeOrigin`, in ms; `timeOrigin`, this page's own);
// answers take (), which stops and answers the text held.
export function holdEarlyKeys(doc, refusing = null, { before = null, timeOrigin = globalThis.performance?.timeOrigin ?? 0 } = {}) {
  const keys = [];
  if (refusing) {
    const note = doc?.createElement?.('p');
    if (note) {
      note.className = 'vl-status bad';
      note.setAttribute('role', 'status');
      note.textContent = refusing;
      doc.getElementById?.('velmora')?.append(note);
    }
  }
  const onKey = (event) => {
    if (!reachesNothing(event.target, doc)) return;
    const typed = keyText(event);
    if (typed === null) return;
    if (!refusing || (Number.isFinite(before) && timeOrigin + event.timeStamp < before)) keys.push(typed);
    event.preventDefault();
  };
  doc?.addEventListener?.('keydown', onKey, { capture: true });
  return () => {
    doc?.removeEventListener?.('keydown', onKey, { capture: true });
    return heldText(keys.splice(0));
  };
}

// Its members are of their types when it reads (../stores/stored.js).
const handed = readStored(FOCUS_KEY);
const take = holdEarlyKeys(globalThis.document, handed?.refusing, { before: handed?.before });

// The text typed before the frame's editor could take it; from now on the editor takes the
// keys itself.
export const takeEarlyKeys = () => take();
