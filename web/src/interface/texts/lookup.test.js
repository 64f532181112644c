import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fillPlaceholders, isMachineAssisted, makeLookup } from './lookup.js';
import { TABLES } from './tables.js';

test('placeholders with a value are filled; others and stray braces stay', () => {
  const cases = [
    ['{qubits} qubits · {gates} gates', { qubits: 3 }, '3 qubits · {gates} gates'],
    ['{n} and {n} again', { n: 0 }, '0 and 0 again'],
    ['{a}{b}', { a: 'x', b: null }, 'xnull'],
    ['{} and {not passed} and {{x}}', { x: 1 }, '{} and {not passed} and {1}'],
    ['no values', undefined, 'no values'],
    ['{toString}', {}, '{toString}'],
    ['{x}', { x: '{y}', y: 'no second pass' }, '{y}'],
  ];
  for (const [template, values, expected] of cases) {
    assert.equal(fillPlaceholders(template, values), expected, template);
  }
});

test('the lookup falls back from Simplified Chinese to English to the key', () => {
  const tables = {
    en: { _meta: { translation: 'source' }, 'frame.a': 'A {x}', 'frame.only_en': 'English only' },
    'zh-CN': { _meta: { translation: 'machine-assisted: later' }, 'frame.a': '甲 {x}' },
  };
  const zh = makeLookup(tables, 'zh-CN');
  assert.equal(zh('frame.a', { x: 1 }), '甲 1');
  assert.equal(zh('frame.only_en'), 'English only');
  assert.equal(zh('frame.nowhere'), 'frame.nowhere');
  assert.equal(zh('_meta'), '_meta');
  assert.equal(makeLookup(tables, 'en')('frame.a', { x: 2 }), 'A 2');
});

test('the frame table fills the plan line as the interface shows it, a placeholder not given left as it is', () => {
  assert.equal(makeLookup(TABLES, 'en')('frame.plan', { method: 'Stabilizer tableau' }), 'Stabilizer tableau · {mib} MiB at most');
});

test('only a non-English table marked machine-assisted counts as machine-assisted', () => {
  assert.equal(isMachineAssisted(TABLES, 'en'), false);
  assert.equal(isMachineAssisted(TABLES, 'zh-CN'), true);
  const reviewed = { en: TABLES.en, 'zh-CN': { _meta: { translation: 'reviewed' } } };
  assert.equal(isMachineAssisted(reviewed, 'zh-CN'), false);
});
