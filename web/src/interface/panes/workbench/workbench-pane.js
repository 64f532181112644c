// The Workbench pane: the discovery specification form, an archive started from the editor's
// program and drawn as a map, one entry shown with its lineage and novelty, the log, saving
// the specification with its archive, and the proposals judged into the archive (the blind
// search, the model's generators, the editor's program). The engine keeps nothing between
// calls: this pane holds the only copy of the archive, sends back the one it last received,
// and keeps it on the device after every change.
import { element, fill } from '../../views/dom.js';
import { declaredInputs } from '../../views/generator-inputs.js';
import { noveltyPhrase, unaskedSentence } from '../../views/novelty.js';
import { keptRecord } from '../../stores/set-aside.js';
import { tasteView } from '../../stores/taste.js';
import { setAsideNote } from '../../views/set-aside.js';
import { foreignSeal, readKeptWorkbench, unboundEntry, unheldMembers } from './kept-archive.js';
import { text as pageText } from '../../texts/index.js';
import {
  MEASURES,
  SEARCH_CALLS,
  SEARCH_EACH,
  aberrationWords,
  archiveMap,
  costWords,
  downloadStem,
  draftParent,
  entryById,
  formFromSpec,
  keptEntries,
  lineage,
  measureWord,
  modelProposer,
  outcomeLine,
  proposerHand,
  searchSeed,
  statsLine,
  workbenchSpec,
} from './workbench.js';
import { workbenchForm } from './workbench-form.js';
import { discoveryCalls, workbenchState } from './workbench-state.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { messageOf } from '../../../engine/operations.js';

const WORKBENCH_KEY = 'kiv.velmora.workbench';
// The file an archive set aside is saved as.
const SET_ASIDE_FILE = 'workbench.archive.damaged.json';
const capitalised = (words) => `${words.charAt(0).toUpperCase()}${words.slice(1)}`;

// A discovery answer read once as it arrives (workbench-state.js asks it); a reader's failure
// is the call's.
const discovery = async (asked) => valueOf(await asked);
const novelty = (ctx, id) => discovery(ctx.calls.novelty(id));

// The pane's places: the buttons, the stats line, the map, the entry, the log, the taste view.
function paneNodes(ctx) {
  const { text } = ctx;
  const button = (id, key, primary = false) => element('button', { type: 'button', class: ['vl-btn', primary ? 'vl-primary' : ''], id, title: text(`${key}_title`), text: text(key) });
  const nodes = {
    startButton: button('vl-wb-start', 'workbench.start', true),
    searchButton: button('vl-wb-search', 'workbench.search'),
    askButton: button('vl-wb-ask', 'workbench.ask'),
    submitButton: button('vl-wb-submit', 'workbench.submit'),
    downloadButton: button('vl-wb-download', 'workbench.download'),
    statsNode: element('p', { class: 'vl-note', id: 'vl-wb-stats', 'aria-live': 'polite' }),
    // In a plain browser, what its checks can and cannot show, beside what they show.
    checkedNode: element('p', { class: 'vl-note', id: 'vl-wb-checked', hidden: true, text: text('workbench.browser_checked') }),
    mapBox: element('div', { class: 'vl-wb-mapbox', id: 'vl-wb-mapbox' }),
    entryBox: element('div', { class: 'vl-wb-entry', id: 'vl-wb-entry', 'aria-live': 'polite' }),
    logList: element('ol', { class: 'vl-wb-log', id: 'vl-wb-log', 'aria-live': 'polite' }),
  };
  nodes.archiveActions = [nodes.searchButton, nodes.askButton, nodes.submitButton, nodes.downloadButton];
  for (const b of nodes.archiveActions) b.hidden = true;
  const { state } = ctx;
  nodes.tasteBox = ctx.taste
    ? tasteView({
        store: ctx.taste,
        candidates: () => keptEntries(state.archive()).map((e) => ({ name: e.id, qasm: e.source, cost: e.cost })),
        inputs: () => Object.fromEntries(Object.entries(state.spec()?.inputs ?? {}).map(([name, list]) => [name, list[list.length - 1]])),
        task: () => state.spec()?.task ?? 'equivalent',
        onPick: (name) => select(ctx, name),
        save: ctx.save,
        text,
      })
    : null;
  // Said while an archive kept on the device that did not read, or whose seals did not hold,
  // is kept aside.
  nodes.aside = setAsideNote({ id: 'vl-wb-aside', sentence: 'workbench.set_aside', download: 'workbench.download_set_aside', file: SET_ASIDE_FILE, save: ctx.save, text });
  nodes.node = element(
    'div',
    { class: 'vl-wb-body', id: 'vl-wb-body' },
    element('p', { class: 'vl-why', text: text('workbench.intro') }),
    nodes.aside.node,
    ctx.form.node,
    element('div', { class: 'vl-wb-acts' }, nodes.startButton, ...nodes.archiveActions),
    nodes.statsNode,
    nodes.checkedNode,
    nodes.mapBox,
    nodes.entryBox,
    nodes.logList,
    nodes.tasteBox?.node ?? null,
  );
  return nodes;
}

