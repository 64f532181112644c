import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  LOG_LINES,
  aberrationWords,
  downloadStem,
  draftParent,
  formFromSpec,
  keptEntries,
  lineage,
  logged,
  outcomeLine,
  proposerHand,
  readSizes,
  searchSeed,
  statsLine,
  workbenchSpec,
} from './workbench.js';

const form = (over = {}) => ({
  task: 'prepares',
  sizes: 'n = 3, 5, 8',
  gates: 'H, cx',
  connectivity: 'all',
  weights: { depth: 1, two_qubit: 0.1, t_count: 0, gates: 0 },
  axes: ['two_qubit', 'depth'],
  ...over,
});

test('the sizes field, read against the program\'s inputs', () => {
  const cases = [
    ['n = 5, 3, 5', ['n'], { n: [3, 5] }],
    ['5 3,5', ['n'], { n: [3, 5] }],
    ['n = 3; m = 2 1; n = 4', ['n', 'm'], { n: [4], m: [1, 2] }],
    ['anything at all', [], {}],
    ['3, 5', ['n', 'm'], 'name each input: n = 3, 5; m = 3, 5'],
    ['k = 3', ['n', 'm'], 'the program takes no input k; it takes n, m'],
    ['n = 3, -1', ['n'], 'n: whole numbers, 0 or more, as n = 3, 5, 8'],
    ['n =', ['n'], 'n: whole numbers, 0 or more, as n = 3, 5, 8'],
    ['n = 2.5', ['n'], 'n: whole numbers, 0 or more, as n = 3, 5, 8'],
    ['n = 3', ['n', 'm', 'k'], 'give values for m, k'],
  ];
  for (const [field, names, expected] of cases) {
    if (typeof expected === 'string') assert.throws(() => readSizes(field, names), { message: expected }, field);
    else assert.deepEqual(readSizes(field, names), expected, field);
  }
});

test('the specification keeps weights above 0, lower-cases the gates and refuses a cost with no weight', () => {
  const { spec } = workbenchSpec(form(), 'input uint n;\n', ['n']);
  assert.deepEqual(spec, {
    name: 'velmora',
    task: 'prepares',
    reference: 'input uint n;\n',
    inputs: { n: [3, 5, 8] },
    connectivity: 'all',
    cost: { depth: 1, two_qubit: 0.1 },
    axes: ['two_qubit', 'depth'],
    gates: ['h', 'cx'],
  });
  assert.equal(Object.keys(spec).join(), 'name,task,reference,inputs,connectivity,cost,axes,gates');
  assert.equal(workbenchSpec(form({ gates: ' ' }), 'qubit q;', []).spec.gates, undefined);
  assert.deepEqual(workbenchSpec(form({ sizes: 'oops' }), 'qubit q;', []).spec.inputs, {});
  assert.deepEqual(workbenchSpec(form({ weights: { depth: 0, two_qubit: 0, t_count: 0, gates: 0 } }), 'qubit q;', []), {
    error: 'give a weight above 0 to at least one measure of the cost',
  });
});

test('the form written back from a specification', () => {
  const spec = { task: 'equivalent', inputs: { n: [3, 5], m: [2] }, cost: { two_qubit: 1 }, axes: ['gates', 'qubits'], gates: ['h', 'cx'] };
  assert.deepEqual(formFromSpec(spec), {
    task: 'equivalent',
    sizes: 'n = 3, 5; m = 2',
    gates: 'h, cx',
    connectivity: 'all',
    weights: { depth: 0, two_qubit: 1, t_count: 0, gates: 0 },
    axes: ['gates', 'qubits'],
  });
});

test('the hand of each proposer', () => {
  const cases = [
    ['mutate', { kind: 'engine', name: 'the blind search' }],
    ['person', { kind: 'person' }],
    ['reference', { kind: 'person' }],
    ['model: qwen', { kind: 'assistant', name: 'qwen' }],
    ['model', { kind: 'assistant' }],
    ['model:  ', { kind: 'assistant' }],
    ['optimiser', { kind: 'agent', name: 'optimiser' }],
  ];
  for (const [proposer, hand] of cases) assert.deepEqual(proposerHand(proposer), hand, proposer);
});

test('the log keeps the newest 12 lines, newest first', () => {
  let log = [];
  for (let i = 1; i <= LOG_LINES + 1; i += 1) log = logged(log, `line ${i}`);
  assert.equal(log.length, 12);
  assert.equal(log[0], 'line 13');
  assert.equal(log.at(-1), 'line 2');
});

test('the seed of a search call counts the archive\'s evaluations and duplicates', () => {
  assert.equal(searchSeed({ stats: { evaluations: 26, duplicates: 3 } }), 30);
  assert.equal(searchSeed({ stats: { evaluations: 1, duplicates: 0 } }), 2);
});

