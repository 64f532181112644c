export default {
  _meta: { locale: 'en', area: 'circuit_svg', translation: 'source' },
  'circuit_svg.label': 'The circuit: {qubits} qubits, {gates} operations in {columns} columns',
  'circuit_svg.cell': '{gate} on q{q}',
  'circuit_svg.cell_sep': ', ',
};
