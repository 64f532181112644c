// Keys typed into the editor a moment before a click stay the editor's. The window hands the
// page its key presses one at a time, each once the page has taken the one before, and the
// pointer's presses on a road of their own: on a busy machine a click made right after
// typing reaches the page before the last keys typed before it, which would then land on
// what was clicked (a space pressing the button, a letter choosing in the language list) or,
// for a click in the editor, at the caret the click put. Every key and pointer press carries
// the time it was made, on one clock, so such a key is known by its time: the editor takes it
// at the caret it had then, as it would have taken it then (its own key bindings, or the
// character through its input handlers).
import { EditorView, ViewPlugin, runScopeHandlers } from '@codemirror/view';

// Whether a key press would change the text: a character typed (no Control, Alt or Meta held
// over it), Enter, Backspace or Delete.
export function typesText(event) {
  if (event.isComposing) return true;
  if (['Enter', 'Backspace', 'Delete'].includes(event.key)) return !event.ctrlKey && !event.metaKey;
  return characterOf(event) !== null;
}

// A key press's character, where it types one.
const characterOf = (event) =>
  !event.ctrlKey && !event.metaKey && !event.altKey && typeof event.key === 'string' && [...event.key].length === 1 ? event.key : null;

// The key press `event` taken by the editor `view` as the person's own, wherever the focus is
// now. A key that would change the text of a read-only editor is refused (refused ()); so is
// one made while it was read-only (`readOnlyThen`), though the click after it let it write
// again (a review closed by its own button).
export function takeKey(view, event, refused = () => {}, readOnlyThen = false) {
  if ((view.state.readOnly || readOnlyThen) && typesText(event)) {
    refused();
    return;
  }
  if (runScopeHandlers(view, event, 'editor')) return;
  const typed = characterOf(event);
  if (typed === null) return;
  const { from, to } = view.state.selection.main;
  const insert = () => view.state.update(view.state.replaceSelection(typed), { userEvent: 'input.type', scrollIntoView: true });
  if (!view.state.facet(EditorView.inputHandler).some((handler) => handler(view, from, to, typed, insert))) view.dispatch(insert());
}

const KEY_EVENTS = ['keydown', 'keypress', 'keyup'];

// The editor's keeper of the order of keys and clicks, as an extension, with `lastPressAt ()`:
// the time (an event's timeStamp, on the page's clock) of the latest key or pointer press
// that has reached the page, or null. refused (): a key typed before a click that would have
// changed the text of the editor, read-only by the time it comes.
export function typedOrder(refused = () => {}) {
  let latest = null;
  const noted = (event) => (latest = Math.max(latest ?? event.timeStamp, event.timeStamp));
  const extension = ViewPlugin.define((view) => {
    const doc = view.dom.ownerDocument;
    // The latest click made while the editor had the keys: its time, whether the editor was
    // read-only then, and the editor's selection as it was then (moved along with the changes
    // of the text since).
    let click = null;
    // While the editor takes a key typed before the click: what the key changed.
    let taking = null;
    const onPointer = (event) => {
      noted(event);
      if (view.hasFocus) click = { at: event.timeStamp, readOnly: view.state.readOnly, selection: view.state.selection };
    };
    const onKey = (event) => {
      if (click === null || !(event.timeStamp < click.at) || event.isComposing) {
        if (event.type === 'keydown') noted(event);
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      if (event.type !== 'keydown') return;
      // Taken at the caret the editor had at the click; the click's own selection stays where
      // it put it, moved along with what the key changed.
      const clicked = view.state.selection;
      const moved = !clicked.eq(click.selection);
      taking = { changes: null };
      try {
        if (moved) view.dispatch({ selection: click.selection });
        takeKey(view, event, refused, click.readOnly);
        click.selection = view.state.selection;
        if (moved) view.dispatch({ selection: taking.changes ? clicked.map(taking.changes) : clicked });
      } finally {
        taking = null;
      }
    };
    doc.addEventListener('pointerdown', onPointer, true);
    for (const type of KEY_EVENTS) doc.addEventListener(type, onKey, true);
    return {
      update(update) {
        if (!update.docChanged) return;
        if (taking) taking.changes = taking.changes ? taking.changes.compose(update.changes) : update.changes;
        else if (click) click.selection = click.selection.map(update.changes);
      },
      destroy() {
        doc.removeEventListener('pointerdown', onPointer, true);
        for (const type of KEY_EVENTS) doc.removeEventListener(type, onKey, true);
      },
    };
  });
  return { extension, lastPressAt: () => latest };
}
