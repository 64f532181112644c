import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readPicture } from '../../../engine/answers/instruments/picture.js';
import { askDrawing, beginRefresh, circuitState, descriptionOf, isNewest } from './circuit-state.js';

test('only the newest refresh is shown', () => {
  const state = circuitState();
  const first = beginRefresh(state);
  assert.equal(isNewest(state, first), true);
  const second = beginRefresh(state);
  assert.deepEqual([isNewest(state, first), isNewest(state, second)], [false, true]);
});

test('the drawing is described by the engine, or by why it could not be', () => {
  const described = descriptionOf(readPicture(engineAnswer('picture_description'), 'description'));
  assert.ok(described.startsWith('A circuit on 2 qubits and 2 classical bits'));
  assert.equal(descriptionOf(readPicture(engineAnswer('picture_broken'), 'description')), 'line 3: unknown gate foo [Q103]');
});

// An engine that answers the four calls of a refresh from the given answers (a function
// throws instead), and records what each was asked.
function stubEngine(answers) {
  const calls = [];
  const call = (name) => async (...args) => {
    calls.push([name, ...args]);
    const given = answers[name];
    return typeof given === 'function' ? given() : given;
  };
  return { calls, draw: call('draw'), layout: call('layout'), critique: call('critique'), picture: call('picture') };
}

const BELL = { draw: engineAnswer('draw_bell'), layout: engineAnswer('layout_bell'), critique: engineAnswer('critique_bell'), picture: engineAnswer('picture_description') };

test('a refresh asks the text drawing at its width, the layout, the critique and the description of one program', async () => {
  const engine = stubEngine(BELL);
  const asked = await askDrawing(engine, 'OPENQASM 3.0;', 60);
  assert.deepEqual(engine.calls, [['draw', 'OPENQASM 3.0;', 60], ['layout', 'OPENQASM 3.0;'], ['critique', 'OPENQASM 3.0;'], ['picture', 'OPENQASM 3.0;', 'description']]);
  assert.deepEqual([asked.drawing.ok, asked.smells.ok, asked.described.ok], [true, true, true]);
  assert.deepEqual(asked.layout, BELL.layout);
});

test('a description that fails as a call reads as its refusal; a layout that does not read fails the refresh', async () => {
  const undescribed = await askDrawing(stubEngine({ ...BELL, picture: () => { throw new Error('no pictures here'); } }), 'x', 60);
  assert.equal(descriptionOf(undescribed.described), 'no pictures here');
  await assert.rejects(askDrawing(stubEngine({ ...BELL, layout: { error: 'line 2: unknown gate hx [Q103]' } }), 'x', 60), /^Error: line 2: unknown gate hx \[Q103\]$/);
});
