// One operation at a time in a pane whose state holds `busy`: a second start is refused
// until the first ends, so a double click cannot run the same call twice.

// Starts an operation; false while one runs.
export function begin(state) {
  if (state.busy) return false;
  state.busy = true;
  return true;
}

export function end(state) {
  state.busy = false;
}
