// The scan for switches over gate kinds: every spelling of the kind is
// caught, other enums and blanked text are not, and the tree has none.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { findKindSwitches, scan } = require('./gate-kind-switches');

const names = new Set(['Id', 'X', 'H', 'T', 'Rx', 'Cx', 'Cz', 'Swap']);
const lines = (text) => findKindSwitches(text, names).map((f) => `${f.line} ${f.label}`);

test('every spelling of the gate kind is found, at the line of its switch', () => {
  const cases = [
    ['a type alias', 'using K = qasm::Kind;\nint f(K k) {\n  switch (k) {\n    case K::Rx: return 1;\n  }\n}\n', ['3 K::Rx']],
    ['the whole name, spaced', 'switch (k) {\n  case kiv_zuverur :: qasm :: Kind :: H: break;\n}\n',
      ['1 kiv_zuverur::qasm::Kind::H']],
    ['a namespace alias of qasm', 'namespace q = kiv_zuverur::qasm;\nswitch (k) { case q::Kind::T: break; }\n',
      ['2 q::Kind::T']],
    ['a namespace alias of the engine', 'namespace kz = kiv_zuverur;\nswitch (k) { case kz::qasm::Kind::Cx: break; }\n',
      ['2 kz::qasm::Kind::Cx']],
    ['a using declaration', 'using qasm::Kind;\nswitch (k) { case Kind::Cz: break; }\n', ['2 Kind::Cz']],
    ['a typedef', 'typedef qasm::Kind G;\nswitch (k) { case G::Swap: break; }\n', ['2 G::Swap']],
    ['an alias of an alias', 'using A = qasm::Kind;\nusing B = A;\nswitch (k) { case B::X: break; }\n', ['3 B::X']],
    ['inside the qasm namespace', 'namespace kiv_zuverur::qasm {\nswitch (k) { case Kind::Id: break; }\n}\n',
      ['2 Kind::Id']],
    ['under using namespace', 'using namespace kiv_zuverur::qasm;\nswitch (k) { case Kind::T: break; }\n', ['2 Kind::T']],
    ['bare enumerators under using enum', 'using enum qasm::Kind;\nswitch (k) {\n  case Rx: break;\n}\n', ['2 Rx']],
    ['two switches, each once', 'using K = qasm::Kind;\nswitch (a) { case K::X: case K::H: break; }\n' +
      'switch (b) { case K::T: break; }\n', ['2 K::X', '3 K::T']],
  ];
  for (const [what, text, expected] of cases) assert.deepStrictEqual(lines(text), expected, what);
});

test('other enums, other names and blanked text are not gate kinds', () => {
  const cases = [
    ['another enum by alias', 'using K = Clifford::Kind;\nswitch (k) { case K::H: break; }\n'],
    ['another Kind by name', 'using Kind = device::StdGate::Kind;\nswitch (k) { case Kind::Cx: break; }\n'],
    ['a nested Kind outside qasm', 'switch (k) { case Kind::X: break; }\n'],
    ['an enumerator the kinds lack', 'using K = qasm::Kind;\nswitch (k) { case K::Port: break; }\n'],
    ['a comment', 'using K = qasm::Kind;\n// switch (k) { case K::Rx: }\n/* case K::H: */\n'],
    ['a string', 'using K = qasm::Kind;\nconst char* s = "switch (k) { case K::Rx: }";\n'],
    ['a raw string', 'using K = qasm::Kind;\nconst char* s = R"x(switch (k) { case K::Rx: })x";\n'],
    ['bare names without using enum', 'using K = qasm::Kind;\nswitch (k) { case Rx: break; }\n'],
  ];
  for (const [what, text] of cases) assert.deepStrictEqual(lines(text), [], what);
});

test('no source outside the gate table switches over gate kinds', () => {
  assert.deepStrictEqual(scan(), []);
});
