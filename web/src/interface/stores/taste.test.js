import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { readTaste } from '../../engine/answers/views/taste.js';
import { rankingWords, summarySentence, tasteStore } from './taste.js';
import { memoryStore } from './memory-store.js';

// A choice as the engine records one: both sides with digest, source and features.
const side = (source) => ({ digest: 'ab'.repeat(32), source, features: { gates: 2.0, depth: 1.5 } });
const choiceOf = (args) => ({ chosen: side(args.chosen), other: side(args.other), part: args.part, task: args.task, how: 'tableau', at: args.at });

// The views read answers as the taste reader gives them.
const summaryOf = (answer) => readTaste('summary', answer).value;
const rankOf = (answer) => readTaste('rank', answer).value;

// A local storage of its own, and an engine that records its taste calls and answers a choice
// with the profile one choice longer.
function setUp(stored = null) {
  const items = new Map(stored ? [['kiv.velmora.taste', JSON.stringify(stored)]] : []);
  const storage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, v) };
  const calls = [];
  const engine = {
    async taste(name, args) {
      calls.push([name, structuredClone(args)]);
      if (name === 'choose') return { how: 'tableau', summary: {}, profile: { ...args.profile, choices: [...args.profile.choices, choiceOf(args)] } };
      return { choices: 0 };
    },
  };
  const kept = () => JSON.parse(items.get('kiv.velmora.taste') ?? 'null');
  return { storage, engine, calls, kept };
}

test('a fresh store: the profile "mine" with no choices, made in memory and kept with the next change; an empty name is "mine"', () => {
  const { storage, engine, kept } = setUp();
  const store = tasteStore({ engine, store: storage });
  assert.equal(store.name(), 'mine');
  assert.deepEqual(store.profile(), { taste: 1, name: 'mine', choices: [] });
  assert.equal(kept(), null, 'nothing is written before a change');
  assert.equal(store.use('  bold  '), 'bold');
  assert.deepEqual(kept(), { current: 'bold', profiles: { mine: { taste: 1, name: 'mine', choices: [] }, bold: { taste: 1, name: 'bold', choices: [] } } });
  assert.equal(store.use('   '), 'mine');
  assert.deepEqual(store.names(), ['bold', 'mine']);
});

test('profiles that do not read, cut short or edited, are set aside as they were and stay there when the fresh ones are kept', () => {
  const whole = JSON.stringify({ current: 'bold', profiles: { bold: { taste: 1, name: 'bold', choices: [] } } });
  for (const [what, text] of [
    ['cut short', whole.slice(0, 25)],
    ['profiles that are a list', JSON.stringify({ current: 'bold', profiles: [] })],
    ['a profile that is not an object', JSON.stringify({ profiles: { bold: 'x' } })],
    ['a current name that is not a text', JSON.stringify({ current: 3, profiles: {} })],
    // A member of another kind anywhere in any profile sets all of them aside.
    ...[
      ['choices that are not a list', (p) => (p.choices = 'notalist')],
      ['a choice that is not an object', (p) => (p.choices = [p.choices[0], 7])],
      ['a choice without its other side', (p) => delete p.choices[0].other],
      ['a side whose source is an object', (p) => (p.choices[0].chosen.source = { qasm: 'x' })],
      ['a feature that is a text', (p) => (p.choices[0].other.features.gates = '2')],
      ['a feature that is null', (p) => (p.choices[0].other.features.depth = null)],
      ['a part that is a number', (p) => (p.choices[0].part = 3)],
      ['an input that is a fraction', (p) => (p.choices[0].inputs = { n: 2.5 })],
      ['an input past 2^53', (p) => (p.choices[0].inputs = { n: 2 ** 60 })],
      ['a negative time', (p) => (p.choices[0].at = -1)],
      ['a form past 32 bits', (p) => (p.taste = 2 ** 32)],
      ['a name that is a list', (p) => (p.name = ['bold'])],
    ].map(([what, edit]) => {
      const profile = { taste: 1, name: 'bold', choices: [choiceOf({ chosen: 'A', other: 'B', part: 'clarity', task: 'equivalent', at: 1 })] };
      edit(profile);
      return [what, JSON.stringify({ current: 'bold', profiles: { mine: { taste: 1, name: 'mine', choices: [] }, bold: profile } })];
    }),
  ]) {
    const storage = memoryStore({ 'kiv.velmora.taste': text });
    const store = tasteStore({ engine: setUp().engine, store: storage });
    assert.deepEqual([store.unread, store.name(), store.names()], [true, 'mine', ['mine']], what);
    store.use('plain');
    assert.equal(JSON.parse(storage.map.get('kiv.velmora.taste')).current, 'plain', what);
    assert.deepEqual(store.asides(), [{ key: 'kiv.velmora.taste-set-aside', text }], what);
    assert.equal(tasteStore({ engine: setUp().engine, store: storage }).unread, false, what);
  }
});

test('profiles the page kept before still read: the engine’s own profile after a choice, one without a part, inputs or time', () => {
  const engines = engineAnswer('taste_choose').profile;
  const bare = { taste: 1, name: 'old', choices: [{ chosen: side('A'), other: side('B'), task: 'equivalent', how: 'exact' }] };
  const withNulls = { taste: 1, name: 'n', choices: [{ ...choiceOf({ chosen: 'A', other: 'B', part: null, task: 'prepares', at: 0 }), inputs: { n: -3 } }] };
  for (const stored of [{ current: 'mine', profiles: { mine: engines, old: bare, n: withNulls } }, {}, { current: null }]) {
    const storage = memoryStore({ 'kiv.velmora.taste': JSON.stringify(stored) });
    const store = tasteStore({ engine: setUp().engine, store: storage });
    assert.equal(store.unread, false, JSON.stringify(stored).slice(0, 80));
  }
  assert.ok(engines.choices.length > 0);
});

