import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Text } from '@codemirror/state';
import { lineDiagnostic } from './setup.js';

test('a lint error marks the whole line it names, or the last line when it names none or one past the end', () => {
  const doc = Text.of(['OPENQASM 3;', 'qubit q;', 'hh q;']);
  const cases = [
    [2, { from: 12, to: 20 }],
    [1, { from: 0, to: 11 }],
    [undefined, { from: 21, to: 26 }],
    [4, { from: 21, to: 26 }],
    [0, { from: 21, to: 26 }],
    [2.5, { from: 21, to: 26 }],
  ];
  for (const [line, span] of cases) {
    assert.deepEqual(lineDiagnostic(doc, line, 'unknown gate `hh`'), { ...span, severity: 'error', message: 'unknown gate `hh`' }, String(line));
  }
});
