// The device section's state: the targets read so far by the choice's value, the targets
// imported into this page by name, and the placement (with its noise) a plan or a run showed.
// A choice's value is a built-in target's name, "yours:" and a kept target's name, or
// "imported:" and an imported target's name.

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
