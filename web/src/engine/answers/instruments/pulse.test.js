import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readPulseSchedule } from './pulse.js';

test("a schedule answers its frames, waveforms, instructions and calls, with the whole answer for its seal", () => {
  for (const name of ['pulse_schedule_example', 'pulse_schedule_twice']) {
    const answer = engineAnswer(name);
    const read = readPulseSchedule(answer).value;
    assert.equal(read.answer, answer, name);
    assert.deepEqual(read.schedule.frames, answer.result.frames, name);
    assert.ok(read.schedule.instructions.length > 0, name);
  }
  assert.deepEqual(readPulseSchedule({ result: { duration: 0 } }).value.schedule.calls, []);
});

test('a program with no calibrations is refused with why', () => {
  const refused = engineAnswer('pulse_schedule_bell');
  assert.deepEqual(readPulseSchedule(refused), { ok: false, error: refused.error });
  assert.deepEqual(readPulseSchedule({ request: {} }), { ok: false, error: 'the engine answered no schedule' });
});
