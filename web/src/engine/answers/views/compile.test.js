import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readCompile } from './compile.js';

test('a compile answer: the job kept whole, the passes with their counts and checks, a program after each', () => {
  const answer = engineAnswer('compile_rotation');
  const read = readCompile(answer).value;
  assert.equal(read.job, answer);
  assert.equal(read.qasm, answer.result.qasm);
  assert.equal(read.passes.length, answer.result.certificate.passes.length);
  assert.equal(read.stages.length, read.passes.length);
  assert.equal(read.passes[0].pass, 'simplify');
  assert.equal(read.passes[0].check.verdict, 'exact');
  assert.match(read.stages.at(-1).qasm, /^OPENQASM 3\.0;/);
});

test('stages beside the result are read; a pass without counts has empty ones', () => {
  const read = readCompile({ result: { certificate: { passes: [{ pass: 'lower' }] } }, stages: [{ pass: 'lower', qasm: 'x' }] }).value;
  assert.deepEqual(read.passes, [{ pass: 'lower', before: {}, after: {}, check: {} }]);
  assert.deepEqual(read.stages, [{ pass: 'lower', qasm: 'x' }]);
});

test('a refused compile and an answer that is not one fail with their reasons', () => {
  assert.deepEqual(readCompile({ result: { ok: false, error: 'epsilon must be positive' } }), { ok: false, error: 'epsilon must be positive' });
  assert.deepEqual(readCompile({ result: { certificate: { passes: {} } } }), { ok: false, error: 'compile: "passes" is not a list' });
  assert.deepEqual(readCompile({ result: { certificate: { passes: [7] } } }), { ok: false, error: 'compile: a pass is not an object' });
  assert.deepEqual(readCompile('compiled'), { ok: false, error: 'compile: the answer is not an object' });
});
