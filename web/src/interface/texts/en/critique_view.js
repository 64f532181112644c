export default {
  _meta: { locale: 'en', area: 'critique_view', translation: 'source' },

  // The measure chips (the T count's label is the letter "T" in every language).
  'critique_view.qubits': 'qubits',
  'critique_view.gates': 'gates',
  'critique_view.two_qubit': 'two-qubit',
  'critique_view.depth': 'depth',
  'critique_view.two_qubit_depth': 'two-qubit depth',
  'critique_view.non_clifford': 'non-Clifford',
  'critique_view.since_last_run': 'since the last run',
  'critique_view.fidelity_title':
    'The {note}. Rates: {one_qubit} per one-qubit gate, {two_qubit} per two-qubit gate, {readout} per measured qubit.',
  'critique_view.fidelity_modelled': 'fidelity, modelled',

  // The smells.
  'critique_view.line': 'line {line}',
  'critique_view.lines': 'lines {lines}',
  'critique_view.label': 'The engine’s critique',
  'critique_view.waiting': 'The critique waits for a program the engine can read.',
  'critique_view.clifford_title': 'Every gate is a Clifford gate: the stabilizer tableau runs it exactly, at any width.',
  'critique_view.show': 'Show',
  'critique_view.fix': 'Fix',
  'critique_view.fix_title': 'The engine rewrites these lines and checks the result is the same circuit',
};
