import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readHistory } from '../../../engine/answers/records/history.js';
import { operationQueue, resumable, versionsState } from './versions-state.js';

const read = (name, call) => readHistory(name, engineAnswer(call)).value;

test('a started history puts its version in the editor; a commit moves it on and forgets the chosen one', () => {
  const state = versionsState();
  assert.equal(state.currentSource(), null);
  const started = read('start', 'history_start_bell');
  state.took(started);
  assert.equal(state.current(), 'v0');
  assert.equal(state.currentSource(), started.history.versions[0].source);
  state.select('v0');
  const committed = read('commit', 'history_commit_typed');
  state.took(committed);
  assert.equal(state.current(), committed.version);
  assert.equal(state.selected(), null);
  assert.equal(state.shown().id, committed.version);
  assert.deepEqual(state.kept(), { history: committed.history, current: committed.version });
});

test('an editor text already in the history opens its newest version instead of a new one', () => {
  const state = versionsState();
  const committed = read('commit', 'history_commit_typed');
  state.took(committed);
  const first = committed.history.versions[0];
  assert.equal(state.openSame(first.source), true);
  assert.equal(state.current(), first.id);
  assert.equal(state.openSame('OPENQASM 3.0;\n'), false);
  assert.equal(state.current(), first.id);
});

test('only a stored history that holds the version it names is worth checking', () => {
  const { history } = read('start', 'history_start_bell');
  const cases = [
    [{ history, current: 'v0' }, true],
    [{ history, current: 'v7' }, false],
    [{ history: { versions: 'v0' }, current: 'v0' }, false],
    [null, false],
  ];
  for (const [stored, worth] of cases) assert.equal(resumable(stored), worth, JSON.stringify(stored)?.slice(0, 60));
});

test('the queue runs each operation after the last, a failure reaching its own caller and stopping nothing', async () => {
  const queue = operationQueue();
  const order = [];
  const first = queue(async () => {
    await new Promise((r) => setTimeout(r, 5));
    order.push('first');
    throw new Error('refused');
  });
  const second = queue(async () => order.push('second'));
  await assert.rejects(first, /refused/);
  await second;
  assert.deepEqual(order, ['first', 'second']);
});
