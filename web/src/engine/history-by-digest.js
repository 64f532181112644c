// The history calls of the Versions pane as its engine takes them. The desktop application
// holds every history it answered or whose log it found sound, so the calls on the history the
// pane holds name it by its digest instead of sending it again: a recorded version sends the
// edit alone and is answered with the version appended, and the drawing's log, blame and
// convergence, an attestation and a job's check send no history either. Another engine holds
// nothing between calls and is sent the history itself. Loaded with the Versions pane.
import { CANCELLED, messageOf } from './operations.js';

const BY_DIGEST = new Set(['log', 'blame', 'commit', 'merge', 'propose', 'attest', 'check_job']);
const RECORDINGS = new Set(['commit', 'merge', 'propose']);

// A history's digest as the application names it: its newest version's, which the history
// itself carries (the page computes none). Null when it carries none.
export function historyDigest(history) {
  const versions = history?.versions;
  const digest = Array.isArray(versions) ? versions.at(-1)?.digest : undefined;
  return typeof digest === 'string' ? digest : null;
}

// send (args): the call; answers it with the history named by its digest. A call so named
// that fails is made again with the history itself, whatever the failure says: the engine may
// no longer hold it (it started again since), and the call with the history is the one every
// engine answers, a refusal of the history among its answers. A cancelled call is not made
// again. took (answer): the answer to the digest, or null when the call is to be sent whole
// after all.
async function namingHeld(send, name, args, took = (answer) => answer) {
  const digest = historyDigest(args?.history);
  if (digest === null) return send(args);
  let answer;
  try {
    answer = took(await send({ ...args, history: digest }));
  } catch (failure) {
    if (messageOf(failure) === CANCELLED) throw failure;
    answer = null;
  }
  return answer ?? send(args);
}

// The grown history of a recording made on the held one: the pane's history with the
// version the engine appended, or null when that version does not continue it (it is then
// recorded again on the history sent whole).
function grownBy(history, answer) {
  const recorded = answer?.recorded;
  const versions = history.versions;
  if (recorded === null || typeof recorded !== 'object' || recorded.id !== answer.version || recorded.id !== `v${versions.length}`) return null;
  return { history: { ...history, versions: [...versions, recorded] }, version: answer.version };
}

// engine: its `history` (name, args); held: it holds the histories it answered (the desktop
// application). Answers the same call, which to such an engine names the history by its
// digest and sends it whole only when the engine no longer holds it; a recording answers
// {history, version} either way.
export function historyByDigest(engine, held) {
  return async (name, args) => {
    const send = (sent) => engine.history(name, sent);
    if (!held || !BY_DIGEST.has(name)) return send(args);
    if (!RECORDINGS.has(name)) return namingHeld(send, name, args);
    return namingHeld(send, name, args, (answer) => grownBy(args.history, answer));
  };
}

// The same for the convergence monitor's `converge` (name, args), whose "history" names the
// Versions pane's history.
export function convergeByDigest(engine, held) {
  return (name, args) => (held && name === 'history' ? namingHeld((sent) => engine.converge(name, sent), name, args) : engine.converge(name, args));
}
