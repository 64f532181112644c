// The Alternatives pane: other programs for the one in the editor (the draft). Improve looks
// for the same circuit, cheaper: the engine's own variants of the draft and, with a model
// connected, the model's rewrites, each checked equivalent to the draft. Explore asks the model
// for different circuits toward an aim. Every candidate is read, critiqued, compared with the
// draft and screened against the person's rules before it is shown; nothing reaches the editor
// until the person applies one, through the review of proposals. Applying an equivalent one
// whole, or refusing it whole, teaches the person's taste.
import { atlas, lineChanges } from '../../views/atlas.js';
import { measureChips } from '../../views/critique-view.js';
import { element } from '../../views/dom.js';
import { declaredInputs } from '../../views/generator-inputs.js';
import { noveltyPhrase } from '../../views/novelty.js';
import { countText, text as pageText } from '../../texts/index.js';
import { equivalenceBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';

const ENGINE_HAND = { kind: 'engine', name: 'Alternatives' };
const IMPROVE_REWRITES = 3;
const EXPLORE_IDEAS = 4;

const hasInputs = (program) => declaredInputs(program).length > 0;
const same = (a, b) => String(a ?? '').trim() === String(b ?? '').trim();

// The proposer's hand of a candidate: the engine's, or the model's by its name when known.
export function handOf(candidate, modelName = '') {
  if (candidate.source === 'engine') return ENGINE_HAND;
  return modelName ? { kind: 'assistant', name: modelName } : { kind: 'assistant' };
}

// The engine's variants of the draft as candidates.
export const engineCandidates = (variants) =>
  (Array.isArray(variants?.candidates) ? variants.candidates : []).map((v) => ({
    label: String(v.label ?? ''),
    qasm: v.qasm,
    source: 'engine',
    changes: Array.isArray(v.changes) ? v.changes : [],
    equivalence: v.equivalence ?? null,
  }));

// The model's ideas as candidates, labelled by the idea or, without one, by `unnamed`.
export const modelCandidates = (ideas, unnamed) =>
  (Array.isArray(ideas) ? ideas : []).map((i) => ({
    label: i.idea || unnamed,
    ...(i.idea ? { idea: i.idea } : {}),
    qasm: i.qasm,
    source: 'model',
  }));

// One candidate measured against the draft (whose critique is `base`): the candidate with its
// measures, equivalence, novelty, chain and line distance, or with "refused" and the reason.
export async function measureCandidate(engine, draft, base, candidate, text = pageText) {
  const linted = await engine.lint(candidate.qasm).catch((failure) => ({ ok: false, error: messageOf(failure) }));
  if (linted?.ok !== true) return { ...candidate, refused: text('gallery.does_not_parse', { error: linted?.error ?? '' }) };
  const measures = await engine.critique(candidate.qasm).catch((failure) => ({ ok: false, error: messageOf(failure) }));
  if (measures?.ok !== true) return { ...candidate, refused: String(measures?.error ?? '') };
  let equivalence = candidate.equivalence ?? null;
  if (!equivalence) {
    try {
      equivalence = await engine.equivalent(draft, candidate.qasm);
    } catch (failure) {
      return { ...candidate, refused: messageOf(failure) };
    }
  }
  const novelty = await engine.novelty({ qasm: candidate.qasm, against: [{ name: 'the draft', qasm: draft }] }).catch(() => null);
  let chain = null;
  if (equivalence?.verdict === 'equivalent' && !hasInputs(draft)) {
    const explained = await engine.rewrite('explain', { a: draft, b: candidate.qasm }).catch(() => null);
    if (explained?.found === true) chain = explained;
  }
  return { ...candidate, equivalence, measures, novelty, chain, distance: lineChanges(draft, candidate.qasm), base };
}

// Why a measured candidate breaks the person's rules, or null when it passes: a failed check,
// an answer without changes or one that allows some change passes.
export async function rulesBreach(check, draft, candidate) {
  const answer = await Promise.resolve()
    .then(() => check(draft, candidate.qasm))
    .catch(() => null);
  const changes = Array.isArray(answer?.changes) ? answer.changes : [];
  if (!answer || changes.length === 0 || (Array.isArray(answer.allowed) && answer.allowed.length > 0)) return null;
  const breach = changes.flatMap((c) => (Array.isArray(c?.breaches) ? c.breaches : [])).find((b) => b);
  return breach ? String(breach.why ?? '') : null;
}

// The candidates measured and screened in order. improve: a candidate "different" from the
// draft is set aside, and one equal to the draft dropped. Answers {kept, refused}: the kept
// candidates and a line for each one set aside.
export async function gatherCandidates({ engine, check, draft, base, candidates, improve, text = pageText }) {
  const kept = [];
  const refused = [];
  for (const candidate of candidates) {
    if (typeof candidate.qasm !== 'string') continue;
    if (kept.some((k) => same(k.qasm, candidate.qasm)) || (improve && same(candidate.qasm, draft))) continue;
    const measured = await measureCandidate(engine, draft, base, candidate, text);
    if (measured.refused !== undefined) {
      refused.push(`${measured.label}: ${measured.refused}`);
      continue;
    }
    const why = await rulesBreach(check, draft, measured);
    if (why !== null) refused.push(text('gallery.breaks_rules', { label: measured.label, why }));
    else if (improve && measured.equivalence?.verdict === 'different') {
      refused.push(text('gallery.not_same', { label: measured.label, why: measured.equivalence.why ?? '' }));
    } else kept.push(measured);
  }
  return { kept, refused };
}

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

// The kept candidates in the order of the person's taste, with the sentence that says so, or
// as they are and no sentence when taste cannot order them.
export async function tasteOrder(taste, candidates, { on, draft }, text = pageText) {
  const unchanged = { candidates, sentence: '' };
  if (!taste || !on || candidates.length < 2 || hasInputs(draft) || !(taste.profile()?.choices?.length > 0)) return unchanged;
  try {
    const answer = await taste.rank(candidates.map((c, i) => ({ name: String(i), qasm: c.qasm })), {}, 0);
    const order = (Array.isArray(answer?.ranked) ? answer.ranked : []).map((r) => Number(r.name));
    if (order.length !== candidates.length || new Set(order).size !== order.length || !order.every((i) => candidates[i])) return unchanged;
    const n = answer.choices;
    return {
      candidates: order.map((i) => candidates[i]),
      sentence: text(n === 1 ? 'gallery.by_taste_one' : 'gallery.by_taste_many', { profile: taste.name(), n }),
    };
  } catch {
    return unchanged;
  }
}

// The folding block of how a candidate reduces to the draft's form.
function chainBlock(chain, text) {
  const reasons = (steps) => (Array.isArray(steps) ? steps : []).map((s) => element('li', { text: String(s?.why ?? '') }));
  const a = reasons(chain.a_steps);
  const b = reasons(chain.b_steps);
  const n = a.length + b.length;
  const title = n === 0 ? text('gallery.how_reordered') : text(n === 1 ? 'gallery.how_one' : 'gallery.how_many', { n });
  return element(
    'details',
    { class: 'vl-chain' },
    element('summary', { text: title }),
    a.length > 0 ? element('ol', {}, a) : null,
    b.length > 0 ? [element('p', { class: 'vl-why', text: text('gallery.and_this_one') }), element('ol', {}, b)] : null,
    chain.reordered === true ? element('p', { class: 'vl-why', text: text('gallery.commute') }) : null,
  );
}

// engine: the generator-aware engine client; draft (): the editor's text; model (): the
// connected assistant, or nothing; apply (text, note, hand): the review, answering its
// outcome; check (base, proposed): the rules' check; found: the Found pane; taste: the taste
// store; paused (): exploring on one's own; features {on (name)}; onChoice (entry): the
// study's choice log.
export function galleryPane({
  engine,
  draft,
  model = () => null,
  apply = async () => null,
  check = async () => null,
  found = null,
  taste = null,
  paused = () => false,
  features = { on: () => true },
  onChoice = () => {},
  text = pageText,
}) {
  const improveButton = element('button', { type: 'button', class: 'vl-btn vl-primary', id: 'vl-alt-improve', title: text('gallery.improve_title'), text: text('gallery.improve') });
  const exploreButton = element('button', { type: 'button', class: 'vl-btn', id: 'vl-alt-explore', title: text('gallery.explore_title'), text: text('gallery.explore') });
  const aim = element('input', { type: 'text', class: 'vl-input', id: 'vl-alt-aim', placeholder: text('gallery.aim_placeholder'), 'aria-label': text('gallery.aim_label') });
  const body = element('div', { class: 'vl-alt-body', id: 'vl-alt-body', 'aria-live': 'polite' });
  const node = element(
    'section',
    { class: 'vl-pane vl-alt', id: 'vl-gallery' },
    element('div', { class: 'vl-head' }, element('h2', { text: text('gallery.title') }), element('span', { class: 'vl-grow' }), improveButton, exploreButton),
    element('p', { class: 'vl-why', text: text('gallery.intro') }),
    element('div', { class: 'vl-alt-aim' }, aim),
    body,
  );
  let running = false;
  const says = (words, cls = '') => body.replaceChildren(element('p', { class: ['vl-note', cls], text: words }));

  // A candidate's card; shown: every candidate shown, for the choice log.
  function card(candidate, index, shown, search) {
    const hand = handOf(candidate, search.modelName);
    const badge = equivalenceBadge(candidate.equivalence);
    const warn = search.improve || candidate.equivalence?.verdict !== 'different';
    const chips = measureChips(candidate.measures, candidate.base, text).filter(
      (chip) => !(chip.dataset.k === 'qubits' && candidate.measures.qubits === candidate.base?.qubits),
    );
    const phrase = features.on('novelty') ? noveltyPhrase(candidate.novelty, {}, text) : null;
    const { changed } = candidate.distance;
    const applyButton = element('button', { type: 'button', class: 'vl-btn vl-small vl-primary', text: text('gallery.apply') });
    applyButton.addEventListener('click', () => applyCandidate(candidate, index, shown, search, hand));
    return element(
      'li',
      { class: ['vl-cand', phrase?.cls], tabindex: -1, 'data-i': index },
      element(
        'div',
        { class: 'vl-cand-head' },
        element('span', { class: 'vl-cand-n', text: String(index + 1) }),
        element('span', { class: 'vl-cand-title', text: candidate.idea || candidate.label }),
        element('span', { class: 'vl-badge', text: text(candidate.source === 'engine' ? 'gallery.from_engine' : 'gallery.from_model') }),
      ),
      element(
        'div',
        { class: 'vl-cand-facts' },
        chips,
        element('span', { class: ['vl-badge', 'vl-equiv', warn ? badge.class : ''], title: badge.why, text: badge.text }),
        element('span', { class: 'vl-n', text: changed === 0 ? text('gallery.same_lines') : countText('gallery.lines_changed', changed, {}, text) }),
        phrase ? element('span', { class: ['vl-badge', 'vl-novelty', phrase.cls], title: phrase.why, text: phrase.text }) : null,
      ),
      candidate.changes?.length > 0 ? element('p', { class: 'vl-why', text: candidate.changes.join('; ') }) : null,
      candidate.chain && features.on('rewrites') ? chainBlock(candidate.chain, text) : null,
      element('details', { class: 'vl-cand-src' }, element('summary', { text: text('gallery.program') }), element('pre', { class: 'vl-code', text: candidate.qasm })),
      element('div', { class: 'vl-actions' }, applyButton),
    );
  }

  async function applyCandidate(candidate, index, shown, search, hand) {
    if (search.improve && shown.length >= 2) {
      onChoice({ kind: 'alternatives', k: shown.length, picked: index, best: cheapestIndex(shown) });
    }
    const outcome = await apply(candidate.qasm, applyNote(candidate, search.improve, text), hand);
    const lesson = tasteLesson(outcome);
    if (!taste || !features.on('taste') || !lesson || hasInputs(search.draft) || candidate.equivalence?.verdict !== 'equivalent') return;
    const [chosen, other] = lesson === 'candidate' ? [candidate.qasm, search.draft] : [search.draft, candidate.qasm];
    await taste.choose(chosen, other, { task: 'equivalent' }).catch(() => {});
  }

  function flagFinds(candidates, search) {
    for (const candidate of candidates) {
      const phrase = noveltyPhrase(candidate.novelty, {}, text);
      if (phrase?.flag !== 'route') continue;
      found?.flag({
        kind: 'route',
        title: `${candidate.idea || candidate.label}: ${phrase.text}`,
        why: phrase.why,
        where: search.improve ? 'Improve' : 'Explore',
        source: candidate.qasm,
        by: handOf(candidate, search.modelName),
      });
    }
  }

  function show(candidates, refused, note, search) {
    const cards = element('ol', { class: 'vl-cands', id: 'vl-cands' });
    cards.append(...candidates.map((c, i) => card(c, i, candidates, search)));
    const onPoint = (i, chosen) => {
      [...cards.children].forEach((li, j) => li.classList.toggle('on', j === i));
      if (chosen && cards.children[i]) {
        cards.children[i].scrollIntoView({ block: 'nearest' });
        cards.children[i].focus();
      }
    };
    // replaceChildren takes nodes only: a null would be shown as the word "null".
    body.replaceChildren(
      ...[
        ...(candidates.length > 0
          ? [atlas(search.base, candidates.map((c) => ({ measures: c.measures, label: c.idea || c.label })), onPoint, text), cards]
          : [element('p', { class: 'vl-empty', text: text(search.improve ? 'gallery.nothing_to_improve' : 'gallery.nothing_read') })]),
        refused.length > 0 ? element('p', { class: 'vl-why', id: 'vl-alt-refused', text: text('gallery.not_offered', { list: refused.join('; ') }) }) : null,
        note ? element('p', { class: 'vl-note', id: 'vl-alt-note', text: note }) : null,
      ].filter(Boolean),
    );
    flagFinds(candidates, search);
  }

  // One search at a time: both buttons are disabled while it runs and come back in any case.
  async function search(improve) {
    if (running) return;
    const source = draft();
    let helper = null;
    if (!improve) {
      if (paused()) return says(text('gallery.paused_explore'));
      helper = model();
      if (!helper) return says(text('gallery.explore_needs_model'));
    }
    running = true;
    improveButton.disabled = true;
    exploreButton.disabled = true;
    try {
      says(text(improve ? 'gallery.engine_looking' : 'gallery.model_imagining'));
      const base = await engine.critique(source);
      if (base?.ok !== true) return says(text('gallery.cannot_read', { error: base?.error ?? '' }), 'bad');
      let candidates = [];
      let note = '';
      if (improve) {
        candidates = engineCandidates(await engine.variants(source));
        if (paused()) note = text('gallery.paused_engine_only');
        else if (!(helper = model())) note = text('gallery.connect_for_rewrites');
        else {
          try {
            candidates.push(...modelCandidates(await helper.improve(source, IMPROVE_REWRITES), text('gallery.a_rewrite')));
          } catch (failure) {
            note = text('gallery.model_failed_engine_only', { error: messageOf(failure) });
          }
        }
      } else {
        try {
          candidates = modelCandidates(await helper.explore(source, aim.value.trim(), EXPLORE_IDEAS), text('gallery.an_idea'));
        } catch (failure) {
          return says(text('gallery.model_failed', { error: messageOf(failure) }), 'bad');
        }
      }
      const run = { improve, draft: source, base, modelName: helper?.model?.name ?? '' };
      const { kept, refused } = await gatherCandidates({ engine, check, draft: source, base, candidates, improve, text });
      const ordered = improve ? await tasteOrder(taste, kept, { on: features.on('taste'), draft: source }, text) : { candidates: kept, sentence: '' };
      show(ordered.candidates, refused, [ordered.sentence, note].filter(Boolean).join(' '), run);
    } catch (failure) {
      says(messageOf(failure), 'bad');
    } finally {
      running = false;
      improveButton.disabled = false;
      exploreButton.disabled = false;
    }
  }

  const improve = () => search(true);
  const explore = () => search(false);
  improveButton.addEventListener('click', improve);
  exploreButton.addEventListener('click', explore);
  aim.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    explore();
  });
  return { node, improve, explore };
}
