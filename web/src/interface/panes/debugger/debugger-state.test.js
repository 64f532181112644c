import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readDebugBranches, readDebugStep } from '../../../engine/answers/instruments/debug.js';
import { afterRefusal, askBranches, askOutline, askStep, branchesArgs, branchesFor, debuggerState, forgetBranches, isNewest, keepBranches, nextAsk, outlineArgs, stepArgs } from './debugger-state.js';

test("the engine's refusals lead to the path's end, to letting the picks go, or are said", () => {
  const past = readDebugStep(engineAnswer('debug_if_zero_past')).error;
  const picks = readDebugStep(engineAnswer('debug_one_stale_refused')).error;
  const cases = [
    [past, 6, [0, 1], 'end', [0, 1]],
    [past, 'end', [0, 1], 'refused', [0, 1]],
    [picks, 2, [1, 2], 'unpick', []],
    [picks, 2, [], 'refused', []],
    ['line 3: unknown gate foo', 0, [0], 'refused', [0]],
  ];
  for (const [error, to, picked, outcome, left] of cases) {
    const state = debuggerState();
    state.picked = picked;
    assert.equal(afterRefusal(state, error, to), outcome, `${error} at ${to}`);
    assert.deepEqual(state.picked, left);
  }
});

test('branches are kept for their program, noise and inputs only; only the newest step is shown', () => {
  const state = debuggerState();
  const read = readDebugBranches(engineAnswer('debug_bell_branches'));
  keepBranches(state, 'bell', read);
  assert.equal(branchesFor(state, 'bell'), read);
  assert.equal(branchesFor(state, 'bell with noise'), null);
  forgetBranches(state);
  assert.equal(branchesFor(state, 'bell'), null);
  const first = nextAsk(state);
  const second = nextAsk(state);
  assert.deepEqual([isNewest(state, first), isNewest(state, second)], [false, true]);
});

const BELL = 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n';

test('requests: the probe of the picked qubits, the path and the position; inputs and noise only when they hold anything', () => {
  assert.deepEqual(stepArgs({ qasm: BELL, noise: null, inputs: {}, path: [1, 0], picked: [], to: 3 }), {
    qasm: BELL,
    probe: { top: 64 },
    outcomes: [1, 0],
    length: true,
    to: 3,
  });
  assert.deepEqual(stepArgs({ qasm: BELL, noise: { readout: 0.01 }, inputs: { n: 3 }, path: [], picked: [0, 1], to: 'end' }), {
    qasm: BELL,
    probe: { top: 64, qubits: [0, 1] },
    inputs: { n: 3 },
    noise: { readout: 0.01 },
    outcomes: [],
    length: true,
    to: 'end',
  });
  assert.deepEqual(branchesArgs({ qasm: BELL, noise: {}, inputs: {}, picked: [2] }), { qasm: BELL, probe: { top: 64, qubits: [2] } });
});

test('the outline is asked at the start of the path with the least probe, with the inputs when there are any', () => {
  assert.deepEqual(outlineArgs({ qasm: 'p', inputs: {} }), { qasm: 'p', probe: { top: 1 }, outcomes: [], to: 0, outline: true });
  assert.deepEqual(outlineArgs({ qasm: 'p', inputs: { n: 3 } }).inputs, { n: 3 });
});

// An engine whose `debug` answers from the given answer (a function throws instead) and
// records what it was asked.
function debugEngine(given) {
  const asked = [];
  return { asked, debug: async (...args) => (asked.push(args), typeof given === 'function' ? given() : given) };
}

test('a step, the outline and the branches are asked of the engine’s debug with their requests', async () => {
  const session = { qasm: BELL, noise: null, inputs: {}, path: [], picked: [], to: 1 };
  const stepping = debugEngine(engineAnswer('debug_bell_first'));
  const step = await askStep(stepping, session);
  assert.deepEqual(stepping.asked, [['step', stepArgs(session)]]);
  assert.equal(step.ok, true);
  const branching = debugEngine(engineAnswer('debug_bell_branches'));
  assert.equal((await askBranches(branching, session)).ok, true);
  assert.deepEqual(branching.asked, [['branches', branchesArgs(session)]]);
});

test('a refused or failed step is its failure; a refused or failed outline is no steps', async () => {
  for (const [given, error] of [
    [{ error: 'the path ends at position 2' }, 'the path ends at position 2'],
    [() => { throw new Error('the engine went away'); }, 'the engine went away'],
  ]) {
    assert.deepEqual(await askStep(debugEngine(given), { qasm: BELL, noise: null, inputs: {}, path: [], picked: [], to: 9 }), { ok: false, error }, error);
    assert.deepEqual(await askOutline(debugEngine(given), { qasm: BELL, inputs: {} }), [], error);
  }
});