function showStats({ nodes }, words, cls = '') {
  nodes.statsNode.textContent = words;
  nodes.statsNode.className = ['vl-note', cls].filter(Boolean).join(' ');
}

function say(ctx, words, cls = '', broke = null) {
  const { state, text } = ctx;
  state.said({ text: words, cls, broke });
  ctx.nodes.logList.replaceChildren(
    ...state.log().map((line) =>
      element(
        'li',
        { class: line.cls || null },
        line.text,
        line.broke ? element('button', { type: 'button', class: 'vl-btn vl-small vl-wb-try', text: text('workbench.try_without'), onclick: () => loosen(ctx, line.broke) }) : null,
      ),
    ),
  );
}

function setBusy({ state, nodes }, on) {
  state.setBusy(on);
  for (const b of [nodes.startButton, nodes.searchButton, nodes.askButton, nodes.submitButton]) b.disabled = on;
}

// The archive in hand kept on the device; a device that refuses leaves it in hand, and the log
// says so.
function keepOnDevice(ctx) {
  if (!ctx.kept.write(ctx.state.kept())) say(ctx, ctx.text('workbench.not_kept'), 'bad');
}
// An answer's archive and summary replace the pane's, and are kept on the device.
function take(ctx, read) {
  ctx.state.took(read);
  keepOnDevice(ctx);
}

function render(ctx) {
  const { state, nodes } = ctx;
  if (!state.archive()) return;
  showStats(ctx, statsLine(state.summary(), ctx.text));
  nodes.checkedNode.hidden = ctx.desktop;
  nodes.mapBox.replaceChildren(archiveMap(state.summary(), state.spec(), { selected: state.selected(), onSelect: (id) => select(ctx, id) }, ctx.text));
  for (const b of nodes.archiveActions) b.hidden = false;
  if (state.selected()) select(ctx, state.selected());
  nodes.tasteBox?.show();
}

// An entry's head: its id, cost and place on the map, the strength of its check, Open.
function entryHead(ctx, entry) {
  const { text } = ctx;
  const [xName, yName] = ctx.state.spec().axes;
  return element(
    'p',
    { class: 'vl-wb-entry-head' },
    element('b', {
      text: text('workbench.entry_title', {
        id: entry.id,
        cost: costWords(entry.cost),
        x_measure: measureWord(xName, text),
        x_value: entry.axes[0],
        y_measure: measureWord(yName, text),
        y_value: entry.axes[1],
      }),
    }),
    ' ',
    element('span', { class: 'vl-badge', text: text('workbench.checked_by', { strength: entry.strength, sealed: entry.sealed ? text('workbench.sealed') : '' }) }),
    ' ',
    element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-wb-open', text: text('workbench.open'), onclick: () => openEntry(ctx, entry) }),
  );
}

// The shown entry's novelty, drawn into its place while the entry is still shown; a novelty
// that could not be had says why there.
function showNovelty(ctx, id, box) {
  const { text } = ctx;
  const labels = Object.fromEntries(MEASURES.map((m) => [m, measureWord(m, text)]));
  const stillShown = () => ctx.state.selected() === id && box.isConnected;
  novelty(ctx, id).then(
    (answer) => {
      if (!stillShown()) return;
      const phrase = noveltyPhrase(answer, { verified: true }, text);
      const unasked = unaskedSentence(answer, labels, text);
      fill(
        box,
        phrase ? element('span', { class: ['vl-badge', 'vl-novelty', phrase.cls], text: phrase.text }) : null,
        phrase ? element('p', { class: 'vl-note', text: phrase.why }) : null,
        unasked ? element('p', { class: 'vl-note', text: unasked }) : null,
      );
    },
    (failure) => {
      if (stillShown()) fill(box, element('p', { class: 'vl-note bad', text: text('workbench.novelty_failed', { error: messageOf(failure) }) }));
    },
  );
}

