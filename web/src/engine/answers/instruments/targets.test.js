import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTargets } from './targets.js';

test("the engine's built-in targets are listed; a kept one that does not read is left out", () => {
  const listed = engineAnswer('targets');
  const read = readTargets({ ...listed, yours: [{ kept_as: 'lab', qubits: 5 }, { kept_as: 'broken', unreadable: true }, 'junk'] }).value;
  assert.deepEqual(
    read.builtIn.map((t) => t.name),
    listed.targets.map((t) => t.name),
  );
  assert.deepEqual(read.yours, [{ kept_as: 'lab', qubits: 5 }]);
  assert.deepEqual(readTargets({ kept_in: '/x' }), { ok: true, value: { builtIn: [], yours: [] } });
  assert.deepEqual(readTargets({ error: 'no targets folder' }), { ok: false, error: 'no targets folder' });
});
