import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readStudy } from './study.js';

test('an opened protocol reads with its study, hypotheses, conditions, primary measure and digest', () => {
  const answer = engineAnswer('study_open_protocol');
  const read = readStudy('open_protocol', answer);
  assert.equal(read.ok, true);
  assert.equal(read.value.digest, answer.digest);
  assert.equal(read.value.protocol.study, 'Asked first');
  assert.equal(read.value.protocol.hypotheses.length, 2);
  assert.deepEqual(read.value.protocol.conditions.map((c) => c.name), ['asks', 'proposes']);
  assert.equal(read.value.protocol.primary, 'authorship');
});

test('a protocol the engine refuses fails with the engine’s own words', () => {
  for (const call of ['study_open_changed', 'study_open_forged']) {
    const read = readStudy('open_protocol', engineAnswer(call));
    assert.equal(read.ok, false);
    assert.equal(read.error, engineAnswer(call).error);
  }
});

test('the assignment, statements, probes, scores and sealed record read in the pane’s shape', () => {
  assert.deepEqual(readStudy('assign', engineAnswer('study_assign')), { ok: true, value: { condition: 'proposes', flags: engineAnswer('study_assign').flags } });
  assert.deepEqual(readStudy('ownership_items', engineAnswer('study_ownership_items')).value.items, engineAnswer('study_ownership_items'));
  assert.deepEqual(readStudy('probes', engineAnswer('study_probes')).value.probes.map((p) => p.probe), engineAnswer('study_probes').map((p) => p.probe));
  const right = readStudy('score_probe', engineAnswer('study_score_probe')).value;
  assert.deepEqual([right.verified, right.score, right.failure], [true, 1, null]);
  const wrong = readStudy('score_probe', engineAnswer('study_score_probe_wrong')).value;
  assert.deepEqual([wrong.verified, wrong.cost], [false, null]);
  assert.match(wrong.failure, /different/);
  const sealed = readStudy('seal_record', engineAnswer('study_seal_record')).value;
  assert.equal(sealed.participant, String(engineAnswer('study_seal_record').record.participant));
  assert.deepEqual(readStudy('measure', engineAnswer('study_measure')).value.measures, engineAnswer('study_measure'));
});

test('answers not of their operation’s shape fail with why', () => {
  const cases = [
    ['open_protocol', { digest: 'd' }, /no protocol/],
    ['open_protocol', { protocol: { study: 's' }, digest: 'd' }, /without hypotheses/],
    ['assign', { condition: 'asks' }, /no condition/],
    ['ownership_items', { items: [] }, /no list of statements/],
    ['probes', [{ task: 'x' }], /no list of probes/],
    ['score_probe', { score: 1 }, /whether the probe was verified/],
    ['seal_record', {}, /no sealed record/],
    ['measure', null, /not an object/],
  ];
  for (const [name, answer, error] of cases) {
    const read = readStudy(name, answer);
    assert.equal(read.ok, false, name);
    assert.match(read.error, error, name);
  }
});
