// The person's taste, learned from pairwise choices between programs the engine proves do the
// same thing, so that a choice is about taste and never about correctness. The profiles are
// kept in the page's storage; the learning and the ranking are the engine's (`taste`), asked
// with the current profile every time. The taste view offers the pair the profile is least
// sure of and ranks the kept generators by taste and a novelty dial.
import { element } from '../views/dom.js';
import { twoDecimals } from '../views/novelty.js';
import { keptRecord } from './set-aside.js';
import { fields, listOf, mapOf, number, orNull, readShape, text as textShape, whole } from './record-shape.js';
import { setAsideNote } from '../views/set-aside.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/taste.js';
import zh from '../texts/zh-CN/taste.js';
import { messageOf } from '../../engine/operations.js';
import { isObject } from '../../engine/answers/reading.js';
import { valueOf } from '../../engine/answers/value-of.js';
import { readTaste } from '../../engine/answers/views/taste.js';

addArea('taste', { en, 'zh-CN': zh });

const TASTE_KEY = 'kiv.velmora.taste';
export const DEFAULT_PROFILE = 'mine';
// The parts of a program a choice can be about, in their order.
export const PARTS = ['economy', 'clarity', 'insight', 'precision', 'utility'];

// The file profiles set aside are saved as.
const SET_ASIDE_FILE = 'taste.profiles.damaged.json';

// A profile as the engine writes it: its form, its name and every choice, each side of a choice
// with its program, digest and features, the inputs both were read with and when it was made.
const SIDE = fields({ digest: textShape, source: textShape, features: mapOf(number) });
const CHOICE = fields(
  { chosen: SIDE, other: SIDE, task: textShape, how: textShape },
  { part: orNull(textShape), inputs: mapOf(whole(-Number.MAX_SAFE_INTEGER)), at: whole() },
);
const PROFILE = fields({ taste: whole(0, 2 ** 32 - 1), name: textShape, choices: listOf(CHOICE) });
const TASTE = fields({}, { current: orNull(textShape), profiles: mapOf(PROFILE) });

// A profile read whole: {ok: true, value} or {ok: false, fault}.
export const readProfile = (value) => readShape(PROFILE, value);
// The stored taste read whole: the current profile's name, when given, a text; the profiles,
// when given, an object of whole profiles. Else {ok: false, fault}.
export const readTasteStore = (value) => readShape(TASTE, value);
export const newProfile = (name) => ({ taste: 1, name, choices: [] });
const count = (v) => (Number.isInteger(v) && v >= 0 ? v : 0);

// A part's word; a part the page does not know is shown as it is.
export const partWord = (part, text = pageText) => (PARTS.includes(part) ? text(`taste.part_${part}`) : String(part));
// The cost rounded to 3 decimals.
const costText = (cost) => String(Math.round(Number(cost) * 1000) / 1000);

// engine: the plain engine client (its `taste`); store: the local storage (the page's unless
// given); now (): the time in milliseconds.
export function tasteStore({ engine, store, now = () => Date.now() }) {
  const stored = keptRecord(TASTE_KEY, { store, read: readTasteStore });
  const kept = stored.value;
  let current = typeof kept.current === 'string' && kept.current !== '' ? kept.current : DEFAULT_PROFILE;
  const profiles = isObject(kept.profiles) ? { ...kept.profiles } : {};
  const listeners = [];
  const save = () => stored.write({ current, profiles });
  const changed = () => {
    save();
    for (const listener of listeners) listener();
  };
  // The current profile, made in memory the first time its name is used.
  const profile = () => (profiles[current] ??= newProfile(current));
  // Every answer is read where it arrives, by the question asked; one that does not read is
  // the failure of the question.
  const ask = async (name, args) => valueOf(readTaste(name, await engine.taste(name, { profile: profile(), ...args })));

  return {
    // Whether the stored profiles did not read (and were set aside); every text set aside.
    unread: stored.unread,
    asides: () => stored.asides(),
    stored,
    name: () => current,
    names: () => [...new Set([current, ...Object.keys(profiles)])].sort(),
    use(name) {
      current = String(name ?? '').trim() || DEFAULT_PROFILE;
      profile();
      changed();
      return current;
    },
    profile,
    async choose(chosen, other, { part = null, task = 'equivalent', inputs = {} } = {}) {
      const answer = await ask('choose', { chosen, other, part, task, inputs, at: Math.floor(now() / 1000) });
      // Only a profile that reads back is kept: the next start would set aside any other.
      const read = readProfile(answer.profile);
      if (!read.ok) throw new Error(`the engine's taste answer carries a profile that does not read at "${read.fault || 'profile'}"`);
      profiles[current] = read.value;
      changed();
      return answer;
    },
    summary: () => ask('summary', {}),
    rank: (candidates, inputs = {}, dial = 0) => ask('rank', { candidates, inputs, dial }),
    next: (candidates, inputs = {}, task = 'equivalent') => ask('next', { candidates, inputs, task }),
    onChange: (listener) => listeners.push(listener),
  };
}

