export default {
  _meta: { locale: 'en', area: 'state_views', translation: 'source' },
  'state_views.amp_label': 'probability {p}, phase {phase}π',
  'state_views.prob_label': 'probability {p}',
  'state_views.amps_label': 'Amplitudes at this step',
  'state_views.col_state': 'state',
  'state_views.col_amplitude': 'amplitude',
  'state_views.col_probability': 'probability',
  'state_views.col_phase': 'phase',
  'state_views.amps_note': '{listed} of {nonzero} non-zero basis states listed, of {of}; purity {purity}{mixed}; digest {digest}…',
  'state_views.mixed': ' (a mixed state: probabilities, no amplitudes)',
  'state_views.bloch_label': 'Qubit {qubit}: Bloch vector ({x}, {y}, {z}), length {length}',
  'state_views.qubit_label': 'Qubit {qubit}: probability of 1 {prob}, purity {purity}',
  'state_views.caption': ' p(1) {prob} · purity {purity}{twin}',
  'state_views.without_noise_z': ' · without noise z {z}',
  'state_views.choose_qubits': 'Choose up to six qubits for their reduced state.',
  'state_views.rho_label': 'The reduced density matrix of qubits {qubits}',
  'state_views.rho_note':
    "qubits {qubits} (the first the most significant): purity {purity}, entropy {entropy} bits. Each entry's size is shown; hover for its value.",
  'state_views.without_noise': 'without noise {p}',
  'state_views.overlay_note':
    "The bars are the noisy state's probabilities; each mark is the noiseless state's on the same path. Fidelity to it {fidelity}.",
};
