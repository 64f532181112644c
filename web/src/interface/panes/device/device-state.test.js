import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readTarget } from '../../../engine/answers/instruments/target.js';
import { deviceState, forServiceOf, imported, importTarget, keepTarget, placed, specOf, targetOf } from './device-state.js';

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
