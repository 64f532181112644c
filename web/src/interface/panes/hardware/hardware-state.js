// The hardware client's state: the provider chosen and the label of where its runs happen,
// the job followed now and how its following is to stop, the jobs watched in the background,
// the pauses between two asks of a running job, and the provider commands asked with the
// reader of each one's answer.
import {
  readProviderEstimate,
  readProviderJob,
  readProviderJobs,
  readProvidersList,
  readRunOnProvider,
} from '../../../engine/answers/instruments/provider.js';

export const FIRST_PAUSE_MS = 2000;
export const LONGEST_PAUSE_MS = 60000;
const GROWTH = 1.5;

export function hardwareState({ first = FIRST_PAUSE_MS, most = LONGEST_PAUSE_MS } = {}) {
  return { first, most, provider: null, where: 'your hardware', current: null, stop: null, watched: new Set() };
}

// The provider runs go to from now on; none chosen runs on "your hardware".
export function choose(state, name) {
  state.provider = name ?? null;
  state.where = state.provider ? `your provider ${state.provider}` : 'your hardware';
}

// The pause after one of the given length: half again as long, at most the longest.
export const nextPause = (state, pause) => Math.min(state.most, pause * GROWTH);

// Following a job: the job asked after now; it ends with the stop mark cleared.
export function following(state, id) {
  state.current = id ?? null;
}

export function followed(state) {
  state.current = null;
  state.stop = null;
}

// How following is to stop at the next pause: "cancel" (the job is cancelled at its next
// ask) or "later" (left to a background watch); null goes on.
export function stopWith(state, how) {
  state.stop = how;
}

// Starts watching a job in the background; false when it is watched already.
export function startWatching(state, id) {
  if (state.watched.has(id)) return false;
  state.watched.add(id);
  return true;
}

export const stopWatching = (state, id) => state.watched.delete(id);

// The provider commands the hardware road asks, each read by its own reader.
const READERS = {
  providerJob: readProviderJob,
  runOnProvider: readRunOnProvider,
  providerEstimate: readProviderEstimate,
  providerJobs: readProviderJobs,
  providersList: readProvidersList,
};

// One provider command asked (commands: the desktop's, by name) and its answer read: {ok:
// true, value} or {ok: false, error} (a call that fails rejects).
export async function askProvider(commands, operation, ...values) {
  return READERS[operation](await commands[operation](...values));
}
