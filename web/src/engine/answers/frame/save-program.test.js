import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readSaveProgram } from './save-program.js';

test('a save answers the path it wrote', () => {
  assert.deepEqual(readSaveProgram({ path: '/home/a/Velmora/bell.qasm' }), { ok: true, value: '/home/a/Velmora/bell.qasm' });
});

test("a refused save is a failure with the engine's reason; an answer without a path is one too", () => {
  const refused = engineAnswer('save_program_blank');
  assert.deepEqual(readSaveProgram(refused), { ok: false, error: refused.error });
  for (const answer of [{}, { path: '' }, null]) assert.equal(readSaveProgram(answer).ok, false, JSON.stringify(answer));
});
