// The version histories the browser's engine worker lately answered or found sound, held
// under their digest (the newest version's) as the desktop application holds its own: the
// Versions pane names the history it holds by that digest instead of posting it with every
// call, a recording made on a held one answers the version it appended alone, and a digest
// of none held (a fresh worker, after a cancel) is refused in the application's words, so the
// pane posts the history itself. The engine package keeps nothing between calls: it is handed
// the held history whole.
import { historyDigest } from './history-by-digest.js';

// The most histories held; holding one more lets the longest unused go.
const MOST = 8;
const RECORDINGS = new Set(['start', 'commit', 'merge', 'propose']);
const NAMES_HELD = {
  history: new Set(['log', 'blame', 'commit', 'merge', 'propose', 'attest', 'check_job']),
  converge: new Set(['history']),
};

export function heldHistories() {
  // Latest used last.
  const held = new Map();
  const hold = (history) => {
    const digest = historyDigest(history);
    if (digest === null) return;
    held.delete(digest);
    held.set(digest, history);
    if (held.size > MOST) held.delete(held.keys().next().value);
  };

  return {
    // The arguments of one message with the history it names by its digest in its place:
    // {args, named} (named: whether it named one), or {error} when none is held under it.
    expand(op, name, args) {
      const digest = args?.history;
      if (!NAMES_HELD[op]?.has(name) || typeof digest !== 'string') return { args, named: false };
      const history = held.get(digest);
      if (history === undefined) return { error: `${name}: history: none held here has the digest ${digest}; send the history itself` };
      held.delete(digest);
      held.set(digest, history);
      return { args: { ...args, history }, named: true };
    },
    // What the package's answer `value` to a call on `args` comes to: the history a recording
    // answered, or one a log found sound, is held; a recording on a named history answers
    // {recorded, version}.
    took(op, name, args, named, value) {
      if (op !== 'history') return value;
      if (RECORDINGS.has(name) && Array.isArray(value?.history?.versions)) {
        hold(value.history);
        if (named && value.history.versions.length > 0) return { recorded: value.history.versions.at(-1), version: value.version };
      } else if (name === 'log' && value?.check?.ok === true) {
        hold(args.history);
      }
      return value;
    },
  };
}