test('each outcome in its sentence and class', () => {
  const ev = (over) => ({ verified: true, cost: 2.34567, ...over });
  const cases = [
    [{ duplicate: true }, 'Your program: seen before, not evaluated again', 'bad'],
    [{ duplicate: false, evaluation: ev({ verified: false, failure: 'n = 5: a different state' }) }, 'Your program: not verified: n = 5: a different state', 'bad'],
    [{ duplicate: false, evaluation: ev({ verified: false }) }, 'Your program: not verified: it did not read', 'bad'],
    [{ duplicate: false, kept: 'e4', improvement: true, evaluation: ev() }, 'Your program: kept as e4, cheaper than every generator before it (cost 2.346)', 'ok'],
    [{ duplicate: false, kept: 'e4', improvement: false, evaluation: ev() }, 'Your program: kept as e4, the best of its cell (cost 2.346)', 'ok'],
    [{ duplicate: false, improvement: false, evaluation: ev({ cost: 3 }) }, 'Your program: verified (cost 3), but its cell already holds one as cheap', ''],
  ];
  for (const [outcome, words, cls] of cases) assert.deepEqual(outcomeLine(outcome, 'Your program'), { text: words, cls });
});

test('an aberration says what it broke, and only a named breach can be loosened', () => {
  const spec = { axes: ['two_qubit', 'depth'] };
  const base = { rule: 'the gates h, cx', strength: 'exact', cost: 1.5, axes: [2, 4] };
  const gate = aberrationWords({ ...base, broke: { kind: 'gates', gate: 'ccx' } }, spec);
  assert.equal(gate.what, 'it uses ccx');
  assert.deepEqual(gate.broke, { kind: 'gates', gate: 'ccx' });
  assert.equal(gate.why, 'It breaks only one rule (the gates h, cx); without it, it would be verified (exact) at cost 1.5, two-qubit gates 2, depth 4.');
  assert.equal(aberrationWords({ ...base, broke: { kind: 'connectivity' } }, spec).what, 'it joins qubits that are not neighbours');
  const other = aberrationWords({ ...base, broke: { kind: 'budget' } }, spec);
  assert.deepEqual([other.what, other.broke], ['it breaks a rule', null]);
});

const archive = {
  spec: 'abcdef0123456789',
  entries: [
    { id: 'e0', proposer: 'reference', source: 'r', cost: 5 },
    { id: 'e1', parent: 'e0', proposer: 'mutate', source: 'a', cost: 3 },
    { id: 'e2', parent: 'e1', proposer: 'person', source: 'b', cost: 4 },
    { id: 'e3', parent: 'e2', proposer: 'mutate', source: 'c', cost: 1 },
  ],
  cells: { '1,1': 0, '2,2': 2, '3,3': 3 },
  stats: { evaluations: 40, duplicates: 2 },
};

test('the kept generators are the cells\' entries cheapest first; the lineage runs back through the parents', () => {
  assert.deepEqual(keptEntries(archive).map((e) => e.id), ['e3', 'e2', 'e0']);
  assert.deepEqual(lineage(archive, 'e3').map((e) => e.id), ['e3', 'e2', 'e1', 'e0']);
  const looped = { entries: [{ id: 'e0', parent: 'e1' }, { id: 'e1', parent: 'e0' }] };
  assert.deepEqual(lineage(looped, 'e0').map((e) => e.id), ['e0', 'e1']);
  const long = { entries: Array.from({ length: 30 }, (_, i) => ({ id: `e${i}`, parent: i > 0 ? `e${i - 1}` : undefined })) };
  assert.equal(lineage(long, 'e29').length, 20);
});

test('the download stem and the stats line', () => {
  assert.equal(downloadStem(archive), 'workbench-abcdef01-40');
  const summary = {
    stats: { evaluations: 26, verified: 20, kept: 3, improvements: 1, joules: 0.123 },
    best: { id: 'e2', cost: 1.23456, proposer: 'mutate', strength: 'exact' },
    reference: { id: 'e0', cost: 4 },
  };
  assert.equal(
    statsLine(summary),
    '26 evaluated, 20 verified, 3 kept, 1 improvement, 0.12 J. Best e2: cost 1.235 against the reference’s 4, by mutate, checked by exact.',
  );
  assert.match(statsLine({ ...summary, stats: { ...summary.stats, improvements: 2, joules: undefined } }), /3 kept, 2 improvements\. Best/);
});

test('the editor\'s program names the entry opened as its parent only when it was edited', () => {
  const opened = { id: 'e3', source: 'h q[0];\n' };
  assert.equal(draftParent(opened, 'h q[0];\nx q[0];\n'), 'e3');
  assert.equal(draftParent(opened, 'h q[0];\n'), null);
  assert.equal(draftParent(null, 'h q[0];\n'), null);
});
