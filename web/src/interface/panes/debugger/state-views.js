// The drawings and tables of a quantum state at one step, from the engine's probe records:
// the phase disk, the Bloch sphere in perspective, a figure per qubit, the amplitude table,
// the shaded reduced density matrix and the bars of a noisy state against the noiseless one.
// Pure builders: they ask nothing of the engine.
import { element, note, svgElement } from '../../views/dom.js';
import { addArea, text as pageText } from '../../texts/index.js';
import en from '../../texts/en/state_views.js';
import zh from '../../texts/zh-CN/state_views.js';

addArea('state_views', { en, 'zh-CN': zh });

const MINUS = '\u2212';
const TINY = 1e-9;
// A density entry smaller than this shows as a dot; its value stays in the tooltip.
export const SHOWN_FROM = 5e-5;
export const OVERLAY_BARS = 32;

const finite = (x) => typeof x === 'number' && Number.isFinite(x);

export function fixedText(x, decimals = 3) {
  return finite(x) ? x.toFixed(decimals) : '—';
}

export function signedText(x, decimals = 3) {
  if (!finite(x)) return '—';
  return `${x < 0 ? MINUS : '+'}${Math.abs(x).toFixed(decimals)}`;
}

// A complex value as "{re} + {|im|}i", the sign before the imaginary part turned for a
// negative one.
export function complexText(re, im, decimals = 4) {
  const imaginary = finite(im) ? Math.abs(im).toFixed(decimals) : '—';
  return `${signedText(re, decimals)} ${finite(im) && im < 0 ? MINUS : '+'} ${imaginary}i`;
}

const at = (v) => v.toFixed(2);

// The ring of a phase disk: clamped to 0..1, a full circle from 0.999, an arc from the top
// clockwise through 2π·d above 0.001, else nothing. c: the centre, r: the ring's radius.
export function ringShape(ring, c, r) {
  const d = Math.min(1, Math.max(0, Number(ring)));
  if (!(d > 0.001)) return null;
  if (d >= 0.999) return { kind: 'circle', cx: at(c), cy: at(c), r: at(r) };
  const turn = 2 * Math.PI * d;
  const large = turn > Math.PI ? 1 : 0;
  const path = `M ${at(c)} ${at(c - r)} A ${at(r)} ${at(r)} 0 ${large} 1 ${at(c + r * Math.sin(turn))} ${at(c - r * Math.cos(turn))}`;
  return { kind: 'path', d: path };
}

// A square glyph: an outline, a disk whose area is the fill, a hand at the angle (0 points
// right, turning counter-clockwise) as long as `hand`, and a ring for a value from 0 to 1.
export function phaseDisk({ size = 36, fill = 0, angle = null, hand = 1, ring = null, label = '' } = {}) {
  const c = size / 2;
  const r = size / 2 - 5;
  const parts = [svgElement('circle', { cx: at(c), cy: at(c), r: at(r), class: 'vl-disk-edge' })];
  if (fill > 0) parts.push(svgElement('circle', { cx: at(c), cy: at(c), r: at(r * Math.sqrt(Math.min(1, fill))), class: 'vl-disk-fill' }));
  if (finite(angle) && hand > TINY) {
    const x2 = c + r * hand * Math.cos(angle);
    const y2 = c - r * hand * Math.sin(angle);
    parts.push(svgElement('line', { x1: at(c), y1: at(c), x2: at(x2), y2: at(y2), class: 'vl-disk-hand' }));
  }
  if (ring !== null && ring !== undefined) {
    const shape = ringShape(ring, c, r + 3);
    if (shape?.kind === 'circle') parts.push(svgElement('circle', { cx: shape.cx, cy: shape.cy, r: shape.r, class: 'vl-disk-ring' }));
    if (shape?.kind === 'path') parts.push(svgElement('path', { d: shape.d, class: 'vl-disk-ring' }));
  }
  return svgElement(
    'svg',
    { class: 'vl-disk', width: size, height: size, viewBox: `0 0 ${size} ${size}`, role: 'img', 'aria-label': label },
    parts,
  );
}

const TURN = (-35 * Math.PI) / 180;
const TILT = (20 * Math.PI) / 180;

// A point of the sphere seen turned by −35° about the vertical axis and tilted by 20°.
export function blochProject([x, y, z]) {
  const across = x * Math.cos(TURN) - y * Math.sin(TURN);
  const depth = x * Math.sin(TURN) + y * Math.cos(TURN);
  return [across, z * Math.cos(TILT) - depth * Math.sin(TILT)];
}

const AXES = [
  [[0, 0, 1], '|0⟩'],
  [[0, 0, -1], '|1⟩'],
  [[1, 0, 0], 'x'],
  [[0, 1, 0], 'y'],
];

