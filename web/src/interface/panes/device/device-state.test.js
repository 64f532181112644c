import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTarget } from '../../../engine/answers/instruments/target.js';
import { deviceState, forServiceOf, imported, importTarget, keepTarget, placed, readImportedTargets, specOf, targetOf, targetReads } from './device-state.js';

test('each kind of choice is sent as the job request and the service want it, and asked of the engine', () => {
  const state = deviceState();
  const line5 = readTarget(engineAnswer('target_line5')).value;
  state.reads.set('yours:lab', line5);
  const value = imported(state, line5.document, line5);
  assert.equal(value, 'imported:synthetic-line-5');
  const cases = [
    ['', null, null, ''],
    ['synthetic-ring-8', 'synthetic-ring-8', 'synthetic-ring-8', 'synthetic-ring-8'],
    ['yours:lab', 'lab', line5.document, 'lab'],
    [value, line5.document, line5.document, JSON.stringify(line5.document)],
    ['imported:gone', null, null, '{}'],
  ];
  for (const [choice, job, service, spec] of cases) {
    assert.deepEqual(targetOf(state, choice), job, choice);
    assert.deepEqual(forServiceOf(state, choice), service, choice);
    if (choice !== '') assert.equal(specOf(state, choice), spec, choice);
  }
});

test('an import of the same name replaces the first and drops its old reading until asked again', () => {
  const state = deviceState();
  const line5 = readTarget(engineAnswer('target_line5')).value;
  imported(state, line5.document, line5);
  const changed = { ...line5.document, note: 'recalibrated' };
  imported(state, changed);
  assert.deepEqual(Object.keys(state.imported), ['synthetic-line-5']);
  assert.equal(state.imported['synthetic-line-5'].note, 'recalibrated');
  assert.equal(state.reads.has('imported:synthetic-line-5'), false);
});

test('noise is shown only beside a placement', () => {
  const state = deviceState();
  placed(state, null, { channels: 3 });
  assert.deepEqual([state.placement, state.noise], [null, null]);
  placed(state, { layout: [0, 1] }, { channels: 3 });
  assert.deepEqual(state.noise, { channels: 3 });
});

// An engine whose `target` answers from the given answer (a function throws instead) and
// records what it was asked.
function targetEngine(given) {
  const asked = [];
  return { asked, target: async (spec) => (asked.push(spec), typeof given === 'function' ? given() : given) };
}

test('a choice’s target is asked once, by its spec, and kept; none and one kept ask nothing', async () => {
  const engine = targetEngine(engineAnswer('target_line5'));
  const state = deviceState();
  assert.deepEqual(await keepTarget(engine, state, ''), { ok: true, value: null });
  assert.deepEqual(await keepTarget(engine, state, 'yours:lab'), { ok: true, value: null });
  assert.deepEqual(await keepTarget(engine, state, 'yours:lab'), { ok: true, value: null });
  assert.deepEqual(engine.asked, ['lab']);
  assert.equal(state.reads.get('yours:lab').summary.qubits, engineAnswer('target_line5').summary.qubits);
});

test('a target refused or failing as a call is said and not kept', async () => {
  for (const [given, error] of [
    [{ error: 'no such target' }, 'no such target'],
    [() => { throw new Error('the engine went away'); }, 'the engine went away'],
  ]) {
    const state = deviceState();
    assert.deepEqual(await keepTarget(targetEngine(given), state, 'ring'), { ok: false, error }, error);
    assert.equal(state.reads.has('ring'), false, error);
  }
});

test('a device file imported is kept under its document’s name; one without a document is refused', async () => {
  const state = deviceState();
  const read = await importTarget(targetEngine(engineAnswer('target_line5')), state, '{}');
  const name = engineAnswer('target_line5').document.name;
  assert.deepEqual([read.ok, read.value.value, Object.keys(state.imported)], [true, `imported:${name}`, [name]]);
  const nameless = { ...engineAnswer('target_line5'), document: null };
  assert.deepEqual(await importTarget(targetEngine(nameless), deviceState(), '{}'), { ok: false, error: 'the answer holds no target document' });
});

test('targets imported before read whole: each the engine’s document under its own name, every figure of its kind', () => {
  const line5 = engineAnswer('target_line5').document;
  const ring8 = engineAnswer('target_ring8').document;
  const honest = [{}, { [line5.name]: line5, [ring8.name]: ring8 }, { [line5.name]: { ...line5, calibration: undefined } }];
  for (const kept of honest) assert.equal(readImportedTargets(JSON.parse(JSON.stringify(kept))).ok, true, Object.keys(kept).join());
  // One document edited at one place, kept under its name.
  const edited = (edit) => {
    const document = structuredClone(line5);
    edit(document);
    return { [line5.name]: document };
  };
  const cases = [
    ['another format', edited((d) => (d.format = 'kiv.zuverur.target/2'))],
    ['kept under another name', { other: line5 }],
    ['a name that is a number', { 5: { ...line5, name: 5 } }],
    ['qubits that are a count', edited((d) => (d.qubits = 5))],
    ['a qubit that is null', edited((d) => (d.qubits[1] = null))],
    ['a figure that is a text', edited((d) => (d.qubits[0].t1_us = '144.3'))],
    ['a negative figure', edited((d) => (d.qubits[0].t2_us = -1))],
    ['a probability past 1', edited((d) => (d.qubits[0].readout.p01 = 1.5))],
    ['a readout without its second figure', edited((d) => delete d.qubits[0].readout.p10)],
    ['a resonator written as false', edited((d) => (d.qubits[0].resonator = false))],
    ['a gate on qubits of mixed kinds', edited((d) => (d.gates[0].qubits = [0, '1']))],
    ['a gate error that is null', edited((d) => (d.gates[0].error = null))],
    ['a coupled pair of three', edited((d) => (d.coupling[0] = [0, 1, 2]))],
    ['a coupled qubit past 2047', edited((d) => (d.coupling[0] = [0, 4096]))],
    ['a source without its format', edited((d) => (d.source = { note: 'x' }))],
    ['a calibration that is a text', edited((d) => (d.calibration = 'today'))],
  ];
  for (const [what, kept] of cases) assert.equal(readImportedTargets(JSON.parse(JSON.stringify(kept))).ok, false, what);
  assert.deepEqual([targetReads(line5), targetReads({ name: 'x' })], [true, false]);
});
