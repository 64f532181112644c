import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readQecCode, readQecDecode } from '../../../engine/answers/instruments/qec.js';
import { askCode, askDecode, askThreshold, decoded, flipped, loaded, MAX_SHOTS, qecState, thresholdRequest, thresholdShots, witnessToggled } from './qec-state.js';

const surface3 = () => {
  const state = qecState();
  loaded(state, readQecCode(engineAnswer('qec_code_surface3')).value);
  return state;
};

test("flipping the centre qubit of the surface code violates the checks the engine's decode saw, and flipping it back clears them", () => {
  const state = surface3();
  const decode = readQecDecode(engineAnswer('qec_decode_one')).value;
  flipped(state, 4);
  assert.deepEqual([...state.syndrome].sort(), decode.result.syndrome.sort());
  decoded(state, decode);
  assert.deepEqual([state.correction, state.residual], [[4], []]);
  flipped(state, 4);
  assert.deepEqual([state.error, [...state.syndrome], state.correction], [[], [], []]);
});

test('only a residual that is a logical error is marked; the witness toggles with a certificate only', () => {
  const state = surface3();
  decoded(state, { result: { correction: [0], residual: { logical: true, qubits: [0, 3, 6] } } });
  assert.deepEqual(state.residual, [0, 3, 6]);
  witnessToggled(state);
  assert.ok(state.witness.length >= 3);
  witnessToggled(state);
  assert.deepEqual(state.witness, []);
  state.certificate = null;
  witnessToggled(state);
  assert.deepEqual(state.witness, []);
});

test('circuit-level noise is measured at two distances and lower rates', () => {
  assert.deepEqual(thresholdRequest('surface', 10), { family: 'surface', distances: [3, 5], p: [0.003, 0.006, 0.009], shots: 10 });
  for (const family of ['color', 'surface_capacity']) {
    assert.deepEqual(thresholdRequest(family, 2000), { family, distances: [3, 5, 7], p: [0.02, 0.05, 0.08], shots: 2000 });
  }
});

test('the shots typed for a threshold are a whole number from 1 to the most, else none', () => {
  const cases = [
    ['2000', 2000],
    [' 1 ', 1],
    [String(MAX_SHOTS), MAX_SHOTS],
    [String(MAX_SHOTS + 1), null],
    ['0', null],
    ['1.5', null],
    ['-3', null],
    ['', null],
  ];
  for (const [typed, shots] of cases) assert.equal(thresholdShots(typed), shots, typed);
});

// An engine that answers `qec` by operation and `verify` from the given answers (a function
// throws instead), and records the calls in their order.
function stubEngine(byOp, verify) {
  const calls = [];
  const answer = (given) => (typeof given === 'function' ? given() : given);
  return {
    calls,
    qec: async (op, args) => (calls.push(['qec', op, args]), answer(byOp[op])),
    verify: async (sealed) => (calls.push(['verify', sealed]), answer(verify)),
  };
}

test('a code is read, its seal checked, then drawn clean; a decode of the flips is kept before its seal is checked', async () => {
  const code = engineAnswer('qec_code_surface3');
  const decode = engineAnswer('qec_decode_one');
  const engine = stubEngine({ code, decode }, engineAnswer('verify_qec_code'));
  const state = qecState();
  const loadedCode = await askCode(engine, state, 'surface3');
  assert.deepEqual(engine.calls, [['qec', 'code', { code: 'surface3' }], ['verify', code]]);
  assert.deepEqual([loadedCode.ok, loadedCode.value.seal.holds, state.code, loadedCode.value.code], [true, true, loadedCode.value.code, state.code]);
  flipped(state, 0);
  const decodedOne = await askDecode(engine, state, 'matching');
  assert.deepEqual(engine.calls.slice(2), [['qec', 'decode', { code: state.code.name, decoder: 'matching', error: [0] }], ['verify', decode]]);
  assert.deepEqual(state.correction, decodedOne.value.result.correction);
});

test('a refusal or a failed call is the failure, the state untouched and nothing checked', async () => {
  const sampled = engineAnswer('qec_threshold_short');
  for (const [given, error] of [
    [{ error: 'no such code' }, 'no such code'],
    [() => { throw new Error('the engine went away'); }, 'the engine went away'],
  ]) {
    const engine = stubEngine({ code: given, threshold: given });
    const state = qecState();
    assert.deepEqual(await askCode(engine, state, 'x'), { ok: false, error }, error);
    assert.deepEqual(await askThreshold(engine, 'surface', 10), { ok: false, error }, error);
    assert.deepEqual([state.code, engine.calls.map(([name]) => name)], [null, ['qec', 'qec']], error);
  }
  const engine = stubEngine({ threshold: sampled }, engineAnswer('verify_qec_threshold'));
  const measured = await askThreshold(engine, 'surface', 10);
  assert.deepEqual(engine.calls, [['qec', 'threshold', thresholdRequest('surface', 10)], ['verify', sampled]]);
  assert.equal(measured.value.seal.holds, true);
});
