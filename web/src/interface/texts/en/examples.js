// The examples area's words the page needs from its start: the first example's, which a first
// start shows. The other examples' words are in examples-later.js, which come with the examples.
export default {
  _meta: { locale: 'en', area: 'examples', translation: 'source' },
  'examples.bell_title': 'Bell pair',
  'examples.bell_shows': 'Two qubits entangled: only 00 and 11 come up, and ⟨Z0 Z1⟩ is exactly 1.',
};
