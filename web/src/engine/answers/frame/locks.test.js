import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readLocksBrief, readLocksCheck, readLocksHeld } from './locks.js';

test("the engine's checks of proposals are read as they are, breaches and all", () => {
  for (const name of ['locks_check_gates', 'locks_check_none', 'check_variant_every']) {
    const answer = engineAnswer(name);
    assert.deepEqual(readLocksCheck(answer), { ok: true, value: answer }, name);
  }
});

test('a check that does not hold says which part', () => {
  const answer = engineAnswer('locks_check_gates');
  const cases = [
    [{ error: 'line 3: unknown gate foo' }, 'line 3: unknown gate foo'],
    [null, "the rules' check answered no object"],
    [{ ...answer, changes: undefined }, "the rules' check holds no list of changes"],
    [{ ...answer, changes: [answer.changes[0], { index: 1, line: 8 }] }, "the rules' check of change 2 does not hold its breaches"],
    [{ ...answer, allowed: [-1] }, "the rules' check holds no list of allowed changes"],
    [{ ...answer, held: [[3]] }, "the rules' check holds no list of held lines"],
  ];
  for (const [value, error] of cases) assert.deepEqual(readLocksCheck(value), { ok: false, error }, error);
});

test("the brief is the rules' sentences; the held lines their ranges and operations", () => {
  const brief = engineAnswer('locks_brief');
  assert.deepEqual(readLocksBrief(brief), { ok: true, value: brief.rules });
  assert.deepEqual(readLocksBrief({ rules: 'all' }), { ok: false, error: "the rules' brief holds no list of sentences" });
  assert.deepEqual(readLocksHeld(engineAnswer('locks_held')), { ok: true, value: { held: [[3, 6]], ops: [0] } });
  assert.deepEqual(readLocksHeld({ held: [[3, 6]] }), { ok: false, error: 'the held lines answer holds no list of operations' });
});
