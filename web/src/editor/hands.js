// Who wrote each line: a gutter of markers from the versions pane's blame, and the matching
// marks on the circuit diagram. Both show only while the editor holds the text they describe.
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { GutterMarker, gutter } from '@codemirror/view';
import { text } from '../interface/texts/index.js';

export const HAND_KINDS = ['person', 'assistant', 'agent', 'engine', 'origin', 'assistant_then_person', 'agent_then_person'];

// A blame entry's hand is its kind; a whole hand object counts by its kind.
const handKind = (hand) => (hand && typeof hand === 'object' ? hand.kind : hand);

export class HandMarker extends GutterMarker {
  constructor(hand, title) {
    super();
    this.hand = hand ?? null;
    this.title = title ?? '';
  }

  eq(other) {
    return other.hand === this.hand && other.title === this.title;
  }

  toDOM() {
    const span = document.createElement('span');
    span.className = this.hand ? `vl-hand vl-hand-${this.hand}` : 'vl-hand';
    if (this.title) span.title = this.title;
    return span;
  }
}

// The hand's words from the versions pane's texts, or the kind itself where there are none.
function handWords(hand) {
  const key = `versions.hand_${hand}`;
  const words = text(key);
  return words === key ? String(hand) : words;
}

// The markers for a document: entry i names line i + 1, which must exist and hold text.
export function handMarkers(doc, lines) {
  const markers = [];
  (Array.isArray(lines) ? lines : []).forEach((entry, i) => {
    if (!entry || i + 1 > doc.lines) return;
    const line = doc.line(i + 1);
    if (line.length === 0) return;
    const hand = handKind(entry.hand);
    let title = `${handWords(hand)} · ${entry.version ?? ''}`;
    if (entry.from) title += ` (from ${entry.from})`;
    markers.push({ from: line.from, hand, title });
  });
  return markers;
}

// The operations each hand kind wrote, by the drawing's operation index.
export function handOperations(gates) {
  const byKind = new Map(HAND_KINDS.map((kind) => [kind, []]));
  (Array.isArray(gates) ? gates : []).forEach((hand, op) => byKind.get(handKind(hand))?.push(op));
  return byKind;
}

export const setHandMarkers = StateEffect.define();

// The marker store: replaced by the effect, and carried along by every later edit.
export const handMarkerStore = StateField.define({
  create: () => RangeSet.empty,
  update(markers, tr) {
    let next = markers.map(tr.changes);
    for (const effect of tr.effects) if (effect.is(setHandMarkers)) next = effect.value;
    return next;
  },
});

export const handGutter = gutter({
  class: 'vl-hand-gutter',
  markers: (view) => view.state.field(handMarkerStore),
  initialSpacer: () => new HandMarker(null),
});

// Marks the diagram's operations by hand while `hands` describes the editor's text, and
// clears every hand mark otherwise. The marking comes with the diagram's own module (a chunk
// the circuit pane loads), so the marks follow once it is in; settles when they are made.
export async function markDiagramHands(diagram, hands, editorText) {
  if (!diagram) return;
  const current = hands && hands.source === editorText;
  const gates = current && Array.isArray(hands.gates) ? hands.gates : [];
  const byKind = handOperations(gates);
  diagram.classList.toggle('vl-by-hand', gates.some((hand) => Boolean(handKind(hand))));
  const { mark } = await import('../interface/views/circuit-svg.js');
  for (const [kind, ops] of byKind) mark(diagram, `qc-by-${kind}`, ops);
}
