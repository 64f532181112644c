import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readHistory } from '../../../engine/answers/records/history.js';
import { operationQueue, readKeptVersions, versionsState } from './versions-state.js';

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

test('only a stored history read whole, holding the version it names, is worth checking', () => {
  const { history } = read('start', 'history_start_bell');
  // The engine's own histories: an edit on a start, and a proposal with its note and review.
  for (const [name, answer] of [['commit', 'history_commit_typed'], ['propose', 'history_propose_held'], ['propose', 'history_chain_propose_16']]) {
    const kept = read(name, answer);
    assert.equal(readKeptVersions({ history: kept.history, current: kept.version }).ok, true, answer);
  }
  const proposal = read('propose', 'history_propose_held').history;
  // A version edited at one place, the rest as the engine wrote it.
  const edited = (source, edit) => {
    const copy = structuredClone(source);
    edit(copy.versions.at(-1), copy);
    return { history: copy, current: copy.versions.at(-1).id };
  };
  const cases = [
    ['as the engine wrote it', { history, current: 'v0' }, null],
    ['a version of a later page beside a null note and seal', edited(history, (v) => Object.assign(v, { note: null, seal: null, later: 1 })), null],
    ['a version it does not hold', { history, current: 'v7' }, ''],
    ['versions that are a text', { history: { versions: 'v0' }, current: 'v0' }, 'history.versions'],
    ['nothing', null, ''],
    ['no current version', { history }, 'current'],
    ['a source that is an object', edited(history, (v) => (v.source = { qasm: 'x' })), 'history.versions[0].source'],
    ['an id that is a number', edited(history, (v) => (v.id = 0)), 'history.versions[0].id'],
    ['a hand of no known kind', edited(history, (v) => (v.by = { kind: 'robot' })), 'history.versions[0].by.kind'],
    ['a hand that is a text', edited(history, (v) => (v.by = 'person')), 'history.versions[0].by'],
    ['a way it came about written otherwise', edited(history, (v) => (v.how = 'Edit')), 'history.versions[0].how'],
    ['a time that is a fraction', edited(history, (v) => (v.at = 1.5)), 'history.versions[0].at'],
    ['a time that is negative', edited(history, (v) => (v.at = -1)), 'history.versions[0].at'],
    ['a time past 2^53', edited(history, (v) => (v.at = 2 ** 64)), 'history.versions[0].at'],
    ['a digest cut short', edited(history, (v) => (v.digest = v.digest.slice(2))), 'history.versions[0].digest'],
    ['parents of mixed kinds', edited(proposal, (v) => (v.parents = ['v0', 0])), 'history.versions[1].parents[1]'],
    ['a note that is a list', edited(proposal, (v) => (v.note = ['x'])), 'history.versions[1].note'],
    ['a review whose offer is a text', edited(proposal, (v) => (v.review.offered = '2')), 'history.versions[1].review.offered'],
    ['a review accepting a fraction', edited(proposal, (v) => (v.review.accepted = [0.5])), 'history.versions[1].review.accepted[0]'],
    ['a review without its text', edited(proposal, (v) => delete v.review.proposed), 'history.versions[1].review.proposed'],
    ['a version that is null', edited(proposal, (v, h) => (h.versions[0] = null)), 'history.versions[0]'],
  ];
  for (const [what, stored, fault] of cases) assert.equal(readKeptVersions(stored).fault ?? null, fault, what);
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
