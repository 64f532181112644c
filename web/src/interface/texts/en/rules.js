export default {
  _meta: { locale: 'en', area: 'rules', translation: 'source' },
  'rules.title': 'Rules for proposals',
  'rules.hold': 'Hold the selected lines',
  'rules.hold_title': 'Mark them with {lock} and {unlock}: no proposal may change them',
  'rules.region': 'Keep the next proposal to the selected lines',
  'rules.gates': 'Gates a proposal may add',
  'rules.gates_any': 'any',
  'rules.avoid_gates': 'Gates to avoid',
  'rules.none': 'none',
  'rules.avoid_text': 'Text to avoid',
  'rules.avoid_text_placeholder': 'none, or text, one per comma',
  'rules.qubits': 'Hold the qubit declarations',
  'rules.note':
    'The engine checks every proposal against these, change by change: the assistant’s, an alternative, a fix, an agent’s. A change that breaks one cannot be taken. Lines between {lock} and {unlock} are held. What you type is yours to change.',
  'rules.only_lines': 'Only lines {first} to {last}, for the next proposal ',
  'rules.clear_region': 'Keep to no lines',
  'rules.not_kept': 'This browser refused to keep the rules; they hold until the page closes.',
};
