import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTaste } from './taste.js';

test('each question’s answer from the engine reads with what its view needs', () => {
  assert.equal(readTaste('summary', engineAnswer('taste_summary_one')).value.held_out.of, 1);
  const chosen = readTaste('choose', engineAnswer('taste_choose')).value;
  assert.equal(chosen.profile.choices.length, 1);
  assert.equal(chosen.summary.choices, 1);
  assert.deepEqual([readTaste('next', engineAnswer('taste_next_two')).value.a, readTaste('next', engineAnswer('taste_next_two')).value.b], ['e1', 'e2']);
  const ranked = readTaste('rank', engineAnswer('taste_rank_gallery')).value;
  assert.deepEqual(ranked.ranked.map((entry) => entry.name), ['0', '1']);
  assert.equal(ranked.narrowing, engineAnswer('taste_rank_gallery').narrowing ?? null);
});

test('a summary keeps only the leanings in words and counts that are counts', () => {
  const read = readTaste('summary', { choices: -1, leanings: [{ words: 'fewer T gates' }, { words: '' }, null], as_made: { right: 'x', of: 3 } }).value;
  assert.deepEqual([read.choices, read.leanings, read.as_made], [0, ['fewer T gates'], { right: 0, of: 3 }]);
});

test('a choice without a profile, a ranking that is not entries and an unknown question fail', () => {
  assert.deepEqual(readTaste('choose', { how: 'tableau' }), { ok: false, error: 'taste: the answer carries no "profile"' });
  assert.deepEqual(readTaste('rank', { ranked: ['e1'] }), { ok: false, error: 'taste: a ranked entry is not an object' });
  assert.deepEqual(readTaste('guess', {}), { ok: false, error: 'taste: no question "guess"' });
});
