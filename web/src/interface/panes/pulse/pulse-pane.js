// The pulse pane: a program's OpenPulse schedule, as the engine's pulse reader reads it
// (`pulse` "schedule"), drawn as a lane per frame with its plays, captures, barriers and
// frame changes and the gate calls above; and the program run on the pulse-level simulator
// as an ordinary job with the method "pulse": its captures, counts, error bound, integrator
// and the digests its receipt binds, with the verdict's badge. Every seal is checked here
// with `verify`. The pane's words come with it, in both languages; what the engine writes (a
// refusal, an accuracy class) stays its own.
import { element, svgElement } from '../../views/dom.js';
import { addArea, countText, text as pageText } from '../../texts/index.js';
import { joinSentences } from '../../texts/sentences.js';
import en from '../../texts/en/pulse.js';
import zh from '../../texts/zh-CN/pulse.js';
import { countBars, ownWord } from '../../views/result-format.js';
import { verdictBadge } from '../../views/verdict-view.js';
import { messageOf } from '../../../engine/operations.js';
import { askRun, askSchedule, begin, drawn, drawsAfterRun, end, pulseState } from './pulse-state.js';

addArea('pulse', { en, 'zh-CN': zh });

// The example's lines, each ending with a line break (written as a list, so that the
// minified script keeps no indentation of its own).
export const EXAMPLE = [
  'OPENQASM 3.0;',
  'defcalgrammar "openpulse";',
  'cal {',
  '  extern port d0;',
  '  extern port m0;',
  '  extern port a0;',
  '  frame q0 = newframe(d0, 5.0e9, 0);',
  '  frame r0 = newframe(m0, 7.1e9, 0);',
  '  frame c0 = newframe(a0, 7.1e9, 0);',
  '}',
  'defcal x $0 { play(q0, drag(0.4, 64dt, 16dt, 0.2)); }',
  'defcal sx $0 { play(q0, drag(0.2, 64dt, 16dt, 0.2)); }',
  'defcal measure $0 -> bit {',
  '  play(r0, gaussian_square(0.1, 200dt, 160dt, 10dt));',
  '  return capture_v2(c0, 200dt);',
  '}',
  'bit c;',
  'sx $0;',
  'x $0;',
  'c = measure $0;',
].map((line) => `${line}\n`).join('');

export const DEFAULT_SHOTS = 1000;
const list = (value) => (Array.isArray(value) ? value : []);
const given = (value) => value !== undefined && value !== null;
const upToSix = (value) => String(Number(Number(value).toFixed(6)));

// A number for a label: exponent form with digits − 1 decimals when it is very large or very
// small, else rounded to `digits` decimals without trailing zeros.
export function shortNumber(x, digits = 3) {
  const value = Number(x);
  const size = Math.abs(value);
  if (size >= 10000 || (size > 0 && size < 0.001)) return value.toExponential(digits - 1);
  return String(Number(value.toFixed(digits)));
}

// The drawing's frame: 760 wide, lanes of 44 from y 30, time from x 132 to x 748.
const WIDTH = 760;
const LANES_TOP = 30;
const LANE = 44;
const LEFT = 132;
const RIGHT = 748;
const ENVELOPE = 17;
const two = (v) => Number(v.toFixed(2));
const titled = (shape, tip) => {
  shape.append(svgElement('title', {}, tip));
  return shape;
};

function callLabel(call) {
  const params = list(call?.params).map((p) => shortNumber(p)).join(', ');
  const qubits = list(call?.qubits).map((q) => `$${q}`).join(', ');
  return `${call?.name}${params !== '' ? `(${params})` : ''} ${qubits}`;
}

// The accessible label of a schedule's drawing.
export function scheduleLabel(schedule, text = pageText) {
  return text('pulse.schedule_label', {
    duration: schedule?.duration,
    ns: shortNumber(schedule?.duration_ns),
    frames: countText('pulse.frames', list(schedule?.frames).length, {}, text),
    calls: countText('pulse.gate_calls', list(schedule?.calls).length, {}, text),
  });
}

