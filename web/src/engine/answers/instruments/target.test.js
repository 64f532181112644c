import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTarget } from './target.js';

test('a target answers its summary, its map and its document', () => {
  for (const name of ['target_line5', 'target_ring8', 'target_imported']) {
    const answer = engineAnswer(name);
    const read = readTarget(answer);
    assert.equal(read.ok, true, name);
    assert.equal(read.value.view.qubits.length, answer.summary.qubits, name);
    assert.equal(read.value.summary.source.format, answer.summary.source.format, name);
    assert.equal(read.value.document.name, answer.summary.name, name);
  }
});

test('a device file the engine cannot read answers why; a document with no name is none', () => {
  assert.deepEqual(readTarget(engineAnswer('target_unreadable')), { ok: false, error: engineAnswer('target_unreadable').error });
  const nameless = { ...engineAnswer('target_line5'), document: { format: 'kiv.zuverur.target/1' } };
  assert.equal(readTarget(nameless).value.document, null);
  const bare = readTarget({}).value;
  assert.deepEqual([bare.view.qubits, bare.view.pairs, bare.summary.native], [[], [], {}]);
});
