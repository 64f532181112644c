import assert from 'node:assert/strict';
import { test } from 'node:test';
import { EXAMPLES, exampleById, exampleRequest, exampleShows, exampleTitle } from './examples.js';
import { text } from '../../texts/index.js';

const HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n';

test('every example is a whole program: the header first, every line ending in a break', () => {
  assert.deepEqual(EXAMPLES.map((e) => e.id), ['bell', 'ghz', 'rotation', 'qft', 'teleport', 'grover', 'noisy-bell']);
  for (const example of EXAMPLES) {
    assert.ok(example.request.qasm.startsWith(HEADER), example.id);
    assert.ok(example.request.qasm.endsWith(';\n'), example.id);
    assert.notEqual(exampleTitle(example, text), `examples.${example.key}_title`);
    assert.notEqual(exampleShows(example, text), `examples.${example.key}_shows`);
  }
});

test('the Bell pair, the 40-qubit chain and the noisy pair hold what their sentences promise', () => {
  assert.deepEqual(exampleRequest(exampleById('bell')), {
    qasm: `${HEADER}qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n`,
    shots: 1000,
    observables: ['Z0 Z1', 'X0 X1'],
  });
  const ghz = exampleById('ghz').request.qasm.split('\n');
  assert.equal(ghz.filter((line) => line.startsWith('cx ')).length, 39);
  assert.equal(ghz.at(-3), 'cx q[38], q[39];');
  const grover = exampleById('grover').request.qasm;
  assert.equal(grover.match(/ccx q\[0\], q\[1\], q\[2\];/g).length, 4);
  const noisy = exampleById('noisy-bell');
  assert.equal(noisy.request.qasm, exampleById('bell').request.qasm);
  assert.deepEqual(noisy.request.noise, { depolarizing_1q: 0.01, depolarizing_2q: 0.03, readout: 0.02 });
  assert.equal(exampleTitle(noisy, text), 'A noisy Bell pair');
  // A loaded request is a copy: changing it leaves the example alone.
  exampleRequest(noisy).noise.readout = 1;
  assert.equal(noisy.request.noise.readout, 0.02);
  assert.equal(exampleById('nope'), null);
});
