// The pulse pane in the framed page on the stand-in bridge, answered with the engine's own
// schedules (the example's, and the Bell pair's refusal) and pulse runs (the example at 1000
// and at 0 shots, and two captures that start at different samples) with their verifications;
// and the schedule drawing's edge cases through the page's module.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, relay, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const SCHEDULES = ['pulse_schedule_example', 'pulse_schedule_bell', 'pulse_schedule_twice'];
const RUNS = ['run_pulse_example', 'run_pulse_example_no_shots', 'run_pulse_twice'];
const CHECKS = ['verify_pulse_schedule_example', 'verify_run_pulse_example', 'verify_run_pulse_example_no_shots', 'verify_run_pulse_twice'];
const EXAMPLE = JSON.parse(engineCall('pulse_schedule_example').args.args).qasm;
const TWICE = JSON.parse(engineCall('pulse_schedule_twice').args.args).qasm;
const START = 'Draw the schedule of a pulse program: OpenPulse calibrations (cal, defcal) on physical qubits.';

const BRIDGE = () => {
  const bridge = { ...desktopBridge(), ...engineCases(...SCHEDULES, ...CHECKS) };
  // The Bell pair's own run stays answered; the pulse runs by their requests.
  bridge.run_job = engineCases(...RUNS, 'run_bell').run_job;
  return bridge;
};

const pulseCalls = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'pulse').map((c) => [c.args.op, JSON.parse(c.args.args)]);
const runRequests = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'run_job').map((c) => JSON.parse(c.args.request));
const drawn = (page) => page.waitForFunction(() => !document.getElementById('vl-pulse-summary').textContent.endsWith('…') && !document.getElementById('vl-pulse-draw').disabled);
const plural = (n, one) => `${n} ${n === 1 ? one : `${one}s`}`;

const opened = () => session.framed(BRIDGE());

async function ran(page, shots) {
  await page.fill('#vl-pulse-shots', shots);
  await page.click('#vl-pulse-run');
  await page.waitForFunction(() => {
    const line = document.getElementById('vl-pulse-result').textContent;
    return line !== 'Integrating the schedule…' && !document.getElementById('vl-pulse-run').disabled;
  });
  return page.evaluate(() => ({
    line: document.getElementById('vl-pulse-result').textContent,
    binds: document.getElementById('vl-pulse-binds').textContent,
    badge: document.querySelector('#vl-pulse-verdict .vl-badge')?.dataset.level ?? null,
    bars: [...document.querySelectorAll('#vl-pulse-counts .vl-bar')].map((b) => [b.dataset.outcome, Number(b.dataset.count)]),
  }));
}

test('pulse: opened on a program without calibrations it invites the example, which draws its schedule', async () => {
  const { page, errors } = await opened();
  assert.equal(await page.$('#vl-pulse'), null);
  assert.equal(await page.textContent('#vl-pulse-h'), 'Pulse');
  await page.click('#vl-pulse-pane > summary');
  await page.waitForSelector('#vl-pulse-draw');
  await drawn(page);
  const bell = engineCall('pulse_schedule_bell');
  assert.deepEqual(await pulseCalls(page), [['schedule', JSON.parse(bell.args.args)]]);
  assert.equal(await page.textContent('#vl-pulse-summary'), `${bell.answer.error} Load the pulse example to see one.`);
  assert.equal(await page.$('#vl-pulse-timeline svg'), null);

  await page.click('#vl-pulse-example');
  await page.waitForSelector('#vl-pulse-timeline svg');
  await drawn(page);
  assert.equal(await page.evaluate(() => window.velmora.program()), EXAMPLE);
  assert.deepEqual((await pulseCalls(page)).at(-1), ['schedule', { qasm: EXAMPLE }]);
  const schedule = engineAnswer('pulse_schedule_example').result;
  const ops = schedule.instructions.map((i) => i.op);
  const plays = ops.filter((op) => op === 'play').length;
  const captures = ops.filter((op) => op === 'capture').length;
  const summary = await page.textContent('#vl-pulse-summary');
  assert.match(summary, new RegExp(`^${schedule.duration} samples \\(\\S+ ns\\) at dt = \\S+ ns on ${plural(schedule.frames.length, 'frame')}: `), summary);
  assert.ok(
    summary.endsWith(`: ${plural(plays, 'play')}, ${plural(captures, 'capture')}, ${plural(schedule.calls.length, 'gate call')}; the schedule is sealed and its seal verifies here.`),
    summary,
  );
  const picture = await page.evaluate(() => {
    const svg = document.querySelector('#vl-pulse-timeline svg');
    return {
      lanes: [...svg.querySelectorAll('.vl-pulse-lane')].map((g) => [g.dataset.frame, g.getAttribute('class')]),
      plays: svg.querySelectorAll('.vl-pulse-play').length,
      captures: svg.querySelectorAll('.vl-pulse-capture').length,
      calls: [...svg.querySelectorAll('.vl-pulse-call title')].map((t) => t.textContent),
      label: svg.getAttribute('aria-label'),
    };
  });
  assert.deepEqual(picture.lanes, schedule.frames.map((f) => [f.name, `vl-pulse-lane ${f.kind}`]));
  assert.equal(picture.plays, plays);
  assert.equal(picture.captures, captures);
  assert.deepEqual(
    picture.calls,
    schedule.calls.map((c) => `${c.name} ${c.qubits.map((q) => `$${q}`).join(', ')}: samples ${c.start}–${c.end}, line ${c.line}`),
  );
  assert.match(picture.label, new RegExp(`^Pulse schedule: ${schedule.duration} samples \\(\\S+ ns\\) on ${plural(schedule.frames.length, 'frame')}, ${plural(schedule.calls.length, 'gate call')}$`));
  assert.deepEqual(errors, []);
});

