import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DRAFT_NAME, noveltyPhrase, placeWord, twoDecimals, unaskedSentence } from './novelty.js';
import { readDiscoverNovelty } from '../../engine/answers/records/discover-novelty.js';

// The novelty as a pane hands it over: the read value, or null when the answer did not read.
const read = (answer) => {
  const novelty = readDiscoverNovelty(answer);
  return novelty.ok ? novelty.value : null;
};

// A novelty answer of a program that rediscovers nothing, as far as `novelty` from its nearest.
const far = (novelty) => read({ ok: true, rediscovers: [], nearest: { name: 'GHZ(3)' }, novelty, compared: 7 });

test('a new program is flagged "novel" from 0.75 on, and only when it is a verified Workbench entry', () => {
  const cases = [
    [0.8, { verified: true }, 'find', 'novel'],
    [0.8, {}, '', null],
    [0.75, { verified: true }, 'find', 'novel'],
    [0.74, { verified: true }, '', null],
    [0.74, {}, '', null],
  ];
  for (const [novelty, options, cls, flag] of cases) {
    const phrase = noveltyPhrase(far(novelty), options);
    assert.deepEqual([phrase.cls, phrase.flag], [cls, flag], `${novelty} ${JSON.stringify(options)}`);
    assert.equal(phrase.text, `new: ${twoDecimals(novelty)} from the nearest (GHZ(3))`);
  }
  assert.equal(
    noveltyPhrase(far(0.8)).why,
    'Its gates and their order are 0.80 from GHZ(3), the nearest of the 7 programs compared (0 built alike, 1 nothing shared). A reason to look, not a claim that nobody has built it.',
  );
});

test('a different route is the phrase even after a rediscovery by the same construction; else the same construction comes first', () => {
  const same = { route: 'the same construction', route_code: 'same_construction', name: 'GHZ(2)', how: 'tableau', distance: 0, prepares: false };
  const other = { route: 'a different route', route_code: 'different_route', name: 'Bell', how: 'state', distance: 0.4567, prepares: true };
  const routed = noveltyPhrase(read({ ok: true, rediscovers: [same, other], nearest: { name: 'x' }, novelty: 0.9 }));
  assert.deepEqual(routed, {
    text: 'a different route to Bell',
    cls: 'find',
    flag: 'route',
    why: 'The engine finds the same state from |0…0⟩ as Bell (state), built unlike it: 0.46 apart, where 0 is built alike and 1 shares nothing. Worth a second look.',
  });
  const odd = { route: 'somehow', name: 'Odd', how: 'exact', distance: 0.1 };
  const known = noveltyPhrase(read({ ok: true, rediscovers: [odd, same] }));
  assert.deepEqual(known, { text: 'a known construction: GHZ(2)', cls: '', flag: null, why: 'The engine finds the same circuit as GHZ(2) (tableau), built alike.' });
  assert.equal(noveltyPhrase(read({ ok: true, rediscovers: [odd] })).text, 'a known construction: Odd');
});

// The route is decided on by its code: words the page would once have compared count for
// nothing without it, and a code is read whatever words stand beside it.
test('the find is decided on the route code, never on the words beside it', () => {
  const cases = [
    [{ route: 'a different route' }, null],
    [{ route: 'a different route', route_code: 'another_construction' }, null],
    [{ route: 'ein anderer Weg', route_code: 'different_route' }, 'route'],
    [{ route: 'a different route', route_code: 'Different_Route' }, null],
  ];
  for (const [match, flag] of cases) {
    const phrase = noveltyPhrase(read({ ok: true, rediscovers: [{ name: 'Bell', how: 'state', distance: 0.6, prepares: true, ...match }] }));
    assert.equal(phrase.flag, flag, JSON.stringify(match));
  }
});

test('nothing to say: no answer, a failed one, or neither a rediscovery nor a nearest program', () => {
  assert.equal(noveltyPhrase(read(null)), null);
  assert.equal(noveltyPhrase(read({ ok: false, error: 'x' })), null);
  assert.equal(noveltyPhrase(read({ ok: true, rediscovers: [], novelty: 1, compared: 0 })), null);
});

test('two decimals round to hundredths and always show two digits', () => {
  assert.deepEqual([0.8, 0.125, 1, 0.999, 0.004].map(twoDecimals), ['0.80', '0.13', '1.00', '1.00', '0.00']);
});

test('what the cost does not weigh: each measure by its label when given, joined by semicolons; nothing without any', () => {
  const answer = { unasked: [{ measure: 'depth', candidate: 3, reference: 5 }, { measure: 't_count', candidate: 0, reference: 2 }] };
  assert.equal(unaskedSentence(read(answer), { depth: 'depth' }), 'Better than the reference on what the cost does not weigh: depth 3 against 5; t_count 0 against 2.');
  assert.equal(unaskedSentence(read({ unasked: [] })), null);
  assert.equal(unaskedSentence(read({})), null);
});

// The draft is named to the engine as "the draft"; the engine names it back; the page shows
// the name in its own words, in Chinese too. Places Found keeps by name read the same way.
test("the draft compared with, and a find's place, are named in the page's language", async () => {
  const { makeLookup } = await import('../texts/lookup.js');
  const { TABLES } = await import('../texts/tables.js');
  const zh = makeLookup(TABLES, 'zh-CN');
  const near = read({ ok: true, rediscovers: [], nearest: { name: DRAFT_NAME }, novelty: 0.3, compared: 1 });
  assert.equal(noveltyPhrase(near, {}, zh).text, '新的：与最接近的（草稿）相距 0.30');
  const known = read({ ok: true, rediscovers: [{ route: 'the same construction', name: DRAFT_NAME, how: 'tableau', distance: 0, prepares: false }], novelty: 0, compared: 1 });
  assert.doesNotMatch(noveltyPhrase(known, {}, zh).text + noveltyPhrase(known, {}, zh).why, /the draft/);
  assert.deepEqual(['Workbench', 'Improve', 'Explore', 'elsewhere'].map((where) => placeWord(where, zh)), ['工作台', '改进', '探索', 'elsewhere']);
});
