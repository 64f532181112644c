import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { text } from '../../texts/index.js';
import { applyNote, cheapestIndex, engineCandidates, gallerySearches, handOf, searchCandidates, tasteLesson } from './gallery-state.js';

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

// A search's surroundings: an engine that critiques the draft as given and has no variants,
// the person's rules passing, no taste, no model and the pane not paused unless said.
function searchPane({ critique = { ok: true, qubits: 2, gates: 3 }, paused = false } = {}) {
  const asked = [];
  const engine = {
    critique: async (qasm) => (asked.push(['critique', qasm]), critique),
    variants: async (qasm) => (asked.push(['variants', qasm]), { candidates: [] }),
  };
  return { asked, pane: { engine, check: async () => ({ ok: true, value: { changes: [] } }), taste: null, tasteOn: () => false, paused: () => paused, model: () => null, text } };
}

test('a search critiques the draft first, then finds the engine’s variants; without a model the note says why', async () => {
  for (const [paused, note] of [
    [false, text('gallery.connect_for_rewrites')],
    [true, text('gallery.paused_engine_only')],
  ]) {
    const { asked, pane } = searchPane({ paused });
    const found = await searchCandidates(pane, { improve: true, source: 'p', helper: null, aim: () => '' });
    assert.deepEqual(asked, [['critique', 'p'], ['variants', 'p']], note);
    assert.deepEqual([found.ok, found.value.candidates, found.value.note, found.value.search.base.gates], [true, [], note, 3], note);
  }
});

test('a draft that does not read, or a helper that fails to explore, is the search’s failure in words', async () => {
  const unread = searchPane({ critique: { ok: false, error: 'line 2: unknown gate hx [Q103]' } });
  assert.deepEqual(await searchCandidates(unread.pane, { improve: true, source: 'p', helper: null, aim: () => '' }), {
    ok: false,
    error: text('gallery.cannot_read', { error: 'line 2: unknown gate hx [Q103]' }),
  });
  assert.deepEqual(unread.asked, [['critique', 'p']]);
  const helper = { explore: async () => { throw new Error('the model went away'); } };
  assert.deepEqual(await searchCandidates(searchPane().pane, { improve: false, source: 'p', helper, aim: () => 'shorter' }), {
    ok: false,
    error: text('gallery.model_failed', { error: 'the model went away' }),
  });
});
