import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { askRun, askSchedule, begin, drawn, drawsAfterRun, end, pulseState } from './pulse-state.js';

test('one operation at a time; a drawing is remembered until cleared', () => {
  const state = pulseState();
  assert.equal(begin(state), true);
  assert.equal(begin(state), false);
  end(state);
  assert.equal(begin(state), true);
  assert.equal(state.drawn, false);
  drawn(state, true);
  assert.equal(state.drawn, true);
  drawn(state, false);
  assert.equal(state.drawn, false);
});

// An engine that answers its calls from the given answers (a function throws instead), and
// records the calls in their order.
function stubEngine(answers) {
  const calls = [];
  const call = (name) => async (...args) => {
    calls.push([name, ...args]);
    const given = answers[name];
    return typeof given === 'function' ? given(...args) : given;
  };
  return { calls, pulse: call('pulse'), run: call('run'), verify: call('verify') };
}

test('a draw asks the schedule, hands it over, then checks the seal of the whole answer', async () => {
  const answer = engineAnswer('pulse_schedule_example');
  const engine = stubEngine({ pulse: answer, verify: engineAnswer('verify_pulse_schedule_example') });
  const handed = [];
  const asked = await askSchedule(engine, 'OPENQASM 3.0;', (schedule) => handed.push(engine.calls.length));
  assert.deepEqual(engine.calls, [['pulse', 'schedule', { qasm: 'OPENQASM 3.0;' }], ['verify', answer]]);
  assert.deepEqual(handed, [1]);
  assert.deepEqual([asked.ok, asked.value.seal], [true, { holds: true, failed: null }]);
});

test('a run asks the pulse method with its shots and checks the job’s seal, unless its answer carried the receipt’s check; a refusal or a failed call checks nothing', async () => {
  const job = engineAnswer('run_pulse_example');
  const { checks, ...alone } = job;
  const verified = engineAnswer('verify_run_pulse_example');
  const request = ['run', { qasm: 'OPENQASM 3.0;', method: 'pulse', shots: 200 }];
  // A job without a check is verified alone; one whose application checked its receipt uses
  // that check, whichever way it came out.
  for (const [answer, calls, holds] of [
    [alone, [request, ['verify', alone]], true],
    [{ ...alone, checks: { receipt: verified } }, [request], true],
    [{ ...alone, checks: { receipt: { ...verified, valid: false } } }, [request], false],
  ]) {
    const engine = stubEngine({ run: answer, verify: verified });
    const asked = await askRun(engine, 'OPENQASM 3.0;', 200);
    assert.deepEqual(engine.calls, calls, JSON.stringify(answer.checks ?? null).slice(0, 60));
    assert.deepEqual([asked.ok, asked.value.result, asked.value.seal], [true, job.result, { holds, failed: null }]);
  }
  for (const [run, error] of [
    [{ error: 'the pulse method needs a calibration' }, 'the pulse method needs a calibration'],
    [{ note: 'no job here' }, 'the engine gave no job'],
    [() => { throw new Error('the engine went away'); }, 'the engine went away'],
  ]) {
    const refusing = stubEngine({ run });
    assert.deepEqual(await askRun(refusing, 'x', 1), { ok: false, error }, error);
    assert.deepEqual(refusing.calls.map(([name]) => name), ['run'], error);
  }
});

test('a run draws the schedule after it only when it ran and none is drawn', () => {
  const state = pulseState();
  assert.deepEqual([drawsAfterRun(state, true), drawsAfterRun(state, false)], [true, false]);
  drawn(state, true);
  assert.equal(drawsAfterRun(state, true), false);
});