// One entry shown: its head, badge, note, novelty, lineage and generator.
function select(ctx, id) {
  const { state, nodes, text } = ctx;
  const entry = entryById(state.archive(), id);
  if (!entry) return;
  state.select(id);
  for (const point of nodes.mapBox.querySelectorAll('.vl-pt')) point.classList.toggle('vl-sel', point.dataset.id === id);
  const box = element('div', { class: 'vl-wb-novelty', id: 'vl-wb-novelty', 'aria-live': 'polite' });
  const chain = lineage(state.archive(), id).map((e, i) =>
    element('button', { type: 'button', class: 'vl-chip', title: e.note ?? '', text: `${i > 0 ? '← ' : ''}${e.id} ${e.proposer}`, onclick: () => select(ctx, e.id) }),
  );
  fill(
    nodes.entryBox,
    entryHead(ctx, entry),
    entry.note ? element('p', { class: 'vl-wb-note', text: entry.note }) : null,
    box,
    element('div', { class: 'vl-wb-chain', 'aria-label': text('workbench.lineage') }, element('span', { class: 'vl-note', text: `${text('workbench.lineage')}: ` }), chain),
    element('details', {}, element('summary', { text: text('workbench.its_generator') }), element('pre', { class: 'vl-code', text: entry.source })),
  );
  if (ctx.features.on('novelty')) showNovelty(ctx, id, box);
}

function openEntry(ctx, entry) {
  ctx.state.open(entry);
  const kept = keptEntries(ctx.state.archive());
  if (kept.length >= 2) ctx.onChoice({ kind: 'workbench', k: kept.length, picked: Math.max(0, kept.findIndex((e) => e.id === entry.id)), best: 0 });
  return ctx.apply(entry.source, ctx.text('workbench.entry_note', { id: entry.id, proposer: entry.proposer }), proposerHand(entry.proposer));
}

async function start(ctx) {
  const { state, text } = ctx;
  // The kept archive is taken up, or set aside, before a new one can be kept over it.
  await ctx.resumed;
  if (state.busy()) return;
  const reference = ctx.draft();
  const built = workbenchSpec(ctx.form.read(), reference, declaredInputs(reference), text);
  if (built.error) return showStats(ctx, built.error, 'bad');
  setBusy(ctx, true);
  showStats(ctx, text('workbench.checking_reference'));
  try {
    const read = await discovery(ctx.calls.start(built.spec));
    state.started(built.spec, read);
    keepOnDevice(ctx);
    ctx.nodes.entryBox.replaceChildren();
    say(ctx, text('workbench.started', { id: read.summary.reference.id, cost: costWords(read.summary.reference.cost) }));
    ctx.form.fold(built.spec);
    render(ctx);
  } catch (failure) {
    showStats(ctx, capitalised(messageOf(failure)), 'bad');
  } finally {
    setBusy(ctx, false);
  }
}

// A flagged novelty of a kept entry, logged and sent to Found; one that could not be had is
// logged with why.
async function noveltyOf(ctx, id, title, words) {
  const { state, text } = ctx;
  let answer;
  try {
    answer = await novelty(ctx, id);
  } catch (failure) {
    say(ctx, text('workbench.novelty_failed', { error: messageOf(failure) }), 'bad');
    return null;
  }
  const phrase = noveltyPhrase(answer, { verified: true }, text);
  if (!phrase) return null;
  const entry = entryById(state.archive(), id);
  if (words(phrase) === null) return phrase;
  say(ctx, words(phrase), phrase.flag ? 'find' : '');
  if (phrase.flag) ctx.found?.flag({ kind: phrase.flag, title: title(phrase), why: phrase.why, where: 'Workbench', source: entry?.source ?? '', by: proposerHand(entry?.proposer) });
  return phrase;
}