// The schedule as an SVG drawing: a lane per frame, each instruction placed by its samples,
// the gate calls as brackets above the lanes, a time axis below.
export function scheduleDrawing(schedule, text = pageText) {
  const frames = list(schedule?.frames);
  const waveforms = list(schedule?.waveforms);
  const lanes = Math.max(frames.length, 1);
  const height = LANES_TOP + LANE * lanes + 26;
  const span = Math.max(Number(schedule?.duration) || 0, 1);
  const x = (sample) => LEFT + (Number(sample) / span) * (RIGHT - LEFT);
  const magnitude = ([re, im] = []) => Math.hypot(Number(re) || 0, Number(im) || 0);
  const scale = Math.max(1e-12, ...waveforms.flatMap((w) => list(w?.samples).map(magnitude)));

  const calls = list(schedule?.calls).map((call, k) => {
    const x0 = x(call.start);
    const x1 = Math.max(x(call.end), x0 + 2);
    const top = k % 2 === 0 ? 6 : 16;
    const label = callLabel(call);
    return titled(
      svgElement(
        'g',
        { class: 'vl-pulse-call' },
        svgElement('path', { class: 'vl-pulse-bracket', d: `M${two(x0)} ${top + 8}V${top}H${two(x1)}V${top + 8}` }),
        svgElement('text', { class: 'vl-pulse-call-label', x: two((x0 + x1) / 2), y: top - 2, 'text-anchor': 'middle' }, label),
      ),
      text('pulse.call_title', { call: label, start: call.start, end: call.end, line: call.line }),
    );
  });

  const instructionsOf = (index) => list(schedule?.instructions).filter((ins) => Number(ins?.frame) === index);
  const laneOf = (frame, index) => {
    const top = LANES_TOP + LANE * index;
    const base = top + 22;
    const shapes = instructionsOf(index).map((ins) => {
      const start = Number(ins.start);
      const end = start + Number(ins.length);
      const [x0, x1] = [x(start), x(end)];
      const box = (cls) => svgElement('rect', { class: cls, x: two(x0), y: top + 3, width: two(Math.max(x1 - x0, 1)), height: 38 });
      if (ins.op === 'play') {
        const waveform = waveforms[ins.waveform] ?? {};
        const every = Number(waveform.samples_every ?? 1);
        const stored = list(waveform.samples);
        const points = [
          [x0, base],
          ...stored.map((s, i) => [x(start + i * every), base - (magnitude(s) / scale) * ENVELOPE]),
          [x1, base],
        ];
        const ghz = upToSix(Number(ins.frequency_hz) / 1e9);
        return titled(
          svgElement(
            'g',
            { class: 'vl-pulse-play' },
            box('vl-pulse-box'),
            svgElement('polyline', { class: 'vl-pulse-env', points: points.map(([px, py]) => `${two(px)},${two(py)}`).join(' ') }),
          ),
          text('pulse.play_title', {
            waveform: waveform.name,
            frame: frame.name,
            start,
            end,
            samples: stored.length * every,
            phase: shortNumber(ins.phase),
            ghz,
            line: ins.line,
          }),
        );
      }
      if (ins.op === 'capture') {
        const into = given(ins.bit) ? text('pulse.capture_into', { bit: ins.bit }) : '';
        return titled(
          svgElement('g', { class: 'vl-pulse-capture' }, box('vl-pulse-cap')),
          text('pulse.capture_title', { frame: frame.name, start, end, into, line: ins.line }),
        );
      }
      if (ins.op === 'barrier') {
        return titled(
          svgElement('line', { class: 'vl-pulse-barrier', x1: two(x0), y1: top + 2, x2: two(x0), y2: top + 42 }),
          text('pulse.barrier_title', { start }),
        );
      }
      if (ins.op === 'delay') return null;
      return titled(
        svgElement('circle', { class: 'vl-pulse-tick', cx: two(x0), cy: top + 6, r: 3 }),
        text('pulse.change_title', { change: `${ins.op}(${upToSix(ins.value)})`, start, line: ins.line }),
      );
    });
    return svgElement(
      'g',
      { class: `vl-pulse-lane ${frame.kind ?? ''}`.trim(), 'data-frame': frame.name },
      svgElement('line', { class: 'vl-pulse-base', x1: LEFT, y1: base, x2: RIGHT, y2: base }),
      svgElement('text', { class: 'vl-pulse-frame', x: 4, y: base - 4 }, String(frame.name)),
      svgElement('text', { class: 'vl-pulse-port', x: 4, y: base + 10 }, `${frame.port} · ${frame.kind} $${frame.qubit}`),
      shapes,
    );
  };

  const axisY = LANES_TOP + LANE * lanes + 4;
  return svgElement(
    'svg',
    { class: 'vl-pulse-svg', viewBox: `0 0 ${WIDTH} ${height}`, role: 'img', 'aria-label': scheduleLabel(schedule, text) },
    svgElement('g', { class: 'vl-pulse-calls' }, calls),
    frames.map(laneOf),
    svgElement(
      'g',
      { class: 'vl-pulse-axis' },
      svgElement('line', { class: 'vl-pulse-axis', x1: LEFT, y1: axisY, x2: RIGHT, y2: axisY }),
      svgElement('text', { x: LEFT, y: axisY + 16 }, '0'),
      svgElement(
        'text',
        { x: RIGHT, y: axisY + 16, 'text-anchor': 'end' },
        text('pulse.axis', { duration: schedule?.duration, ns: shortNumber(schedule?.duration_ns), dt: schedule?.dt_ns }),
      ),
    ),
  );
}

