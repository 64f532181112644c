// The error-correction pane: a code's qubits and checks drawn on its lattice with its
// certified distance, qubits flipped by clicking them, the syndrome decoded and the residual
// judged; and logical failure rates sampled at a few distances and physical rates, plotted
// on log axes. The engine does all the work (`qec` "code", "decode" and "threshold"), every
// answer sealed and its seal checked here with `verify`. The pane's words come with it, in
// both languages; what the engine writes (a certificate's reading, a noise model) stays its own.
import { element, svgElement } from '../../views/dom.js';
import { addArea, countText, text as pageText } from '../../texts/index.js';
import { joinSentences } from '../../texts/sentences.js';
import en from '../../texts/en/qec.js';
import zh from '../../texts/zh-CN/qec.js';
import { messageOf } from '../../../engine/operations.js';
import { askCode, askDecode, askThreshold, begin, emptied, end, flipped, MAX_SHOTS, qecState, syndromeOf, thresholdShots, witnessToggled } from './qec-state.js';

addArea('qec', { en, 'zh-CN': zh });

// The codes offered: the value sent, and the key and values of its name.
export const CODES = [
  ['surface:3', 'qec.code_surface', { d: 3 }],
  ['surface:5', 'qec.code_surface', { d: 5 }],
  ['surface:7', 'qec.code_surface', { d: 7 }],
  ['toric:4', 'qec.code_toric', { l: 4 }],
  ['steane', 'qec.code_steane'],
  ['color:5', 'qec.code_color', { d: 5 }],
  ['color:7', 'qec.code_color', { d: 7 }],
  ['bb:72', 'qec.code_bb'],
  ['gross', 'qec.code_gross'],
];

const DECODERS = new Set(['matching', 'union_find', 'color', 'relay_bp', 'search']);

export const FAMILIES = ['color', 'surface_capacity', 'surface'];

export const DEFAULT_SHOTS = 2000;
const FACES = new Set(['grid', 'triangle']);
const given = (value) => value !== undefined && value !== null;
const list = (value) => (Array.isArray(value) ? value : []);
const sealText = (holds, text) => text(holds ? 'qec.seal_holds' : 'qec.seal_fails');

// A decoder by its name in the page's language; one the pane does not know by its own name.
export const decoderName = (decoder, text = pageText) =>
  DECODERS.has(decoder) ? text(`qec.decoder_${decoder}`) : String(decoder ?? '');

export { syndromeOf };

// Points ordered by their angle around their centroid, so that a face's outline does not
// cross itself.
export function aroundCentre(points) {
  const n = points.length || 1;
  const cx = points.reduce((s, [x]) => s + x, 0) / n;
  const cy = points.reduce((s, [, y]) => s + y, 0) / n;
  return [...points].sort((a, b) => Math.atan2(a[1] - cy, a[0] - cx) - Math.atan2(b[1] - cy, b[0] - cx));
}

const clamp = (v, low, high) => Math.min(high, Math.max(low, v));

