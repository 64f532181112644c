// The program editor as the program pane sets it up: its extensions in order, its keys, its
// theme, the lint source handed in by the frame, and the place of the hands gutter. The editor
// shows its program first; its history, language, keys and tools (tools.js) come in a module of
// their own right after, into the places they hold in the order, and the hands gutter
// (hands.js) when the versions pane first shows who wrote each line.
import { Annotation, Compartment, EditorState, RangeSet } from '@codemirror/state';
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
  tooltips,
} from '@codemirror/view';
import { text } from '../interface/texts/index.js';
import { typedOrder, typesText } from './typed-order.js';

export const LINT_DELAY_MS = 300;

// The frame's refresh mark: a transaction carrying it makes the linter run again although
// the text did not change (the generator inputs did).
export const refreshMark = Annotation.define();

const tint = (percent) => `color-mix(in srgb, var(--accent) ${percent}%, transparent)`;

export const editorTheme = EditorView.theme({
  '&': { height: '100%', fontSize: '13px', backgroundColor: 'var(--bg-base)', color: 'var(--text-primary)' },
  '.cm-scroller, .cm-content': { fontFamily: 'var(--font-mono)' },
  '.cm-content': { caretColor: 'var(--accent)' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--accent)' },
  '.cm-gutters': {
    backgroundColor: 'var(--bg-surface)',
    color: 'var(--text-muted)',
    borderRight: '1px solid var(--border)',
  },
  '.cm-activeLine': { backgroundColor: tint(6) },
  '.cm-activeLineGutter': { backgroundColor: tint(10) },
  '.cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-content ::selection':
    { backgroundColor: tint(25) },
  '.cm-tooltip': {
    backgroundColor: 'var(--bg-elevated)',
    border: '1px solid var(--border-subtle)',
    color: 'var(--text-primary)',
  },
});

// The nonce the shell gave this serving's style element: the editor's own style elements
// need it wherever the web view cannot take constructed style sheets.
function pageStyleNonce() {
  if (typeof document === 'undefined') return null;
  const nonced = document.querySelector('style[nonce], link[nonce]');
  return nonced && nonced.nonce ? nonced.nonce : null;
}

// A lint answer's error as an editor mark over one whole line; a line that is missing or past
// the end marks the last line.
export function lineDiagnostic(doc, line, message) {
  const number = Number.isInteger(line) && line >= 1 && line <= doc.lines ? line : doc.lines;
  const target = doc.line(number);
  return { from: target.from, to: target.to, severity: 'error', message: String(message) };
}

// While the editor is read-only, a key that would have changed the text, a paste or a drop
// is refused with a word (refused ()), never dropped without one.
const refusalWhileReadOnly = (refused) =>
  EditorView.domEventObservers({
    keydown(event, view) {
      if (view.state.readOnly && typesText(event)) refused();
    },
    paste(event, view) {
      if (view.state.readOnly) refused();
    },
    drop(event, view) {
      if (view.state.readOnly) refused();
    },
  });

