// The Alternatives pane's state: one search at a time, the candidates as the engine and the
// model give them, and the pure choices over them (the proposer's hand, the cheapest, the note
// of an applied one, what a review teaches). No DOM.
import { equivalenceBadge } from '../../views/verdict-view.js';
import { readVariants } from '../../../engine/answers/frame/variants.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/gallery.js';
import zh from '../../texts/zh-CN/gallery.js';

addArea('gallery', { en, 'zh-CN': zh });

const ENGINE_HAND = { kind: 'engine', name: 'Alternatives' };

// The searches of one pane: begin () answers false while one runs, so a second is ignored;
// end () lets the next one begin.
export function gallerySearches() {
  let running = false;
  return {
    running: () => running,
    begin() {
      if (running) return false;
      running = true;
      return true;
    },
    end() {
      running = false;
    },
  };
}

// The proposer's hand of a candidate: the engine's, or the model's by its name when known.
export function handOf(candidate, modelName = '') {
  if (candidate.source === 'engine') return ENGINE_HAND;
  return modelName ? { kind: 'assistant', name: modelName } : { kind: 'assistant' };
}

// The engine's variants of the draft as candidates, read by the variants reader; variants
// that do not read give none (the model's may still come).
export function engineCandidates(variants) {
  const read = readVariants(variants);
  return (read.ok ? read.value : []).map((v) => ({
    label: String(v.label ?? ''),
    qasm: v.qasm,
    source: 'engine',
    changes: v.changes,
    equivalence: v.equivalence,
  }));
}

// The model's ideas as candidates, labelled by the idea or, without one, by `unnamed`.
export const modelCandidates = (ideas, unnamed) =>
  (Array.isArray(ideas) ? ideas : []).map((i) => ({
    label: i.idea || unnamed,
    ...(i.idea ? { idea: i.idea } : {}),
    qasm: i.qasm,
    source: 'model',
  }));

// The index of the cheapest candidate by T count, then two-qubit gates, depth and gates; the
// earliest on a tie.
export function cheapestIndex(candidates) {
  const keys = ['t_count', 'two_qubit', 'depth', 'gates'];
  const value = (c, key) => (typeof c.measures?.[key] === 'number' ? c.measures[key] : Infinity);
  let best = 0;
  candidates.forEach((c, i) => {
    const d = keys.map((key) => value(c, key) - value(candidates[best], key)).find((x) => x !== 0);
    if (d < 0) best = i;
  });
  return best;
}

// The note a review of an applied candidate carries.
export function applyNote(candidate, improve, text = pageText) {
  const badge = equivalenceBadge(candidate.equivalence).text;
  const from = text(candidate.source === 'engine' ? 'gallery.from_engine' : 'gallery.from_model');
  const what = candidate.idea || candidate.label;
  return `${improve ? 'An improvement' : 'An exploration'} from ${from}: ${what}. ${badge.charAt(0).toUpperCase()}${badge.slice(1)}.`;
}

// What a review's outcome teaches: "candidate" when every offered change was taken, "draft"
// when none was, null for a partial take, a blocked change or nothing offered.
export function tasteLesson(outcome) {
  if (!outcome || !(outcome.offered >= 1) || outcome.blocked > 0) return null;
  if (outcome.accepted === outcome.offered) return 'candidate';
  return outcome.accepted === 0 ? 'draft' : null;
}
