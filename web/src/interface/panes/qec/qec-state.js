// The error-correction pane's state: one operation at a time, the code drawn and its
// certificate, the qubits flipped and the checks they violate, the last correction and the
// residual that is a logical error, and the witness shown on the lattice.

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
