// Held lines: the lines the person marks in the program text itself, from a line beginning
// "// @lock" to one beginning "// @unlock", which no proposal may change; and the editor's
// mark on every one of them. A chunk loaded with the rules pane.
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';

export const LOCK = '// @lock';
export const UNLOCK = '// @unlock';

// The held regions of a text in text order, each [first, last] (lines from 1, both marker
// lines included): a lock line opens one when none is open, the next unlock line closes it,
// an unlock line with none open is passed over, and one still open runs to the last line.
export function heldRegions(text) {
  const lines = String(text ?? '').split('\n');
  const regions = [];
  let open = null;
  lines.forEach((line, i) => {
    const trimmed = line.trim();
    if (open === null && trimmed.startsWith(LOCK)) open = i + 1;
    else if (open !== null && trimmed.startsWith(UNLOCK)) {
      regions.push([open, i + 1]);
      open = null;
    }
  });
  if (open !== null) regions.push([open, lines.length]);
  return regions;
}

const heldLine = Decoration.line({ class: 'vl-held-line' });

// The marks of the held lines the view shows.
function heldDecorations(view) {
  const { doc } = view.state;
  const builder = new RangeSetBuilder();
  const regions = heldRegions(doc.toString());
  const shown = view.visibleRanges.map(({ from, to }) => [doc.lineAt(from).number, doc.lineAt(to).number]);
  for (const [first, last] of regions) {
    for (let n = first; n <= Math.min(last, doc.lines); n += 1) {
      if (shown.some(([a, z]) => a <= n && n <= z)) builder.add(doc.line(n).from, doc.line(n).from, heldLine);
    }
  }
  return builder.finish();
}

// Whether a change of the text can move a held region: it adds or takes away a line, or
// touches a line that holds a marker (before or after). A key typed inside a line of no
// marker cannot, and the marks then only move with the text: reading the whole text again
// on every key would cost a long program each key.
export function movesHeldLines(update) {
  let moves = false;
  const marker = (doc, from, to) => {
    const text = doc.sliceString(doc.lineAt(from).from, doc.lineAt(to).to);
    return text.includes(LOCK) || text.includes(UNLOCK);
  };
  update.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    if (moves) return;
    const startLines = update.startState.doc.lineAt(fromA).number !== update.startState.doc.lineAt(toA).number;
    moves = startLines || inserted.lines > 1 || marker(update.startState.doc, fromA, toA) || marker(update.state.doc, fromB, toB);
  });
  return moves;
}

// The editor extension: every line of every held region carries the class `vl-held-line`,
// rebuilt whenever the part of the text on screen changes or a change can move a region,
// else moved with the text.
export const heldLineMarks = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.decorations = heldDecorations(view);
    }

    update(update) {
      if (update.viewportChanged || (update.docChanged && movesHeldLines(update))) this.decorations = heldDecorations(update.view);
      else if (update.docChanged) this.decorations = this.decorations.map(update.changes);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

// Lines first to last of the editor's main selection; a selection that ends at the very
// start of a later line does not count that line.
export function selectedLines(state) {
  const { from, to } = state.selection.main;
  const first = state.doc.lineAt(from).number;
  const end = state.doc.lineAt(to);
  const last = to === end.from && end.number > first ? end.number - 1 : end.number;
  return [first, last];
}

// The one change that holds lines first to last: a lock line before the first and an unlock
// line after the last.
export function holdChanges(doc, first, last) {
  return [
    { from: doc.line(first).from, insert: `${LOCK}\n` },
    { from: doc.line(last).to, insert: `\n${UNLOCK}` },
  ];
}
