import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HISTORY_SHOWN, entryLine, shownEntries, turns } from './history-state.js';

test('at most the newest 50 runs are shown, newest first as the history gives them', () => {
  const entries = Array.from({ length: HISTORY_SHOWN + 3 }, (_, i) => ({ title: `run ${i}` }));
  const shown = shownEntries(entries);
  assert.equal(shown.length, HISTORY_SHOWN);
  assert.equal(shown[0].title, 'run 0');
  assert.deepEqual(shownEntries([]), []);
});

test('a run’s line names its method, where it ran and its time; a run without a method shows "?"', () => {
  const words = { methodName: (m) => `the ${m}`, whereWords: (w) => `on ${w}`, locale: 'en' };
  const saved = Date.UTC(2026, 0, 2, 3, 4, 5);
  const time = new Date(saved).toLocaleTimeString('en');
  assert.equal(entryLine({ job: { method: 'statevector' }, where: 'here', saved }, words), `the statevector · on here · ${time}`);
  assert.equal(entryLine({ job: {}, where: 'here', saved }, words), `? · on here · ${time}`);
});

test('only the latest turn lands', () => {
  const drawing = turns();
  const first = drawing.start();
  const second = drawing.start();
  assert.deepEqual([drawing.latest(first), drawing.latest(second)], [false, true]);
});
