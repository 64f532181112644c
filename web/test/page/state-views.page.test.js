// The state views mounted alone under the window's policy: the purity ring, the hand and the
// Bloch vector of the qubit figures, the density table's dots, tooltips and tints, the noise
// overlay's bars; on records as the engine's debugger writes them.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineAnswer, policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

async function mounted() {
  const server = await session.server();
  return session.open(server);
}

test('qubit figures: no ring at purity 0.5, a full ring at 1, half a ring from the top at 0.75; no hand and no vector at the centre', async () => {
  const { page, errors } = await mounted();
  const seen = await page.evaluate(() => {
    const { qubitFigures } = window.probe.stateViews;
    const record = (qubit, purity, x, z) => ({ qubit, x, y: 0, z, length: Math.hypot(x, z), p1: (1 - z) / 2, purity });
    const figures = qubitFigures([record(0, 0.5, 0, 0), record(1, 1, 1, 0), record(2, 0.75, 0.5, 0.5)], [{ qubit: 1, x: 1, y: 0, z: -0.25 }]);
    document.body.append(figures);
    return [...figures.querySelectorAll('.vl-dbg-qubit')].map((figure) => {
      const disk = figure.querySelector('svg.vl-disk');
      const ring = disk.querySelector('.vl-disk-ring');
      return {
        qubit: figure.dataset.qubit,
        ring: ring ? [ring.tagName, ring.getAttribute('d') ?? ring.getAttribute('r')] : null,
        hand: disk.querySelector('.vl-disk-hand')?.getAttribute('x2') ?? null,
        vector: figure.querySelector('.vl-bloch-vector') !== null,
        tips: figure.querySelectorAll('.vl-bloch-tip').length,
        name: disk.getAttribute('aria-label'),
        caption: figure.querySelector('figcaption').textContent,
      };
    });
  });
  assert.deepEqual(seen, [
    {
      qubit: '0',
      ring: null,
      hand: null,
      vector: false,
      tips: 1,
      name: 'Qubit 0: probability of 1 0.500, purity 0.500',
      caption: 'q0 x +0.000 · y +0.000 · z +0.000 p(1) 0.500 · purity 0.500',
    },
    {
      qubit: '1',
      ring: ['circle', '20.00'],
      hand: '39.00',
      vector: true,
      tips: 1,
      name: 'Qubit 1: probability of 1 0.500, purity 1.000',
      caption: 'q1 x +1.000 · y +0.000 · z +0.000 p(1) 0.500 · purity 1.000 · without noise z \u22120.250',
    },
    {
      qubit: '2',
      ring: ['path', 'M 22.00 2.00 A 20.00 20.00 0 0 1 22.00 42.00'],
      hand: '30.50',
      vector: true,
      tips: 1,
      name: 'Qubit 2: probability of 1 0.250, purity 0.750',
      caption: 'q2 x +0.500 · y +0.000 · z +0.500 p(1) 0.250 · purity 0.750',
    },
  ]);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('the density table: an entry of 4e-5 shows "·" with its value as the tooltip; tints are shares of the largest, in effect under the policy', async () => {
  const { page, errors } = await mounted();
  const seen = await page.evaluate(() => {
    const { densityTable } = window.probe.stateViews;
    const table = densityTable({
      qubits: [1, 0],
      matrix: [
        [[0.5, 0], [4e-5, 0], [0, 0], [0, -0.25]],
        [[4e-5, 0], [0, 0], [0, 0], [0, 0]],
        [[0, 0], [0, 0], [0, 0], [0, 0]],
        [[0, 0.25], [0, 0], [0, 0], [0.5, 0]],
      ],
      purity: 0.75,
      entropy_bits: 0.811278,
    });
    document.body.append(table);
    const cell = (r, c) => table.querySelectorAll('tbody tr')[r].querySelectorAll('td')[c];
    const look = (td) => [td.textContent, td.title, getComputedStyle(td).getPropertyValue('--vl-mag').trim()];
    return {
      heads: [...table.querySelectorAll('thead th')].map((th) => th.textContent),
      cells: [look(cell(0, 0)), look(cell(0, 1)), look(cell(0, 3)), look(cell(3, 0))],
      tinted: getComputedStyle(cell(0, 0)).backgroundColor !== getComputedStyle(cell(1, 1)).backgroundColor,
      name: table.querySelector('table').getAttribute('aria-label'),
      note: table.querySelector('#vl-debug-rho-note').textContent,
      empty: window.probe.stateViews.densityTable(null).textContent,
    };
  });
  assert.deepEqual(seen, {
    heads: ['', '|00⟩', '|01⟩', '|10⟩', '|11⟩'],
    cells: [
      ['0.500', '+0.5000 + 0.0000i', '1.000'],
      ['·', '+0.0000 + 0.0000i', '0.000'],
      ['0.250', '+0.0000 \u2212 0.2500i', '0.500'],
      ['0.250', '+0.0000 + 0.2500i', '0.500'],
    ],
    tinted: true,
    name: 'The reduced density matrix of qubits 1, 0',
    note: "qubits 1, 0 (the first the most significant): purity 0.750000, entropy 0.811278 bits. Each entry's size is shown; hover for its value.",
    empty: 'Choose up to six qubits for their reduced state.',
  });
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test("the amplitude table of the engine's Bell pair after its H, and of a mixed state", async () => {
  const step = engineAnswer('debug_bell_1');
  const { page, errors } = await mounted();
  const seen = await page.evaluate((state) => {
    const { amplitudeTable } = window.probe.stateViews;
    const rows = (box) => [...box.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent || td.querySelector('svg')?.getAttribute('aria-label')));
    const pure = amplitudeTable(state);
    const mixed = amplitudeTable({ probabilities: [{ bits: '00', p: 0.5 }, { bits: '11', p: 0.5 }], nonzero: 2, of: 4, purity: 0.5, digest: 'ab'.repeat(20) });
    document.body.append(pure, mixed);
    return {
      pure: rows(pure),
      pureNote: pure.querySelector('.vl-note').textContent,
      mixed: rows(mixed),
      mixedNote: mixed.querySelector('.vl-note').textContent,
    };
  }, step.state);
  const amps = step.state.amplitudes;
  assert.deepEqual(
    seen.pure.map(([ket]) => ket),
    amps.map((a) => `|${a.bits}⟩`),
  );
  assert.deepEqual(seen.pure[0].slice(1), [`probability ${amps[0].p.toFixed(3)}, phase ${amps[0].phase.toFixed(3)}π`, `+${amps[0].re.toFixed(4)} + ${Math.abs(amps[0].im).toFixed(4)}i`, amps[0].p.toFixed(4), `${amps[0].phase.toFixed(4)}π`]);
  assert.match(seen.pureNote, new RegExp(`^${amps.length} of ${step.state.nonzero} non-zero basis states listed, of 4; purity 1\\.000000; digest [0-9a-f]{16}…$`));
  assert.deepEqual(seen.mixed, [
    ['|00⟩', 'probability 0.500', '—', '0.5000', '—'],
    ['|11⟩', 'probability 0.500', '—', '0.5000', '—'],
  ]);
  assert.equal(seen.mixedNote, '2 of 2 non-zero basis states listed, of 4; purity 0.500000 (a mixed state: probabilities, no amplitudes); digest abababababababab…');
  assert.deepEqual(errors, []);
});

test('the noise overlay: 40 outcomes in all show 32 bars, each a fill and a mark placed through the style object', async () => {
  const { page, errors } = await mounted();
  const seen = await page.evaluate(() => {
    const { noiseOverlay } = window.probe.stateViews;
    const outcomes = (from, scale) => Array.from({ length: 20 }, (_, i) => ({ bits: (from + i).toString(2).padStart(6, '0'), p: (i + 1) * scale }));
    const overlay = noiseOverlay({ probabilities: outcomes(0, 0.004) }, { probabilities: outcomes(20, 0.002), fidelity: 0.9 });
    document.body.append(overlay);
    const bars = [...overlay.querySelectorAll('.vl-bar')];
    const first = bars[0];
    const last = bars.at(-1);
    return {
      count: bars.length,
      first: [first.dataset.outcome, first.querySelector('.vl-fill').style.width, first.querySelector('.vl-ideal').style.left, first.lastElementChild.textContent],
      last: [last.dataset.outcome, last.querySelector('.vl-fill').style.width, last.querySelector('.vl-ideal').style.left, last.querySelector('.vl-ideal').title],
      widthInEffect: first.querySelector('.vl-fill').getBoundingClientRect().width > last.querySelector('.vl-fill').getBoundingClientRect().width,
      note: overlay.querySelector('.vl-note').textContent,
      alone: noiseOverlay({}, { note: 'the noiseless path ended' }).textContent,
      nothing: noiseOverlay({}, null),
    };
  });
  assert.deepEqual(seen, {
    count: 32,
    // The widths were written with two decimals; the style object keeps them as numbers.
    first: ['010011', '8%', '0%', '0.0800 · without noise 0.0000'],
    last: ['011111', '0%', '2.4%', 'without noise 0.0240'],
    widthInEffect: true,
    note: "The bars are the noisy state's probabilities; each mark is the noiseless state's on the same path. Fidelity to it 0.900000.",
    alone: 'the noiseless path ended',
    nothing: null,
  });
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});
