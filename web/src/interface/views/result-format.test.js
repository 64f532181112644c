import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  accuracyDetails,
  amplitudeCells,
  countBars,
  energyText,
  formatDuration,
  programTitle,
  runTitle,
  savedJobName,
  shortBits,
  whereWords,
} from './result-format.js';
import { paneTextsReady, text } from '../texts/index.js';

// The views' words come with the first pane to open, as in the page.
await paneTextsReady();

test('bit strings up to 24 characters stand whole; longer ones show their ends and length', () => {
  const thirty = '1'.repeat(8) + '0'.repeat(14) + '01010101';
  assert.equal(shortBits('0'.repeat(24), text), '0'.repeat(24));
  assert.equal(shortBits(thirty, text), '11111111…01010101 (30 bits)');
  assert.equal(shortBits('1'.repeat(25), text), '11111111…11111111 (25 bits)');
});

test('count bars: largest first, ties by outcome, at most 32, shares of all shots with the omitted ones', () => {
  const counts = {};
  for (let i = 0; i < 40; i += 1) counts[i.toString(2).padStart(6, '0')] = 40 - i;
  const { total, bars, more } = countBars(counts, 20);
  assert.equal(bars.length, 32);
  assert.equal(more, 8);
  assert.equal(total, 820 + 20);
  assert.deepEqual(bars[0], { outcome: '000000', count: 40, width: 100, share: '4.8' });
  assert.equal(bars[31].width, (9 / 40) * 100);
  const tied = countBars({ 11: 5, '01': 5, 10: 7 });
  assert.deepEqual(tied.bars.map((b) => b.outcome), ['10', '01', '11']);
  assert.deepEqual(countBars({}), { total: 0, bars: [], more: 0 });
});

test('amplitude cells: the sign of the imaginary part, the probability, the phase in units of π', () => {
  assert.deepEqual(amplitudeCells({ bits: '0', re: 0, im: 0 }), { value: '0.000000 + 0.000000i', probability: '0.000000', phase: '—' });
  assert.deepEqual(amplitudeCells({ re: 0, im: -Math.SQRT1_2 }), { value: '0.000000 − 0.707107i', probability: '0.500000', phase: '-0.5000π' });
  assert.equal(amplitudeCells({ re: 1e-13, im: 0 }).phase, '—');
  assert.equal(amplitudeCells({ re: -1, im: 0 }).phase, '1.0000π');
});

test('durations and energies', () => {
  const durations = [
    [0.4, 'under 1 ms'],
    [1, '1 ms'],
    [9999.4, '9999 ms'],
    [10000, '10.0 s'],
    [12345, '12.3 s'],
  ];
  for (const [ms, shown] of durations) assert.equal(formatDuration(ms, text), shown, String(ms));
  const energies = [
    [{ unmetered: 'the desktop app does not meter a run\'s energy' }, 'unmetered: the desktop app does not meter a run\'s energy'],
    [undefined, 'unmetered'],
    [{ joules_micro: 999 }, '999 µJ (no class stated: not a reading)'],
    [{ joules_micro: 1500, energy_provenance: 'OnChipCounter' }, '1.5 mJ (OnChipCounter)'],
    [
      { joules_micro: 2500000, energy_provenance: 'HwShunt', coverage: 'the whole node', energy_uncertainty: { relative_ppm: 500 } },
      '2.50 J (HwShunt, the whole node, ±0.05 %)',
    ],
    [{ joules_micro: 10, energy_provenance: 'HwShunt', energy_uncertainty: { relative_ppm: 25000 } }, '10 µJ (HwShunt, ±2.5 %)'],
  ];
  for (const [energy, shown] of energies) assert.equal(energyText(energy, text), shown);
});

test('accuracy details in their order, the dynamic parts joined by semicolons', () => {
  const result = {
    accuracy: { class: 'bounded', fidelity_estimate: 0.99871, discarded_weight: 0.000123, max_cut: 7 },
    global_phase: 0.25,
    dynamic: { measurements_and_resets: 3, branches_run: 4 },
  };
  assert.deepEqual(accuracyDetails(result, text), [
    'fidelity estimate 0.9987',
    'discarded weight 1.23e-4',
    'the widest cut 7 bits',
    'global phase 0.25',
    '3 measurements and resets; the shots split into 4 branches',
  ]);
  assert.deepEqual(accuracyDetails({}, text), []);
  assert.deepEqual(accuracyDetails({ accuracy: { max_cut: 1 } }, text), ['the widest cut 1 bit']);
});

