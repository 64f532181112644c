// The device section's state and flow: the targets read so far by the choice's value, the
// targets imported into this page by name, the placement (with its noise) a plan or a run
// showed, and the engine's `targets` and `target` asked for them. A choice's value is a
// built-in target's name, "yours:" and a kept target's name, or "imported:" and an imported
// target's name. No elements: device-pane.js draws what this holds.
import { callFailed } from '../../../engine/operations.js';
import { answered, failed } from '../../../engine/answers/reading.js';
import { readTarget } from '../../../engine/answers/instruments/target.js';
import { readTargets } from '../../../engine/answers/instruments/targets.js';
import { all, between, fields, listOf, mapOf, oneOf, readShape, text, tuple, where, whole } from '../../stores/record-shape.js';

export const YOURS = 'yours:';
export const IMPORTED = 'imported:';

// A target document as the engine writes it: its name and origin, its calibration stamp, each
// qubit with its figures, each gate offered on which qubits with its error and duration, and
// the coupled pairs; every figure a number from 0, every probability from 0 to 1.
const INDEX = whole(0, 2047);
const FIGURE = between(0, Number.MAX_VALUE);
const PROBABILITY = between(0, 1);
const QUBIT = fields(
  { qubit: INDEX },
  { label: text, resonator: oneOf(true), t1_us: FIGURE, t2_us: FIGURE, frequency_ghz: FIGURE, readout: fields({ p01: PROBABILITY, p10: PROBABILITY }), measure_ns: FIGURE },
);
const GATE = fields({ gate: text, qubits: listOf(INDEX) }, { error: PROBABILITY, duration_ns: FIGURE });
const TARGET = fields(
  { format: oneOf('kiv.zuverur.target/1'), name: text, source: fields({ format: text }, { note: text }), qubits: listOf(QUBIT), gates: listOf(GATE), coupling: listOf(tuple(INDEX, INDEX)) },
  { calibration: fields({}, { id: text, timestamp: text }) },
);
// The imported targets as kept: each document under its own name.
const IMPORTED_TARGETS = all(
  mapOf(TARGET),
  where((kept) => Object.entries(kept).every(([name, document]) => document.name === name)),
);

// Whether a value reads as a target document; the imported targets kept read whole:
// {ok: true, value} or {ok: false, fault}.
export const targetReads = (document) => readShape(TARGET, document).ok;
export const readImportedTargets = (value) => readShape(IMPORTED_TARGETS, value);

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
