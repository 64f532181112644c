// The Versions pane: the version history of the program in the editor, kept by the engine
// and held here whole. The person's own edits become versions after a pause in typing; every
// program that reaches the editor otherwise goes through the review of its changes, checked
// against the person's rules. The history shows as a lane graph and a list, with who wrote how
// much of the version in the editor; an older version can be opened, another line brought in.
import { bringIntoView, element } from '../../views/dom.js';
import { reviewBox } from './review.js';
import { keptRecord } from '../../stores/set-aside.js';
import { setAsideNote } from '../../views/set-aside.js';
import { handPhrase, handWord } from './versions.js';
import { drawDetail, drawGraph, drawList, drawShare, versionsNodes } from './versions-view.js';
import { operationQueue, resumable, versionsState } from './versions-state.js';
import { readHistory } from '../../../engine/answers/records/history.js';
import { historyByDigest } from '../../../engine/history-by-digest.js';
import { readLocksCheck } from '../../../engine/answers/frame/locks.js';
import { text as pageText } from '../../texts/index.js';
import { answerError, messageOf } from '../../../engine/operations.js';

const VERSIONS_KEY = 'kiv.velmora.versions';
export const DAMAGED_FILE = 'program.history.damaged.json';
// The quiet time after typing before the person's edit is recorded.
export const QUIET_MS = 4000;
const PERSON = Object.freeze({ kind: 'person' });

// A history operation whose answer is read once here: a reader's failure is the call's.
async function historyCall(history, name, args) {
  const read = readHistory(name, await history(name, args));
  if (!read.ok) throw new Error(read.error);
  return read.value;
}

// Said in the pane's own line and the frame's status line; `hush` clears the pane's line.
function sayFailure({ nodes, status }, words) {
  nodes.status.textContent = words;
  nodes.status.hidden = false;
  status(words, 'bad');
}
const hush = ({ nodes }) => {
  nodes.status.hidden = true;
  nodes.status.textContent = '';
};

// The history kept on the device; a store that refuses leaves it in the pane alone, and says so.
function keep(ctx) {
  if (!ctx.kept.write(ctx.state.kept())) sayFailure(ctx, ctx.text('versions.not_kept'));
}
function took(ctx, answer) {
  ctx.state.took(answer);
  keep(ctx);
}

// Records the editor text as a version by the hand when it differs from the current one.
function record(ctx, hand = PERSON) {
  const { state } = ctx;
  clearTimeout(ctx.timer);
  ctx.timer = null;
  return ctx.queue(async () => {
    const source = ctx.program();
    if (!state.history() || state.reviewing() || source === state.currentSource()) return state.current();
    const note = hand.kind === 'person' ? ctx.editNote() ?? null : null;
    took(ctx, await ctx.call('commit', { history: state.history(), parent: state.current(), source, by: hand, note, at: ctx.now() }));
    await render(ctx);
    return state.current();
  });
}

function edited(ctx) {
  const { state } = ctx;
  if (!state.history() || state.reviewing()) return;
  clearTimeout(ctx.timer);
  ctx.timer = null;
  if (ctx.program() !== state.currentSource()) ctx.timer = setTimeout(() => record(ctx).catch(ctx.failed), QUIET_MS);
}

// A stored history that did not read or verify: kept as it was under a key of its own (one
// damaged byte must not cost every version), and the person told, with the damaged text to
// download.
function setAside(ctx) {
  ctx.kept.setAside();
  ctx.damaged.show(ctx.kept.asides());
  ctx.status(ctx.text('versions.set_aside'), 'bad');
}

// Takes up the stored history, or starts one from the editor text with the starting hand; a
// stored history that does not verify is set aside first.
function begin(ctx, hand, startHand = null) {
  const { state, kept } = ctx;
  return ctx.queue(async () => {
    if (kept.value !== null && !kept.unread) {
      // A check that could not be made is said; the stored history is then set aside like a
      // damaged one, never dropped.
      const checked = await ctx.call('log', { history: kept.value.history }).catch(ctx.unread);
      if (checked?.check.ok) state.resume(kept.value);
    }
    if (!state.history() && kept.text !== null) setAside(ctx);
    const source = ctx.program();
    if (state.history() && source !== state.currentSource()) {
      if (!state.openSame(source)) took(ctx, await ctx.call('commit', { history: state.history(), parent: state.current(), source, by: hand, note: null, at: ctx.now() }));
    } else if (!state.history()) {
      took(ctx, await ctx.call('start', { source, by: startHand ?? hand, at: ctx.now() }));
    }
    keep(ctx);
    await render(ctx);
    return state.current();
  });
}

// ---- The review of a proposal ----

function close(ctx) {
  ctx.state.setReviewing(false);
  ctx.lock(false);
  ctx.reviewHost.replaceChildren();
  ctx.reviewHost.hidden = true;
}

