import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readStudy } from '../../../engine/answers/records/study.js';
import { readHistory } from '../../../engine/answers/records/history.js';
import { askProtocol, newestVersion, offerOf, probeChoices, recordCounts, recordFile } from './study-state.js';

const EMPTY = { choices: [], probes: [], ownership: [] };

test('a protocol on offer says what it studies and joins with its digest and assignment', () => {
  const sealed = engineAnswer('study_seal_protocol');
  const opened = readStudy('open_protocol', engineAnswer('study_open_protocol')).value;
  const assignment = readStudy('assign', engineAnswer('study_assign')).value;
  const offer = offerOf(sealed, opened, assignment);
  assert.deepEqual([offer.study, offer.conditions, offer.primary], ['Asked first', 2, 'authorship']);
  assert.equal(offer.digest, opened.digest.slice(0, 16));
  // The protocol is shown as the researcher's, by the key that sealed it.
  assert.equal(offer.signer, engineAnswer('signer').did);
  assert.deepEqual(offer.join, [sealed, opened.digest, 'Asked first', assignment, offer.signer]);
  assert.deepEqual(offer.flags, { assistant_asks: false, workbench: false });
});

test('a record’s counts, and the probes answered before marked', () => {
  assert.deepEqual(recordCounts(EMPTY), { choices: 0, probes: 0, answers: 0, any: false });
  const record = { ...EMPTY, probes: [{ probe: 'bell_cz' }] };
  assert.equal(recordCounts(record).any, true);
  const probes = readStudy('probes', engineAnswer('study_probes')).value.probes;
  assert.deepEqual(probeChoices(probes, record).filter((p) => p.done).map((p) => p.probe), ['bell_cz']);
});

test('an ownership answer speaks of the newest version; none without a history', () => {
  const { history } = readHistory('commit', engineAnswer('history_commit_typed')).value;
  assert.equal(newestVersion(history), history.versions.at(-1).id);
  assert.equal(newestVersion(null), null);
});

test('a sealed record is saved under the last 12 characters of its participant', () => {
  const sealed = readStudy('seal_record', engineAnswer('study_seal_record')).value;
  assert.equal(recordFile(sealed), `study-record-${sealed.participant.slice(-12)}.json`);
  assert.equal(recordFile({ participant: '' }), 'study-record-.json');
});

test('a protocol file is opened, then its condition assigned to the person’s key, then offered; any step failing says why', async () => {
  const sealed = engineAnswer('study_open_protocol').protocol;
  const asked = [];
  const answers = { open_protocol: engineAnswer('study_open_protocol'), assign: engineAnswer('study_assign') };
  const engine = { study: async (name, args) => (asked.push([name, args]), answers[name]) };
  const offered = await askProtocol(engine, JSON.stringify(sealed), async () => 'did:key:z6Mk');
  assert.deepEqual(asked, [['open_protocol', { sealed }], ['assign', { sealed, participant: 'did:key:z6Mk' }]]);
  assert.deepEqual(offered, { ok: true, value: offerOf(sealed, readStudy('open_protocol', answers.open_protocol).value, readStudy('assign', answers.assign).value) });
  const refusing = { study: async () => engineAnswer('study_open_forged') };
  assert.deepEqual(await askProtocol(refusing, '{}', async () => 'did:key:z6Mk'), { ok: false, error: engineAnswer('study_open_forged').error });
  const unread = await askProtocol(engine, 'not json', async () => 'did:key:z6Mk');
  assert.equal(unread.ok, false);
  assert.match(unread.error, /JSON/);
});