// marks: {error, syndrome, correction, residual, witness}, each a set or list of numbers;
// onFlip (qubit) hears of a qubit clicked, or chosen with Enter or Space.
export function latticeDrawing(code, marks, onFlip = () => {}, text = pageText) {
  const layout = code?.layout ?? {};
  const mirror = layout.kind === 'triangle';
  const place = (xy) => (Array.isArray(xy) ? [Number(xy[0]), mirror ? -Number(xy[1]) : Number(xy[1])] : null);
  const qubitAt = list(layout.qubits).map(place);
  const checkAt = list(layout.checks).map(place);
  const all = [...qubitAt, ...checkAt].filter(Boolean);
  const xs = all.map(([x]) => x);
  const ys = all.map(([, y]) => y);
  const [minX, maxX, minY, maxY] = all.length > 0 ? [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)] : [0, 0, 0, 0];
  const span = Math.max(maxX - minX, maxY - minY, 1);
  const r = clamp(4 / span, 0.12, 0.28);
  const set = (value) => new Set(value ?? []);
  const [error, syndrome, correction, residual, witness] = ['error', 'syndrome', 'correction', 'residual', 'witness'].map((k) => set(marks?.[k]));
  const colours = Array.isArray(code?.colors) ? code.colors : null;
  const faces = FACES.has(layout.kind);

  const checks = list(code?.checks).map((qubits, i) => {
    const colour = colours ? colours[i] : null;
    const on = syndrome.has(i);
    const cls = (shape) => [shape, given(colour) ? `c${colour}` : '', on ? 'on' : ''].filter(Boolean).join(' ');
    const tip = text('qec.check', {
      i,
      colour: given(colour) ? text('qec.check_colour', { colour }) : '',
      qubits: list(qubits).join(', '),
      violated: on ? text('qec.check_violated') : '',
    });
    const corners = list(qubits).map((q) => qubitAt[q]).filter(Boolean);
    let shape;
    if (faces && corners.length >= 3) {
      shape = svgElement('polygon', { class: cls('vl-qec-face'), points: aroundCentre(corners).map((xy) => xy.join(',')).join(' ') });
    } else if (faces && corners.length === 2) {
      const [[x1, y1], [x2, y2]] = corners;
      shape = svgElement('line', { class: cls('vl-qec-edge'), x1, y1, x2, y2 });
    } else {
      const [cx, cy] = checkAt[i] ?? aroundCentre(corners.length > 0 ? corners : [[0, 0]])[0];
      const side = 1.8 * r;
      shape = svgElement('rect', { class: cls('vl-qec-face'), x: cx - side / 2, y: cy - side / 2, width: side, height: side, rx: 0.3 * r });
    }
    shape.append(svgElement('title', {}, tip));
    return shape;
  });

  const qubits = qubitAt.map((xy, i) => {
    if (!xy) return null;
    const [cx, cy] = xy;
    const marked = [
      [error, 'err', 'qec.mark_flipped'],
      [correction, 'fix', 'qec.mark_corrected'],
      [residual, 'res', 'qec.mark_residual'],
      [witness, 'wit', 'qec.mark_witness'],
    ].filter(([s]) => s.has(i));
    const markWords = marked.map(([, , key]) => text(key)).join(text('qec.marks_joiner'));
    const label = marked.length > 0 ? text('qec.qubit_marked', { i, marks: markWords }) : text('qec.qubit', { i });
    const group = svgElement(
      'g',
      { class: ['vl-qec-qubit', ...marked.map(([, c]) => c)].join(' '), tabindex: 0, role: 'button', 'aria-label': label, 'data-qubit': i },
      svgElement('title', {}, label),
      svgElement('circle', { class: 'vl-qec-hit', cx, cy, r: 1.8 * r }),
      witness.has(i) ? svgElement('circle', { class: 'vl-qec-wit', cx, cy, r: 1.45 * r }) : null,
      svgElement('circle', { class: 'vl-qec-dot', cx, cy, r }),
    );
    group.addEventListener('click', () => onFlip(i));
    group.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      onFlip(i);
    });
    return group;
  });

  const m = 0.8;
  const checkCount = list(code?.checks).length;
  return svgElement(
    'svg',
    {
      class: 'vl-qec-svg',
      viewBox: `${minX - m} ${minY - m} ${maxX - minX + 2 * m} ${maxY - minY + 2 * m}`,
      role: 'group',
      'aria-label': text('qec.lattice_label', {
        name: code?.name ?? '',
        n: code?.n ?? qubitAt.length,
        checks: checkCount,
        violated: syndrome.size > 0 ? text('qec.lattice_violated', { n: syndrome.size }) : '',
      }),
    },
    svgElement('g', { class: 'vl-qec-checks' }, checks),
    svgElement('g', { class: 'vl-qec-qubits' }, qubits),
  );
}

// The plot's frame: a 520 × 240 drawing, the plot from x 64 to 428 and from y 14 to 200.
const PLOT = { left: 64, right: 428, top: 14, bottom: 200 };

