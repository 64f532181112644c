import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readQecCode, readQecDecode } from '../../../engine/answers/instruments/qec.js';
import { decoded, flipped, loaded, qecState, witnessToggled } from './qec-state.js';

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
