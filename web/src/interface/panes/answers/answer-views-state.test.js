import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readAnswer } from '../../../engine/answers/views/answer.js';
import { answerState } from './answer-views-state.js';

const reading = (name) => readAnswer('parse', engineAnswer(name)).value;

test('a new reading is asked for only when a piece brings a new line break', () => {
  const state = answerState();
  assert.equal(state.add('root = Answer('), false);
  assert.equal(state.add('[bell])\n```qasm bell'), true);
  assert.equal(state.add('\n\n'), true);
  assert.equal(state.add('OPENQASM'), false);
  assert.equal(state.received(), 'root = Answer([bell])\n```qasm bell\n\nOPENQASM');
  state.reset();
  assert.deepEqual([state.received(), state.add('x')], ['', false]);
});

test('the engine’s reading: ready statements are asked for once, a dropped one is left out once', () => {
  const state = answerState();
  const read = reading('answer_parse_error');
  assert.deepEqual(state.steps(read).map(({ name, step }) => [name, step]), [['bell', 'ready'], ['picture', 'ready']]);
  assert.deepEqual(state.steps(read), [], 'a statement settled is not listed again');
  // The dropped statement, once its name is in the order.
  read.order.push('counts');
  assert.deepEqual(state.steps(read).map(({ name, step }) => [name, step]), [['counts', 'dropped']]);
  assert.deepEqual(state.steps(read), []);
  assert.deepEqual(state.unsettled(['root', 'bell', 'counts']), ['root']);
});

test('a statement still arriving waits on the names that are not ready yet', () => {
  const state = answerState();
  const read = reading('answer_parse_drawn');
  const picture = read.statements.find((s) => s.name === 'picture');
  read.statements.find((s) => s.name === 'bell').status = 'pending';
  picture.status = 'pending';
  const step = state.steps(read).find((s) => s.name === 'picture');
  assert.deepEqual([step.step, step.waiting], ['pending', ['bell']]);
  assert.deepEqual(state.unsettled(['bell', 'picture']), ['bell', 'picture']);
  state.keep('bell', { ok: true, value: {} });
  assert.deepEqual(Object.keys(state.values()), ['bell']);
});