// Each pulse and run call waits in the page until the test answers it.
function holdCalls() {
  window.held = [];
  window.heldCall = (command) => new Promise((resolve) => window.held.push({ command, resolve }));
}

test('pulse: while a draw or a run is out, every control that starts one is disabled, and free again after', async () => {
  const bridge = BRIDGE();
  bridge.pulse = relay('heldCall');
  bridge.run_job = relay('heldCall');
  const { page, errors } = await session.framed(bridge);
  await page.evaluate(holdCalls);
  const ALL = ['#vl-pulse-draw', '#vl-pulse-run', '#vl-pulse-example'];
  const BUSY = { busy: 'true', disabled: ALL };
  const FREE = { busy: null, disabled: [] };
  const controls = () =>
    page.evaluate((all) => ({ busy: document.querySelector('#vl-pulse').getAttribute('aria-busy'), disabled: all.filter((s) => document.querySelector(s).disabled) }), ALL);
  const held = (command) => page.waitForFunction((command) => window.held.length === 1 && window.held[0].command === command, command);
  const answer = (body) => page.evaluate((body) => window.held.shift().resolve(JSON.stringify(body)), body);
  // Each operation as a person starts it: the press, the call it holds, its answer, and what shows it ended.
  const cases = [
    ['the draw on opening', () => page.click('#vl-pulse-pane > summary'), 'pulse', 'pulse_schedule_bell', () => drawn(page)],
    ['the example loaded and drawn', () => page.click('#vl-pulse-example'), 'pulse', 'pulse_schedule_example', () => page.waitForSelector('#vl-pulse-timeline svg')],
    ['a draw', () => page.click('#vl-pulse-draw'), 'pulse', 'pulse_schedule_example', () => drawn(page)],
    [
      'a run',
      () => page.click('#vl-pulse-run'),
      'run_job',
      'run_pulse_example',
      () => page.waitForFunction(() => document.getElementById('vl-pulse-result').textContent !== 'Integrating the schedule…' && !document.getElementById('vl-pulse-run').disabled),
    ],
  ];
  for (const [what, start, command, body, done] of cases) {
    await start();
    await held(command);
    assert.deepEqual(await controls(), BUSY, what);
    await answer(engineAnswer(body));
    await done();
    assert.deepEqual(await controls(), FREE, what);
  }
  assert.ok((await page.textContent('#vl-pulse-result')).endsWith('The result is sealed and its seal verifies here.'));
  assert.deepEqual(errors, []);
});

test('pulse: shots "abc" and "-5" run 1000, "0" runs 0; the result, its counts, its verdict badge and the digests', async () => {
  const { page, errors } = await opened();
  await page.click('#vl-pulse-pane > summary');
  await page.waitForSelector('#vl-pulse-draw');
  await drawn(page);
  await page.click('#vl-pulse-example');
  await page.waitForSelector('#vl-pulse-timeline svg');
  await drawn(page);

  const { answer } = engineCall('run_pulse_example');
  const { result } = answer;
  for (const shots of ['abc', '-5']) {
    const shown = await ran(page, shots);
    assert.deepEqual((await runRequests(page)).at(-1), { qasm: EXAMPLE, method: 'pulse', shots: 1000 }, shots);
    const captures = result.pulse.captures.map((c) => `$${c.qubit}${c.bit ? ` → ${c.bit}` : ''}: P(1) = ${c.p1.toFixed(6)}`).join('; ');
    const counts = Object.entries(result.counts).map(([k, n]) => `${k}: ${n}`).join(', ');
    assert.ok(shown.line.startsWith(`${captures}. Counts ${counts}. Accuracy ${result.accuracy.class}: every probability within ${result.accuracy.bound.toExponential(2)} of the model’s exact solution `), shown.line);
    assert.ok(shown.line.endsWith(`, order ${result.pulse.integrator.order}. The result is sealed and its seal verifies here.`), shown.line);
    assert.deepEqual(
      shown.bars.sort(),
      Object.entries(result.counts).sort(),
    );
    assert.equal(shown.badge, result.verdict.level);
    const c = result.pulse.calibration;
    assert.equal(
      shown.binds,
      `The receipt binds the program ${c.program.slice(0, 12)}…, its calibrations ${c.calibrations.slice(0, 12)}…, the schedule ${c.schedule.slice(0, 12)}…, the device ${c.device.slice(0, 12)}… and the final state ${result.pulse.density_hash.slice(0, 12)}…, the same bits on every platform.`,
    );
  }
  const none = await ran(page, '0');
  assert.deepEqual((await runRequests(page)).at(-1), { qasm: EXAMPLE, method: 'pulse', shots: 0 });
  assert.ok(none.line.endsWith('The result is sealed and its seal verifies here.'), none.line);
  // The application checked the receipt where it sealed the job: that check is the seal's, and
  // the page asks no verify of its own, so one that would fail changes nothing.
  const verifies = async () => (await bridgeCalls(page)).filter((c) => c.command === 'verify').length;
  await setAnswer(page, 'verify', { $reject: 'verify failed' });
  const before = await verifies();
  const carried = await ran(page, '0');
  assert.ok(carried.line.endsWith('The result is sealed and its seal verifies here.'), carried.line);
  assert.equal(await verifies(), before);
  // A job that came without its check is verified here; a seal whose check cannot be made
  // does not verify, and the line says why.
  const { checks, ...alone } = engineCall('run_pulse_example_no_shots').answer;
  assert.notEqual(checks, undefined);
  await setAnswer(page, 'run_job', alone);
  const unchecked = await ran(page, '0');
  assert.ok(unchecked.line.endsWith('its seal DOES NOT VERIFY here. The check could not be made: verify failed.'), unchecked.line);
  assert.equal(await verifies(), before + 1);
  // The schedule stays through the runs.
  assert.notEqual(await page.$('#vl-pulse-timeline svg'), null);
  assert.deepEqual(errors, []);
});

