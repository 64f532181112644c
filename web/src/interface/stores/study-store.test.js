import assert from 'node:assert/strict';
import { test } from 'node:test';
import { KEPT_ENTRIES, bestShown, studyRecord, studyStore } from './study-store.js';

function memoryStore(initial = {}) {
  const map = new Map(Object.entries(initial));
  return { map, getItem: (key) => (map.has(key) ? map.get(key) : null), setItem: (key, value) => map.set(key, String(value)) };
}
const storedRecord = (store) => JSON.parse(store.map.get('kiv.velmora.study'));

test('with keeping off, choices, probes and ownership answers leave no trace', () => {
  const store = memoryStore();
  const log = studyStore({ store });
  log.choice({ kind: 'alternatives', k: 3, picked: 0, best: 1 });
  log.probe({ probe: 'ghz4', source: 'x' });
  log.ownership({ items: [7], program: null });
  assert.deepEqual([log.state().choices, log.state().probes, log.state().ownership], [[], [], []]);
  assert.equal(store.map.has('kiv.velmora.study'), false);
});

test('the 501st choice drops the oldest; each entry is stamped and the whole record stored', () => {
  const store = memoryStore();
  let clock = 0;
  const log = studyStore({ store, now: () => (clock += 1) });
  log.setKeeping(true);
  for (let i = 0; i <= KEPT_ENTRIES; i += 1) log.choice({ kind: 'workbench', k: 2, picked: i, best: 0 });
  const { choices } = log.state();
  assert.equal(choices.length, KEPT_ENTRIES);
  assert.deepEqual(choices[0], { kind: 'workbench', k: 2, picked: 1, best: 0, at: 2 });
  assert.equal(choices.at(-1).picked, KEPT_ENTRIES);
  assert.deepEqual(storedRecord(store).choices, choices);
});

test('joining enrols and keeps a record; leaving keeps the lists; forgetting empties them; a restart reads it back', () => {
  const store = memoryStore();
  const log = studyStore({ store, now: () => 42 });
  assert.equal(log.enrolled(), false);
  log.join({ protocol: {}, seal: {} }, 'ab'.repeat(32), 'A study', { condition: 'asks', flags: { workbench: false } });
  assert.equal(log.enrolled(), true);
  assert.equal(log.keeping(), true);
  const joined = log.state();
  assert.deepEqual([joined.study, joined.condition, joined.flags, joined.joined], ['A study', 'asks', { workbench: false }, 42]);
  log.probe({ probe: 'swap', source: 's' });

  log.leave();
  const left = studyStore({ store }).state();
  assert.deepEqual([left.sealed, left.digest, left.study, left.condition, left.flags, left.joined], [null, null, null, null, null, null]);
  assert.equal(left.keeping, true);
  assert.deepEqual(left.probes, [{ probe: 'swap', source: 's', at: 42 }]);

  log.forget();
  assert.deepEqual(studyStore({ store }).state().probes, []);
});

test('an assignment without flags joins with none fixed; a stored record is laid over the fresh one', () => {
  const log = studyStore({ store: memoryStore() });
  log.join({}, 'd', 'S', { condition: null });
  assert.deepEqual(log.state().flags, {});

  const partial = memoryStore({ 'kiv.velmora.study': JSON.stringify({ keeping: true, probes: null }) });
  const laid = studyStore({ store: partial });
  const record = laid.state();
  assert.deepEqual([record.keeping, record.choices, record.probes, record.digest], [true, [], [], null]);
  assert.deepEqual([laid.aside(), laid.asides()], [null, []]);
});