// What follows a read outcome: an aberration pointed out, a kept entry's novelty.
async function afterOutcome(ctx, outcome, who, source, proposer) {
  const { text } = ctx;
  if (!ctx.features.on('novelty')) return;
  const { aberration } = outcome.evaluation;
  if (aberration) {
    const words = aberrationWords(aberration, ctx.state.spec(), text);
    say(ctx, text('workbench.aberration_said', { who, why: words.why }), 'find', words.broke);
    ctx.found?.flag({ kind: 'aberration', title: `${who}: ${words.what}`, why: words.why, where: 'Workbench', source, by: proposerHand(proposer) });
  }
  if (outcome.kept) {
    const id = outcome.kept;
    await noveltyOf(
      ctx,
      id,
      (phrase) => `${id} (${who}): ${phrase.text}`,
      (phrase) => text('workbench.novelty_said', { id, text: phrase.text }),
    );
  }
}

async function submit(ctx, source, parent, proposer, note, who) {
  const { state } = ctx;
  const read = await discovery(ctx.calls.submit(source, parent, proposer, note));
  take(ctx, read);
  const line = outcomeLine(read.outcome, who, ctx.text);
  say(ctx, line.text, line.cls);
  await afterOutcome(ctx, read.outcome, who, source, proposer);
}

// Runs one of the three proposal actions: busy for its whole run, rendered when it ends.
async function busyWith(ctx, work, failed) {
  setBusy(ctx, true);
  try {
    await work();
  } catch (failure) {
    say(ctx, ctx.text(failed, { error: messageOf(failure) }), 'bad');
  } finally {
    setBusy(ctx, false);
    render(ctx);
  }
}

async function searchMore(ctx) {
  const { state, text } = ctx;
  if (state.busy() || !state.archive()) return;
  const total = SEARCH_CALLS * SEARCH_EACH;
  const before = state.keptCount();
  const fresh = [];
  await busyWith(
    ctx,
    async () => {
      for (let call = 0; call < SEARCH_CALLS; call += 1) {
        showStats(ctx, text('workbench.search_progress', { done: call * SEARCH_EACH, total }));
        const read = await discovery(ctx.calls.search(searchSeed(state.archive()), SEARCH_EACH));
        take(ctx, read);
        fresh.push(...read.kept);
      }
      say(ctx, text('workbench.search_done', { total, kept: state.keptCount() - before }));
      if (!ctx.features.on('novelty')) return;
      for (const id of fresh) {
        await noveltyOf(
          ctx,
          id,
          (phrase) => text('workbench.search_find_title', { id, text: phrase.text }),
          (phrase) => (phrase.flag ? text('workbench.search_find_said', { id, text: phrase.text }) : null),
        );
      }
    },
    'workbench.search_stopped',
  );
}

async function ask(ctx) {
  const { state, text } = ctx;
  if (state.busy() || !state.archive()) return;
  if (ctx.paused()) return say(ctx, text('workbench.paused'), 'bad');
  const helper = ctx.model();
  if (!helper) return say(ctx, text('workbench.needs_model'), 'bad');
  await busyWith(
    ctx,
    async () => {
      showStats(ctx, text('workbench.model_proposing'));
      const cheapest = keptEntries(state.archive());
      const ideas = await helper.propose(state.spec(), cheapest.slice(0, 3), 3);
      if (!Array.isArray(ideas) || ideas.length === 0) return say(ctx, text('workbench.model_wrote_none'), 'bad');
      const proposer = modelProposer(helper.model?.name);
      const parent = cheapest[0]?.id ?? null;
      for (const idea of ideas) await submit(ctx, idea.qasm, parent, proposer, idea.idea || null, idea.idea || text('workbench.an_idea'));
    },
    'workbench.model_failed',
  );
}

async function submitDraft(ctx) {
  const { state } = ctx;
  if (state.busy() || !state.archive()) return;
  const source = ctx.draft();
  await busyWith(ctx, () => submit(ctx, source, draftParent(state.opened(), source), 'person', null, ctx.text('workbench.your_program')), 'workbench.not_judged');
}

function loosen(ctx, broke) {
  const change = ctx.form.loosen(broke);
  showStats(ctx, ctx.text('workbench.loosened', { change }));
  ctx.nodes.startButton.focus();
}

async function download(ctx) {
  const { state, text } = ctx;
  if (!state.archive()) return;
  const stem = downloadStem(state.archive());
  const json = (value) => `${JSON.stringify(value, null, 2)}\n`;
  try {
    const path = await ctx.save(`${stem}.json`, json(state.spec()), 'application/json');
    await ctx.save(`${stem}.archive.json`, json(state.archive()), 'application/json');
    say(ctx, text('workbench.saved', { path, stem }), 'ok');
  } catch (failure) {
    say(ctx, text('workbench.not_saved', { error: messageOf(failure) }), 'bad');
  }
}