// Records the taken changes and puts the result in the editor.
function takeChanges(ctx, { base, proposed, hand, note, merge, accepted, blocked, offered }) {
  const { state } = ctx;
  const allowed = accepted.filter((i) => !blocked.includes(i));
  return ctx.queue(async () => {
    if (!state.history()) {
      // Without a history the changes are taken into the page's own copy of the text.
      const { source } = await ctx.call('apply', { base, proposed, accepted: allowed });
      close(ctx);
      ctx.setProgram(source);
      if (merge === null) ctx.taken();
      return { offered, accepted: allowed.length, blocked: blocked.length, version: null };
    }
    if (merge !== null) {
      const { source } = await ctx.call('apply', { base, proposed, accepted: allowed });
      took(ctx, await ctx.call('merge', { history: state.history(), a: state.current(), b: merge, source, by: PERSON, note: note ?? `${merge} brought in`, at: ctx.now() }));
    } else {
      took(ctx, await ctx.call('propose', { history: state.history(), parent: state.current(), proposed, accepted: allowed, blocked, by: hand, note: note ?? null, at: ctx.now() }));
    }
    close(ctx);
    ctx.setProgram(state.currentSource());
    if (merge === null) ctx.taken();
    await render(ctx);
    return { offered, accepted: allowed.length, blocked: blocked.length, version: state.current() };
  });
}

// The review box shown, the editor locked until one of its buttons settles it.
function openReview(ctx, { changes, breaches, proposal }) {
  const { state, reviewHost } = ctx;
  state.setReviewing(true);
  clearTimeout(ctx.timer);
  ctx.lock(true);
  return new Promise((resolve, reject) => {
    const { merge } = proposal;
    const box = reviewBox({
      changes,
      breaches,
      hand: proposal.hand,
      note: proposal.note,
      merge,
      text: ctx.text,
      onTake: (accepted) =>
        takeChanges(ctx, { ...proposal, accepted }).then(resolve, (failure) => {
          // The history is unchanged; the review stays open, its second button still closes it.
          ctx.failed(failure);
        }),
      onSecond: () => {
        if (merge !== null) {
          close(ctx);
          resolve(null);
          return;
        }
        box.take.disabled = true;
        takeChanges(ctx, { ...proposal, accepted: [] }).then(resolve, (failure) => {
          ctx.failed(failure);
          close(ctx);
          reject(failure);
        });
      },
    });
    reviewHost.replaceChildren(box.node);
    reviewHost.hidden = false;
    // Whatever opened it (Apply in a pane far down the side column, a key), the review is
    // where the person's eyes and keys go next.
    bringIntoView(reviewHost, { focus: reviewHost });
  });
}

// Reviews a proposed program (or, with `merge`, a version brought in); answers the outcome
// {offered, accepted, blocked, version}, or null when nothing was recorded.
async function review(ctx, proposed, hand = PERSON, note = null, { merge = null, all = false } = {}) {
  const { state, text } = ctx;
  if (state.reviewing()) return null;
  await record(ctx).catch(ctx.failed);
  const base = state.currentSource() ?? ctx.program();
  const { changes } = await ctx.call('changes', { base, proposed });
  if (changes.length === 0) {
    ctx.status(merge !== null ? text('versions.merge_nothing', { id: merge }) : text('versions.proposal_same'), '');
    return null;
  }
  let breaches = changes.map(() => []);
  if (merge === null) {
    // A change the rules' check says nothing of has no breaches.
    const checked = readLocksCheck(await ctx.engine.locks('check', { base, proposed, locks: ctx.rules(), inputs: ctx.inputs() }));
    if (!checked.ok) throw new Error(checked.error);
    const said = checked.value.changes;
    breaches = changes.map((_, i) => (i < said.length ? said[i].breaches : []));
  }
  const blocked = breaches.flatMap((b, i) => (b.length > 0 ? [i] : []));
  const proposal = { base, proposed, hand: hand ?? PERSON, note, merge, blocked, offered: changes.length };
  if (all) return takeChanges(ctx, { ...proposal, accepted: changes.map((_, i) => i) });
  return openReview(ctx, { changes, breaches, proposal });
}

// ---- What the pane shows ----

// The list and the detail, drawn from the log's entries.
function drawVersions(ctx, entries) {
  const { state, nodes, text } = ctx;
  const onSelect = (id) => {
    state.select(id);
    drawVersions(ctx, entries);
  };
  drawList(nodes.list, { versions: state.history().versions, entries, current: state.current(), selected: state.selected(), onSelect, text });
  const version = state.shown();
  drawDetail(nodes.detail, { version, entry: entries.get(version?.id) ?? {}, current: state.current(), open: (id) => open(ctx, id), bringIn: (id) => bringIn(ctx, id), text });
}

// A log or blame that fails leaves its part of the pane unread and says why.
async function render(ctx) {
  const { state, nodes } = ctx;
  const history = state.history();
  if (!history) return;
  const logged = await ctx.call('log', { history }).catch(ctx.unread);
  const entries = new Map((logged?.versions ?? []).map((e) => [e.id, e]));
  drawGraph(nodes.graph, history.versions, state.current());
  ctx.lastBlame = await ctx.call('blame', { history, version: state.current(), inputs: ctx.inputs() }).then(
    (answer) => ({ ...answer, source: state.currentSource() }),
    ctx.unread,
  );
  drawShare(nodes.share, ctx.lastBlame, state.current(), ctx.text);
  if (nodes.hands.checked) ctx.onHands(ctx.lastBlame);
  drawVersions(ctx, entries);
  ctx.onRender();
}

