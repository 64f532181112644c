import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer, engineCall } from '../../../../test/harness/engine-answers.js';
import { readDiscoverSearch } from '../../../engine/answers/records/discover-search.js';
import { readDiscoverStart } from '../../../engine/answers/records/discover-start.js';
import { readDiscoverSubmit } from '../../../engine/answers/records/discover-submit.js';
import { discoveryCalls, workbenchState } from './workbench-state.js';

const SPEC = JSON.parse(engineCall('discover_start_workbench').args.spec);

test('a start takes its archive and forgets what was shown, opened and logged before', () => {
  const state = workbenchState();
  state.said({ text: 'an older line' });
  state.select('e9');
  state.open({ id: 'e9' });
  state.started(SPEC, readDiscoverStart(engineAnswer('discover_start_workbench')).value);
  assert.deepEqual([state.selected(), state.opened(), state.log()], [null, null, []]);
  assert.equal(state.keptCount(), 1);
  assert.deepEqual(state.kept(), { spec: SPEC, archive: engineAnswer('discover_start_workbench').archive });
});

test('a submission’s archive replaces the one in hand; the log holds the newest line first', () => {
  const state = workbenchState();
  state.started(SPEC, readDiscoverStart(engineAnswer('discover_start_workbench')).value);
  state.took(readDiscoverSubmit(engineAnswer('discover_submit_workbench_kept')).value);
  assert.equal(state.keptCount(), 2);
  state.said({ text: 'first' });
  state.said({ text: 'second' });
  assert.deepEqual(state.snapshot().log, ['second', 'first']);
});

test('the kept archive is taken up only while no archive was started meanwhile', () => {
  const resume = readDiscoverSearch(engineAnswer('discover_search_workbench_resume')).value;
  const fresh = workbenchState();
  assert.equal(fresh.resumed(SPEC, resume), true);
  assert.equal(fresh.spec(), SPEC);
  const begun = workbenchState();
  begun.started({ ...SPEC, name: 'begun' }, readDiscoverStart(engineAnswer('discover_start_workbench')).value);
  assert.equal(begun.resumed(SPEC, resume), false);
  assert.equal(begun.spec().name, 'begun');
});

test('the discovery calls hand the engine the state’s specification and archive, and come back read', async () => {
  const asked = [];
  const answers = {
    discoverStart: engineAnswer('discover_start_workbench'),
    discoverSubmit: engineAnswer('discover_submit_workbench_kept'),
    discoverSearch: engineAnswer('discover_search_workbench_resume'),
    discoverNovelty: engineAnswer('discover_novelty_workbench'),
  };
  const engine = Object.fromEntries(Object.entries(answers).map(([name, answer]) => [name, async (...args) => (asked.push([name, ...args]), answer)]));
  const state = workbenchState();
  const calls = discoveryCalls(engine, state);
  const started = await calls.start(SPEC);
  state.started(SPEC, started.value);
  const archive = state.archive();
  assert.equal((await calls.submit('p', 'e0', 'person', null)).value.outcome.kept, 'e1');
  assert.deepEqual((await calls.search(7, 3)).value.kept, []);
  assert.equal((await calls.novelty('e0')).ok, true);
  assert.equal((await calls.resume(SPEC, archive)).ok, true);
  assert.deepEqual(asked, [
    ['discoverStart', SPEC],
    ['discoverSubmit', SPEC, archive, 'p', 'e0', 'person', null],
    ['discoverSearch', SPEC, archive, 7, 3],
    ['discoverNovelty', SPEC, archive, 'e0'],
    ['discoverSearch', SPEC, archive, 1, 0],
  ]);
});
