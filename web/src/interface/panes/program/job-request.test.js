import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { readMethods } from '../../../engine/answers/programs/methods.js';
import { buildRequest, fieldsOf } from './job-request.js';
import { cutMessage, methodChoices, planLine } from './settings-engine.js';
import { paneTextsReady, text } from '../../texts/index.js';

// The settings' words come with the panes' (the settings' module is built once they are in).
before(() => paneTextsReady());

const QASM = 'qubit q;';
const build = (fields) => buildRequest({ qasm: QASM, ...fields });

test('shots and seed: read as whole numbers up to the first non-digit, only those the engine can take', () => {
  const cases = [
    [{ shots: '12.7' }, { shots: 12 }],
    [{ shots: '1e3' }, { shots: 1 }],
    [{ shots: '0' }, {}],
    [{ shots: '-5' }, {}],
    [{ shots: '' }, {}],
    [{ seed: '0' }, { seed: 0 }],
    [{ seed: '-0' }, { seed: 0 }],
    [{ seed: '' }, {}],
    [{ seed: '-3' }, {}],
    [{ seed: '7.9' }, { seed: 7 }],
  ];
  for (const [fields, members] of cases) {
    assert.deepEqual(build(fields), { qasm: QASM, ...members }, JSON.stringify(fields));
  }
  assert.equal(JSON.stringify(build({ seed: '-0' })), `{"qasm":"${QASM}","seed":0}`);
});

test('observables and amplitudes: the non-empty pieces between commas and line breaks, trimmed, in order', () => {
  const request = build({ observables: ' Z0 Z1,,\n 0.5 X2 ,\r\n, ', amplitudes: '000,\n\n111' });
  assert.deepEqual(request.observables, ['Z0 Z1', '0.5 X2']);
  assert.deepEqual(request.amplitudes, ['000', '111']);
  assert.deepEqual(build({ observables: ' , \n ', amplitudes: '' }), { qasm: QASM });
});

test('noise, mitigation and a device target', () => {
  const noise = { depolarizing_1q: '0.01', dephasing: '0', readout: 'x', amplitude_damping: '-0.1' };
  assert.deepEqual(build({ noise, mitigate: 'zne' }), {
    qasm: QASM,
    noise: { depolarizing_1q: 0.01 },
    mitigate: 'zne',
  });
  // A mitigation without any noise above 0 is not sent.
  assert.deepEqual(build({ noise: { dephasing: '0' }, mitigate: 'pec' }), { qasm: QASM });
  // A device brings its own noise: neither the hand-set noise nor the mitigation goes.
  assert.deepEqual(build({ noise, mitigate: 'zne', target: 'line:5', method: 'density_matrix' }), {
    qasm: QASM,
    target: 'line:5',
    method: 'density_matrix',
  });
  assert.deepEqual(build({ method: 'auto', mitigate: 'none' }), { qasm: QASM });
});

test('filling from a request: lists joined, unknown choices fall back, the mitigation read from an object', () => {
  const options = { methods: ['auto', 'exact'], mitigations: ['none', 'zne', 'pec'] };
  const fields = fieldsOf(
    { qasm: 'x', shots: 1000, seed: 0, observables: ['Z0 Z1', 'X0 X1'], noise: { readout: 0.02 }, mitigate: { method: 'pec' }, method: 'exact' },
    options,
  );
  assert.deepEqual(fields, {
    qasm: 'x',
    shots: '1000',
    seed: '0',
    observables: 'Z0 Z1, X0 X1',
    amplitudes: '',
    noise: { depolarizing_1q: '', depolarizing_2q: '', amplitude_damping: '', dephasing: '', readout: '0.02' },
    method: 'exact',
    mitigate: 'pec',
    noiseOpen: true,
    target: null,
  });
  const other = fieldsOf({ mitigate: 'magic', method: 'oracle', noise: {}, target: 'yours:lab' }, options);
  assert.deepEqual([other.qasm, other.method, other.mitigate, other.noiseOpen, other.target], ['', 'auto', 'none', false, 'yours:lab']);
  assert.equal(fieldsOf({ mitigate: 'zne' }, options).mitigate, 'zne');
});

test('the method list offers what can run, by the interface name or the method own name', () => {
  const answer = {
    methods: [
      { method: 'exact', available: true, max_qubits: 30 },
      { method: 'statevector_single', available: false, max_qubits: 32 },
      { method: 'novel', max_qubits: 4 },
    ],
  };
  assert.deepEqual(methodChoices(readMethods(answer), text), [
    { value: 'exact', label: 'Exact state vector (to 30 qubits)' },
    { value: 'novel', label: 'novel (to 4 qubits)' },
  ]);
  assert.deepEqual(methodChoices(readMethods({}), text), []);
});

test('the plan line and the cut of a long message', () => {
  assert.deepEqual(planLine({ method: 'stabilizer', memory_bytes: 3 * 2 ** 20 + 600000, why: 'Clifford only' }, text), {
    text: 'Stabilizer tableau · 4 MiB at most',
    title: 'Clifford only',
  });
  assert.equal(cutMessage('a'.repeat(90)), 'a'.repeat(90));
  assert.equal(cutMessage('a'.repeat(91)), `${'a'.repeat(90)}…`);
});
