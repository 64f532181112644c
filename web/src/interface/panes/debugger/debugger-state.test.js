import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readDebugBranches, readDebugStep } from '../../../engine/answers/instruments/debug.js';
import {
  askBranches,
  askOutline,
  askStep,
  askStepOrNearest,
  branchesArgs,
  branchesFor,
  debuggerState,
  forgetBranches,
  isNewest,
  keepBranches,
  nextAsk,
  outlineArgs,
  retriesOf,
  stepArgs,
} from './debugger-state.js';

const BELL = 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n';

// What a refused step is asked again as: decided by the request, so a refusal in any words
// leads to the same asks.
test('a refused step is asked again at the path’s end, without picks not yet answered for the program, or not at all', () => {
  const cases = [
    ['past the start, picks answered', { to: 6, picked: [0, 1], picksFit: true }, [{ to: 'end', picked: [0, 1] }]],
    ['at the end already', { to: 'end', picked: [0, 1], picksFit: true }, []],
    ['at the start, which every path has', { to: 0, picked: [0], picksFit: true }, []],
    ['a new program with picks', { to: 2, picked: [1, 2], picksFit: false }, [{ to: 2, picked: [] }, { to: 'end', picked: [] }]],
    ['a new program at its end', { to: 'end', picked: [1, 2], picksFit: false }, [{ to: 'end', picked: [] }]],
    ['a new program without picks', { to: 2, picked: [], picksFit: false }, [{ to: 'end', picked: [] }]],
  ];
  for (const [name, asked, retries] of cases) assert.deepEqual(retriesOf(asked), retries, name);
});

// An engine that answers a step by its request: `answers` maps "{to} {picks}" to an answer;
// any other request is refused in words no rule of the page knows.
function stepEngine(answers) {
  const asked = [];
  const debug = async (_name, args) => {
    const request = `${args.to} ${args.probe.qubits?.join(',') ?? '-'}`;
    asked.push(request);
    return answers[request] ?? { error: '请求被拒绝' };
  };
  return { asked, debug };
}

// The engine's own refusals, their words replaced: the asks and the answer shown stay the same.
const reworded = (name) => ({ ...engineAnswer(name), error: `${name}: 另一种说法` });

test('the step shown after a refusal does not depend on the refusal’s words', async () => {
  const end = engineAnswer('debug_if_zero_end');
  const first = engineAnswer('debug_one_stale_first');
  const session = { qasm: BELL, noise: null, inputs: {}, path: [] };
  // [name, the step asked, whether the picks were answered for the program, the engine's answers, the asks, the request answered (null: refused)]
  const cases = [
    ['a path shorter than the position', { to: 6, picked: [0, 1] }, true, { '6 0,1': reworded('debug_if_zero_past'), 'end 0,1': end }, ['6 0,1', 'end 0,1'], { to: 'end', picked: [0, 1] }],
    ['picks a smaller program lacks', { to: 1, picked: [0, 1] }, false, { '1 0,1': reworded('debug_one_stale_refused'), '1 -': first }, ['1 0,1', '1 -'], { to: 1, picked: [] }],
    ['both', { to: 6, picked: [0, 1] }, false, { 'end -': end }, ['6 0,1', '6 -', 'end -'], { to: 'end', picked: [] }],
    ['nothing answers', { to: 3, picked: [0, 1] }, true, {}, ['3 0,1', 'end 0,1'], null],
  ];
  for (const [name, step, picksFit, answers, asks, answeredAs] of cases) {
    const engine = stepEngine(answers);
    const { read, asked } = await askStepOrNearest(engine, { ...session, ...step }, { picksFit });
    assert.deepEqual(engine.asked, asks, name);
    if (answeredAs === null) {
      assert.deepEqual([read.ok, read.error, asked], [false, '请求被拒绝', step], name);
    } else {
      assert.equal(read.ok, true, name);
      assert.deepEqual(asked, answeredAs, name);
    }
  }
});

test('no step is asked again once a newer one was asked', async () => {
  const engine = stepEngine({});
  const { read } = await askStepOrNearest(engine, { qasm: BELL, noise: null, inputs: {}, path: [], to: 4, picked: [0] }, { picksFit: false, newest: () => false });
  assert.deepEqual([read.ok, engine.asked], [false, ['4 0']]);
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
