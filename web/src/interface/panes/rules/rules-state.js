// The rules for proposals as the form holds them, without the page: the stored value laid
// over the defaults, the locks object the engine judges changes by, the badge's count, and the
// engine's count of the program's held lines.
import { callFailed } from '../../../engine/operations.js';
import { isObject } from '../../../engine/answers/reading.js';
import { all, fields, flag, orNull, readShape, text, tuple, where, whole } from '../../stores/record-shape.js';
import { readLocksHeld } from '../../../engine/answers/frame/locks.js';

// Gate names as typed: split at commas and white space, each lower-cased, empties dropped.
export const gateNames = (field) =>
  String(field ?? '')
    .split(/[\s,]+/)
    .map((name) => name.toLowerCase())
    .filter(Boolean);

// Texts as typed: split at commas only, each trimmed with its case and inner blanks kept.
export const textItems = (field) =>
  String(field ?? '')
    .split(',')
    .map((item) => item.trim())
    .filter(Boolean);

// A region as stored: two whole line numbers from 1, the first no later than the last.
const REGION = all(tuple(whole(1), whole(1)), where((r) => r[0] <= r[1]));
export const isRegion = (r) => readShape(REGION, r).ok;

// The stored rules read whole: each member, where present, of its kind (the region also
// null); {ok: true, value} or {ok: false, fault}. Rules that do not read are set aside, never
// laid over the defaults.
const RULES = fields({}, { gates: text, qubits: flag, avoid_gates: text, avoid_text: text, region: orNull(REGION) });
export const readRules = (value) => readShape(RULES, value);

// The form's state laid over the defaults; a member of the wrong type keeps its default.
export function rulesState(stored) {
  const state = { gates: '', qubits: false, avoid_gates: '', avoid_text: '', region: null };
  if (!isObject(stored)) return state;
  for (const key of ['gates', 'avoid_gates', 'avoid_text']) if (typeof stored[key] === 'string') state[key] = stored[key];
  if (typeof stored.qubits === 'boolean') state.qubits = stored.qubits;
  if (isRegion(stored.region)) state.region = [...stored.region];
  return state;
}

// The locks object the engine judges changes by: only the members that say something.
export function locksOf(state) {
  const locks = {};
  const gates = gateNames(state.gates);
  if (gates.length > 0) locks.gates = gates;
  if (state.qubits) locks.qubits = true;
  const avoidGates = gateNames(state.avoid_gates);
  if (avoidGates.length > 0) locks.avoid_gates = avoidGates;
  const avoidText = textItems(state.avoid_text);
  if (avoidText.length > 0) locks.avoid_text = avoidText;
  if (state.region) locks.region = [...state.region];
  return locks;
}

// The rules' count on the badge: one for each member of the locks object, and one more for
// the held lines when any are held.
export function ruleCount(locks, held = 0) {
  const count = Object.keys(locks).length;
  return count + (held > 0 ? 1 : 0);
}

// The held lines of a text as the engine reads them (`locks` "held" with the generator
// inputs): {ok: true, value: {held, ops}}, or {ok: false, error} for a refusal or a failed call.
export async function askHeld(engine, source, inputs = {}) {
  try {
    return readLocksHeld(await engine.locks('held', { source, inputs }));
  } catch (failure) {
    return callFailed(failure);
  }
}