// The sentence under the view's controls from a summary answer (nothing counts as none).
export function summarySentence(summary, text = pageText) {
  const choices = count(summary?.choices);
  if (choices === 0) return text('taste.no_choices');
  const counted = text(choices === 1 ? 'taste.choices_one' : 'taste.choices_many', { n: choices });
  const parts = Object.entries(summary.parts)
    .filter(([, n]) => count(n) > 0)
    .map(([part, n]) => `${partWord(part, text)} ${n}`);
  const pieces = [parts.length > 0 ? text('taste.choices_parts', { choices: counted, parts: parts.join(', ') }) : counted];
  if (summary.as_made.of > 0) pieces.push(text('taste.predicts', { right: summary.as_made.right, of: summary.as_made.of }));
  if (summary.leanings.length > 0) pieces.push(text('taste.leans', { list: summary.leanings.join(', ') }));
  if (count(summary.unmeasured) > 0) pieces.push(text('taste.unmeasured', { n: summary.unmeasured }));
  return text('taste.summary', { parts: pieces.join(' · ') });
}

// The sentences around a ranking: before the list (or nothing), after it (a list, maybe empty).
export function rankingWords(answer, text = pageText) {
  const before = answer.choices === 0 ? text('taste.no_choices_dial') : null;
  const after = [];
  if (answer.disagree.length > 0) {
    const list = answer.disagree.map((d) => text('taste.puts_first', { part: d.part === 'cost' ? text('taste.the_cost') : partWord(d.part, text), first: d.first }));
    after.push(text('taste.disagreeing', { list: list.join('; ') }));
  }
  const n = answer.narrowing;
  if (n !== null) {
    after.push(
      text('taste.narrow', {
        first: n.first,
        ranked: twoDecimals(n.ranked),
        by: n.by,
        baseline: twoDecimals(n.baseline),
        narrows: n.narrows === true ? text('taste.narrows') : '',
      }),
    );
  }
  return { before, after };
}

// The elements of the taste view.
function tasteElements(text, save) {
  const els = {
    // Said while profiles kept in this browser that did not read are kept aside.
    aside: setAsideNote({ id: 'vl-taste-aside', sentence: 'taste.set_aside', download: 'taste.download_set_aside', file: SET_ASIDE_FILE, save, text }),
    badge: element('span', { class: 'vl-badge', id: 'vl-taste-count' }),
    summaryLine: element('p', { class: 'vl-note', id: 'vl-taste-summary' }),
    nameField: element('input', { type: 'text', class: 'vl-input vl-taste-name', id: 'vl-taste-name', list: 'vl-taste-names', 'aria-label': text('taste.profile_label') }),
    names: element('datalist', { id: 'vl-taste-names' }),
    dial: element('input', { type: 'range', min: -1, max: 1, step: 0.25, value: 0, id: 'vl-taste-dial', 'aria-label': text('taste.dial_label') }),
    pair: element('div', { class: 'vl-taste-pair', id: 'vl-taste-pair', 'aria-live': 'polite' }),
    ranked: element('div', { class: 'vl-taste-ranked', id: 'vl-taste-ranked', 'aria-live': 'polite' }),
    compareButton: element('button', { type: 'button', class: 'vl-btn', id: 'vl-taste-compare', title: text('taste.compare_title'), text: text('taste.compare') }),
    rankButton: element('button', { type: 'button', class: 'vl-btn', id: 'vl-taste-rank', text: text('taste.rank') }),
  };
  els.node = element(
    'details',
    { class: 'vl-taste', id: 'vl-taste' },
    element('summary', {}, text('taste.title'), els.badge),
    element(
      'div',
      { class: 'vl-taste-body' },
      els.aside.node,
      element('label', { class: 'vl-field' }, element('span', { text: text('taste.profile') }), els.nameField, els.names),
      element('div', { class: 'vl-actions' }, els.compareButton, els.rankButton),
      element('label', { class: 'vl-taste-dial' }, element('span', { text: text('taste.typical') }), els.dial, element('span', { text: text('taste.novel') })),
      els.summaryLine,
      element('p', { class: 'vl-why', text: text('taste.note') }),
      els.pair,
      els.ranked,
    ),
  );
  return els;
}

