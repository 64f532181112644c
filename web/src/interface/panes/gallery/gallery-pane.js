// The Alternatives pane: other programs for the one in the editor (the draft). Improve looks
// for the same circuit, cheaper: the engine's own variants of the draft and, with a model
// connected, the model's rewrites, each checked equivalent to the draft. Explore asks the model
// for different circuits toward an aim. Every candidate is read, critiqued, compared with the
// draft and screened against the person's rules before it is shown; nothing reaches the editor
// until the person applies one, through the review of proposals. Applying an equivalent one
// whole, or refusing it whole, teaches the person's taste.
import { atlas } from '../../views/atlas.js';
import { measureChips } from '../../views/critique-view.js';
import { element } from '../../views/dom.js';
import { markStale } from '../../views/panel.js';
import { noveltyPhrase } from '../../views/novelty.js';
import { countText, text as pageText } from '../../texts/index.js';
import { equivalenceBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';
import { applyNote, cheapestIndex, gallerySearches, handOf, searchCandidates, tasteLesson } from './gallery-state.js';
import { hasInputs } from './candidates.js';


// The folding block of how a candidate reduces to the draft's form, from the read chain.
function chainBlock(chain, text) {
  const reasons = (steps) => steps.map((s) => element('li', { text: s.why }));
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
    chain.reordered ? element('p', { class: 'vl-why', text: text('gallery.commute') }) : null,
  );
}

// The pane's elements: the two buttons, the aim, the body the searches fill.
function paneNodes(text) {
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
  return { node, improveButton, exploreButton, aim, body };
}

// One line in the body, in place of what it showed.
// A candidate's novelty, or null when its novelty answer failed.
const noveltyOf = (candidate) => (candidate.novelty?.ok ? candidate.novelty.value : null);
const says = (pane, words, cls = '') => {
  pane.shownFor = null;
  pane.node.classList.remove('stale');
  pane.body.replaceChildren(element('p', { class: ['vl-note', cls], text: words }));
};