test('pulse: captures that start at different samples give no counts and say why', async () => {
  const { page } = await opened();
  await page.evaluate((source) => window.velmora.setProgram(source), TWICE);
  await page.click('#vl-pulse-pane > summary');
  await page.waitForSelector('#vl-pulse-timeline svg');
  const { result } = engineAnswer('run_pulse_twice');
  assert.equal(result.counts, undefined);
  const shown = await ran(page, '1000');
  assert.deepEqual((await runRequests(page)).at(-1), { qasm: TWICE, method: 'pulse', shots: 1000 });
  assert.match(shown.line, /\. Counts none \(the captures start at different samples\)\. Accuracy /);
  assert.deepEqual(shown.bars, []);
  assert.equal(result.pulse.captures.length, 2);
});

test('the schedule drawing: samples_every spreads stored samples, no frames keep one lane, calls alternate heights', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const drawing = await page.evaluate(() => {
    const { scheduleDrawing } = window.probe.pulse;
    // 100 samples over 616 units: x = 132 + sample × 6.16.
    const spread = scheduleDrawing({
      duration: 100,
      duration_ns: 22.2,
      dt_ns: 0.222,
      frames: [{ name: 'q0', port: 'd0', kind: 'drive', qubit: 0 }],
      waveforms: [{ name: 'w', samples: [[0.5, 0], [0, 1], [0.3, 0.4]], samples_every: 4 }],
      instructions: [{ op: 'play', frame: 0, start: 8, length: 12, waveform: 0, phase: 0, frequency_hz: 5e9, line: 3 }],
      calls: [
        { name: 'rx', params: [0.5], qubits: [0], start: 0, end: 10, line: 4 },
        { name: 'x', params: [], qubits: [0], start: 10, end: 20, line: 5 },
      ],
    });
    const empty = scheduleDrawing({ duration: 0, duration_ns: 0, dt_ns: 0.2, frames: [], waveforms: [], instructions: [], calls: [] });
    return {
      envelope: spread.querySelector('.vl-pulse-env').getAttribute('points'),
      tip: spread.querySelector('.vl-pulse-play title').textContent,
      brackets: [...spread.querySelectorAll('.vl-pulse-bracket')].map((p) => p.getAttribute('d')),
      labels: [...spread.querySelectorAll('.vl-pulse-call-label')].map((t) => t.textContent),
      emptyBox: empty.getAttribute('viewBox'),
      emptyAxis: empty.querySelector('line.vl-pulse-axis').getAttribute('y1'),
      emptyLabel: empty.getAttribute('aria-label'),
    };
  });
  // Base line at 52; the largest magnitude (1) rises 17 above it.
  assert.equal(drawing.envelope, '181.28,52 181.28,43.5 205.92,35 230.56,43.5 255.2,52');
  assert.equal(drawing.tip, 'play w on q0: samples 8–20 (12 samples), phase 0 rad at 5 GHz, line 3');
  assert.deepEqual(drawing.brackets, ['M132 14V6H193.6V14', 'M193.6 24V16H255.2V24']);
  assert.deepEqual(drawing.labels, ['rx(0.5) $0', 'x $0']);
  assert.equal(drawing.emptyBox, '0 0 760 100');
  assert.equal(drawing.emptyAxis, '78');
  assert.equal(drawing.emptyLabel, 'Pulse schedule: 0 samples (0 ns) on 0 frames, 0 gate calls');
});
