// The error-correction pane: a code's qubits and checks drawn on its lattice with its
// certified distance, qubits flipped by clicking them, the syndrome decoded and the residual
// judged; and logical failure rates sampled at a few distances and physical rates, plotted
// on log axes. The engine does all the work (`qec` "code", "decode" and "threshold"), every
// answer sealed and its seal checked here with `verify`. The pane's words are English.
import { element, svgElement } from '../../views/dom.js';
import { readVerify } from '../../../engine/answers/views/verify.js';
import { messageOf } from '../../../engine/operations.js';
import { readQecCode, readQecDecode, readQecThreshold } from '../../../engine/answers/instruments/qec.js';
import { begin, decoded, emptied, end, flipped, loaded, qecState, syndromeOf, witnessToggled } from './qec-state.js';

export const CODES = [
  ['surface:3', 'Surface code, d = 3'],
  ['surface:5', 'Surface code, d = 5'],
  ['surface:7', 'Surface code, d = 7'],
  ['toric:4', 'Toric code, L = 4'],
  ['steane', 'Steane code [[7,1,3]]'],
  ['color:5', 'Colour code, d = 5'],
  ['color:7', 'Colour code, d = 7'],
  ['bb:72', 'Bivariate bicycle [[72,12,6]]'],
  ['gross', 'Gross code [[144,12,12]]'],
];

const DECODERS = {
  matching: 'exact matching',
  union_find: 'union-find',
  color: 'colour (restriction)',
  relay_bp: 'Relay-BP',
  search: 'exact search',
};

export const FAMILIES = [
  ['color', 'colour code, code capacity'],
  ['surface_capacity', 'surface code, code capacity'],
  ['surface', 'surface code, circuit level'],
];

// What each family is measured at: circuit-level noise needs far lower rates and fewer
// distances to stay quick.
export function thresholdRequest(family, shots) {
  return family === 'surface'
    ? { family, distances: [3, 5], p: [0.003, 0.006, 0.009], shots }
    : { family, distances: [3, 5, 7], p: [0.02, 0.05, 0.08], shots };
}

export const DEFAULT_SHOTS = 2000;
export const MAX_SHOTS = 50000;
const FACES = new Set(['grid', 'triangle']);
const START = 'Click qubits to flip them, then Decode.';
const SEAL_HOLDS = 'Sealed; the seal verifies here.';
const SEAL_FAILS = 'The seal DOES NOT VERIFY here.';
const given = (value) => value !== undefined && value !== null;
const list = (value) => (Array.isArray(value) ? value : []);
const words = (n, one, other) => `${n} ${n === 1 ? one : other}`;

export const decoderName = (decoder) => DECODERS[decoder] ?? String(decoder ?? '');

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
export function latticeDrawing(code, marks, onFlip = () => {}) {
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
    const tip = `check ${i}${given(colour) ? `, colour ${colour}` : ''}: qubits ${list(qubits).join(', ')}${on ? ', violated' : ''}`;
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
      [error, 'err', 'flipped'],
      [correction, 'fix', 'corrected'],
      [residual, 'res', 'in the residual'],
      [witness, 'wit', 'in the witness'],
    ].filter(([s]) => s.has(i));
    const label = `qubit ${i}${marked.length > 0 ? `: ${marked.map(([, , w]) => w).join(', ')}` : ''}`;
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
      'aria-label': `${code?.name ?? ''}: ${code?.n ?? qubitAt.length} qubits and ${checkCount} checks${syndrome.size > 0 ? `, ${syndrome.size} violated` : ''}`,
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
export function thresholdPlot(points) {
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
    svgElement('text', { class: 'vl-frontier-axis', x: 246, y: 234, 'text-anchor': 'middle' }, 'physical error rate'),
    svgElement('text', { class: 'vl-frontier-axis', x: 14, y: 107, 'text-anchor': 'middle', transform: 'rotate(-90 14 107)' }, 'logical failure rate'),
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
          'aria-label': `d = ${d}, p = ${p.p}: ${p.failures} failures in ${p.shots} shots, ${rate}`,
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
      'aria-label': `Logical failure rate against physical rate for distances ${distances.join(', ')}`,
    },
    grid,
    axes,
    series,
  );
}

const flippedText = (error, syndrome) =>
  error.length > 0 ? `${words(error.length, 'qubit', 'qubits')} flipped; ${words(syndrome.size, 'check', 'checks')} violated. Decode to correct it.` : START;

// The line after a decode: the correction, whether it explains the syndrome, the residual,
// and the seal.
export function decodeText(result, sealHolds) {
  const { correction, residual } = result;
  const on = correction.length > 0 ? `qubits ${correction.join(', ')}` : 'no qubits';
  const explains = result.explains === false ? 'DOES NOT explain' : 'explains';
  const parts = [`${decoderName(result.decoder)}: correction on ${on} (weight ${result.weight}), which ${explains} the syndrome.`];
  if (given(residual)) {
    const { qubits } = residual;
    parts.push(
      residual.logical === true
        ? `The residual ${qubits.length > 0 ? `on qubits ${qubits.join(', ')} ` : ''}is a logical operator: a logical error.`
        : 'The residual is a product of stabilizers: the logical state is unharmed.',
    );
  }
  parts.push(sealHolds ? SEAL_HOLDS : SEAL_FAILS);
  return parts.join(' ');
}