test('a run’s title tells it from the others kept: an unchanged example or file by its name, else its size and its first line of its own', () => {
  const header = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n';
  const bell = `${header}qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n`;
  const ghz = `${header}input uint n;\nqubit[n] q;\nbit[n] c;\nh q[0];\nfor uint i in [0:n-2] {\n  cx q[i], q[i+1];\n}\nc = measure q;\n`;
  const cases = [
    ['named', bell, { name: 'Bell pair', result: { qubits: 2, gates: 2 } }, 'Bell pair'],
    ['alone', bell, { result: { qubits: 2, gates: 2 } }, '2 qubits, 2 gates · h q[0];'],
    ['beside the Bell pair', ghz, { result: { qubits: 6, gates: 6 }, others: [bell] }, '6 qubits, 6 gates · for uint i in [0:n-2] {'],
    ['beside itself only', bell, { result: { qubits: 2, gates: 2 }, others: [bell, null] }, '2 qubits, 2 gates · h q[0];'],
    ['one of each', `${header}qubit q;\nx q;\n`, { result: { qubits: 1, gates: 1 } }, '1 qubit, 1 gate · x q;'],
    ['without a size', bell, { result: {}, others: [ghz] }, 'cx q[0], q[1];'],
    ['no statement', `${header}qubit q;\n`, { result: { qubits: 1, gates: 0 } }, '1 qubit, 0 gates · OPENQASM 3.0;'],
  ];
  for (const [name, qasm, hints, title] of cases) assert.equal(runTitle(qasm, hints, text), title, name);
  assert.equal(runTitle(`${header}${'c = measure q; '.repeat(8)}`, {}, text).length, 60);
});

test('the saved job name takes only an id or digest that cannot leave the save folder', () => {
  const digest = 'ab12cd34ef56ab12cd34ef56';
  const cases = [
    [{ id: 'job-7.a_B', result: { receipt: { digest } } }, 'kiv-quantum-job-job-7.a_B.json'],
    [{ id: 42 }, 'kiv-quantum-job-42.json'],
    [{ id: '../../x', result: { receipt: { digest } } }, 'kiv-quantum-job-ab12cd34ef56.json'],
    [{ id: '.hidden', result: { receipt: { digest } } }, 'kiv-quantum-job-ab12cd34ef56.json'],
    [{ id: 'a/b', result: { receipt: { digest } } }, 'kiv-quantum-job-ab12cd34ef56.json'],
    [{ id: '', result: { receipt: { digest } } }, 'kiv-quantum-job-ab12cd34ef56.json'],
    [{ result: { receipt: { digest: '../../../../etc' } } }, 'kiv-quantum-job-here.json'],
    [{ result: {} }, 'kiv-quantum-job-here.json'],
    [{ id: 'C:\\x' }, 'kiv-quantum-job-here.json'],
  ];
  for (const [job, name] of cases) assert.equal(savedJobName(job), name, JSON.stringify(job));
});

test('program titles and where labels', () => {
  assert.equal(programTitle('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n  h q[0];  \n'), 'h q[0];');
  assert.equal(programTitle('// hx\nqubit q;'), '// hx');
  // Programs without the title words are not all titled by their header.
  const header = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n// swap the pair, h later\nqubit[2] q;\nbit[2] c;\n';
  assert.equal(programTitle(`${header}swap q[0], q[1];\nc = measure q;\n`), 'c = measure q;');
  assert.equal(programTitle(`${header}cp(pi/4) q[0], q[1];\nswap q[0], q[1];\n`), 'cp(pi/4) q[0], q[1];');
  assert.equal(programTitle('OPENQASM 3.0;\nqubit q;\n'), 'OPENQASM 3.0;');
  assert.equal(programTitle(`${'c = measure q; '.repeat(8)}`).length, 60);
  assert.equal(whereWords('this computer', text), 'this computer');
  assert.equal(whereWords('your provider lab-1', text), 'your provider lab-1');
  assert.equal(whereWords('somewhere', text), 'somewhere');
});