// Where the labels at the plot's right edge go: each as near its line's end (`ys`) as it can
// be while the labels keep `gap` apart, in their own order, inside top..bottom. Answers the
// labels' heights in the order given.
export function spreadLabels(ys, gap, top, bottom) {
  const order = ys.map((y, i) => [y, i]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const placed = order.map(([y]) => Math.min(Math.max(y, top), bottom));
  for (let k = 1; k < placed.length; k += 1) placed[k] = Math.max(placed[k], placed[k - 1] + gap);
  // Pushed past the bottom: the lowest sits on it, and the ones above keep their distance.
  const over = placed.length > 0 ? placed.at(-1) - bottom : 0;
  if (over > 0) {
    placed[placed.length - 1] = bottom;
    for (let k = placed.length - 2; k >= 0; k -= 1) placed[k] = Math.min(placed[k], placed[k + 1] - gap);
  }
  const answer = new Array(ys.length);
  order.forEach(([, i], k) => (answer[i] = placed[k]));
  return answer;
}

// The height a line label takes on the plot, with the space between two.
const LABEL_GAP = 13;

// Logical failure rate against physical rate, one series per distance, on a log scale of
// rates; a zero rate sits on the bottom line; each line's label at its end, the labels kept
// apart.
export function thresholdPlot(points, text = pageText) {
  const all = list(points);
  const rates = all.map((p) => Number(p.rate)).filter((r) => r > 0);
  let low = rates.length > 0 ? Math.floor(Math.log10(Math.min(...rates))) : -4;
  const high = rates.length > 0 ? Math.ceil(Math.log10(Math.max(...rates))) : 0;
  if (high - low < 1) low -= 1;
  const ps = [...new Set(all.map((p) => Number(p.p)))].sort((a, b) => a - b);
  const [first, last] = ps.length === 1 ? [0.5 * ps[0], 1.5 * ps[0]] : [ps[0] ?? 0, ps.at(-1) ?? 1];
  const width = last - first || 1;
  const x = (p) => PLOT.left + ((p - first) / width) * (PLOT.right - PLOT.left);
  const y = (rate) => PLOT.bottom - ((Math.log10(Math.max(rate, 10 ** low)) - low) / (high - low)) * (PLOT.bottom - PLOT.top);

  const grid = [];
  for (let e = low; e <= high; e += 1) {
    grid.push(
      svgElement('line', { class: 'vl-frontier-grid', x1: PLOT.left, y1: y(10 ** e), x2: PLOT.right, y2: y(10 ** e) }),
      svgElement('text', { class: 'vl-frontier-tick', x: 56, y: y(10 ** e), 'text-anchor': 'end', 'dominant-baseline': 'middle' }, `1e${e}`),
    );
  }
  for (const p of ps) grid.push(svgElement('text', { class: 'vl-frontier-tick', x: x(p), y: 216, 'text-anchor': 'middle' }, String(p)));
  const axes = [
    svgElement('text', { class: 'vl-frontier-axis', x: 246, y: 234, 'text-anchor': 'middle' }, text('qec.axis_physical')),
    svgElement('text', { class: 'vl-frontier-axis', x: 14, y: 107, 'text-anchor': 'middle', transform: 'rotate(-90 14 107)' }, text('qec.axis_logical')),
  ];

  const distances = [...new Set(all.map((p) => Number(p.distance)))].sort((a, b) => a - b);
  const lines = distances.map((d) => {
    const mine = all.filter((p) => Number(p.distance) === d).sort((a, b) => Number(a.p) - Number(b.p));
    return { d, mine, at: mine.map((p) => [x(Number(p.p)), y(Number(p.rate))]) };
  });
  const labelled = lines.filter((l) => l.at.length > 0);
  const labelAt = new Map(
    spreadLabels(labelled.map((l) => l.at.at(-1)[1]), LABEL_GAP, PLOT.top, PLOT.bottom).map((ly, i) => [labelled[i].d, ly]),
  );
  const series = lines.map(({ d, mine, at }, k) => {
    const dots = mine.map((p, i) => {
      const rate = Number(p.rate).toExponential(2);
      return svgElement(
        'circle',
        {
          class: 'vl-frontier-point',
          cx: at[i][0],
          cy: at[i][1],
          r: 4,
          tabindex: 0,
          'aria-label': text('qec.point_label', { d, p: p.p, failures: p.failures, shots: p.shots, rate }),
        },
        svgElement('title', {}, `d = ${d}, p = ${p.p}: ${p.failures}/${p.shots} = ${rate} ± ${Number(p.stderr).toExponential(1)}`),
      );
    });
    const end = at.at(-1);
    return svgElement(
      'g',
      { class: `vl-qec-series s${k % 4}`, 'data-distance': d },
      at.length >= 2 ? svgElement('polyline', { class: 'vl-qec-line', points: at.map((xy) => xy.join(',')).join(' ') }) : null,
      dots,
      end ? svgElement('text', { class: 'vl-qec-legend', x: 436, y: labelAt.get(d), 'dominant-baseline': 'middle' }, `d = ${d}`) : null,
    );
  });

  return svgElement(
    'svg',
    {
      class: 'vl-qec-plot',
      viewBox: '0 0 520 240',
      role: 'group',
      'aria-label': text('qec.plot_label', { distances: distances.join(', ') }),
    },
    grid,
    axes,
    series,
  );
}

// The line after qubits are flipped, or the invitation to flip some.
export function flippedText(error, syndrome, text = pageText) {
  if (error.length === 0) return text('qec.start');
  return text('qec.flipped', { qubits: countText('qec.qubits', error.length, {}, text), checks: countText('qec.checks', syndrome.size, {}, text) });
}

// The line after a decode: the correction, whether it explains the syndrome, the residual,
// and the seal.
export function decodeText(result, sealHolds, text = pageText) {
  const { correction, residual } = result;
  const on = correction.length > 0 ? text('qec.on_qubits', { qubits: correction.join(', ') }) : text('qec.on_none');
  const parts = [
    text(result.explains === false ? 'qec.does_not_explain' : 'qec.explains', { decoder: decoderName(result.decoder, text), on, weight: result.weight }),
  ];
  if (given(residual)) {
    const { qubits } = residual;
    if (residual.logical !== true) parts.push(text('qec.residual_harmless'));
    else parts.push(qubits.length > 0 ? text('qec.residual_logical_on', { qubits: qubits.join(', ') }) : text('qec.residual_logical'));
  }
  parts.push(sealText(sealHolds, text));
  return joinSentences(parts);
}

// The fitted model's sentence: its threshold when the points bear one out, none when they
// contradict it, with the engine's note when it places the threshold elsewhere.
function fitText(fit, text) {
  if (!given(fit)) return '';
  const note = given(fit.note) ? fit.note : null;
  if (!given(fit.threshold)) return note ? text('qec.fit_none_noted', { note }) : text('qec.fit_none');
  const values = { a: Number(fit.prefactor).toFixed(4), threshold: Number(fit.threshold).toFixed(5) };
  return note ? text('qec.fit_noted', { ...values, note }) : text('qec.fit', values);
}

// The line after a threshold run.
export function readingText(result, sealHolds, text = pageText) {
  const below = result.below_threshold.filter((b) => b.distance_helps === true);
  const { fit } = result;
  return joinSentences([
    text('qec.noise_decoder', { noise: result.noise ?? '', decoder: decoderName(result.decoder, text) }),
    below.length > 0 ? text('qec.below_threshold', { p: below.map((b) => b.p).join(', ') }) : text('qec.no_rate_below'),
    fitText(fit, text),
    text('qec.errors_in_titles'),
    sealText(sealHolds, text),
  ]);
}

// The summary and the certificate line of a loaded code.
export function codeTexts(code, certificate, sealHolds, text = pageText) {
  const distance = given(certificate) ? certificate.distance : '?';
  const summary = text('qec.summary', { name: code.name, n: code.n, k: code.k, distance, checks: code.checks.length, stabs: code.stabs.length });
  if (!given(certificate)) return { summary, cert: text('qec.not_certified') };
  const nodes = Number(certificate.x?.nodes ?? 0) + Number(certificate.z?.nodes ?? 0);
  return { summary, cert: text(sealHolds ? 'qec.certified' : 'qec.certified_fails', { reading: certificate.reading, nodes }) };
}

function chooser(id, options, title) {
  return element('select', { class: 'vl-select vl-small-input', id, title }, options.map(([value, label]) => element('option', { value, text: label })));
}

// The pane's nodes: the code part (choices, buttons, summary, certificate, lattice, result)
// and the threshold part (noise, shots, Measure, plot, reading).
function qecParts(text) {
  const codes = CODES.map(([value, key, values]) => [value, text(key, values)]);
  const codeChoice = chooser('vl-qec-code', codes, text('qec.code_title'));
  codeChoice.setAttribute('aria-label', text('qec.code_label'));
  const decoderChoice = element('select', { class: 'vl-select vl-small-input', id: 'vl-qec-decoder', 'aria-label': text('qec.decoder_label') });
  const button = (id, key, titleKey) => element('button', { type: 'button', class: 'vl-btn vl-small', id, text: text(key), title: titleKey ? text(titleKey) : undefined });
  const decodeButton = button('vl-qec-decode', 'qec.decode', 'qec.decode_title');
  const clearButton = button('vl-qec-clear', 'qec.clear');
  const witnessButton = button('vl-qec-witness', 'qec.show_witness', 'qec.witness_title');
  const summary = element('p', { id: 'vl-qec-summary', class: 'vl-why', 'aria-live': 'polite' });
  const certLine = element('p', { id: 'vl-qec-cert', class: 'vl-note' });
  const lattice = element('div', { id: 'vl-qec-lattice', class: 'vl-qec-lattice' });
  const resultLine = element('p', { id: 'vl-qec-result', class: 'vl-why', 'aria-live': 'polite' });

  const familyChoice = chooser('vl-qec-family', FAMILIES.map((family) => [family, text(`qec.family_${family}`)]));
  familyChoice.setAttribute('aria-label', text('qec.noise_label'));
  const shotsField = element('input', {
    type: 'text',
    class: 'vl-input vl-small-input',
    id: 'vl-qec-shots',
    value: String(DEFAULT_SHOTS),
    inputmode: 'numeric',
    spellcheck: 'false',
    'aria-label': text('qec.shots_label'),
  });
  const measureButton = button('vl-qec-measure', 'qec.measure', 'qec.measure_title');
  const plot = element('div', { id: 'vl-qec-plot', class: 'vl-frontier-figure' });
  const reading = element('p', { id: 'vl-qec-reading', class: 'vl-why', 'aria-live': 'polite' });

  const head = (...controls) => element('div', { class: 'vl-shortcuts-head' }, controls);
  const node = element(
    'div',
    { id: 'vl-qec', class: 'vl-qec' },
    element(
      'div',
      { class: 'vl-shortcuts' },
      head(codeChoice, decoderChoice, decodeButton, clearButton, witnessButton),
      summary,
      certLine,
      lattice,
      resultLine,
    ),
    element(
      'div',
      { class: 'vl-shortcuts' },
      head(familyChoice, element('label', { class: 'vl-inline' }, text('qec.shots'), shotsField), measureButton),
      plot,
      reading,
    ),
  );
  return {
    node,
    codeChoice,
    decoderChoice,
    decodeButton,
    clearButton,
    witnessButton,
    summary,
    certLine,
    lattice,
    resultLine,
    familyChoice,
    shotsField,
    measureButton,
    plot,
    reading,
  };
}

function redraw(qec) {
  const { state } = qec;
  if (!state.code) return;
  const { error, syndrome, correction, residual, witness } = state;
  qec.parts.lattice.replaceChildren(
    latticeDrawing(state.code, { error, syndrome, correction, residual, witness }, (qubit) => flip(qec, qubit), qec.text),
  );
}

// A line with, after a seal that does not verify because the check could not be made, why.
const withCheckNote = (line, seal, text) => joinSentences([line, seal.failed === null ? '' : text('qec.check_failed', { error: seal.failed })]);

// The lines of a code drawn clean: nothing flipped, the witness hidden.
function showEmpty({ parts, text }) {
  parts.witnessButton.textContent = text('qec.show_witness');
  parts.resultLine.textContent = text('qec.start');
  delete parts.resultLine.dataset.logical;
}

// The pane runs one engine operation at a time. While one runs, every control that starts
// one (the code's choice, Decode, Measure) is disabled and the pane says it is busy, so a
// press is never taken and then dropped unseen; Decode stays disabled while no code is drawn.
function controlsFor({ parts, state }) {
  const busy = state.busy;
  parts.codeChoice.disabled = busy;
  parts.decodeButton.disabled = busy || !state.code;
  parts.measureButton.disabled = busy;
  if (busy) parts.node.setAttribute('aria-busy', 'true');
  else parts.node.removeAttribute('aria-busy');
}

function started(qec) {
  if (!begin(qec.state)) return false;
  controlsFor(qec);
  return true;
}

function ended(qec) {
  end(qec.state);
  controlsFor(qec);
}

function flip(qec, qubit) {
  const { state, parts } = qec;
  flipped(state, qubit);
  parts.resultLine.textContent = flippedText(state.error, state.syndrome, qec.text);
  delete parts.resultLine.dataset.logical;
  redraw(qec);
}

// The chosen code read and certified by the engine, and drawn.
async function show(qec) {
  const { state, parts, text } = qec;
  if (!started(qec)) return;
  const chosen = parts.codeChoice.value;
  parts.summary.textContent = text('qec.reading', { code: chosen });
  try {
    const asked = await askCode(qec.engine, state, chosen);
    if (!asked.ok) throw new Error(asked.error);
    const { code, certificate, seal } = asked.value;
    showEmpty(qec);
    parts.decoderChoice.replaceChildren(...code.decoders.map((d) => element('option', { value: d, text: decoderName(d, text) })));
    const texts = codeTexts(code, certificate, seal.holds, text);
    parts.summary.textContent = texts.summary;
    parts.certLine.textContent = given(certificate) ? withCheckNote(texts.cert, seal, text) : texts.cert;
    parts.certLine.classList.toggle('bad', given(certificate) && !seal.holds);
    redraw(qec);
  } catch (failure) {
    parts.summary.textContent = messageOf(failure);
  } finally {
    ended(qec);
  }
}

// The syndrome of the flipped qubits decoded, its residual judged.
async function decode(qec) {
  const { state, parts, text } = qec;
  if (!state.code || !started(qec)) return;
  try {
    const asked = await askDecode(qec.engine, state, parts.decoderChoice.value);
    if (!asked.ok) throw new Error(asked.error);
    const { result, seal } = asked.value;
    parts.resultLine.textContent = withCheckNote(decodeText(result, seal.holds, text), seal, text);
    parts.resultLine.dataset.logical = given(result.residual) && result.residual.logical === true ? 'yes' : 'no';
    redraw(qec);
  } catch (failure) {
    parts.resultLine.textContent = messageOf(failure);
  } finally {
    ended(qec);
  }
}

function clear(qec) {
  emptied(qec.state);
  showEmpty(qec);
  redraw(qec);
}

function toggleWitness(qec) {
  if (!qec.state.certificate) return;
  witnessToggled(qec.state);
  qec.parts.witnessButton.textContent = qec.text(qec.state.witness.length > 0 ? 'qec.hide_witness' : 'qec.show_witness');
  redraw(qec);
}

// Logical failure rates sampled for the chosen noise at the shots typed, and plotted.
async function measure(qec) {
  const { state, parts, text } = qec;
  if (state.busy) return;
  const shots = thresholdShots(parts.shotsField.value);
  if (shots === null) {
    parts.reading.textContent = text('qec.bad_shots', { max: MAX_SHOTS });
    return;
  }
  started(qec);
  parts.reading.textContent = text('qec.sampling');
  try {
    const asked = await askThreshold(qec.engine, parts.familyChoice.value, shots);
    if (!asked.ok) throw new Error(asked.error);
    const { result, seal } = asked.value;
    parts.plot.replaceChildren(thresholdPlot(result.points, text));
    parts.reading.textContent = withCheckNote(readingText(result, seal.holds, text), seal, text);
  } catch (failure) {
    parts.reading.textContent = messageOf(failure);
  } finally {
    ended(qec);
  }
}

// engine: its `qec` (op, args) and `verify` (answer); text: the page's lookup. Answers
// {node, show}: the pane, and the load of the chosen code.
export function qecPane({ engine, text = pageText }) {
  const parts = qecParts(text);
  const qec = { engine, parts, text, state: qecState() };
  parts.codeChoice.addEventListener('change', () => show(qec));
  parts.decodeButton.addEventListener('click', () => decode(qec));
  parts.clearButton.addEventListener('click', () => clear(qec));
  parts.witnessButton.addEventListener('click', () => toggleWitness(qec));
  parts.measureButton.addEventListener('click', () => measure(qec));
  parts.resultLine.textContent = text('qec.start');
  controlsFor(qec);
  return {
    node: parts.node,
    show: () => show(qec),
    flip: (qubit) => flip(qec, qubit),
    decode: () => decode(qec),
    measure: () => measure(qec),
    clear: () => clear(qec),
  };
}
