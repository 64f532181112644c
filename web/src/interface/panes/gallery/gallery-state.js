// The Alternatives pane's state and flow: one search at a time, the candidates as the engine
// and the model give them, a search's steps in their order (the draft critiqued, the
// candidates found, measured and screened by candidates.js, ordered by taste), and the pure
// choices over them (the proposer's hand, the cheapest, the note of an applied one, what a
// review teaches). No DOM.
import { equivalenceBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';
import { answered, failed } from '../../../engine/answers/reading.js';
import { readVariants } from '../../../engine/answers/frame/variants.js';
import { readCritique } from '../../../engine/answers/programs/critique.js';
import { gatherCandidates, tasteOrder } from './candidates.js';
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
  return text(improve ? 'gallery.note_improvement' : 'gallery.note_exploration', { from, what, badge: `${badge.charAt(0).toUpperCase()}${badge.slice(1)}` });
}

// What a review's outcome teaches: "candidate" when every offered change was taken, "draft"
// when none was, null for a partial take, a blocked change or nothing offered.
export function tasteLesson(outcome) {
  if (!outcome || !(outcome.offered >= 1) || outcome.blocked > 0) return null;
  if (outcome.accepted === outcome.offered) return 'candidate';
  return outcome.accepted === 0 ? 'draft' : null;
}

const IMPROVE_REWRITES = 3;
const EXPLORE_IDEAS = 4;

// Improve's candidates: the engine's variants and, with a model and not while exploring on
// one's own, the model's rewrites; the note says why the model's are missing.
async function improveCandidates({ engine, paused, model, text }, source) {
  const candidates = engineCandidates(await engine.variants(source));
  if (paused()) return { candidates, note: text('gallery.paused_engine_only'), helper: null };
  const helper = model();
  if (!helper) return { candidates, note: text('gallery.connect_for_rewrites'), helper };
  try {
    candidates.push(...modelCandidates(await helper.improve(source, IMPROVE_REWRITES), text('gallery.a_rewrite')));
    return { candidates, note: '', helper };
  } catch (failure) {
    return { candidates, note: text('gallery.model_failed_engine_only', { error: messageOf(failure) }), helper };
  }
}

// One search's candidates. pane: engine, check (the rules' check), taste, tasteOn () (whether
// taste orders them), paused (), model () and text; asked: improve (else explore), the draft
// source, the helper exploring and aim () the aim typed. The draft is critiqued first (its measures
// the base the candidates are measured against), then the candidates found (improve's, or the
// helper's ideas), measured and screened, and improve's ordered by taste. Answers {ok: true,
// value: {candidates, refused, note, search}} or {ok: false, error}, the words for a draft
// that does not read or a helper that failed.
export async function searchCandidates(pane, { improve, source, helper, aim }) {
  const { engine, text } = pane;
  const critiqued = readCritique(await engine.critique(source));
  if (!critiqued.ok) return failed(text('gallery.cannot_read', { error: critiqued.error }));
  const base = critiqued.value;
  let found;
  if (improve) found = await improveCandidates(pane, source);
  else {
    try {
      found = { candidates: modelCandidates(await helper.explore(source, aim(), EXPLORE_IDEAS), text('gallery.an_idea')), note: '', helper };
    } catch (failure) {
      return failed(text('gallery.model_failed', { error: messageOf(failure) }));
    }
  }
  const search = { improve, draft: source, base, modelName: found.helper?.model?.name ?? '' };
  const { kept, refused } = await gatherCandidates({ engine, check: pane.check, draft: source, base, candidates: found.candidates, improve, text });
  const ordered = improve ? await tasteOrder(pane.taste, kept, { on: pane.tasteOn(), draft: source }, text) : { candidates: kept, sentence: '' };
  return answered({ candidates: ordered.candidates, refused, note: [ordered.sentence, found.note].filter(Boolean).join(' '), search });
}