export function blochSphere(record, size = 110, text = pageText) {
  const radius = 0.36 * size;
  const cx = size / 2;
  const cy = size / 2 + 2;
  const place = (point) => {
    const [u, v] = blochProject(point);
    return [cx + radius * u, cy - radius * v];
  };
  const x = Number(record?.x) || 0;
  const y = Number(record?.y) || 0;
  const z = Number(record?.z) || 0;
  const equator = [];
  for (let k = 0; k <= 48; k += 1) {
    const a = (2 * Math.PI * k) / 48;
    equator.push(place([Math.cos(a), Math.sin(a), 0]).map(at).join(','));
  }
  const parts = [
    svgElement('circle', { cx: at(cx), cy: at(cy), r: at(radius), class: 'vl-bloch-edge' }),
    svgElement('polyline', { points: equator.join(' '), class: 'vl-bloch-equator' }),
  ];
  for (const [axis, name] of AXES) {
    const [x1, y1] = place(axis.map((a) => -a));
    const [x2, y2] = place(axis);
    const [lx, ly] = place(axis.map((a) => 1.25 * a));
    parts.push(
      svgElement('line', { x1: at(x1), y1: at(y1), x2: at(x2), y2: at(y2), class: 'vl-bloch-axis' }),
      svgElement('text', { x: at(lx), y: at(ly), class: 'vl-bloch-label', 'text-anchor': 'middle', 'dominant-baseline': 'central' }, name),
    );
  }
  const [tx, ty] = place([x, y, z]);
  if (Math.hypot(x, y, z) > TINY) {
    parts.push(svgElement('line', { x1: at(cx), y1: at(cy), x2: at(tx), y2: at(ty), class: 'vl-bloch-vector' }));
  }
  parts.push(svgElement('circle', { cx: at(tx), cy: at(ty), r: 3, class: 'vl-bloch-tip' }));
  const label = text('state_views.bloch_label', {
    qubit: record?.qubit,
    x: fixedText(record?.x),
    y: fixedText(record?.y),
    z: fixedText(record?.z),
    length: fixedText(record?.length),
  });
  return svgElement('svg', { class: 'vl-bloch', width: size, height: size, viewBox: `0 0 ${size} ${size}`, role: 'img', 'aria-label': label }, parts);
}

// One figure per Bloch record: its phase disk (fill p(1), the hand in the x–y plane, the
// ring of its purity) and its sphere, with a caption; the noiseless twin's z beside it.
export function qubitFigures(records, ideal = null, text = pageText) {
  const twins = new Map((ideal ?? []).map((r) => [r.qubit, r]));
  const figures = (records ?? []).map((r) => {
    const x = Number(r.x) || 0;
    const y = Number(r.y) || 0;
    const hand = Math.hypot(x, y);
    const disk = phaseDisk({
      size: 44,
      fill: Number(r.p1) || 0,
      hand,
      angle: hand > TINY ? Math.atan2(y, x) : null,
      ring: (Number(r.purity) - 0.5) / 0.5,
      label: text('state_views.qubit_label', { qubit: r.qubit, prob: fixedText(r.p1), purity: fixedText(r.purity) }),
    });
    const twin = twins.get(r.qubit);
    return element(
      'figure',
      { class: 'vl-dbg-qubit', 'data-qubit': r.qubit },
      element('div', { class: 'vl-dbg-pics' }, disk, blochSphere(r, 110, text)),
      element(
        'figcaption',
        {},
        element('b', { text: `q${r.qubit}` }),
        element('span', { class: 'vl-n', text: ` x ${signedText(r.x)} · y ${signedText(r.y)} · z ${signedText(r.z)}` }),
        text('state_views.caption', {
          prob: fixedText(r.p1),
          purity: fixedText(r.purity),
          twin: twin ? text('state_views.without_noise_z', { z: signedText(twin.z) }) : '',
        }),
      ),
    );
  });
  return element('div', { id: 'vl-debug-qubits', class: 'vl-dbg-qubits' }, figures);
}

const ket = (bits) => `|${bits}⟩`;

// The amplitudes of a pure state (or the probabilities of a mixed one), with the note of how
// many are listed, the purity and the state's digest.
export function amplitudeTable(state, text = pageText) {
  const mixed = !Array.isArray(state?.amplitudes) && Array.isArray(state?.probabilities);
  const rows = mixed
    ? state.probabilities.map((e) =>
        element(
          'tr',
          {},
          element('td', { text: ket(e.bits) }),
          element('td', {}, phaseDisk({ size: 26, fill: e.p, label: text('state_views.prob_label', { p: fixedText(e.p) }) })),
          element('td', { text: '—' }),
          element('td', { text: fixedText(e.p, 4) }),
          element('td', { text: '—' }),
        ),
      )
    : (state?.amplitudes ?? []).map((e) =>
        element(
          'tr',
          {},
          element('td', { text: ket(e.bits) }),
          element(
            'td',
            {},
            phaseDisk({
              size: 26,
              fill: e.p,
              angle: Math.PI * Number(e.phase),
              hand: Math.sqrt(Math.max(0, Number(e.p) || 0)),
              label: text('state_views.amp_label', { p: fixedText(e.p), phase: fixedText(e.phase) }),
            }),
          ),
          element('td', { text: complexText(e.re, e.im) }),
          element('td', { text: fixedText(e.p, 4) }),
          element('td', { text: `${fixedText(e.phase, 4)}π` }),
        ),
      );
  const table = element(
    'table',
    { id: 'vl-debug-amps', class: 'vl-table vl-dbg-amps', 'aria-label': text('state_views.amps_label') },
    element(
      'thead',
      {},
      element(
        'tr',
        {},
        element('th', { scope: 'col', text: text('state_views.col_state') }),
        element('th', { scope: 'col' }),
        element('th', { scope: 'col', text: text('state_views.col_amplitude') }),
        element('th', { scope: 'col', text: text('state_views.col_probability') }),
        element('th', { scope: 'col', text: text('state_views.col_phase') }),
      ),
    ),
    element('tbody', {}, rows),
  );
  const words = text('state_views.amps_note', {
    listed: rows.length,
    nonzero: state?.nonzero,
    of: state?.of,
    purity: fixedText(state?.purity, 6),
    mixed: mixed ? text('state_views.mixed') : '',
    digest: String(state?.digest ?? '').slice(0, 16),
  });
  return element('div', { class: 'vl-dbg-box' }, table, note(words));
}