const says = (where, words, cls = '') => where.replaceChildren(element('p', { class: ['vl-note', cls], text: words }));
const failed = (where) => (failure) => says(where, messageOf(failure), 'bad');

// The profile's name, the names kept, and the summary of its choices; a summary the engine
// could not give says so in the summary line, and the badge is then empty.
async function showSummary(view) {
  const { store, els, text } = view;
  els.nameField.value = store.name();
  els.names.replaceChildren(...store.names().map((name) => element('option', { value: name })));
  try {
    const summary = await store.summary();
    els.badge.textContent = summary.choices > 0 ? String(summary.choices) : '';
    els.summaryLine.textContent = summarySentence(summary, text);
    els.summaryLine.classList.remove('bad');
  } catch (failure) {
    els.badge.textContent = '';
    els.summaryLine.textContent = text('taste.summary_failed', { error: messageOf(failure) });
    els.summaryLine.classList.add('bad');
  }
}

function side(candidate, onChoose, text) {
  const cost = candidate.cost !== undefined && candidate.cost !== null ? text('taste.cost_suffix', { cost: costText(candidate.cost) }) : '';
  return element(
    'div',
    { class: 'vl-taste-side' },
    element('p', {}, element('b', { text: String(candidate.name) }), cost, ' ', element('button', { type: 'button', class: 'vl-btn vl-small', text: text('taste.this_one'), onclick: onChoose })),
    element('pre', { class: 'vl-code', text: candidate.qasm }),
  );
}

// Keeps one choice of the pair, says so, and ranks again when a ranking is shown.
async function choosePair(view, chosen, other, part) {
  const { store, els, text } = view;
  try {
    await store.choose(chosen.qasm, other.qasm, { part, task: view.task(), inputs: view.inputs() });
    const partWords = part ? text('taste.for_its', { part: partWord(part, text) }) : '';
    els.pair.replaceChildren(
      element(
        'p',
        { class: 'vl-note ok' },
        text('taste.kept', { chosen: chosen.name, other: other.name, part: partWords }),
        element('button', { type: 'button', class: 'vl-btn vl-small', text: text('taste.another'), onclick: () => comparePair(view) }),
      ),
    );
    if (view.rankShown) await rankCandidates(view);
  } catch (failure) {
    failed(els.pair)(failure);
  }
}

// The pair the profile is least sure of, each side with its program, and what the choice is about.
async function comparePair(view) {
  const { store, els, text } = view;
  const given = view.list();
  if (given.length < 2) return says(els.pair, text('taste.none'));
  says(els.pair, text('taste.finding_pair'));
  try {
    const answer = await store.next(given, view.inputs(), view.task());
    const a = given.find((c) => c.name === answer.a);
    const b = given.find((c) => c.name === answer.b);
    if (!a || !b) return says(els.pair, text('taste.nothing_to_compare', { why: answer.why }));
    const about = element(
      'select',
      { class: 'vl-input', id: 'vl-taste-part', 'aria-label': text('taste.part_label') },
      element('option', { value: '', text: text('taste.the_whole') }),
      PARTS.map((part) => element('option', { value: part, title: text(`taste.part_${part}_what`), text: partWord(part, text) })),
    );
    const choose = (chosen, other) => () => choosePair(view, chosen, other, about.value || null);
    els.pair.replaceChildren(
      element('p', { class: 'vl-note', text: text('taste.which', { how: answer.how }) }),
      element('div', { class: 'vl-taste-sides' }, side(a, choose(a, b), text), side(b, choose(b, a), text)),
      element(
        'div',
        { class: 'vl-actions' },
        element('label', {}, text('taste.about'), ' ', about),
        element('button', { type: 'button', class: 'vl-btn vl-small', text: text('taste.skip'), onclick: () => els.pair.replaceChildren() }),
      ),
    );
  } catch (failure) {
    failed(els.pair)(failure);
  }
}

