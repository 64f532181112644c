import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readMethods } from './methods.js';

test("the engine's methods read as it gave them, each available unless it says not", () => {
  const answer = engineAnswer('methods');
  const read = readMethods(answer);
  assert.equal(read.ok, true);
  assert.deepEqual(
    read.value.methods.map((m) => [m.method, m.max_qubits, m.available]),
    answer.methods.map((m) => [m.method, m.max_qubits, m.available !== false]),
  );
});

test('an entry without a name is left out; an answer without a list is a failure with its reason', () => {
  const read = readMethods({ methods: [{ method: 'exact', available: false }, null, { max_qubits: 4 }, { method: 7 }] }).value;
  assert.deepEqual(read.methods, [{ method: 'exact', available: false }]);
  for (const [answer, error] of [
    [{}, 'the engine gave no list of methods'],
    [null, 'the engine gave no list of methods'],
    [{ error: 'the service is down' }, 'the service is down'],
  ]) {
    assert.deepEqual(readMethods(answer), { ok: false, error }, JSON.stringify(answer));
  }
});
