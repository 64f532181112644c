// Word completion: the gate table with a place for each angle, the keywords, the constants,
// and the registers the program declares, in that order.
import { GATE_TABLE, KEYWORDS } from './openqasm.js';

const TYPED = /[A-Za-z0-9_$]*/u;
const TYPED_WHOLE = /^[A-Za-z0-9_$]*$/u;
const QUBIT_OR_BIT = /(?<![A-Za-z0-9_$])(qubit|bit)(?:\s*\[[^\]\n]*\]\s*|\s+)([A-Za-z_$][A-Za-z0-9_$]*)/gu;
const QREG_OR_CREG = /(?<![A-Za-z0-9_$])(qreg|creg)\s+([A-Za-z_$][A-Za-z0-9_$]*)/gu;

const plural = (n, one) => `${n} ${one}${n === 1 ? '' : 's'}`;

// Every register declared in the text, in text order, each name once.
export function declaredRegisters(source) {
  const found = [];
  for (const pattern of [QUBIT_OR_BIT, QREG_OR_CREG]) {
    for (const m of source.matchAll(pattern)) {
      found.push({ at: m.index, name: m[2], qubits: m[1] === 'qubit' || m[1] === 'qreg' });
    }
  }
  found.sort((a, b) => a.at - b.at);
  const seen = new Set();
  return found.filter((r) => {
    if (seen.has(r.name)) return false;
    seen.add(r.name);
    return true;
  });
}

export function gateOption([name, angles, qubits]) {
  const places = angles > 0 ? `(${Array(angles).fill('').join(', ')})` : '';
  return {
    label: name,
    type: 'function',
    detail: (angles > 0 ? `${plural(angles, 'angle')}, ` : '') + plural(qubits, 'qubit'),
    apply: name + places,
  };
}

const GATE_OPTIONS = GATE_TABLE.map(gateOption);
const KEYWORD_OPTIONS = KEYWORDS.map((label) => ({ label, type: 'keyword' }));
// The constants that can be typed on any keyboard; π and τ are read but not offered.
const CONSTANT_OPTIONS = ['pi', 'tau', 'euler'].map((label) => ({ label, type: 'constant' }));

// The editor's only completion source. With nothing typed it answers only when asked.
export function completeOpenqasm(context) {
  const word = context.matchBefore(TYPED);
  if (!word || (word.from === word.to && !context.explicit)) return null;
  const registers = declaredRegisters(context.state.doc.toString()).map((r) => ({
    label: r.name,
    type: 'variable',
    detail: r.qubits ? 'qubit register' : 'bit register',
  }));
  return {
    from: word.from,
    options: [...GATE_OPTIONS, ...KEYWORD_OPTIONS, ...CONSTANT_OPTIONS, ...registers],
    validFor: TYPED_WHOLE,
  };
}
