// The error-correction pane's state and flow: one operation at a time, the code drawn and its
// certificate, the qubits flipped and the checks they violate, the last correction and the
// residual that is a logical error, the witness shown on the lattice, and the engine calls of
// a code's load, a decode and a threshold's sampling in their order (the `qec` operation, then
// `verify` of its sealed answer). No elements: qec-pane.js draws what this answers.
import { callFailed } from '../../../engine/operations.js';
import { answered } from '../../../engine/answers/reading.js';
import { readQecCode, readQecDecode, readQecThreshold } from '../../../engine/answers/instruments/qec.js';
import { sealCheck } from '../../views/seal-check.js';

const listOf = (value) => (Array.isArray(value) ? value : []);

export const qecState = () => ({
  busy: false,
  code: null,
  certificate: null,
  error: [],
  syndrome: new Set(),
  correction: [],
  residual: [],
  witness: [],
});

export { begin, end } from '../../views/one-at-a-time.js';

// The checks violated by a set of flipped qubits: a check is violated when an odd number of
// its qubits are flipped.
export function syndromeOf(code, flipped) {
  const on = new Set(flipped);
  const violated = new Set();
  listOf(code?.checks).forEach((qubits, i) => {
    if (listOf(qubits).filter((q) => on.has(q)).length % 2 === 1) violated.add(i);
  });
  return violated;
}

// Nothing flipped, corrected or shown.
export function emptied(state) {
  state.error = [];
  state.syndrome = new Set();
  state.correction = [];
  state.residual = [];
  state.witness = [];
}

// A code read: drawn clean.
export function loaded(state, read) {
  state.code = read.code;
  state.certificate = read.certificate;
  emptied(state);
}

// A qubit flipped, or flipped back: the syndrome worked out here, the last correction gone.
export function flipped(state, qubit) {
  state.error = state.error.includes(qubit) ? state.error.filter((q) => q !== qubit) : [...state.error, qubit];
  state.syndrome = syndromeOf(state.code, state.error);
  state.correction = [];
  state.residual = [];
}

// A decode read: its correction, and its residual's qubits when the residual is a logical error.
export function decoded(state, read) {
  state.correction = read.result.correction;
  state.residual = read.result.residual?.logical === true ? read.result.residual.qubits : [];
}

// The certificate's witness shown, or hidden again; nothing without a certificate.
export function witnessToggled(state) {
  if (!state.certificate) return;
  state.witness = state.witness.length > 0 ? [] : listOf(state.certificate.x?.witness);
}

// What each family is measured at: circuit-level noise needs far lower rates and fewer
// distances to stay quick.
export function thresholdRequest(family, shots) {
  return family === 'surface'
    ? { family, distances: [3, 5], p: [0.003, 0.006, 0.009], shots }
    : { family, distances: [3, 5, 7], p: [0.02, 0.05, 0.08], shots };
}

export const MAX_SHOTS = 50000;

// The shots typed for a threshold: a whole number from 1 to MAX_SHOTS, else null.
export function thresholdShots(typed) {
  const digits = String(typed ?? '').trim();
  const shots = /^[0-9]+$/.test(digits) ? Number(digits) : NaN;
  return shots >= 1 && shots <= MAX_SHOTS ? shots : null;
}

// One `qec` operation read by its reader: the reading, or why the call failed.
async function asked(engine, op, args, reader) {
  try {
    return reader(await engine.qec(op, args));
  } catch (failure) {
    return callFailed(failure);
  }
}

// The chosen code read and its seal checked, then drawn clean in the state: {ok: true, value:
// {code, certificate, seal}} ({holds, failed}, sealCheck's), or {ok: false, error}.
export async function askCode(engine, state, chosen) {
  const read = await asked(engine, 'code', { code: chosen }, readQecCode);
  if (!read.ok) return read;
  const seal = await sealCheck(engine, read.value.answer);
  loaded(state, read.value);
  return answered({ code: read.value.code, certificate: read.value.certificate, seal });
}

// The flipped qubits of the state's code decoded by the decoder chosen, kept in the state,
// then the seal checked: {ok: true, value: {result, seal}}, or {ok: false, error}.
export async function askDecode(engine, state, decoder) {
  const read = await asked(engine, 'decode', { code: state.code.name, decoder, error: [...state.error] }, readQecDecode);
  if (!read.ok) return read;
  decoded(state, read.value);
  return answered({ result: read.value.result, seal: await sealCheck(engine, read.value.answer) });
}

// Logical failure rates sampled for a family at the shots given, and the seal checked:
// {ok: true, value: {result, seal}}, or {ok: false, error}.
export async function askThreshold(engine, family, shots) {
  const read = await asked(engine, 'threshold', thresholdRequest(family, shots), readQecThreshold);
  if (!read.ok) return read;
  return answered({ result: read.value.result, seal: await sealCheck(engine, read.value.answer) });
}
