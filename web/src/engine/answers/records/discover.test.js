import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readDiscoverStart } from './discover-start.js';
import { readDiscoverSubmit } from './discover-submit.js';
import { readDiscoverSearch } from './discover-search.js';
import { readDiscoverNovelty } from './discover-novelty.js';

test('a started archive reads with its summary’s counters, cells and reference', () => {
  const answer = engineAnswer('discover_start_workbench');
  const read = readDiscoverStart(answer);
  assert.equal(read.ok, true);
  assert.deepEqual(read.value.archive, answer.archive);
  assert.equal(read.value.summary.stats.kept, 1);
  assert.equal(read.value.summary.reference.id, 'e0');
  assert.deepEqual(read.value.summary.cells.map((c) => c.id), ['e0']);
});

test('each submission reads as one of its results: kept and better, duplicate, not verified with the rule it broke', () => {
  const kept = readDiscoverSubmit(engineAnswer('discover_submit_workbench_kept')).value.outcome;
  assert.deepEqual([kept.kept, kept.improvement, kept.duplicate, kept.evaluation.aberration], ['e1', true, false, null]);
  const duplicate = readDiscoverSubmit(engineAnswer('discover_submit_workbench_duplicate')).value.outcome;
  assert.deepEqual([duplicate.duplicate, duplicate.kept], [true, null]);
  const aberrant = readDiscoverSubmit(engineAnswer('discover_submit_workbench_aberration')).value.outcome;
  assert.equal(aberrant.evaluation.verified, false);
  assert.deepEqual(aberrant.evaluation.aberration.broke, { kind: 'gates', gate: 'z' });
});

test('a search reads with the ids it kept; the resume call with none', () => {
  assert.deepEqual(readDiscoverSearch(engineAnswer('discover_search_workbench')).value.kept, ['e1']);
  const resumed = readDiscoverSearch(engineAnswer('discover_search_workbench_resume'));
  assert.deepEqual([resumed.ok, resumed.value.kept], [true, []]);
});

test('a discovery answer without its archive, summary or outcome fails with why', () => {
  const start = engineAnswer('discover_start_workbench');
  const cases = [
    [readDiscoverStart, { summary: start.summary }, /no archive/],
    [readDiscoverStart, { archive: start.archive }, /no summary/],
    [readDiscoverSearch, { error: 'the seed is not a number' }, /^the seed is not a number$/],
    [readDiscoverSubmit, start, /says nothing of the program judged/],
    [readDiscoverNovelty, { ok: false }, /could not be compared/],
    [readDiscoverNovelty, 'e0', /not an object/],
  ];
  for (const [reader, answer, error] of cases) {
    const read = reader(answer);
    assert.equal(read.ok, false, reader.name);
    assert.match(read.error, error, reader.name);
  }
});

test('the novelty of an entry reads its nearest construction and what it rediscovers', () => {
  const read = readDiscoverNovelty(engineAnswer('discover_novelty_workbench'));
  assert.equal(read.ok, true);
  assert.equal(read.value.nearest.name, 'GHZ, by a chain of CNOTs');
  assert.equal(read.value.rediscovers[0].route, 'a different route');
  assert.deepEqual(read.value.unasked, []);
});