test('a record that does not read, cut short or with a member of another kind, is set aside as it was and stays there when the fresh record is kept', () => {
  const whole = JSON.stringify({ keeping: true, choices: [{ kind: 'workbench', k: 2, picked: 1, best: 0, at: 1 }] });
  for (const [what, text] of [
    ['cut short', whole.slice(0, 30)],
    ['not an object', '[1, 2]'],
    ['choices that are not a list', JSON.stringify({ keeping: true, choices: 'none' })],
    ['keeping that is not a yes or no', JSON.stringify({ keeping: 'yes' })],
    ['a digest that is not a text', JSON.stringify({ keeping: true, digest: 7 })],
    // A member of another kind at any depth sets the whole record aside, the lists with it.
    ...[
      ['a choice that is a number', { choices: [1] }],
      ['choices of mixed kinds', { choices: [{ kind: 'workbench', k: 2, picked: 1, best: 0, at: 1 }, 'x'] }],
      ['a choice of no known kind', { choices: [{ kind: 'gallery', k: 2, picked: 1, best: 0, at: 1 }] }],
      ['a choice whose pick is a text', { choices: [{ kind: 'workbench', k: 2, picked: '1', best: 0, at: 1 }] }],
      ['a choice whose pick is negative', { choices: [{ kind: 'workbench', k: 2, picked: -1, best: 0, at: 1 }] }],
      ['a choice without its time', { choices: [{ kind: 'workbench', k: 2, picked: 1, best: 0 }] }],
      ['a probe whose source is an object', { probes: [{ probe: 'ghz4', source: { qasm: 'x' }, at: 1 }] }],
      ['an ownership answer past 7', { ownership: [{ items: [7, 8], program: null, at: 1 }] }],
      ['an ownership answer that is a text', { ownership: [{ items: ['5'], program: 'v1', at: 1 }] }],
      ['an ownership program that is a number', { ownership: [{ items: [5], program: 1, at: 1 }] }],
      ['a time past 2^53', { probes: [{ probe: 'p', source: 's', at: 2 ** 60 }] }],
      ['a joining time that is a text', { joined: '2024-01-01' }],
      ['feature settings that are not yes or no', { flags: { workbench: 'off' } }],
      ['a sealed protocol that is a text', { sealed: 'sealed' }],
      ['a digest of other digits', { digest: 'xyz'.repeat(21) + 'x' }],
      ['a study name that is a list', { study: ['A study'] }],
    ].map(([what, members]) => [what, JSON.stringify({ keeping: true, ...members })]),
  ]) {
    const store = memoryStore({ 'kiv.velmora.study': text });
    const log = studyStore({ store, now: () => 5 });
    assert.deepEqual([log.state().keeping, log.state().choices, log.aside()], [false, [], { why: 'unread' }], what);
    log.setKeeping(true);
    log.choice({ kind: 'alternatives', k: 3, picked: 0, best: 0 });
    assert.deepEqual(storedRecord(store).choices, [{ kind: 'alternatives', k: 3, picked: 0, best: 0, at: 5 }], what);
    assert.deepEqual(log.asides(), [{ key: 'kiv.velmora.study-set-aside', text }], what);
    // The page opened again: the kept record reads, the damaged one is still kept aside.
    const again = studyStore({ store });
    assert.deepEqual([again.aside(), again.asides().map((a) => a.text)], [null, [text]], what);
  }
});

test('a record the page kept before still reads: joined with its lists, without its time or lists, left, or never keeping', () => {
  const joined = {
    keeping: true,
    sealed: { protocol: { study: 'A study' }, seal: {} },
    digest: 'ab'.repeat(32),
    study: 'A study',
    condition: 'asks',
    flags: { workbench: false, assistant_asks: true },
    joined: 1765000000000,
    choices: [{ kind: 'alternatives', k: 3, picked: 0, best: 2, at: 1 }, { kind: 'workbench', k: 2, picked: 1, best: 0, at: 2 }],
    probes: [{ probe: 'ghz4', source: 'OPENQASM 3.0;', at: 3 }],
    ownership: [{ items: [1, 7, 4], program: 'v3', at: 4 }, { items: [], program: null, at: 5 }],
  };
  const left = { ...joined, sealed: null, digest: null, study: null, condition: null, flags: null, joined: null };
  for (const stored of [joined, left, { keeping: true, sealed: joined.sealed, digest: joined.digest, study: 'S', condition: 'c', flags: {} }, { keeping: false }, {}]) {
    const log = studyStore({ store: memoryStore({ 'kiv.velmora.study': JSON.stringify(stored) }) });
    assert.deepEqual([log.aside(), log.asides(), log.state().choices], [null, [], stored.choices ?? []], JSON.stringify(stored).slice(0, 60));
  }
});

test('the best shown is the smallest (T, two-qubit, depth, gates), a missing measure 0, the earliest on a tie', () => {
  const of = (...measures) => measures.map((m) => ({ measures: m }));
  const cases = [
    [of({ t_count: 2, two_qubit: 3 }, { t_count: 2, two_qubit: 1 }, { t_count: 2, two_qubit: 1 }), 1],
    [of({ t_count: 1, two_qubit: 9, depth: 9 }, { t_count: 2 }), 0],
    [of({ t_count: 1, gates: 5 }, {}, { t_count: 0, gates: 1 }), 1],
    [[{}, { measures: { depth: 1 } }], 0],
    [[], -1],
  ];
  for (const [candidates, best] of cases) assert.equal(bestShown(candidates), best, JSON.stringify(candidates));
});