// A density entry: its magnitude with three decimals, or a dot below 5e-5; the complex value
// as its tooltip; its share of the largest magnitude as the tint.
export function densityCell([re, im], largest) {
  const size = Math.hypot(Number(re) || 0, Number(im) || 0);
  return {
    shown: size < SHOWN_FROM ? '·' : size.toFixed(3),
    title: complexText(re, im),
    mag: (size / largest).toFixed(3),
  };
}

// The reduced density matrix of the chosen qubits as a shaded table, or the prompt to
// choose them.
export function densityTable(reduced, text = pageText) {
  if (!reduced || !Array.isArray(reduced.matrix)) return note(text('state_views.choose_qubits'));
  const matrix = reduced.matrix;
  const m = Math.round(Math.log2(Math.max(1, matrix.length)));
  const head = (k) => ket(k.toString(2).padStart(m, '0'));
  let largest = 1e-12;
  for (const row of matrix) for (const [re, im] of row) largest = Math.max(largest, Math.hypot(Number(re) || 0, Number(im) || 0));
  const qubits = (reduced.qubits ?? []).join(', ');
  const table = element(
    'table',
    { id: 'vl-debug-rho', class: 'vl-dbg-rho', 'aria-label': text('state_views.rho_label', { qubits }) },
    element('thead', {}, element('tr', {}, element('th', {}), matrix.map((_, k) => element('th', { scope: 'col', text: head(k) })))),
    element(
      'tbody',
      {},
      matrix.map((row, k) =>
        element(
          'tr',
          {},
          element('th', { scope: 'row', text: head(k) }),
          row.map((entry) => {
            const cell = densityCell(entry, largest);
            return element('td', { title: cell.title, text: cell.shown, style: { '--vl-mag': cell.mag } });
          }),
        ),
      ),
    ),
  );
  const words = text('state_views.rho_note', {
    qubits,
    purity: fixedText(reduced.purity, 6),
    entropy: fixedText(reduced.entropy_bits, 6),
  });
  return element('div', { class: 'vl-dbg-box vl-dbg-density' }, table, note(words, { id: 'vl-debug-rho-note' }));
}

const pairs = (list) => new Map((list ?? []).map((e) => [e.bits, Number(e.p) || 0]));

// The outcomes the overlay shows: those of either state, the noisy state's likeliest first
// (ties by bit string), at most 32.
export function overlayKeys(noisy, noiseless) {
  const keys = [...new Set([...noisy.keys(), ...noiseless.keys()])];
  keys.sort((a, b) => (noisy.get(b) ?? 0) - (noisy.get(a) ?? 0) || (a < b ? -1 : a > b ? 1 : 0));
  return keys.slice(0, OVERLAY_BARS);
}

const percent = (p) => `${(p * 100).toFixed(2)}%`;

// The noisy state's probabilities as bars, each with a mark at the noiseless state's.
export function noiseOverlay(state, ideal, text = pageText) {
  if (!ideal) return null;
  if (!Array.isArray(ideal.probabilities)) return note(ideal.note ?? '');
  const noisy = pairs(state?.probabilities ?? state?.amplitudes);
  const noiseless = pairs(ideal.probabilities);
  const bars = overlayKeys(noisy, noiseless).map((key) => {
    const p = noisy.get(key) ?? 0;
    const q = noiseless.get(key) ?? 0;
    const without = text('state_views.without_noise', { p: fixedText(q, 4) });
    return element(
      'div',
      { class: 'vl-bar', 'data-outcome': key },
      element('span', { class: 'vl-key', text: key }),
      element(
        'span',
        { class: 'vl-track' },
        element('span', { class: 'vl-fill', style: { width: percent(p) } }),
        element('span', { class: 'vl-ideal', title: without, style: { left: percent(q) } }),
      ),
      element('span', { class: 'vl-n', text: `${fixedText(p, 4)} · ${without}` }),
    );
  });
  return element(
    'div',
    { id: 'vl-debug-overlay', class: 'vl-dbg-overlay' },
    element('div', { class: 'vl-bars' }, bars),
    note(text('state_views.overlay_note', { fidelity: fixedText(ideal.fidelity, 6) })),
  );
}
