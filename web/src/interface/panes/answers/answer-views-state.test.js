import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readAnswer } from '../../../engine/answers/views/answer.js';
import { answerState, askReading, statementValue } from './answer-views-state.js';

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

// An engine answering `answer` and `layout` from the given answers (a function throws
// instead), recording the calls.
function stubEngine({ answer, layout }) {
  const calls = [];
  const given = (value) => (typeof value === 'function' ? value() : value);
  return {
    calls,
    answer: async (...args) => (calls.push(['answer', ...args]), given(answer)),
    layout: async (...args) => (calls.push(['layout', ...args]), given(layout)),
  };
}

test('a statement’s value: a program’s drawing or why it could not be drawn, else the engine’s value of the statement', async () => {
  const drawing = stubEngine({ layout: engineAnswer('layout_answer_bell') });
  assert.deepEqual(await statementValue(drawing, { kind: 'program', qasm: 'q' }, 'text', false), { ok: true, value: { ok: true, value: { layout: engineAnswer('layout_answer_bell') } } });
  for (const [layout, error] of [
    [{ error: 'line 2: unknown gate hx [Q103]' }, 'line 2: unknown gate hx [Q103]'],
    [() => { throw new Error('the engine went away'); }, 'the engine went away'],
  ]) {
    assert.deepEqual(await statementValue(stubEngine({ layout }), { kind: 'program', qasm: 'q' }, 'text', false), { ok: true, value: { ok: false, error } }, error);
  }
  const valued = stubEngine({ answer: engineAnswer('answer_value_drawn') });
  const value = await statementValue(valued, { kind: 'view', name: 'counts' }, 'the text', true);
  assert.deepEqual(valued.calls, [['answer', 'value', { text: 'the text', name: 'counts', complete: true }]]);
  assert.equal(value.value.ok, true);
});

test('the reading asks a snapshot of a text still arriving and a parse of a whole one', async () => {
  const engine = stubEngine({ answer: engineAnswer('answer_parse_drawn') });
  await askReading(engine, false, 'so far');
  await askReading(engine, true, 'all of it');
  assert.deepEqual(engine.calls, [['answer', 'snapshot', { text: 'so far' }], ['answer', 'parse', { text: 'all of it' }]]);
});
