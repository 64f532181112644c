import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTaste } from './taste.js';

test('each question’s answer from the engine reads with what its view needs', () => {
  assert.equal(readTaste('summary', engineAnswer('taste_summary_one')).held_out.of, 1);
  const chosen = readTaste('choose', engineAnswer('taste_choose'));
  assert.equal(chosen.profile.choices.length, 1);
  assert.equal(chosen.summary.choices, 1);
  assert.deepEqual([readTaste('next', engineAnswer('taste_next_two')).a, readTaste('next', engineAnswer('taste_next_two')).b], ['e1', 'e2']);
  const ranked = readTaste('rank', engineAnswer('taste_rank_gallery'));
  assert.deepEqual(ranked.ranked.map((entry) => entry.name), ['0', '1']);
  assert.equal(ranked.narrowing, engineAnswer('taste_rank_gallery').narrowing ?? null);
});

test('a summary keeps only the leanings in words and counts that are counts', () => {
  const read = readTaste('summary', { choices: -1, leanings: [{ words: 'fewer T gates' }, { words: '' }, null], as_made: { right: 'x', of: 3 } });
  assert.deepEqual([read.choices, read.leanings, read.as_made], [0, ['fewer T gates'], { right: 0, of: 3 }]);
});

test('a choice without a profile, a ranking that is not entries and an unknown question fail', () => {
  assert.throws(() => readTaste('choose', { how: 'tableau' }), /taste: the answer carries no "profile"/);
  assert.throws(() => readTaste('rank', { ranked: ['e1'] }), /taste: a ranked entry is not an object/);
  assert.throws(() => readTaste('guess', {}), /taste: no question "guess"/);
});
