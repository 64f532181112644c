// The Versions pane's flow, without the page: which history operations it calls and in which
// order (record, commit, start, merge, propose, apply, the log's check, attest, check_job),
// each on one queue; what it keeps on the device and sets aside; what a failure does. Every
// answer is read once as it arrives. versions-pane.js draws what this hands it (`show`) and
// wires the person's events to it.
import { operationQueue, versionsState } from './versions-state.js';
import { readHistory } from '../../../engine/answers/records/history.js';
import { historyByDigest } from '../../../engine/history-by-digest.js';
import { readLocksCheck } from '../../../engine/answers/frame/locks.js';
import { CANCELLED, answerError, messageOf } from '../../../engine/operations.js';

// The quiet time after typing before the person's edit is recorded.
export const QUIET_MS = 4000;
export const PERSON = Object.freeze({ kind: 'person' });

// A history operation whose answer is read once here: a reader's failure is the call's.
async function historyCall(history, name, args) {
  const read = readHistory(name, await history(name, args));
  if (!read.ok) throw new Error(read.error);
  return read.value;
}

// The history kept on the device; a store that refuses leaves it in the pane alone, and says so.
function keep(ctx) {
  if (!ctx.kept.write(ctx.state.kept())) ctx.show.notKept();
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
// download and why, when that is known ({problem} the engine's first, or {version, signer}).
function setAside(ctx, why = null) {
  ctx.kept.setAside();
  ctx.show.setAside(ctx.kept.asides(), why);
}

// The first version of a history whose digest an earlier one holds: a copy of it under
// another id, since neither a digest nor its seal names an id; {version, original}, or null.
function copiedVersion(versions) {
  const first = new Map();
  for (const { id, digest } of versions) {
    if (first.has(digest)) return { version: id, original: first.get(digest) };
    first.set(digest, id);
  }
  return null;
}

// Why a stored history whose check answered is not taken up, or null when it is: the check's
// first problem (on this computer the application checks every seal against its own key);
// a version that is a copy of another under its id, whatever engine checked it (a browser's
// is built outside this page); in a plain browser, whose engine checks each seal against the
// key it names, also the first version not sealed by this browser's key.
async function notTakenUp(ctx, check) {
  if (!check.ok) return { problem: check.problems[0] ?? null };
  const copy = copiedVersion(ctx.kept.value.history.versions);
  if (copy !== null) return copy;
  if (ctx.heldHistories) return null;
  // A browser whose engine names no key of its own finds every seal another's.
  const own = await ctx.signer().catch(() => null);
  const at = ctx.kept.value.history.versions.findIndex((version, i) => (check.signers[i] ?? null) !== own);
  if (at < 0) return null;
  return { version: ctx.kept.value.history.versions[at].id, signer: check.signers[at] ?? null };
}

// Takes up the stored history, or starts one from the editor text with the starting hand; a
// stored history that does not verify is set aside first.
function begin(ctx, hand, startHand = null) {
  const { state, kept } = ctx;
  return ctx.queue(async () => {
    let why = null;
    if (kept.value !== null && !kept.unread) {
      // A check that could not be made is said; the stored history is then set aside like a
      // damaged one, never dropped. The copy kept on the device is what is checked, so it is
      // sent whole even to an engine that holds a history of the same digest.
      const checked = await ctx.callWhole('log', { history: kept.value.history }).catch(ctx.unread);
      why = checked === null ? null : await notTakenUp(ctx, checked.check);
      if (checked !== null && why === null) {
        state.resume(kept.value);
        if (!ctx.heldHistories) ctx.show.said('versions.browser_checked', {}, '');
      }
    }
    if (!state.history() && kept.text !== null) setAside(ctx, why);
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
  ctx.show.closeReview();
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

// The review opened, the editor locked until the person settles it: `take` (the ticked
// changes) records them, the review staying open when that fails; `second` closes a merge's
// review with nothing recorded, or takes none of a proposal's changes (`disable` first turns
// off the take button), closing the review when that fails. Answers the outcome, or null.
function openReview(ctx, { changes, breaches, proposal }) {
  const { state } = ctx;
  state.setReviewing(true);
  clearTimeout(ctx.timer);
  ctx.lock(true);
  return new Promise((resolve, reject) => {
    const { merge } = proposal;
    ctx.show.review({
      changes,
      breaches,
      proposal,
      take: (accepted) =>
        takeChanges(ctx, { ...proposal, accepted }).then(resolve, (failure) => {
          // The history is unchanged; the review stays open, its second button still closes it.
          ctx.failed(failure);
        }),
      second: (disable) => {
        if (merge !== null) {
          close(ctx);
          resolve(null);
          return;
        }
        disable();
        takeChanges(ctx, { ...proposal, accepted: [] }).then(resolve, (failure) => {
          ctx.failed(failure);
          close(ctx);
          reject(failure);
        });
      },
    });
  });
}

// A proposal made from an answer for one program text (a compile, a rewrite, an
// alternative checked against the draft) is taken only against that text: its changes, and
// what its note says of them, hold for no other.
export class MadeForAnother extends Error {}

// Reviews a proposed program (or, with `merge`, a version brought in); answers the outcome
// {offered, accepted, blocked, version}, or null when nothing was recorded. madeFor: the
// program text the proposal was made for, when it was made for one. Edits typed while the
// changes are worked out are recorded and the changes worked out again against them.
async function review(ctx, proposed, hand = PERSON, note = null, { merge = null, all = false, madeFor = null } = {}) {
  const { state } = ctx;
  if (state.reviewing()) return null;
  await record(ctx).catch(ctx.failed);
  const base = state.currentSource() ?? ctx.program();
  const editor = ctx.program();
  if (madeFor !== null && editor !== madeFor) throw new MadeForAnother(ctx.staleWords());
  const again = () => review(ctx, proposed, hand, note, { merge, all, madeFor });
  const { changes } = await ctx.call('changes', { base, proposed });
  if (ctx.program() !== editor) return again();
  if (changes.length === 0) {
    if (merge !== null) ctx.show.said('versions.merge_nothing', { id: merge }, '');
    else ctx.show.said('versions.proposal_same', undefined, '');
    return null;
  }
  let breaches = changes.map(() => []);
  if (merge === null) {
    // A change the rules' check says nothing of has no breaches.
    const checked = readLocksCheck(await ctx.engine.locks('check', { base, proposed, locks: ctx.rules(), inputs: ctx.inputs() }));
    if (!checked.ok) throw new Error(checked.error);
    const said = checked.value.changes;
    breaches = changes.map((_, i) => (i < said.length ? said[i].breaches : []));
    if (ctx.program() !== editor) return again();
  }
  const blocked = breaches.flatMap((b, i) => (b.length > 0 ? [i] : []));
  const proposal = { base, proposed, hand: hand ?? PERSON, note, merge, blocked, offered: changes.length };
  if (all) return takeChanges(ctx, { ...proposal, accepted: changes.map((_, i) => i) });
  return openReview(ctx, { changes, breaches, proposal });
}

// ---- What the pane is handed to draw ----

// The log's entries and the blame of the version in the editor, each asked after the other; a
// log or blame that fails leaves its part of the pane unread (null) and says why.
async function render(ctx) {
  const { state } = ctx;
  const history = state.history();
  if (!history) return;
  const logged = await ctx.call('log', { history }).catch(ctx.unread);
  const entries = new Map((logged?.versions ?? []).map((e) => [e.id, e]));
  ctx.show.graph(history);
  ctx.lastBlame = await ctx.call('blame', { history, version: state.current(), inputs: ctx.inputs() }).then(
    (answer) => ({ ...answer, source: state.currentSource() }),
    ctx.unread,
  );
  ctx.show.drawn(entries, ctx.lastBlame);
}

async function open(ctx, id) {
  await record(ctx);
  await ctx.queue(async () => {
    ctx.state.open(id);
    keep(ctx);
    ctx.setProgram(ctx.state.currentSource());
    ctx.show.said('versions.opened', { id }, '');
    await render(ctx);
  });
}

const bringIn = (ctx, id) => review(ctx, ctx.state.versionOf(id).source, PERSON, null, { merge: id });

async function downloadAll(ctx) {
  try {
    await record(ctx);
    await ctx.save('program.qasm', ctx.state.currentSource() ?? ctx.program(), 'text/plain');
    await ctx.save('program.history.json', `${JSON.stringify(ctx.state.history(), null, 2)}\n`, 'application/json');
    ctx.show.said('versions.saved', undefined, 'ok');
  } catch (failure) {
    ctx.failed(failure);
  }
}

// engine: its `history` and `locks`; heldHistories: the application holds the histories it
// answered and checks every seal against its own key; namesHeld: the engine holds the
// histories it answered (the application, and a browser's engine worker), so the calls on
// the pane's history name it by its digest (the application's way unless told); signer (): the engine's did:key, against
// which a plain browser holds the seals itself; kept: the history kept on the device (../../stores/set-aside.js keptRecord); program
// () and setProgram (text): the editor text; inputs (): the generator inputs; lock (on): the
// editor read-only while a review is open; save (name, text, type); rules (): the locks
// object; taken (): after a proposal was taken; editNote (): the note of the person's
// versions; now (): the time in ms. show, what the pane draws: hush () its line cleared as
// each operation begins; failed (failure) a failed history call; notKept (); setAside
// (asides, why); said (key, params, level) a sentence for the status line; staleWords () the
// refusal of a proposal made for another text than the program's; graph () after the
// log (history), drawn (entries, blame) after the blame; review ({changes, breaches, proposal, take,
// second}) and closeReview ().
export function versionsFlow({ engine, heldHistories = false, namesHeld = heldHistories, signer = async () => null, kept, program, setProgram, inputs, lock, save, rules, taken, editNote, now, show, staleWords = () => 'stale' }) {
  const state = versionsState();
  const run = operationQueue();
  const history = historyByDigest(engine, namesHeld);
  const ctx = { engine, heldHistories, signer, kept, program, setProgram, inputs, lock, save, rules, taken, editNote, now, show, state, staleWords };
  Object.assign(ctx, {
    timer: null,
    lastBlame: null,
    call: (name, args) => historyCall(history, name, args),
    callWhole: (name, args) => historyCall((n, a) => engine.history(n, a), name, args),
    // Each operation starts with the pane's line clear: it says the failures of the latest.
    queue: (operation) => run(() => (show.hush(), operation())),
    // A run's Cancel stops every call the engine is working on, this pane's among them: that
    // is the run's word to say, not this pane's, and an edit it kept from being recorded is
    // recorded after the next quiet time.
    failed: (failure) => {
      if (messageOf(failure) === CANCELLED) edited(ctx);
      else show.failed(failure);
    },
    // The same, for a part of the pane that then shows as unread.
    unread: (failure) => {
      ctx.failed(failure);
      return null;
    },
  });
  return {
    state,
    failed: ctx.failed,
    begin: (hand, startHand) => begin(ctx, hand, startHand),
    edited: () => edited(ctx),
    record: (hand) => record(ctx, hand),
    review: (...args) => review(ctx, ...args),
    bringIn: (id) => bringIn(ctx, id),
    open: (id) => open(ctx, id),
    downloadAll: () => downloadAll(ctx),
    // The attestation of the current version for a run; none without a history.
    async attest() {
      // A recording that fails is said (a run's Cancel is not) and fails the attestation.
      await record(ctx).catch((failure) => {
        ctx.failed(failure);
        throw failure;
      });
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
    lastBlame: () => ctx.lastBlame,
  };
}