// Why the kept archive is not taken up before the engine is asked, in the page's words, or
// null: an entry not sealed over what it shows, members its entries do not give, or, in a
// plain browser (whose engine checks each seal against the key it names), a seal of a key
// other than this browser's. On this computer the engine holds every seal to this computer's
// key itself.
async function keptFault(ctx, archive) {
  const { text } = ctx;
  const unbound = unboundEntry(archive);
  if (unbound !== null) return text('workbench.entry_unbound', { id: unbound });
  const unheld = unheldMembers(archive);
  if (unheld !== null) return text(unheld.key, unheld.params);
  if (ctx.desktop) return null;
  // A browser whose engine names no key of its own finds every seal another's.
  const own = await ctx.signer().catch(() => null);
  const foreign = foreignSeal(archive, own);
  if (foreign === null) return null;
  const signer = foreign.signer ?? text('workbench.no_key');
  return foreign.id === null ? text('workbench.archive_foreign', { signer }) : text('workbench.entry_foreign', { id: foreign.id, signer });
}

// Taking up the archive kept on the device: the page checks that every entry is sealed over
// what it shows and the rest agrees with them, then the engine reads it back with no
// evaluation, verifying every seal. One that does not read, is not taken up, or cannot be
// taken up is set aside as it was and said with why; the Workbench then starts afresh.
async function resume(ctx) {
  const { kept, nodes, text } = ctx;
  nodes.aside.show(kept.asides());
  if (kept.unread || kept.value === null) return;
  const { spec, archive } = kept.value;
  const setAside = (error) => {
    kept.setAside();
    nodes.aside.show(kept.asides(), { reason: text('workbench.not_resumed', { error }) });
  };
  const fault = await keptFault(ctx, archive);
  if (fault !== null) return setAside(fault);
  return discovery(ctx.calls.resume(spec, archive)).then(
    (read) => {
      if (!ctx.state.resumed(spec, read)) return;
      keepOnDevice(ctx);
      ctx.form.fill(formFromSpec(spec));
      ctx.form.fold(spec);
      say(ctx, text('workbench.resumed', { n: read.summary.stats.evaluations }));
      render(ctx);
    },
    (failure) => setAside(messageOf(failure)),
  );
}

// engine: the plain engine client; desktop: whether it is this computer's (else a plain
// browser's); signer (): its key's did:key; draft (): the editor's text; model (): the model
// client or nothing; apply (program, note, hand): the review; save (name, text): answers the
// path; found: the Found pane; taste: the taste store; paused (): exploring on one's own;
// features {on (name)}; onChoice (entry): the study's choice log.
export function workbenchPane({
  engine,
  desktop = true,
  signer = async () => null,
  draft,
  model = () => null,
  apply = async () => null,
  save = async (name) => name,
  found = null,
  taste = null,
  paused = () => false,
  features = { on: () => true },
  onChoice = () => {},
  store,
  text = pageText,
}) {
  const state = workbenchState();
  const ctx = { engine, desktop, signer, calls: discoveryCalls(engine, state), draft, model, apply, save, found, taste, paused, features, onChoice, text, state, form: workbenchForm(text) };
  ctx.kept = keptRecord(WORKBENCH_KEY, { store, read: readKeptWorkbench });
  ctx.nodes = paneNodes(ctx);
  const { nodes } = ctx;
  nodes.startButton.addEventListener('click', () => start(ctx));
  nodes.searchButton.addEventListener('click', () => searchMore(ctx));
  nodes.askButton.addEventListener('click', () => ask(ctx));
  nodes.submitButton.addEventListener('click', () => submitDraft(ctx));
  nodes.downloadButton.addEventListener('click', () => download(ctx));
  ctx.resumed = resume(ctx);

  return {
    node: nodes.node,
    start: () => start(ctx),
    searchMore: () => searchMore(ctx),
    ask: () => ask(ctx),
    submitDraft: () => submitDraft(ctx),
    download: () => download(ctx),
    select: (id) => select(ctx, id),
    resumed: ctx.resumed,
    // The state in hand, for the frame and its tests.
    state: () => ctx.state.snapshot(),
  };
}
