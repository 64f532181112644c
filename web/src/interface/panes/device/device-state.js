// The device section's state and flow: the targets read so far by the choice's value, the
// targets imported into this page by name, the placement (with its noise) a plan or a run
// showed, and the engine's `targets` and `target` asked for them. A choice's value is a
// built-in target's name, "yours:" and a kept target's name, or "imported:" and an imported
// target's name. No elements: device-pane.js draws what this holds.
import { callFailed } from '../../../engine/operations.js';
import { answered, failed } from '../../../engine/answers/reading.js';
import { readTarget } from '../../../engine/answers/instruments/target.js';
import { readTargets } from '../../../engine/answers/instruments/targets.js';

export const YOURS = 'yours:';
export const IMPORTED = 'imported:';

export const deviceState = (imported = {}) => ({ reads: new Map(), imported, placement: null, noise: null });

// The job request's value for a choice: a built-in's name, a kept target's name, an
// imported target's document, or null for none.
export function targetOf(state, value) {
  if (value === '') return null;
  if (value.startsWith(YOURS)) return value.slice(YOURS.length);
  if (value.startsWith(IMPORTED)) return state.imported[value.slice(IMPORTED.length)] ?? null;
  return value;
}

// The service cannot read this computer's target folder: a kept target goes as its document.
export function forServiceOf(state, value) {
  if (value.startsWith(YOURS)) return state.reads.get(value)?.document ?? targetOf(state, value);
  return targetOf(state, value);
}

// What the engine's `target` is asked for a choice: an imported target's document as text.
export function specOf(state, value) {
  if (value.startsWith(IMPORTED)) return JSON.stringify(state.imported[value.slice(IMPORTED.length)] ?? {});
  if (value.startsWith(YOURS)) return value.slice(YOURS.length);
  return value;
}

// A target imported under its document's name (a second one of that name replaces the
// first), its reading kept when there is one; answers the choice's value.
export function imported(state, document, read = null) {
  const value = `${IMPORTED}${document.name}`;
  state.imported[document.name] = document;
  if (read) state.reads.set(value, read);
  else state.reads.delete(value);
  return value;
}

// Where a plan or a run placed the program; its noise is shown only beside a placement.
export function placed(state, placement = null, noise = null) {
  state.placement = placement ?? null;
  state.noise = state.placement ? (noise ?? null) : null;
}

// The targets to choose from, read (a call that fails rejects).
export const askTargets = async (engine) => readTargets(await engine.targets());

// A choice's target asked of the engine once and kept by its value: {ok: true} once it is
// kept (at once for none, or one read before), or {ok: false, error} with the refusal or why
// the call failed (nothing is kept, so it is asked again next time).
export async function keepTarget(engine, state, value) {
  if (value === '' || state.reads.has(value)) return answered(null);
  let read;
  try {
    read = readTarget(await engine.target(specOf(state, value)));
  } catch (failure) {
    return callFailed(failure);
  }
  if (!read.ok) return read;
  state.reads.set(value, read.value);
  return answered(null);
}

// A device file's text read by the engine and imported under its document's name: {ok: true,
// value: {value (the choice's value), target (the reading)}}, or {ok: false, error} for a
// refusal or an answer without a document to keep (a call that fails rejects).
export async function importTarget(engine, state, text) {
  const read = readTarget(await engine.target(text));
  if (!read.ok) return read;
  if (!read.value.document) return failed('the answer holds no target document');
  return answered({ value: imported(state, read.value.document, read.value), target: read.value });
}
