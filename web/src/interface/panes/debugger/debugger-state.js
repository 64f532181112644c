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


export const debuggerState = () => ({
  started: false,
  path: [],
  last: null,
  branches: null,
  outline: null,
  picked: [],
  shownFor: null,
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

// The program and inputs (a key) of the step shown last: the picks fit that program, since
// the pane keeps only picks the step's qubits hold.
export const picksFitFor = (state, key) => state.shownFor === key;

export function keepShown(state, key, step) {
  state.shownFor = key;
  state.last = step;
}

// What a refused step is asked again as, in order, until one is answered. The refusal's words
// decide nothing (they are the engine's, in its language); what the request can vary does.
// Picks not yet answered for this program may name qubits it lacks (it has fewer than the
// one before): asked without them, the answer tells how many it has. A position past the
// start may lie past the end of the chosen path: asked at its end. A refusal that neither
// answers is said.
export function retriesOf({ to, picked, picksFit }) {
  const kept = picksFit ? picked : [];
  const retries = [];
  if (kept.length < picked.length) retries.push({ to, picked: [] });
  if (to !== 'end' && to > 0) retries.push({ to: 'end', picked: kept });
  return retries;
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

// A step asked, and when refused asked again as retriesOf says while newest () holds:
// {read, asked}, the first answer with the request it answers ({to, picked}), or the refusal of
// the step as it was asked.
export async function askStepOrNearest(engine, session, { picksFit, newest = () => true }) {
  const first = await askStep(engine, session);
  if (!first.ok) {
    for (const retry of retriesOf({ to: session.to, picked: session.picked, picksFit })) {
      if (!newest()) break;
      const read = await askStep(engine, { ...session, ...retry });
      if (read.ok) return { read, asked: retry };
    }
  }
  return { read: first, asked: { to: session.to, picked: session.picked } };
}

// The outline of a program's drawn steps: its steps, or none when it is refused (a refused
// outline places nothing).
export const askOutline = (engine, program) =>
  engine
    .debug('step', outlineArgs(program))
    .then(readDebugStep, callFailed)
    .then((read) => (read.ok ? read.value.outline ?? [] : []));

// Every branch of the program's measurements, read: the branches or the refusal.
export const askBranches = (engine, session) => engine.debug('branches', branchesArgs(session)).then(readDebugBranches, callFailed);