// The fitted model's sentence: its threshold when the points bear one out,
// the engine's note when they place it elsewhere or it is extrapolated.
function fitText(fit) {
  if (!given(fit)) return '';
  const note = given(fit.note) ? ` (${fit.note})` : '';
  if (!given(fit.threshold)) return ` The code model fitted to these points gives no threshold${note}.`;
  return ` The code model fitted to these points: a = ${Number(fit.prefactor).toFixed(4)}, p* = ${Number(fit.threshold).toFixed(5)}${note}.`;
}

// The line after a threshold run.
export function readingText(result, sealHolds) {
  const below = result.below_threshold.filter((b) => b.distance_helps === true);
  return [
    `${result.noise ?? ''}; decoder ${decoderName(result.decoder)}. `,
    below.length > 0
      ? `At p = ${below.map((b) => b.p).join(', ')} every larger distance fails less: below this decoder’s threshold.`
      : 'At no rate here does every larger distance fail less.',
    fitText(result.fit),
    ' Each point has its standard error in its title; few shots make a crossing a guess. ',
    sealHolds ? SEAL_HOLDS : SEAL_FAILS,
  ].join('');
}

// The summary and the certificate line of a loaded code.
export function codeTexts(code, certificate, sealHolds) {
  const distance = given(certificate) ? certificate.distance : '?';
  const summary = `${code.name}: [[${code.n}, ${code.k}, ${distance}]], ${code.checks.length} Z checks (shown) and ${code.stabs.length} X stabilizers.`;
  if (!given(certificate)) return { summary, cert: 'Not certified.' };
  const nodes = Number(certificate.x?.nodes ?? 0) + Number(certificate.z?.nodes ?? 0);
  const seal = sealHolds ? 'its seal verifies here' : 'its seal DOES NOT VERIFY here';
  return { summary, cert: `${certificate.reading} ${nodes} search nodes; the certificate is sealed and ${seal}.` };
}

function chooser(id, options, title) {
  return element('select', { class: 'vl-select vl-small-input', id, title }, options.map(([value, label]) => element('option', { value, text: label })));
}