// A candidate's card; shown: every candidate shown, for the choice log.
function card(pane, candidate, index, shown, search) {
  const { features, text } = pane;
  const hand = handOf(candidate, search.modelName);
  const badge = equivalenceBadge(candidate.equivalence);
  const warn = search.improve || candidate.equivalence?.verdict !== 'different';
  const chips = measureChips(candidate.measures, candidate.base, text).filter(
    (chip) => !(chip.dataset.k === 'qubits' && candidate.measures.qubits === candidate.base?.qubits),
  );
  const phrase = features.on('novelty') ? noveltyPhrase(noveltyOf(candidate), {}, text) : null;
  const { changed } = candidate.distance;
  const applyButton = element('button', { type: 'button', class: 'vl-btn vl-small vl-primary', text: text('gallery.apply'), 'data-applies': true });
  applyButton.addEventListener('click', () => applyCandidate(pane, candidate, index, shown, search, hand));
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

// Apply: the choice logged, the review asked, and what its outcome teaches kept as a taste
// choice; a choice the taste store could not keep is said under the candidates.
async function applyCandidate(pane, candidate, index, shown, search, hand) {
  const { apply, onChoice, taste, features, text } = pane;
  // The cards were measured and checked against the draft they were found for; with another
  // text in the editor they stand for nothing it holds.
  if (pane.draft() !== search.draft) {
    markStale(pane.node, pane.body, text('gallery.stale'));
    return;
  }
  if (search.improve && shown.length >= 2) {
    onChoice({ kind: 'alternatives', k: shown.length, picked: index, best: cheapestIndex(shown) });
  }
  const outcome = await apply(candidate.qasm, applyNote(candidate, search.improve, text), hand, search.draft);
  const lesson = tasteLesson(outcome);
  if (!taste || !features.on('taste') || !lesson || hasInputs(search.draft) || candidate.equivalence?.verdict !== 'equivalent') return;
  const [chosen, other] = lesson === 'candidate' ? [candidate.qasm, search.draft] : [search.draft, candidate.qasm];
  await taste.choose(chosen, other, { task: 'equivalent' }).catch((failure) => {
    pane.body.append(element('p', { class: 'vl-note bad', text: text('gallery.taste_not_kept', { error: messageOf(failure) }) }));
  });
}

// A candidate that takes a known circuit's different route is sent to Found.
function flagFinds(pane, candidates, search) {
  for (const candidate of candidates) {
    const phrase = noveltyPhrase(noveltyOf(candidate), {}, pane.text);
    if (phrase?.flag !== 'route') continue;
    pane.found?.flag({
      kind: 'route',
      title: `${candidate.idea || candidate.label}: ${phrase.text}`,
      why: phrase.why,
      where: search.improve ? 'Improve' : 'Explore',
      source: candidate.qasm,
      by: handOf(candidate, search.modelName),
    });
  }
}

function show(pane, candidates, refused, note, search) {
  const { text } = pane;
  pane.shownFor = candidates.length > 0 ? search.draft : null;
  pane.node.classList.remove('stale');
  const cards = element('ol', { class: 'vl-cands', id: 'vl-cands' });
  cards.append(...candidates.map((c, i) => card(pane, c, i, candidates, search)));
  const onPoint = (i, chosen) => {
    [...cards.children].forEach((li, j) => li.classList.toggle('on', j === i));
    if (chosen && cards.children[i]) {
      cards.children[i].scrollIntoView({ block: 'nearest' });
      cards.children[i].focus();
    }
  };
  // replaceChildren takes nodes only: a null would be shown as the word "null".
  pane.body.replaceChildren(
    ...[
      ...(candidates.length > 0
        ? [atlas(search.base, candidates.map((c) => ({ measures: c.measures, label: c.idea || c.label })), onPoint, text), cards]
        : [element('p', { class: 'vl-empty', text: text(search.improve ? 'gallery.nothing_to_improve' : 'gallery.nothing_read') })]),
      refused.length > 0 ? element('p', { class: 'vl-why', id: 'vl-alt-refused', text: text('gallery.not_offered', { list: refused.join('; ') }) }) : null,
      note ? element('p', { class: 'vl-note', id: 'vl-alt-note', text: note }) : null,
    ].filter(Boolean),
  );
  flagFinds(pane, candidates, search);
}

// One search: the draft critiqued, the candidates found, measured, screened and ordered
// (gallery-state.js), then shown; a draft that does not read or a model that fails is said.
async function runSearch(pane, improve, source, helper) {
  const { text } = pane;
  says(pane, text(improve ? 'gallery.engine_looking' : 'gallery.model_imagining'));
  const found = await searchCandidates(
    { engine: pane.engine, check: pane.check, taste: pane.taste, tasteOn: () => pane.features.on('taste'), paused: () => pane.paused(), model: () => pane.model(), text },
    { improve, source, helper, aim: () => pane.aim.value.trim() },
  );
  if (!found.ok) return says(pane, found.error, 'bad');
  const { candidates, refused, note, search } = found.value;
  return show(pane, candidates, refused, note, search);
}

// One search at a time: both buttons are disabled while it runs and come back in any case.
async function search(pane, improve) {
  if (pane.searches.running()) return;
  const source = pane.draft();
  let helper = null;
  if (!improve) {
    if (pane.paused()) return says(pane, pane.text('gallery.paused_explore'));
    helper = pane.model();
    if (!helper) return says(pane, pane.text('gallery.explore_needs_model'));
  }
  pane.searches.begin();
  pane.improveButton.disabled = true;
  pane.exploreButton.disabled = true;
  try {
    await runSearch(pane, improve, source, helper);
  } catch (failure) {
    says(pane, messageOf(failure), 'bad');
  } finally {
    pane.searches.end();
    pane.improveButton.disabled = false;
    pane.exploreButton.disabled = false;
  }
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
  const nodes = paneNodes(text);
  const pane = { ...nodes, engine, draft, model, apply, check, found, taste, paused, features, onChoice, text, searches: gallerySearches(), shownFor: null };
  const improve = () => search(pane, true);
  const explore = () => search(pane, false);
  nodes.improveButton.addEventListener('click', improve);
  nodes.exploreButton.addEventListener('click', explore);
  nodes.aim.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    explore();
  });
  // The editor's text after an edit: cards found for another draft say so and cannot be
  // applied; the same draft again takes the mark away.
  const stale = (source) => {
    if (pane.shownFor !== null) markStale(pane.node, pane.body, source === pane.shownFor ? null : text('gallery.stale'));
  };
  return { node: nodes.node, improve, explore, stale };
}
