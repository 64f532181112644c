// The Versions pane: the version history of the program in the editor, kept by the engine
// and held here whole. The person's own edits become versions after a pause in typing; every
// program that reaches the editor otherwise goes through the review of its changes, checked
// against the person's rules. The history shows as a lane graph and a list, with who wrote how
// much of the version in the editor; an older version can be opened, another line brought in.
// Its flow (the history's calls, their order, what is kept) is versions-flow.js's; this module
// draws what the flow hands it and wires the person's events to it.
import { bringIntoView } from '../../views/dom.js';
import { reviewBox } from './review.js';
import { keptRecord } from '../../stores/set-aside.js';
import { setAsideNote } from '../../views/set-aside.js';
import { handPhrase, handWord } from './versions.js';
import { drawDetail, drawGraph, drawList, drawShare, versionsNodes } from './versions-view.js';
import { readKeptVersions } from './versions-state.js';
import { PERSON, versionsFlow } from './versions-flow.js';
import { text as pageText } from '../../texts/index.js';
import { messageOf } from '../../../engine/operations.js';

export { QUIET_MS } from './versions-flow.js';

const VERSIONS_KEY = 'kiv.velmora.versions';
export const DAMAGED_FILE = 'program.history.damaged.json';

// Said in the pane's own line and the frame's status line; `hush` clears the pane's line.
function sayFailure({ nodes, status }, words) {
  nodes.status.textContent = words;
  nodes.status.hidden = false;
  status(words, 'bad');
}
const hush = (nodes) => {
  nodes.status.hidden = true;
  nodes.status.textContent = '';
};

// The review box shown; whatever opened it (Apply in a pane far down the side column, a key),
// the review is where the person's eyes and keys go next.
function showReview(view, { changes, breaches, proposal, take, second }) {
  const box = reviewBox({
    changes,
    breaches,
    hand: proposal.hand,
    note: proposal.note,
    merge: proposal.merge,
    text: view.text,
    onTake: take,
    onSecond: () =>
      second(() => {
        box.take.disabled = true;
      }),
  });
  view.reviewHost.replaceChildren(box.node);
  view.reviewHost.hidden = false;
  bringIntoView(view.reviewHost, { focus: view.reviewHost });
}

function closeReview({ reviewHost }) {
  reviewHost.replaceChildren();
  reviewHost.hidden = true;
}

// The list and the detail, drawn from the log's entries.
function drawVersions(view, entries) {
  const { flow, nodes, text } = view;
  const { state } = flow;
  const onSelect = (id) => {
    state.select(id);
    drawVersions(view, entries);
  };
  drawList(nodes.list, { versions: state.history().versions, entries, current: state.current(), selected: state.selected(), onSelect, text });
  const version = state.shown();
  drawDetail(nodes.detail, { version, entry: entries.get(version?.id) ?? {}, current: state.current(), open: (id) => flow.open(id), bringIn: (id) => flow.bringIn(id), text });
}

// What the pane draws of the flow's answers, and how it says them.
function drawing(view) {
  const { nodes, text, status } = view;
  const failed = (failure) => sayFailure(view, text('frame.versions_error', { error: messageOf(failure) }));
  return {
    hush: () => hush(nodes),
    // A failed history call, said in the pane and the frame's status line.
    failed,
    notKept: () => sayFailure(view, text('versions.not_kept')),
    setAside: (asides, why) => {
      view.damaged.show(asides, { reason: reasonWords(why, text) });
      status(text('versions.set_aside'), 'bad');
    },
    said: (key, params, level) => status(text(key, params), level),
    graph: (history) => drawGraph(nodes.graph, history.versions, view.flow.state.current()),
    drawn: (entries, blame) => {
      drawShare(nodes.share, blame, view.flow.state.current(), text);
      if (nodes.hands.checked) view.onHands(blame);
      drawVersions(view, entries);
      view.onRender();
    },
    review: (asked) => showReview(view, asked),
    closeReview: () => closeReview(view),
  };
}

// Why a stored history was set aside, in words: the engine's problem, a version copied under
// another id, or the version a plain browser found sealed by another key (or by none); null
// when unknown.
function reasonWords(why, text) {
  if (why === null || why === undefined) return null;
  if (why.problem !== undefined) return why.problem === null ? null : text('versions.set_aside_why', { problem: why.problem });
  if (why.original !== undefined) return text('versions.set_aside_copy', why);
  return text('versions.set_aside_foreign', { version: why.version, signer: why.signer ?? text('versions.no_seal') });
}

// The frame's sentence for a review's outcome.
function outcomeSentence(text, outcome, hand) {
  const who = handPhrase(hand ?? PERSON, text);
  const stops = outcome.blocked > 0 ? text('frame.blocked', { n: outcome.blocked }) : '';
  return outcome.accepted > 0
    ? text('frame.took', { accepted: outcome.accepted, offered: outcome.offered, who, stops, version: outcome.version })
    : text('frame.took_none', { who, stops, version: outcome.version });
}

// engine: its `history` and `locks`; heldHistories: the application holds the histories it
// answered and checks every seal against its own key; namesHeld: the engine holds the
// histories it answered (the application, a browser's engine worker), so the calls on the
// history name it by its digest; signer (): the engine's did:key, for a plain browser's own check of the seals;
// program () and setProgram (text): the editor text; inputs
// (): the generator inputs; lock (on): the editor read-only while a review is open; reviewHost:
// where a review is shown; onHands (blame or nothing); save (name, text, type); status (text,
// class); rules (): the locks object; taken (): after a proposal was taken; editNote (): the
// note of the person's versions; onRender (): after each render; now (): the time in ms.
export function versionsPane({
  engine,
  heldHistories = false,
  namesHeld = heldHistories,
  signer = async () => null,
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
  // Said while a stored history that did not read or verify is kept aside.
  const damaged = setAsideNote({ id: 'vl-vs-damaged', sentence: 'versions.set_aside', download: 'versions.download_damaged', file: DAMAGED_FILE, save, say: status, text });
  const nodes = versionsNodes(text, damaged.node);
  const kept = keptRecord(VERSIONS_KEY, { store, read: readKeptVersions });
  damaged.show(kept.asides());
  const view = { nodes, text, status, damaged, reviewHost, onHands, onRender };
  const flow = (view.flow = versionsFlow({ engine, heldHistories, namesHeld, signer, kept, program, setProgram, inputs, lock, save, rules, taken, editNote, now, show: drawing(view), staleWords: () => text('versions.made_for_earlier') }));
  const { state } = flow;

  nodes.hands.addEventListener('change', () => onHands(nodes.hands.checked ? flow.lastBlame() : null));
  nodes.download.addEventListener('click', () => flow.downloadAll());

  return {
    node: nodes.node,
    outcomeSentence: (outcome, hand) => outcomeSentence(text, outcome, hand),
    handWord: (kind) => handWord(kind, text),
    failed: flow.failed,
    begin: flow.begin,
    edited: flow.edited,
    record: flow.record,
    review: flow.review,
    bringIn: flow.bringIn,
    attest: flow.attest,
    checkJob: flow.checkJob,
    current: () => state.current(),
    history: () => state.history(),
    showing: () => nodes.hands.checked,
    busy: () => state.reviewing(),
    blame: () => (state.history() ? flow.lastBlame() : null),
  };
}