test('a choice is sent with the current profile and "at" in whole seconds; the answer’s profile replaces it, is kept and told', async () => {
  const { storage, engine, calls, kept } = setUp({ current: 'p', profiles: { p: { taste: 1, name: 'p', choices: [] } } });
  const store = tasteStore({ engine, store: storage, now: () => 1_765_000_123_987 });
  let told = 0;
  store.onChange(() => (told += 1));
  await store.choose('A', 'B', { part: 'clarity' });
  assert.deepEqual(calls[0], [
    'choose',
    { profile: { taste: 1, name: 'p', choices: [] }, chosen: 'A', other: 'B', part: 'clarity', task: 'equivalent', inputs: {}, at: 1_765_000_123 },
  ]);
  assert.ok(Number.isInteger(calls[0][1].at));
  const made = choiceOf(calls[0][1]);
  assert.deepEqual(store.profile().choices, [made]);
  assert.deepEqual(kept().profiles.p.choices, [made]);
  assert.equal(told, 1);

  // A profile that would not read back is not kept: the choice fails and the profile stays.
  const answered = engine.taste;
  engine.taste = async (name, args) => ({ how: 'tableau', summary: {}, profile: { ...args.profile, choices: [{ at: 1 }] } });
  await assert.rejects(store.choose('A', 'C'), /the engine's taste answer carries a profile that does not read at "choices\[0\]\.chosen"/);
  assert.deepEqual(kept().profiles.p.choices, [made]);
  engine.taste = answered;

  engine.taste = async () => {
    throw new Error('the two programs are not the same circuit');
  };
  await assert.rejects(store.choose('A', 'C'), /not the same circuit/);
  assert.equal(store.profile().choices.length, 1, 'a failed choice leaves the profile as it was');
});

test('a later page’s members in a profile and its choices never go to the engine, and stay kept when its answer’s profile replaces the one read', async () => {
  const later = { kept_by: 'a later page' };
  const old = choiceOf({ chosen: 'A', other: 'B', part: null, task: 'equivalent', at: 1 });
  const { storage, engine, calls, kept } = setUp({
    current: 'p',
    profiles: { p: { taste: 1, name: 'p', choices: [{ ...old, later, chosen: { ...old.chosen, later } }], later } },
  });
  const store = tasteStore({ engine, store: storage, now: () => 2_000 });
  await store.choose('C', 'D');
  await store.summary();
  for (const [name, args] of calls) assert.deepEqual(args.profile.choices[0], old, name);
  assert.ok(calls.every(([, args]) => !JSON.stringify(args).includes('later')));
  const made = choiceOf(calls[0][1]);
  assert.deepEqual(kept().profiles.p, { taste: 1, name: 'p', choices: [{ ...old, chosen: { ...old.chosen, later }, later }, made], later });
});

test('rank and next carry the profile, the candidates, the inputs and the dial or the task', async () => {
  const { storage, engine, calls } = setUp();
  const store = tasteStore({ engine, store: storage });
  const candidates = [{ name: 'a', qasm: 'x' }];
  await store.rank(candidates, { n: 3 }, 0.5);
  await store.next(candidates, undefined, 'prepares');
  await store.summary();
  const profile = { taste: 1, name: 'mine', choices: [] };
  assert.deepEqual(calls, [
    ['rank', { profile, candidates, inputs: { n: 3 }, dial: 0.5 }],
    ['next', { profile, candidates, inputs: {}, task: 'prepares' }],
    ['summary', { profile }],
  ]);
});

test('the summary sentence: none without choices; counts, parts, predictions, leanings and the unmeasured joined by " · "', () => {
  const none = 'No choices yet. Compare two kept generators, or apply or refuse an alternative that is the same circuit as the draft, and your taste is learned from what you choose.';
  assert.equal(summarySentence(null), none);
  assert.equal(summarySentence(summaryOf({ choices: 0 })), none);
  assert.equal(summarySentence(summaryOf({ choices: 1, parts: {}, as_made: { right: 0, of: 0 }, leanings: [], unmeasured: 0 })), '1 choice.');
  assert.equal(
    summarySentence(
      summaryOf({
        choices: 5,
        parts: { clarity: 2, economy: 1, shape: 1 },
        as_made: { right: 3, of: 4 },
        leanings: [{ words: 'fewer gates' }, { words: 'less depth' }],
        unmeasured: 1,
      }),
    ),
    '5 choices (clarity 2, economy 1, shape 1) · it predicts 3 of the 4 you made after your first, each from the ones before · it leans toward fewer gates, less depth · 1 differ in nothing the engine measures.',
  );
});

test('around a ranking: the dial alone at no choices; disagreements, the cost among them; the narrowing to two decimals', () => {
  assert.deepEqual(rankingWords(rankOf({ choices: 0, ranked: [] })), { before: 'No choices yet: ordered by the dial alone.', after: [] });
  const words = rankingWords(
    rankOf({
      choices: 2,
      disagree: [{ part: 'cost', first: 'e3' }, { part: 'clarity', first: 'e1' }],
      narrowing: { first: 3, ranked: 0.123, by: 'the cost', baseline: 0.5, narrows: true },
    }),
  );
  assert.equal(words.before, null);
  assert.deepEqual(words.after, [
    'Disagreeing: the cost puts e3 first; clarity puts e1 first.',
    'The first 3 are 0.12 apart in how they are built; by the cost, 0.50: this ranking narrows what comes first.',
  ]);
  assert.deepEqual(rankingWords(rankOf({ choices: 1, narrowing: { first: 3, ranked: 0.1, by: 'x' } })).after, [], 'no baseline, no narrowing sentence');
});
