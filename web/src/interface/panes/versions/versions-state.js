// What the Versions pane holds, without the page: the history as the engine last answered it,
// the version in the editor, the one chosen in the list, whether a review is open; and the
// queue every operation on the history waits its turn on.
import { all, anything, byMembers, fields, listOf, matching, oneOf, orNull, readShape, text, where, whole } from '../../stores/record-shape.js';

// Answers the state and its transitions.
export function versionsState() {
  let history = null;
  let current = null;
  let selected = null;
  let reviewing = false;

  const versionOf = (id) => history?.versions.find((v) => v.id === id) ?? null;
  return {
    history: () => history,
    current: () => current,
    selected: () => selected,
    reviewing: () => reviewing,
    versionOf,
    currentSource: () => versionOf(current)?.source ?? null,
    // The version the list shows in detail: the chosen one, else the one in the editor.
    shown: () => versionOf(selected) ?? versionOf(current),
    // A read answer of start, commit, propose or merge: its history, its version in the editor.
    took(answer) {
      history = answer.history;
      current = answer.version;
      selected = null;
    },
    // A stored history taken up after its log's check passed.
    resume(stored) {
      history = stored.history;
      current = stored.current;
    },
    // The newest version whose text is this one; the editor then shows it.
    openSame(source) {
      const same = [...history.versions].reverse().find((v) => v.source === source);
      if (same) current = same.id;
      return Boolean(same);
    },
    open(id) {
      current = id;
      selected = null;
    },
    select(id) {
      selected = id;
    },
    setReviewing(on) {
      reviewing = on;
    },
    // What is kept on the device.
    kept: () => ({ history, current }),
  };
}

// A version history as the engine writes it: every version with its id, text, hand, how it
// came about, time and digest; its parents, note, review and seal where it has them (the seal
// is the engine's to check).
const HAND = fields({ kind: oneOf('person', 'assistant', 'agent', 'engine', 'origin') }, { name: orNull(text) });
const REVIEW = fields({ proposed: text, offered: whole(), accepted: listOf(whole()) }, { blocked: listOf(whole()) });
const VERSION = fields(
  { id: text, source: text, by: HAND, how: oneOf('start', 'edit', 'proposal', 'merge'), at: whole(), digest: matching(/^[0-9a-f]{64}$/) },
  { parents: listOf(text), note: orNull(text), review: orNull(REVIEW), seal: anything },
);
const KEPT = all(
  fields({ history: fields({ versions: listOf(VERSION, { id: byMembers('id') }) }), current: text }),
  where((kept) => kept.history.versions.some((v) => v.id === kept.current)),
);

// A stored value worth checking, read whole: a history of versions each of its kinds, holding
// the version it says was in the editor; {ok: true, value} or {ok: false, fault}.
export const readKeptVersions = (stored) => readShape(KEPT, stored);

// Operations run one after another, each when the one before it ended, failed or not; each
// caller gets its own operation's outcome, failure included.
export function operationQueue() {
  let last = Promise.resolve();
  return (operation) => {
    const run = last.then(operation);
    // The failure is the caller's, through `run`; the queue only keeps the order.
    last = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };
}
