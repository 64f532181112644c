// The editor's knowledge of OpenQASM: the word lists, the gate table, a line-by-line
// tokenizer that classes each token for highlighting, and the colours of those classes.
import { HighlightStyle, StreamLanguage } from '@codemirror/language';
import { tags } from '@lezer/highlight';

export const KEYWORDS = [
  'OPENQASM', 'include', 'qubit', 'bit', 'qreg', 'creg', 'gate', 'measure', 'reset', 'barrier',
  'if', 'else', 'for', 'while', 'in', 'let', 'const', 'input', 'output', 'def', 'return', 'ctrl',
  'negctrl', 'inv', 'pow', 'box', 'delay', 'opaque', 'U', 'CX',
];
export const TYPE_NAMES = ['qubit', 'bit', 'qreg', 'creg', 'int', 'uint', 'float', 'angle', 'bool', 'complex'];
export const CONSTANTS = ['pi', 'tau', 'euler', 'π', 'τ'];
export const BUILTINS = ['sin', 'cos', 'tan', 'exp', 'ln', 'sqrt', 'arcsin', 'arccos', 'arctan'];

// Name, number of angles, number of qubits, in the order completion offers them.
export const GATE_TABLE = [
  ['id', 0, 1], ['x', 0, 1], ['y', 0, 1], ['z', 0, 1], ['h', 0, 1], ['s', 0, 1], ['sdg', 0, 1],
  ['t', 0, 1], ['tdg', 0, 1], ['sx', 0, 1], ['sxdg', 0, 1], ['rx', 1, 1], ['ry', 1, 1], ['rz', 1, 1],
  ['p', 1, 1], ['u', 3, 1], ['u1', 1, 1], ['u2', 2, 1], ['u3', 3, 1], ['cx', 0, 2], ['cy', 0, 2],
  ['cz', 0, 2], ['ch', 0, 2], ['cp', 1, 2], ['crx', 1, 2], ['cry', 1, 2], ['crz', 1, 2], ['cu', 4, 2],
  ['swap', 0, 2], ['iswap', 0, 2], ['rxx', 1, 2], ['ryy', 1, 2], ['rzz', 1, 2], ['ccx', 0, 3],
  ['ccz', 0, 3], ['cswap', 0, 3],
];
export const GATE_NAMES = [...GATE_TABLE.map(([name]) => name), 'cnot', 'toffoli', 'fredkin', 'phase', 'cphase', 'cu1', 'cu3'];

// The token names the tokenizer answers, one per class.
export const TOKEN = {
  comment: 'comment',
  string: 'string',
  number: 'number',
  typeName: 'typeName',
  keyword: 'keyword',
  atom: 'atom',
  builtin: 'variableName.standard',
  gate: 'variableName.function',
  variable: 'variableName',
  operator: 'operator',
};

// The first list holding a word decides its class, so qubit is a type name, not a keyword.
const WORD_CLASSES = [
  [new Set(TYPE_NAMES), TOKEN.typeName],
  [new Set(KEYWORDS), TOKEN.keyword],
  [new Set(CONSTANTS), TOKEN.atom],
  [new Set(BUILTINS), TOKEN.builtin],
  [new Set(GATE_NAMES), TOKEN.gate],
];

export function wordClass(word) {
  for (const [words, cls] of WORD_CLASSES) if (words.has(word)) return cls;
  return TOKEN.variable;
}

const NUMBER = /^(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?(?:ns|us|µs|ms|s|dt|im)?/u;
const WORD = /^[A-Za-z_$πτ][A-Za-z0-9_$]*/u;
const OPERATOR = /^(?:->|==|!=|<=|>=|&&|\|\||<<|>>|\*\*|[+\-*/%^=<>!~&|@])/u;

export function startState() {
  return { inComment: false };
}

// One token at the stream's position; the only state is whether a block comment is open.
export function token(stream, state) {
  if (state.inComment) {
    if (stream.skipTo('*/')) {
      stream.pos += 2;
      state.inComment = false;
    } else stream.skipToEnd();
    return TOKEN.comment;
  }
  if (stream.eatSpace()) return null;
  if (stream.match('//')) {
    stream.skipToEnd();
    return TOKEN.comment;
  }
  if (stream.match('/*')) {
    state.inComment = true;
    return TOKEN.comment;
  }
  if (stream.eat('"')) {
    // An unterminated string runs to the line's end.
    stream.eatWhile((ch) => ch !== '"');
    stream.eat('"');
    return TOKEN.string;
  }
  if (stream.match(NUMBER)) return TOKEN.number;
  const word = stream.match(WORD);
  if (word) return wordClass(word[0]);
  if (stream.match(OPERATOR)) return TOKEN.operator;
  stream.next();
  return null;
}

export const openqasmLanguage = StreamLanguage.define({
  name: 'openqasm',
  startState,
  token,
  copyState: (state) => ({ inComment: state.inComment }),
  languageData: { commentTokens: { line: '//', block: { open: '/*', close: '*/' } } },
});

export const openqasmHighlight = HighlightStyle.define([
  { tag: tags.keyword, color: 'var(--vl-kw)' },
  { tag: tags.typeName, color: 'var(--vl-type)' },
  { tag: tags.function(tags.variableName), color: 'var(--vl-gate)', fontWeight: '600' },
  { tag: [tags.number, tags.atom], color: 'var(--vl-num)' },
  { tag: tags.standard(tags.variableName), color: 'var(--vl-type)' },
  { tag: tags.string, color: 'var(--vl-str)' },
  { tag: tags.comment, color: 'var(--text-muted)', fontStyle: 'italic' },
  { tag: tags.operator, color: 'var(--text-secondary)' },
]);
