import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readHistory } from './history.js';

test('a new history or version reads as the history and the version it names', () => {
  for (const [name, call] of [['start', 'history_start_bell'], ['commit', 'history_commit_typed'], ['propose', 'history_propose_held']]) {
    const answer = engineAnswer(call);
    const read = readHistory(name, answer);
    assert.equal(read.ok, true, call);
    assert.equal(read.value.version, answer.version);
    assert.deepEqual(read.value.history, answer.history);
  }
});

test('a version answer that does not hold what it names fails with why', () => {
  const start = engineAnswer('history_start_bell');
  const cases = [
    [{ ...start, version: 'v9' }, /does not hold \(v9\)/],
    [{ version: 'v0' }, /no list of versions/],
    [{ history: { versions: [{ source: 'x' }] }, version: 'v0' }, /no list of versions/],
    ['v0', /not an object/],
  ];
  for (const [answer, error] of cases) {
    const read = readHistory('commit', answer);
    assert.equal(read.ok, false);
    assert.match(read.error, error);
  }
});

test('the log reads its check: a sound history passes, a damaged byte fails with its problem', () => {
  const sound = readHistory('log', engineAnswer('history_log_bell')).value;
  assert.equal(sound.check.ok, true);
  assert.equal(sound.versions[0].head, true);
  const damaged = readHistory('log', engineAnswer('history_log_damaged'));
  assert.equal(damaged.ok, true);
  assert.equal(damaged.value.check.ok, false);
  assert.match(damaged.value.check.problems[0], /digest/);
  assert.equal(readHistory('log', {}).value.check.ok, false);
});

test('changes, applied text and blame read in the pane’s shape; a changes answer without its list fails', () => {
  assert.deepEqual(readHistory('changes', engineAnswer('history_changes_same')).value.changes, []);
  assert.equal(readHistory('changes', engineAnswer('history_changes_held')).value.changes.length, 2);
  assert.equal(readHistory('changes', {}).ok, false);
  assert.equal(readHistory('apply', {}).ok, false);
  const blame = readHistory('blame', engineAnswer('history_blame_bell')).value;
  assert.deepEqual(blame.authorship.of, { gates: 2, lines: 7 });
  assert.equal(blame.authorship.contributors[0].hand, 'origin');
  assert.equal(readHistory('blame', { version: 'v0', unread: 'no' }).value.authorship, null);
});

test('a job checked against the history reads as recomputed from its version, or not with its problems', () => {
  const cases = [
    [{ ok: true, version: 'v3', problems: [] }, { ok: true, version: 'v3', problems: [] }],
    [{ ok: false, version: 'v3', problems: ['the program differs'] }, { ok: false, version: 'v3', problems: ['the program differs'] }],
    [{ ok: 'yes' }, { ok: false, version: null, problems: [] }],
  ];
  for (const [answer, value] of cases) assert.deepEqual(readHistory('check_job', answer), { ok: true, value }, JSON.stringify(answer));
  assert.deepEqual(readHistory('check_job', { error: 'no such version' }), { ok: false, error: 'no such version' });
});
