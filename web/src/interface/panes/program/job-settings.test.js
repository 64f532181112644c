import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isTypedSettings } from './job-settings.js';

// Settings as the page keeps them at every change: each field as typed.
const TYPED = {
  shots: '2000',
  seed: '',
  method: 'stabilizer',
  observables: 'Z0 Z1',
  amplitudes: '',
  mitigate: 'zne',
  noise: { depolarizing_1q: '0.01', depolarizing_2q: '', amplitude_damping: '', dephasing: '', readout: '0.02' },
  noise_open: true,
};

test('kept job settings read whole: every field a text, the mitigation one the list offers, every channel a text', () => {
  // A method the list does not offer yet is kept as typed: the list of where runs go comes later.
  for (const kept of [TYPED, { ...TYPED, method: 'a method of a later engine', mitigate: 'none', noise_open: false }, { ...TYPED, later: 1 }]) {
    assert.equal(isTypedSettings(kept), true, JSON.stringify(kept));
  }
  const cases = [
    ['a mitigation the list does not offer', { mitigate: 'extrapolate' }],
    ['a mitigation that is an object', { mitigate: { method: 'pec' } }],
    ['shots that are a number', { shots: 2000 }],
    ['a seed that is null', { seed: null }],
    ['a method that is a list', { method: ['auto'] }],
    ['a channel that is a number', { noise: { ...TYPED.noise, dephasing: 0.1 } }],
    ['a channel left out', { noise: { depolarizing_1q: '0.01' } }],
    ['noise that is a list', { noise: ['0.01'] }],
    ['a fold that is a text', { noise_open: 'true' }],
  ];
  for (const [what, members] of cases) assert.equal(isTypedSettings({ ...TYPED, ...members }), false, what);
  assert.equal(isTypedSettings(null), false);
});
