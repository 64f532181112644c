import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { applyNote, cheapestIndex, engineCandidates, gallerySearches, handOf, tasteLesson } from './gallery-state.js';

test('one search at a time: a second begins only after the first ends', () => {
  const searches = gallerySearches();
  assert.equal(searches.begin(), true);
  assert.equal(searches.begin(), false);
  assert.equal(searches.running(), true);
  searches.end();
  assert.equal(searches.begin(), true);
});

test('the engine variants become candidates with their labels, changes and equivalence', () => {
  const answer = engineAnswer('variants_two');
  const candidates = engineCandidates(answer);
  assert.equal(candidates.length, answer.candidates.length);
  for (const [i, c] of candidates.entries()) {
    assert.deepEqual([c.source, c.qasm, c.label], ['engine', answer.candidates[i].qasm, String(answer.candidates[i].label ?? '')]);
    assert.ok(Array.isArray(c.changes));
  }
  assert.deepEqual(engineCandidates(engineAnswer('variants_unreadable')), []);
});

test('what a review teaches: all taken, the candidate; none taken, the draft; a partial take, a blocked change or nothing offered, nothing', () => {
  const cases = [
    [{ offered: 2, accepted: 2, blocked: 0 }, 'candidate'],
    [{ offered: 2, accepted: 0, blocked: 0 }, 'draft'],
    [{ offered: 3, accepted: 1, blocked: 0 }, null],
    [{ offered: 2, accepted: 1, blocked: 1 }, null],
    [{ offered: 0, accepted: 0, blocked: 0 }, null],
    [null, null],
  ];
  for (const [outcome, lesson] of cases) assert.equal(tasteLesson(outcome), lesson, JSON.stringify(outcome));
});

test('the cheapest by T count, then two-qubit gates, depth and gates, the earliest on a tie', () => {
  const m = (t_count, two_qubit, depth, gates) => ({ measures: { t_count, two_qubit, depth, gates } });
  assert.equal(cheapestIndex([m(1, 0, 0, 0), m(0, 5, 5, 5), m(0, 5, 4, 9)]), 2);
  assert.equal(cheapestIndex([m(0, 1, 2, 3), m(0, 1, 2, 3)]), 0);
  assert.equal(cheapestIndex([m(0, 1, 2, 4), m(0, 1, 2, 3)]), 1);
});

test('the review note and the hand of a candidate', () => {
  const engineOne = { label: 'cancel the pair', source: 'engine', equivalence: { verdict: 'equivalent', how: 'rewrites' } };
  assert.match(applyNote(engineOne, true), /^An improvement from the engine: cancel the pair\. [A-Z].*\.$/);
  const idea = { label: 'fewer', idea: 'fewer', source: 'model', equivalence: { verdict: 'different' } };
  assert.match(applyNote(idea, false), /^An exploration from the model: fewer\. [A-Z]/);
  assert.deepEqual(handOf(engineOne, 'm'), { kind: 'engine', name: 'Alternatives' });
  assert.deepEqual(handOf(idea, 'qwen'), { kind: 'assistant', name: 'qwen' });
  assert.deepEqual(handOf(idea, ''), { kind: 'assistant' });
});
