// The step debugger's state: whether it was started, the path of outcomes chosen, the last
// step shown, the branches of one program (with the key of the program, noise and inputs they
// are of), the outline of one program's drawn steps, the qubits picked, and the steps asked
// (only the newest answer is shown).

// The engine's refusal of a position past the end of the chosen path.
const PATH_ENDS = 'ends at position';
// The engine's refusal of picked qubits the program does not have (it has fewer than before).
const PICKS_REFUSED = 'probe.qubits:';

export const debuggerState = () => ({
  started: false,
  path: [],
  last: null,
  branches: null,
  outline: null,
  picked: [],
  asked: 0,
  sliderTimer: null,
});

export function begin(state) {
  state.started = true;
  state.path = [];
}

// A new step asked: its number, to tell later whether it is still the newest.
export const nextAsk = (state) => (state.asked += 1);
export const isNewest = (state, mine) => mine === state.asked;

// What a refused step leads to: "end" (the path ends before the position: ask for its end),
// "unpick" (the picks do not fit the program: they are let go, to be asked again without
// them) or "refused" (said as it is).
export function afterRefusal(state, error, to) {
  if (error.includes(PATH_ENDS) && to !== 'end') return 'end';
  if (error.startsWith(PICKS_REFUSED) && state.picked.length > 0) {
    state.picked = [];
    return 'unpick';
  }
  return 'refused';
}

// The branches kept for a key, or null when they are of another program, noise or inputs.
export const branchesFor = (state, key) => (state.branches?.key === key ? state.branches.read : null);

export function keepBranches(state, key, read) {
  state.branches = { key, read };
}

// After the program was drawn again: its branches are asked anew.
export function forgetBranches(state) {
  state.branches = null;
}

// The outline of the drawn steps of one program and inputs (the key), once it came; null
// while it is asked or when it is of another program.
export const outlineFor = (state, key) => (state.outline?.key === key ? state.outline.steps : null);

export function keepOutline(state, key, steps) {
  if (state.outline?.key === key) state.outline.steps = steps;
}