// The summary after a draw.
export function scheduleSummary(schedule, sealHolds, text = pageText) {
  const instructions = list(schedule?.instructions);
  const counted = (key, n) => countText(key, n, {}, text);
  return text(sealHolds ? 'pulse.summary' : 'pulse.summary_fails', {
    duration: schedule?.duration,
    ns: shortNumber(schedule?.duration_ns),
    dt: schedule?.dt_ns,
    frames: counted('pulse.frames', list(schedule?.frames).length),
    plays: counted('pulse.plays', instructions.filter((i) => i?.op === 'play').length),
    captures: counted('pulse.captures', instructions.filter((i) => i?.op === 'capture').length),
    calls: counted('pulse.gate_calls', list(schedule?.calls).length),
  });
}

// The shots of a run: the field read as a whole decimal number; anything that is not one,
// or is negative, runs the default.
export function shotsOf(typed) {
  const shots = Number.parseInt(String(typed ?? '').trim(), 10);
  return Number.isFinite(shots) && shots >= 0 ? shots : DEFAULT_SHOTS;
}

// The result line of a run, from its result (the read run's, or none as {}).
export function runText(result, sealHolds, text = pageText) {
  const pulse = result.pulse ?? {};
  const captures = list(pulse.captures).map(
    (c) => `$${c.qubit}${given(c.bit) ? ` → ${c.bit}` : ''}: P(1) = ${Number(c.p1).toFixed(6)}`,
  );
  const counts = given(result.counts)
    ? Object.entries(result.counts)
        .map(([outcome, n]) => `${outcome}: ${n}`)
        .join(', ')
    : text('pulse.no_counts');
  const accuracy = result.accuracy ?? {};
  const integrator = pulse.integrator ?? {};
  return joinSentences([
    captures.length > 0 ? text('pulse.captured', { captures: captures.join('; ') }) : text('pulse.no_capture'),
    text('pulse.counts', { counts }),
    text('pulse.accuracy', {
      class: ownWord(text, `accuracy.class_${accuracy.class}`, accuracy.class),
      bound: Number(accuracy.bound).toExponential(2),
      truncation: Number(accuracy.truncation_bound).toExponential(1),
      rounding: Number(accuracy.rounding_estimate).toExponential(1),
      steps: countText('pulse.steps', Number(integrator.substeps), {}, text),
      step: shortNumber(integrator.step_ns),
      order: integrator.order,
    }),
    text(sealHolds ? 'pulse.result_holds' : 'pulse.result_fails'),
  ]);
}

// The line of the digests a run's receipt binds.
export function bindsText(pulse, text = pageText) {
  const twelve = (digest) => `${String(digest ?? '').slice(0, 12)}…`;
  const c = pulse?.calibration ?? {};
  return text('pulse.binds', {
    program: twelve(c.program),
    calibrations: twelve(c.calibrations),
    schedule: twelve(c.schedule),
    device: twelve(c.device),
    state: twelve(pulse?.density_hash),
  });
}

// The counts as bars, largest first.
function countsDrawing(counts) {
  return countBars(counts).bars.map((bar) =>
    element(
      'div',
      { class: 'vl-bar', 'data-outcome': bar.outcome, 'data-count': bar.count },
      element('span', { class: 'mono', text: bar.outcome }),
      element('span', { class: 'vl-track' }, element('span', { class: 'vl-fill', style: { width: `${bar.width}%` } })),
      element('span', { class: 'vl-n', text: `${bar.count} · ${bar.share}%` }),
    ),
  );
}

// A line with, after a seal that does not verify because the check could not be made, why.
const withCheckNote = (line, seal, text) => joinSentences([line, seal.failed === null ? '' : text('pulse.check_failed', { error: seal.failed })]);