// host: the element the editor fills. Options:
//   lint(view) → diagnostics (or a promise of them), the frame's lint source;
//   run(), cancel() and running() for Mod-Enter and Escape;
//   changed(update) after every change of the text: it runs on every key, so it only notes
//   the change (the frame's work waits for a pause in the typing);
//   refused() when a key, paste or drop is refused while the editor is read-only;
//   diagram() → the circuit diagram element, for the hand marks;
//   held: the extension that marks held lines; label: the content's accessible label.
export function createEditor(host, options = {}) {
  const {
    lint = () => [],
    run = () => {},
    cancel = () => {},
    running = () => false,
    changed = () => {},
    refused = () => {},
    diagram = () => null,
    held = [],
    label = text('frame.editor_label'),
  } = options;
  const handsSwitch = new Compartment();
  const readOnlySwitch = new Compartment();
  const historySlot = new Compartment();
  const languageSlot = new Compartment();
  const keysSlot = new Compartment();
  let hands = null;
  // Keys typed before a click stay the editor's (typed-order.js).
  const order = typedOrder(refused);

  // Escape first cancels a run in progress (then Tab leaves the editor, tools.js).
  const nonce = pageStyleNonce();
  const extensions = [
    handsSwitch.of([]),
    readOnlySwitch.of(EditorState.readOnly.of(false)),
    held,
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightActiveLine(),
    historySlot.of([]),
    drawSelection(),
    languageSlot.of([]),
    editorTheme,
    EditorView.contentAttributes.of({ 'aria-label': label }),
    keymap.of([
      { key: 'Mod-Enter', run: () => (run(), true) },
      { key: 'Escape', run: () => (running() ? (cancel(), true) : false) },
    ]),
    keysSlot.of([]),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) changed(update);
    }),
    refusalWhileReadOnly(refused),
    typeof document === 'undefined' ? [] : order.extension,
    nonce ? EditorView.cspNonce.of(nonce) : [],
    // The editor's box keeps what a key changes inside it (the style sheet contains it), so its
    // tooltips (completion, lint) stand outside it, over the page.
    typeof document === 'undefined' ? [] : tooltips({ parent: document.body }),
  ];

  const view = new EditorView({ state: EditorState.create({ doc: '', extensions }), parent: host });
  const textNow = () => view.state.doc.toString();
  let loadedTools = null;
  const tools = import('./tools.js').then((module) => {
    const tools = module.editorTools({
      lint,
      delay: LINT_DELAY_MS,
      needsRefresh: (update) => update.transactions.some((tr) => tr.annotation(refreshMark)),
    });
    view.dispatch({
      effects: [
        historySlot.reconfigure(tools.history),
        languageSlot.reconfigure(tools.language),
        keysSlot.reconfigure(tools.keys),
      ],
    });
    loadedTools = module;
    return module;
  });

  // Settles once the diagram carries the marks.
  function refreshHandMarks() {
    return import('./hands.js').then((m) => m.markDiagramHands(diagram(), hands, textNow()));
  }

  return {
    view,
    // Settles once the language and tools are in the editor.
    tools,
    // The time (an event's timeStamp) of the latest key or pointer press that reached the page.
    lastPressAt: order.lastPressAt,
    text: textNow,
    // One change from the start to the end inserting the new text.
    replaceText(newText) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: newText } });
    },
    // Text typed while the page had no editor yet (early-keys.js), put where the caret is, as
    // the person's own typing.
    typeIn(typed) {
      if (typed === '') return;
      view.dispatch(view.state.replaceSelection(typed), { userEvent: 'input.type', scrollIntoView: true });
    },
    setReadOnly(on) {
      view.dispatch({ effects: readOnlySwitch.reconfigure(EditorState.readOnly.of(Boolean(on))) });
    },
    // Lint (and whatever else listens for the mark) again, for the same text.
    refresh() {
      view.dispatch({ annotations: refreshMark.of(true) });
      // Until the tools are in, the lint source runs when they come.
      loadedTools?.forceLinting(view);
    },
    // hands: {source, lines, gates} from the versions pane, or nothing. Settles once the
    // gutter and the diagram show them.
    async showHands(given) {
      const m = await import('./hands.js');
      if (!given || given.source !== textNow()) {
        hands = null;
        view.dispatch({ effects: handsSwitch.reconfigure([]) });
      } else {
        hands = given;
        const markers = m.handMarkers(view.state.doc, given.lines).map((h) => new m.HandMarker(h.hand, h.title).range(h.from));
        // The marker store comes in with the gutter; the markers go into it once it is there.
        view.dispatch({ effects: handsSwitch.reconfigure([m.handMarkerStore, m.handGutter]) });
        view.dispatch({ effects: m.setHandMarkers.of(RangeSet.of(markers)) });
      }
      return refreshHandMarks();
    },
    refreshHandMarks,
  };
}
