// What the Versions pane holds, without the page: the history as the engine last answered it,
// the version in the editor, the one chosen in the list, whether a review is open; and the
// queue every operation on the history waits its turn on.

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

// A stored value worth checking: a history holding the version it says was in the editor.
export const resumable = (stored) => Array.isArray(stored?.history?.versions) && stored.history.versions.some((v) => v?.id === stored.current);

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