// engine: its `pulse` (op, args), `run` (job) and `verify` (answer); source (): the program
// in the editor; load (text): puts a program in the editor (false when it was refused); text:
// the page's lookup. Answers {node, show}: the pane and its draw.
export function pulsePane({ engine, source, load, text = pageText }) {
  const button = (id, key) => element('button', { type: 'button', class: 'vl-btn vl-small', id, text: text(key), title: text(`${key}_title`) });
  const drawButton = button('vl-pulse-draw', 'pulse.draw');
  const runButton = button('vl-pulse-run', 'pulse.run');
  const exampleButton = button('vl-pulse-example', 'pulse.example');
  const shotsField = element('input', {
    type: 'text',
    id: 'vl-pulse-shots',
    class: 'vl-input vl-small-input',
    value: String(DEFAULT_SHOTS),
    inputmode: 'numeric',
    spellcheck: 'false',
    'aria-label': text('pulse.shots'),
  });
  const summary = element('p', { id: 'vl-pulse-summary', class: 'vl-why', 'aria-live': 'polite', text: text('pulse.start') });
  const timeline = element('div', { id: 'vl-pulse-timeline', class: 'vl-pulse-timeline' });
  const verdict = element('p', { id: 'vl-pulse-verdict', class: 'vl-verdict' });
  const resultLine = element('p', { id: 'vl-pulse-result', class: 'vl-why', 'aria-live': 'polite' });
  const counts = element('div', { id: 'vl-pulse-counts', class: 'vl-bars' });
  const binds = element('p', { id: 'vl-pulse-binds', class: 'vl-note vl-pulse-binds' });
  const node = element(
    'div',
    { id: 'vl-pulse', class: 'vl-pulse' },
    element(
      'div',
      { class: 'vl-shortcuts' },
      element(
        'div',
        { class: 'vl-shortcuts-head' },
        drawButton,
        element('label', { class: 'vl-inline' }, text('pulse.shots'), shotsField),
        runButton,
        exampleButton,
      ),
      summary,
      timeline,
      verdict,
      resultLine,
      counts,
      binds,
    ),
  );

  const state = pulseState();
  // One operation at a time: while one runs every control that starts one is disabled, so
  // a press is never taken and then dropped unseen.
  const controls = [drawButton, runButton, exampleButton];
  const started = () => {
    if (!begin(state)) return false;
    for (const control of controls) control.disabled = true;
    node.setAttribute('aria-busy', 'true');
    return true;
  };
  const ended = () => {
    end(state);
    for (const control of controls) control.disabled = false;
    node.removeAttribute('aria-busy');
  };
  const clearTimeline = () => {
    timeline.replaceChildren();
    drawn(state, false);
  };

  async function show() {
    if (!started()) return;
    summary.classList.remove('bad');
    summary.textContent = text('pulse.reading');
    try {
      const asked = await askSchedule(engine, source(), (schedule) => {
        timeline.replaceChildren(scheduleDrawing(schedule, text));
        drawn(state, true);
      });
      if (!asked.ok) throw new Error(asked.error);
      const { schedule, seal } = asked.value;
      summary.textContent = withCheckNote(scheduleSummary(schedule, seal.holds, text), seal, text);
      summary.classList.toggle('bad', !seal.holds);
    } catch (failure) {
      clearTimeline();
      summary.textContent = joinSentences([messageOf(failure), text('pulse.invite')]);
    } finally {
      ended();
    }
  }

  async function run() {
    if (!started()) return;
    let ran = false;
    resultLine.classList.remove('bad');
    resultLine.textContent = text('pulse.integrating');
    binds.textContent = '';
    verdict.replaceChildren();
    counts.replaceChildren();
    try {
      const asked = await askRun(engine, source(), shotsOf(shotsField.value));
      if (!asked.ok) throw new Error(asked.error);
      const { result, seal } = asked.value;
      if (given(result.verdict)) verdict.replaceChildren(verdictBadge(result.verdict, 'vl-pulse-badge'));
      resultLine.textContent = withCheckNote(runText(result, seal.holds, text), seal, text);
      resultLine.classList.toggle('bad', !seal.holds);
      if (given(result.counts)) counts.replaceChildren(...countsDrawing(result.counts));
      binds.textContent = bindsText(result.pulse, text);
      ran = true;
    } catch (failure) {
      resultLine.textContent = messageOf(failure);
      resultLine.classList.add('bad');
    } finally {
      ended();
    }
    if (drawsAfterRun(state, ran)) await show();
  }

  async function loadExample() {
    if (state.busy) return;
    if ((await load(EXAMPLE)) === false) return;
    clearTimeline();
    resultLine.textContent = '';
    binds.textContent = '';
    verdict.replaceChildren();
    counts.replaceChildren();
    await show();
  }

  drawButton.addEventListener('click', () => show());
  runButton.addEventListener('click', () => run());
  exampleButton.addEventListener('click', () => loadExample());
  return { node, show, run, loadExample };
}