// The pane's nodes: the code part (choices, buttons, summary, certificate, lattice, result)
// and the threshold part (noise, shots, Measure, plot, reading).
function qecParts() {
  const codeChoice = chooser('vl-qec-code', CODES, 'The code to draw');
  codeChoice.setAttribute('aria-label', 'Code');
  const decoderChoice = element('select', { class: 'vl-select vl-small-input', id: 'vl-qec-decoder', 'aria-label': 'Decoder' });
  const button = (id, label, title) => element('button', { type: 'button', class: 'vl-btn vl-small', id, text: label, title });
  const decodeButton = button('vl-qec-decode', 'Decode', 'Decode the syndrome of the qubits you flipped, and judge the residual');
  const clearButton = button('vl-qec-clear', 'Clear');
  const witnessButton = button('vl-qec-witness', 'Show witness', 'The certificate’s lightest logical operator, on the lattice');
  const summary = element('p', { id: 'vl-qec-summary', class: 'vl-why', 'aria-live': 'polite' });
  const certLine = element('p', { id: 'vl-qec-cert', class: 'vl-note' });
  const lattice = element('div', { id: 'vl-qec-lattice', class: 'vl-qec-lattice' });
  const resultLine = element('p', { id: 'vl-qec-result', class: 'vl-why', 'aria-live': 'polite' });

  const familyChoice = chooser('vl-qec-family', FAMILIES);
  familyChoice.setAttribute('aria-label', 'Noise');
  const shotsField = element('input', {
    type: 'text',
    class: 'vl-input vl-small-input',
    id: 'vl-qec-shots',
    value: String(DEFAULT_SHOTS),
    inputmode: 'numeric',
    spellcheck: 'false',
    'aria-label': 'Shots per point',
  });
  const measureButton = button('vl-qec-measure', 'Measure', 'Logical failure rates at distances 3, 5 and 7 over three physical rates');
  const plot = element('div', { id: 'vl-qec-plot', class: 'vl-frontier-figure' });
  const reading = element('p', { id: 'vl-qec-reading', class: 'vl-why', 'aria-live': 'polite' });

  const head = (...controls) => element('div', { class: 'vl-shortcuts-head' }, controls);
  const node = element(
    'div',
    { id: 'vl-qec', class: 'vl-qec', lang: 'en' },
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
      head(familyChoice, element('label', { class: 'vl-inline' }, 'shots', shotsField), measureButton),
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
  qec.parts.lattice.replaceChildren(latticeDrawing(state.code, { error, syndrome, correction, residual, witness }, (qubit) => flip(qec, qubit)));
}

// An answer's seal checked with `verify`: {holds, failed}, failed the reason a check that
// could not be made gives (null when it was made). Such a seal does not verify here.
async function sealCheck(qec, answer) {
  try {
    return { holds: readVerify(await qec.engine.verify(answer)).valid, failed: null };
  } catch (failure) {
    return { holds: false, failed: messageOf(failure) };
  }
}

// Said after a seal that does not verify because the check could not be made.
const checkNote = (seal) => (seal.failed === null ? '' : ` The check could not be made: ${seal.failed}.`);

// The lines of a code drawn clean: nothing flipped, the witness hidden.
function showEmpty({ parts }) {
  parts.witnessButton.textContent = 'Show witness';
  parts.resultLine.textContent = START;
  delete parts.resultLine.dataset.logical;
}

function flip(qec, qubit) {
  const { state, parts } = qec;
  flipped(state, qubit);
  parts.resultLine.textContent = flippedText(state.error, state.syndrome);
  delete parts.resultLine.dataset.logical;
  redraw(qec);
}

// The chosen code read and certified by the engine, and drawn.
async function show(qec) {
  const { state, parts } = qec;
  if (!begin(state)) return;
  const chosen = parts.codeChoice.value;
  parts.summary.textContent = `Reading ${chosen} and certifying its distance…`;
  try {
    const read = readQecCode(await qec.engine.qec('code', { code: chosen }));
    if (!read.ok) throw new Error(read.error);
    const seal = await sealCheck(qec, read.answer);
    loaded(state, read);
    showEmpty(qec);
    parts.decoderChoice.replaceChildren(...read.code.decoders.map((d) => element('option', { value: d, text: decoderName(d) })));
    const texts = codeTexts(read.code, read.certificate, seal.holds);
    parts.summary.textContent = texts.summary;
    parts.certLine.textContent = `${texts.cert}${given(read.certificate) ? checkNote(seal) : ''}`;
    parts.certLine.classList.toggle('bad', given(read.certificate) && !seal.holds);
    redraw(qec);
  } catch (failure) {
    parts.summary.textContent = messageOf(failure);
  } finally {
    end(state);
  }
}

// The syndrome of the flipped qubits decoded, its residual judged.
async function decode(qec) {
  const { state, parts } = qec;
  if (!state.code || !begin(state)) return;
  parts.decodeButton.disabled = true;
  try {
    const read = readQecDecode(await qec.engine.qec('decode', { code: state.code.name, decoder: parts.decoderChoice.value, error: [...state.error] }));
    if (!read.ok) throw new Error(read.error);
    decoded(state, read);
    const seal = await sealCheck(qec, read.answer);
    parts.resultLine.textContent = `${decodeText(read.result, seal.holds)}${checkNote(seal)}`;
    parts.resultLine.dataset.logical = given(read.result.residual) && read.result.residual.logical === true ? 'yes' : 'no';
    redraw(qec);
  } catch (failure) {
    parts.resultLine.textContent = messageOf(failure);
  } finally {
    end(state);
    parts.decodeButton.disabled = false;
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
  qec.parts.witnessButton.textContent = qec.state.witness.length > 0 ? 'Hide witness' : 'Show witness';
  redraw(qec);
}

// Logical failure rates sampled for the chosen noise at the shots typed, and plotted.
async function measure(qec) {
  const { state, parts } = qec;
  if (state.busy) return;
  const typed = parts.shotsField.value.trim();
  const shots = /^[0-9]+$/.test(typed) ? Number(typed) : NaN;
  if (!(shots >= 1 && shots <= MAX_SHOTS)) {
    parts.reading.textContent = `Shots per point: a whole number from 1 to ${MAX_SHOTS} here.`;
    return;
  }
  begin(state);
  parts.measureButton.disabled = true;
  parts.reading.textContent = 'Sampling and decoding…';
  try {
    const read = readQecThreshold(await qec.engine.qec('threshold', thresholdRequest(parts.familyChoice.value, shots)));
    if (!read.ok) throw new Error(read.error);
    const seal = await sealCheck(qec, read.answer);
    parts.plot.replaceChildren(thresholdPlot(read.result.points));
    parts.reading.textContent = `${readingText(read.result, seal.holds)}${checkNote(seal)}`;
  } catch (failure) {
    parts.reading.textContent = messageOf(failure);
  } finally {
    end(state);
    parts.measureButton.disabled = false;
  }
}

// engine: its `qec` (op, args) and `verify` (answer). Answers {node, show}: the pane, and
// the load of the chosen code.
export function qecPane({ engine }) {
  const parts = qecParts();
  const qec = { engine, parts, state: qecState() };
  parts.codeChoice.addEventListener('change', () => show(qec));
  parts.decodeButton.addEventListener('click', () => decode(qec));
  parts.clearButton.addEventListener('click', () => clear(qec));
  parts.witnessButton.addEventListener('click', () => toggleWitness(qec));
  parts.measureButton.addEventListener('click', () => measure(qec));
  parts.resultLine.textContent = START;
  return {
    node: parts.node,
    show: () => show(qec),
    flip: (qubit) => flip(qec, qubit),
    decode: () => decode(qec),
    measure: () => measure(qec),
    clear: () => clear(qec),
  };
}
