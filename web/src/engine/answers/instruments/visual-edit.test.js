import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readVisualEdit } from './visual-edit.js';

test('an edit answers its text change in UTF-16 places, the gate to select and its words', () => {
  const read = readVisualEdit(engineAnswer('visual_move_h_down'));
  assert.deepEqual(read, {
    ok: true,
    value: { edit: { from: 64, to: 65, insert: '1', from_utf16: 64, to_utf16: 65 }, gate: 0, summary: 'moved h q0 onto q1' },
  });
  // Outside the basic plane a character is two UTF-16 places: the change is placed by those.
  const astral = readVisualEdit(engineAnswer('visual_delete_astral'));
  assert.equal(astral.ok, true);
  assert.ok(astral.value.edit.from_utf16 < astral.value.edit.from);
});

test('a refusal answers its reason, and an answer with no usable change is refused', () => {
  const refused = engineAnswer('visual_refused');
  assert.deepEqual(readVisualEdit(refused), { ok: false, error: refused.error });
  const noChange = { ...engineAnswer('visual_move_h_down'), edit: { from: 64, to: 65, insert: '1' } };
  assert.deepEqual(readVisualEdit(noChange), { ok: false, error: 'the engine answered no text change' });
});