async function open(ctx, id) {
  await record(ctx);
  await ctx.queue(async () => {
    ctx.state.open(id);
    keep(ctx);
    ctx.setProgram(ctx.state.currentSource());
    ctx.status(ctx.text('versions.opened', { id }), '');
    await render(ctx);
  });
}

const bringIn = (ctx, id) => review(ctx, ctx.state.versionOf(id).source, PERSON, null, { merge: id });

async function downloadAll(ctx) {
  try {
    await record(ctx);
    await ctx.save('program.qasm', ctx.state.currentSource() ?? ctx.program(), 'text/plain');
    await ctx.save('program.history.json', `${JSON.stringify(ctx.state.history(), null, 2)}\n`, 'application/json');
    ctx.status(ctx.text('versions.saved'), 'ok');
  } catch (failure) {
    ctx.failed(failure);
  }
}

// The frame's sentence for a review's outcome.
function outcomeSentence(text, outcome, hand) {
  const who = handPhrase(hand ?? PERSON, text);
  const stops = outcome.blocked > 0 ? text('frame.blocked', { n: outcome.blocked }) : '';
  return outcome.accepted > 0
    ? text('frame.took', { accepted: outcome.accepted, offered: outcome.offered, who, stops, version: outcome.version })
    : text('frame.took_none', { who, stops, version: outcome.version });
}

// engine: its `history` and `locks`; heldHistories: the engine holds the histories it
// answered (the desktop application), so an attestation and a job's check name theirs by its
// digest; program () and setProgram (text): the editor text; inputs
// (): the generator inputs; lock (on): the editor read-only while a review is open; reviewHost:
// where a review is shown; onHands (blame or nothing); save (name, text, type); status (text,
// class); rules (): the locks object; taken (): after a proposal was taken; editNote (): the
// note of the person's versions; onRender (): after each render; now (): the time in ms.
export function versionsPane({
  engine,
  heldHistories = false,
  program,
  setProgram,
  inputs = () => ({}),
  lock = () => {},
  reviewHost,
  onHands = () => {},
  save = async () => '',
  status = () => {},
  rules = () => ({}),
  taken = () => {},
  editNote = () => null,
  onRender = () => {},
  now = () => Date.now(),
  text = pageText,
  store,
}) {
  const state = versionsState();
  // Said while a stored history that did not read or verify is kept aside.
  const damaged = setAsideNote({ id: 'vl-vs-damaged', sentence: 'versions.set_aside', download: 'versions.download_damaged', file: DAMAGED_FILE, save, say: status, text });
  const nodes = versionsNodes(text, damaged.node);
  const run = operationQueue();
  const kept = keptRecord(VERSIONS_KEY, { store, check: resumable });
  damaged.show(kept.asides());
  const history = historyByDigest(engine, heldHistories);
  const ctx = { engine, program, setProgram, inputs, lock, reviewHost, onHands, save, status, rules, taken, editNote, onRender, now, text, kept, damaged, state, nodes };
  Object.assign(ctx, {
    timer: null,
    lastBlame: null,
    call: (name, args) => historyCall(history, name, args),
    // Each operation starts with the pane's line clear: it says the failures of the latest.
    queue: (operation) => run(() => (hush(ctx), operation())),
    // A failed history call, said in the pane and the frame's status line.
    failed: (failure) => sayFailure(ctx, text('frame.versions_error', { error: messageOf(failure) })),
    // The same, for a part of the pane that then shows as unread.
    unread: (failure) => {
      ctx.failed(failure);
      return null;
    },
  });

  nodes.hands.addEventListener('change', () => onHands(nodes.hands.checked ? ctx.lastBlame : null));
  nodes.download.addEventListener('click', () => downloadAll(ctx));

  return {
    node: nodes.node,
    outcomeSentence: (outcome, hand) => outcomeSentence(text, outcome, hand),
    handWord: (kind) => handWord(kind, text),
    failed: ctx.failed,
    begin: (hand, startHand) => begin(ctx, hand, startHand),
    edited: () => edited(ctx),
    record: (hand) => record(ctx, hand),
    review: (...args) => review(ctx, ...args),
    bringIn: (id) => bringIn(ctx, id),
    // The attestation of the current version for a run; none without a history.
    async attest() {
      await record(ctx);
      return ctx.queue(async () => (state.history() ? await ctx.call('attest', { history: state.history(), version: state.current(), inputs: inputs() }) : null));
    },
    // The check of a job against the history: the one its run's answer carried (its
    // application checked it where it sealed the job), read as the call's answer is; else
    // asked of the engine.
    async checkJob(job, carried = null) {
      if (carried === null) return ctx.call('check_job', { history: state.history(), job });
      const error = answerError(carried);
      if (error !== null) throw new Error(error);
      return readHistory('check_job', carried).value;
    },
    current: () => state.current(),
    history: () => state.history(),
    showing: () => nodes.hands.checked,
    busy: () => state.reviewing(),
    blame: () => (state.history() ? ctx.lastBlame : null),
  };
}