function rankedLine(entry, { onPick, text }) {
  const { cost, typicality } = entry;
  const bar = element('span', { class: 'vl-taste-bar', style: { '--t': typicality ?? 0 } });
  const parts = Object.entries(entry.parts).map(([part, value]) => `${partWord(part, text)} ${value}`);
  const noteWords = [
    text('taste.score', { score: entry.score }),
    cost !== undefined && cost !== null ? text('taste.cost_suffix', { cost: costText(cost) }) : '',
    parts.length > 0 ? ` · ${parts.join(', ')}` : '',
  ].join('');
  return element(
    'li',
    {},
    element('button', { type: 'button', class: 'vl-chip', text: String(entry.name), onclick: () => onPick(entry.name) }),
    element(
      'span',
      { class: 'vl-taste-typ', title: text('taste.typicality_title') },
      bar,
      ' ',
      typicality === null ? text('taste.typicality_none') : text('taste.typicality', { value: twoDecimals(typicality) }),
    ),
    element('span', { class: 'vl-n', text: noteWords }),
  );
}

// The kept generators ranked by the profile and the dial, with the words around the ranking.
async function rankCandidates(view) {
  const { store, els, text } = view;
  const given = view.list();
  if (given.length === 0) return says(els.ranked, text('taste.none'));
  try {
    const answer = await store.rank(given, view.inputs(), Number(els.dial.value));
    view.rankShown = true;
    const { before, after } = rankingWords(answer, text);
    // replaceChildren takes nodes only: a null or a list would be shown as its text.
    els.ranked.replaceChildren(
      ...(before ? [element('p', { class: 'vl-note', text: before })] : []),
      element('ol', { class: 'vl-taste-list' }, answer.ranked.map((entry) => rankedLine(entry, view))),
      ...after.map((words) => element('p', { class: 'vl-why', text: words })),
    );
  } catch (failure) {
    failed(els.ranked)(failure);
  }
}

// The taste view of the Workbench. store: the taste store; candidates (): the kept generators,
// cheapest first, as {name, qasm, cost}, or nothing; inputs (): each input with its largest
// size; task (): "prepares" or "equivalent"; onPick (name): shows an entry.
export function tasteView({ store, candidates = () => null, inputs = () => ({}), task = () => 'equivalent', onPick = () => {}, save = async (name) => name, text = pageText }) {
  const els = tasteElements(text, save);
  // Profiles kept aside are said at the top of the view, which opens by itself in the page
  // that set them aside.
  els.aside.show(store.asides?.() ?? [], { record: store.stored });
  if (store.unread) els.node.open = true;
  // What the view's functions share: the store, the elements, the callers' answers, and
  // whether a ranking is shown (a choice or the dial then ranks again).
  const view = {
    store,
    els,
    text,
    inputs,
    task,
    onPick,
    list: () => (Array.isArray(candidates()) ? candidates() : []),
    rankShown: false,
  };
  const show = () => showSummary(view);
  const compare = () => comparePair(view);
  const rank = () => rankCandidates(view);

  els.nameField.addEventListener('change', () => {
    els.nameField.value = store.use(els.nameField.value);
    els.pair.replaceChildren();
    els.ranked.replaceChildren();
    view.rankShown = false;
  });
  els.dial.addEventListener('input', () => {
    if (view.rankShown) rank();
  });
  els.compareButton.addEventListener('click', () => compare());
  els.rankButton.addEventListener('click', () => rank());
  store.onChange(() => show());
  show();
  return { node: els.node, show, compare, rank };
}