test('the record sent holds the study, the history, the inputs and the stored predictions', () => {
  const predictions = [{ at: 1765000000000, right: true, off: 0.05 }];
  const store = memoryStore({ 'kiv.velmora.predictions': JSON.stringify(predictions) });
  const log = studyStore({ store, now: () => 1 });
  log.join({}, 'digest', 'S', { condition: 'c', flags: { taste: true } });
  log.choice({ kind: 'alternatives', k: 2, picked: 1, best: 1 });
  const history = { versions: [] };
  assert.deepEqual(studyRecord(log.state(), { history, inputs: { n: 3 }, store }), {
    protocol: 'digest',
    condition: 'c',
    flags: { taste: true },
    history,
    inputs: { n: 3 },
    predictions,
    choices: [{ kind: 'alternatives', k: 2, picked: 1, best: 1, at: 1 }],
    probes: [],
    ownership: [],
  });
  // Predictions that do not read are set aside, never sent.
  const damaged = JSON.stringify([...predictions, { bits: '00', share: 0.5 }]);
  store.map.set('kiv.velmora.predictions', damaged);
  assert.deepEqual(studyRecord(log.state(), { history, store }).predictions, []);
  assert.equal(store.map.get('kiv.velmora.predictions-set-aside'), damaged);
});

test('a stored enrolment counts only once the engine holds it; one that does not is set aside as it was and the fresh record takes its place', async () => {
  const sealed = { protocol: { study: 'S' }, seal: { key: 'k' } };
  const held = { keeping: true, sealed, digest: 'ab'.repeat(32), study: 'S', condition: 'asks', flags: { workbench: false }, choices: [{ kind: 'workbench', k: 2, picked: 1, best: 0, at: 1 }] };
  const engine = (opened, assigned) => async (name) => {
    if (name === 'open_protocol') return opened instanceof Error ? Promise.reject(opened) : opened;
    return assigned;
  };
  const answers = { digest: held.digest, protocol: { study: 'S', hypotheses: [], conditions: [] } };
  const assignment = { condition: 'asks', flags: { workbench: false } };
  for (const [what, study, why] of [
    ['a seal that does not open', engine(new Error('the protocol’s seal does not verify'), assignment), { why: 'protocol', error: 'the protocol’s seal does not verify' }],
    ['another digest', engine({ ...answers, digest: 'cd'.repeat(32) }, assignment), { why: 'digest' }],
    ['another condition', engine(answers, { ...assignment, condition: 'proposes' }), { why: 'assignment' }],
    ['other settings', engine(answers, { ...assignment, flags: { workbench: true } }), { why: 'assignment' }],
  ]) {
    const text = JSON.stringify(held);
    const store = memoryStore({ 'kiv.velmora.study': text });
    const log = studyStore({ store });
    assert.equal(log.enrolled(), false, what);
    assert.equal(await log.check({ study, signer: async () => 'did:key:z6Mk' }), null, what);
    assert.deepEqual(log.aside(), why, what);
    assert.equal(log.enrolled(), false, what);
    assert.equal(store.map.get('kiv.velmora.study-set-aside'), text, what);
    assert.deepEqual([storedRecord(store).digest, storedRecord(store).keeping, storedRecord(store).choices], [null, false, []], what);
  }

  // A record changed before the engine answered is set aside as the page read it; another
  // made-up record later goes beside the first, never over it.
  const first = JSON.stringify(held);
  const kept = memoryStore({ 'kiv.velmora.study': first });
  const changed = studyStore({ store: kept });
  changed.setKeeping(false);
  await changed.check({ study: engine(answers, { ...assignment, condition: 'proposes' }), signer: async () => 'did:key:z6Mk' });
  assert.equal(kept.map.get('kiv.velmora.study-set-aside'), first);
  const other = JSON.stringify({ ...held, study: 'Other' });
  kept.map.set('kiv.velmora.study', other);
  await studyStore({ store: kept }).check({ study: engine(answers, assignment), signer: async () => 'did:key:z6Mk' });
  assert.deepEqual(
    studyStore({ store: kept })
      .asides()
      .map((a) => [a.key, a.text]),
    [
      ['kiv.velmora.study-set-aside', first],
      ['kiv.velmora.study-set-aside-2', other],
    ],
  );

  const asked = [];
  const store = memoryStore({ 'kiv.velmora.study': JSON.stringify(held) });
  const log = studyStore({ store });
  const study = async (name, args) => {
    asked.push([name, args]);
    return name === 'open_protocol' ? answers : assignment;
  };
  assert.deepEqual(await log.check({ study, signer: async () => 'did:key:z6Mk' }), { workbench: false });
  assert.deepEqual(asked, [['open_protocol', { sealed }], ['assign', { sealed, participant: 'did:key:z6Mk' }]]);
  assert.deepEqual([log.enrolled(), log.aside(), store.map.has('kiv.velmora.study-set-aside')], [true, null, false]);
});
