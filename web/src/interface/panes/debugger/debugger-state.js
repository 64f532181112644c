// The step debugger's state and flow: whether it was started, the path of outcomes chosen,
// the last step shown, the branches of one program (with the key of the program, noise and
// inputs they are of), the outline of one program's drawn steps, the qubits picked, the steps
// asked (only the newest answer is shown), and the engine's `debug` asked for a step, the
// outline and the branches. No elements: debugger-pane.js draws what this answers.
import { callFailed } from '../../../engine/operations.js';
import { readDebugBranches, readDebugStep } from '../../../engine/answers/instruments/debug.js';

export const TOP_OUTCOMES = 64;

const hasMembers = (value) => value !== null && typeof value === 'object' && Object.keys(value).length > 0;

// What the branches request carries: the program, the probe of the picked qubits, and the
// inputs and the job's noise when there are any.
export function branchesArgs({ qasm, noise, inputs, picked }) {
  const probe = { top: TOP_OUTCOMES };
  if (picked.length > 0) probe.qubits = [...picked];
  const args = { qasm, probe };
  if (hasMembers(inputs)) args.inputs = inputs;
  if (hasMembers(noise)) args.noise = noise;
  return args;
}

// The "step" request for a position (a number or "end"): the same, along the path.
export function stepArgs({ path, to, ...session }) {
  return { ...branchesArgs(session), outcomes: [...path], length: true, to };
}

// The request for the outline of the drawn steps (asked once per program and inputs, when a
// step without an operation number is next): the start of the path, with the least probe.
export function outlineArgs({ qasm, inputs }) {
  const args = { qasm, probe: { top: 1 } };
  if (hasMembers(inputs)) args.inputs = inputs;
  return { ...args, outcomes: [], to: 0, outline: true };
}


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

// A step to a position along the path, read: {ok: true, value: the step} or the refusal (a
// failed call read as one).
export const askStep = (engine, session) => engine.debug('step', stepArgs(session)).then(readDebugStep, callFailed);

// The outline of a program's drawn steps: its steps, or none when it is refused (a refused
// outline places nothing).
export const askOutline = (engine, program) =>
  engine
    .debug('step', outlineArgs(program))
    .then(readDebugStep, callFailed)
    .then((read) => (read.ok ? read.value.outline ?? [] : []));

// Every branch of the program's measurements, read: the branches or the refusal.
export const askBranches = (engine, session) => engine.debug('branches', branchesArgs(session)).then(readDebugBranches, callFailed);
