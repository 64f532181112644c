// The history calls of the Versions pane as its engine takes them. The desktop application
// holds every history it answered or whose log it found sound, so an attestation and a job's
// check name theirs by its digest instead of sending it again; another engine holds nothing
// between calls and is sent the history itself. Loaded with the Versions pane.
import { CANCELLED, messageOf } from './operations.js';

const BY_DIGEST = new Set(['attest', 'check_job']);

// A history's digest as the application names it: its newest version's, which the history
// itself carries (the page computes none). Null when it carries none.
export function historyDigest(history) {
  const versions = history?.versions;
  const digest = Array.isArray(versions) ? versions.at(-1)?.digest : undefined;
  return typeof digest === 'string' ? digest : null;
}

// engine: its `history` (name, args); held: it holds the histories it answered (the desktop
// application). Answers the same call, which to such an engine names the history by its
// digest. A call so named that fails is made again with the history itself, whatever the
// failure says: the engine may no longer hold it (it started again since), and the call with
// the history is the one every engine answers, a refusal of the history among its answers.
// A cancelled call is not made again.
export function historyByDigest(engine, held) {
  return async (name, args) => {
    const digest = held && BY_DIGEST.has(name) ? historyDigest(args?.history) : null;
    if (digest === null) return engine.history(name, args);
    try {
      return await engine.history(name, { ...args, history: digest });
    } catch (failure) {
      if (messageOf(failure) === CANCELLED) throw failure;
      return engine.history(name, args);
    }
  };
}
