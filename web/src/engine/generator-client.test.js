import assert from 'node:assert/strict';
import { test } from 'node:test';
import { withInputs } from './generator-client.js';

const GENERATOR = 'OPENQASM 3.0;\ninput uint[4] n;\nqubit[n] q;\n';
const PLAIN = 'OPENQASM 3.0;\nqubit[2] q;\n';
const written = (values) => `OPENQASM 3.0;\nqubit[${values.n}] q;\n`;

// An engine that records its calls in `calls` and writes a generator out as `written`.
function recorder(where, calls, { refuse = null } = {}) {
  const answer = (name, args, value) => {
    calls.push([where, name, ...args]);
    return Promise.resolve(value);
  };
  return {
    where,
    lint: (...a) => answer('lint', a, { ok: true }),
    lintWith: (...a) => answer('lintWith', a, { ok: true }),
    critique: (...a) => answer('critique', a, { ok: true }),
    critiqueWith: (...a) => answer('critiqueWith', a, { ok: true }),
    equivalent: (...a) => answer('equivalent', a, { verdict: 'equivalent' }),
    draw: (...a) => answer('draw', a, 'drawn'),
    picture: (...a) => answer('picture', a, { description: 'drawn' }),
    compile: (...a) => answer('compile', a, {}),
    run: (...a) => answer('run', a, { status: 'done' }),
    plan: (...a) => answer('plan', a, {}),
    novelty: (...a) => answer('novelty', a, {}),
    signer: (...a) => answer('signer', a, 'did:key:z'),
    instantiate: (program, values) => {
      calls.push([where, 'instantiate', program, values]);
      return refuse ? Promise.reject(new Error(refuse)) : Promise.resolve({ text: written(values) });
    },
  };
}

test('a run, a plan, a compile and a picture write the generator out first, at the values of the call', async () => {
  const calls = [];
  let values = { n: 3 };
  const engine = withInputs(recorder('here', calls), () => values);
  const progress = () => {};
  await engine.run({ qasm: GENERATOR, shots: 10 }, progress);
  values = { n: 5 };
  await engine.plan({ qasm: GENERATOR });
  values = { n: 4 };
  await engine.compile({ qasm: GENERATOR, epsilon: 1e-6, stages: true });
  await engine.picture(GENERATOR, 'description');
  assert.deepEqual(calls, [
    ['here', 'instantiate', GENERATOR, { n: 3 }],
    ['here', 'run', { qasm: written({ n: 3 }), shots: 10 }, progress],
    ['here', 'instantiate', GENERATOR, { n: 5 }],
    ['here', 'plan', { qasm: written({ n: 5 }) }],
    ['here', 'instantiate', GENERATOR, { n: 4 }],
    ['here', 'compile', { qasm: written({ n: 4 }), epsilon: 1e-6, stages: true }],
    ['here', 'instantiate', GENERATOR, { n: 4 }],
    ['here', 'picture', written({ n: 4 }), 'description'],
  ]);
});

test('a generator lints and critiques with its inputs; a plain program goes through as it is', async () => {
  const calls = [];
  const engine = withInputs(recorder('here', calls), () => ({ n: 3 }));
  await engine.lint(GENERATOR);
  await engine.critique(GENERATOR);
  await engine.lint(PLAIN);
  await engine.draw(PLAIN, 80);
  await engine.run({ qasm: PLAIN });
  assert.deepEqual(await engine.instance(PLAIN), PLAIN);
  assert.deepEqual(calls, [
    ['here', 'lintWith', GENERATOR, { n: 3 }],
    ['here', 'critiqueWith', GENERATOR, { n: 3 }],
    ['here', 'lint', PLAIN],
    ['here', 'draw', PLAIN, 80],
    ['here', 'run', { qasm: PLAIN }],
  ]);
});

test('a remote client runs the program written out on this machine', async () => {
  const calls = [];
  const local = recorder('here', calls);
  const { lint, critique, ...remote } = recorder('there', calls);
  const engine = withInputs(remote, () => ({ n: 2 }), local);
  await engine.run({ qasm: GENERATOR });
  await engine.equivalent(GENERATOR, PLAIN);
  assert.deepEqual(calls, [
    ['here', 'instantiate', GENERATOR, { n: 2 }],
    ['there', 'run', { qasm: written({ n: 2 }) }],
    ['here', 'instantiate', GENERATOR, { n: 2 }],
    ['there', 'equivalent', written({ n: 2 }), PLAIN],
  ]);
  // An operation the client lacks is not made up; every other member passes through.
  assert.equal(engine.lint, undefined);
  assert.equal(engine.where, 'there');
  assert.equal(await engine.signer(), 'did:key:z');
});

test('novelty always carries the inputs, and the caller’s own members win', async () => {
  const calls = [];
  const engine = withInputs(recorder('here', calls), () => ({ n: 3 }));
  await engine.novelty({ qasm: PLAIN });
  await engine.novelty({ qasm: GENERATOR, inputs: { n: 6 } });
  assert.deepEqual(calls, [
    ['here', 'novelty', { inputs: { n: 3 }, qasm: PLAIN }],
    ['here', 'novelty', { inputs: { n: 6 }, qasm: GENERATOR }],
  ]);
});

test('when the engine refuses to write a generator out, the operation fails with its message and nothing runs', async () => {
  const calls = [];
  const engine = withInputs(recorder('here', calls, { refuse: 'n = 0: a register of no qubits' }), () => ({ n: 0 }));
  await assert.rejects(engine.run({ qasm: GENERATOR }), { message: 'n = 0: a register of no qubits' });
  await assert.rejects(engine.draw(GENERATOR), { message: 'n = 0: a register of no qubits' });
  assert.deepEqual(calls.map(([, name]) => name), ['instantiate', 'instantiate']);
});
