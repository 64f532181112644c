import assert from 'node:assert/strict';
import { test } from 'node:test';
import { exchangeHistory, handCredential, questionRecord, stuckClock } from './assistant-state.js';

test('the exchange keeps the newest messages, each question with its answer', () => {
  const history = exchangeHistory(4);
  for (const n of [1, 2, 3]) history.add(`q${n}`, `a${n}`);
  assert.deepEqual(history.messages().map((m) => m.content), ['q2', 'a2', 'q3', 'a3']);
  history.messages().pop();
  assert.equal(history.messages().length, 4, 'a copy is given out');
});

test('a question notes the last program a tool used other than the editor’s, the settings of its runs, and retries once', () => {
  const EDITOR = 'OPENQASM 3.0;\nqubit q;\nh q;\n';
  const record = questionRecord({ qasm: EDITOR, job: null, last: null }, [], []);
  record.used('lint_qasm', { qasm: `  ${EDITOR}` }, {});
  assert.equal(record.lastUsed(), null, 'the editor’s own program is no proposal');
  record.used('run_job', { qasm: 'OPENQASM 3.0;\nqubit q;\nx q;' }, { shots: 10 });
  record.used('run_job', {}, { shots: 5 });
  assert.equal(record.lastUsed(), 'OPENQASM 3.0;\nqubit q;\nx q;\n');
  assert.deepEqual([...record.settingsFor], [['OPENQASM 3.0;\nqubit q;\nx q;', { shots: 10 }], [EDITOR.trim(), { shots: 5 }]]);
  assert.deepEqual([record.retry(), record.retry()], [true, false]);
});

test('the stuck clock starts once on a problem, calls when it runs out, and a reading stops it', () => {
  const timers = [];
  let stuck = 0;
  const clock = stuckClock({ delay: () => 45, onStuck: () => (stuck += 1), setTimer: (fn, ms) => timers.push([fn, ms]), clearTimer: () => {} });
  clock.problem();
  clock.problem();
  assert.deepEqual(timers.map(([, ms]) => ms), [45]);
  timers[0][0]();
  assert.equal(stuck, 1);
  clock.reads();
  timers[0][0]();
  assert.equal(stuck, 1, 'a clock stopped by a reading does not call');
});

test('a credential is handed to the desktop with its server’s address; a refusal or a failed call says why', async () => {
  const asked = [];
  const keeping = (given) => ({ modelCredential: async (...args) => (asked.push(args), typeof given === 'function' ? given() : given) });
  assert.deepEqual(await handCredential(keeping({ kept: true }), 'http://localhost:8080', 'sk-1'), { ok: true, value: null });
  assert.deepEqual(asked, [['http://localhost:8080', 'sk-1']]);
  assert.deepEqual(await handCredential(keeping({ error: 'no keyring' }), 'a', 'b'), { ok: false, error: 'no keyring' });
  assert.deepEqual(await handCredential(keeping(() => { throw new Error('the bridge went away'); }), 'a', 'b'), { ok: false, error: 'the bridge went away' });
});
