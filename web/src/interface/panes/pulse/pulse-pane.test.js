import assert from 'node:assert/strict';
import { test } from 'node:test';
import { EXAMPLE, bindsText, runText, scheduleLabel, scheduleSummary, shortNumber, shotsOf } from './pulse-pane.js';
import { makeLookup } from '../../texts/lookup.js';
import { TABLES } from '../../texts/tables.js';

test('short numbers: exponent form when very large or very small, else rounded without trailing zeros', () => {
  for (const [x, digits, shown] of [
    [0.2, 3, '0.2'],
    [3, 3, '3'],
    [1.23456, 3, '1.235'],
    [9999.9994, 3, '9999.999'],
    [10000, 3, '1.00e+4'],
    [-123456, 3, '-1.23e+5'],
    [0.001, 3, '0.001'],
    [0.000999, 3, '9.99e-4'],
    [0, 3, '0'],
    [0.22222, 2, '0.22'],
    [0.00012346, 4, '1.235e-4'],
  ]) {
    assert.equal(shortNumber(x, digits), shown, `${x} ${digits}`);
  }
});

test('shots: a whole decimal number; one that is not a number or is negative runs 1000', () => {
  for (const [typed, shots] of [
    ['abc', 1000],
    ['-5', 1000],
    ['', 1000],
    ['0', 0],
    [' 250 ', 250],
    ['4000', 4000],
  ]) {
    assert.equal(shotsOf(typed), shots, typed);
  }
});

const schedule = (over = {}) => ({
  duration: 328,
  duration_ns: 72.88888,
  dt_ns: 0.2222222222,
  frames: [{ name: 'q0' }, { name: 'r0' }, { name: 'c0' }],
  instructions: [{ op: 'play' }, { op: 'play' }, { op: 'shift_phase' }, { op: 'capture' }, { op: 'play' }],
  calls: [{}, {}, {}],
  ...over,
});

test('the schedule summary and label count frames, plays, captures and calls, singular for one', () => {
  assert.equal(
    scheduleSummary(schedule(), true),
    '328 samples (72.889 ns) at dt = 0.2222222222 ns on 3 frames: 3 plays, 1 capture, 3 gate calls; the schedule is sealed and its seal verifies here.',
  );
  assert.equal(
    scheduleSummary(schedule({ frames: [{}], instructions: [{ op: 'play' }], calls: [{}] }), false),
    '328 samples (72.889 ns) at dt = 0.2222222222 ns on 1 frame: 1 play, 0 captures, 1 gate call; the schedule is sealed and its seal DOES NOT VERIFY here.',
  );
  assert.equal(scheduleLabel(schedule()), 'Pulse schedule: 328 samples (72.889 ns) on 3 frames, 3 gate calls');
  assert.equal(scheduleLabel(schedule({ frames: [], calls: [{}] })), 'Pulse schedule: 328 samples (72.889 ns) on 0 frames, 1 gate call');
});

const run = {
  pulse: {
    captures: [
      { qubit: 0, bit: 'c', p1: 0.0123456789 },
      { qubit: 1, p1: 0.5 },
    ],
    integrator: { substeps: 4, step_ns: 0.0555555, order: 4 },
    calibration: { program: 'a'.repeat(64), calibrations: 'b'.repeat(64), schedule: 'c'.repeat(64), device: 'd'.repeat(64) },
    density_hash: 'e'.repeat(64),
  },
  counts: { 0: 987, 1: 13 },
  accuracy: { class: 'bounded', bound: 0.000123456, truncation_bound: 1.5e-7, rounding_estimate: 2.26e-14 },
};

test('the run line: captures, counts, the accuracy and the seal', () => {
  assert.equal(
    runText(run, true),
    '$0 → c: P(1) = 0.012346; $1: P(1) = 0.500000. Counts 0: 987, 1: 13. ' +
      'Accuracy bounded: every probability within 1.23e-4 of the model’s exact solution (truncation proved 1.5e-7, rounding estimated 2.3e-14); ' +
      '4 steps of 0.056 ns a sample, order 4. The result is sealed and its seal verifies here.',
  );
});

test('captures at different samples give no counts and say so; one substep is one step; a failed seal in capitals', () => {
  const { counts, ...uncounted } = run;
  const line = runText({ ...uncounted, pulse: { ...run.pulse, captures: [], integrator: { substeps: 1, step_ns: 0.25, order: 2 } } }, false);
  assert.ok(line.startsWith('no capture: the final state read. Counts none (the captures start at different samples). Accuracy bounded: '), line);
  assert.ok(line.endsWith('; 1 step of 0.25 ns a sample, order 2. The result is sealed and its seal DOES NOT VERIFY here.'), line);
});

test('the digest line names the first 12 characters of each digest the receipt binds', () => {
  assert.equal(
    bindsText(run.pulse),
    'The receipt binds the program aaaaaaaaaaaa…, its calibrations bbbbbbbbbbbb…, the schedule cccccccccccc…, the device dddddddddddd… and the final state eeeeeeeeeeee…, the same bits on every platform.',
  );
});

test('the example is the pulse program the engine reads, each line ending with a line break', () => {
  const lines = EXAMPLE.split('\n');
  assert.equal(lines.length, 21);
  assert.deepEqual(lines.slice(0, 2), ['OPENQASM 3.0;', 'defcalgrammar "openpulse";']);
  assert.equal(lines.at(-2), 'c = measure $0;');
  assert.equal(lines.at(-1), '');
});

test('in Simplified Chinese the summary and the run line are Chinese, their sentences joined without blanks', () => {
  const zh = makeLookup(TABLES, 'zh-CN');
  assert.equal(
    scheduleSummary(schedule(), true, zh),
    '328 个采样点（72.889 ns），dt = 0.2222222222 ns，共 3 个帧：3 次播放、1 次采集、3 个门调用；调度已封存，其封存在此处验证通过。',
  );
  const { counts, ...uncounted } = run;
  assert.equal(
    runText({ ...uncounted, pulse: { ...run.pulse, captures: [], integrator: { substeps: 1, step_ns: 0.25, order: 2 } } }, false, zh),
    '没有采集：读取的是末态。计数：无（各次采集起始于不同的采样点）。' +
      '精度“有界”：每个概率与模型精确解之差都在 1.23e-4 以内（截断误差经证明不超过 1.5e-7，舍入误差估计为 2.3e-14）；每个采样点积分 1 步，每步 0.25 ns，2 阶。' +
      '结果已封存，其封存在此处未通过验证。',
  );
});
