import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readPicture } from './picture.js';

test('each format answers its own text', () => {
  for (const [name, format, start] of [
    ['picture_svg', 'svg', '<svg '],
    ['picture_latex', 'latex', '% The circuit'],
    ['picture_description', 'description', 'A circuit on 2 qubits'],
  ]) {
    const read = readPicture(engineAnswer(name), format);
    assert.equal(read.ok, true, name);
    assert.ok(read.value.startsWith(start), name);
  }
});

test('a refusal and an answer without the format asked each answer why', () => {
  assert.deepEqual(readPicture(engineAnswer('picture_broken'), 'latex'), { ok: false, error: 'line 3: unknown gate foo [Q103]' });
  assert.deepEqual(readPicture(engineAnswer('picture_svg'), 'latex'), { ok: false, error: 'the engine gave no latex drawing' });
});
